// deskctl map: what support staff see for a platform reply.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/platforms/FixtureFiles.h"
#include "tools/MapCommand.h"

namespace od {
namespace {

// Exit status and the two output streams of one map run.
struct MapRun {
    int status;
    std::string out, err;
};

// Runs the command as "map <platform>" over in-memory streams, so no process or terminal is
// involved.
MapRun Map(const std::string& platform, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunMapCommand({"map", platform}, in, out, err);
    return {status, out.str(), err.str()};
}

// Money is printed as strings with four decimals, times without a zone, and PlatformType 4 for
// Getir.
TEST(MapCommand, PrintsGetirOrdersWithModelNamesAndFormats) {
    const MapRun r = Map("getir", testing_clients::ReadFixture("getir_orders_basic.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json orders = Json::parse(r.out);
    ASSERT_EQ(orders.size(), 2u);
    const Json& o = orders[0];
    EXPECT_EQ(o["Id"], "65a1f0c2e4b0a1000c3d9e01");
    EXPECT_EQ(o["ConfirmationId"], "K7Q2");
    EXPECT_EQ(o["orderStatus"], 400);
    EXPECT_EQ(o["PlatformType"], 4);
    EXPECT_EQ(o["CustomerName"], "Ayşe Yılmaz");
    EXPECT_EQ(o["OrderTotal"], "140.5000");
    EXPECT_EQ(o["DeliveryTime"], "2026-01-05T12:00:00");
    EXPECT_EQ(o["doNotKnock"], true);
    EXPECT_EQ(o["isScheduled"], false);
    const Json& line = o["ProductList"][0];
    EXPECT_EQ(line["Name"], "Lahmacun (  )");
    EXPECT_EQ(line["Price"], "45.0000");
    EXPECT_EQ(line["Quantity"], 2.0);
    EXPECT_EQ(line["OptionList"][0]["Name"], "Acılı");
    EXPECT_EQ(line["OptionList"][0]["ProductOrderId"], "d1");
    // Every property of the model is there, in the model's order.
    EXPECT_EQ(o.begin().key(), "CustomerType");
    EXPECT_EQ(std::prev(o.end()).key(), "orderStatus");
    EXPECT_EQ(o.size(), 35u);
    EXPECT_EQ(line.size(), 14u);
}

TEST(MapCommand, PrintsTrendyolPage) {
    const MapRun r = Map("trendyol", testing_clients::ReadFixture("trendyol_packages_page.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json orders = Json::parse(r.out);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["OrderTotal"], "205.5000");
    EXPECT_EQ(orders[0]["ProductList"][0]["ListPrice"], "140.0000");
    EXPECT_EQ(orders[1]["orderStatus"], 2);
    // Packages of one customer order share its number; a package without one has none.
    EXPECT_EQ(orders[0]["OrderNumber"], "10433251987");
    EXPECT_EQ(orders[1]["OrderNumber"], "");
}

// What a support person reads for a package paid at the door: the payment in staff words, the
// choices at every level, the discounts beside the lines, no cancelled unit.
TEST(MapCommand, PrintsAPayAtTheDoorPackageReadably) {
    const MapRun r = Map("trendyol", testing_clients::ReadFixture("trendyol_package_at_door.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json o = Json::parse(r.out).at(0);
    // The payment appears as staff wording and the discounts as one text with amounts in Turkish
    // number format.
    EXPECT_EQ(o["PaymentNote"], "Kapıda Pluxee Kart");
    EXPECT_EQ(o["DeliveryType"], "STORE");
    EXPECT_EQ(o["PromoCode"], "Hoş geldin kuponu -15,00; Trendyol'dan %10 -2,00");
    EXPECT_EQ(o["OrderTotal"], "318.0000");
    ASSERT_EQ(o["ProductList"].size(), 3u);
    // Nested choices are folded into the line name at every depth, each inside its own
    // parentheses, with notes after them.
    EXPECT_EQ(o["ProductList"][0]["Name"],
              "Adana Menü (Kola (Büyük Boy (Buzsuz ) ) - Patates Kızartması (  Tuz olmasın )  ) (  Soğan "
              "olmasın ) ");
    EXPECT_EQ(o["ProductList"][0]["OptionList"][0]["Name"], "Kola: Limon");
    EXPECT_EQ(o["ProductList"][0]["Quantity"], 1.0);
}

// One refused input: expected exit status, a piece of the error line, and what standard output
// must hold.
struct BadInput {
    const char* name;
    const char* platform;
    std::string input;
    int status;
    const char* errContains;
    const char* out;  // "" = nothing printed; "[]" = the orders read, none here
};

void PrintTo(const BadInput& b, std::ostream* os) {
    *os << b.name;
}

class MapCommandRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(MapCommandRefuses, WithOneLineAndStatus) {
    const MapRun r = Map(GetParam().platform, GetParam().input);
    EXPECT_EQ(r.status, GetParam().status);
    // Output is either nothing or exactly the given text followed by one newline.
    EXPECT_EQ(r.out, *GetParam().out ? std::string(GetParam().out) + "\n" : "");
    EXPECT_NE(r.err.find(GetParam().errContains), std::string::npos) << r.err;
    // The error must fit on a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Status 1 marks unreadable input and 2 a usage error; a list that could be read prints "[]" even
// when its only order was skipped, while non-JSON or a non-list prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapCommandRefuses,
    ::testing::Values(
        BadInput{"NotJson", "getir", "<html>502</html>", 1, "not JSON", ""},
        BadInput{"MissingMember", "getir", R"([{"id":"x"}])", 1,
                 "Getir Yemek siparişi x okunamadı, atlandı: zorunlu alan eksik: \"confirmationId\"", "[]"},
        BadInput{"BadCreationDate", "trendyol",
                 R"({"content":[{"id":"1","orderCode":"A","packageStatus":"Created","deliveryType":"GO",
                                   "storeId":1,"totalPrice":1,"packageCreationDate":"dün"}]})",
                 1, "packageCreationDate", "[]"},
        BadInput{"NotAList", "getir", R"({"orders":[]})", 1, "sipariş yanıtı bir liste değil", ""},
        // Cut at the depth limit: the one element is no order, and is named.
        BadInput{"NestedFiftyThousandDeep", "getir", std::string(50'000, '[') + std::string(50'000, ']'), 1,
                 "okunamadı, atlandı: sipariş bir JSON nesnesi değil", "[]"},
        BadInput{"UnknownPlatform", "yemeksepeti", "[]", 2, "usage", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One unreadable order among good ones: the good ones are printed, the bad one named on
// standard error, and the status tells a script that something was left out.
TEST(MapCommand, PrintsTheReadableOrdersAndNamesEachLeftOut) {
    // Each poisoned fixture holds three orders with the middle one unreadable.
    struct Case {
        const char* name;
        const char* platform;
        const char* fixture;
        std::vector<std::string> ids;
        const char* err;
    } cases[] = {
        {"getir",
         "getir",
         "getir_orders_poisoned.json",
         {"65a1f0c2e4b0a1000c3d9e11", "65a1f0c2e4b0a1000c3d9e13"},
         "deskctl map: Getir Yemek siparişi 65a1f0c2e4b0a1000c3d9e12 okunamadı, atlandı: "
         "\"products[0].count\" sayı değil: two\n"},
        {"trendyol",
         "trendyol",
         "trendyol_packages_poisoned.json",
         {"3501011", "3501013"},
         "deskctl map: Trendyol Yemek siparişi 3501012 okunamadı, atlandı: \"packageCreationDate\" kabul "
         "edilen tarih aralığında değil: -2300000000000 (2000-01-01 ile "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapRun r = Map(c.platform, testing_clients::ReadFixture(c.fixture));
        // Status 1 even though output was printed, so a script can tell that an order was left
        // out.
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> ids;
        for (const Json& o : Json::parse(r.out)) ids.push_back(o["Id"]);
        EXPECT_EQ(ids, c.ids);
        // The error line carries the "deskctl map: " prefix, the order id and the field that
        // failed, and is compared only up to the given prefix.
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
}  // namespace od
