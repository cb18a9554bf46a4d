// How the Getir Yemek and Trendyol Yemek replies become orders, on small fixture files.
#include <gtest/gtest.h>

#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "tests/platforms/FixtureFiles.h"

namespace od {
namespace {

using testing_clients::FixtureJson;

FakeClock& Clock() {
    static FakeClock clock;
    return clock;
}

std::string Iso(TDateTime t) {
    return FormatIso(t);
}

TEST(GetirMapping, FullOrderFromFixture) {
    const auto orders =
        TSiparisGetirYemekEntegrasyon::MapOrders(FixtureJson("getir_orders_basic.json"), Clock());
    ASSERT_EQ(orders.size(), 2u);
    const TOrder& o = *orders[0];
    EXPECT_EQ(o.PlatformType, kPlatformGetirYemek);
    EXPECT_EQ(o.Id, "65a1f0c2e4b0a1000c3d9e01");
    EXPECT_EQ(o.ConfirmationId, "K7Q2");
    EXPECT_EQ(o.orderStatus, 400);
    EXPECT_EQ(o.MessageId, "0");
    EXPECT_EQ(o.ChangeInTotal, "0");
    EXPECT_EQ(o.DeliveryType, "1");
    EXPECT_EQ(o.RestaurantName, "5f8a1c2e9b3d4a0017e6c1a2");
    EXPECT_EQ(o.OrderTotal.ToString(), "140.5000");
    // 15:00 at +03:00 is 12:00 UTC; the fraction of a second is dropped.
    EXPECT_EQ(Iso(o.DeliveryTime), "2026-01-05T12:00:00");
    EXPECT_EQ(o.scheduledDate, o.DeliveryTime);  // scheduledDate null
    EXPECT_FALSE(o.isScheduled);
    EXPECT_TRUE(o.doNotKnock);
    EXPECT_FALSE(o.isEcoFriendly);
    EXPECT_EQ(o.CustomerName, "Ayşe Yılmaz");
    EXPECT_EQ(o.CustomerPhone, "+90 555 111 22 33");
    // aptNo keeps its spaces, floor null adds nothing.
    EXPECT_EQ(o.Address, "Atatürk Cad. No :  12  D : 3 Kadıköy İstanbul");
    EXPECT_EQ(o.Region, "Kadıköy");
    EXPECT_EQ(o.City, "İstanbul");
    EXPECT_EQ(o.AddressDescription, "Zil bozuk");
    EXPECT_EQ(o.PaymentNote, "Kapıda Kredi Kartı");
    EXPECT_EQ(o.PaymentMethodId, 2);
    // The quotes of the customer's note are part of the note.
    EXPECT_EQ(o.OrderNote, "Kapıyı \"yavaş\" çalın Mehmet");

    ASSERT_EQ(o.ProductList.size(), 2u);
    const TOrderProduct& l1 = *o.ProductList[0];
    EXPECT_EQ(l1.id, "d1");
    EXPECT_EQ(l1.ProductId, "p-lahmacun");
    EXPECT_EQ(l1.Name, "Lahmacun (  )");  // an empty note still adds its brackets
    EXPECT_EQ(l1.Note, "");
    EXPECT_EQ(l1.Price.ToString(), "45.0000");
    EXPECT_EQ(l1.ListPrice.ToString(), "90.0000");
    EXPECT_EQ(l1.Quantity, 2);
    EXPECT_EQ(l1.OrderIndex, 1);
    ASSERT_EQ(l1.OptionList.size(), 1u);
    EXPECT_EQ(l1.OptionList[0]->Id, "o-acili");
    EXPECT_EQ(l1.OptionList[0]->Name, "Acılı");
    EXPECT_EQ(l1.OptionList[0]->ProductOrderId, "d1");

    const TOrderProduct& l2 = *o.ProductList[1];
    EXPECT_EQ(l2.Name, "Döner ( Soğansız )");
    EXPECT_EQ(l2.Note, "Soğansız");
    EXPECT_EQ(l2.Price.ToString(), "33.6667");
    EXPECT_EQ(l2.Quantity, 1.5);
    EXPECT_EQ(l2.OrderIndex, 2);
    EXPECT_TRUE(l2.OptionList.empty());
}

TEST(GetirMapping, SparseOrderFromFixture) {
    const auto orders =
        TSiparisGetirYemekEntegrasyon::MapOrders(FixtureJson("getir_orders_basic.json"), Clock());
    const TOrder& o = *orders[1];
    EXPECT_EQ(o.orderStatus, 325);  // numeric text is read as the number
    EXPECT_EQ(o.OrderTotal.ToString(), "75.0000");
    EXPECT_EQ(Iso(o.DeliveryTime), "2026-01-05T09:30:00");  // Z stays as written
    EXPECT_EQ(Iso(o.scheduledDate), "2026-01-05T17:00:00");
    EXPECT_TRUE(o.isScheduled);
    EXPECT_FALSE(o.doNotKnock);
    // aptNo of spaces only, empty doorNo, null district and a missing city add nothing.
    EXPECT_EQ(o.Address, "Moda Sk. K : 2");
    EXPECT_EQ(o.Region, "");
    EXPECT_EQ(o.City, "");
    EXPECT_EQ(o.PaymentMethodId, 0);  // "kart" is not a number
    EXPECT_EQ(o.OrderNote, " ");
    EXPECT_TRUE(o.ProductList.empty());
}

struct BrokenReply {
    const char* name;
    const char* change;  // JSON patch applied to the first order of the fixture
};

class GetirBrokenReply : public ::testing::TestWithParam<BrokenReply> {};

TEST_P(GetirBrokenReply, RaisesAndDeliversNothing) {
    Json reply = FixtureJson("getir_orders_basic.json");
    reply = reply.patch(Json::parse(GetParam().change));
    EXPECT_THROW(TSiparisGetirYemekEntegrasyon::MapOrders(reply, Clock()), PlatformReplyError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetirBrokenReply,
    ::testing::Values(
        BrokenReply{"MissingId", R"([{"op":"remove","path":"/0/id"}])"},
        BrokenReply{"StatusNotInteger", R"([{"op":"replace","path":"/0/status","value":"yeni"}])"},
        BrokenReply{"DateUnreadable", R"([{"op":"replace","path":"/0/checkoutDate","value":"05.01.2026"}])"},
        BrokenReply{"FlagAsText", R"([{"op":"replace","path":"/0/isScheduled","value":"true"}])"},
        BrokenReply{"FlagUnreadable", R"([{"op":"replace","path":"/1/doNotKnock","value":null}])"},
        BrokenReply{"LineWithoutName", R"([{"op":"remove","path":"/0/products/1/name"}])"},
        BrokenReply{"OptionWithoutId", R"([{"op":"remove","path":"/0/products/0/options/0/optionId"}])"},
        BrokenReply{"MissingCourierName", R"([{"op":"remove","path":"/1/courierName"}])"},
        BrokenReply{"NotAnArray", R"([{"op":"replace","path":"","value":{"orders":[]}}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrendyolMapping, PackageFromFixture) {
    const auto orders =
        TSiparisTrendyolYemekEntegrasyon::MapPackages(FixtureJson("trendyol_packages_page.json"), Clock());
    ASSERT_EQ(orders.size(), 2u);
    const TOrder& o = *orders[0];
    EXPECT_EQ(o.PlatformType, kPlatformTrendyolYemek);
    EXPECT_EQ(o.Id, "3501001");
    EXPECT_EQ(o.ConfirmationId, "TY-88231");
    EXPECT_EQ(o.orderStatus, 0);
    EXPECT_EQ(o.DeliveryType, "GO");
    EXPECT_EQ(o.RestaurantName, "38214");
    EXPECT_EQ(o.MessageId, "0");
    // Only the seller's share of the promotion comes off the total.
    EXPECT_EQ(o.OrderTotal.ToString(), "205.5000");
    // Milliseconds since 1970 in UTC, the 999 ms dropped.
    EXPECT_EQ(Iso(o.DeliveryTime), "2026-01-05T14:00:00");
    EXPECT_EQ(o.scheduledDate, o.DeliveryTime);
    EXPECT_FALSE(o.isScheduled);
    EXPECT_EQ(o.CustomerName, "Ayşe Kılıç");
    EXPECT_EQ(o.CustomerPhone, "5551112233");
    // Correctly written letters survive the repair; empty and null parts add nothing.
    EXPECT_EQ(o.Address, "Bağdat Cad. Suadiye No : 5 D : 7 Kadıköy (Kapı kodu 12)");
    EXPECT_EQ(o.Region, "");
    EXPECT_EQ(o.City, "");
    EXPECT_EQ(o.PaymentNote, "CARD");
    EXPECT_EQ(o.OrderNote, "Zile basmayın");

    ASSERT_EQ(o.ProductList.size(), 2u);
    const TOrderProduct& l1 = *o.ProductList[0];
    EXPECT_EQ(l1.id, "11");
    EXPECT_EQ(l1.ProductId, "11");
    EXPECT_EQ(l1.Name, "Lahmacun (Acılı - Bol Yeşillik ) (  Soğan olmasın ) ");
    EXPECT_EQ(l1.Quantity, 3);
    EXPECT_EQ(l1.Price.ToString(), "140.0000");
    EXPECT_EQ(l1.ListPrice.ToString(), "140.0000");
    EXPECT_EQ(l1.OrderIndex, 1);
    ASSERT_EQ(l1.OptionList.size(), 1u);
    EXPECT_EQ(l1.OptionList[0]->Id, "901");
    EXPECT_EQ(l1.OptionList[0]->Name, "Ekstra Peynir");
    EXPECT_EQ(l1.OptionList[0]->ProductOrderId, "11");

    const TOrderProduct& l2 = *o.ProductList[1];
    EXPECT_EQ(l2.Name, "Ayran (  Buz, Tuz olmasın ) ");  // empty modifier list adds nothing
    EXPECT_EQ(l2.Quantity, 1);                           // empty items: one at the unit price
    EXPECT_EQ(l2.Price.ToString(), "15.5000");
    EXPECT_TRUE(l2.OptionList.empty());

    const TOrder& p2 = *orders[1];
    EXPECT_EQ(p2.orderStatus, 2);
    EXPECT_EQ(p2.Address, "");  // address null
    EXPECT_EQ(p2.CustomerPhone, "");
    EXPECT_EQ(p2.PaymentNote, "");
    ASSERT_EQ(p2.ProductList.size(), 1u);
    EXPECT_EQ(p2.ProductList[0]->Quantity, 1);  // no items at all
    EXPECT_EQ(p2.ProductList[0]->Price.ToString(), "5.0000");
}

struct PackageState {
    const char* name;
    const char* status;
    int ordinal;
};

class TrendyolPackageState : public ::testing::TestWithParam<PackageState> {};

TEST_P(TrendyolPackageState, MapsToDeskState) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page["content"][1]["packageStatus"] = GetParam().status;
    const auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock());
    EXPECT_EQ(orders[1]->orderStatus, GetParam().ordinal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolPackageState,
    ::testing::Values(PackageState{"Created", "Created", 0}, PackageState{"Picking", "Picking", 1},
                      PackageState{"Invoiced", "Invoiced", 2}, PackageState{"Shipped", "Shipped", 2},
                      PackageState{"Delivered", "Delivered", 3}, PackageState{"Cancelled", "Cancelled", 4},
                      PackageState{"UnSupplied", "UnSupplied", 4},
                      PackageState{"LowerCaseCreated", "created", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrendyolMapping, AddressPhonePresentButEmptyIsLeftEmpty) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page["content"][0]["address"]["phone"] = "";
    const auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock());
    EXPECT_EQ(orders[0]->CustomerPhone, "");
}

class TrendyolBrokenPage : public ::testing::TestWithParam<BrokenReply> {};

TEST_P(TrendyolBrokenPage, RaisesAndDeliversNothing) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page = page.patch(Json::parse(GetParam().change));
    EXPECT_THROW(TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock()), PlatformReplyError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolBrokenPage,
    ::testing::Values(
        BrokenReply{"CreationDateNotInteger",
                    R"([{"op":"replace","path":"/content/0/packageCreationDate","value":"2026-01-05"}])"},
        BrokenReply{"CreationDateFraction",
                    R"([{"op":"replace","path":"/content/0/packageCreationDate","value":1.5}])"},
        BrokenReply{"MissingCustomer", R"([{"op":"remove","path":"/content/1/customer"}])"},
        BrokenReply{"MissingAddress1", R"([{"op":"remove","path":"/content/0/address/address1"}])"},
        BrokenReply{"PromotionWithoutSeller",
                    R"([{"op":"remove","path":"/content/0/lines/0/items/0/promotions/0/amount/seller"}])"},
        BrokenReply{"ModifierWithoutName",
                    R"([{"op":"remove","path":"/content/0/lines/0/modifierProducts/1/name"}])"},
        BrokenReply{"MissingLines", R"([{"op":"remove","path":"/content/1/lines"}])"},
        BrokenReply{"PageNotAnObject", R"([{"op":"replace","path":"","value":[]}])"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace od
