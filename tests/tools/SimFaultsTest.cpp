// Faults on demand, the request log and the demo order generator.
#include <filesystem>
#include <random>

#include "settings/TextCodec.h"
#include "settings/untGeneral.h"
#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

// The four requests Hit can send; each fault case names the one it expects to spoil.
enum class Target { GetirOrders, GetirToken, YemekSepetiLogin, TrendyolCatalogue };

// code is the libcurl result; status is only compared when the transfer completed or was cut
// short; timeoutMs is the client's limit and only the delay case lowers it.
struct FaultCase {
    const char* name;
    SimFault fault;
    Target target;
    CURLcode code;
    long status;
    const char* contentType;  // "" = not checked
    const char* bodyHas;      // "" = not checked
    long timeoutMs = 5000;
};

class SimFaultTest : public SimTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The relay key and the Basic credentials go out on every target, so one header set passes
    // each endpoint's check; the switch only chooses method, URL and body.
    Reply Hit(Target t, long timeoutMs) {
        Call call;
        call.timeoutMs = timeoutMs;
        call.headers = {
            "Content-Type: application/json", "x-api-key: " + Cred().getirRelayKey,
            "Authorization: Basic " + Base64(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret)};
        switch (t) {
            case Target::GetirOrders:
                call.url = Url("/restaurants/orders");
                call.body = Json{{"restaurantId", Cred().getirRestaurantId}}.dump();
                break;
            case Target::GetirToken:
                call.method = "POST";
                call.url = Url("/restaurants/GetToken?isTest=false&restaurantSecretKey=x");
                break;
            case Target::YemekSepetiLogin:
                call.method = "POST";
                call.url = Url("/Login");
                break;
            case Target::TrendyolCatalogue:
                call.url = Url("/mealgw/suppliers/" + Cred().trendyolSupplierId + "/restaurants/" +
                               Cred().trendyolStoreId + "/products");
                break;
        }
        return Send(call);
    }
};

// The fault armed with FailNext spoils exactly the next request; the catalogue request afterwards
// shows it was used up, and the order count shows a spoiled orders request neither adds nor takes
// orders.
TEST_P(SimFaultTest, NextRequestMisbehavesAndTheOneAfterIsNormal) {
    const FaultCase& c = GetParam();
    sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::size_t ordersBefore = sim.GetirOrderIds().size();
    sim.FailNext(c.fault);

    const Reply r = Hit(c.target, c.timeoutMs);
    EXPECT_EQ(r.code, c.code) << curl_easy_strerror(r.code);
    // A timed-out transfer has no status to compare, so only a finished or cut-short reply is
    // checked.
    if (c.code == CURLE_OK || c.code == CURLE_PARTIAL_FILE) {
        EXPECT_EQ(r.status, c.status);
    }
    if (*c.contentType) {
        EXPECT_EQ(r.contentType, c.contentType);
    }
    if (*c.bodyHas) {
        EXPECT_NE(r.body.find(c.bodyHas), std::string::npos) << r.body;
    }
    EXPECT_EQ(sim.GetirOrderIds().size(), ordersBefore);

    const Reply after = Hit(Target::TrendyolCatalogue, 5000);
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.contentType, "application/json; charset=utf-8");
}

// The charset cases look for these raw bytes in the body: the bytes written, not the declared
// charset, decide which one appears.
const std::string kUtf8Salgam =
    "\xC5\x9E"
    "algam";  // "Şalgam" in UTF-8
const std::string kCp1254Salgam =
    "\xDE"
    "algam";  // the same in windows-1254

// The same RateLimit fault differs by endpoint: a 200 mentioning the rate limit on the orders
// request, but a 429 on the catalogue. The delay case holds 800 ms against a 150 ms client limit
// to force CURLE_OPERATION_TIMEDOUT, and an empty declared charset drops the charset parameter
// from the content type.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimFaultTest,
    ::testing::Values(
        FaultCase{"AnyStatusWithItsBody", SimFault::Status(503, R"({"errorResponse":{"message":"bakımda"}})"),
                  Target::GetirOrders, CURLE_OK, 503, "application/json; charset=utf-8", "bakımda"},
        FaultCase{"EmptyBodyWithOwnStatusText", SimFault::Status(404, "", "text/plain", "Sayfa Yok"),
                  Target::GetirOrders, CURLE_OK, 404, "", ""},
        FaultCase{"RelayRateLimitInsideA200", SimFault::RateLimit(), Target::GetirOrders, CURLE_OK, 200, "",
                  "rate limit"},
        FaultCase{"SupplierRateLimitIs429", SimFault::RateLimit(), Target::TrendyolCatalogue, CURLE_OK, 429,
                  "", "rate.limit.exceeded"},
        FaultCase{"HtmlInsteadOfJson", SimFault::NotJson(), Target::YemekSepetiLogin, CURLE_OK, 200,
                  "text/html; charset=utf-8", "<html>"},
        FaultCase{"ReplyCutShort", SimFault::CutShort(), Target::TrendyolCatalogue, CURLE_PARTIAL_FILE, 200,
                  "", ""},
        FaultCase{"SlowerThanTheClientWaits", SimFault::Delay(std::chrono::milliseconds(800)),
                  Target::GetirOrders, CURLE_OPERATION_TIMEDOUT, 0, "", "", 150},
        FaultCase{"Utf8BytesDeclaredLatin1", SimFault::Charset("ISO-8859-1", TextEncoding::Utf8),
                  Target::TrendyolCatalogue, CURLE_OK, 200, "application/json; charset=ISO-8859-1",
                  kUtf8Salgam.c_str()},
        FaultCase{"Cp1254BytesDeclaredUtf8", SimFault::Charset("utf-8", TextEncoding::Windows1254),
                  Target::TrendyolCatalogue, CURLE_OK, 200, "application/json; charset=utf-8",
                  kCp1254Salgam.c_str()},
        FaultCase{"NoCharsetDeclared", SimFault::Charset("", TextEncoding::Utf8), Target::TrendyolCatalogue,
                  CURLE_OK, 200, "application/json", kUtf8Salgam.c_str()},
        FaultCase{"GetirTokenRefused", SimFault::TokenRefused(), Target::GetirToken, CURLE_OK, 401, "",
                  "Token is invalid"},
        FaultCase{"YemekSepetiLoginRefused", SimFault::TokenRefused(), Target::YemekSepetiLogin, CURLE_OK,
                  401, "", "errorResponse"},
        FaultCase{"TrendyolCredentialsRefused", SimFault::TokenRefused(), Target::TrendyolCatalogue, CURLE_OK,
                  401, "", "unauthorized"}),
    [](const auto& info) { return std::string(info.param.name); });

// A status fault sends its own reason phrase; without one, 404 gets "Not Found", and the next
// ordinary reply is back to "OK".
TEST_F(SimTest, StatusTextOfAFaultIsTheOneAsked) {
    sim.FailNext(SimFault::Status(500, "", "text/plain", "Sunucu Hatasi"));
    EXPECT_EQ(YemekSepeti("/Login").statusText, "Sunucu Hatasi");
    EXPECT_EQ(YemekSepeti("/Login").statusText, "OK");
    sim.FailNext(SimFault::Status(404));
    EXPECT_EQ(YemekSepeti("/Login").statusText, "Not Found");
}

// Decoding the windows-1254 body gives the ordinary body back, so the fault changes only the
// encoding, not the text.
TEST_F(SimTest, CharsetFaultKeepsTheTextOnlyTheBytesChange) {
    const std::string normal = Trendyol("GET", "/restaurants/" + Cred().trendyolStoreId + "/products").body;
    sim.FailNext(SimFault::Charset("utf-8", TextEncoding::Windows1254));
    const std::string cp1254 = Trendyol("GET", "/restaurants/" + Cred().trendyolStoreId + "/products").body;
    EXPECT_NE(cp1254, normal);
    EXPECT_EQ(DecodeText(cp1254, TextEncoding::Windows1254), normal);
}

TEST_F(SimTest, PathFaultsCanSkipRequestsAndMatchTheQuery) {
    // Sixty orders at size=50 make two pages, 0 and 1, so the page=1 query has something to match.
    for (int i = 0; i < 60; ++i) sim.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::string packages = "/mealgw/suppliers/" + Cred().trendyolSupplierId + "/packages";
    auto page = [&](int n) {
        return Trendyol("GET", "/packages?" + StoreQuery() + "&page=" + std::to_string(n) + "&size=50");
    };

    // The second page fails once; the first and a retry of the second do not.
    sim.FailPath(packages, SimFault::Status(500, "{}"), 1, 0, "page=1");
    EXPECT_EQ(page(0).status, 200);
    EXPECT_EQ(page(1).status, 500);
    EXPECT_EQ(page(1).status, 200);

    // Skip two, then fail every request until cleared.
    sim.FailPath(packages, SimFault::NotJson(502), -1, 2);
    EXPECT_EQ(page(0).status, 200);
    EXPECT_EQ(page(0).status, 200);
    EXPECT_EQ(page(0).status, 502);
    EXPECT_EQ(page(1).status, 502);
    EXPECT_EQ(YemekSepeti("/Login").status, 200) << "other paths are not touched";
    sim.ClearFaults();
    EXPECT_EQ(page(0).status, 200);

    // With a count of 2, FailNext spoils the next two requests whatever their path, here a login
    // and then a packages page.
    sim.FailNext(SimFault::Status(418), 2);
    EXPECT_EQ(YemekSepeti("/Login").status, 418);
    EXPECT_EQ(page(0).status, 418);
    EXPECT_EQ(page(0).status, 200);
}

TEST_F(SimTest, EveryRequestIsRecordedAsItArrived) {
    const std::string body = R"({"restaurantId": "r-1"})";
    // The mixed-case "CharSet" header is looked up below as "charset", and "x-api-key" as
    // "X-API-KEY", so header lookup ignores case.
    Send({"GET",
          Url("/restaurants/orders"),
          body,
          {"Content-Type: application/json", "x-api-key: k", "CharSet: utf-8"}});
    Trendyol("GET", "/packages?" + StoreQuery() + "&packageStatuses=Created&page=3&size=50");
    sim.FailNext(SimFault::Status(500));
    YemekSepeti("/Login");

    // The log holds three requests in arrival order, the faulted login included.
    const auto all = sim.Requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(sim.RequestCount(), 3u);
    const auto& getir = all[0];
    EXPECT_EQ(getir.method, "GET");
    EXPECT_EQ(getir.path, "/restaurants/orders");
    EXPECT_EQ(getir.body, body);
    EXPECT_EQ(getir.Header("X-API-KEY"), "k");
    EXPECT_EQ(getir.Header("charset"), "utf-8");
    EXPECT_FALSE(getir.HasHeader("User-Agent"));

    const auto trendyol = sim.RequestsTo("/mealgw/suppliers/" + Cred().trendyolSupplierId + "/packages");
    ASSERT_EQ(trendyol.size(), 1u);
    // The recorded query is the text after '?', without the '?' itself.
    EXPECT_EQ(trendyol[0].query, StoreQuery() + "&packageStatuses=Created&page=3&size=50");
    EXPECT_EQ(trendyol[0].QueryParam("page"), "3");
    // rfind with position 0 is a starts-with check on the Authorization value.
    EXPECT_EQ(trendyol[0].Header("Authorization").rfind("Basic ", 0), 0u);
    EXPECT_EQ(all[2].path, "/Login") << "a request answered with a fault is recorded too";

    sim.ClearRequests();
    EXPECT_TRUE(sim.Requests().empty());
}

// Tick returns how many demo orders it created: none at 29 s, one at 30 s, and two after 60 more.
// The first order goes to one platform and the next two to the other two, one each.
TEST_F(SimTest, DemoOrdersArriveOnTheClockThePlatformsInTurn) {
    sim.SetOrderInterval(std::chrono::seconds(30));
    EXPECT_EQ(sim.Tick(), 0);
    clock.Advance(std::chrono::seconds(29));
    EXPECT_EQ(sim.Tick(), 0);
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(sim.Tick(), 1);
    EXPECT_EQ(sim.GetirOrderIds().size(), 1u);
    clock.Advance(std::chrono::seconds(60));
    EXPECT_EQ(sim.Tick(), 2);
    EXPECT_EQ(sim.YemekSepetiTokens().size(), 1u);
    EXPECT_EQ(sim.TrendyolPackageIds().size(), 1u);
    // A clock that jumps a day ahead brings a handful, not thousands.
    clock.Advance(std::chrono::hours(24));
    EXPECT_EQ(sim.Tick(), 10);
    EXPECT_EQ(sim.Tick(), 0);
    // An interval of zero turns generation off, so an hour later Tick still creates nothing.
    sim.SetOrderInterval(std::chrono::seconds(0));
    clock.Advance(std::chrono::hours(1));
    EXPECT_EQ(sim.Tick(), 0);
}

TEST_F(SimTest, GeneratedOrdersAddUpAndAreTheSameForASeed) {
    // A second simulator on the same clock, given the same twenty calls, must produce the same
    // order ids.
    PlatformSimulator twin(clock);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        sim.GenerateOrder(SimPlatform::GetirYemek);
        twin.GenerateOrder(SimPlatform::GetirYemek);
    }
    const std::string body = Json{{"restaurantId", Cred().getirRestaurantId}}.dump();
    const Json orders = Getir("GET", "orders", body).Parsed();
    ASSERT_EQ(orders.size(), 20u);
    bool turkishLetters = false;
    for (const auto& o : orders) {
        Currency lines;
        for (const auto& p : o["products"]) {
            // Prices are parsed from the JSON number's dumped text; each line total must equal
            // unit price times count, and the lines must add up to totalPrice.
            const Currency unit = *Currency::Parse(p["priceWithOption"].dump());
            EXPECT_EQ(*Currency::Parse(p["totalPriceWithOption"].dump()), unit * p["count"].get<double>());
            lines += *Currency::Parse(p["totalPriceWithOption"].dump());
        }
        EXPECT_EQ(*Currency::Parse(o["totalPrice"].dump()), lines);
        EXPECT_LE(o["totalDiscountedPrice"].get<double>(), o["totalPrice"].get<double>());
        const std::string text = o["clientName"].get<std::string>() + o["address"].get<std::string>();
        // Any byte with the high bit set is part of a multi-byte character, so at least one name
        // or address carries non-ASCII letters.
        turkishLetters |= std::any_of(text.begin(), text.end(), [](char ch) { return ch & 0x80; });
    }
    EXPECT_TRUE(turkishLetters);
    EXPECT_EQ(twin.GetirOrderIds(), sim.GetirOrderIds());
    // Two generators built with seed 7 must give the same first order.
    EXPECT_EQ(PlatformSimulator::GetirOrderJson(sim::OrderGenerator(clock, 7).Next(), "r"),
              PlatformSimulator::GetirOrderJson(sim::OrderGenerator(clock, 7).Next(), "r"));
}

TEST_F(SimTest, WriteSettingsPointsAProgramFolderAtTheSimulator) {
    std::random_device rd;
    // A random suffix keeps runs that share the temp directory from writing into the same folder.
    const auto dir = std::filesystem::temp_directory_path() / ("od_sim_settings_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    SettingsStore settings(dir, dir / "dev");
    sim.WriteSettings(settings);

    EXPECT_EQ(settings.Read("YEMEKSEPETI", "APIURL"), sim.BaseUrl());
    EXPECT_EQ(settings.Read("GETIRYEMEK", "RELAYURL"), sim.BaseUrl());
    EXPECT_EQ(settings.Read("GETIRYEMEK", "RELAYKEY"), Cred().getirRelayKey);
    EXPECT_EQ(settings.Read("GETIRYEMEK", "RESTAURANTSECRETKEY"), Cred().getirSecretKey);
    EXPECT_EQ(settings.Read("TRENDYOLYEMEK", "APIURL"), sim.BaseUrl());
    EXPECT_EQ(settings.Read("TRENDYOLYEMEK", "RESTAURANTID"), Cred().trendyolStoreId);
    EXPECT_EQ(settings.Read("TRENDYOLYEMEK", "SUPPLIERID"), Cred().trendyolSupplierId);
    EXPECT_EQ(settings.Read("TRENDYOLYEMEK", "APIKEY"), Cred().trendyolApiKey);
    EXPECT_EQ(settings.Read("TRENDYOLYEMEK", "APISECRET"), Cred().trendyolApiSecret);
    EXPECT_TRUE(IsYemekSepetiConfigured(settings));
    EXPECT_TRUE(IsGetirYemekConfigured(settings));
    EXPECT_TRUE(IsTrendyolYemekConfigured(settings));
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at the end of the test.
    std::filesystem::remove_all(dir, ec);
}

// The reply is held for 30 s and the client gives up after 10 s: anything but its own
// time-out ends the wait because the simulator went away.
TEST(SimLifecycle, StopsWithAClientWaitingOnADelayedReply) {
    FakeClock clock;
    auto sim = std::make_unique<PlatformSimulator>(clock);
    sim->Start();
    sim->FailNext(SimFault::Delay(std::chrono::seconds(30)));
    const std::string url = sim->BaseUrl() + "/Login";
    Reply reply;
    std::thread client([&] { reply = Send({"POST", url, "", {}, 10000}); });
    while (sim->RequestCount() == 0) std::this_thread::yield();
    sim.reset();
    client.join();
    EXPECT_NE(reply.code, CURLE_OPERATION_TIMEDOUT) << curl_easy_strerror(reply.code);
}

}  // namespace
}  // namespace od::simtest
