/*
 * Drives the desk's polling tick end to end against the platform simulator and the embedded POS
 * database, and checks what each tick stores, which confirmation calls reach each platform, when
 * the POS window gets its message and the alert plays, and which settings keys move. BoardTick
 * adds a main window handle and the alert sound file to the fixture's start-up, plus a helper that
 * plants Getir Yemek orders with a chosen status, age and id. Its counters read the simulator's
 * recorded requests by path, so each test clears them or counts from zero. Parameterised suites
 * hang one platform at a chosen phase, and replay a kill between a Yemeksepeti acceptance and its
 * note on disk. BoardRestaurants covers opening and closing the restaurants and the daily log
 * file.
 */
#include <gmock/gmock.h>

#include "desk/YemekSepetiAcceptance.h"
#include "integration/OrderJournal.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using ::testing::HasSubstr;

// Board tests over the fixture's desk, with a window handle for the POS message and a sound file
// so the alert is not silent.
class BoardTick : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        // The POS message carries this handle; the first test expects it as the message's third
        // field.
        board_->mainWindow = 1234;
        // Without this file the alert stays silent and plays no rounds, so every PlayCount check
        // below would read zero.
        std::ofstream(dir_ / "Uyari.wav") << "RIFF";
    }

    // A Getir Yemek order with the given relay status, its checkout `minutesAgo` before now.
    std::string AddGetir(int status, int minutesAgo = 1, bool scheduled = false, std::string id = {}) {
        // Each call gets its own seed, so orders made in one test differ from each other.
        sim::OrderGenerator gen(clock_, static_cast<std::uint32_t>(900 + generated_++));
        sim::GeneratedOrder o = gen.Next();
        // The generator's time is replaced: at 12:00 with minutesAgo 20 the order reads 11:40,
        // which is how tests place orders before or after a stored date.
        o.created = clock_.Now() - std::chrono::minutes(minutesAgo);
        // generated_ has already been increased, so the first order is numbered 501, the next 502.
        o.number = 500 + generated_;
        Json json = sim::PlatformSimulator::GetirOrderJson(o, sim_.Credentials().getirRestaurantId);
        json["status"] = status;
        if (scheduled) {
            json["isScheduled"] = true;
            // A fixed date for scheduled orders; the tick must store them without counting them as
            // new.
            json["scheduledDate"] = "2026-03-05T18:00:00+03:00";
        }
        // Replaces the simulator's id; the quote test passes an id that would break a query built
        // by pasting text.
        if (!id.empty()) json["id"] = id;
        // Returns the order's id, which OrderRow takes to find the stored row.
        return sim_.AddGetirOrder(json);
    }

    // Only OrderStatus requests whose body holds "verify" count, so other status calls to that
    // path are left out.
    std::size_t Verifies() { return CountRequests("/restaurants/OrderStatus", "verify"); }
    std::size_t Acknowledgements() { return CountRequests("/restaurants/OrderReceived"); }
    std::size_t GetirFetches() { return CountRequests("/restaurants/orders"); }

    int generated_ = 0;
};

// GenerateOrders(1) gives each configured platform one order; one tick must store all three and
// still send a single POS message and start a single alert.
TEST_F(BoardTick, FirstStartTakesEveryPlatformsOrdersWithOneMessageAndOneAlert) {
    sim_.GenerateOrders(1);
    Tick();

    // One row for each of the three platform types the desk writes.
    EXPECT_EQ(CountRows("PLATFORMTYPE = 4"), 1);
    EXPECT_EQ(CountRows("PLATFORMTYPE = 5"), 1);
    EXPECT_EQ(CountRows("PLATFORMTYPE = 0"), 1);
    // Getir order in status 400 is verified, the Trendyol package picked, the Yemeksepeti order accepted.
    EXPECT_EQ(Verifies(), 1u);
    EXPECT_EQ(sim_.TrendyolStatus(sim_.TrendyolPackageIds()[0]), "Picking");
    // Exactly one status was sent for the Yemeksepeti order: its acceptance.
    EXPECT_THAT(sim_.YemekSepetiOrder(sim_.YemekSepetiTokens()[0])->statuses,
                ::testing::ElementsAre(::testing::_));

    ASSERT_EQ(PosMessages(), 1u);
    // Sent to window 77, the one the fixture gave the process 4242 running under the POS's
    // executable name.
    EXPECT_EQ(os_.sentMessages[0], (SentWindowMessage{77, 10900, 1234, 1}));
    // The alert plays on its own threads; joining them first makes the count of five rounds final.
    board_->Alert().JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 5u);
    EXPECT_EQ(sound_.Plays()[0], dir_ / "Uyari.wav");

    // Each platform's newest-order date is written in day.month.year time form after a tick with
    // new orders.
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIGETIRYEMEK"), "05.03.2026 12:00:00");
    EXPECT_FALSE(settings_.Read("SETTINGS", "SONSIPARISTARIHITRENDYOLYEMEK").empty());
    EXPECT_FALSE(settings_.Read("SETTINGS", "SONSIPARISTARIHIYEMEKSEPETI").empty());
    EXPECT_EQ(settings_.Read("SERVINEK", "ISSIPARIS"), "1");
    // Three rows show that the tick reloaded the list after storing.
    EXPECT_EQ(board_->Rows().RowCount(), 3u);  // the list was reloaded
    // The tick's running flag is down again once it returns.
    EXPECT_FALSE(board_->TickRunning());
}

TEST_F(BoardTick, AnOrderAlreadyStoredWritesNothingAndCallsNothing) {
    AddGetir(400);
    Tick();
    ASSERT_EQ(CountRows(), 1);
    ASSERT_EQ(Verifies(), 1u);

    // The second tick finds the row already stored, so it neither inserts, verifies, acknowledges
    // nor messages the POS again.
    Tick();
    EXPECT_EQ(CountRows(), 1);
    EXPECT_EQ(Verifies(), 1u);
    EXPECT_EQ(Acknowledgements(), 0u);
    EXPECT_EQ(PosMessages(), 1u);  // not new any more
}

TEST_F(BoardTick, GetirStatusDecidesStateConfirmationAndNewness) {
    // One row per relay status: the stored state, whether the order is verified or only
    // acknowledged, and whether it counts as new.
    struct Case {
        int status;
        int state;
        bool verified;  // else acknowledged with OrderReceived
        bool counts;    // as a new order
    } cases[] = {
        {325, 1, true, true},  {400, 1, true, true},    {500, 1, false, true},
        {900, 3, false, true}, {1500, 4, false, false}, {1600, 4, false, false},
    };
    OnlyPlatform(kPlatformGetirYemek);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Requests and messages are cleared so each case's counts are its own.
        sim_.ClearRequests();
        os_.sentMessages.clear();
        // Each case's order must be later than the newest date the previous case stored, or it
        // would not count as new whatever its status: case one stores 12:04, case two's order
        // reads 12:09.
        clock_.Advance(std::chrono::minutes(5));
        const std::string id = AddGetir(c.status);
        Tick();
        const ResultSet row = OrderRow(kPlatformGetirYemek, id);
        ASSERT_EQ(row.RowCount(), 1u);
        EXPECT_EQ(row.Value(0, "ORDERSTATE").AsInt(), c.state);
        EXPECT_EQ(Verifies(), c.verified ? 1u : 0u);
        EXPECT_EQ(Acknowledgements(), c.verified ? 0u : 1u);
        EXPECT_EQ(PosMessages(), c.counts ? 1u : 0u);
    }
}

TEST_F(BoardTick, NoAcceptStoresWithoutTellingAnyPlatform) {
    // With NOACCEPT at "1" orders are stored but no platform is told: no verify or
    // acknowledgement, no Yemeksepeti status, and the Trendyol package stays in Created.
    settings_.Write("SERVINEK", "NOACCEPT", "1");
    sim_.GenerateOrders(1);
    Tick();
    EXPECT_EQ(CountRows(), 3);
    EXPECT_EQ(Verifies() + Acknowledgements(), 0u);
    EXPECT_EQ(CountRequests("/YemekSepeti/OrderStatusUpdate"), 0u);
    EXPECT_EQ(sim_.TrendyolStatus(sim_.TrendyolPackageIds()[0]), "Created");
    EXPECT_EQ(PosMessages(), 1u);  // still new: the POS is told and the date moves
}

// A Trendyol package still in Created is stored in state 1, as Getir's early statuses are.
TEST_F(BoardTick, TrendyolPackageInStateCreatedIsStoredAsPreparing) {
    OnlyPlatform(kPlatformTrendyolYemek);
    const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Tick();
    const ResultSet row = OrderRow(kPlatformTrendyolYemek, id);
    ASSERT_EQ(row.RowCount(), 1u);
    EXPECT_EQ(row.Value(0, "ORDERSTATE").AsInt(), 1);
}

TEST_F(BoardTick, OrderIdWithAQuoteIsFoundByTheDuplicateCheck) {
    OnlyPlatform(kPlatformGetirYemek);
    // The id holds a quote and SQL text; the second tick must match it exactly.
    const std::string id = AddGetir(400, 1, false, "64b7'; DELETE FROM TBL_SIPARIS_PLATFORM_MAIN; --");
    Tick();
    Tick();
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u);
    // Exactly one row also shows the table was not emptied by the id's text.
    EXPECT_EQ(CountRows(), 1);
    // One verify over two ticks: the duplicate check found the row the second time.
    EXPECT_EQ(Verifies(), 1u);
}

// The POS's branch rows decide whether Getir Yemek is polled at all; the relay answers for the
// restaurant, so it is asked once a tick however many branches there are.
TEST_F(BoardTick, BranchRowsDecideWhetherGetirIsAskedOnceATick) {
    OnlyPlatform(kPlatformGetirYemek);
    // With no branch rows Getir Yemek is not asked at all, even though an order waits at the
    // relay.
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN");
    AddGetir(400);
    Tick();
    EXPECT_EQ(GetirFetches(), 0u);
    EXPECT_EQ(CountRows(), 0);

    for (const char* code : {"A", "B", "C"})
        conn_.Execute("INSERT INTO TBL_SUBE_MAIN (SUBEKODU, SUBEADI) VALUES (?, ?)",
                      {DbValue::Text(code), DbValue::Text(std::string("Şube ") + code)});
    // Three branches, yet a single list request: the relay answers for the restaurant.
    Tick();
    EXPECT_EQ(GetirFetches(), 1u);
    EXPECT_EQ(CountRows(), 1);
    EXPECT_EQ(Verifies(), 1u);
}

TEST_F(BoardTick, TheOlderSingleKeyStandsForAllPlatformsUntilTheFirstSave) {
    // The older single key holds the last date for every platform until a per-platform key is
    // saved.
    settings_.Write("SETTINGS", "SONSIPARISTARIHI", "05.03.2026 11:30:00");
    OnlyPlatform(kPlatformGetirYemek);
    // At 12:00 an order 45 minutes old reads 11:15, before the key's 11:30, so it is stored
    // without a message and the key is left alone.
    AddGetir(400, 45);  // before the stored time: stored, not new
    Tick();
    EXPECT_EQ(CountRows(), 1);
    EXPECT_EQ(PosMessages(), 0u);
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHI"), "05.03.2026 11:30:00");

    // This one reads 11:50, after 11:30, so it counts as new.
    AddGetir(400, 10);
    Tick();
    EXPECT_EQ(PosMessages(), 1u);
    // The first save clears the single key and writes one key per platform.
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHI"), "");
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIGETIRYEMEK"), "05.03.2026 11:50:00");
    // The platforms without a new order keep the time the single key gave them.
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHITRENDYOLYEMEK"), "05.03.2026 11:30:00");
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIYEMEKSEPETI"), "05.03.2026 11:30:00");
}

TEST_F(BoardTick, UnreadableStoredTimeMeansOneYearBack) {
    // The bound is the year: an order of the day before it is not new, not "since always".
    struct Case {
        int daysOld;
        bool counts;
    } cases[] = {{300, true}, {364, true}, {366, false}};
    OnlyPlatform(kPlatformGetirYemek);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.daysOld);
        // Written again each case, because the previous case's new order may have stored a real
        // date in its place.
        settings_.Write("SETTINGS", "SONSIPARISTARIHIGETIRYEMEK", "dün akşam");
        os_.sentMessages.clear();
        // The clock goes back, the order is made one minute before that time, and the clock
        // returns, so the net clock is unchanged across cases.
        clock_.Advance(std::chrono::hours(-24 * c.daysOld));
        AddGetir(400);
        clock_.Advance(std::chrono::hours(24 * c.daysOld));
        Tick();
        EXPECT_EQ(PosMessages(), c.counts ? 1u : 0u);
    }
}

TEST_F(BoardTick, ScheduledOrdersAndLateStatusesAreStoredButNotNew) {
    OnlyPlatform(kPlatformGetirYemek);
    // A scheduled order and a status-1500 order are stored but neither is new: no message, no date
    // key written, no alert rounds.
    AddGetir(400, 1, /*scheduled=*/true);
    AddGetir(1500, 1);
    Tick();
    EXPECT_EQ(CountRows(), 2);
    EXPECT_EQ(PosMessages(), 0u);
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIGETIRYEMEK"), "");
    board_->Alert().JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 0u);
}

TEST_F(BoardTick, OrdersOutOfTimeOrderOnlyCountWhenLaterThanTheNewestBefore) {
    OnlyPlatform(kPlatformGetirYemek);
    // The orders read 11:55 and 11:40; the stored date keeps the later one even though the earlier
    // one comes second in the reply.
    AddGetir(400, 5);
    AddGetir(400, 20);  // older than the one before it in the same reply
    Tick();
    EXPECT_EQ(CountRows(), 2);
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIGETIRYEMEK"), "05.03.2026 11:55:00");
}

// Both Yemeksepeti orders are made at 12:00 with no clock advance, so their times are the same
// second.
TEST_F(BoardTick, TwoYemekSepetiRowsInOneSecondCountOnceButAreBothAccepted) {
    OnlyPlatform(kPlatformYemekSepeti);
    const std::string first = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    const std::string second = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    Tick();
    // One message for both rows, and each order gets exactly one status.
    EXPECT_EQ(PosMessages(), 1u);
    EXPECT_EQ(settings_.Read("SETTINGS", "SONSIPARISTARIHIYEMEKSEPETI"), "05.03.2026 12:00:00");
    EXPECT_EQ(sim_.YemekSepetiOrder(first)->statuses.size(), 1u);
    EXPECT_EQ(sim_.YemekSepetiOrder(second)->statuses.size(), 1u);

    Tick();  // same rows again: neither new nor accepted twice
    EXPECT_EQ(PosMessages(), 1u);
    // Two status updates in total across both ticks: the second tick accepted nothing again.
    EXPECT_EQ(CountRequests("/YemekSepeti/OrderStatusUpdate"), 2u);
}

TEST_F(BoardTick, FailedYemekSepetiAcceptanceIsLoggedAndTheRowStaysNew) {
    OnlyPlatform(kPlatformYemekSepeti);
    const std::string token = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    // Every acceptance call answers 500; the row is still stored as new and the failure is logged
    // with the order's token.
    sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::Status(500, R"({"errorResponse":"down"})"));
    Tick();
    EXPECT_EQ(PosMessages(), 1u);
    EXPECT_TRUE(LogHas(token + " Order Id li Sipariş Otomatik Kabul Edilirken Hata : Yemek Sepeti"));
}

TEST_F(BoardTick, NewOrdersOfTwoPlatformsInOneTickGiveOneMessageAndOneAlert) {
    // -1 matches no platform, so all three switches are cleared; the next two writes turn Getir
    // Yemek and Trendyol back on and leave Yemeksepeti off.
    OnlyPlatform(-1);
    settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", sim_.Credentials().getirSecretKey);
    settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", sim_.Credentials().trendyolStoreId);
    AddGetir(400);
    sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Tick();
    EXPECT_EQ(CountRows(), 2);
    // Orders of two platforms in one tick still give one POS message and one five-round alert.
    EXPECT_EQ(PosMessages(), 1u);
    board_->Alert().JoinAll();
    EXPECT_EQ(sound_.PlayCount(), 5u);
}

TEST_F(BoardTick, AFailingPlatformDoesNotStopTheOthers) {
    struct Case {
        // Each case fails Getir's order list in its own way and gives the log line the failure
        // must produce.
        const char* name;
        SimFault fault;
        const char* logged;
    } cases[] = {
        {"server error", SimFault::Status(500, R"({"errorResponse":{"message":"bakımda"}})"),
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorMessage : {message:bakımda}]"},
        {"not json", SimFault::NotJson(502),
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorCode : 502]"},
    };
    OnlyPlatform(-1);
    settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", sim_.Credentials().getirSecretKey);
    settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", sim_.Credentials().trendyolStoreId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.ClearFaults();
        logLines_.clear();
        // Each case's Trendyol package is made a minute later so it is new to the tick.
        clock_.Advance(std::chrono::minutes(1));
        sim_.FailPath("/restaurants/orders", c.fault);
        const std::string package = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
        Tick();
        // Trendyol's package is still stored and the tick ends; Getir's failure does not stop the
        // other platforms.
        EXPECT_TRUE(LogHas(c.logged)) << ::testing::PrintToString(logLines_);
        EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, package).RowCount(), 1u);
        EXPECT_FALSE(board_->TickRunning());
    }
}

// The restaurant buttons show this: failing since the first failure of a run, the last
// error, working again after the first good poll.
TEST_F(BoardTick, EachPlatformsHealthFollowsItsLastPoll) {
    OnlyPlatform(-1);
    settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", sim_.Credentials().getirSecretKey);
    settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", sim_.Credentials().trendyolStoreId);
    // Health is only known after a tick polled the platform.
    EXPECT_FALSE(board_->Health(StorePlatform::GetirYemek).polled) << "nothing known before a tick";
    struct Step {
        const char* name;
        bool getirFails;
        bool failing;
        // Index into times of the step whose tick started the current failure run.
        int failingSinceStep;  // which step's time the failure run started at
    } steps[] = {{"first failure", true, true, 0},
                 {"still failing", true, true, 0},
                 {"working again", false, false, -1},
                 {"failing anew", true, true, 3}};
    std::vector<TDateTime> times;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        sim_.ClearFaults();
        if (s.getirFails)
            sim_.FailPath("/restaurants/orders",
                          SimFault::Status(500, R"({"errorResponse":{"message":"bakımda"}})"));
        // Seven minutes between steps makes each step's poll time distinct, so failingSince can be
        // told apart from lastPoll.
        clock_.Advance(std::chrono::minutes(7));
        // Taken before the tick, so lastPoll must equal the time of this step exactly.
        times.push_back(LocalNow(clock_));
        Tick();
        const PlatformHealth& getir = board_->Health(StorePlatform::GetirYemek);
        EXPECT_TRUE(getir.polled);
        EXPECT_EQ(getir.failing, s.failing);
        EXPECT_DOUBLE_EQ(getir.lastPoll, times.back());
        if (s.failing) {
            EXPECT_DOUBLE_EQ(getir.failingSince, times[static_cast<std::size_t>(s.failingSinceStep)]);
            EXPECT_NE(getir.lastError.find("Getir Yemek Sipariş Alımında Hata : "), std::string::npos);
            EXPECT_NE(getir.lastError.find("bakımda"), std::string::npos);
        } else {
            // A good poll clears the last error.
            EXPECT_EQ(getir.lastError, "");
        }
        const PlatformHealth& trendyol = board_->Health(StorePlatform::TrendyolYemek);
        EXPECT_TRUE(trendyol.polled);
        EXPECT_FALSE(trendyol.failing) << "one platform's failure is its own";
        // Yemeksepeti has no switch set here, so it is never polled.
        EXPECT_FALSE(board_->Health(StorePlatform::YemekSepeti).polled) << "not configured, not polled";
    }
}

// A slow platform's poll ends at its bound (the exchange bound of the settings), so the
// platforms after it still get their turn in the same tick; what the cut left unaccepted is
// stored on a later tick, once.
TEST_F(BoardTick, ASlowPlatformsPollEndsAtItsBoundAndTheOthersStillComeIn) {
    OnlyPlatform(-1);
    settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", sim_.Credentials().getirSecretKey);
    settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", sim_.Credentials().trendyolStoreId);
    // A total exchange bound of two seconds per poll.
    settings_.Write("SERVINEK", "HTTPTOTALTIMEOUT", "2");
    std::vector<std::string> getirOrders;
    for (int i = 0; i < 4; ++i) getirOrders.push_back(sim_.GenerateOrder(SimPlatform::GetirYemek));
    const std::string package = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    // Every acceptance step takes 800 ms: four orders would hold the tick for over six seconds.
    sim_.FailPath("/restaurants/OrderStatus", SimFault::Delay(std::chrono::milliseconds(800)));
    // Four orders, each verified and acknowledged at 800 ms a request, take 4 × 2 × 0.8 = 6.4 s,
    // well past the bound.
    sim_.FailPath("/restaurants/OrderReceived", SimFault::Delay(std::chrono::milliseconds(800)));
    Tick();
    EXPECT_TRUE(LogHas(SystemHttpTransport::kPastDeadline)) << ::testing::PrintToString(logLines_);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, package).RowCount(), 1u) << "Trendyol's turn came";
    // Fewer than four Getir rows: the cut left some orders unaccepted and unstored.
    EXPECT_LT(CountRows("PLATFORMTYPE = ?", {DbValue::Int(kPlatformGetirYemek)}), 4);

    // The later tick has the usual bound, so a busy machine cannot cut it too.
    settings_.Write("SERVINEK", "HTTPTOTALTIMEOUT", "60");
    sim_.ClearFaults();
    clock_.Advance(std::chrono::minutes(1));
    Tick();
    // Every order the cut left behind is stored on the later tick, once each.
    for (const std::string& id : getirOrders)
        EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u) << id;
}

// However a platform's poll hangs (its list, its token, an acceptance the journal still owes
// it), the whole poll ends at the one bound and says so once; the platforms after it are
// polled in the same tick.
enum class Hung { GetirList, GetirAcceptanceOwedByTheJournal, YemekSepetiToken };
// One hang: the phase that stops answering and the platform that must show as failing.
struct HangCase {
    const char* name;
    Hung where;
    StorePlatform platform;
};

// Lets the test output name the case instead of printing its bytes.
void PrintTo(const HangCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets up one hang per test parameter before the tick.
class BoardTickHang : public BoardFixture, public ::testing::WithParamInterface<HangCase> {
protected:
    void Hang(Hung where) {
        switch (where) {
            case Hung::GetirList:
                sim_.FailPath("/restaurants/orders", SimFault::Hang());
                break;
            case Hung::GetirAcceptanceOwedByTheJournal: {
                // Fetched by a poll a crash ended before the acceptance was answered.
                sim_.GenerateOrder(SimPlatform::GetirYemek);
                // Fetches the order outside the desk and notes it in the journal as fetched but
                // unanswered, so the desk's next poll owes the relay an acceptance.
                const auto fetched = factory_->GetirYemek(false)->GetOrders();
                ASSERT_TRUE(fetched && fetched->Results().size() == 1u);
                OrderJournal(dir_).Write(*fetched->Results()[0], "", OrderJournal::Stage::Fetched);
                // The owed acceptance then never gets an answer.
                sim_.FailPath("/restaurants/OrderStatus", SimFault::Hang());
                break;
            }
            case Hung::YemekSepetiToken:
                sim_.GenerateOrder(SimPlatform::YemekSepeti);
                // The Yemeksepeti order can only be fetched after a token, and the login never
                // answers.
                sim_.FailPath("/Login", SimFault::Hang());
                break;
        }
    }
};

// The Trendyol package must still be stored after any of the hangs.
TEST_P(BoardTickHang, TheHungPlatformsPollEndsAtTheOneBoundAndTheOthersAreStillPolled) {
    settings_.Write("SERVINEK", "HTTPTOTALTIMEOUT", "2");
    const std::string package = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Hang(GetParam().where);
    Tick();

    std::size_t boundLines = 0;
    for (const std::string& line : logLines_)
        if (line.find(SystemHttpTransport::kPastDeadline) != std::string::npos) ++boundLines;
    // Exactly one line names the missed deadline: the whole poll ends at the one bound and says so
    // once.
    EXPECT_EQ(boundLines, 1u) << ::testing::PrintToString(logLines_);
    for (StorePlatform p : kStorePlatforms) {
        SCOPED_TRACE(static_cast<int>(p));
        const PlatformHealth& health = board_->Health(p);
        EXPECT_TRUE(health.polled);
        // Every platform is polled; only the hung one is failing, and its last error names the
        // deadline.
        EXPECT_EQ(health.failing, p == GetParam().platform);
        if (p == GetParam().platform) {
            EXPECT_THAT(health.lastError, HasSubstr(SystemHttpTransport::kPastDeadline));
        }
    }
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, package).RowCount(), 1u) << "Trendyol's turn came";
}

// Each hang runs as its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(
    Phases, BoardTickHang,
    ::testing::Values(HangCase{"GetirList", Hung::GetirList, StorePlatform::GetirYemek},
                      HangCase{"GetirAcceptanceOwedByTheJournal", Hung::GetirAcceptanceOwedByTheJournal,
                               StorePlatform::GetirYemek},
                      HangCase{"YemekSepetiToken", Hung::YemekSepetiToken, StorePlatform::YemekSepeti}),
    [](const ::testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

// A kill after the relay took a row's acceptance but before the desk's note of it was on disk:
// the next start asks the relay once more (the relay cannot be asked whether it has the row
// accepted), takes the answer ("OK" again, or its "already accepted") as accepted, and never
// sends it a third time.
struct RepeatCase {
    const char* name;
    // An answer forced on the repeated acceptance; empty means the simulator answers as usual.
    std::optional<SimFault> secondAnswer;  // none: the relay's own answer
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

// Yemeksepeti tests that restore the disk to how a kill left it.
class YemekSepetiKilledBeforeTheNote : public BoardFixture,
                                       public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(YemekSepetiKilledBeforeTheNote, IsAcceptedOnceMoreAndThenNever) {
    OnlyPlatform(kPlatformYemekSepeti);
    const std::string token = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    // The settings file is copied before the tick so the tick's newest order date can be undone.
    const fs::path settingsFile = settings_.SettingsFile(), before = dir_ / "before.ini";
    fs::copy_file(settingsFile, before);
    Tick();
    ASSERT_EQ(CountRequests("/YemekSepeti/OrderStatusUpdate", "order_accepted"), 1u);
    const std::string rowId = OrderRow(kPlatformYemekSepeti, token).Value(0, "ID").AsString();
    // What the disk holds after such a kill: neither the note nor the tick's newest order date.
    fs::remove(dir_ / OrderJournal::kFolderName / "yemeksepeti-kabul.json");
    fs::copy_file(before, settingsFile, fs::copy_options::overwrite_existing);
    // The optional fault gives the repeated acceptance the relay's "already accepted" text instead
    // of its usual answer.
    if (GetParam().secondAnswer) sim_.FailPath("/YemekSepeti/OrderStatusUpdate", *GetParam().secondAnswer, 1);

    // Three fresh desks over the same folder, a minute apart, each run one tick.
    for (int start = 0; start < 3; ++start) {
        RenewDesk();
        clock_.Advance(std::chrono::minutes(1));
        Tick();
    }
    // Two acceptances in all: the first tick's and one repeat, never a third.
    EXPECT_EQ(CountRequests("/YemekSepeti/OrderStatusUpdate", "order_accepted"), 2u);
    // The repeated answer, whichever it was, is noted as accepted for that row.
    EXPECT_TRUE(YemekSepetiAcceptance(dir_, clock_).Accepted(rowId));
    EXPECT_FALSE(LogHas("Otomatik Kabul Edilirken")) << ::testing::PrintToString(logLines_);
}

INSTANTIATE_TEST_SUITE_P(
    RelayAnswers, YemekSepetiKilledBeforeTheNote,
    ::testing::Values(RepeatCase{"OkAgain", std::nullopt},
                      RepeatCase{"AlreadyAccepted",
                                 SimFault::Status(200, "Error : Order is already accepted", "text/plain")}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST_F(BoardTick, ADatabaseErrorEndsTheTickButTheTimerRunsAgain) {
    // Renaming the main order table makes the tick's database work fail.
    conn_.Execute("ALTER TABLE TBL_SIPARIS_PLATFORM_MAIN RENAME TO TBL_GONE");
    EXPECT_THROW(Tick(), DbError);
    // The error reaches the caller, yet the running flag is down, so the next tick is not blocked.
    EXPECT_FALSE(board_->TickRunning());
    conn_.Execute("ALTER TABLE TBL_GONE RENAME TO TBL_SIPARIS_PLATFORM_MAIN");
    AddGetir(400);
    Tick();  // the next tick goes on as usual
    EXPECT_EQ(CountRows("PLATFORMTYPE = 4"), 1);
}

TEST_F(BoardTick, SecondOrdersAcceptanceFailsFirstStaysThirdWaitsForTheNextTick) {
    OnlyPlatform(kPlatformGetirYemek);
    // Only branch MRK is kept, so each tick polls Getir Yemek once.
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");  // one Getir poll per tick
    const std::string a = AddGetir(400, 3);
    const std::string b = AddGetir(400, 2);
    const std::string c = AddGetir(400, 1);
    // The forced 400 lands on the second order's verify, per the test's name; a is 11:57, b 11:58,
    // c 11:59.
    sim_.FailPath("/restaurants/OrderStatus", SimFault::Status(400, R"({"errorResponse":"geçersiz"})"), 1, 1);
    Tick();
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, a).RowCount(), 1u);
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, b).RowCount(), 0u);
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, c).RowCount(), 0u);
    EXPECT_EQ(CountRows("1=1"), 1);
    // Every detail row belongs to a stored main row: the failed order left no detail rows behind.
    EXPECT_EQ(
        conn_.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY").Value(0, "N").AsInt(),
        static_cast<std::int64_t>(conn_
                                      .Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY D JOIN "
                                             "TBL_SIPARIS_PLATFORM_MAIN M ON M.ID = D.BELGEID")
                                      .Value(0, "N")
                                      .AsInt()));
    EXPECT_TRUE(LogHas("Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorMessage : geçersiz]"));
    // Because the save failed, nothing of this tick counts as new and the POS is not told.
    EXPECT_EQ(PosMessages(), 0u);  // the save failed: nothing counts as new in this tick

    // The next tick stores b and c and sends one message.
    Tick();
    EXPECT_EQ(CountRows(), 3);
    EXPECT_EQ(PosMessages(), 1u);
}

TEST_F(BoardTick, RecordCountAndStateFiltersShapeTheList) {
    OnlyPlatform(kPlatformGetirYemek);
    AddGetir(400, 3);
    // Status 900 is stored in state 3, outside the default state list.
    AddGetir(900, 2);  // delivered
    AddGetir(400, 1);
    Tick();
    // The default filter lists states 0, 1 and 2, so the delivered order is left off the list.
    EXPECT_EQ(board_->StateList(), "0,1,2");
    EXPECT_EQ(board_->Rows().RowCount(), 2u);

    // With every box unchecked the state list is empty and the list shows all states.
    board_->stateFilter = {false, false, false, false, false};
    EXPECT_EQ(board_->StateList(), "");
    board_->RefreshList();
    EXPECT_EQ(board_->Rows().RowCount(), 3u);  // no box checked: no state filter at all

    // The count limits finished orders only, so the two waiting ones stay and one delivered order
    // is shown.
    board_->EnterRecordCount(1);
    // The count limits finished orders only: the two waiting ones and the newest delivered one.
    EXPECT_EQ(board_->Rows().RowCount(), 3u);
    EXPECT_EQ(settings_.Read("DB", "SERVINEKKAYITSAYISI"), "1");
    // A negative count becomes 100, and 100 is what gets saved.
    board_->EnterRecordCount(-4);
    EXPECT_EQ(board_->RecordCount(), 100);
    EXPECT_EQ(settings_.Read("DB", "SERVINEKKAYITSAYISI"), "100");
}

TEST_F(BoardTick, ATickNeverStartsInsideAnother) {
    // The automatic print window runs a modal loop while the tick's result is taken in, where
    // the timer still fires.
    OnlyPlatform(kPlatformGetirYemek);
    // Getir's PRINT setting together with a printing desk makes the tick call back for the
    // automatic print.
    settings_.Write("GETIRYEMEK", "PRINT", "1");
    RenewDesk(/*printing=*/true);
    int printed = 0;
    AddGetir(400);
    // The callback runs while the tick's result is taken in; the nested Tick stands for the timer
    // firing then and must do nothing.
    Tick([&](const AutoPrint&) {
        ++printed;
        EXPECT_TRUE(board_->TickRunning());
        Tick();  // the timer message arriving meanwhile
    });
    EXPECT_EQ(printed, 1);
    // One list request in total: the nested call fetched nothing.
    EXPECT_EQ(GetirFetches(), 1u);  // this tick's, none from the nested call
    EXPECT_FALSE(board_->TickRunning());
}

// Restaurant opening and closing, and logging, over the plain fixture.
class BoardRestaurants : public BoardFixture {};

TEST_F(BoardRestaurants, StartOpensEveryConfiguredPlatformAndExitClosesThem) {
    // An unreadable record count falls back to 100 when the desk starts.
    settings_.Write("DB", "SERVINEKKAYITSAYISI", "bozuk");
    // Start opens the restaurant on each configured platform and sets each button's tag to 1.
    desk_->Start();
    EXPECT_EQ(board_->RecordCount(), 100);
    for (auto p : {SimPlatform::GetirYemek, SimPlatform::YemekSepeti, SimPlatform::TrendyolYemek})
        EXPECT_TRUE(sim_.RestaurantOpen(p));
    for (auto p : {StorePlatform::GetirYemek, StorePlatform::YemekSepeti, StorePlatform::TrendyolYemek})
        EXPECT_EQ(board_->RestaurantTag(p), 1);

    // Closing sets every platform back to closed and each tag to 0.
    board_->CloseOpenRestaurants();
    for (auto p : {SimPlatform::GetirYemek, SimPlatform::YemekSepeti, SimPlatform::TrendyolYemek})
        EXPECT_FALSE(sim_.RestaurantOpen(p));
    for (auto p : {StorePlatform::GetirYemek, StorePlatform::YemekSepeti, StorePlatform::TrendyolYemek})
        EXPECT_EQ(board_->RestaurantTag(p), 0);
}

TEST_F(BoardRestaurants, AFailedRequestKeepsTheStateAndIsLogged) {
    OnlyPlatform(kPlatformTrendyolYemek);
    // Trendyol's restaurant status path answers 503 with an empty body.
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/restaurants/" +
                      sim_.Credentials().trendyolStoreId + "/status",
                  SimFault::Status(503, "", "text/plain", "Service Unavailable"));
    desk_->Start();
    EXPECT_EQ(board_->RestaurantTag(StorePlatform::TrendyolYemek), 0);
    EXPECT_FALSE(sim_.RestaurantOpen(SimPlatform::TrendyolYemek));
    // The one log line is the failure, naming the code and the reason text; the tag stays 0.
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_THAT(logLines_[0],
                HasSubstr("Trendyol Yemek Dükkan Açılışında Hata : Trendyol Yemek  [ErrorCode : 503] "
                          "[ErrorMessage : Service Unavailable]"));
    // Platforms that are not configured are not touched.
    EXPECT_EQ(board_->RestaurantTag(StorePlatform::GetirYemek), 0);
    // Getir Yemek's switch was cleared, so its restaurant status is never requested.
    EXPECT_EQ(CountRequests("/restaurants/RestaurantStatus"), 0u);

    sim_.ClearFaults();
    // A button click after the fault is cleared opens the restaurant and sets its tag.
    board_->RestaurantButtonClick(StorePlatform::TrendyolYemek);
    EXPECT_EQ(board_->RestaurantTag(StorePlatform::TrendyolYemek), 1);
}

TEST_F(BoardRestaurants, LogLinesGoToTheDailyFileAndTheListeners) {
    board_->Log("Deneme satırı");
    // The file name carries the fake clock's date, and the line is written into the LOGS folder.
    std::ifstream in(dir_ / "LOGS" / "SERVINEKSIPARIS_050320_LOG.TXT", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file gets the line as single bytes ended by CR LF, while listeners get the UTF-8 text
    // with no line end.
    EXPECT_EQ(text, "05.03.2026 12:00:00 -> Deneme sat\xFDr\xFD\r\n");
    EXPECT_EQ(logLines_, std::vector<std::string>{"05.03.2026 12:00:00 -> Deneme satırı"});
}

}  // namespace
}  // namespace od::testing
