#pragma once
// The words staff read for what a platform sends as codes: how the customer pays, who
// carries the order, and what came off its lines. The board, the order window and both
// tickets show an order through these, so each code has its text in one place.
#include <string>
#include <string_view>
#include <vector>

#include "pos/Database.h"
#include "settings/Currency.h"

namespace od {

// Trendyol Yemek's payment as staff say it: "Online Ödendi", "Kapıda Nakit", "Kapıda Pluxee
// Kart", "Online Ödendi (Multinet)"... paymentType is payment.paymentType, onDelivery
// payment.onDelivery.paymentType and mealCard payment.mealCard.cardSourceType (empty when
// the reply has none). A value the table does not know shows as it came, never blank.
std::string TrendyolPaymentText(std::string_view paymentType, std::string_view onDelivery,
                                std::string_view mealCard);

// A stored payment text as it is shown: rows stored before the desk kept staff words hold the
// bare code ("PAY_WITH_CARD"); everything else (words, other platforms' texts) shows as stored.
std::string PaymentText(std::string_view stored);

// Trendyol Yemek packages of delivery type "GO" are carried by the platform's couriers: no
// courier of the restaurant takes them out, and their address fields hold a placeholder.
bool PlatformCourierCarries(int platformType, std::string_view deliveryType);
inline constexpr const char* kPlatformCourierAddress = "Platform kuryesi teslim alacak";
// The address as it is shown: the placeholder of a platform courier's package reads as
// kPlatformCourierAddress.
std::string AddressText(int platformType, std::string_view deliveryType, std::string_view address);

// Rows of the order list or a ticket's order dataset with their shown columns (PAYMENTMETHOD,
// PAYMENTNOTE, VPAYMENTNOTE, ADDRESS, VADDRESS) as staff read them; columns a row set lacks
// are left alone.
void ShowOrderTexts(ResultSet& rows);

// One reduction of an order that its stored lines do not hold (a platform-paid promotion, a
// coupon), named as the reply names it. A negative amount is an addition.
struct OrderDiscount {
    std::string name;
    Currency amount;
    bool operator==(const OrderDiscount&) const = default;
};

// The order's discounts as they are kept with it (in its promotion text, read back by
// ParseDiscounts): "Hafta sonu -20,00; Kupon -15,50". Those that would take the text past
// maxChars are left out; the sums below show what they took off unnamed.
std::string FormatDiscounts(const std::vector<OrderDiscount>& discounts, std::size_t maxChars);
// The entries of such a text; anything else (a promotion code another program stored) gives none.
std::vector<OrderDiscount> ParseDiscounts(std::string_view text);

// What a printed or shown order adds up to: its lines, each discount, its total. Whatever the
// named discounts do not explain of lines − total is one more entry ("İndirim" when it took
// off, "Ek tutar" when it added), so lines − discounts = total always.
struct OrderSums {
    Currency lines;
    std::vector<OrderDiscount> discounts;
    Currency total;
};
OrderSums SumUp(Currency lineSum, std::string_view promoCode, Currency total);

// The order ticket's sums beside its order row (main): ARATOPLAM (the line sum of `lines`, a
// dataset with LISTPRICE), INDIRIMADLARI and INDIRIMTUTARLARI ("Ara Toplam" and each discount
// by name, their amounts, one a line; both empty when nothing came off).
void AddOrderSums(ResultSet& main, const ResultSet& lines);

// "İndirimler" lines as a ticket prints them: "Kupon YEMEK20   -15,00", one per line.
std::string DiscountLines(const OrderSums& sums);

}  // namespace od
