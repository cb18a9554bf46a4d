/*
 * Converts between the kinds a DbValue holds and the types callers ask for. Each static factory
 * starts from a null value and sets kind_ plus the one field that kind uses: i_ for integers,
 * booleans and money, d_ for floats and date-times, s_ for text. Every As* reader switches on
 * kind_ to read that field back, and parses text on demand through Trim, ParseInteger and
 * ParseReal, with RoundToInt guarding each double-to-integer step. Null reads as zero, false or
 * empty text, and text that cannot be read throws DbError through CannotRead.
 */
#include "pos/DbValue.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace od {

namespace {

// Strips only space, tab, CR and LF from both ends; any other surrounding character stays and
// makes the parsers below fail.
std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::string_view t = Trim(text);
    // from_chars rejects a leading '+', so it is dropped here to accept "+42". Text with anything
    // after the digits ("42abc", "4.2") or outside the int64 range gives nullopt, and AsInt then
    // retries it through ParseReal.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// Numbers typed on a Turkish machine use ',' as the decimal separator; both are accepted.
std::optional<double> ParseReal(std::string_view text) {
    std::string t(Trim(text));
    if (t.empty()) return std::nullopt;
    // Only the character is swapped, so "1,234.5" becomes "1.234.5"; strtod stops at the second
    // dot and the end check below rejects it.
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    // errno is cleared first because strtod only sets it on failure. ERANGE rejects out-of-range
    // input, and isfinite rejects texts that spell infinity or NaN.
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The ±9.2e18 bounds stay just inside int64's ±9.22e18, so llround cannot overflow; it rounds
// halves away from zero, e.g. 2.5 → 3 and -2.5 → -3. `what` only names the value in the message.
std::int64_t RoundToInt(double v, const char* what) {
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        throw DbError(std::string(what) + " tamsayıya çevrilemez (aralık dışı)");
    return static_cast<std::int64_t>(std::llround(v));
}

// Being noreturn lets a switch case end with this call without falling into the next case.
[[noreturn]] void CannotRead(const std::string& text, const char* as) {
    throw DbError("'" + text + "' değeri " + as + " olarak okunamıyor");
}

}  // namespace

DbValue DbValue::Int(std::int64_t v) {
    DbValue r;
    r.kind_ = Kind::Integer;
    r.i_ = v;
    return r;
}

DbValue DbValue::Float(double v) {
    DbValue r;
    r.kind_ = Kind::Float;
    r.d_ = v;
    return r;
}

DbValue DbValue::Money(Currency v) {
    DbValue r;
    r.kind_ = Kind::Money;
    // Keeps the raw scaled integer, so no rounding happens when money is stored.
    r.i_ = v.Raw();
    return r;
}

DbValue DbValue::Date(TDateTime v) {
    DbValue r;
    r.kind_ = Kind::DateTime;
    r.d_ = v;
    return r;
}

DbValue DbValue::Text(std::string v) {
    DbValue r;
    r.kind_ = Kind::Text;
    r.s_ = std::move(v);
    return r;
}

DbValue DbValue::Bool(bool v) {
    DbValue r;
    r.kind_ = Kind::Boolean;
    r.i_ = v ? 1 : 0;
    return r;
}

std::int64_t DbValue::AsInt() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
        case Kind::Boolean:
            return i_;
        case Kind::Float:
        case Kind::DateTime:
            return RoundToInt(d_, "Sayı");
        case Kind::Money: {
            // Round half away from zero, as money is shown.
            const std::int64_t q = i_ / Currency::kScale;
            const std::int64_t r = i_ % Currency::kScale;
            if (r >= Currency::kScale / 2) return q + 1;
            if (r <= -Currency::kScale / 2) return q - 1;
            return q;
        }
        case Kind::Text: {
            // Integer text is tried first so large values stay exact; "2.5" and "1e3" fall through
            // to ParseReal and come back as 3 and 1000.
            if (auto v = ParseInteger(s_)) return *v;
            if (auto d = ParseReal(s_)) return RoundToInt(*d, "Sayı");
            CannotRead(s_, "tamsayı");
        }
    }
    return 0;
}

double DbValue::AsFloat() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
        case Kind::Boolean:
            return static_cast<double>(i_);
        case Kind::Float:
        case Kind::DateTime:
            return d_;
        case Kind::Money:
            return Currency::FromRaw(i_).ToDouble();
        case Kind::Text:
            if (auto d = ParseReal(s_)) return *d;
            CannotRead(s_, "sayı");
    }
    return 0;
}

Currency DbValue::AsCurrency() const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Integer:
        case Kind::Boolean:
            // The bounds are the int64 limits divided by kScale, so any value inside them can be
            // multiplied by kScale without overflow.
            if (i_ > std::numeric_limits<std::int64_t>::max() / Currency::kScale ||
                i_ < std::numeric_limits<std::int64_t>::min() / Currency::kScale)
                throw DbError(std::to_string(i_) + " tutar olarak çok büyük");
            return Currency::FromUnits(i_);
        case Kind::Float:
        case Kind::DateTime:
            // 9.2e14 scaled by ten thousand is 9.2e18, the same limit RoundToInt keeps.
            if (!std::isfinite(d_) || std::fabs(d_) > 9.2e14) throw DbError("Tutar aralık dışı");
            return Currency::FromDouble(d_);
        case Kind::Money:
            return Currency::FromRaw(i_);
        case Kind::Text:
            if (auto c = Currency::Parse(s_)) return *c;
            // Exponent forms ("1.5E+2") come from drivers that print floats.
            if (auto d = ParseReal(s_); d && std::fabs(*d) <= 9.2e14) return Currency::FromDouble(*d);
            CannotRead(s_, "tutar");
    }
    return {};
}

TDateTime DbValue::AsDateTime() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
        case Kind::Boolean:
            return static_cast<double>(i_);
        case Kind::Float:
        case Kind::DateTime:
            return d_;
        case Kind::Money:
            return Currency::FromRaw(i_).ToDouble();
        case Kind::Text:
            // Date text is tried before the plain number, so a numeric string reaches ParseReal
            // only after ParseLooseDateTime has rejected it.
            if (auto t = ParseLooseDateTime(s_)) return *t;
            if (auto d = ParseReal(s_)) return *d;
            CannotRead(s_, "tarih");
    }
    return 0;
}

bool DbValue::AsBool() const {
    switch (kind_) {
        case Kind::Null:
            return false;
        case Kind::Integer:
        case Kind::Boolean:
        case Kind::Money:
            return i_ != 0;
        case Kind::Float:
        case Kind::DateTime:
            return d_ != 0;
        case Kind::Text: {
            // Lowering is ASCII-only, so "TRUE" matches "true". Blank text reads false, numeric
            // text reads as non-zero ("0.0" false, "2" true), and anything else throws.
            const std::string_view t = Trim(s_);
            std::string lower(t);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (lower.empty() || lower == "false" || lower == "no" || lower == "hayır" || lower == "f")
                return false;
            if (lower == "true" || lower == "yes" || lower == "evet" || lower == "t") return true;
            if (auto d = ParseReal(lower)) return *d != 0;
            CannotRead(s_, "mantıksal değer");
        }
    }
    return false;
}

std::string DbValue::AsString() const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(i_);
        case Kind::Boolean:
            return i_ ? "1" : "0";
        case Kind::Money:
            return Currency::FromRaw(i_).ToString();
        case Kind::DateTime:
            return FormatIso(d_);
        case Kind::Text:
            return s_;
        case Kind::Float: {
            // Shortest text that reads back to the same double, without an exponent for everyday values.
            char buf[64];
            // Example: 0.30000000000000004 prints as "0.3" at 15 and 16 digits, which reads back
            // as a different double, so the 17-digit text is kept; 0.1 stops at 15 as "0.1".
            for (int precision = 15; precision <= 17; ++precision) {
                std::snprintf(buf, sizeof buf, "%.*g", precision, d_);
                if (std::strtod(buf, nullptr) == d_) break;
            }
            // When no precision reads back equal (NaN never does), buf keeps the %.17g text from
            // the last pass.
            return buf;
        }
    }
    return {};
}

// Kinds must match first, so Int(1) differs from Bool(true) and from Float(1). Doubles compare by
// value: 0.0 equals -0.0 and NaN equals nothing.
bool DbValue::operator==(const DbValue& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Integer:
        case Kind::Boolean:
        case Kind::Money:
            return i_ == o.i_;
        case Kind::Float:
        case Kind::DateTime:
            return d_ == o.d_;
        case Kind::Text:
            return s_ == o.s_;
    }
    return false;
}

}  // namespace od
