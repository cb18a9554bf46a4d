// Faults a platform gives when it is worst: a request handled but answered with a
// failure, no answer at all, an answer byte by byte, huge and deeply nested
// replies, and malformed orders among good ones.
#include <algorithm>
#include <thread>

#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ---- the request is handled, the reply fails ----

enum class Action { GetirVerify, GetirReceived, TrendyolPicked, YemekSepetiAccepted };

// One case: the action, the fault set on its path, whether the platform should keep the change,
// and the curl result expected. status is compared only when code is CURLE_OK.
struct AfterCase {
    const char* name;
    Action action;
    SimFault fault;
    bool stateChanges;
    CURLcode code;
    long status;  // checked when code is CURLE_OK
};

class SimAfterProcessingTest : public SimTest, public ::testing::WithParamInterface<AfterCase> {
protected:
    // Performs the action on a fresh order and says whether the platform now holds it done.
    std::pair<Reply, bool> Perform(Action action, long timeoutMs) {
        // Each action generates a fresh order and sends the one request the fault targets, with
        // the given curl timeout. It then reads the simulator's state directly to report whether
        // the change stuck.
        switch (action) {
            case Action::GetirVerify: {
                const std::string id = sim.GenerateOrder(SimPlatform::GetirYemek);
                const std::string token = GetirToken();
                const Reply r = GetirOrderAction(token, id, "verify", {}, timeoutMs);
                return {r, sim.GetirStatus(id) == 500};
            }
            case Action::GetirReceived: {
                const std::string id = sim.GenerateOrder(SimPlatform::GetirYemek);
                const Reply r =
                    Send({"PATCH",
                          Url("/restaurants/OrderReceived"),
                          Json{{"orderId", id}}.dump(),
                          {"Content-Type: application/json", "x-api-key: " + Cred().getirRelayKey},
                          timeoutMs});
                return {r, sim.GetirReceived(id)};
            }
            case Action::TrendyolPicked: {
                const std::string id = sim.GenerateOrder(SimPlatform::TrendyolYemek);
                const Reply r = TrendyolPicked(id, timeoutMs);
                return {r, sim.TrendyolStatus(id) == "Picking"};
            }
            case Action::YemekSepetiAccepted: {
                const std::string token = sim.GenerateOrder(SimPlatform::YemekSepeti);
                const std::string bearer = YemekSepetiToken();
                const Reply r = YemekSepetiOrderStatus(bearer, token, "order_accepted", {}, timeoutMs);
                // For YemekSepeti, done means the order has at least one status recorded.
                return {r, !sim.YemekSepetiOrder(token)->statuses.empty()};
            }
        }
        // Not reached for the four Action values; returns an empty reply and false.
        return {};
    }
};

TEST_P(SimAfterProcessingTest, ThePlatformKeepsTheChangeOnlyWhenTheFaultComesAfterIt) {
    const AfterCase& c = GetParam();
    // Token and login requests go through untouched; the fault waits for the action.
    const std::string paths[] = {"/restaurants/OrderStatus", "/restaurants/OrderReceived",
                                 "/mealgw/suppliers/" + Cred().trendyolSupplierId + "/packages/picked",
                                 "/YemekSepeti/OrderStatusUpdate"};
    // paths is indexed by the Action value, so its order must match the enum. A count of 1 faults
    // only the first request to that path, so token and login requests on other paths pass.
    sim.FailPath(paths[static_cast<int>(c.action)], c.fault, 1);

    // A 400 ms client timeout lets the Hang cases end quickly as CURLE_OPERATION_TIMEDOUT.
    const auto [reply, done] = Perform(c.action, 400);
    EXPECT_EQ(reply.code, c.code) << curl_easy_strerror(reply.code);
    if (c.code == CURLE_OK) {
        EXPECT_EQ(reply.status, c.status) << reply.body;
    }
    EXPECT_EQ(done, c.stateChanges);
}

// A 500 with a JSON body, used plain, where the change must not happen, and wrapped in
// AfterProcessing, where it must be kept.
const SimFault k500 = SimFault::Status(500, R"({"message":"boom"})");

// The pairs show the rule: the same fault leaves the state unchanged when it comes first and kept
// when it comes after. TrendyolPickedCut expects the change kept with a plain CutShort.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimAfterProcessingTest,
    ::testing::Values(
        AfterCase{"GetirVerify500After", Action::GetirVerify, SimFault::AfterProcessing(k500), true, CURLE_OK,
                  500},
        AfterCase{"GetirVerify500Before", Action::GetirVerify, k500, false, CURLE_OK, 500},
        AfterCase{"GetirVerifyCut", Action::GetirVerify, SimFault::AfterProcessing(SimFault::CutShort()),
                  true, CURLE_PARTIAL_FILE, 0},
        AfterCase{"GetirVerifyNoReply", Action::GetirVerify, SimFault::AfterProcessing(SimFault::Hang()),
                  true, CURLE_OPERATION_TIMEDOUT, 0},
        AfterCase{"GetirVerifyHangBefore", Action::GetirVerify, SimFault::Hang(), false,
                  CURLE_OPERATION_TIMEDOUT, 0},
        AfterCase{"GetirReceived500After", Action::GetirReceived, SimFault::AfterProcessing(k500), true,
                  CURLE_OK, 500},
        AfterCase{"TrendyolPicked500After", Action::TrendyolPicked, SimFault::AfterProcessing(k500), true,
                  CURLE_OK, 500},
        AfterCase{"TrendyolPickedCut", Action::TrendyolPicked, SimFault::CutShort(), true, CURLE_PARTIAL_FILE,
                  0},
        AfterCase{"TrendyolPickedHtmlAfter", Action::TrendyolPicked,
                  SimFault::AfterProcessing(SimFault::NotJson(502)), true, CURLE_OK, 502},
        AfterCase{"YemekSepetiAccepted500After", Action::YemekSepetiAccepted, SimFault::AfterProcessing(k500),
                  true, CURLE_OK, 500},
        AfterCase{"YemekSepetiAccepted500Before", Action::YemekSepetiAccepted, k500, false, CURLE_OK, 500},
        AfterCase{"YemekSepetiAcceptedNoReply", Action::YemekSepetiAccepted,
                  SimFault::AfterProcessing(SimFault::Hang()), true, CURLE_OPERATION_TIMEDOUT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, AnAcceptanceRepeatedAfterAFailedReplyIsRefusedAsDone) {
    // What the desk meets when it retries an acceptance the platform already took.
    const std::string id = sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string token = GetirToken();
    // FailNext hits only the next request, which is the verify itself because the token was
    // fetched first. The retry finds state 500 and is answered 400.
    sim.FailNext(SimFault::AfterProcessing(SimFault::Status(500)));
    EXPECT_EQ(GetirOrderAction(token, id, "verify").status, 500);
    const Reply retry = GetirOrderAction(token, id, "verify");
    EXPECT_EQ(retry.status, 400);
    EXPECT_NE(retry.body.find("already in state 500"), std::string::npos) << retry.body;
}

// ---- no answer, or a slow one ----

struct StopCase {
    const char* name;
    SimFault fault;
};

class SimStopWhileServingTest : public ::testing::TestWithParam<StopCase> {};

// The fault would hold the client for minutes and the client itself gives up after 20 s: an
// error other than its own time-out is the stop's doing.
TEST_P(SimStopWhileServingTest, StopReleasesTheClientBeforeItGivesUp) {
    // Uses its own clock and simulator instead of the fixture, so Stop can be called while a
    // faulted request is held open.
    FakeClock clock;
    auto sim = std::make_unique<PlatformSimulator>(clock);
    sim->Start();
    sim->FailNext(GetParam().fault);
    Reply reply;
    const std::string url = sim->BaseUrl() + "/Login";
    // The client allows 20 s; each fault would hold it for a minute or more.
    std::thread client([&] { reply = Send({"POST", url, "", {}, 20000}); });
    while (sim->RequestCount() == 0) std::this_thread::yield();

    // Called only once the simulator has counted the request. The client must then end with an
    // error other than its own timeout, which shows Stop released it.
    sim->Stop();
    client.join();
    EXPECT_NE(reply.code, CURLE_OK);
    EXPECT_NE(reply.code, CURLE_OPERATION_TIMEDOUT);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimStopWhileServingTest,
    ::testing::Values(StopCase{"Hang", SimFault::Hang()},
                      StopCase{"HangAfterProcessing", SimFault::AfterProcessing(SimFault::Hang())},
                      StopCase{"TrickleOneByteAMinute", SimFault::Trickle(std::chrono::minutes(1))},
                      StopCase{"Delay", SimFault::Delay(std::chrono::minutes(1))}),
    [](const auto& info) { return std::string(info.param.name); });

// A Hang limited to 150 ms closes the connection with no reply at all, which curl reports as
// CURLE_GOT_NOTHING. The next login, without a fault, gets 200.
TEST_F(SimTest, HangEndsAtItsLimitWithTheConnectionClosedUnanswered) {
    sim.FailNext(SimFault::Hang(milliseconds(150)));
    const Reply r = YemekSepeti("/Login");
    EXPECT_EQ(r.code, CURLE_GOT_NOTHING) << curl_easy_strerror(r.code);
    EXPECT_EQ(YemekSepeti("/Login").status, 200);
}

// A test holds a reply for as long as it needs and lets it go; the caller gets the normal one.
TEST_F(SimTest, ADelayedReplyGoesOutWhenTheDelaysAreEnded) {
    // A ten-minute Delay is ended by EndDelays once the request has arrived, and the held request
    // then gets the normal login reply.
    sim.FailNext(SimFault::Delay(std::chrono::minutes(10)));
    Reply held;
    std::thread client([&] { held = Send({"POST", Url("/Login"), "", {}, 60000}); });
    while (sim.RequestCount() == 0) std::this_thread::yield();
    sim.EndDelays();
    client.join();
    ASSERT_EQ(held.code, CURLE_OK) << curl_easy_strerror(held.code);
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.Parsed().value("token_type", ""), "Bearer") << held.body;
}

TEST_F(SimTest, TrickleSendsTheWholeNormalReplyOneByteAtATime) {
    // 2 ms between bytes: the whole reply still arrives, and the token in it is the only one the
    // simulator issued.
    sim.FailNext(SimFault::Trickle(milliseconds(2)));
    const auto start = Clock::now();
    const Reply slow = YemekSepeti("/Login");
    const auto took = Clock::now() - start;
    ASSERT_EQ(slow.code, CURLE_OK);
    EXPECT_EQ(slow.status, 200);
    const Json login = slow.Parsed();
    EXPECT_EQ(login.value("token_type", ""), "Bearer") << slow.body;
    EXPECT_EQ(sim.IssuedTokens(SimPlatform::YemekSepeti),
              std::vector<std::string>{login.value("access_token", "")});
    // Status line, headers and body: well over a hundred bytes, 2 ms apart.
    EXPECT_GE(took, milliseconds(2 * 100));

    // A client with a deadline sees the start of the reply and gives up.
    sim.FailNext(SimFault::Trickle(milliseconds(20)));
    // A 300 ms deadline against 20 ms per byte: about 15 bytes arrive before curl gives up with
    // CURLE_OPERATION_TIMEDOUT.
    Call call{"POST", Url("/Login"), "", {}, 300};
    EXPECT_EQ(Send(call).code, CURLE_OPERATION_TIMEDOUT);
}

// ---- huge and deep replies ----

// Counts what arrives instead of keeping it: a 50 MB reply need not sit in the test's memory.
struct Tally {
    // Total bytes received.
    std::size_t bytes = 0;
    // Bytes other than a space, so padding can be told apart from content.
    std::size_t notSpace = 0;
    std::string head;  // the first 64 KB
};

// Sends the request through curl directly with a counting callback instead of collecting the body.
// The reply's size and content are judged from the tally.
Tally Fetch(const std::string& url, const std::vector<std::string>& headers, const std::string& body) {
    Tally t;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);
    // The unary plus turns the captureless lambda into a plain function pointer, the type
    // CURLOPT_WRITEFUNCTION needs through the variadic setopt. Returning len tells curl that every
    // byte was taken.
    auto write = +[](char* data, size_t size, size_t n, void* out) {
        auto* tally = static_cast<Tally*>(out);
        const std::size_t len = size * n;
        tally->bytes += len;
        tally->notSpace +=
            static_cast<std::size_t>(std::count_if(data, data + len, [](char c) { return c != ' '; }));
        // Appends only until head holds 64 KB: with 60 KB kept and a 16 KB chunk arriving, 4 KB
        // are added.
        if (tally->head.size() < 64 * 1024)
            tally->head.append(data, std::min(len, 64 * 1024 - tally->head.size()));
        return len;
    };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // A custom GET with POSTFIELDS sends a GET that carries the JSON body.
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 20000L);
    // Keeps curl from using signals while it times out.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // EXPECT rather than ASSERT, so a failed transfer still returns whatever tally was gathered.
    EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
    return t;
}

TEST_F(SimTest, HugeReplyIsTheNormalListPaddedToFiftyMegabytes) {
    sim.GenerateOrder(SimPlatform::GetirYemek);
    sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string body = Json{{"restaurantId", Cred().getirRestaurantId}}.dump();
    const std::vector<std::string> headers = {"Content-Type: application/json",
                                              "x-api-key: " + Cred().getirRelayKey};
    // Fetched before the fault is set, so it is the unpadded reply to compare against.
    const std::string normal = Getir("GET", "orders", body).body;

    // 50u << 20 is 52,428,800 bytes. The padded reply must start with the normal list byte for
    // byte and hold no more non-space bytes than it, so all the padding is spaces.
    constexpr std::size_t kSize = 50u << 20;
    sim.FailPath("/restaurants/orders", SimFault::Huge(kSize), 1);
    const Tally t = Fetch(Url("/restaurants/orders"), headers, body);
    EXPECT_EQ(t.bytes, kSize);
    EXPECT_EQ(t.head.substr(0, normal.size()), normal);
    std::size_t normalNotSpace = static_cast<std::size_t>(
        std::count_if(normal.begin(), normal.end(), [](char c) { return c != ' '; }));
    EXPECT_EQ(t.notSpace, normalNotSpace) << "only spaces are added";
}

struct NoteCase {
    const char* name;
    SimPlatform platform;
};

class SimLongNoteTest : public SimTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(SimLongNoteTest, TheFirstOrdersNoteFillsTheReply) {
    const bool getir = GetParam().platform == SimPlatform::GetirYemek;
    sim.GenerateOrder(GetParam().platform);
    sim.GenerateOrder(GetParam().platform);
    auto list = [&] {
        return getir ? Getir("GET", "orders", Json{{"restaurantId", Cred().getirRestaurantId}}.dump())
                     : Trendyol("GET", "/packages?" + StoreQuery());
    };
    // Getir answers with a bare array, and Trendyol with an object whose content holds the
    // packages. note names each platform's note field.
    auto orders = [&](const Json& reply) { return getir ? reply : reply["content"]; };
    const char* note = getir ? "clientNote" : "customerNote";
    const Json normal = orders(list().Parsed());

    constexpr std::size_t kSize = 1u << 20;
    // A 1 MiB reply in the LongNote shape: only the first order's note is lengthened, until the
    // body is exactly kSize.
    sim.FailNext(SimFault::Huge(kSize, SimFault::HugeShape::LongNote));
    const Reply big = list();
    ASSERT_EQ(big.body.size(), kSize);
    const Json served = orders(big.Parsed());
    ASSERT_EQ(served.size(), 2u);
    const std::string grown = served[0][note];
    const std::string before = normal[0][note];
    // The note grows by what the normal body lacked: kSize minus the normal length, which list()
    // fetches again here. A 1,200-byte normal body gives a note 1,047,376 bytes longer.
    EXPECT_EQ(grown.size(), before.size() + kSize - list().body.size());
    // The original note stays at the end, the padding goes before it, and the second order is
    // unchanged.
    EXPECT_EQ(grown.substr(grown.size() - before.size()), before);
    EXPECT_EQ(served[1], normal[1]);
}

INSTANTIATE_TEST_SUITE_P(Platforms, SimLongNoteTest,
                         ::testing::Values(NoteCase{"Getir", SimPlatform::GetirYemek},
                                           NoteCase{"Trendyol", SimPlatform::TrendyolYemek}),
                         [](const auto& info) { return std::string(info.param.name); });

// How deep the deepest array or object of a JSON text goes (strings hold no brackets here).
int Depth(const std::string& text) {
    // A running count of open brackets; for example [{}] reaches 2.
    int depth = 0, deepest = 0;
    for (char c : text) {
        if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

TEST_F(SimTest, DeepNestingIsValidJsonFiftyThousandLevelsDeep) {
    // DeepNesting answers 200 with a body nested 50,000 levels deep that must still be accepted as
    // JSON.
    sim.FailNext(SimFault::DeepNesting());
    const Reply r = Trendyol("GET", "/packages?" + StoreQuery());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Depth(r.body), 50'000);
    EXPECT_TRUE(Json::accept(r.body));
}

// ---- malformed orders among good ones ----

struct PoisonCase {
    const char* name;
    SimPlatform platform;
    sim::SimPoison poison;
    // Checks the poisoned order as parsed JSON.
    bool (*shows)(const Json& order);  // the poison is there, as the desk would read it
};

class SimPoisonTest : public SimTest, public ::testing::WithParamInterface<PoisonCase> {};

// The poisoned order sits between two good ones, and the list must still parse. Positions 0 and 2
// keep their ids, and position 1 shows the poison. For MissingId, AddPoisonedOrder returns an
// empty string.
TEST_P(SimPoisonTest, OneMalformedOrderIsServedBetweenGoodOnes) {
    const PoisonCase& c = GetParam();
    const bool getir = c.platform == SimPlatform::GetirYemek;
    const std::string first = sim.GenerateOrder(c.platform);
    const std::string poisoned = sim.AddPoisonedOrder(c.platform, c.poison);
    const std::string last = sim.GenerateOrder(c.platform);

    const Reply r = getir ? Getir("GET", "orders", Json{{"restaurantId", Cred().getirRestaurantId}}.dump())
                          : Trendyol("GET", "/packages?" + StoreQuery());
    ASSERT_EQ(r.status, 200);
    const Json reply = r.Parsed();
    ASSERT_FALSE(reply.is_discarded()) << "the list itself stays valid JSON";
    // Getir's list is the reply itself; Trendyol's is its content member.
    const Json& orders = getir ? reply : reply["content"];
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0]["id"], first);
    EXPECT_EQ(orders[2]["id"], last);
    EXPECT_TRUE(c.shows(orders[1]));
    if (c.poison == sim::SimPoison::MissingId) {
        EXPECT_EQ(poisoned, "");
    } else {
        EXPECT_EQ(orders[1]["id"], poisoned);
    }
}

// Follows the first element of arrays and the member 'a' of objects until it reaches a value that
// is neither, counting steps. A scalar gives 0, and [[1]] gives 2.
int MemberDepth(const Json& j) {
    int depth = 0;
    for (const Json* at = &j; at->is_array() || at->is_object(); ++depth)
        at = at->is_array() ? &(*at)[0] : &(*at)["a"];
    return depth;
}

using sim::SimPoison;
// Short names keep the case table below readable.
constexpr auto G = SimPlatform::GetirYemek;
constexpr auto T = SimPlatform::TrendyolYemek;

// Each predicate checks the poison as a reader of the JSON sees it: a missing key, a string where
// an array or number belongs, a float for an integer too large, a date in 1899, or a note nested
// 50,000 deep.
INSTANTIATE_TEST_SUITE_P(
    Orders, SimPoisonTest,
    ::testing::Values(
        PoisonCase{"GetirNoId", G, SimPoison::MissingId, [](const Json& o) { return !o.contains("id"); }},
        PoisonCase{"GetirNoProducts", G, SimPoison::MissingLines,
                   [](const Json& o) { return !o.contains("products"); }},
        PoisonCase{"GetirProductsAsText", G, SimPoison::WrongType,
                   [](const Json& o) { return o["products"].is_string(); }},
        PoisonCase{"GetirCountTwo", G, SimPoison::QuantityText,
                   [](const Json& o) { return o["products"][0]["count"] == "two"; }},
        PoisonCase{"GetirPriceAbc", G, SimPoison::PriceText,
                   [](const Json& o) {
                       return o["totalPrice"] == "abc" && o["products"][0]["priceWithOption"] == "abc";
                   }},
        PoisonCase{"GetirCountBeyond64Bits", G, SimPoison::HugeInteger,
                   [](const Json& o) {
                       // 9.9e22 is far above the largest 64-bit integer, about 1.8e19, so the
                       // parsed count must be a float.
                       return o["products"][0]["count"].is_number_float() &&
                              o["products"][0]["count"] > 9.9e22;
                   }},
        PoisonCase{"GetirCheckout1899", G, SimPoison::AncientDate,
                   [](const Json& o) { return o["checkoutDate"].get<std::string>().rfind("1899-", 0) == 0; }},
        PoisonCase{"GetirNoteDeep", G, SimPoison::DeepMember,
                   [](const Json& o) { return MemberDepth(o["clientNote"]) == 50'000; }},
        PoisonCase{"TrendyolNoId", T, SimPoison::MissingId, [](const Json& o) { return !o.contains("id"); }},
        PoisonCase{"TrendyolNoLines", T, SimPoison::MissingLines,
                   [](const Json& o) { return !o.contains("lines"); }},
        PoisonCase{"TrendyolLinesAsText", T, SimPoison::WrongType,
                   [](const Json& o) { return o["lines"].is_string(); }},
        PoisonCase{"TrendyolItemsTwo", T, SimPoison::QuantityText,
                   [](const Json& o) { return o["lines"][0]["items"] == "two"; }},
        PoisonCase{"TrendyolPriceAbc", T, SimPoison::PriceText,
                   [](const Json& o) {
                       return o["totalPrice"] == "abc" && o["lines"][0]["unitSellingPrice"] == "abc";
                   }},
        PoisonCase{"TrendyolProductIdBeyond64Bits", T, SimPoison::HugeInteger,
                   [](const Json& o) { return o["lines"][0]["productId"].is_number_float(); }},
        PoisonCase{
            "TrendyolCreated1899", T, SimPoison::AncientDate,
            [](const Json& o) { return o["packageCreationDate"].get<long long>() < -2'208'988'800'000LL; }},
        PoisonCase{"TrendyolNoteDeep", T, SimPoison::DeepMember,
                   [](const Json& o) { return MemberDepth(o["customerNote"]) == 50'000; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, PoisonedOrdersAreForTheListingPlatformsOnly) {
    // Only the platforms whose orders are read from a list take poisoned orders; YemekSepeti
    // throws invalid_argument.
    EXPECT_THROW(sim.AddPoisonedOrder(SimPlatform::YemekSepeti, sim::SimPoison::MissingId),
                 std::invalid_argument);
}

TEST_F(SimTest, APackageServedAsTextIsServedAsTextAloneToo) {
    const std::string id = sim.AddPoisonedOrder(SimPlatform::TrendyolYemek, sim::SimPoison::HugeInteger);
    const Reply r = Trendyol("GET", "/packages/" + id + "?" + StoreQuery());
    EXPECT_EQ(r.status, 200);
    // The single-package request also serves the huge productId, checked as raw digits in the body
    // text.
    EXPECT_NE(r.body.find("\"productId\":99999999999999999999999"), std::string::npos);
}

}  // namespace
}  // namespace od::simtest
