// The Yemeksepeti client against the simulated relay, the order rows the simulator
// writes into the embedded POS database, and the token caches of both relay clients.
#include <gtest/gtest.h>

#include "tests/platforms/SimClientFixture.h"

namespace od {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using testing_clients::SimClientTest;

// ---- token caches on the fake clock ----

struct TokenAge {
    // Printed by PrintTo and used by the name generator of the instantiation, so it must be unique
    // and a valid gtest test name.
    const char* name;
    SimPlatform platform;
    // How far the fake clock moves between the two calls, set one second short of the token
    // lifetime or exactly at it.
    std::chrono::seconds later;
    // Expected login requests over both calls: 1 means the second call reused the token, 2 means
    // it fetched a new one.
    std::size_t logins;
};
// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
void PrintTo(const TokenAge& t, std::ostream* os) {
    *os << t.name;
}

class TokenCache : public SimClientTest, public ::testing::WithParamInterface<TokenAge> {};

// Each instantiation makes two status calls with the fake clock moved in between and then counts
// how often the relay's token endpoint was hit, so the count alone tells whether the second call
// reused the first token or logged in again.
TEST_P(TokenCache, ReusedUntilItsWholeMinutesRunOut) {
    const TokenAge& t = GetParam();
    const bool getir = t.platform == SimPlatform::GetirYemek;
    // Each call builds its own client, so reuse on the second call can only come from a token
    // cache that outlives a single client object.
    auto call = [&] {
        // A new client each time, as the desk makes one per piece of work.
        if (getir) return TSiparisGetirYemekEntegrasyon(Context(), false).ChangeRestaurantStatus(true);
        return TSiparisYemekSepetNewEntegrasyon(Context(), false).ChangeRestaurantStatus(true);
    };
    ASSERT_EQ(call(), "OK");
    clock.Advance(t.later);
    ASSERT_EQ(call(), "OK");
    // The two relays expose different token paths: GetirYemek logs in through
    // /restaurants/GetToken, Yemeksepeti through /Login.
    EXPECT_EQ(sim->RequestsTo(getir ? "/restaurants/GetToken" : "/Login").size(), t.logins);
}

using std::chrono::minutes;
using std::chrono::seconds;
// Worked cases: a Yemeksepeti token is reused at 24:59 and renewed at exactly 25:00; a Getir token
// is reused at 44:59 and renewed at exactly 45:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenCache,
    ::testing::Values(TokenAge{"YemekSepeti24Minutes", SimPlatform::YemekSepeti, minutes(24) + seconds(59),
                               1},
                      TokenAge{"YemekSepeti25Minutes", SimPlatform::YemekSepeti, minutes(25), 2},
                      TokenAge{"Getir44Minutes", SimPlatform::GetirYemek, minutes(44) + seconds(59), 1},
                      TokenAge{"Getir45Minutes", SimPlatform::GetirYemek, minutes(45), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimClientTest, FailedLoginKeepsTheOldTokenAndTriesAgain) {
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    ASSERT_EQ(client.ChangeRestaurantStatus(true), "OK");
    // Thirty minutes is past the 25-minute Yemeksepeti lifetime the TokenCache cases show, so the
    // next call has to log in.
    clock.Advance(std::chrono::minutes(30));
    // A 200 reply whose JSON carries a token_type but no token counts as no token; the trailing 1
    // limits the fault to one request.
    sim->FailPath("/Login", SimFault::Status(200, R"({"token_type":"Bearer"})"), 1);
    EXPECT_EQ(client.ChangeRestaurantStatus(true), "Hata : Token Alınamadı");
    sim->FailPath("/Login", SimFault::Status(500, "down", "text/plain"), 1);
    // The Data part is empty because the login request has no body, as AcceptOrderBody checks;
    // note the double space after the platform name.
    EXPECT_EQ(client.ChangeRestaurantStatus(true),
              "Token Alımında Hata : Yemek Sepeti  [ErrorCode : 500] [ErrorMessage : down] Url : " +
                  sim->BaseUrl() + "/Login Data :  Response : down");
    EXPECT_EQ(client.ChangeRestaurantStatus(true), "OK");
    // Four logins: the first call, the two failed attempts, and the successful retry, so neither
    // failure stopped the next call from trying again.
    EXPECT_EQ(sim->RequestsTo("/Login").size(), 4u);
}

// ---- Yemeksepeti operations ----

class YemekSepetiClientTest : public SimClientTest {
protected:
    // The POS database is attached before the order is generated, and the order's row id is then
    // read back from the simulator's view of that order.
    void SetUp() override {
        SimClientTest::SetUp();
        sim->AttachPosDatabase(&conn);
        token = sim->GenerateOrder(SimPlatform::YemekSepeti);
        rowId = std::to_string(sim->YemekSepetiOrder(token)->posRowId);
    }
    // at(0) throws if no token has been issued yet, so call this only after the client has logged
    // in.
    std::string IssuedToken() const { return sim->IssuedTokens(SimPlatform::YemekSepeti).at(0); }
    // token is the relay's order token and rowId the POS row id as decimal text; both are passed
    // to every client call below.
    std::string token, rowId;
};

TEST_F(YemekSepetiClientTest, AcceptOrderBody) {
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    const auto result = client.AcceptOrder(rowId, token, true);
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_EQ(result->Results(), std::vector<std::string>{"OK"});
    const auto sent = sim->RequestsTo("/YemekSepeti/OrderStatusUpdate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The bearer token travels inside the JSON body, OrderId is the POS row id rather than the
    // relay token, and Reason and Message stay empty when accepting.
    EXPECT_EQ(sent[0].body, R"({"BearerToken":")" + IssuedToken() +
                                R"(","Status":"order_accepted","OrderToken":")" + token + R"(","OrderId":")" +
                                rowId + R"(","Reason":"","Message":""})");
    // The login request itself has an empty body.
    EXPECT_EQ(sim->RequestsTo("/Login")[0].body, "");
    EXPECT_FALSE(ClientHeaders(sent[0]).empty());
    EXPECT_EQ(ClientHeaders(sent[0]).back().first, "CharSet");  // no token header for this relay
    EXPECT_EQ(OrderRow(kPlatformYemekSepeti, token).state, 0);  // accepting writes nothing
}

TEST_F(YemekSepetiClientTest, ErrorReplyFailsAcceptanceAndStateChanges) {
    // A fault count of 2 covers both the AcceptOrder and the ChangeStatus call below.
    sim->FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::Status(200, "\"Error : kapalı\"", "text/plain"),
                  2);
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    const auto accepted = client.AcceptOrder(rowId, token, false);
    // The relay's reply is a quoted JSON string starting with "Error"; the client reports its text
    // without the quotes as the failure.
    EXPECT_EQ(accepted->ErrorMessage, "Error : kapalı");
    // A failed accept leaves the answer Unknown rather than recording a refusal.
    EXPECT_EQ(client.LastAcceptance(), AcceptanceAnswer::Unknown);
    const auto result = client.ChangeStatus(kPlatformYemekSepeti, rowId, token,
                                            TSiparisDurumu::stHazirlaniyor, "1", "", "", "", "");
    EXPECT_EQ(result->ErrorMessage, "Error : kapalı");
    EXPECT_EQ(result->Response, "Error : kapalı");
    // The failed status change leaves the row at state 0, the waiting ordinal.
    EXPECT_EQ(OrderRow(kPlatformYemekSepeti, token).state, 0);
}

TEST_F(YemekSepetiClientTest, RateLimitReplyAsksToWait) {
    // A 200 reply whose errorResponse message is "rate limit reached" is turned into a fixed
    // message asking the user to wait and retry.
    sim->FailPath("/YemekSepeti/OrderStatusUpdate",
                  SimFault::Status(200, R"({"errorResponse":{"message":"rate limit reached"}})"), 1);
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    EXPECT_EQ(
        client.AcceptOrder(rowId, token, false)->ErrorMessage,
        "Yemek Sepeti  [ErrorMessage : Sorgu Zaman Aşımı. Lütfen Bir Süre Bekleyip Tekrar Deneyiniz.!]");
}

struct YsChange {
    const char* name;
    TSiparisDurumu state;
    const char* kuryesi;  // YEMEKSEPETIKURYESI; nullptr = missing
    // Passed through as the deliveryType argument of ChangeStatus; it decides the on-the-way
    // status together with kuryesi.
    const char* deliveryType;
    // Courier name argument; "NOTSEND" makes the client skip the relay call while still recording
    // the row.
    const char* courier;
    const char* status;  // "Status" sent; "" = nothing sent
    // Ordinal the POS row must hold after the change, as in OrderModel's state ordinals.
    int rowState;
};
void PrintTo(const YsChange& c, std::ostream* os) {
    *os << c.name;
}

class YemekSepetiStateChange : public YemekSepetiClientTest,
                               public ::testing::WithParamInterface<YsChange> {};

TEST_P(YemekSepetiStateChange, ReportsThenRecordsByToken) {
    const YsChange& c = GetParam();
    // A nullptr leaves the setting unwritten, which covers the missing-setting cases.
    if (c.kuryesi) settings->Write(keys::kYemekSepetiKuryesi, c.kuryesi);
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    const auto result = client.ChangeStatus(kPlatformYemekSepeti, rowId, token, c.state, c.deliveryType,
                                            c.courier, "", "", "");
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_EQ(result->Results(), std::vector<std::string>{"OK"});
    const auto view = sim->YemekSepetiOrder(token);
    // An empty expected status means no relay request at all, yet the call must still succeed and
    // the row must still be written.
    if (std::string(c.status).empty()) {
        EXPECT_TRUE(sim->RequestsTo("/YemekSepeti/OrderStatusUpdate").empty());
    } else {
        EXPECT_EQ(view->statuses, std::vector<std::string>{c.status});
    }
    EXPECT_EQ(OrderRow(kPlatformYemekSepeti, token).state, c.rowState);
}

// Worked cases: on the way with the setting "1" and delivery type "1" sends preparation-completed;
// delivery type "2", setting "0", setting missing or "evet" all send order_picked_up; Delivered
// also sends order_picked_up with row 3; NOTSEND, Waiting and AssignedToBranch send nothing and
// record 3, 0 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, YemekSepetiStateChange,
    ::testing::Values(
        YsChange{"Preparing", TSiparisDurumu::stHazirlaniyor, nullptr, "1", "", "order_accepted", 1},
        YsChange{"OnTheWayPlatformCourier", TSiparisDurumu::stYolaCikti, "1", "1", "",
                 "preparation-completed", 2},
        YsChange{"OnTheWayDeliveryTypeTwo", TSiparisDurumu::stYolaCikti, "1", "2", "", "order_picked_up", 2},
        YsChange{"OnTheWaySettingOff", TSiparisDurumu::stYolaCikti, "0", "1", "Ahmet", "order_picked_up", 2},
        YsChange{"OnTheWaySettingMissing", TSiparisDurumu::stYolaCikti, nullptr, "1", "Ahmet",
                 "order_picked_up", 2},
        YsChange{"OnTheWaySettingNotNumber", TSiparisDurumu::stYolaCikti, "evet", "1", "Ahmet",
                 "order_picked_up", 2},
        YsChange{"Delivered", TSiparisDurumu::stTeslimEdildi, nullptr, "1", "Ahmet", "order_picked_up", 3},
        YsChange{"NotSend", TSiparisDurumu::stTeslimEdildi, nullptr, "1", "NOTSEND", "", 3},
        YsChange{"Waiting", TSiparisDurumu::stBekliyor, nullptr, "1", "", "", 0},
        YsChange{"AssignedToBranch", TSiparisDurumu::stSubeyeAtandi, nullptr, "1", "", "", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(YemekSepetiClientTest, CancelSendsReasonAndRecordsIt) {
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    // The reason code and message go in their own arguments, after the delivery type and courier.
    const auto result = client.ChangeStatus(kPlatformYemekSepeti, rowId, token, TSiparisDurumu::stIptalEdildi,
                                            "1", "Ahmet", "TOO_BUSY", "ÇOK MEŞGUL", "");
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_EQ(sim->RequestsTo("/YemekSepeti/OrderStatusUpdate")[0].body,
              R"({"BearerToken":")" + IssuedToken() + R"(","Status":"order_rejected","OrderToken":")" +
                  token + R"(","OrderId":")" + rowId + R"(","Reason":"TOO_BUSY","Message":"ÇOK MEŞGUL"})");
    EXPECT_EQ(sim->YemekSepetiOrder(token)->reason, "TOO_BUSY");
    const auto row = OrderRow(kPlatformYemekSepeti, token);
    EXPECT_EQ(row.state, 4);
    // The row stores the message text, not the reason code that was sent to the relay.
    EXPECT_EQ(row.cancelReason, "ÇOK MEŞGUL");

    // Rejected twice: the relay's "Error" text is the failure and the row stays as it is.
    const auto again = client.ChangeStatus(kPlatformYemekSepeti, rowId, token, TSiparisDurumu::stTeslimEdildi,
                                           "1", "Ahmet", "", "", "");
    // The simulator refuses any further change to a rejected order, and the client passes its
    // error text on as the failure.
    EXPECT_EQ(again->ErrorMessage, "Error : Order " + token + " is already rejected");
    EXPECT_EQ(OrderRow(kPlatformYemekSepeti, token).state, 4);
}

TEST_F(YemekSepetiClientTest, RestaurantStatusBodyAndFixedReasons) {
    TSiparisYemekSepetNewEntegrasyon client(Context(), false);
    EXPECT_EQ(client.ChangeRestaurantStatus(false), "OK");
    EXPECT_FALSE(sim->RestaurantOpen(SimPlatform::YemekSepeti));
    EXPECT_EQ(sim->RequestsTo("/YemekSepeti/RestaurantsStatusUpdate")[0].body,
              R"({"BearerToken":")" + IssuedToken() + R"(","isOpen":false})");

    // Clearing the log first lets the final check prove that CancelReasons sends no request: its
    // 24 reasons are a fixed local list.
    sim->ClearRequests();
    const auto reasons = client.CancelReasons(rowId);
    ASSERT_EQ(reasons->Results().size(), 24u);
    EXPECT_EQ(reasons->Results().front()->Id(), "ADDRESS_INCOMPLETE_MISSTATED");
    EXPECT_EQ(reasons->Results()[11]->Message(), "MİNİMUM SİPARİŞ TUTARINA ULAŞILAMADI");
    EXPECT_EQ(reasons->Results().back()->Id(), "WRONG_ORDER_ITEMS_DELIVERED");
    EXPECT_EQ(sim->RequestCount(), 0u);
}

}  // namespace
}  // namespace od
