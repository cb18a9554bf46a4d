// Orders the platform or its customer cancels after the desk stored them, end to end through
// the simulator and the assembled desk: applied once with the platform's reason, across ticks
// and a restart, and never over what staff already did.
#include <gmock/gmock.h>

#include "desk/DayReport.h"
#include "integration/OrderJournal.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimPlatform;
using ::testing::HasSubstr;

class PlatformCancel : public BoardFixture {
protected:
    // The fixture's own setup must run first, since the two calls after it act on the desk, board
    // and simulator it builds.
    void SetUp() override {
        BoardFixture::SetUp();
        ForgetDeskCancellations();
        OnlyPlatform(kPlatformTrendyolYemek);
    }

    // The row's state, cancel text and courier.
    struct Row {
        // -1 marks "no row": StoredRow returns a default Row when the query does not give exactly
        // one row, so a missing order fails the state checks instead of reading a bad row.
        std::int64_t state = -1;
        std::string reason, courier;
    };
    // Zero or several matching rows both return the default Row (state -1, empty texts).
    Row StoredRow(const std::string& id, int platform = kPlatformTrendyolYemek) {
        const ResultSet r = OrderRow(platform, id);
        if (r.RowCount() != 1) return {};
        return {r.Value(0, "ORDERSTATE").AsInt(), r.Value(0, "CANCELREASON").AsString(),
                r.Value(0, "KURYEADI").AsString()};
    }

    // Requests of the last tick that asked for cancelled packages.
    std::size_t CancellationRequests() {
        // Counts only requests whose packageStatuses query is exactly "Cancelled,UnSupplied";
        // other listings on the same packages path are ignored. The count covers whatever the
        // simulator recorded since its requests were last cleared.
        std::size_t n = 0;
        for (const auto& r :
             sim_.RequestsTo("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages"))
            if (r.QueryParam("packageStatuses") == "Cancelled,UnSupplied") ++n;
        return n;
    }

    // Counts lines, not occurrences: a line holding the text twice counts once.
    std::size_t LogLinesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

// What staff did with the order before the platform's word arrived.
enum class Here { OnTheWay, CancelledHere, DeliveredHere };

// One scenario of the table-driven test below; every case uses a fresh order, so the cases do not
// see each other's rows.
struct Case {
    const char* name;
    Here here;
    int reasonId;  // the platform's; 0 = it gives none
    // The ORDERSTATE expected after the platform's word is read: 4 in every cancelled case, 3 for
    // the delivered one.
    std::int64_t state;
    const char* reason;
    // The courier must survive the cancellation; it is empty only where staff never set one.
    const char* courier;
    // Either 0 or 1, used both as the expected growth of the board's cancellations and of the log
    // lines naming the order, and as the flag for checking the applied entry.
    std::size_t applied;
};

// The first three cases differ only in the platform's reason: 604 gives the customer text, 0 the
// plain platform text, and 999 the plain text with the number added. The CancelledHere case never
// sends its reasonId, because no platform cancellation is made for it.
const Case kCases[] = {
    {"CustomerCancelsOnTheWay", Here::OnTheWay, 604, 4, "Müşteri iptal talep etti", "Ali Kurye", 1},
    {"PlatformGivesNoReason", Here::OnTheWay, 0, 4, "Platform iptal etti", "Ali Kurye", 1},
    {"UnknownReasonIsNamed", Here::OnTheWay, 999, 4, "Platform iptal etti (neden 999)", "Ali Kurye", 1},
    // The desk's own cancellation comes back as unsupplied: its reason stays, nothing is applied.
    {"CancelledHereFirst", Here::CancelledHere, 0, 4, "Mağaza kapalı", "", 0},
    {"DeliveredHere", Here::DeliveredHere, 604, 3, "", "Ali Kurye", 0},
};

TEST_F(PlatformCancel, AppliedOnceWithTheReasonAcrossTicksAndARestart) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
        Tick();
        // The first tick stores the order in state 1 and the simulator shows it as Picking; every
        // case builds on these two preconditions.
        ASSERT_EQ(StoredRow(id).state, 1);
        ASSERT_EQ(sim_.TrendyolStatus(id), "Picking");

        // The client acts as staff would, changing the order's state before the platform cancels
        // it.
        auto client = factory_->TrendyolYemek();
        switch (c.here) {
            case Here::OnTheWay:
                // The qualified call reaches TSiparisEntegrasyon's ChangeStatus rather than the
                // client's own, unlike the cancellation branch below.
                client->TSiparisEntegrasyon::ChangeStatus(
                    kPlatformTrendyolYemek, id, "", TSiparisDurumu::stYolaCikti, "", "Ali Kurye", "", "", "");
                break;
            case Here::CancelledHere: {
                // Goes through the client's own ChangeStatus with reason "622" and a text; the
                // simulator then shows the package as UnSupplied, which the desk's cancellation
                // listing also asks for.
                const auto r =
                    client->ChangeStatus(kPlatformTrendyolYemek, id, "", TSiparisDurumu::stIptalEdildi, "",
                                         "", "622", "Mağaza kapalı", "");
                ASSERT_TRUE(r && r->ErrorMessage.empty());
                ASSERT_EQ(sim_.TrendyolStatus(id), "UnSupplied");
                break;
            }
            case Here::DeliveredHere:
                client->TSiparisEntegrasyon::ChangeStatus(kPlatformTrendyolYemek, id, "",
                                                          TSiparisDurumu::stTeslimEdildi, "", "Ali Kurye", "",
                                                          "", "");
                break;
        }
        // For CancelledHere, the only cancellation the platform lists is the desk's own one coming
        // back, so none is added.
        if (c.here != Here::CancelledHere) {
            ASSERT_TRUE(sim_.CancelTrendyolPackage(id, c.reasonId));
        }

        // Both baselines are taken just before the tick, so the checks below measure only that
        // tick.
        const std::size_t before = board_->Cancellations().size();
        const std::size_t linesBefore = LogLinesWith("siparişi " + id);
        Tick();
        Row row = StoredRow(id);
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.reason, c.reason);
        EXPECT_EQ(row.courier, c.courier) << "the courier stays";
        // ASSERT rather than EXPECT, because back() below needs the entry to exist.
        ASSERT_EQ(board_->Cancellations().size(), before + c.applied);
        if (c.applied == 1) {
            const AppliedCancellation& a = board_->Cancellations().back();
            EXPECT_EQ(a.orderId, id);
            EXPECT_EQ(a.reason, c.reason);
            EXPECT_EQ(a.platformType, kPlatformTrendyolYemek);
            // The line a person reads names the platform and the order id.
            EXPECT_THAT(a.Line(), HasSubstr("Trendyol Yemek siparişi " + id));
        }
        // Exactly `applied` new log lines mention the order: one when a cancellation is applied,
        // none otherwise.
        EXPECT_EQ(LogLinesWith("siparişi " + id), linesBefore + c.applied);

        // Seen again on the next tick and after a restart: nothing changes twice.
        Tick();
        // RenewDesk gives a desk whose board starts empty, so the check below asks that the
        // restarted desk applies nothing, not that a count stays unchanged. Clearing the requests
        // keeps only the last tick's requests for the count at the end.
        RenewDesk();
        sim_.ClearRequests();
        Tick();
        // An empty board here means the restart did not apply the same cancellation again.
        EXPECT_TRUE(board_->Cancellations().empty());
        EXPECT_EQ(LogLinesWith("siparişi " + id), linesBefore + c.applied);
        row = StoredRow(id);
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.reason, c.reason);
        // With no stored order left open the platform is not asked.
        EXPECT_EQ(CancellationRequests(), 0u);
    }
}

// The demo's random cancellations reach the desk like a customer's.
TEST_F(PlatformCancel, SimulatorCancelsAcceptedPackagesLater) {
    // At 100 percent the cancellation is certain, so the test checks only when it comes.
    sim_.SetCancelPercent(100);
    const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Tick();
    ASSERT_EQ(sim_.TrendyolStatus(id), "Picking");
    // Drains earlier simulator events so that the later check sees only the cancellation.
    sim_.TakeEvents();
    sim_.Tick();
    EXPECT_EQ(sim_.TrendyolStatus(id), "Picking") << "not at once";
    // Nine minutes on the test clock is enough for the simulator to cancel; the test does not pin
    // the exact delay.
    clock_.Advance(std::chrono::minutes(9));
    sim_.Tick();
    ASSERT_EQ(sim_.TrendyolStatus(id), "Cancelled");
    const auto events = sim_.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_THAT(events[0].Line(), HasSubstr("trendyol order " + id + " cancelled by the platform"));
    // A desk tick then stores the cancellation with the same customer text as reason 604 in the
    // first test.
    Tick();
    EXPECT_EQ(StoredRow(id).state, 4);
    EXPECT_EQ(StoredRow(id).reason, "Müşteri iptal talep etti");
}

// The desk's printer as far as the journal sees it: a kitchen print that reaches a printer
// marks the order as on paper, a printed cancellation ticket ends its note.
class JournalingPrinter final : public ITicketPrinter {
public:
    // Keeps a reference to `calls`, so that vector must outlive the printer; the test declares it
    // first.
    JournalingPrinter(fs::path folder, std::vector<std::string>& calls)
        : folder_(std::move(folder)), calls_(calls) {}
    bool kitchenReachesPrinter = true;
    void PrintOrder(const std::string&, const std::string&) override {}
    // Each kitchen print opens the journal afresh and records either a finished kitchen print or a
    // failure with its text. The cancellation ticket the test expects depends on these notes.
    void PrintKitchenGroups(const std::string& id, const std::string&, bool) override {
        calls_.push_back("kitchen " + id);
        OrderJournal journal(folder_);
        if (kitchenReachesPrinter) {
            journal.PrintDone(std::stoi(id));
            journal.NoteKitchenPrinted(std::stoi(id));
        } else {
            journal.NotePrintFailed(std::stoi(id), "kağıt yok");
        }
    }
    void PreviewOrder(const std::string&, const std::string&) override {}
    void OpenDesigner(TicketTemplate, const std::string&, const std::string&) override {}
    // Records the call, then marks the ticket as printed in the journal, which the later ticks and
    // the restart rely on to print nothing more.
    void PrintCancelTicket(const OrderJournal::CancelTicket& t) override {
        calls_.push_back("cancel " + t.Key());
        OrderJournal(folder_).CancelTicketPrinted(t.Key());
    }
    void PrintOwedCancelTickets(const std::string&, const std::string&) override {}

private:
    fs::path folder_;
    std::vector<std::string>& calls_;
};

// The kitchen hears of a cancellation on paper once, after the tick's new tickets, and only
// when it had the order on paper from the platform's automatic printing.
TEST_F(PlatformCancel, TheKitchenGetsOneCancelTicketOnlyForOrdersItHadOnPaper) {
    std::vector<std::string> calls;
    JournalingPrinter printer(dir_, calls);
    // The old desk is reset before the new one is built, and board_ is re-pointed, because the old
    // board goes with the old desk. With printing off, the desk gets no printer at all.
    const auto renew = [&](bool printing) {
        desk_.reset();
        desk_ = std::make_unique<Desk>(DeskParts{settings_, conn_, clock_, os_, sound_, log_, *factory_},
                                       SameThread{},
                                       DeskPrinting{nullptr, nullptr, printing ? &printer : nullptr});
        board_ = &desk_->Board();
    };
    const struct {
        const char* name;
        bool printing;        // the window program's desk; deskctl prints nothing
        const char* print;    // the platform's PRINT setting
        bool reachesPrinter;  // its kitchen tickets came out
        bool byHand;          // staff printed them from the order window
        // Whether a cancellation ticket is expected. Per the table, only where the desk has the
        // printer, PRINT is "1" and the kitchen has the order on paper, automatically or by hand;
        // AutomaticPrintingOff expects none even though staff printed by hand.
        bool ticket;
    } cases[] = {
        {"PrintedAutomatically", true, "1", true, false, true},
        {"AutomaticPrintFailed", true, "1", false, false, false},
        {"PrintedByHandAfterAFailure", true, "1", false, true, true},
        {"AutomaticPrintingOff", true, "0", false, true, false},
        {"DeskWithoutPrinter", false, "1", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the desk is rebuilt, so the new desk is made after the setting changes.
        settings_.Write("TRENDYOLYEMEK", "PRINT", c.print);
        renew(c.printing);
        // Set after renew on the same printer object, which outlives every desk built in the loop.
        printer.kitchenReachesPrinter = c.reachesPrinter;
        const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
        Tick();
        // The journal is keyed by the row's ID column, not by the platform's order id; the
        // expected ticket key is that ID followed by "-iptal".
        const std::string row = OrderRow(kPlatformTrendyolYemek, id).Value(0, "ID").AsString();
        // A print by hand is a journal note written directly, without any printer call.
        if (c.byHand) OrderJournal(dir_).NoteKitchenPrinted(std::stoi(row));
        ASSERT_TRUE(sim_.CancelTrendyolPackage(id, 604));
        // A second new order arrives in the same tick as the cancellation, so the expected calls
        // also fix their order: the new kitchen print first, then the cancellation ticket.
        const std::string next = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
        // Cleared after the first tick, so `expected` covers only the tick that sees the
        // cancellation.
        calls.clear();
        Tick();
        ASSERT_EQ(board_->Cancellations().size(), 1u) << "the banner shows it either way";
        const std::string nextRow = OrderRow(kPlatformTrendyolYemek, next).Value(0, "ID").AsString();
        std::vector<std::string> expected;
        if (c.printing && std::string(c.print) == "1") expected.push_back("kitchen " + nextRow);
        if (c.ticket) expected.push_back("cancel " + row + "-iptal");
        // On a mismatch, the captured log lines are printed alongside it.
        EXPECT_EQ(calls, expected) << ::testing::PrintToString(logLines_);

        // Seen again, and a fresh start of the desk: nothing more.
        calls.clear();
        Tick();
        renew(c.printing);
        // Unlike renew alone, this also runs Start on the fresh desk, so whatever it does at
        // startup must print no ticket either.
        desk_->Start();
        Tick();
        EXPECT_EQ(calls, std::vector<std::string>{});
    }
}

// A platform that cannot list its cancellations fails that poll; the order waits for a later one.
TEST_F(PlatformCancel, AFailedListingIsLoggedAndTriedAgain) {
    const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Tick();
    ASSERT_TRUE(sim_.CancelTrendyolPackage(id));
    // The test relies on this fault failing only the first tick's cancellation listing, since the
    // next tick succeeds and applies the cancellation.
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages",
                  sim::SimFault::Status(503, R"({"message":"servis kapalı"})"), 1, 0, "Cancelled");
    Tick();
    // After the failed poll the order stays in state 1.
    EXPECT_EQ(StoredRow(id).state, 1);
    EXPECT_TRUE(LogHas("İptaller okunamadı"));
    EXPECT_TRUE(board_->Health(StorePlatform::TrendyolYemek).failing);
    Tick();
    EXPECT_EQ(StoredRow(id).state, 4);
    EXPECT_FALSE(board_->Health(StorePlatform::TrendyolYemek).failing);
}

// Getir Yemek's relay lists the orders cancelled by the customer (1500) or by Getir (1600).
class GetirCancel : public PlatformCancel {
protected:
    // The settings move these tests from Trendyol Yemek to Getir Yemek, which uses the simulator's
    // secret key.
    void SetUp() override {
        PlatformCancel::SetUp();
        settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", "");
        settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", sim_.Credentials().getirSecretKey);
    }
    // Counts every request to the list path since the simulator's requests were last cleared.
    std::size_t CancelledListRequests() { return sim_.RequestsTo("/restaurants/CancelledOrders").size(); }
};

TEST_F(GetirCancel, AppliedOnceWithTheReasonAcrossTicksAndARestart) {
    // A status of 0 means the relay cancels nothing. An empty note gives the plain platform text
    // in place of the relay's.
    const struct {
        const char* name;
        Here here;
        int status;  // the relay's cancellation
        const char* note;
        std::int64_t state;
        const char* reason;
        std::size_t applied;
    } cases[] = {
        {"CustomerCancels", Here::OnTheWay, 1500, "Müşteri vazgeçti", 4, "Müşteri vazgeçti", 1},
        {"GetirCancelsWithoutNote", Here::OnTheWay, 1600, "", 4, "Platform iptal etti", 1},
        {"CancelledHereFirst", Here::CancelledHere, 0, "", 4, "Ürün kalmadı", 0},
        {"DeliveredHere", Here::DeliveredHere, 1500, "", 3, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
        Tick();
        ASSERT_EQ(StoredRow(id, kPlatformGetirYemek).state, 1);
        auto client = factory_->GetirYemek(false);
        switch (c.here) {
            case Here::OnTheWay:
                client->TSiparisEntegrasyon::ChangeStatus(
                    kPlatformGetirYemek, id, "", TSiparisDurumu::stYolaCikti, "", "Ali Kurye", "", "", "");
                break;
            case Here::CancelledHere: {
                // Uses the second reason the client offers, so the list must hold at least two.
                // The CancelledHere case expects that reason's message to be the stored cancel
                // text.
                const auto reasons = client->CancelReasons(id);
                ASSERT_TRUE(reasons && reasons->Results().size() > 1);
                const TCancelReason& reason = *reasons->Results()[1];
                const auto r =
                    client->ChangeStatus(kPlatformGetirYemek, id, "", TSiparisDurumu::stIptalEdildi, "", "",
                                         reason.Id(), reason.Message(), "");
                ASSERT_TRUE(r && r->ErrorMessage.empty()) << (r ? r->ErrorMessage : "");
                break;
            }
            case Here::DeliveredHere:
                client->TSiparisEntegrasyon::ChangeStatus(
                    kPlatformGetirYemek, id, "", TSiparisDurumu::stTeslimEdildi, "", "Ali Kurye", "", "", "");
                break;
        }
        // Only cases with a relay status cancel on Getir's side.
        if (c.status != 0) {
            ASSERT_TRUE(sim_.CancelGetirOrder(id, c.status, c.note));
        }

        const std::size_t before = board_->Cancellations().size();
        Tick();
        EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).state, c.state);
        EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).reason, c.reason);
        ASSERT_EQ(board_->Cancellations().size(), before + c.applied);
        if (c.applied == 1) {
            EXPECT_EQ(board_->Cancellations().back().orderId, id);
        }
        Tick();
        RenewDesk();
        sim_.ClearRequests();
        Tick();
        EXPECT_TRUE(board_->Cancellations().empty());
        // Compared with the absolute count rather than a baseline, because each case's id is new
        // and no earlier line mentions it.
        EXPECT_EQ(LogLinesWith("siparişi " + id), c.applied);
        EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).state, c.state);
        EXPECT_EQ(CancelledListRequests(), 0u) << "no stored order left open to it";
    }
}

// A relay from before the cancelled-order list answers 404: said once, not asked again until
// the desk starts anew.
TEST_F(GetirCancel, ARelayWithoutTheListIsAskedAgainOnlyAfterARestart) {
    // With the list not offered, the relay answers that request with 404.
    sim_.SetGetirCancelledListOffered(false);
    const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
    Tick();
    ASSERT_TRUE(sim_.CancelGetirOrder(id, 1500, "Müşteri vazgeçti"));
    // Three ticks, yet only one request: the desk remembers the missing list.
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(CancelledListRequests(), 1u);
    EXPECT_EQ(LogLinesWith("iptal edilen siparişler listesini sunmuyor"), 1u);
    EXPECT_FALSE(board_->Health(StorePlatform::GetirYemek).failing) << "the orders still come in";
    // With no list, the cancellation is not seen and the order stays in state 1.
    EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).state, 1);

    // Even once the list is offered again, the running desk does not ask for it.
    sim_.SetGetirCancelledListOffered(true);
    Tick();
    EXPECT_EQ(CancelledListRequests(), 1u);
    RenewDesk();
    Tick();
    // Only the restarted desk asks again. The count reaches 2 because the requests were never
    // cleared.
    EXPECT_EQ(CancelledListRequests(), 2u);
    EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).state, 4);
    EXPECT_EQ(StoredRow(id, kPlatformGetirYemek).reason, "Müşteri vazgeçti");
}

// Yemeksepeti rows are cancelled by the other side in the POS database itself: a row the desk
// saw open and now reads cancelled is reported once, unless the desk cancelled it.
class YemekSepetiCancel : public PlatformCancel {
protected:
    void SetUp() override {
        PlatformCancel::SetUp();
        settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", "");
        // Points the Yemeksepeti client at the simulator's API.
        settings_.Write("YEMEKSEPETI", "APIURL", sim_.YemekSepetiApiUrl());
    }
    // Writes the row directly, as the other side would in the POS database; Yemeksepeti rows are
    // selected by PLATFORMTYPE 0 and by the token stored as ORDERID.
    void SetState(const std::string& token, int state) {
        conn_.Execute(
            "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = ? WHERE PLATFORMTYPE = 0 AND ORDERID = ?",
            {DbValue::Int(state), DbValue::Text(token)});
    }
};

TEST_F(YemekSepetiCancel, ARowTheOtherSideCancelledIsReportedOnce) {
    enum class By { OtherSide, ThisDesk, OtherSideBeforeFirstLook };
    const struct {
        const char* name;
        int before;  // the state the desk saw
        By by;
        std::size_t reported;
        const char* written;  // the cancel text the other side wrote with its change ("" none)
        const char* reason;   // the row's cancel text afterwards
    } cases[] = {
        {"PreparingCancelledThere", 1, By::OtherSide, 1, "", "Platform iptal etti"},
        {"WaitingCancelledThere", 0, By::OtherSide, 1, "", "Platform iptal etti"},
        {"DeliveredCancelledThere", 3, By::OtherSide, 1, "", "Platform iptal etti"},
        {"CancelledThereWithItsOwnText", 1, By::OtherSide, 1, "Restoran kapalı", "Restoran kapalı"},
        {"CancelledByStaffHere", 1, By::ThisDesk, 0, "", "KAPALI"},
        {"AlreadyCancelledWhenFirstSeen", 1, By::OtherSideBeforeFirstLook, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = sim_.GenerateOrder(SimPlatform::YemekSepeti);
        // Cancelled before the desk's first tick, so its first look already finds state 4 and
        // nothing is reported.
        if (c.by == By::OtherSideBeforeFirstLook) SetState(token, 4);
        Tick();
        // The first tick stores what the desk saw; the second tick sees `before`, so the later
        // change to 4 is a change the desk watched happen. This includes 3 (delivered), which is
        // still reported.
        if (c.by != By::OtherSideBeforeFirstLook) SetState(token, c.before);
        Tick();
        const std::size_t before = board_->Cancellations().size();
        if (c.by == By::ThisDesk) {
            auto client = factory_->YemekSepeti(sim_.YemekSepetiApiUrl());
            const auto r =
                client->ChangeStatus(kPlatformYemekSepeti, sim_.YemekSepetiOrder(token)->code, token,
                                     TSiparisDurumu::stIptalEdildi, "", "", "CLOSED", "KAPALI", "");
            ASSERT_TRUE(r && r->ErrorMessage.empty()) << (r ? r->ErrorMessage : "");
        } else if (c.by == By::OtherSide) {
            SetState(token, 4);
            // Writes only the cancel text, with no platform filter; an empty string means the
            // other side wrote no text.
            conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CANCELREASON = ? WHERE ORDERID = ?",
                          {DbValue::Text(c.written), DbValue::Text(token)});
        }
        // Two ticks, so the report must stay at one even though the cancelled row is read twice.
        Tick();
        Tick();
        ASSERT_EQ(board_->Cancellations().size(), before + c.reported);
        if (c.reported == 1) {
            const AppliedCancellation& a = board_->Cancellations().back();
            EXPECT_EQ(a.orderId, token);
            EXPECT_EQ(a.platformType, kPlatformYemekSepeti);
            EXPECT_THAT(a.Line(), HasSubstr("Yemeksepeti siparişi " + token));
        }
        EXPECT_EQ(LogLinesWith("siparişi " + token), c.reported);
        EXPECT_EQ(StoredRow(token, kPlatformYemekSepeti).state, 4);
        // The desk fills in the platform text only when the other side left the cancel text empty;
        // its own text, or staff's "KAPALI", is kept.
        EXPECT_EQ(StoredRow(token, kPlatformYemekSepeti).reason, c.reason);
        // A restart sees the row cancelled from its first look: nothing to report.
        RenewDesk();
        Tick();
        EXPECT_TRUE(board_->Cancellations().empty());
    }
}

// The day report tells the other side's cancellations from staff's, whatever text either wrote.
TEST_F(YemekSepetiCancel, TheDayReportCountsWhoCancelled) {
    enum class By { OtherSide, ThisDesk };
    const struct {
        const char* name;
        By by;
        const char* written;
        int byPlatform, byRestaurant;
    } cases[] = {
        {"OtherSideWithoutText", By::OtherSide, "", 1, 0},
        {"OtherSideWithItsOwnText", By::OtherSide, "Restoran kapalı", 1, 0},
        {"StaffHere", By::ThisDesk, "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds to the same database, so the counts are taken as differences from this
        // snapshot.
        const DayReport dayBefore = BuildDayReport(conn_, BusinessDayOf(LocalNow(clock_), 5), 5);
        const std::string token = sim_.GenerateOrder(SimPlatform::YemekSepeti);
        Tick();
        SetState(token, 1);
        Tick();
        if (c.by == By::ThisDesk) {
            auto client = factory_->YemekSepeti(sim_.YemekSepetiApiUrl());
            const auto r =
                client->ChangeStatus(kPlatformYemekSepeti, sim_.YemekSepetiOrder(token)->code, token,
                                     TSiparisDurumu::stIptalEdildi, "", "", "CLOSED", "KAPALI", "");
            ASSERT_TRUE(r && r->ErrorMessage.empty()) << (r ? r->ErrorMessage : "");
        } else {
            SetState(token, 4);
            conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CANCELREASON = ? WHERE ORDERID = ?",
                          {DbValue::Text(c.written), DbValue::Text(token)});
        }
        // One tick after the change is enough for the report's counts.
        Tick();
        const DayReport day = BuildDayReport(conn_, BusinessDayOf(LocalNow(clock_), 5), 5);
        // The split follows who cancelled: a cancel text written by the other side still counts as
        // the platform's cancellation, and staff's cancellation counts as the restaurant's.
        EXPECT_EQ(day.total.cancelledByPlatform - dayBefore.total.cancelledByPlatform, c.byPlatform);
        EXPECT_EQ(day.total.cancelledByRestaurant - dayBefore.total.cancelledByRestaurant, c.byRestaurant);
    }
}

}  // namespace
}  // namespace od::testing
