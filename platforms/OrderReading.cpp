/*
 * Reads fields of a platform's JSON order reply under strict rules, throwing PlatformReplyError
 * with a Turkish message that quotes the field's dotted path and, where useful, a shortened copy
 * of the bad value. OrderMember finds a required member. OrderText, OrderId, OrderMoney,
 * OrderQuantity and OrderInt build on it through ScalarText, which refuses objects, arrays and
 * too-deep values. Amounts pass through SignedMoney, which keeps them within Currency's raw range,
 * and MoneySum and MoneyTimes keep arithmetic on amounts within the same range.
 */
#include "platforms/OrderReading.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "settings/TextCodec.h"

namespace od {
namespace {

// ShownValue counts this limit in UTF-8 characters, not bytes, so a cut never splits a valid
// multi-byte character.
constexpr std::size_t kShownChars = 60;
// Currency holds ten-thousandths in 64 bits; a product of doubles is compared with this first.
constexpr double kRawLimit = 9.2e18;

// No escaping is done, so a path that itself holds quotes is shown as it is.
std::string Quoted(std::string_view path) {
    return "\"" + std::string(path) + "\"";
}

// Optional sign, then digits with at most one separator: a number written as text.
bool IsDecimalText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    // Traced: " -12,5 " trims to "-12,5" and passes; "1.2.3" fails at the second separator; "-" or
    // "." fail because no digit was seen.
    bool digit = false, separator = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Unlike IsDecimalText, this does no trimming and allows no separator: "+123" passes, while "",
// "-" and " 5" fail.
bool IsWholeText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// "items" and "price" give "items.price"; an empty where gives the bare name, so top-level fields
// show without a leading dot.
std::string MemberPath(std::string_view where, std::string_view name) {
    return where.empty() ? std::string(name) : std::string(where) + "." + std::string(name);
}

const Json& ObjectAt(const Json& v, std::string_view where) {
    if (v.is_object()) return v;
    // An empty where means the value is the order itself, so the message names the order instead
    // of a path.
    if (where.empty()) throw PlatformReplyError("sipariş bir JSON nesnesi değil");
    throw PlatformReplyError(Quoted(where) + " bir JSON nesnesi değil");
}

const Json& OrderMember(const Json& o, std::string_view name, std::string_view where) {
    if (const Json* m = FindMember(o, name)) return *m;
    throw PlatformReplyError("zorunlu alan eksik: " + Quoted(MemberPath(where, name)));
}

const Json& OrderList(const Json& o, std::string_view name, std::string_view where) {
    const Json& v = OrderMember(o, name, where);
    if (!v.is_array()) throw PlatformReplyError(Quoted(MemberPath(where, name)) + " bir liste değil");
    return v;
}

// The depth check runs before PrintedValue could print the value; null, booleans, numbers and
// strings all reach MemberText.
std::string ScalarText(const Json& v, std::string_view path) {
    if (TooDeep(v))
        throw PlatformReplyError(Quoted(path) + " JSON çok derin (" + std::to_string(kMaxJsonDepth) +
                                 " düzeyden fazla)");
    if (v.is_object() || v.is_array())
        throw PlatformReplyError(Quoted(path) + " metin değil: " + ShownValue(PrintedValue(v)));
    return MemberText(v);
}

std::string OrderText(const Json& o, std::string_view name, std::string_view where) {
    return ScalarText(OrderMember(o, name, where), MemberPath(where, name));
}

std::string OrderId(const Json& o, std::string_view name, std::string_view where) {
    std::string id = OrderText(o, name, where);
    // An order without an id could be accepted on the platform and then never be stored.
    if (id.empty() || id == "null") throw PlatformReplyError(Quoted(MemberPath(where, name)) + " boş");
    return id;
}

namespace {

// A number or numeric text (either separator) within the range of Currency, of any sign.
Currency SignedMoney(const Json& o, std::string_view name, std::string_view where) {
    const Json& v = OrderMember(o, name, where);
    const std::string path = MemberPath(where, name);
    const std::string text = ScalarText(v, path);
    if (v.is_number() || v.is_string()) {
        // Currency::Parse is tried first for numbers and strings alike, so numeric text with
        // either separator is read the same way a JSON number is.
        if (const auto money = Currency::Parse(text)) return *money;
        // A number the writer prints with an exponent ("1e-05") still has a value.
        if (v.is_number()) {
            const double d = v.get<double>();
            if (std::isfinite(d) && std::fabs(d) * Currency::kScale < kRawLimit)
                return Currency::FromDouble(d);
            throw PlatformReplyError(Quoted(path) + " para aralığının dışında: " + ShownValue(text));
        }
        // Text that looks like a decimal but that Parse refused is reported as out of range;
        // anything else, such as "12abc" or a boolean, falls through and is reported as not a
        // number.
        if (IsDecimalText(text))
            throw PlatformReplyError(Quoted(path) + " para aralığının dışında: " + ShownValue(text));
    }
    throw PlatformReplyError(Quoted(path) + " sayı değil: " + ShownValue(text));
}

}  // namespace

Currency OrderMoney(const Json& o, std::string_view name, std::string_view where) {
    const Currency money = SignedMoney(o, name, where);
    // What a customer pays and a restaurant is paid is never below zero: a negative amount is
    // a broken reply, as a negative count is.
    if (money < Currency())
        throw PlatformReplyError(Quoted(MemberPath(where, name)) +
                                 " negatif: " + ShownValue(MemberText(OrderMember(o, name, where))));
    return money;
}

double OrderQuantity(const Json& o, std::string_view name, std::string_view where) {
    const double q = SignedMoney(o, name, where).ToDouble();
    // Unlike money, zero is refused here; a quantity must lie in (0, kMaxQuantity], and negatives
    // fail as well.
    if (!(q > 0 && q <= kMaxQuantity))
        throw PlatformReplyError(Quoted(MemberPath(where, name)) +
                                 " geçersiz miktar: " + ShownValue(MemberText(OrderMember(o, name, where))));
    return q;
}

int OrderInt(const Json& o, std::string_view name, std::string_view where) {
    const Json& v = OrderMember(o, name, where);
    const std::string path = MemberPath(where, name);
    const std::string text = ScalarText(v, path);
    if (v.is_number() || v.is_string()) {
        const auto value = ParseInteger(text);
        if (value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max())
            return static_cast<int>(*value);
        // A value outside int's range, or whole-number text that ParseInteger did not take, counts
        // as out of range; "3.5" or "x" count as not an integer.
        if (value || IsWholeText(text))
            throw PlatformReplyError(Quoted(path) + " tamsayı aralığının dışında: " + ShownValue(text));
    }
    throw PlatformReplyError(Quoted(path) + " tamsayı değil: " + ShownValue(text));
}

TDateTime CheckedOrderTime(TDateTime utc, std::string_view path, std::string_view shown,
                           const IClock& clock) {
    const TDateTime earliest = EncodeDateTime(2000, 1, 1);
    DateTimeParts limit = DecodeDateTime(UtcNow(clock));
    limit.year += 1;
    // The year after a leap year is never a leap year, so a Feb 29 today becomes Feb 28 of next
    // year instead of an invalid date.
    if (limit.month == 2 && limit.day == 29) limit.day = 28;
    const TDateTime latest = EncodeDateTime(limit);
    // Accepted times run from the start of the year 2000 up to one year after the current UTC
    // time; the message shows only the date part of the upper bound.
    if (utc >= earliest && utc <= latest) return utc;
    throw PlatformReplyError(Quoted(path) + " kabul edilen tarih aralığında değil: " + ShownValue(shown) +
                             " (2000-01-01 ile " + FormatIso(latest).substr(0, 10) + " arası)");
}

Currency MoneySum(Currency a, Currency b, std::string_view path) {
    std::int64_t raw = 0;
    // The compiler builtin reports when the 64-bit sum would wrap, so an overflow turns into a
    // reply error instead of a wrong amount.
    if (__builtin_add_overflow(a.Raw(), b.Raw(), &raw))
        throw PlatformReplyError(Quoted(path) + " ile tutar para aralığının dışına çıkıyor");
    return Currency::FromRaw(raw);
}

Currency MoneyTimes(Currency a, double factor, std::string_view path) {
    // The product is checked in double first; kRawLimit lies just under the largest int64, so
    // anything at or above it, or NaN and infinity, is refused before Currency's own
    // multiplication runs.
    const double raw = static_cast<double>(a.Raw()) * factor;
    if (!std::isfinite(raw) || std::fabs(raw) >= kRawLimit)
        throw PlatformReplyError(Quoted(path) + " ile tutar para aralığının dışına çıkıyor");
    return a * factor;
}

std::string ShownValue(std::string_view text) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kShownChars && pos < text.size(); ++n) {
        const Utf8Step s = NextUtf8(text, pos);
        // A byte that starts no valid sequence counts as one character, so the loop always moves
        // forward. With 100 ASCII characters, pos stops at 60 and the result is those 60 plus an
        // ellipsis.
        pos += s.valid ? s.length : 1;
    }
    if (pos >= text.size()) return std::string(text);
    return std::string(text.substr(0, pos)) + "…";
}

std::string UnreadOrderText(std::string_view platform, const Json& element, std::size_t index,
                            std::string_view reason, bool leftOut) {
    std::string order;
    // The order is named by its id when that is an integer or a non-empty string; otherwise by its
    // 1-based position, so index 0 shows as the list's first element.
    if (const Json* id = FindMember(element, "id");
        id && (id->is_number_integer() || (id->is_string() && !id->get_ref<const std::string&>().empty())))
        order = ShownValue(MemberText(*id));
    else
        order = "(listenin " + std::to_string(index + 1) + ". elemanı)";
    // leftOut only changes the wording, adding that the order was skipped.
    return std::string(platform) + " siparişi " + order +
           (leftOut ? " okunamadı, atlandı: " : " okunamadı: ") + std::string(reason);
}

}  // namespace od
