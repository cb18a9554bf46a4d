// The simulated Getir Yemek relay: key check, token, orders and their states.
#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

// Fixture adding the two Getir relay calls these tests repeat; both go through Getir, so each
// carries the relay key and a JSON content type.
class SimGetirTest : public SimTest {
protected:
    // Builds the same PATCH OrderStatus body as GetirOrderAction, but with a cancel note holding
    // Turkish letters and escaped quotes, so every action here also checks that the relay reads
    // such text; the reason stays empty unless a cancel supplies one.
    Reply Action(const std::string& token, const std::string& orderId, const std::string& action,
                 const std::string& reason = {}) {
        Json body{{"isTest", false},          {"token", token},
                  {"orderId", orderId},       {"orderAction", action},
                  {"cancelReasonId", reason}, {"cancelNote", "Müşteri \"vazgeçti\""}};
        return Getir("PATCH", "OrderStatus", body.dump());
    }
    // Asks the relay's CancelReasons for this order and returns the id of the first reason listed,
    // which is what a cancel must send to be accepted.
    std::string FirstReason(const std::string& token, const std::string& orderId) {
        const Json body{{"isTest", false}, {"token", token}, {"foodOrderId", orderId}};
        return Getir("GET", "CancelReasons", body.dump()).Parsed()["reasons"][0]["id"];
    }
};

// The secret goes into the query string, so it must be URL-encoded; the simulator keeps a record
// of each token it issues.
TEST_F(SimGetirTest, TokenNeedsTheUrlEncodedSecretAndComesWithTheRestaurantId) {
    // curl_easy_escape returns a string that libcurl allocated, hence the curl_free right after
    // the query is built.
    char* escaped = curl_easy_escape(nullptr, Cred().getirSecretKey.c_str(), 0);
    const Reply ok = Getir("POST", std::string("GetToken?isTest=true&restaurantSecretKey=") + escaped);
    curl_free(escaped);
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json reply = ok.Parsed();
    EXPECT_EQ(reply["restaurantId"], Cred().getirRestaurantId);
    // Comparing against a one-element vector checks that this call issued exactly one token and
    // that it is the one returned.
    EXPECT_EQ(sim.IssuedTokens(SimPlatform::GetirYemek),
              std::vector<std::string>{reply["token"].get<std::string>()});

    // The secret holds '/' and '+': sent raw, '+' reads as a space and the key no longer matches.
    const Reply raw = Getir("POST", "GetToken?isTest=true&restaurantSecretKey=" + Cred().getirSecretKey);
    EXPECT_EQ(raw.status, 401);
    EXPECT_EQ(raw.Parsed()["errorResponse"]["message"], "Restaurant secret key is invalid");
}

// Orders are listed in generation order and leave the list once the desk has acknowledged them,
// either through OrderReceived or through a verify action.
TEST_F(SimGetirTest, OrdersListsTheOrdersTheDeskHasNotConfirmedYet) {
    const std::string first = sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string second = sim.GenerateOrder(SimPlatform::GetirYemek);
    // The restaurant id travels in a JSON body even though the call is a GET; Send sends any
    // non-empty body whatever the method.
    const std::string body = R"({"restaurantId": ")" + Cred().getirRestaurantId + R"("})";

    const Json orders = Getir("GET", "orders", body).Parsed();
    ASSERT_TRUE(orders.is_array());
    ASSERT_EQ(orders.size(), 2u);
    const Json& o = orders[0];
    EXPECT_EQ(o["id"], first);
    // 400 is the relay state a freshly generated order starts in, the same state the VerifyWaiting
    // step case starts from.
    EXPECT_EQ(o["status"], 400);
    EXPECT_EQ(o["restaurantId"], Cred().getirRestaurantId);
    for (const char* member :
         {"confirmationId", "deliveryType", "totalDiscountedPrice", "checkoutDate", "isScheduled",
          "doNotKnock", "isEcoFriendly", "clientName", "clientPhoneNumber", "address", "paymentMethodText",
          "paymentMethod", "clientNote", "courierName", "products"})
        EXPECT_TRUE(o.contains(member)) << member;
    ASSERT_FALSE(o["products"].empty());
    for (const char* member :
         {"id", "product", "name", "priceWithOption", "totalPriceWithOption", "count", "options"})
        EXPECT_TRUE(o["products"][0].contains(member)) << member;

    EXPECT_EQ(Getir("PATCH", "OrderReceived", R"({"orderId": ")" + second + R"("})").status, 200);
    EXPECT_EQ(Action(GetirToken(), first, "verify").status, 200);
    EXPECT_TRUE(sim.GetirReceived(second));
    // With both orders acknowledged, the relay answers with an empty array rather than an error;
    // an unknown restaurant id gets 404 instead.
    EXPECT_EQ(Getir("GET", "orders", body).Parsed(), Json::array());

    const Reply otherRestaurant = Getir("GET", "orders", R"({"restaurantId": "baska"})");
    EXPECT_EQ(otherRestaurant.status, 404);
}

// One order action per case: the relay state the order is set to, the action sent, and what must
// come back.
struct StepCase {
    const char* name;
    int from;
    const char* action;
    int status;           // HTTP status of the relay's answer
    int after;            // relay state afterwards
    const char* inError;  // text the refusal holds ("" = success)
};

class SimGetirStepTest : public SimGetirTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SimGetirStepTest, OrderActionMovesTheStateOrRefuses) {
    const StepCase& c = GetParam();
    const std::string id = sim.GenerateOrder(SimPlatform::GetirYemek);
    sim.SetGetirStatus(id, c.from);
    const std::string token = GetirToken();
    // Only cancel needs a reason, fetched from the relay with the same token; other actions send
    // an empty reason id.
    const std::string reason = std::string(c.action) == "cancel" ? FirstReason(token, id) : "";
    const Reply r = Action(token, id, c.action, reason);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(sim.GetirStatus(id), c.after);
    // An empty inError is recognised by its first character being the terminator; any other text
    // must appear in the body, which must also hold an errorResponse.
    if (*c.inError) {
        EXPECT_NE(r.body.find(c.inError), std::string::npos) << r.body;
        EXPECT_TRUE(r.Parsed().contains("errorResponse"));
    } else {
        EXPECT_EQ(r.Parsed(), (Json{{"message", "OK"}}));
    }
}

// The lambda turns each case's name into the test's name; every refused case expects the order to
// stay in the state it started in.
INSTANTIATE_TEST_SUITE_P(
    Steps, SimGetirStepTest,
    ::testing::Values(StepCase{"VerifyWaiting", 400, "verify", 200, 500, ""},
                      StepCase{"VerifyScheduled", 325, "verify_scheduled", 200, 350, ""},
                      StepCase{"VerifyTwiceSaysAlready", 500, "verify", 400, 500, "already"},
                      StepCase{"Prepare", 500, "prepare", 200, 550, ""},
                      StepCase{"HandoverAfterPrepare", 550, "handover", 200, 700, ""},
                      StepCase{"HandoverBeforeVerifyIsBadRequest", 400, "handover", 400, 400, "BadRequest"},
                      StepCase{"Deliver", 700, "deliver", 200, 900, ""},
                      StepCase{"DeliverTwiceSaysAlready", 900, "deliver", 400, 900, "already"},
                      StepCase{"Cancel", 500, "cancel", 200, 1500, ""},
                      StepCase{"CancelDelivered", 900, "cancel", 400, 900, "BadRequest"},
                      StepCase{"UnknownAction", 400, "reject", 400, 400, "Unknown orderAction"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reason id the relay did not list is refused with 400 and leaves the order in its first state;
// only a listed reason moves it to 1500.
TEST_F(SimGetirTest, CancelNeedsOneOfTheRelaysReasons) {
    const std::string id = sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string token = GetirToken();
    const std::string reasonId = FirstReason(token, id);

    EXPECT_EQ(Action(token, id, "cancel", "no-such-reason").status, 400);
    EXPECT_EQ(sim.GetirStatus(id), 400);
    EXPECT_EQ(Action(token, id, "cancel", reasonId).status, 200);
    EXPECT_EQ(sim.GetirStatus(id), 1500);
}

// A fresh simulator starts with the Getir restaurant closed, so this PATCH is what opens it;
// catalogue names are read under the "tr" key.
TEST_F(SimGetirTest, CatalogueAndRestaurantState) {
    const std::string token = GetirToken();
    const Json catalogue =
        Getir("GET", "products", Json{{"isTest", false}, {"token", token}}.dump()).Parsed();
    ASSERT_TRUE(catalogue.contains("productCategories"));
    const Json& product = catalogue["productCategories"][0]["products"][0];
    EXPECT_EQ(product["name"]["tr"], "Adana Kebap");
    EXPECT_TRUE(product["description"].contains("tr"));
    EXPECT_EQ(product["optionCategories"][0]["options"][0]["name"]["tr"], "Ekstra Lavaş");

    EXPECT_FALSE(sim.RestaurantOpen(SimPlatform::GetirYemek));
    const Reply open = Getir("PATCH", "RestaurantStatus",
                             Json{{"isTest", false}, {"token", token}, {"isOpen", true}}.dump());
    EXPECT_EQ(open.status, 200);
    EXPECT_TRUE(sim.RestaurantOpen(SimPlatform::GetirYemek));
}

struct AuthCase {
    const char* name;
    std::vector<std::string> headers;
    std::string token;
    const char* message;
};

// Send is called directly rather than through Getir, so a case can leave the relay key out or give
// a wrong one; both key cases expect one message and both token cases the other.
TEST_F(SimGetirTest, RefusesAWrongKeyOrTokenWithAnErrorResponse) {
    const std::string good = "x-api-key: " + Cred().getirRelayKey;
    const AuthCase cases[] = {
        {"no key", {}, "getir-tk-x", "Missing or invalid x-api-key"},
        {"wrong key", {"x-api-key: yanlis"}, "getir-tk-x", "Missing or invalid x-api-key"},
        {"unknown token", {good}, "baska-token", "Token is invalid or expired"},
        {"empty token", {good}, "", "Token is invalid or expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that the const case stays as written; every case gets the same content type,
        // so only the key and the token differ.
        auto headers = c.headers;
        headers.push_back("Content-Type: application/json");
        const Reply r = Send({"GET", Url("/restaurants/products"),
                              Json{{"isTest", false}, {"token", c.token}}.dump(), headers});
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.Parsed()["errorResponse"]["message"], c.message);
    }
}

}  // namespace
}  // namespace od::simtest
