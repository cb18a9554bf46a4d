// The Getir Yemek client against the simulated relay: token guard, orders, acceptance,
// state changes with the order row they leave, cancel reasons, catalogue and opening.
#include <gtest/gtest.h>

#include <optional>

#include "tests/platforms/FixtureFiles.h"
#include "tests/platforms/SimClientFixture.h"

namespace od {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using testing_clients::SimClientTest;

class GetirClientTest : public SimClientTest {
protected:
    // The first token the simulated relay issued for Getir Yemek; at(0) throws if the client never
    // logged in.
    std::string IssuedToken() const { return sim->IssuedTokens(SimPlatform::GetirYemek).at(0); }
    // Body of the most recent OrderStatus request, or a null Json when none was sent, so a test
    // can tell "nothing sent" from a sent body.
    Json LastOrderStatusBody() const {
        const auto r = sim->RequestsTo("/restaurants/OrderStatus");
        return r.empty() ? Json() : Json::parse(r.back().body);
    }
};

// One relay order is enough to trace the whole path: a single login, then a single order request
// whose body names the restaurant id the client holds afterwards.
TEST_F(GetirClientTest, GetOrdersLogsInAndMapsTheRelayOrders) {
    sim->AddGetirOrder(testing_clients::FixtureJson("getir_orders_basic.json")[0]);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    ASSERT_EQ(result->ErrorMessage, "");
    ASSERT_EQ(result->Results().size(), 1u);
    EXPECT_EQ(result->Results()[0]->CustomerName, "Ayşe Yılmaz");
    EXPECT_EQ(client.RestaurantId, "5f8a1c2e9b3d4a0017e6c1a2");

    // Exactly one login: the orders call must reuse the token rather than log in twice.
    const auto login = sim->RequestsTo("/restaurants/GetToken");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].method, "POST");
    // The secret key holds "/" and "+": it travels URL-encoded.
    EXPECT_EQ(login[0].query, "isTest=false&restaurantSecretKey=getir-sim-gizli%2Fanahtar%2B1");
    EXPECT_EQ(login[0].body, "");
    // The order list is a GET that still carries a JSON body, and its text, spacing included, is
    // compared exactly.
    const auto orders = sim->RequestsTo("/restaurants/orders");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].method, "GET");
    EXPECT_EQ(orders[0].body, R"({"restaurantId": "5f8a1c2e9b3d4a0017e6c1a2"})");
}

// The relay's cancelled-order list: asked with the token and the time, read into order ids
// with their notes; an entry without an id is passed over.
TEST_F(GetirClientTest, CancelledOrdersComeWithTheirNotes) {
    const Json order = testing_clients::FixtureJson("getir_orders_basic.json")[0];
    const std::string id = sim->AddGetirOrder(order);
    // The note as a relay passes on UTF-8 read as single bytes: repaired like order texts.
    ASSERT_TRUE(sim->CancelGetirOrder(id, 1600, "M\u00c3\u00bc\u00c5\u009fteri adreste yok"));
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    // Asking from one minute before now includes the cancellation just made; the call with one
    // minute after now at the end of this test must find nothing.
    const CancellationList list = client.GetCancellations(clock.Now() - std::chrono::minutes(1));
    ASSERT_EQ(list.ErrorMessage, "");
    ASSERT_EQ(list.cancelled.size(), 1u);
    EXPECT_EQ(list.cancelled[0].orderId, id);
    EXPECT_EQ(list.cancelled[0].reason, "Müşteri adreste yok");
    const auto asked = sim->RequestsTo("/restaurants/CancelledOrders");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
    const Json body = Json::parse(asked[0].body);
    EXPECT_EQ(body["token"], IssuedToken());
    EXPECT_EQ(body["restaurantId"], "5f8a1c2e9b3d4a0017e6c1a2");

    EXPECT_TRUE(client.GetCancellations(clock.Now() + std::chrono::minutes(1)).cancelled.empty())
        << "cancelled before the time asked for";

    // The static mapper is checked on its own: a null cancelNote becomes "", the entry with no id
    // is dropped, the entry with no status is still kept, and an object instead of a list throws
    // PlatformReplyError.
    const auto mapped = TSiparisGetirYemekEntegrasyon::MapCancelledOrders(Json::parse(
        R"([{"id": "a1", "status": 1500, "cancelNote": null}, {"status": 1500}, {"id": "a2", "cancelNote": "Geç kaldı"}])"));
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[0].orderId, "a1");
    EXPECT_EQ(mapped[0].reason, "");
    EXPECT_EQ(mapped[1].reason, "Geç kaldı");
    EXPECT_THROW(TSiparisGetirYemekEntegrasyon::MapCancelledOrders(Json::object()), PlatformReplyError);
}

// An empty list or body is no orders; a body that is not JSON may hide orders and is an error
// the board logs.
TEST_F(GetirClientTest, OrderListThatCannotBeReadIsAnError) {
    // Each case sets at most one faulty reply, then reads the orders with a fresh client.
    struct Case {
        const char* name;
        std::optional<SimFault> reply;  // none = the relay's own (empty) list
        std::string error;              // expected start of ErrorMessage; "" = none
    } cases[] = {
        {"empty list", std::nullopt, ""},
        {"empty body", SimFault::Status(200, "", "application/json"), ""},
        {"error page", SimFault::NotJson(200), "Getir Yemek sipariş listesi okunamadı, yanıt JSON değil: <"},
        {"list cut short", SimFault::Status(200, R"([{"id":"65a1f0c2e4b0a1000c3d9e01","confirmationId":)"),
         "Getir Yemek sipariş listesi okunamadı, yanıt JSON değil: [{\"id\""},
        // Cut at the depth limit and read: its one element is no order and is left out.
        {"nested fifty thousand deep",
         SimFault::Status(200, std::string(50'000, '[') + std::string(50'000, ']')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of one makes the fault answer only the next orders request.
        if (c.reply) sim->FailPath("/restaurants/orders", *c.reply, 1);
        TSiparisGetirYemekEntegrasyon client(Context(), false);
        const auto result = client.GetOrders();
        // starts_with("") is true for any text, so this line alone cannot catch an unexpected
        // error; the next line checks both directions.
        EXPECT_TRUE(result->ErrorMessage.starts_with(c.error)) << result->ErrorMessage;
        EXPECT_EQ(result->ErrorMessage.empty(), c.error.empty()) << result->ErrorMessage;
        EXPECT_TRUE(result->Results().empty());
    }
}

// A generated order and a fixture order without clientName are served together; the broken one
// must be reported in Skipped by its id and the missing field, without setting ErrorMessage or
// hiding the good order.
TEST_F(GetirClientTest, BrokenOrderIsLeftOutAndTheOthersArrive) {
    const std::string good = sim->GenerateOrder(SimPlatform::GetirYemek);
    Json broken = testing_clients::FixtureJson("getir_orders_basic.json")[0];
    broken.erase("clientName");
    sim->AddGetirOrder(broken);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.GetOrders();
    EXPECT_EQ(result->ErrorMessage, "");
    ASSERT_EQ(result->Results().size(), 1u);
    EXPECT_EQ(result->Results()[0]->Id, good);
    EXPECT_EQ(result->Skipped,
              std::vector<std::string>{"Getir Yemek siparişi 65a1f0c2e4b0a1000c3d9e01 okunamadı, "
                                       "atlandı: zorunlu alan eksik: \"clientName\""});
}

// One way the login can fail, with the prefix every operation's error must start with.
struct TokenFailure {
    const char* name;
    SimFault fault;
    const char* expectedStart;
};
// Gives gtest the case name instead of a byte dump in failure output.
void PrintTo(const TokenFailure& t, std::ostream* os) {
    *os << t.name;
}

class GetirTokenGuard : public GetirClientTest, public ::testing::WithParamInterface<TokenFailure> {};

// Every operation below must meet the failed login, so the fault is set without the count of one
// used elsewhere.
TEST_P(GetirTokenGuard, StopsEveryOperationBeforeItsRequest) {
    sim->FailPath("/restaurants/GetToken", GetParam().fault);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const std::string expected = GetParam().expectedStart;
    auto starts = [&](const std::string& text) { return text.starts_with(expected); };
    // Five operations, each of which needs a token, must all stop at the login with the same error
    // prefix.
    EXPECT_PRED1(starts, client.GetOrders()->ErrorMessage);
    EXPECT_PRED1(starts, client.GetProducts()->ErrorMessage);
    EXPECT_PRED1(starts, client.AcceptOrder("G-1", "", false)->ErrorMessage);
    EXPECT_PRED1(starts, client.CancelReasons("G-1")->ErrorMessage);
    EXPECT_PRED1(starts, client.ChangeRestaurantStatus(true));
    // Not even the database is touched for a state that sends nothing.
    StoreOrderRow(kPlatformGetirYemek, "G-1", 1);
    EXPECT_PRED1(
        starts,
        client.ChangeStatus(4, "G-1", "", TSiparisDurumu::stBekliyor, "1", "", "", "", "")->ErrorMessage);
    // The row seeded at state 1 must still read 1.
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, "G-1").state, 1);
    // The only requests the relay saw were logins, so no operation went past the token step.
    EXPECT_EQ(sim->RequestCount(), sim->RequestsTo("/restaurants/GetToken").size());
}

// Three failures: a reply without a token member, a 401 refusal whose error and raw response are
// quoted, and a token whose text starts with HATA, which is passed on as the error; the double
// space after "Getir Yemek" is part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetirTokenGuard,
    ::testing::Values(
        TokenFailure{"NoTokenMember", SimFault::Status(200, R"({"restaurantId":"r"})"), "Token Alınamadı"},
        TokenFailure{"Refused", SimFault::TokenRefused(),
                     "Token Alımında Hata : Getir Yemek  [ErrorMessage : {code:401,error:Unauthorized,"
                     "message:Token is invalid or expired}] Response : {"},
        TokenFailure{"TokenSaysHata", SimFault::Status(200, R"({"token":"HATA: anahtar kilitli"})"),
                     "Token Alımında HATA: anahtar kilitli"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first accept sends a PATCH with every field, the cancel ones empty, in a fixed order, and
// moves the relay's status to 500; the token argument is ignored in favour of the issued one.
TEST_F(GetirClientTest, AcceptOrderBodyAndToleratedRefusals) {
    const std::string id = sim->GenerateOrder(SimPlatform::GetirYemek);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    auto result = client.AcceptOrder(id, "token-is-not-used", false);
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_EQ(result->Results(), std::vector<std::string>{"OK"});
    EXPECT_EQ(sim->RequestsTo("/restaurants/OrderStatus").back().method, "PATCH");
    EXPECT_EQ(sim->RequestsTo("/restaurants/OrderStatus").back().body,
              R"({"isTest":false,"token":")" + IssuedToken() + R"(","orderId":")" + id +
                  R"(","orderAction":"verify","cancelReasonId":"","cancelNote":""})");
    EXPECT_EQ(sim->GetirStatus(id), 500);

    // Verified before: the relay says "already", which counts as done.
    result = client.AcceptOrder(id, "", false);
    EXPECT_EQ(result->ErrorMessage, "");
    // A scheduled order's refusal is not the desk's problem.
    result = client.AcceptOrder(id, "", true);
    EXPECT_EQ(result->ErrorMessage, "");
    // The scheduled flag changes the action sent from verify to verify_scheduled.
    EXPECT_EQ(LastOrderStatusBody()["orderAction"], "verify_scheduled");

    // With the order cancelled at the relay (1500) the refusal is no longer tolerated:
    // ErrorMessage quotes the relay's error and Response keeps the raw reply.
    sim->SetGetirStatus(id, 1500);
    result = client.AcceptOrder(id, "", false);
    EXPECT_EQ(result->ErrorMessage,
              "Getir Yemek  [ErrorMessage : {code:400,error:BadRequest,message:Order is cancelled}]");
    EXPECT_NE(result->Response.find("Order is cancelled"), std::string::npos);
}

// OrderReceived posts only the order id and must not log in first.
TEST_F(GetirClientTest, OrderReceivedNeedsNoToken) {
    const std::string id = sim->GenerateOrder(SimPlatform::GetirYemek);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    EXPECT_EQ(client.OrderReceived(id)->Results(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(sim->RequestsTo("/restaurants/GetToken").empty());
    EXPECT_EQ(sim->RequestsTo("/restaurants/OrderReceived")[0].body, "{\"orderId\": \"" + id + "\"}");
    EXPECT_TRUE(sim->GetirReceived(id));
}

// One row of the state-change table: the relay's state before, the state asked for, what is sent,
// and the order row expected afterwards.
struct StateChange {
    const char* name;
    int relayStatus;  // the order's state at the relay before the change
    TSiparisDurumu state;
    const char* deliveryType;
    const char* courier;
    const char* action;  // orderAction sent; "" = nothing sent
    const char* error;
    bool ok;       // Results holds "OK"
    int rowState;  // ORDERSTATE afterwards (the row starts at 1 with courier "Mehmet")
    const char* rowCourier;
};
void PrintTo(const StateChange& c, std::ostream* os) {
    *os << c.name;
}

class GetirStateChange : public GetirClientTest, public ::testing::WithParamInterface<StateChange> {};

// The row is seeded at state 1 with courier "Mehmet", so any change to state or courier comes from
// ChangeStatus.
TEST_P(GetirStateChange, ReportsThenRecords) {
    const StateChange& c = GetParam();
    const std::string id = sim->GenerateOrder(SimPlatform::GetirYemek);
    sim->SetGetirStatus(id, c.relayStatus);
    StoreOrderRow(kPlatformGetirYemek, id, 1, "Mehmet");
    TSiparisGetirYemekEntegrasyon client(Context(), false);

    const auto result =
        client.ChangeStatus(kPlatformGetirYemek, id, "", c.state, c.deliveryType, c.courier, "", "", "");
    EXPECT_EQ(result->ErrorMessage, c.error);
    EXPECT_EQ(result->Results().size(), c.ok ? 1u : 0u);
    const auto sent = sim->RequestsTo("/restaurants/OrderStatus");
    // An empty action means the change must not reach the relay at all.
    if (std::string(c.action).empty()) {
        EXPECT_TRUE(sent.empty());
    } else {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Json::parse(sent[0].body)["orderAction"], c.action);
    }
    const auto row = OrderRow(kPlatformGetirYemek, id);
    EXPECT_EQ(row.state, c.rowState);
    EXPECT_EQ(row.courier, c.rowCourier);
}

// Traced from the table: Waiting sends nothing, gives no OK and leaves state 0 with no courier;
// Preparing sends verify; on the way sends handover for delivery type "1" but prepare for "2",
// recording courier Ahmet and state 2; courier NOTSEND sends nothing yet records state 2 and keeps
// Mehmet; AssignedToBranch sends nothing and records 5; a relay already at 900 or a 1500 refusal
// leave the row at 1 with Mehmet.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetirStateChange,
    ::testing::Values(
        StateChange{"Waiting", 400, TSiparisDurumu::stBekliyor, "1", "", "", "", false, 0, ""},
        StateChange{"Preparing", 400, TSiparisDurumu::stHazirlaniyor, "1", "", "verify", "", true, 1, ""},
        StateChange{"OnTheWayOwnCourier", 500, TSiparisDurumu::stYolaCikti, "1", "Ahmet", "handover", "",
                    true, 2, "Ahmet"},
        StateChange{"OnTheWayOtherType", 500, TSiparisDurumu::stYolaCikti, "2", "Ahmet", "prepare", "", true,
                    2, "Ahmet"},
        StateChange{"Delivered", 700, TSiparisDurumu::stTeslimEdildi, "1", "Ahmet", "deliver", "", true, 3,
                    "Ahmet"},
        StateChange{"NotSend", 500, TSiparisDurumu::stYolaCikti, "1", "NOTSEND", "", "", true, 2, "Mehmet"},
        StateChange{"AssignedToBranch", 400, TSiparisDurumu::stSubeyeAtandi, "1", "", "", "", false, 5, ""},
        // The relay has it already: done, and the row keeps its state.
        StateChange{"AlreadyDelivered", 900, TSiparisDurumu::stTeslimEdildi, "1", "Ahmet", "deliver", "",
                    true, 1, "Mehmet"},
        StateChange{"BadRequestAsksToRetry", 1500, TSiparisDurumu::stYolaCikti, "2", "Ahmet", "prepare",
                    "Lütfen Bir Süre Sonra Tekrar Deneyin", false, 1, "Mehmet"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reasons come from the relay; the second one's id and text are then used to cancel, and the
// cancel is checked at the relay (1500) and in the row (state 4 with the reason).
TEST_F(GetirClientTest, CancelWithReasonFromTheRelay) {
    const std::string id = sim->GenerateOrder(SimPlatform::GetirYemek);
    StoreOrderRow(kPlatformGetirYemek, id, 1, "Mehmet");
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto reasons = client.CancelReasons(id);
    ASSERT_EQ(reasons->ErrorMessage, "");
    ASSERT_EQ(reasons->Results().size(), 6u);
    EXPECT_EQ(reasons->Results()[1]->Message(), "Ürün kalmadı");
    // This body differs in form from OrderStatus: spaces after the colons, two spaces before each
    // later key, and foodOrderId instead of orderId.
    EXPECT_EQ(sim->RequestsTo("/restaurants/CancelReasons")[0].body,
              R"({"isTest": false,  "token": ")" + IssuedToken() + R"(",  "foodOrderId": ")" + id + R"("})");

    const std::string reasonId = reasons->Results()[1]->Id();
    const auto result = client.ChangeStatus(kPlatformGetirYemek, id, "", TSiparisDurumu::stIptalEdildi, "1",
                                            "Ahmet", reasonId, "Ürün kalmadı", "");
    EXPECT_EQ(result->ErrorMessage, "");
    EXPECT_EQ(sim->RequestsTo("/restaurants/OrderStatus")[0].body,
              R"({"isTest":false,"token":")" + IssuedToken() + R"(","orderId":")" + id +
                  R"(","orderAction":"cancel","cancelReasonId":")" + reasonId +
                  R"(","cancelNote":"Ürün kalmadı"})");
    EXPECT_EQ(sim->GetirStatus(id), 1500);
    const auto row = OrderRow(kPlatformGetirYemek, id);
    EXPECT_EQ(row.state, 4);
    EXPECT_EQ(row.cancelReason, "Ürün kalmadı");
    EXPECT_EQ(row.courier, "Mehmet");  // a cancellation leaves the courier alone
}

// A null reasons member reads as an empty list, not as an error.
TEST_F(GetirClientTest, NullReasonsIsAnEmptyList) {
    sim->SetGetirCancelReasons(Json{{"reasons", nullptr}});
    const std::string id = sim->GenerateOrder(SimPlatform::GetirYemek);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto reasons = client.CancelReasons(id);
    EXPECT_EQ(reasons->ErrorMessage, "");
    EXPECT_TRUE(reasons->Results().empty());
}

// The client is built in test mode, so isTest is true in both the login query and the status body.
TEST_F(GetirClientTest, OpensAndClosesTheRestaurant) {
    TSiparisGetirYemekEntegrasyon client(Context(), true);
    sim->SetRestaurantOpen(SimPlatform::GetirYemek, false);
    // Test mode reaches the token query and the body.
    EXPECT_EQ(client.ChangeRestaurantStatus(true), "OK");
    EXPECT_TRUE(sim->RestaurantOpen(SimPlatform::GetirYemek));
    EXPECT_EQ(sim->RequestsTo("/restaurants/GetToken")[0].QueryParam("isTest"), "true");
    EXPECT_EQ(sim->RequestsTo("/restaurants/RestaurantStatus")[0].body,
              R"({"isTest":true,"token":")" + IssuedToken() + R"(","isOpen":true})");
    // One rate-limited reply is turned into the fixed timeout text rather than "OK".
    sim->FailPath("/restaurants/RestaurantStatus", SimFault::RateLimit(), 1);
    EXPECT_EQ(client.ChangeRestaurantStatus(false),
              "Getir Yemek  [ErrorMessage : Sorgu Zaman Aşımı. Lütfen Bir Süre Bekleyip Tekrar Deneyiniz.!]");
}

// The catalogue mixes the shapes the reader must accept: Turkish names in mis-decoded UTF-8, a
// numeric and a string price, an option category with null options, and a null option list.
TEST_F(GetirClientTest, CatalogueWithOptions) {
    sim->SetGetirCatalogue(Json::parse(R"({"productCategories":[
        {"products":[{"id":"p1","name":{"tr":"D\u00c3\u00b6ner","en":"Doner"},"description":{"tr":"Porsiyon"},"price":120.5,
                      "optionCategories":[{"options":[{"id":"o1","name":{"tr":"Ac\u00c4\u00b1l\u00c4\u00b1"},"price":0}]},
                                          {"options":null}]}]},
        {"products":[{"id":"p2","name":{"tr":"Ayran"},"description":{"tr":""},"price":"15","optionCategories":null}]}]})"));
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.GetProducts();
    ASSERT_EQ(result->ErrorMessage, "");
    ASSERT_EQ(result->Results().size(), 2u);
    const TSiparisProduct& p1 = *result->Results()[0];
    EXPECT_EQ(p1.Id(), "p1");
    // Kod is filled from the product id.
    EXPECT_EQ(p1.Kod(), "p1");
    EXPECT_EQ(p1.Name(), "Döner");
    EXPECT_EQ(p1.Description(), "Porsiyon");
    EXPECT_EQ(p1.Price(), 120.5);
    // The category with null options adds nothing, so only o1 is counted.
    ASSERT_EQ(p1.Options().size(), 1u);
    EXPECT_EQ(p1.Options()[0]->Name(), "Acılı");
    // The price given as the string "15" reads as the number 15.
    EXPECT_EQ(result->Results()[1]->Price(), 15);
    EXPECT_EQ(sim->RequestsTo("/restaurants/products")[0].body,
              R"({"isTest": false, "token": ")" + IssuedToken() + R"("})");
}

}  // namespace
}  // namespace od
