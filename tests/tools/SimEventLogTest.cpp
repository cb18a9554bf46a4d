// The simulator's log: what the desk asked of each platform, refused requests
// included, and the faults given, in the order they happened.
#include "tests/tools/SimTestSupport.h"

namespace od::simtest {
namespace {

// Drives each kind of logged request, refusals included, and compares the whole log in order.
// Reading a list is the one request that must leave no line.
TEST_F(SimTest, EveryOrderActionRestaurantSwitchAndFaultIsLoggedOnce) {
    const std::string getir = sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string package = sim.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::string ys = sim.GenerateOrder(SimPlatform::YemekSepeti);
    const std::string getirToken = GetirToken();
    const std::string ysToken = YemekSepetiToken();
    const std::string store = "/restaurants/" + Cred().trendyolStoreId + "/status";

    Getir("PATCH", "OrderReceived", Json{{"orderId", getir}}.dump());
    // One 500 after processing on the next OrderStatus request. The first verify changes the state
    // and is answered 500, so the second finds the order already in state 500 and is refused.
    sim.FailPath("/restaurants/OrderStatus", SimFault::AfterProcessing(SimFault::Status(500)), 1);
    GetirOrderAction(getirToken, getir, "verify");
    GetirOrderAction(getirToken, getir, "verify");
    Getir("PATCH", "RestaurantStatus", Json{{"token", getirToken}, {"isOpen", true}}.dump());
    TrendyolPicked(package);
    // The uppercase CLOSED is accepted. The lowercase status is refused, and its refusal line
    // carries the platform's own Turkish message.
    Trendyol("PUT", store, R"({"status": "CLOSED"})");
    Trendyol("PUT", store, R"({"status": "closed"})");
    YemekSepetiOrderStatus(ysToken, ys, "order_accepted");
    YemekSepetiOrderStatus(ysToken, ys, "order_rejected", "TOO_BUSY");
    // An unknown YemekSepeti order is refused, and the reply's error text is logged.
    YemekSepetiOrderStatus(ysToken, "ys-yok", "order_accepted");
    YemekSepeti("/YemekSepeti/RestaurantsStatusUpdate",
                Json{{"BearerToken", ysToken}, {"isOpen", false}}.dump());
    // Reading the lists changes nothing and is not logged.
    Trendyol("GET", "/packages?" + StoreQuery());

    const std::vector<std::string> expected = {
        "getir order " + getir + " received",
        "getir order " + getir + " verify: 400 -> 500",
        "getir fault 500 after processing: PATCH /restaurants/OrderStatus",
        "getir order " + getir + " verify refused: Order is already in state 500, verify ignored",
        "getir restaurant opened",
        "trendyol order " + package + " picked: Created -> Picking",
        "trendyol restaurant closed",
        "trendyol restaurant status refused: status OPEN veya CLOSED olmalı",
        "yemeksepeti order " + ys + " order_accepted",
        "yemeksepeti order " + ys + " order_rejected: TOO_BUSY",
        "yemeksepeti order ys-yok order_accepted refused: Error : Order not found: ys-yok",
        "yemeksepeti restaurant closed",
    };
    // Events carry the clock time they happened. TakeEvents empties the log, so a second call
    // returns nothing.
    const auto events = sim.TakeEvents();
    EXPECT_EQ(Lines(events), expected);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].at, clock.Now());
    EXPECT_TRUE(sim.TakeEvents().empty()) << "taken events are gone";
}

// A fault that comes before handling logs only the fault line, with method and path. The 503
// leaves the package unpicked, so the second pick, under a plain CutShort, still changes Created
// to Picking, and that change is logged before its fault line.
TEST_F(SimTest, AFaultThatStopsTheRequestIsLoggedWithoutAStateChange) {
    const std::string id = sim.GenerateOrder(SimPlatform::TrendyolYemek);
    sim.FailNext(SimFault::Status(503));
    TrendyolPicked(id);
    sim.FailNext(SimFault::CutShort());
    TrendyolPicked(id);
    const std::string picked = "/mealgw/suppliers/" + Cred().trendyolSupplierId + "/packages/picked";
    EXPECT_EQ(Lines(sim.TakeEvents()), (std::vector<std::string>{
                                           "trendyol fault 503: PUT " + picked,
                                           "trendyol order " + id + " picked: Created -> Picking",
                                           "trendyol fault cut short: PUT " + picked,
                                       }));
}

}  // namespace
}  // namespace od::simtest
