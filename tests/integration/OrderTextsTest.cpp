// What staff read for an order's codes and sums, whichever program stored the row.
#include <gtest/gtest.h>

#include "integration/OrderModel.h"
#include "integration/OrderTexts.h"

namespace od {
namespace {

// Dereferences the result of Currency::Parse without a check, so every literal passed here must be
// one Parse accepts. Comma decimals such as "12,5" are accepted.
Currency Tl(const char* text) {
    return *Currency::Parse(text);
}

// Rows stored as codes come back as the words staff read. Texts already in words, unknown codes
// and the empty text come back unchanged.
TEST(OrderTexts, StoredPaymentShowsInWords) {
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"PAY_WITH_CARD", "Online Ödendi"},            // a row stored before the words
        {"PAY_WITH_ON_DELIVERY", "Kapıda Ödeme"},      // the same, kind unknown then
        {"Kapıda Pluxee Kart", "Kapıda Pluxee Kart"},  // stored in words already
        {"Online Kredi Kartı", "Online Kredi Kartı"},  // another platform's own text
        {"CARD", "CARD"},                              // unknown: as it came
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PaymentText(c.stored), c.shown);
    }
}

// Only a Trendyol Yemek package whose delivery type is exactly "GO" in upper case gets the
// platform courier placeholder. Both "go" and the same code from Getir Yemek keep the stored
// address.
TEST(OrderTexts, PlatformCourierPackagesShowNoPlaceholderAddress) {
    struct Case {
        const char* name;
        int platform;
        const char* deliveryType;
        const char* shown;
    } cases[] = {
        {"platform courier", kPlatformTrendyolYemek, "GO", kPlatformCourierAddress},
        {"own courier", kPlatformTrendyolYemek, "STORE", "Moda Cad. No : 5"},
        {"letter case differs", kPlatformTrendyolYemek, "go", "Moda Cad. No : 5"},
        {"Getir's code", kPlatformGetirYemek, "GO", "Moda Cad. No : 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddressText(c.platform, c.deliveryType, "Moda Cad. No : 5"), c.shown);
        // Ties the predicate to the address: it must be true in exactly the rows where AddressText
        // puts kPlatformCourierAddress in place of the stored address.
        EXPECT_EQ(PlatformCourierCarries(c.platform, c.deliveryType),
                  c.shown == std::string(kPlatformCourierAddress));
    }
}

// Whatever was kept of the discounts, the lines less the discounts are the total.
TEST(OrderTexts, SumsAlwaysAddUp) {
    // The promotion text names discounts as "name -amount". Whatever the named amounts leave of
    // lines minus total becomes an "İndirim" entry: 335 less 318 is 17, "Kupon -15,00" explains
    // 15, and 2 is left. A total above the lines gives a negative "Ek tutar", so 100 to 112,5
    // gives -12,5. A code without an amount, such as YS50, takes the whole difference as "İndirim
    // (YS50)".
    struct Case {
        const char* name;
        const char* lines;
        const char* promoCode;
        const char* total;
        std::vector<OrderDiscount> discounts;
    } cases[] = {
        {"nothing off", "120", "", "120", {}},
        {"undiscounted lines, no names (Getir)", "300", "", "270", {{"İndirim", Tl("30")}}},
        {"named discounts explain it all",
         "335",
         "Kupon -15,00; Trendyol'dan %10 -2,00",
         "318",
         {{"Kupon", Tl("15")}, {"Trendyol'dan %10", Tl("2")}}},
        {"names explain part of it",
         "335",
         "Kupon -15,00",
         "318",
         {{"Kupon", Tl("15")}, {"İndirim", Tl("2")}}},
        {"total above the lines", "100", "", "112,5", {{"Ek tutar", Tl("-12,5")}}},
        {"another program's promotion code", "100", "YS50", "50", {{"İndirim (YS50)", Tl("50")}}},
        {"thousands in a name's amount",
         "2000",
         "Büyük sipariş -1250,00",
         "750",
         {{"Büyük sipariş", Tl("1250")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderSums sums = SumUp(Tl(c.lines), c.promoCode, Tl(c.total));
        // ASSERT, not EXPECT, because the loop below indexes sums.discounts by the expected count.
        // When the sizes differ, DiscountLines shows what came back.
        ASSERT_EQ(sums.discounts.size(), c.discounts.size()) << DiscountLines(sums);
        // Starts at zero and collects the returned amounts, negative ones included.
        Currency off;
        for (std::size_t i = 0; i < c.discounts.size(); ++i) {
            EXPECT_EQ(sums.discounts[i].name, c.discounts[i].name);
            EXPECT_EQ(sums.discounts[i].amount, c.discounts[i].amount);
            off += sums.discounts[i].amount;
        }
        // Checked on the returned sums, not on the table, so the rule holds for whatever SumUp put
        // in lines and total.
        EXPECT_EQ(sums.lines - off, sums.total);
    }
}

TEST(OrderTexts, KeptDiscountsFitTheirColumnAndReadBack) {
    const std::vector<OrderDiscount> discounts = {{"Hafta sonu; akşam", Tl("20")},
                                                  {"Çok uzun adı olan bir kampanya indirimi", Tl("5,5")},
                                                  {"Kupon", Tl("1234,56")}};
    // Under the 50 limit the long second entry does not fit and is left out, yet the shorter third
    // entry after it is still kept. The semicolon inside the first name becomes a comma because
    // semicolons separate entries. Amounts are written with two decimals and no thousands
    // grouping, as in 1234,56.
    const std::string kept = FormatDiscounts(discounts, 50);
    EXPECT_EQ(kept, "Hafta sonu, akşam -20,00; Kupon -1234,56");
    // Reading back returns only the kept entries, and the first name keeps its comma.
    EXPECT_EQ(ParseDiscounts(kept),
              (std::vector<OrderDiscount>{{"Hafta sonu, akşam", Tl("20")}, {"Kupon", Tl("1234,56")}}));
}

}  // namespace
}  // namespace od
