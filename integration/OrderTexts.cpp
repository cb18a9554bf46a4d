/*
 * Turns the codes that platforms send into the words staff read. Payment codes go through two
 * lookup tables, and Trendyol Yemek "GO" packages get a courier placeholder instead of an address.
 * Discounts are kept with the order as "name -amount; name -amount" text, written by
 * FormatDiscounts and read back by ParseDiscounts. SumUp adds one more entry for whatever that
 * text does not explain. ShowOrderTexts and AddOrderSums rewrite or add columns in result sets in
 * place, so the board, the window and the tickets all show the same words.
 */
#include "integration/OrderTexts.h"

#include <utility>

#include "integration/OrderModel.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// How the customer pays at the door. Sodexo cards are sold as Pluxee.
constexpr Pair kAtTheDoor[] = {
    {"CASH", "Kapıda Nakit"},
    {"CARD", "Kapıda Kredi Kartı"},
    {"SODEXO_CARD", "Kapıda Pluxee Kart"},
    {"SODEXO_CODE", "Kapıda Pluxee Kod"},
    {"MULTINET_CARD", "Kapıda Multinet Kart"},
    {"MULTINET_CODE", "Kapıda Multinet Kod"},
    {"EDENRED_CARD", "Kapıda Edenred Kart"},
    {"EDENRED_CODE", "Kapıda Edenred Kod"},
    {"SETCARD_CARD", "Kapıda Setcard Kart"},
    {"SETCARD_CODE", "Kapıda Setcard Kod"},
};

// Meal card brands of a card paid online.
constexpr Pair kMealCards[] = {
    {"SODEXO", "Pluxee"},   {"PLUXEE", "Pluxee"},   {"MULTINET", "Multinet"},
    {"EDENRED", "Edenred"}, {"SETCARD", "Setcard"}, {"METROPOL", "Metropol"},
};

// The two payment.paymentType codes that are known; TrendyolPaymentText returns any other payment
// type unchanged.
constexpr std::string_view kPaidOnline = "PAY_WITH_CARD";
constexpr std::string_view kPayAtDoor = "PAY_WITH_ON_DELIVERY";
constexpr std::string_view kOnlineText = "Online Ödendi";
constexpr std::string_view kAtDoorText = "Kapıda Ödeme";

// A linear scan where the first match wins; an empty view means the code is unknown, so no table
// text may be empty.
std::string_view Find(const auto& table, std::string_view code) {
    for (const auto& [known, text] : table)
        if (known == code) return text;
    return {};
}

// FormatDiscounts writes this separator and ParseDiscounts splits on it, so changing it makes
// texts already stored unreadable.
constexpr std::string_view kEntrySeparator = "; ";
constexpr std::string_view kOffText = "İndirim";
constexpr std::string_view kAddedText = "Ek tutar";

// "12,50": no thousands grouping, so the text reads back unambiguously.
std::string PlainMoney(Currency amount) {
    // Every '.' that the Turkish formatting inserts is dropped, so the amount keeps only its
    // decimal comma for Currency::Parse to read back.
    const std::string tr = FormatMoneyTr(amount);
    std::string out;
    for (char c : tr)
        if (c != '.') out += c;
    return out;
}

// The ';' replacement keeps a name from splitting into two entries; ParseDiscounts looks for the
// last " -", so a name that itself contains " -" still parses.
std::string Entry(const OrderDiscount& d) {
    std::string name = d.name;
    // The separators of the list never appear inside a name.
    for (char& c : name)
        if (c == ';') c = ',';
    return name + " -" + PlainMoney(d.amount);
}

}  // namespace

// Traces: ("PAY_WITH_ON_DELIVERY", "SODEXO_CARD", "") gives "Kapıda Pluxee Kart"; an unknown
// on-delivery code "XYZ" gives "Kapıda XYZ"; ("PAY_WITH_CARD", "", "METROPOL") gives "Online
// Ödendi (Metropol)".
std::string TrendyolPaymentText(std::string_view paymentType, std::string_view onDelivery,
                                std::string_view mealCard) {
    if (paymentType == kPayAtDoor) {
        if (onDelivery.empty()) return std::string(kAtDoorText);
        const std::string_view text = Find(kAtTheDoor, onDelivery);
        return text.empty() ? "Kapıda " + std::string(onDelivery) : std::string(text);
    }
    if (paymentType != kPaidOnline) return std::string(paymentType);
    if (mealCard.empty()) return std::string(kOnlineText);
    // A meal card paid online: the brand, so nobody asks the customer for the card again.
    const std::string_view brand = Find(kMealCards, mealCard);
    return std::string(kOnlineText) + " (" + std::string(brand.empty() ? mealCard : brand) + ")";
}

// Only the two bare codes are translated, so running it on text that is already in words changes
// nothing.
std::string PaymentText(std::string_view stored) {
    if (stored == kPaidOnline) return std::string(kOnlineText);
    if (stored == kPayAtDoor) return std::string(kAtDoorText);
    return std::string(stored);
}

// The comparison is exact and case-sensitive: only Trendyol Yemek with "GO" qualifies.
bool PlatformCourierCarries(int platformType, std::string_view deliveryType) {
    return platformType == kPlatformTrendyolYemek && deliveryType == "GO";
}

std::string AddressText(int platformType, std::string_view deliveryType, std::string_view address) {
    return PlatformCourierCarries(platformType, deliveryType) ? std::string(kPlatformCourierAddress)
                                                              : std::string(address);
}

// Column indices are looked up once and are negative when absent; the text lambda turns a missing
// column into an empty string.
void ShowOrderTexts(ResultSet& rows) {
    const int platform = rows.ColumnIndex("PLATFORMTYPE");
    const int delivery = rows.ColumnIndex("DELIVERYTYPE");
    const int note = rows.ColumnIndex("PAYMENTNOTE");
    const int method = rows.ColumnIndex("PAYMENTMETHOD");
    const int shownNote = rows.ColumnIndex("VPAYMENTNOTE");
    for (auto& row : rows.rows) {
        const auto at = [&](int column) -> DbValue& { return row[static_cast<std::size_t>(column)]; };
        const auto text = [&](int column) { return column < 0 ? std::string() : at(column).AsString(); };
        // The stored code is read before PAYMENTNOTE is overwritten below, because PAYMENTMETHOD
        // and VPAYMENTNOTE are both matched against that original value.
        const std::string stored = text(note);
        const std::string payment = PaymentText(stored);
        // The list's own column may be cut short (the POS gives it 18 characters): it is the
        // stored text, shown in full.
        if (method >= 0 && !stored.empty()) at(method) = DbValue::Text(payment);
        // Only the stored prefix is swapped and the tail is kept: "PAY_WITH_CARD - not" becomes
        // "Online Ödendi - not".
        if (shownNote >= 0 && !stored.empty() && text(shownNote).starts_with(stored))
            at(shownNote) = DbValue::Text(payment + text(shownNote).substr(stored.size()));
        // A NULL note stays NULL instead of turning into empty text.
        if (note >= 0 && !at(note).IsNull()) at(note) = DbValue::Text(payment);
        if (platform < 0 || delivery < 0) continue;
        const int type = static_cast<int>(at(platform).AsInt());
        const std::string deliveryType = text(delivery);
        if (!PlatformCourierCarries(type, deliveryType)) continue;
        // Both address columns are looked up on every row; each one that exists gets the
        // placeholder.
        for (const char* column : {"ADDRESS", "VADDRESS"})
            if (const int c = rows.ColumnIndex(column); c >= 0)
                at(c) = DbValue::Text(kPlatformCourierAddress);
    }
}

namespace {

// A missing column or a NULL counts as zero, so a line set without LISTPRICE sums to 0.
Currency MoneyAt(const ResultSet& rows, std::size_t row, const char* column) {
    if (rows.ColumnIndex(column) < 0) return {};
    const DbValue& v = rows.Value(row, column);
    return v.IsNull() ? Currency() : v.AsCurrency();
}

}  // namespace

void AddOrderSums(ResultSet& main, const ResultSet& lines) {
    // Only row 0 of main is used; an empty set gets no sum columns at all.
    if (main.Empty()) return;
    Currency lineSum;
    for (std::size_t i = 0; i < lines.RowCount(); ++i) lineSum += MoneyAt(lines, i, "LISTPRICE");
    const std::string promoCode =
        main.ColumnIndex("PROMOCODE") < 0 ? std::string() : main.Value(0, "PROMOCODE").AsString();
    const OrderSums sums = SumUp(lineSum, promoCode, MoneyAt(main, 0, "ORDERTOTAL"));
    std::string names, amounts;
    if (!sums.discounts.empty()) {
        names = "Ara Toplam";
        amounts = FormatMoneyTr(sums.lines);
        for (const OrderDiscount& d : sums.discounts) {
            const bool off = d.amount > Currency();
            names += "\n" + d.name;
            // A negative amount is an addition and prints as "+" with its absolute value.
            amounts += std::string("\n") + (off ? "-" : "+") + FormatMoneyTr(off ? d.amount : -d.amount);
        }
    }
    main.SetColumn("ARATOPLAM", DbValue::Money(sums.lines));
    main.SetColumn("INDIRIMADLARI", DbValue::Text(names));
    main.SetColumn("INDIRIMTUTARLARI", DbValue::Text(amounts));
}

// Zero amounts are skipped. An entry that would pass maxChars (counted by Utf8Length) is skipped,
// but later, shorter entries are still tried, so the result need not be a prefix of the list.
std::string FormatDiscounts(const std::vector<OrderDiscount>& discounts, std::size_t maxChars) {
    std::string text;
    for (const OrderDiscount& d : discounts) {
        if (d.amount == Currency()) continue;
        const std::string next = text.empty() ? Entry(d) : text + std::string(kEntrySeparator) + Entry(d);
        if (Utf8Length(next) > maxChars) continue;
        text = next;
    }
    return text;
}

// All or nothing: one malformed entry or an empty name discards the whole text. A foreign code
// such as "YEMEK20" therefore yields no entries, and SumUp names its remainder after that code.
std::vector<OrderDiscount> ParseDiscounts(std::string_view text) {
    std::vector<OrderDiscount> out;
    while (!text.empty()) {
        const std::size_t end = text.find(kEntrySeparator);
        const std::string_view entry = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + kEntrySeparator.size());
        const std::size_t mark = entry.rfind(" -");
        if (mark == std::string_view::npos || mark == 0) return {};
        const auto amount = Currency::Parse(entry.substr(mark + 2));
        if (!amount) return {};
        out.push_back({std::string(entry.substr(0, mark)), *amount});
    }
    return out;
}

OrderSums SumUp(Currency lineSum, std::string_view promoCode, Currency total) {
    OrderSums sums{lineSum, ParseDiscounts(promoCode), total};
    Currency rest = lineSum - total;
    for (const OrderDiscount& d : sums.discounts) rest -= d.amount;
    if (rest != Currency()) {
        std::string name(rest > Currency() ? kOffText : kAddedText);
        // A promotion code another program stored names what came off.
        if (sums.discounts.empty() && !promoCode.empty()) name += " (" + std::string(promoCode) + ")";
        sums.discounts.push_back({std::move(name), rest});
    }
    return sums;
}

// Unlike AddOrderSums, there is no "Ara Toplam" line; an order without discounts gives empty text.
std::string DiscountLines(const OrderSums& sums) {
    std::string text;
    for (const OrderDiscount& d : sums.discounts) {
        if (!text.empty()) text += "\n";
        const bool off = d.amount > Currency();
        text += d.name + "  " + (off ? "-" : "+") + FormatMoneyTr(off ? d.amount : -d.amount);
    }
    return text;
}

}  // namespace od
