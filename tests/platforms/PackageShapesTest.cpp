// Trendyol Yemek packages in the shapes the platform documents: how the customer pays, modifier
// products nested in modifier products, units the platform cancelled, promotions paid by the
// restaurant or the platform, coupons. One pay-at-the-door package, changed per case.
#include <gtest/gtest.h>

#include "integration/OrderJson.h"
#include "integration/OrderTexts.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "tests/platforms/FixtureFiles.h"

namespace od {
namespace {

using testing_clients::FixtureJson;

const char* const kFixture = "trendyol_package_at_door.json";

// Maps a whole packages page with MapPackages and returns its single order; the static clock is
// one object shared by every call in the process.
std::unique_ptr<TOrder> ReadPackage(const Json& page) {
    static FakeClock clock;
    auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, clock);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void; a page that maps to no order yields null, and each test's ASSERT_TRUE stops on that.
    EXPECT_EQ(orders.size(), 1u);
    return orders.empty() ? nullptr : std::move(orders[0]);
}

std::unique_ptr<TOrder> ReadPatched(const char* patch) {
    // The patch is a JSON Patch array of op/path/value steps applied to a fresh copy of the
    // fixture; "[]" leaves the package as the fixture has it, so that case reads the same as
    // ReadPackage on the plain fixture.
    return ReadPackage(FixtureJson(kFixture).patch(Json::parse(patch)));
}

// Adds up each line's ListPrice, which is the line total that SumUp takes below.
Currency LineSum(const TOrder& o) {
    Currency sum;
    for (const auto& l : o.ProductList) sum += l->ListPrice;
    return sum;
}

// On-delivery kinds each get their own text. An on-delivery package whose kind is null falls back
// to a plain at-door text. Unknown codes appear raw after their prefix, a meal card is named after
// an online payment, a meal card is ignored when payment is at the door, and members the reader
// does not know change nothing.
TEST(TrendyolPackageShapes, PaymentReadsAsStaffSayIt) {
    struct Case {
        const char* name;
        const char* payment;  // the package's "payment"
        const char* text;
    } cases[] = {
        {"paid online", R"({"paymentType":"PAY_WITH_CARD"})", "Online Ödendi"},
        {"cash at the door", R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"CASH"}})",
         "Kapıda Nakit"},
        {"card at the door", R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"CARD"}})",
         "Kapıda Kredi Kartı"},
        {"Pluxee card",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"SODEXO_CARD"}})",
         "Kapıda Pluxee Kart"},
        {"Pluxee code",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"SODEXO_CODE"}})",
         "Kapıda Pluxee Kod"},
        {"Multinet card",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"MULTINET_CARD"}})",
         "Kapıda Multinet Kart"},
        {"Multinet code",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"MULTINET_CODE"}})",
         "Kapıda Multinet Kod"},
        {"Edenred card",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"EDENRED_CARD"}})",
         "Kapıda Edenred Kart"},
        {"Edenred code",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"EDENRED_CODE"}})",
         "Kapıda Edenred Kod"},
        {"Setcard card",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"SETCARD_CARD"}})",
         "Kapıda Setcard Kart"},
        {"Setcard code",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"SETCARD_CODE"}})",
         "Kapıda Setcard Kod"},
        {"meal card paid online",
         R"({"paymentType":"PAY_WITH_CARD","mealCard":{"cardSourceType":"MULTINET"}})",
         "Online Ödendi (Multinet)"},
        {"at the door, kind not said", R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":null})",
         "Kapıda Ödeme"},
        {"unknown kind at the door",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"TICKET_CODE"}})",
         "Kapıda TICKET_CODE"},
        {"unknown meal card", R"({"paymentType":"PAY_WITH_CARD","mealCard":{"cardSourceType":"YEMEKPARA"}})",
         "Online Ödendi (YEMEKPARA)"},
        {"unknown payment type", R"({"paymentType":"PAY_LATER"})", "PAY_LATER"},
        {"at the door beside a meal card",
         R"({"paymentType":"PAY_WITH_ON_DELIVERY","onDelivery":{"paymentType":"CASH"},"mealCard":{"cardSourceType":"SODEXO"}})",
         "Kapıda Nakit"},
        {"unknown members beside", R"({"paymentType":"PAY_WITH_CARD","installments":3,"provider":{"x":1}})",
         "Online Ödendi"},
    };
    // Each case swaps only the package's payment object, so the rest of the fixture stays as the
    // other tests expect it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json page = FixtureJson(kFixture);
        page["content"][0]["payment"] = Json::parse(c.payment);
        const auto o = ReadPackage(page);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->PaymentNote, c.text);
        // What is stored shows as it is.
        EXPECT_EQ(PaymentText(o->PaymentNote), c.text);
    }
}

// Every level of the choices reaches the line, in order; cancelled units are neither made nor
// paid; the lines less the named discounts are the total.
TEST(TrendyolPackageShapes, WhatTheKitchenMakesAndWhatTheOrderCosts) {
    // In the fixture the list prices sum to 225 + 90 + 20 = 335; less the two named discounts,
    // 15,00 and 2,00, this gives the 318 checked below.
    const auto o = ReadPackage(FixtureJson(kFixture));
    ASSERT_TRUE(o);
    // The first expected name carries every nested choice in parentheses inside its parent's, with
    // the spacing the mapper writes; the options listed beside it stay out of the name.
    struct Line {
        const char* name;
        double quantity;
        const char* listPrice;
        std::vector<std::string> options;
    } expected[] = {
        {"Adana Menü (Kola (Büyük Boy (Buzsuz ) ) - Patates Kızartması (  Tuz olmasın )  ) (  Soğan olmasın "
         ") ",
         1,
         "225.0000",
         {"Kola: Limon", "Ekstra Lavaş"}},
        {"Künefe", 1, "90.0000", {}},
        {"Ayran", 1, "20.0000", {}},
    };
    ASSERT_EQ(o->ProductList.size(), std::size(expected))
        << "the line whose every unit was cancelled is gone";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const TOrderProduct& l = *o->ProductList[i];
        EXPECT_EQ(l.Name, expected[i].name);
        EXPECT_EQ(l.Quantity, expected[i].quantity);
        EXPECT_EQ(l.ListPrice.ToString(), expected[i].listPrice);
        // OrderIndex counts from 1 in the order the lines stand, with no gap where the dropped
        // line was.
        EXPECT_EQ(l.OrderIndex, static_cast<int>(i) + 1);
        std::vector<std::string> options;
        for (const auto& opt : l.OptionList) {
            options.push_back(opt->Name);
            // Every option points back at the id of the line it belongs to.
            EXPECT_EQ(opt->ProductOrderId, l.id);
        }
        EXPECT_EQ(options, expected[i].options);
    }
    // The seller's share of the kept unit's promotion only; the cancelled unit's is not taken.
    EXPECT_EQ(o->OrderTotal.ToString(), "318.0000");
    EXPECT_EQ(o->PromoCode, "Hoş geldin kuponu -15,00; Trendyol'dan %10 -2,00");
    // SumUp reads the two discounts back out of PromoCode, so the check below holds only if names
    // and amounts survive that round trip.
    const OrderSums sums = SumUp(LineSum(*o), o->PromoCode, o->OrderTotal);
    ASSERT_EQ(sums.discounts.size(), 2u) << DiscountLines(sums);
    EXPECT_EQ(DiscountLines(sums), "Hoş geldin kuponu  -15,00\nTrendyol'dan %10  -2,00");
    // 335 - 15 - 2 = 318, the stored total.
    EXPECT_EQ(sums.lines - sums.discounts[0].amount - sums.discounts[1].amount, sums.total);
}

// A flag written as the text "true" reads like the fixture's own flag: one unit kept, total 318.
// Removing the flag counts the unit as kept, the same as setting it false: two units, total 293.
// When every unit of a line is cancelled, that line drops and the others move up.
TEST(TrendyolPackageShapes, CancelledUnitsCountNowhere) {
    struct Case {
        const char* name;
        const char* patch;
        std::size_t lines;
        double firstQuantity;
        const char* total;
    } cases[] = {
        {"as read", "[]", 3, 1, "318.0000"},
        {"the cancelled unit back",
         R"([{"op":"replace","path":"/content/0/lines/0/items/1/isCancelled","value":false}])", 3, 2,
         "293.0000"},
        {"flag written as text",
         R"([{"op":"replace","path":"/content/0/lines/0/items/1/isCancelled","value":"true"}])", 3, 1,
         "318.0000"},
        {"flag absent", R"([{"op":"remove","path":"/content/0/lines/0/items/1/isCancelled"}])", 3, 2,
         "293.0000"},
        {"every unit of the first line cancelled",
         R"([{"op":"replace","path":"/content/0/lines/0/items/0/isCancelled","value":true}])", 2, 1,
         "343.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = ReadPatched(c.patch);
        ASSERT_TRUE(o);
        ASSERT_EQ(o->ProductList.size(), c.lines);
        EXPECT_EQ(o->ProductList[0]->Quantity, c.firstQuantity);
        EXPECT_EQ(o->OrderTotal.ToString(), c.total);
        // After a line drops, the remaining lines are numbered 1..n again, e.g. 1 and 2 for two
        // lines.
        for (std::size_t i = 0; i < o->ProductList.size(); ++i)
            EXPECT_EQ(o->ProductList[i]->OrderIndex, static_cast<int>(i) + 1);
    }
}

// A member the desk does not know changes nothing; the order reads as without it.
TEST(TrendyolPackageShapes, UnknownMembersAreIgnored) {
    // The mapped order of the untouched fixture, turned to JSON, is the reference that each
    // patched read must equal in full.
    const Json plain = OrderToJson(*ReadPackage(FixtureJson(kFixture)));
    // Each patch adds one unknown member at a different level: package, line, item, modifier,
    // coupon and promotion.
    const char* const patches[] = {
        R"([{"op":"add","path":"/content/0/courierInfo","value":{"name":"Ali","eta":12}}])",
        R"([{"op":"add","path":"/content/0/lines/0/vatRate","value":10}])",
        R"([{"op":"add","path":"/content/0/lines/0/items/0/discountDetails","value":[{"x":1}]}])",
        R"([{"op":"add","path":"/content/0/lines/0/modifierProducts/0/imageUrl","value":"k.png"}])",
        R"([{"op":"add","path":"/content/0/lines/1/items/0/coupon/sellerCoverageRatio","value":0}])",
        R"([{"op":"add","path":"/content/0/lines/2/items/0/promotions/0/promotionType","value":"BASKET"}])",
    };
    for (const char* patch : patches) {
        SCOPED_TRACE(patch);
        const auto o = ReadPatched(patch);
        ASSERT_TRUE(o);
        EXPECT_EQ(OrderToJson(*o), plain);
    }
}

// Deeper nesting than a kitchen ever sees still reads, up to where the reply's depth is cut.
TEST(TrendyolPackageShapes, ModifiersNestAsDeepAsTheReplyGoes) {
    Json page = FixtureJson(kFixture);
    // The innermost modifier has no children; each turn of the loop wraps the previous one, so
    // after eight turns there are nine levels of "M".
    Json modifier = {{"productId", 1}, {"name", "M"}, {"modifierProducts", Json::array()}};
    for (int level = 0; level < 8; ++level) {
        Json outer = {{"productId", 1}, {"name", "M"}, {"modifierProducts", Json::array({modifier})}};
        modifier = outer;
    }
    // Placed on the second line, the one read as Künefe.
    page["content"][0]["lines"][1]["modifierProducts"] = Json::array({modifier});
    const auto o = ReadPackage(page);
    ASSERT_TRUE(o);
    std::string name = "M";
    // Builds the expected name the same way: "M", then "M (M )", and so on through eight wraps,
    // each level's children inside parentheses with a space before the closing one.
    for (int level = 0; level < 8; ++level) name = "M (" + name + " )";
    EXPECT_EQ(o->ProductList[1]->Name, "Künefe (" + name + " )");
}

}  // namespace
}  // namespace od
