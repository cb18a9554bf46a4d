// The simulated Yemeksepeti relay, and the Yemeksepeti orders it puts into a
// real embedded POS database.
#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

class SimYemekSepetiTest : public SimTest {
protected:
    // Posts one order status change to the simulated relay with the given bearer token. OrderId is
    // always "17", and Message is "KURYE YOK" only when a reason is given, so the reason and
    // message can be checked as stored together.
    Reply Status(const std::string& token, const std::string& orderToken, const std::string& status,
                 const std::string& reason = {}) {
        const Json body{{"BearerToken", token},     {"Status", status},
                        {"OrderToken", orderToken}, {"OrderId", "17"},
                        {"Reason", reason},         {"Message", reason.empty() ? "" : "KURYE YOK"}};
        return YemekSepeti("/YemekSepeti/OrderStatusUpdate", body.dump());
    }
};

TEST_F(SimYemekSepetiTest, LoginIssuesATokenThatStatusCallsMustCarry) {
    // The order exists before any login, so the refusal below is about the token alone.
    const std::string order = sim.GenerateOrder(SimPlatform::YemekSepeti);
    const Reply login = YemekSepeti("/Login");
    ASSERT_EQ(login.status, 200);
    const std::string token = login.Parsed()["access_token"];
    // Exactly one token has been issued, and it is the one this login returned.
    EXPECT_EQ(sim.IssuedTokens(SimPlatform::YemekSepeti), std::vector<std::string>{token});

    // A token the relay never issued gets 401 with an error object. The order's status list stays
    // empty, so a refused call records nothing.
    const Reply refused = Status("eski-token", order, "order_accepted");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.Parsed()["errorResponse"]["message"], "Bearer token is invalid or expired");
    EXPECT_TRUE(sim.YemekSepetiOrder(order)->statuses.empty());

    EXPECT_EQ(Status(token, order, "order_accepted").Parsed(), (Json{{"message", "OK"}}));
    EXPECT_EQ(sim.YemekSepetiOrder(order)->statuses, std::vector<std::string>{"order_accepted"});
}

TEST_F(SimYemekSepetiTest, StatusChangesAreKeptOrRefusedWithAnErrorText) {
    const std::string token = YemekSepetiToken();
    struct Case {
        const char* name;
        // Calls replayed first to bring a fresh order to the starting state of the case.
        std::vector<std::pair<std::string, std::string>> before;  // status, reason
        std::string status, reason;
        const char* refusal;  // start of the reply text; "" = accepted
    };
    const Case cases[] = {
        {"accept", {}, "order_accepted", "", ""},
        {"accept again", {{"order_accepted", ""}}, "order_accepted", "", ""},
        {"courier of the platform", {{"order_accepted", ""}}, "preparation-completed", "", ""},
        {"picked up", {{"order_accepted", ""}}, "order_picked_up", "", ""},
        {"reject with a reason", {}, "order_rejected", "NO_COURIER", ""},
        {"reject without a known reason",
         {},
         "order_rejected",
         "CANCELLED",
         "Error : Invalid rejection reason"},
        {"reject after pick-up", {{"order_picked_up", ""}}, "order_rejected", "TOO_BUSY", "Error : Order"},
        {"anything after rejection", {{"order_rejected", "CLOSED"}}, "order_accepted", "", "Error : Order"},
        {"unknown status word", {}, "order_delivered", "", "Error : Unknown status"},
    };
    // Each case uses an order of its own, so no case sees another case's statuses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string order = sim.GenerateOrder(SimPlatform::YemekSepeti);
        for (const auto& [status, reason] : c.before)
            ASSERT_EQ(Status(token, order, status, reason).status, 200);
        const auto before = sim.YemekSepetiOrder(order)->statuses;
        const Reply r = Status(token, order, c.status, c.reason);
        // Refusals are still answered with 200. They show only in the body text and in a status
        // list left as it was.
        EXPECT_EQ(r.status, 200);
        const auto after = sim.YemekSepetiOrder(order)->statuses;
        if (*c.refusal) {
            // rfind with position 0 returns 0 only when the body starts with the refusal text.
            EXPECT_EQ(r.body.rfind(c.refusal, 0), 0u) << r.body;
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(r.Parsed(), (Json{{"message", "OK"}}));
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back(), c.status);
        }
    }
    // Index 4 is taken as the fifth case's order, "reject with a reason", since each case
    // generated exactly one order in turn. Its reason and the message Status added are kept.
    const std::string rejected = sim.YemekSepetiTokens()[4];
    EXPECT_EQ(sim.YemekSepetiOrder(rejected)->reason, "NO_COURIER");
    EXPECT_EQ(sim.YemekSepetiOrder(rejected)->message, "KURYE YOK");

    // An order token the relay does not know gets a plain-text error that names the token.
    const Reply unknown = Status(token, "ys-yok", "order_accepted");
    EXPECT_EQ(unknown.body, "Error : Order not found: ys-yok");
}

TEST_F(SimYemekSepetiTest, RestaurantStatusUpdateOpensAndCloses) {
    const std::string token = YemekSepetiToken();
    // True runs before false, so the second pass shows the flag can be cleared as well as set.
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        const Reply r = YemekSepeti("/YemekSepeti/RestaurantsStatusUpdate",
                                    Json{{"BearerToken", token}, {"isOpen", open}}.dump());
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(sim.RestaurantOpen(SimPlatform::YemekSepeti), open);
    }
    // isOpen is sent as the string "1" instead of a boolean, which is answered with 400.
    EXPECT_EQ(YemekSepeti("/YemekSepeti/RestaurantsStatusUpdate",
                          R"({"BearerToken":")" + token + R"(","isOpen":"1"})")
                  .status,
              400);
}

class SimYemekSepetiPosTest : public SimPosTest {};

TEST_F(SimYemekSepetiPosTest, NewOrdersAppearAsPlatformZeroRowsKeyedByTheirToken) {
    // A date before the order is created, used below as the procedure's lower bound on CREATEDATE.
    const TDateTime before = UtcNow(clock) - 1.0;
    const std::string token = sim.GenerateOrder(SimPlatform::YemekSepeti);
    const auto view = sim.YemekSepetiOrder(token);
    ASSERT_TRUE(view);
    ASSERT_GT(view->posRowId, 0);

    // Platform type 0 rows are keyed by the order token in ORDERID. A new order has ORDERSTATE 0,
    // and MESSAGEID holds the order's code.
    const ResultSet row = conn.Query(
        "SELECT ID, ORDERSTATE, MESSAGEID, CUSTOMERNAME, ORDERTOTAL FROM TBL_SIPARIS_PLATFORM_MAIN "
        "WHERE PLATFORMTYPE = 0 AND ORDERID = ?",
        {DbValue::Text(token)});
    ASSERT_EQ(row.RowCount(), 1u);
    EXPECT_EQ(row.Value(0, "ID").AsInt(), view->posRowId);
    EXPECT_EQ(row.Value(0, "ORDERSTATE").AsInt(), 0);
    EXPECT_EQ(row.Value(0, "MESSAGEID").AsString(), view->code);
    EXPECT_FALSE(row.Value(0, "CUSTOMERNAME").AsString().empty());
    EXPECT_GT(row.Value(0, "ORDERTOTAL").AsCurrency(), Currency());

    // Detail lines point back to the main row through BELGEID.
    const ResultSet lines =
        conn.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY WHERE BELGEID = ?",
                   {DbValue::Int(view->posRowId)});
    EXPECT_GE(lines.Value(0, "N").AsInt(), 1);

    // The board finds new Yemeksepeti orders through this procedure.
    TStoredProc list(conn, "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST");
    list.Refresh();
    list.SetParam("@CREATEDATE", DbValue::Date(before));
    list.SetParam("@PLATFORMTYPE", DbValue::Int(0));
    const ResultSet found = list.Open();
    // Only one order has been generated by now, so exactly one row is expected.
    ASSERT_EQ(found.RowCount(), 1u);
    EXPECT_EQ(found.Value(0, "ORDERID").AsString(), token);
    EXPECT_EQ(found.Value(0, "ID").AsInt(), view->posRowId);

    // Orders of the other platforms are the desk's to store, not the simulator's.
    sim.GenerateOrder(SimPlatform::GetirYemek);
    sim.GenerateOrder(SimPlatform::TrendyolYemek);
    // The Getir and Trendyol orders add no rows, so the table still holds only the Yemeksepeti
    // order.
    EXPECT_EQ(conn.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN").Value(0, "N").AsInt(), 1);
}

}  // namespace
}  // namespace od::simtest
