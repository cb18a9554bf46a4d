// How the Getir Yemek and Trendyol Yemek replies become orders, on small fixture files.
#include <gtest/gtest.h>

#include <functional>

#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "tests/platforms/FixtureFiles.h"

namespace od {
namespace {

using testing_clients::FixtureJson;

// One clock instance is shared by every mapping call in the file, so all date range checks measure
// against the same fixed moment. The note at the scheduled case puts it at 2026-01-01 00:00 UTC,
// which is why the accepted window ends at 2027-01-01.
FakeClock& Clock() {
    static FakeClock clock;
    return clock;
}

// Times are compared as ISO text, so a failing expectation prints a readable date instead of a raw
// TDateTime value.
std::string Iso(TDateTime t) {
    return FormatIso(t);
}

// Maps the fixture with no list of left-out orders, so any unreadable order would throw instead of
// being skipped. The expectations pin where each member of the reply lands in TOrder.
TEST(GetirMapping, FullOrderFromFixture) {
    const auto orders =
        TSiparisGetirYemekEntegrasyon::MapOrders(FixtureJson("getir_orders_basic.json"), Clock());
    // The fixture holds exactly two orders; the tests below rely on index 0 being the full one and
    // index 1 the sparse one.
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
    // ToString prints money with four decimals, so every money expectation is written with four
    // fraction digits.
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
    // PaymentMethodId is read as an integer; compare the sparse order, where a method written in
    // letters yields 0.
    EXPECT_EQ(o.PaymentMethodId, 2);
    // The quotes of the customer's note are part of the note.
    EXPECT_EQ(o.OrderNote, "Kapıyı \"yavaş\" çalın Mehmet");

    // Lines keep the reply's order, and OrderIndex counts them from 1, not 0.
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
    // Each option carries the id of its line, "d1", in ProductOrderId, not the line's product id.
    EXPECT_EQ(l1.OptionList[0]->ProductOrderId, "d1");

    const TOrderProduct& l2 = *o.ProductList[1];
    EXPECT_EQ(l2.Name, "Döner ( Soğansız )");
    EXPECT_EQ(l2.Note, "Soğansız");
    // A line price need not be whole cents; the expected text is the value rounded to four
    // decimals.
    EXPECT_EQ(l2.Price.ToString(), "33.6667");
    // Quantities may be fractional, so Quantity is compared as a floating value.
    EXPECT_EQ(l2.Quantity, 1.5);
    EXPECT_EQ(l2.OrderIndex, 2);
    EXPECT_TRUE(l2.OptionList.empty());
}

// Reads the same fixture and checks only the second order. Its members are null, empty, missing or
// written as text, which shows which of those forms are tolerated without leaving the order out.
TEST(GetirMapping, SparseOrderFromFixture) {
    const auto orders =
        TSiparisGetirYemekEntegrasyon::MapOrders(FixtureJson("getir_orders_basic.json"), Clock());
    // There is no size check here because the full-order test already asserts there are two
    // orders.
    const TOrder& o = *orders[1];
    EXPECT_EQ(o.orderStatus, 325);  // numeric text is read as the number
    EXPECT_EQ(o.OrderTotal.ToString(), "75.0000");
    EXPECT_EQ(Iso(o.DeliveryTime), "2026-01-05T09:30:00");  // Z stays as written
    // When scheduledDate is set, it is kept apart from DeliveryTime, unlike the first order, where
    // it falls back to DeliveryTime.
    EXPECT_EQ(Iso(o.scheduledDate), "2026-01-05T17:00:00");
    EXPECT_TRUE(o.isScheduled);
    EXPECT_FALSE(o.doNotKnock);
    // aptNo of spaces only, empty doorNo, null district and a missing city add nothing.
    EXPECT_EQ(o.Address, "Moda Sk. K : 2");
    EXPECT_EQ(o.Region, "");
    EXPECT_EQ(o.City, "");
    EXPECT_EQ(o.PaymentMethodId, 0);  // "kart" is not a number
    // A note built from empty parts keeps its separating space rather than collapsing to "".
    EXPECT_EQ(o.OrderNote, " ");
    EXPECT_TRUE(o.ProductList.empty());
}

struct BrokenReply {
    const char* name;
    const char* change;  // JSON patch applied to the first order of the fixture
};

class GetirBrokenReply : public ::testing::TestWithParam<BrokenReply> {};

// Without a list of left-out orders, a single bad order must make the whole call throw
// PlatformReplyError, so no orders are returned.
TEST_P(GetirBrokenReply, RaisesAndDeliversNothing) {
    Json reply = FixtureJson("getir_orders_basic.json");
    // The change is a JSON Patch document; patch returns a new value, so the result is assigned
    // back to reply.
    reply = reply.patch(Json::parse(GetParam().change));
    EXPECT_THROW(TSiparisGetirYemekEntegrasyon::MapOrders(reply, Clock()), PlatformReplyError);
}

// Cases edit the first order, the second order, or the top level. NotAnArray replaces the whole
// reply with an object. The last argument names each instance after its case, so a failure shows
// which edit broke.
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

// ---- one unreadable order among good ones ----

// Replaces "{}" in a patch path with the index of the poisoned element.
std::string AtIndex(std::string patch, std::size_t index) {
    // Each "{}" is replaced, and the search restarts from the front because the replacement
    // changes the string's length. For example, AtIndex("/{}/products/1/name", 1) gives
    // "/1/products/1/name".
    for (auto pos = patch.find("{}"); pos != std::string::npos; pos = patch.find("{}"))
        patch.replace(pos, 2, std::to_string(index));
    return patch;
}

// What the mapper refuses a whole reply with when the caller keeps no list of left-out orders.
std::string WithoutLeftOut(std::string text) {
    // This joiner appears only in entries of the left-out list; the error thrown for the same
    // order carries the same text with the shorter joiner.
    const std::string leftOut = " okunamadı, atlandı: ";
    const auto pos = text.find(leftOut);
    // Text without the joiner is returned unchanged; otherwise only its first occurrence is
    // swapped, so "X okunamadı, atlandı: Y" becomes "X okunamadı: Y".
    return pos == std::string::npos ? text : text.replace(pos, leftOut.size(), " okunamadı: ");
}

// Each case names one broken member: the patch for the inserted copy and the single left-out entry
// that patch must produce.
struct PoisonedOrder {
    const char* name;
    const char* change;   // JSON patch on the poisoned copy, "{}" standing for its index
    const char* skipped;  // the one text for it
};

class GetirPoisonedOrder : public ::testing::TestWithParam<PoisonedOrder> {};

// The fixture's two orders with a copy of the first between them, broken by the patch.
TEST_P(GetirPoisonedOrder, IsLeftOutAndTheOthersAreMapped) {
    Json reply = FixtureJson("getir_orders_basic.json");
    // The copy gets its own id so that its entry can be told apart from the good first order,
    // which it otherwise duplicates.
    Json copy = reply[0];
    copy["id"] = "bozuk-1";
    // Inserting at position 1 puts the broken order between the two good ones, which shows that
    // mapping carries on both before and after it. AtIndex below aims the patch at that same
    // position.
    reply.insert(reply.begin() + 1, copy);
    reply = reply.patch(Json::parse(AtIndex(GetParam().change, 1)));

    std::vector<std::string> skipped;
    // Passing a list makes MapOrders leave unreadable orders out and record one entry per left-out
    // order instead of throwing.
    const auto orders = TSiparisGetirYemekEntegrasyon::MapOrders(reply, Clock(), &skipped);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]->Id, "65a1f0c2e4b0a1000c3d9e01");
    EXPECT_EQ(orders[1]->Id, "65a1f0c2e4b0a1000c3d9e02");
    // Exactly one entry, with its full text, is expected, so a reason reported twice or worded
    // differently fails the test.
    EXPECT_EQ(skipped, std::vector<std::string>{GetParam().skipped});

    // The same reply read without a list must throw, and the message must equal the left-out entry
    // after WithoutLeftOut shortens its joiner.
    try {
        TSiparisGetirYemekEntegrasyon::MapOrders(reply, Clock());
        ADD_FAILURE() << "all-or-nothing reading accepted the reply";
    } catch (const PlatformReplyError& e) {
        EXPECT_EQ(e.what(), WithoutLeftOut(GetParam().skipped));
    }
}

// This is the prefix of every expected entry for the copy renamed bozuk-1; adjacent string
// literals join it to each reason.
#define GETIR_SKIPPED "Getir Yemek siparişi bozuk-1 okunamadı, atlandı: "

// Each reason names the member by its path inside the order, with list positions in brackets. It
// quotes the value as the mapper holds it after parsing, so a numeric 1e300 comes back as 1e+300.
// IdMissing and NotAnObject have no readable id, so their entry names the element's list position
// instead, counted from 1. The date bounds are inclusive at 2000-01-01 and at 2027-01-01, one year
// past the clock.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetirPoisonedOrder,
    ::testing::Values(
        PoisonedOrder{"MissingMember", R"([{"op":"remove","path":"/{}/clientName"}])",
                      GETIR_SKIPPED "zorunlu alan eksik: \"clientName\""},
        PoisonedOrder{"MissingLineMember", R"([{"op":"remove","path":"/{}/products/1/name"}])",
                      GETIR_SKIPPED "zorunlu alan eksik: \"products[1].name\""},
        PoisonedOrder{"MissingOptionMember",
                      R"([{"op":"remove","path":"/{}/products/0/options/0/optionId"}])",
                      GETIR_SKIPPED "zorunlu alan eksik: \"products[0].options[0].optionId\""},
        PoisonedOrder{"ProductsNotAList", R"([{"op":"replace","path":"/{}/products","value":{"d1":1}}])",
                      GETIR_SKIPPED "\"products\" bir liste değil"},
        PoisonedOrder{"NameIsAnObject", R"([{"op":"replace","path":"/{}/clientName","value":{"ad":"Can"}}])",
                      GETIR_SKIPPED "\"clientName\" metin değil: {\"ad\":\"Can\"}"},
        PoisonedOrder{"AddressPartIsAList", R"([{"op":"replace","path":"/{}/city","value":["İstanbul"]}])",
                      GETIR_SKIPPED "\"city\" metin değil: [\"İstanbul\"]"},
        PoisonedOrder{"QuantityInWords", R"([{"op":"replace","path":"/{}/products/0/count","value":"two"}])",
                      GETIR_SKIPPED "\"products[0].count\" sayı değil: two"},
        PoisonedOrder{"QuantityZero", R"([{"op":"replace","path":"/{}/products/0/count","value":0}])",
                      GETIR_SKIPPED "\"products[0].count\" geçersiz miktar: 0"},
        PoisonedOrder{"QuantityNegative", R"([{"op":"replace","path":"/{}/products/0/count","value":"-2"}])",
                      GETIR_SKIPPED "\"products[0].count\" geçersiz miktar: -2"},
        PoisonedOrder{"TotalNegative",
                      R"([{"op":"replace","path":"/{}/totalDiscountedPrice","value":"-810,00"}])",
                      GETIR_SKIPPED "\"totalDiscountedPrice\" negatif: -810,00"},
        PoisonedOrder{"PriceNegative",
                      R"([{"op":"replace","path":"/{}/products/0/priceWithOption","value":-45}])",
                      GETIR_SKIPPED "\"products[0].priceWithOption\" negatif: -45"},
        PoisonedOrder{"QuantityBeyondAnyKitchen",
                      R"([{"op":"replace","path":"/{}/products/0/count","value":1000000}])",
                      GETIR_SKIPPED "\"products[0].count\" geçersiz miktar: 1000000"},
        PoisonedOrder{"PriceInLetters",
                      R"([{"op":"replace","path":"/{}/products/0/priceWithOption","value":"abc"}])",
                      GETIR_SKIPPED "\"products[0].priceWithOption\" sayı değil: abc"},
        PoisonedOrder{"PriceIsAFlag",
                      R"([{"op":"replace","path":"/{}/products/0/totalPriceWithOption","value":true}])",
                      GETIR_SKIPPED "\"products[0].totalPriceWithOption\" sayı değil: true"},
        PoisonedOrder{
            "TotalBeyondMoney",
            R"([{"op":"replace","path":"/{}/totalDiscountedPrice","value":"99999999999999999999"}])",
            GETIR_SKIPPED "\"totalDiscountedPrice\" para aralığının dışında: 99999999999999999999"},
        PoisonedOrder{"TotalHugeNumber",
                      R"([{"op":"replace","path":"/{}/totalDiscountedPrice","value":1e300}])",
                      GETIR_SKIPPED "\"totalDiscountedPrice\" para aralığının dışında: 1e+300"},
        PoisonedOrder{"StatusInWords", R"([{"op":"replace","path":"/{}/status","value":"yeni"}])",
                      GETIR_SKIPPED "\"status\" tamsayı değil: yeni"},
        PoisonedOrder{"StatusBeyondInt", R"([{"op":"replace","path":"/{}/status","value":4294967696}])",
                      GETIR_SKIPPED "\"status\" tamsayı aralığının dışında: 4294967696"},
        PoisonedOrder{"PaymentMethodBeyondInt",
                      R"([{"op":"replace","path":"/{}/paymentMethod","value":"99999999999999999999"}])",
                      GETIR_SKIPPED "\"paymentMethod\" tamsayı aralığının dışında: 99999999999999999999"},
        PoisonedOrder{"DateUnreadable",
                      R"([{"op":"replace","path":"/{}/checkoutDate","value":"05.01.2026"}])",
                      GETIR_SKIPPED "\"checkoutDate\" tarih değil: 05.01.2026"},
        PoisonedOrder{"DateBefore1900",
                      R"([{"op":"replace","path":"/{}/checkoutDate","value":"1899-12-30T00:00:00Z"}])",
                      GETIR_SKIPPED "\"checkoutDate\" kabul edilen tarih aralığında değil: "
                                    "1899-12-30T00:00:00Z (2000-01-01 ile 2027-01-01 arası)"},
        PoisonedOrder{"DateBefore2000",
                      R"([{"op":"replace","path":"/{}/checkoutDate","value":"1999-12-31T23:59:59Z"}])",
                      GETIR_SKIPPED "\"checkoutDate\" kabul edilen tarih aralığında değil: "
                                    "1999-12-31T23:59:59Z (2000-01-01 ile 2027-01-01 arası)"},
        // The clock stands at 2026-01-01 00:00 UTC.
        PoisonedOrder{"ScheduledMoreThanAYearAhead",
                      R"([{"op":"replace","path":"/{}/scheduledDate","value":"2027-01-01T00:00:01Z"}])",
                      GETIR_SKIPPED "\"scheduledDate\" kabul edilen tarih aralığında değil: "
                                    "2027-01-01T00:00:01Z (2000-01-01 ile 2027-01-01 arası)"},
        PoisonedOrder{"FlagAsText", R"([{"op":"replace","path":"/{}/isScheduled","value":"true"}])",
                      GETIR_SKIPPED "\"isScheduled\" doğru/yanlış değil: \"true\""},
        PoisonedOrder{
            "IdMissing", R"([{"op":"remove","path":"/{}/id"}])",
            "Getir Yemek siparişi (listenin 2. elemanı) okunamadı, atlandı: zorunlu alan eksik: \"id\""},
        PoisonedOrder{
            "NotAnObject", R"([{"op":"replace","path":"/{}","value":"merhaba"}])",
            "Getir Yemek siparişi (listenin 2. elemanı) okunamadı, atlandı: sipariş bir JSON nesnesi "
            "değil"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values at the edges of what is accepted still make an order.
TEST(GetirMapping, ValuesAtTheEdgesAreRead) {
    // Each case mirrors a refused one above: 10000 against 1000000, the first second of 2000
    // against the last second of 1999, 2027-01-01T00:00:00Z against one second later, and
    // 2147483647, the largest 32-bit int, against a status past it. Together they show that both
    // ends of each range are accepted.
    struct Case {
        const char* name;
        const char* change;
    } cases[] = {
        {"largest quantity", R"([{"op":"replace","path":"/0/products/0/count","value":10000}])"},
        {"smallest fraction", R"([{"op":"replace","path":"/0/products/0/count","value":"0,0001"}])"},
        {"first accepted day",
         R"([{"op":"replace","path":"/0/checkoutDate","value":"2000-01-01T00:00:00Z"}])"},
        {"a year ahead", R"([{"op":"replace","path":"/0/scheduledDate","value":"2027-01-01T00:00:00Z"}])"},
        {"largest status", R"([{"op":"replace","path":"/0/status","value":2147483647}])"},
        {"payment method in words", R"([{"op":"replace","path":"/0/paymentMethod","value":"kart"}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case patches a fresh copy of the fixture, so edits never accumulate across cases.
        // The "0,0001" case shows that a comma is read as a decimal separator down to four
        // decimals.
        const Json reply = FixtureJson("getir_orders_basic.json").patch(Json::parse(c.change));
        std::vector<std::string> skipped;
        // Both orders must be mapped and the left-out list must stay empty, so an edge value can
        // neither throw nor quietly drop an order.
        EXPECT_EQ(TSiparisGetirYemekEntegrasyon::MapOrders(reply, Clock(), &skipped).size(), 2u);
        EXPECT_EQ(skipped, std::vector<std::string>{});
    }
}

// Leniency covers only elements of the list: a top-level object still throws even though a list
// for left-out orders is passed.
TEST(GetirMapping, ReplyThatIsNoListFailsWholeEvenWhenOrdersMayBeLeftOut) {
    std::vector<std::string> skipped;
    EXPECT_THROW(TSiparisGetirYemekEntegrasyon::MapOrders(Json::parse(R"({"orders":[]})"), Clock(), &skipped),
                 PlatformReplyError);
}

// This has the same shape as the Getir poisoned test, but packages sit under "content" in a page
// object, so every patch path starts with /content/.
class TrendyolPoisonedPackage : public ::testing::TestWithParam<PoisonedOrder> {};

TEST_P(TrendyolPoisonedPackage, IsLeftOutAndTheOthersAreMapped) {
    Json page = FixtureJson("trendyol_packages_page.json");
    Json copy = page["content"][0];
    copy["id"] = "bozuk-2";
    page["content"].insert(page["content"].begin() + 1, copy);
    // AtIndex fills "{}" in "/content/{}/..." with 1, the position of the inserted copy.
    page = page.patch(Json::parse(AtIndex(GetParam().change, 1)));

    std::vector<std::string> skipped;
    const auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock(), &skipped);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]->Id, "3501001");
    EXPECT_EQ(orders[1]->Id, "3501002");
    EXPECT_EQ(skipped, std::vector<std::string>{GetParam().skipped});
    // Read again without a list, the page must throw, and the message must equal the entry with
    // its joiner shortened.
    try {
        TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock());
        ADD_FAILURE() << "all-or-nothing reading accepted the page";
    } catch (const PlatformReplyError& e) {
        EXPECT_EQ(e.what(), WithoutLeftOut(GetParam().skipped));
    }
}

// This is the prefix of every expected entry for the copy renamed bozuk-2.
#define TRENDYOL_SKIPPED "Trendyol Yemek siparişi bozuk-2 okunamadı, atlandı: "

// Nested members are named by their full path, such as
// "lines[0].items[0].promotions[0].amount.seller". packageCreationDate is an integer count of
// milliseconds; a count past 64 bits is reported as not an integer rather than as out of range.
// Counts before 2000 or years ahead fall outside the accepted window.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolPoisonedPackage,
    ::testing::Values(
        PoisonedOrder{"MissingCustomer", R"([{"op":"remove","path":"/content/{}/customer"}])",
                      TRENDYOL_SKIPPED "zorunlu alan eksik: \"customer\""},
        PoisonedOrder{"CustomerIsText", R"([{"op":"replace","path":"/content/{}/customer","value":"Ayşe"}])",
                      TRENDYOL_SKIPPED "\"customer\" bir JSON nesnesi değil"},
        PoisonedOrder{"AddressIsText",
                      R"([{"op":"replace","path":"/content/{}/address","value":"Bağdat Cad."}])",
                      TRENDYOL_SKIPPED "\"address\" bir JSON nesnesi değil"},
        PoisonedOrder{"ItemsNotAList", R"([{"op":"replace","path":"/content/{}/lines/0/items","value":{}}])",
                      TRENDYOL_SKIPPED "\"lines[0].items\" bir liste değil"},
        PoisonedOrder{"PriceInLetters",
                      R"([{"op":"replace","path":"/content/{}/lines/0/unitSellingPrice","value":"abc"}])",
                      TRENDYOL_SKIPPED "\"lines[0].unitSellingPrice\" sayı değil: abc"},
        PoisonedOrder{
            "SellerShareInLetters",
            R"([{"op":"replace","path":"/content/{}/lines/0/items/0/promotions/0/amount/seller","value":"on"}])",
            TRENDYOL_SKIPPED "\"lines[0].items[0].promotions[0].amount.seller\" sayı değil: on"},
        PoisonedOrder{"TotalBeyondMoney",
                      R"([{"op":"replace","path":"/content/{}/totalPrice","value":1e300}])",
                      TRENDYOL_SKIPPED "\"totalPrice\" para aralığının dışında: 1e+300"},
        // Three items of a price that fits, but not three times.
        PoisonedOrder{
            "LinePriceBeyondMoney",
            R"([{"op":"replace","path":"/content/{}/lines/0/unitSellingPrice","value":"900000000000000"}])",
            TRENDYOL_SKIPPED "\"lines[0].unitSellingPrice\" ile tutar para aralığının dışına çıkıyor"},
        PoisonedOrder{
            "CreationDateBeyondLong",
            R"([{"op":"replace","path":"/content/{}/packageCreationDate","value":"99999999999999999999"}])",
            TRENDYOL_SKIPPED "\"packageCreationDate\" tamsayı değil: 99999999999999999999"},
        PoisonedOrder{"CreationDateBefore1900",
                      R"([{"op":"replace","path":"/content/{}/packageCreationDate","value":-2300000000000}])",
                      TRENDYOL_SKIPPED "\"packageCreationDate\" kabul edilen tarih aralığında değil: "
                                       "-2300000000000 (2000-01-01 ile 2027-01-01 arası)"},
        PoisonedOrder{"CreationDateBefore2000",
                      R"([{"op":"replace","path":"/content/{}/packageCreationDate","value":946684799000}])",
                      TRENDYOL_SKIPPED "\"packageCreationDate\" kabul edilen tarih aralığında değil: "
                                       "946684799000 (2000-01-01 ile 2027-01-01 arası)"},
        PoisonedOrder{"CreationDateYearsAhead",
                      R"([{"op":"replace","path":"/content/{}/packageCreationDate","value":1893456000000}])",
                      TRENDYOL_SKIPPED "\"packageCreationDate\" kabul edilen tarih aralığında değil: "
                                       "1893456000000 (2000-01-01 ile 2027-01-01 arası)"},
        PoisonedOrder{
            "NotAnObject", R"([{"op":"replace","path":"/content/{}","value":42}])",
            "Trendyol Yemek siparişi (listenin 2. elemanı) okunamadı, atlandı: sipariş bir JSON nesnesi "
            "değil"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- how deep a reply may nest ----

std::string Nested(int depth, const std::string& inside = "1") {
    // Wraps inside in depth matching brackets; for example, Nested(3) gives "[[[1]]]", an array
    // three levels deep.
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// One order's value that the parser could not take as it stands costs that order at most:
// the reply is read as text, so these are written into the text itself.
TEST(ReplyText, OneOrdersUnparseableValueNeverStopsTheOthers) {
    // The raw values are ones the JSON library would not write out itself: 1e400, a lone
    // surrogate, an invalid UTF-8 byte, and integers past 64 bits.
    struct Case {
        const char* name;
        const char* platform;
        const char* path;                          // JSON pointer of the member in the first order
        std::string raw;                           // what the reply's text holds there
        const char* skipped;                       // part of the one reason; nullptr: both orders are read
        std::function<void(const TOrder&)> check;  // on the first order when read
    } cases[] = {
        {"price beyond double", "getir", "/0/totalDiscountedPrice", "1e400", "\"totalDiscountedPrice\"", {}},
        {"count beyond double", "getir", "/0/products/0/count", "-1e400", "\"products[0].count\"", {}},
        {"note nested past the limit",
         "getir",
         "/0/clientNote",
         std::string(100, '[') + std::string(100, ']'),
         "\"clientNote\" metin değil",
         {}},
        {"half an emoji in the name", "getir", "/0/clientName", R"("Ay\ud83d")", nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.CustomerName, "Ay\xEF\xBF\xBD"); }},
        {"a broken byte in the name", "getir", "/0/clientName", "\"Ay\xC5\"", nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.CustomerName, "Ay\xEF\xBF\xBD"); }},
        {"whole emoji stays", "getir", "/0/clientName", R"("Ay\ud83d\ude00")", nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.CustomerName, "Ay\xF0\x9F\x98\x80"); }},
        {"id beyond 64 bits", "getir", "/0/id", "100000000000000000000", nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.Id, "100000000000000000000"); }},
        {"empty id", "getir", "/0/id", R"("")", "\"id\" boş", {}},
        {"package id beyond 64 bits", "trendyol", "/content/0/id", "100000000000000000001", nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.Id, "100000000000000000001"); }},
        {"product id beyond 64 bits", "trendyol", "/content/0/lines/0/productId", "99999999999999999999999",
         nullptr,
         [](const TOrder& o) { EXPECT_EQ(o.ProductList.at(0)->ProductId, "99999999999999999999999"); }},
        {"missing package id", "trendyol", "/content/0/id", "null", "\"id\" boş", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform text picks both the fixture and the mapper, so a Getir path must point into
        // an order list and a Trendyol path into a page.
        const bool getir = std::string(c.platform) == "getir";
        Json reply = FixtureJson(getir ? "getir_orders_basic.json" : "trendyol_packages_page.json");
        // A text placeholder is written at the pointer first. at() throws if the path does not
        // exist, so a mistyped path fails the test instead of adding a new member.
        reply.at(Json::json_pointer(c.path)) = "@@VALUE@@";
        std::string text = reply.dump();
        // 11 is the length of the quoted placeholder, nine characters plus two quotes, so exactly
        // the placeholder and its quotes give way to the raw text.
        text.replace(text.find("\"@@VALUE@@\""), 11, c.raw);
        // Parsing must succeed for every case, so damage in one member is never allowed to refuse
        // the whole reply.
        const auto parsed = ParseReplyJson(text);
        ASSERT_TRUE(parsed.has_value()) << "the whole reply refused";
        std::vector<std::string> skipped;
        const auto orders = getir ? TSiparisGetirYemekEntegrasyon::MapOrders(*parsed, Clock(), &skipped)
                                  : TSiparisTrendyolYemekEntegrasyon::MapPackages(*parsed, Clock(), &skipped);
        // c.skipped need only appear somewhere inside the one entry, so the rest of the wording
        // may vary.
        if (c.skipped) {
            ASSERT_EQ(skipped.size(), 1u);
            EXPECT_NE(skipped[0].find(c.skipped), std::string::npos) << skipped[0];
            EXPECT_EQ(orders.size(), 1u) << "the other order is read";
        } else {
            EXPECT_EQ(skipped, std::vector<std::string>{});
            ASSERT_EQ(orders.size(), 2u);
            // In every case the edited member sits in the first order, so the check runs on
            // orders[0].
            c.check(*orders[0]);
        }
    }
}

// Deepest nesting of the parsed value; the marker of a cut value counts as a leaf.
int DepthOf(const Json& v) {
    // Scalars count 0, and each array or object adds one to its deepest child. For example,
    // "[[1]]" gives 2 and an empty array gives 1.
    int deepest = 0;
    if (v.is_array() || v.is_object())
        for (const auto& child : v) deepest = std::max(deepest, DepthOf(child));
    return v.is_array() || v.is_object() ? deepest + 1 : 0;
}

// Returns true when any level of v holds the TooDeep marker, which tells which bodies were cut.
bool HoldsCut(const Json& v) {
    // The marker is tested before descending, so a cut value is found at whatever level it sits.
    if (TooDeep(v)) return true;
    if (v.is_array() || v.is_object())
        for (const auto& child : v)
            if (HoldsCut(child)) return true;
    return false;
}

// A value nested past the limit is cut there, never the whole reply: writing a value back as
// text recurses once per level, so nothing deeper may remain.
TEST(ReplyDepth, ADeepValueIsCutAtTheLimitAndTheRestIsRead) {
    // At kMaxJsonDepth the value is kept whole, and one level more is cut. The last two cases put
    // brackets inside strings, one after an escaped quote, so the depth count must skip string
    // contents and honour escapes, or those replies would be cut.
    struct Case {
        const char* name;
        std::string body;
        bool refused;  // cut
    } cases[] = {
        {"at the limit", Nested(kMaxJsonDepth), false},
        {"one level more", Nested(kMaxJsonDepth + 1), true},
        {"fifty thousand levels", Nested(50'000), true},
        {"deep member of one order", R"([{"id":"1","clientNote":)" + Nested(50'000) + "}]", true},
        {"brackets inside a text", R"([{"note":")" + std::string(50'000, '[') + R"("}])", false},
        {"escaped quote keeps the text open", R"(["\")" + std::string(100, '{') + R"("])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Even fifty thousand levels must parse to a value, because depth is bounded by cutting
        // rather than by refusing the reply.
        const auto parsed = ParseReplyJson(c.body);
        ASSERT_TRUE(parsed.has_value());
        // Printing the parsed value back must succeed and produce text, which relies on the depth
        // bound checked on the next line.
        EXPECT_FALSE(PrintedValue(*parsed).empty());
        EXPECT_LE(DepthOf(*parsed), kMaxJsonDepth);
        EXPECT_EQ(HoldsCut(*parsed), c.refused);
    }
}

// Reads the page without a left-out list, so any bad package would throw.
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
    // The package carries no schedule, so scheduledDate equals DeliveryTime and isScheduled is
    // false.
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
    // The line id and ProductId hold the same value here, so the option's ProductOrderId is "11"
    // as well.
    EXPECT_EQ(l1.id, "11");
    EXPECT_EQ(l1.ProductId, "11");
    // The name appends the modifiers in brackets, joined by " - ", then the line note in its own
    // brackets, each followed by a space.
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

    // The second package has a null address and no items, yet it is mapped rather than refused.
    const TOrder& p2 = *orders[1];
    // The fixture's status for this package gives 2, which TrendyolPackageState shows is shared by
    // Invoiced and Shipped.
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

// Only the second package's status is replaced, so the first package still maps as it does in the
// fixture.
TEST_P(TrendyolPackageState, MapsToDeskState) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page["content"][1]["packageStatus"] = GetParam().status;
    const auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock());
    EXPECT_EQ(orders[1]->orderStatus, GetParam().ordinal);
}

// Matching is exact and case-sensitive: "Created" gives 0, while "created" gives 4, the same as
// Cancelled and UnSupplied. Invoiced and Shipped both give 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolPackageState,
    ::testing::Values(PackageState{"Created", "Created", 0}, PackageState{"Picking", "Picking", 1},
                      PackageState{"Invoiced", "Invoiced", 2}, PackageState{"Shipped", "Shipped", 2},
                      PackageState{"Delivered", "Delivered", 3}, PackageState{"Cancelled", "Cancelled", 4},
                      PackageState{"UnSupplied", "UnSupplied", 4},
                      PackageState{"LowerCaseCreated", "created", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A phone member that exists but is empty yields an empty CustomerPhone, and the mapping supplies
// no other value in its place.
TEST(TrendyolMapping, AddressPhonePresentButEmptyIsLeftEmpty) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page["content"][0]["address"]["phone"] = "";
    const auto orders = TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock());
    EXPECT_EQ(orders[0]->CustomerPhone, "");
}

class TrendyolBrokenPage : public ::testing::TestWithParam<BrokenReply> {};

// Without a left-out list, a broken package, a missing required member, or a page that is not an
// object must throw PlatformReplyError.
TEST_P(TrendyolBrokenPage, RaisesAndDeliversNothing) {
    Json page = FixtureJson("trendyol_packages_page.json");
    page = page.patch(Json::parse(GetParam().change));
    EXPECT_THROW(TSiparisTrendyolYemekEntegrasyon::MapPackages(page, Clock()), PlatformReplyError);
}

// A fractional millisecond count is refused just like a date string. Customer, address1, lines, a
// promotion's seller share and a modifier's name are all required members.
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
