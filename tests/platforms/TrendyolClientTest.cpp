// The Trendyol Yemek client against the simulated supplier API: paging, package actions
// with the order row they leave, cancellation with the package's items, store status.
#include <gtest/gtest.h>

#include "tests/platforms/FixtureFiles.h"
#include "tests/platforms/SimClientFixture.h"

namespace od {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using testing_clients::SimClientTest;

// Supplier path prefix that every request in these tests is expected under.
const std::string kBase = "/mealgw/suppliers/107215";

class TrendyolClientTest : public SimClientTest {
protected:
    // The fixture's first package under another id and state.
    std::string AddPackage(const std::string& id, const std::string& status = "Created") {
        // Copies the page fixture's first package, so every added package shares its lines and
        // only id and status differ; returns what the simulator returns for it.
        Json p = testing_clients::FixtureJson("trendyol_packages_page.json")["content"][0];
        p["id"] = id;
        p["packageStatus"] = status;
        return sim->AddTrendyolPackage(p);
    }
};

TEST_F(TrendyolClientTest, PagesThroughAllWaitingPackages) {
    // 120 packages at 50 per page make two full pages and one page of 20.
    for (int i = 0; i < 120; ++i) AddPackage(std::to_string(5000 + i));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    ASSERT_EQ(result->ErrorMessage, "");
    ASSERT_EQ(result->Results().size(), 120u);
    // Packages arrive in page order, so the last one is the 120th added, 5000 + 119.
    EXPECT_EQ(result->Results()[119]->Id, "5119");

    // Pages 0-2 carry 50, 50 and 20 packages; page 3 comes back empty and ends the loop.
    const auto pages = sim->RequestsTo(kBase + "/packages");
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].method, "GET");
        EXPECT_EQ(pages[i].query,
                  "storeId=38214&packageStatuses=Created&page=" + std::to_string(i) + "&size=50");
        EXPECT_EQ(pages[i].body, "");
    }
    // The saved reply text includes page 2's reply, not only the first page's.
    EXPECT_NE(ReadFile("TrendyolSiparisResponse.Txt").find("\"page\":2"), std::string::npos);
}

// Cancelled and unsupplied packages created since the given time, paged as the waiting ones;
// each with the reason the platform gives.
TEST_F(TrendyolClientTest, CancellationsArePagedWithTheirReasons) {
    // Odd i are Cancelled and even i UnSupplied, so 7000 is UnSupplied; these carry no reason, so
    // their reason reads empty.
    for (int i = 0; i < 55; ++i) AddPackage(std::to_string(7000 + i), i % 2 ? "Cancelled" : "UnSupplied");
    AddPackage("7900", "Picking");
    Json old = testing_clients::FixtureJson("trendyol_packages_page.json")["content"][0];
    old["id"] = "7901";
    old["packageStatus"] = "Cancelled";
    // Created at 1000 ms, before the 2000 ms `since`, so it is left out.
    old["packageCreationDate"] = 1000;
    sim->AddTrendyolPackage(old);
    // 7900 is cancelled in the simulator with reason 601, which reads back as its text; it comes
    // last because it was added last.
    ASSERT_TRUE(sim->CancelTrendyolPackage("7900", 601));

    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const TimePoint since{std::chrono::milliseconds(2000)};
    const CancellationList list = client.GetCancellations(since);
    ASSERT_EQ(list.ErrorMessage, "");
    // 55 + 1 = 56 packages: a page of 50, a page of 6, then an empty page, which makes three
    // requests.
    ASSERT_EQ(list.cancelled.size(), 56u) << "the one created before `since` is left out";
    EXPECT_EQ(list.cancelled[0].orderId, "7000");
    EXPECT_EQ(list.cancelled[0].reason, "");
    EXPECT_EQ(list.cancelled[55].orderId, "7900");
    EXPECT_EQ(list.cancelled[55].reason, "Adres yanlış");
    const auto pages = sim->RequestsTo(kBase + "/packages");
    ASSERT_EQ(pages.size(), 3u);
    // startDate carries `since` in milliseconds, and both statuses go in one comma-separated list.
    EXPECT_EQ(pages[1].query,
              "storeId=38214&packageStatuses=Cancelled,UnSupplied&startDate=2000&page=1&size=50");
}

// The id may come as a number or as numeric text; an id without a known text is named by its
// number, and a null or missing id gives empty text.
TEST_F(TrendyolClientTest, CancelReasonTextNamesKnownAndUnknownReasons) {
    const struct {
        Json package;
        std::string text;
    } cases[] = {
        {Json{{"cancelReasonId", 604}}, "Müşteri iptal talep etti"},
        {Json{{"cancelReasonId", "622"}}, "Mağaza kapalı"},
        {Json{{"cancelReasonId", 9}}, "Platform iptal etti (neden 9)"},
        {Json{{"cancelReasonId", nullptr}}, ""},
        {Json::object(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.dump());
        EXPECT_EQ(TSiparisTrendyolYemekEntegrasyon::CancelReasonText(c.package), c.text);
    }
}

TEST_F(TrendyolClientTest, EmptyFirstPageIsOneRequest) {
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_TRUE(result->Results().empty());
    EXPECT_EQ(sim->RequestsTo(kBase + "/packages").size(), 1u);
}

TEST_F(TrendyolClientTest, ErrorOnSecondPageKeepsTheFirst) {
    for (int i = 0; i < 60; ++i) AddPackage(std::to_string(5000 + i));
    // The packages path fails with an unauthorized reply after the first page; the error text is
    // built from the reply's exception, error key and message.
    sim->FailPath(kBase + "/packages", SimFault::TokenRefused(), 1, 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    EXPECT_EQ(result->ErrorMessage,
              "Trendyol Yemek  [Exception : UnauthorizedException] [Error Key : unauthorized]  "
              "[Error Message : Kimlik doğrulama başarısız: API anahtarı veya şifre hatalı] ");
    EXPECT_NE(result->Response.find("UnauthorizedException"), std::string::npos);
    // Page 0's 50 packages are kept; the other 10 were on the failed page.
    EXPECT_EQ(result->Results().size(), 50u);
}

TEST_F(TrendyolClientTest, EndlessPagesStopAtTheBound) {
    Json page = testing_clients::FixtureJson("trendyol_packages_page.json");
    // The fixture page, less its second package, comes back for every request, so paging never
    // meets an empty page and stops at its 200-page bound with an error.
    page["content"].erase(1);
    sim->FailPath(kBase + "/packages", SimFault::Status(200, page.dump()));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    EXPECT_EQ(result->ErrorMessage,
              "Trendyol Yemek  [ErrorMessage : Sipariş listesi 200 sayfada bitmedi, okuma durduruldu]");
    EXPECT_EQ(sim->RequestsTo(kBase + "/packages").size(), 200u);
}

// A package that cannot be read is left out on whichever page it is; the others of that page
// and of the pages after it still arrive.
TEST_F(TrendyolClientTest, BrokenPackagesAreLeftOutPageByPage) {
    for (int i = 0; i < 60; ++i) AddPackage(std::to_string(5000 + i));
    // The poisoned fixture's second package, whose creation date falls outside the accepted range,
    // as the first skip text shows.
    Json poisoned = testing_clients::FixtureJson("trendyol_packages_poisoned.json")["content"][1];
    sim->AddTrendyolPackage(poisoned);
    poisoned["id"] = "3501014";
    // The second copy gets a creation date that is not a number, which gives a second, different
    // skip reason.
    poisoned["packageCreationDate"] = "dün";
    sim->AddTrendyolPackage(poisoned);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    EXPECT_EQ(result->ErrorMessage, "");
    // All 60 good packages still arrive; the two broken ones appear only in Skipped, in the order
    // they were added.
    EXPECT_EQ(result->Results().size(), 60u);
    ASSERT_EQ(result->Skipped.size(), 2u);
    EXPECT_TRUE(
        result->Skipped[0].starts_with("Trendyol Yemek siparişi 3501012 okunamadı, atlandı: "
                                       "\"packageCreationDate\" kabul edilen tarih aralığında değil"))
        << result->Skipped[0];
    EXPECT_EQ(
        result->Skipped[1],
        "Trendyol Yemek siparişi 3501014 okunamadı, atlandı: \"packageCreationDate\" tamsayı değil: dün");
}

TEST_F(TrendyolClientTest, UnreadablePageRaises) {
    // A 200 reply that is not JSON throws PlatformReplyError, instead of filling ErrorMessage as
    // the refused token does.
    sim->FailPath(kBase + "/packages", SimFault::NotJson(200));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    EXPECT_THROW(client.GetOrders(), PlatformReplyError);
}

// One row of the state-change table: the status the simulator starts with, the state asked of the
// client, the courier text, and what should be sent and recorded.
struct PackageAction {
    const char* name;
    const char* packageStatus;  // at the platform before the change
    TSiparisDurumu state;
    const char* courier;
    const char* path;  // after the supplier prefix; "" = nothing sent
    const char* body;
    const char* statusAfter;
    int rowState;  // ORDERSTATE afterwards; the row starts at 1
};
// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const PackageAction& a, std::ostream* os) {
    *os << a.name;
}

class TrendyolStateChange : public TrendyolClientTest, public ::testing::WithParamInterface<PackageAction> {};

TEST_P(TrendyolStateChange, ReportsThenRecords) {
    const PackageAction& a = GetParam();
    AddPackage("P7", a.packageStatus);
    // The row starts at state 1, so each case shows what the client wrote into it.
    StoreOrderRow(kPlatformTrendyolYemek, "P7", 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result =
        client.ChangeStatus(kPlatformTrendyolYemek, "P7", "", a.state, "GO", a.courier, "", "", "");
    EXPECT_EQ(result->ErrorMessage, "");
    const auto sent = sim->Requests();
    // Cases with an empty path expect the client to send nothing at all and still update the row.
    if (std::string(a.path).empty()) {
        EXPECT_TRUE(sent.empty());
    } else {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "PUT");
        EXPECT_EQ(sent[0].path, kBase + a.path);
        EXPECT_EQ(sent[0].body, a.body);
    }
    EXPECT_EQ(sim->TrendyolStatus("P7"), a.statusAfter);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, "P7").state, a.rowState);
}

// The courier text picks the call: empty text or any casing of "trendyol" marks the package
// invoiced, another name sends manual-shipped, and NOTSEND sends nothing. Waiting and
// AssignedToBranch only change the row, to 0 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolStateChange,
    ::testing::Values(
        PackageAction{"Waiting", "Created", TSiparisDurumu::stBekliyor, "", "", "", "Created", 0},
        PackageAction{"Preparing", "Created", TSiparisDurumu::stHazirlaniyor, "", "/packages/picked",
                      R"({"packageId":"P7","preparationTime":30})", "Picking", 1},
        PackageAction{"PlatformCourier", "Picking", TSiparisDurumu::stYolaCikti, "", "/packages/invoiced",
                      R"({"packageId": "P7"})", "Invoiced", 2},
        PackageAction{"PlatformCourierAnyCase", "Picking", TSiparisDurumu::stYolaCikti, "tRendyol",
                      "/packages/invoiced", R"({"packageId": "P7"})", "Invoiced", 2},
        PackageAction{"OwnCourier", "Picking", TSiparisDurumu::stYolaCikti, "Ahmet",
                      "/packages/P7/manual-shipped", "", "Shipped", 2},
        PackageAction{"Delivered", "Shipped", TSiparisDurumu::stTeslimEdildi, "Ahmet",
                      "/packages/P7/manual-delivered", "", "Delivered", 3},
        PackageAction{"NotSend", "Picking", TSiparisDurumu::stYolaCikti, "NOTSEND", "", "", "Picking", 2},
        PackageAction{"AssignedToBranch", "Created", TSiparisDurumu::stSubeyeAtandi, "", "", "", "Created",
                      5}),
    [](const auto& info) { return std::string(info.param.name); });

// Delivered is asked for a package the simulator still holds as Created; the refused call leaves
// an error and the reply text, and the row keeps state 1.
TEST_F(TrendyolClientTest, RefusedActionLeavesTheRowAlone) {
    AddPackage("P7", "Created");
    StoreOrderRow(kPlatformTrendyolYemek, "P7", 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.ChangeStatus(kPlatformTrendyolYemek, "P7", "", TSiparisDurumu::stTeslimEdildi,
                                            "GO", "Ahmet", "", "", "");
    EXPECT_TRUE(result->ErrorMessage.starts_with("Trendyol Yemek  [Exception : ")) << result->ErrorMessage;
    EXPECT_FALSE(result->Response.empty());
    EXPECT_TRUE(result->Results().empty());
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, "P7").state, 1);
}

TEST_F(TrendyolClientTest, CancelNamesThePackageItems) {
    AddPackage("P7", "Picking");
    StoreOrderRow(kPlatformTrendyolYemek, "P7", 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    // The list holds the package's item ids, each quoted and comma-joined, in the form that goes
    // into itemIdList.
    EXPECT_EQ(client.GetOrderCancelItemList("P7"), R"("9001","9002","9003")");
    // Cleared so that the two requests checked below are the cancellation's own.
    sim->ClearRequests();

    // Cancelling first reads the package, then sends unsupplied with its items and the reason id
    // 622 as a number; the row moves to 4 and keeps the reason text.
    const auto result = client.ChangeStatus(kPlatformTrendyolYemek, "P7", "", TSiparisDurumu::stIptalEdildi,
                                            "GO", "", "622", "Mağaza kapalı", "");
    EXPECT_EQ(result->ErrorMessage, "");
    const auto sent = sim->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, kBase + "/packages/P7");
    EXPECT_EQ(sent[0].query, "storeId=38214");
    EXPECT_EQ(sent[1].path, kBase + "/packages/unsupplied");
    EXPECT_EQ(sent[1].body, R"({"packageId": "P7", "itemIdList": ["9001","9002","9003"], "reasonId": 622})");
    EXPECT_EQ(sim->TrendyolStatus("P7"), "UnSupplied");
    const auto row = OrderRow(kPlatformTrendyolYemek, "P7");
    EXPECT_EQ(row.state, 4);
    EXPECT_EQ(row.cancelReason, "Mağaza kapalı");
}

// Units the platform cancelled already are not cancelled again: the list names the others.
TEST_F(TrendyolClientTest, CancelLeavesOutTheUnitsThePlatformCancelled) {
    Json p = testing_clients::FixtureJson("trendyol_package_at_door.json")["content"][0];
    p["id"] = "P8";
    p["packageStatus"] = "Picking";
    sim->AddTrendyolPackage(p);
    StoreOrderRow(kPlatformTrendyolYemek, "P8", 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    // The units the at-door fixture marks as cancelled are missing from the list, which leaves
    // three ids.
    EXPECT_EQ(client.GetOrderCancelItemList("P8"), R"("360200101","360200103","360200105")");
    const auto result = client.ChangeStatus(kPlatformTrendyolYemek, "P8", "", TSiparisDurumu::stIptalEdildi,
                                            "STORE", "", "623", "Mağaza siparişi hazırlayamıyor", "");
    EXPECT_EQ(result->ErrorMessage, "");
    const auto sent = sim->RequestsTo(kBase + "/packages/unsupplied");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"(["360200101","360200103","360200105"])"), std::string::npos)
        << sent[0].body;
}

TEST_F(TrendyolClientTest, CancelIsNotSentWhenTheItemsCannotBeRead) {
    // The full address that the 503 error quotes, query included.
    const std::string url = sim->BaseUrl() + kBase + "/packages/P7?storeId=38214";
    struct Case {
        const char* name;
        SimFault fault;
        std::string error;  // the whole text, or its beginning when it ends in "..."
    } cases[] = {
        {"ServerFault", SimFault::Status(503, "", "text/plain"),
         "Hata : Trendyol Yemek  [ErrorCode : 503] [ErrorMessage : Service Unavailable] Url : " + url +
             " Data : "},
        // A 200 that is no package must not count as a package without items.
        {"NotJson", SimFault::NotJson(200), "Hata : Trendyol Yemek paket yanıtı JSON değil <html>..."},
        {"EmptyBody", SimFault::Status(200, ""), "Hata : Trendyol Yemek paket yanıtı JSON değil..."},
        {"JsonButNoObject", SimFault::Status(200, R"(["9001"])"),
         "Hata : Trendyol Yemek paket yanıtı bir JSON nesnesi değil [\"9001\"]"},
        {"ItemWithoutId", SimFault::Status(200, R"({"lines":[{"items":[{"packageItemId":"9001"},{}]}]})"),
         "Hata : yanıtta zorunlu alan eksik: \"packageItemId\" (lines[0].items[1]) "
         R"({"lines":[{"items":[{"packageItemId":"9001"},{}]}]})"},
    };
    AddPackage("P7", "Picking");
    StoreOrderRow(kPlatformTrendyolYemek, "P7", 1);
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    // An expected text ending in "..." only has to begin the actual text; otherwise the two must
    // be equal.
    const auto matches = [](const std::string& text, const std::string& expected) {
        return expected.ends_with("...") ? text.starts_with(expected.substr(0, expected.size() - 3))
                                         : text == expected;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and requests are cleared for each case, so one case's fault or calls do not reach
        // the next.
        sim->ClearFaults();
        sim->ClearRequests();
        sim->FailPath(kBase + "/packages/P7", c.fault);

        const auto result =
            client.ChangeStatus(kPlatformTrendyolYemek, "P7", "", TSiparisDurumu::stIptalEdildi, "GO", "",
                                "622", "Mağaza kapalı", "");
        EXPECT_PRED2(matches, result->ErrorMessage, c.error);
        EXPECT_TRUE(result->Results().empty());
        // In every case no unsupplied call goes out, the package stays Picking and the row stays
        // at 1.
        EXPECT_TRUE(sim->RequestsTo(kBase + "/packages/unsupplied").empty());
        EXPECT_EQ(sim->TrendyolStatus("P7"), "Picking");
        EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, "P7").state, 1);
        // Asking for the item list alone gives the same error text instead of a list.
        EXPECT_PRED2(matches, client.GetOrderCancelItemList("P7"), c.error);
    }
}

TEST_F(TrendyolClientTest, StoreStatusAndFixedReasons) {
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    sim->SetRestaurantOpen(SimPlatform::TrendyolYemek, true);
    // Closing returns "OK" and sends a single status call with CLOSED.
    EXPECT_EQ(client.ChangeRestaurantStatus(false), "OK");
    EXPECT_FALSE(sim->RestaurantOpen(SimPlatform::TrendyolYemek));
    const auto sent = sim->RequestsTo(kBase + "/restaurants/38214/status");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"status": "CLOSED"})");

    sim->ClearRequests();
    // The six reasons come from the client itself; no request is made for them, as the request
    // count of zero shows.
    const auto reasons = client.CancelReasons("P7");
    ASSERT_EQ(reasons->Results().size(), 6u);
    EXPECT_EQ(reasons->Results()[4]->Id(), "626");
    EXPECT_EQ(reasons->Results()[4]->Message(), "Alan Dışı");
    EXPECT_EQ(sim->RequestCount(), 0u);
}

// Options come only from ingredients that are in the catalogue and ACTIVE: i1 stays, i2 is
// PASSIVE, and i9 is not listed.
TEST_F(TrendyolClientTest, CatalogueOptionsAreTheActiveIngredients) {
    sim->SetTrendyolCatalogue(Json::parse(R"({
        "products":[{"id":"t1","name":"Lahmacun","sellingPrice":50.5,"description":null,"ingredients":["i1","i2","i9"]},
                    {"id":"t2","name":"Ayran","sellingPrice":15,"description":"So\u00c4\u009fuk"}],
        "ingredients":[{"id":"i1","name":"Ac\u00c4\u00b1l\u00c4\u00b1","price":0,"status":"ACTIVE"},
                       {"id":"i2","name":"Peynir","price":7.5,"status":"PASSIVE"}],
        "modifierGroups":[]})"));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.GetProducts();
    ASSERT_EQ(result->ErrorMessage, "");
    ASSERT_EQ(result->Results().size(), 2u);
    const TSiparisProduct& t1 = *result->Results()[0];
    EXPECT_EQ(t1.Kod(), "t1");
    EXPECT_EQ(t1.Price(), 50.5);
    // A null description reads as empty text.
    EXPECT_EQ(t1.Description(), "");
    ASSERT_EQ(t1.Options().size(), 1u);  // passive and unknown ingredients add nothing
    EXPECT_EQ(t1.Options()[0]->Name(), "Acılı");
    EXPECT_EQ(result->Results()[1]->Description(), "Soğuk");
    EXPECT_EQ(sim->RequestsTo(kBase + "/restaurants/38214/products").size(), 1u);
}

}  // namespace
}  // namespace od
