// The simulated Trendyol Yemek supplier API: Basic credentials, package paging
// and the package actions.
#include <map>
#include <set>

#include "integration/OrderTexts.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"

#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

// Fixture with the package calls these tests repeat, all made through Trendyol and therefore with
// the simulator's Basic credentials.
class SimTrendyolTest : public SimTest {
protected:
    // Lists only the Created packages of the simulator's store, fifty per page unless a size is
    // given, and returns the parsed body.
    Json Page(int page, int size = 50) {
        return Trendyol("GET", "/packages?" + StoreQuery() + "&packageStatuses=Created&page=" +
                                   std::to_string(page) + "&size=" + std::to_string(size))
            .Parsed();
    }
    Reply Put(const std::string& path, const Json& body) { return Trendyol("PUT", path, body.dump()); }
    // Fetches one package and collects the packageItemId of every item across its lines, in line
    // order; each item is one unit, so the count equals the package's units.
    std::vector<std::string> ItemIds(const std::string& packageId) {
        const Json package = Trendyol("GET", "/packages/" + packageId + "?" + StoreQuery()).Parsed();
        std::vector<std::string> ids;
        for (const auto& line : package["lines"])
            for (const auto& item : line["items"]) ids.push_back(item["packageItemId"]);
        return ids;
    }
};

// 120 Created packages at fifty a page fill pages 0 and 1, put 20 on page 2 and none on page 3;
// totalPages stays 3 even on the empty page past the end.
TEST_F(SimTrendyolTest, PagesOfFiftyUntilAnEmptyPage) {
    for (int i = 0; i < 120; ++i) sim.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::size_t expected[] = {50, 50, 20, 0};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const Json reply = Page(page);
        EXPECT_EQ(reply["content"].size(), expected[page]);
        EXPECT_EQ(reply["page"], page);
        EXPECT_EQ(reply["totalPages"], 3);
    }
    // Page 1 starts at index 50 of TrendyolPackageIds, so listing follows the order in which the
    // packages were generated.
    EXPECT_EQ(Page(1)["content"][0]["id"], sim.TrendyolPackageIds()[50]);

    // Only the packages in the asked states.
    ASSERT_EQ(
        Put("/packages/picked", {{"packageId", sim.TrendyolPackageIds()[0]}, {"preparationTime", 30}}).status,
        200);
    // A size of 200 puts every Created package on one page: 119 of them once one has moved to
    // Picking.
    EXPECT_EQ(Page(0, 200)["content"].size(), 119u);
    // packageStatuses takes a comma-separated list; only the picked package is in either of these
    // states.
    const Json picking =
        Trendyol("GET", "/packages?" + StoreQuery() + "&packageStatuses=Picking,Shipped").Parsed();
    EXPECT_EQ(picking["content"].size(), 1u);
}

TEST_F(SimTrendyolTest, PackageCarriesWhatTheClientReads) {
    sim.GenerateOrder(SimPlatform::TrendyolYemek);
    const Json p = Page(0)["content"][0];
    for (const char* member :
         {"id", "orderCode", "packageStatus", "deliveryType", "storeId", "totalPrice", "packageCreationDate",
          "customer", "customerNote", "address", "payment", "lines"})
        EXPECT_TRUE(p.contains(member)) << member;
    EXPECT_EQ(p["packageStatus"], "Created");
    // The creation date is an integer count of milliseconds, and since the fake clock has not
    // moved it equals the clock's current time.
    EXPECT_TRUE(p["packageCreationDate"].is_number_integer());
    EXPECT_EQ(p["packageCreationDate"].get<std::int64_t>(),
              std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
    EXPECT_TRUE(p["customer"].contains("firstName"));
    EXPECT_TRUE(p["address"].contains("address1"));
    const Json& line = p["lines"][0];
    for (const char* member : {"productId", "name", "unitSellingPrice", "items", "modifierProducts",
                               "removedIngredients", "extraIngredients"})
        EXPECT_TRUE(line.contains(member)) << member;

    // The package total is the sum of the line totals before the seller's promotions.
    double total = 0;
    // A line adds its unit price times its item count, one unit per item; the tolerance is half a
    // cent.
    for (const auto& l : p["lines"])
        total += l["unitSellingPrice"].get<double>() * static_cast<double>(l["items"].size());
    EXPECT_NEAR(p["totalPrice"].get<double>(), total, 0.005);
}

// Read as the desk reads them, a day's packages hold every shape the platform documents, and
// each order's lines less its named discounts are its total.
TEST_F(SimTrendyolTest, PackagesCarryTheDocumentedShapesAndAddUp) {
    // Two hundred orders fill pages 0 to 3 at fifty each, and each page is read twice: raw, for
    // what the JSON holds, and through MapPackages, as the desk reads it.
    for (int i = 0; i < 200; ++i) sim.GenerateOrder(SimPlatform::TrendyolYemek);
    std::set<std::string> deliveries, payments;
    int cancelledUnits = 0, sellerPromotions = 0, threeLevels = 0, modifierExtras = 0, modifierRemoved = 0;
    int platformPromotions = 0, coupons = 0;
    // MapPackages is given its own fake clock rather than the simulator's.
    FakeClock readAt;
    for (int page = 0; page < 4; ++page) {
        const Json reply = Page(page);
        for (const auto& p : reply["content"]) {
            deliveries.insert(p["deliveryType"].get<std::string>());
            for (const auto& l : p["lines"])
                for (const auto& item : l["items"]) {
                    // Each bool comparison counts as 0 or 1, so each tally is the number of items,
                    // promotions or lines that show that feature.
                    cancelledUnits += item["isCancelled"] == true;
                    // A promotion counts as the seller's when its seller share is above zero.
                    for (const auto& promotion : item["promotions"])
                        sellerPromotions += promotion["amount"]["seller"].get<double>() > 0;
                }
        }
        for (const auto& o : TSiparisTrendyolYemekEntegrasyon::MapPackages(reply, readAt)) {
            SCOPED_TRACE(o->Id);
            payments.insert(o->PaymentNote);
            Currency lines;
            for (const auto& l : o->ProductList) {
                lines += l->ListPrice;
                threeLevels += l->Name.find(" Boy (") != std::string::npos;  // menu (drink (size (ice
                modifierRemoved += l->Name.find("Patates Kızartması (  Tuz olmasın )") != std::string::npos;
                // An option name containing ": " marks an extra added to a chosen product.
                for (const auto& option : l->OptionList)
                    modifierExtras += option->Name.find(": ") != std::string::npos;
            }
            // Platform promotions and coupons are told apart by text in PromoCode.
            platformPromotions += o->PromoCode.find("Trendyol'dan") != std::string::npos;
            coupons += o->PromoCode.find("kuponu") != std::string::npos;
            // What came off beyond the lines is what the platform's promotions and coupons took.
            Currency platformPaid;
            // The mapped order is matched back to its raw package by id; cancelled items are
            // skipped, and for the rest the platform's share of each promotion plus each coupon's
            // total are added up.
            for (const auto& p : reply["content"])
                if (p["id"] == o->Id)
                    for (const auto& l : p["lines"])
                        for (const auto& item : l["items"]) {
                            if (item["isCancelled"] == true) continue;
                            for (const auto& promotion : item["promotions"])
                                platformPaid += *Currency::Parse(promotion["amount"]["trendyol"].dump());
                            if (item.contains("coupon"))
                                platformPaid += *Currency::Parse(item["coupon"]["amount"]["total"].dump());
                        }
            // The mapped total is the lines' list prices less what the platform paid; the seller's
            // shares do not enter this sum.
            EXPECT_EQ(lines - platformPaid, o->OrderTotal);
            const OrderSums sums = SumUp(lines, o->PromoCode, o->OrderTotal);
            // For each order, at most two discount lines may come out of SumUp; DiscountLines
            // prints them when that check fails.
            EXPECT_LE(sums.discounts.size(), 2u) << DiscountLines(sums);
        }
    }
    // Across 200 orders both delivery types appear, and no other.
    EXPECT_EQ(deliveries, (std::set<std::string>{"GO", "STORE"}));
    // Every listed payment text must appear at least once; other texts may appear too.
    for (const char* text :
         {"Online Ödendi", "Online Ödendi (Pluxee)", "Online Ödendi (Multinet)", "Kapıda Nakit",
          "Kapıda Kredi Kartı", "Kapıda Pluxee Kart", "Kapıda Pluxee Kod", "Kapıda Multinet Kart",
          "Kapıda Multinet Kod", "Kapıda Edenred Kart", "Kapıda Setcard Kart"})
        EXPECT_TRUE(payments.count(text)) << text;
    // The map only gives each tally a name for the failure message; every feature must turn up at
    // least once in the day's packages.
    for (const auto& [what, count] :
         std::map<std::string, int>{{"cancelled units", cancelledUnits},
                                    {"seller promotions", sellerPromotions},
                                    {"choices three levels deep", threeLevels},
                                    {"extras on a chosen product", modifierExtras},
                                    {"removed from a chosen product", modifierRemoved},
                                    {"platform promotions", platformPromotions},
                                    {"coupons", coupons}})
        EXPECT_GT(count, 0) << what;
}

// One package action per case: the steps that must succeed first, the step under test, the
// expected HTTP status and the package status afterwards.
struct StepCase {
    const char* name;
    std::vector<std::string> path;  // steps before the tested one, as sub-paths or "picked"/"invoiced"
    const char* step;
    int status;
    const char* after;
};

class SimTrendyolStepTest : public SimTrendyolTest, public ::testing::WithParamInterface<StepCase> {
protected:
    // picked, invoiced and unsupplied send the packageId in a JSON body, and unsupplied names all
    // of the package's items with reason 622; any other step is a PUT to /packages/<id>/<step>
    // with no body.
    Reply Do(const std::string& step, const std::string& id) {
        if (step == "picked") return Put("/packages/picked", {{"packageId", id}, {"preparationTime", 30}});
        if (step == "invoiced") return Put("/packages/invoiced", {{"packageId", id}});
        if (step == "unsupplied") {
            Json items = Json::array();
            for (const auto& item : ItemIds(id)) items.push_back(item);
            return Put("/packages/unsupplied", {{"packageId", id}, {"itemIdList", items}, {"reasonId", 622}});
        }
        return Trendyol("PUT", "/packages/" + id + "/" + step);
    }
};

TEST_P(SimTrendyolStepTest, PackageActionMovesTheStatusOrRefuses) {
    const StepCase& c = GetParam();
    const std::string id = sim.GenerateOrder(SimPlatform::TrendyolYemek);
    // ASSERT ends the case at the first preparatory step that fails and names that step.
    for (const auto& s : c.path) ASSERT_EQ(Do(s, id).status, 200) << s;
    const Reply r = Do(c.step, id);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(sim.TrendyolStatus(id), c.after);
    // A successful action answers with an empty body; a refusal carries errors[0].key
    // "package.status.invalid" and a string exception.
    if (c.status == 200) {
        EXPECT_TRUE(r.body.empty());
    } else {
        EXPECT_EQ(r.Parsed()["errors"][0]["key"], "package.status.invalid");
        EXPECT_TRUE(r.Parsed()["exception"].is_string());
    }
}

// Each refused case expects the status to stay where its path left it; manual-delivered is
// accepted straight from Picking, as the UnsuppliedAfterDelivery path shows.
INSTANTIATE_TEST_SUITE_P(
    Steps, SimTrendyolStepTest,
    ::testing::Values(
        StepCase{"Picked", {}, "picked", 200, "Picking"},
        StepCase{"PickedTwice", {"picked"}, "picked", 400, "Picking"},
        StepCase{"Invoiced", {"picked"}, "invoiced", 200, "Invoiced"},
        StepCase{"InvoicedBeforePicked", {}, "invoiced", 400, "Created"},
        StepCase{"ManualShipped", {"picked"}, "manual-shipped", 200, "Shipped"},
        StepCase{"ManualDelivered", {"picked", "invoiced"}, "manual-delivered", 200, "Delivered"},
        StepCase{"ManualDeliveredBeforePicked", {}, "manual-delivered", 400, "Created"},
        StepCase{"Unsupplied", {"picked"}, "unsupplied", 200, "UnSupplied"},
        StepCase{"UnsuppliedAfterDelivery", {"picked", "manual-delivered"}, "unsupplied", 400, "Delivered"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each bad body is refused with 400 and its own error key, while the package stays Created.
// reasonId must be a number, so "622" as a string is refused, and the last case's list is not
// valid JSON at all; only after these does reason 626 go through.
TEST_F(SimTrendyolTest, UnsuppliedNeedsThePackagesItemsAndAKnownReason) {
    const std::string id = sim.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::vector<std::string> items = ItemIds(id);
    ASSERT_FALSE(items.empty());
    const std::string list = "\"" + items[0] + "\"";
    struct Case {
        const char* name;
        std::string body;
        const char* key;
    };
    const Case cases[] = {
        {"reason 625 does not exist",
         R"({"packageId": ")" + id + R"(", "itemIdList": [)" + list + R"(], "reasonId": 625})",
         "reason.invalid"},
        {"reason as text",
         R"({"packageId": ")" + id + R"(", "itemIdList": [)" + list + R"(], "reasonId": "622"})",
         "reason.invalid"},
        {"empty item list", R"({"packageId": ")" + id + R"(", "itemIdList": [], "reasonId": 622})",
         "item.list.invalid"},
        {"item of another package", R"({"packageId": ")" + id + R"(", "itemIdList": ["1"], "reasonId": 622})",
         "item.not.found"},
        {"error text inside the list",
         R"({"packageId": ")" + id + R"(", "itemIdList": [Hata : yok], "reasonId": 622})",
         "request.body.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = Trendyol("PUT", "/packages/unsupplied", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.Parsed()["errors"][0]["key"], c.key);
    }
    // None of the five refusals changed the package.
    EXPECT_EQ(sim.TrendyolStatus(id), "Created");
    EXPECT_EQ(Trendyol("PUT", "/packages/unsupplied",
                       R"({"packageId": ")" + id + R"(", "itemIdList": [)" + list + R"(], "reasonId": 626})")
                  .status,
              200);
    EXPECT_EQ(sim.TrendyolStatus(id), "UnSupplied");
}

// A package of two kebabs and an ayran, as small as a split needs.
Json TwoLinePackage(const std::string& id, const std::string& status = "Created") {
    auto item = [](const char* itemId) {
        return Json{{"packageItemId", itemId}, {"isCancelled", false}, {"promotions", Json::array()}};
    };
    // Two Adana Kebap at 250 and one Ayran at 30 make the 530 total; the item ids 71 to 73 are
    // fixed, while each caller gives its own package id.
    return Json{{"id", id},
                {"orderNumber", "10450000007"},
                {"orderCode", "TY880007"},
                {"packageStatus", status},
                {"totalPrice", 530.0},
                {"packageCreationDate", 1000},
                {"customer", {{"id", 500007}, {"firstName", "Ayşe"}, {"lastName", "Kaya"}}},
                {"address", {{"address1", "Gül Sokak 3"}, {"district", "Kadıköy"}}},
                {"lines",
                 {{{"name", "Adana Kebap"}, {"unitSellingPrice", 250.0}, {"items", {item("71"), item("72")}}},
                  {{"name", "Ayran"}, {"unitSellingPrice", 30.0}, {"items", {item("73")}}}}}};
}

// Worked totals: taking one of two kebabs leaves one kebab and the ayran, 250 + 30 = 280; taking
// both leaves only the ayran, 30; asking for 5 units of a two-unit line gives the same result as
// taking both; taking the ayran leaves 2 × 250 = 500.
TEST_F(SimTrendyolTest, SplitCancelsThePackageAndServesTheRestUnderANewId) {
    struct Case {
        const char* name;
        std::size_t line;
        int units;
        std::vector<std::size_t> itemsLeft;  // per remaining line
        double total;
    };
    const Case cases[] = {
        {"one kebab of two", 0, 1, {1, 1}, 280.0},
        {"both kebabs", 0, 2, {1}, 30.0},
        {"more units than the line has", 0, 5, {1}, 30.0},
        {"the ayran", 1, 1, {2}, 500.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Package ids run from 7101 to 7104, one per case, so the first split event checked below
        // is about 7101.
        const std::string id = std::to_string(7100 + ++n);
        sim.AddTrendyolPackage(TwoLinePackage(id, "Picking"));
        // Advancing three minutes shows that the new package's creation date is the time of the
        // split, not the 1000 copied from the old package.
        clock.Advance(std::chrono::minutes(3));
        const std::optional<std::string> newId = sim.SplitTrendyolPackage(id, c.line, c.units);
        ASSERT_TRUE(newId);
        EXPECT_NE(*newId, id);
        EXPECT_EQ(sim.TrendyolStatus(id), "Cancelled");
        EXPECT_EQ(sim.TrendyolStatus(*newId), "Created");

        const Json old = Trendyol("GET", "/packages/" + id + "?" + StoreQuery()).Parsed();
        // The old package records cancel reason 604 and the new one carries none, while the order
        // number and code, customer and address carry over.
        EXPECT_EQ(old["cancelReasonId"], 604);
        const Json p = Trendyol("GET", "/packages/" + *newId + "?" + StoreQuery()).Parsed();
        for (const char* same : {"orderNumber", "orderCode", "customer", "address"})
            EXPECT_EQ(p[same], old[same]) << same;
        EXPECT_FALSE(p.contains("cancelReasonId"));
        EXPECT_EQ(
            p["packageCreationDate"].get<std::int64_t>(),
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
        EXPECT_NEAR(p["totalPrice"].get<double>(), c.total, 0.005);
        ASSERT_EQ(p["lines"].size(), c.itemsLeft.size());
        for (std::size_t i = 0; i < c.itemsLeft.size(); ++i)
            EXPECT_EQ(p["lines"][i]["items"].size(), c.itemsLeft[i]);

        // The new package's items are its own: the desk can act on them.
        const std::vector<std::string> oldItems = ItemIds(id), newItems = ItemIds(*newId);
        // No item id of the new package may also belong to the old one, and picking the new
        // package then shows the desk can act on it.
        for (const auto& item : newItems)
            EXPECT_EQ(std::count(oldItems.begin(), oldItems.end(), item), 0) << item;
        ASSERT_EQ(Put("/packages/picked", {{"packageId", *newId}, {"preparationTime", 20}}).status, 200);
    }
    // The cancelled packages are listed as cancelled, the new ones as new.
    const Json cancelled =
        Trendyol("GET", "/packages?" + StoreQuery() + "&packageStatuses=Cancelled,UnSupplied").Parsed();
    // The four old packages are the Cancelled ones; the new ones were all picked, so they are not
    // listed here.
    EXPECT_EQ(cancelled["content"].size(), std::size(cases));
    const std::vector<sim::SimEvent> events = sim.TakeEvents();
    ASSERT_FALSE(events.empty());
    // The first event is the first case's split, which took one Adana Kebap.
    EXPECT_NE(events[0].Line().find("trendyol order 7101 split by the platform: 1 x Adana Kebap cancelled"),
              std::string::npos)
        << events[0].Line();
}

TEST_F(SimTrendyolTest, GeneratedPackagesKeepTheirOrderNumberThroughASplit) {
    std::string id;
    // Generated orders vary in size, so up to twenty are tried to find one with at least two
    // units, which a split needs in order to leave something behind.
    for (int i = 0; i < 20 && id.empty(); ++i) {
        const std::string generated = sim.GenerateOrder(SimPlatform::TrendyolYemek);
        if (ItemIds(generated).size() > 1) id = generated;
    }
    ASSERT_FALSE(id.empty()) << "no generated order of two units or more";
    // Maps each Created package on page 0 to its order number.
    auto created = [&] {
        std::map<std::string, std::string> orderNumbers;  // package id -> order number
        const Json page = Page(0);
        for (const auto& p : page["content"]) orderNumbers[p["id"]] = p["orderNumber"];
        return orderNumbers;
    };
    const std::map<std::string, std::string> before = created();
    const std::string orderNumber = before.at(id);
    // The order number differs from the package id and from every other package's number, so
    // keeping it through the split is visible.
    EXPECT_NE(orderNumber, id);
    for (const auto& [other, number] : before) {
        if (other == id) continue;
        EXPECT_NE(number, orderNumber) << "each order a number of its own";
    }

    // After the split, the old id leaves the Created listing and the new id carries the same order
    // number.
    const std::optional<std::string> newId = sim.SplitTrendyolPackage(id, 0);
    ASSERT_TRUE(newId);
    const std::map<std::string, std::string> after = created();
    EXPECT_EQ(after.count(id), 0u);
    EXPECT_EQ(after.at(*newId), orderNumber);
}

// Each case uses a fresh simulator on the same clock, so one case's package never meets the next;
// a refused split returns nullopt, leaves the status as it was and adds no package.
TEST_F(SimTrendyolTest, NoSplitWhereThereIsNothingToSplit) {
    struct Case {
        const char* name;
        const char* status;
        std::string id;  // the package to split; "7200" is the one added
        std::size_t line;
        int units;
        const char* after;  // the package's status afterwards
    };
    const Case cases[] = {
        {"unknown package", "Created", "9999", 0, 1, "Created"},
        {"delivered", "Delivered", "7200", 0, 1, "Delivered"},
        {"already cancelled", "Cancelled", "7200", 0, 1, "Cancelled"},
        {"unsupplied", "UnSupplied", "7200", 0, 1, "UnSupplied"},
        {"no such line", "Created", "7200", 2, 1, "Created"},
        {"no units", "Created", "7200", 0, 0, "Created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformSimulator fresh(clock);
        fresh.AddTrendyolPackage(TwoLinePackage("7200", c.status));
        EXPECT_EQ(fresh.SplitTrendyolPackage(c.id, c.line, c.units), std::nullopt);
        EXPECT_EQ(fresh.TrendyolStatus("7200"), c.after);
        EXPECT_EQ(fresh.TrendyolPackageIds().size(), 1u);
    }
    // Cancelling what is left of a package is a plain cancellation.
    const std::string id = sim.AddTrendyolPackage(TwoLinePackage("7201"));
    ASSERT_TRUE(sim.SplitTrendyolPackage(id, 1));
    const std::string rest = sim.TrendyolPackageIds().back();
    EXPECT_EQ(sim.SplitTrendyolPackage(rest, 0, 2), std::nullopt);
    EXPECT_EQ(sim.TrendyolStatus(rest), "Cancelled");
    EXPECT_EQ(sim.TrendyolPackageIds().size(), 2u);
}

// The catalogue sits under /restaurants/<store id>; the first product's first ingredient is the
// first entry of the ingredient list, and at least one ingredient must be PASSIVE.
TEST_F(SimTrendyolTest, CatalogueAndStoreStatus) {
    const std::string store = "/restaurants/" + Cred().trendyolStoreId;
    const Json catalogue = Trendyol("GET", store + "/products").Parsed();
    ASSERT_TRUE(catalogue["products"].is_array());
    ASSERT_TRUE(catalogue["ingredients"].is_array());
    EXPECT_TRUE(catalogue.contains("modifierGroups"));
    const Json& adana = catalogue["products"][0];
    EXPECT_EQ(adana["name"], "Adana Kebap");
    EXPECT_EQ(adana["ingredients"][0], catalogue["ingredients"][0]["id"]);
    bool passive = false;
    for (const auto& i : catalogue["ingredients"]) passive |= i["status"] == "PASSIVE";
    EXPECT_TRUE(passive) << "one ingredient should be passive, so its filtering shows";

    // Both statuses are accepted and each sets the simulator's open flag. The value is
    // case-sensitive, so "open" is refused with 400; restaurant 1 is not the store, so it gets
    // 404.
    for (const char* status : {"OPEN", "CLOSED"}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(Trendyol("PUT", store + "/status", std::string(R"({"status": ")") + status + "\"}").status,
                  200);
        EXPECT_EQ(sim.RestaurantOpen(SimPlatform::TrendyolYemek), std::string(status) == "OPEN");
    }
    EXPECT_EQ(Trendyol("PUT", store + "/status", R"({"status": "open"})").status, 400);
    EXPECT_EQ(Trendyol("GET", "/restaurants/1/products").status, 404);
}

// Requests go straight through Send so that each case chooses its own Authorization header and
// supplier id; bad credentials give 401 "unauthorized", while correct credentials under another
// supplier give 403.
TEST_F(SimTrendyolTest, RefusesWrongCredentialsAndOtherSuppliers) {
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string supplier;
        long status;
        const char* key;
    };
    const std::string pair = Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret;
    std::string unpadded = Base64(pair);
    // Erasing from the first '=' drops the padding, so the same credentials without padding must
    // be refused.
    unpadded.erase(unpadded.find('='));
    const Case cases[] = {
        {"no authorisation", {}, Cred().trendyolSupplierId, 401, "unauthorized"},
        {"wrong secret",
         {"Authorization: Basic " + Base64(Cred().trendyolApiKey + ":yanlis")},
         Cred().trendyolSupplierId,
         401,
         "unauthorized"},
        {"bearer instead of basic",
         {"Authorization: Bearer " + Base64(pair)},
         Cred().trendyolSupplierId,
         401,
         "unauthorized"},
        {"padding left out",
         {"Authorization: Basic " + unpadded},
         Cred().trendyolSupplierId,
         401,
         "unauthorized"},
        {"another supplier", {"Authorization: Basic " + Base64(pair)}, "999", 403, "supplier.forbidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = Send(
            {"GET", Url("/mealgw/suppliers/" + c.supplier + "/packages?" + StoreQuery()), "", c.headers});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.Parsed()["errors"][0]["key"], c.key);
    }
}

}  // namespace
}  // namespace od::simtest
