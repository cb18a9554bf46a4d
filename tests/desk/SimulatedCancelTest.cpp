// The simulator's own later word, end to end through the assembled desk with all three
// platforms on: its random cancellations applied once with their reasons, and orders the
// platform cancels while the desk's acceptance answer was lost and the order waits in the
// journal.
#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "integration/OrderJournal.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using ::testing::HasSubstr;

class SimulatedCancel : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        ForgetDeskCancellations();
    }

    // The row's state and cancel text; state -1 when it is not stored.
    std::pair<std::int64_t, std::string> Stored(int platform, const std::string& id) {
        const ResultSet r = OrderRow(platform, id);
        if (r.RowCount() != 1) return {-1, ""};
        return {r.Value(0, "ORDERSTATE").AsInt(), r.Value(0, "CANCELREASON").AsString()};
    }

    std::size_t LogLinesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

struct Platform {
    const char* name;
    SimPlatform sim;
    int type;
    const char* reason;  // the reason the desk applies; nullptr: the note the simulator logged
    // The row carries it as its cancel text (Yemeksepeti rows: unless the other side wrote one).
    bool storedAsText;
};

const Platform kPlatforms[] = {
    {"getir", SimPlatform::GetirYemek, kPlatformGetirYemek, nullptr, true},
    {"trendyol", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, "Müşteri iptal talep etti", true},
    {"yemeksepeti", SimPlatform::YemekSepeti, kPlatformYemekSepeti, "Platform iptal etti", true},
};

TEST_F(SimulatedCancel, RandomCancellationsOnAllPlatformsAreAppliedOnceAcrossTicksAndARestart) {
    sim_.SetCancelPercent(100, 5);
    std::map<int, std::string> ids;
    for (const Platform& p : kPlatforms) ids[p.type] = sim_.GenerateOrder(p.sim);
    Tick();
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const std::int64_t state = Stored(p.type, ids[p.type]).first;
        EXPECT_TRUE(state == 0 || state == 1) << state;
    }

    sim_.TakeEvents();
    clock_.Advance(std::chrono::minutes(9));
    sim_.Tick();
    std::map<std::string, std::string> said;  // order id -> the simulator's line about it
    for (const auto& e : sim_.TakeEvents()) said[e.orderId] = e.Line();
    Tick();
    ASSERT_EQ(board_->Cancellations().size(), std::size(kPlatforms));
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const std::string& id = ids[p.type];
        ASSERT_THAT(said[id], HasSubstr(" cancelled by "));
        const auto applied = std::find_if(board_->Cancellations().begin(), board_->Cancellations().end(),
                                          [&](const AppliedCancellation& a) { return a.orderId == id; });
        ASSERT_NE(applied, board_->Cancellations().end());
        EXPECT_EQ(applied->platformType, p.type);
        if (p.reason) {
            EXPECT_EQ(applied->reason, p.reason);
        } else {
            EXPECT_THAT(said[id], HasSubstr("(" + applied->reason + ")"));
        }
        const auto [state, text] = Stored(p.type, id);
        EXPECT_EQ(state, 4);
        if (p.storedAsText) {
            EXPECT_EQ(text, applied->reason);
        }
        EXPECT_EQ(LogLinesWith("siparişi " + id), 1u);
    }

    Tick();
    EXPECT_EQ(board_->Cancellations().size(), std::size(kPlatforms));
    RenewDesk();
    Tick();
    Tick();
    EXPECT_TRUE(board_->Cancellations().empty());
    for (const Platform& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Stored(p.type, ids[p.type]).first, 4);
        EXPECT_EQ(LogLinesWith("siparişi " + ids[p.type]), 1u) << "applied once";
    }
}

// The platform took the acceptance but its answer never arrived: the order waits in the
// journal, and the platform cancels it meanwhile. The kitchen must never see it as being
// prepared.
TEST_F(SimulatedCancel, AnOrderCancelledWhileItsAcceptanceAnswerWasLostIsNeverLeftPreparing) {
    enum class When { BeforeTheNextTick, AfterAnotherLostAnswer, AcrossARestart };
    const struct {
        const char* name;
        SimPlatform platform;
        int type;
        SimFault fault;
        When when;
    } cases[] = {
        {"getir cut", SimPlatform::GetirYemek, kPlatformGetirYemek, SimFault::CutShort(),
         When::BeforeTheNextTick},
        {"getir 500 after processing", SimPlatform::GetirYemek, kPlatformGetirYemek,
         SimFault::AfterProcessing(SimFault::Status(500)), When::AfterAnotherLostAnswer},
        {"getir restart", SimPlatform::GetirYemek, kPlatformGetirYemek, SimFault::CutShort(),
         When::AcrossARestart},
        {"trendyol cut", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, SimFault::CutShort(),
         When::BeforeTheNextTick},
        {"trendyol 500 after processing", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek,
         SimFault::AfterProcessing(SimFault::Status(500)), When::AfterAnotherLostAnswer},
        {"trendyol restart", SimPlatform::TrendyolYemek, kPlatformTrendyolYemek, SimFault::CutShort(),
         When::AcrossARestart},
    };
    const OrderJournal journal(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = sim_.GenerateOrder(c.platform);
        const int lost = c.when == When::AfterAnotherLostAnswer ? 2 : 1;
        if (c.platform == SimPlatform::GetirYemek)
            sim_.FailWhere({"/restaurants/OrderStatus", "", "orderAction", {"verify"}}, c.fault, lost);
        else
            sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked",
                          c.fault, lost);
        Tick();
        ASSERT_EQ(Stored(c.type, id).first, -1);
        ASSERT_TRUE(journal.Has(c.type, id));
        if (c.platform == SimPlatform::GetirYemek)
            ASSERT_EQ(sim_.GetirStatus(id), 500) << "the platform took the acceptance";
        else
            ASSERT_EQ(sim_.TrendyolStatus(id), "Picking") << "the platform took the acceptance";
        if (c.when == When::AfterAnotherLostAnswer) {
            Tick();
            ASSERT_EQ(Stored(c.type, id).first, -1);
            ASSERT_TRUE(journal.Has(c.type, id));
        }

        if (c.platform == SimPlatform::GetirYemek)
            ASSERT_TRUE(sim_.CancelGetirOrder(id, 1500, "Müşteri vazgeçti"));
        else
            ASSERT_TRUE(sim_.CancelTrendyolPackage(id, 604));
        if (c.when == When::AcrossARestart) RenewDesk();
        for (int tick = 0; tick < 3; ++tick) {
            SCOPED_TRACE(tick);
            Tick();
            const std::int64_t state = Stored(c.type, id).first;
            EXPECT_TRUE(state == -1 || state == 4) << "state " << state;
        }
        EXPECT_FALSE(journal.Has(c.type, id)) << "settled, not asked about forever";
        sim_.ClearFaults();
    }
}

// A desk restarted after the platform's word still marks the rows and shows staff what they
// have not acknowledged; what they acknowledged stays acknowledged.
TEST_F(SimulatedCancel, ARestartedDeskKeepsTheMarksAndTheUnacknowledgedBanner) {
    OnlyPlatform(kPlatformTrendyolYemek);
    RenewDesk();
    const std::string kept = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::string seen = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    const std::string split = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    Tick();
    ASSERT_TRUE(sim_.CancelTrendyolPackage(kept, 604));
    ASSERT_TRUE(sim_.CancelTrendyolPackage(seen, 622));
    const auto replaced = sim_.SplitTrendyolPackage(split, 0, 1);
    ASSERT_TRUE(replaced);
    clock_.Advance(std::chrono::seconds(10));
    Tick();
    ASSERT_EQ(board_->Cancellations().size(), 3u);
    const auto rowOf = [&](const std::string& id) {
        return static_cast<int>(OrderRow(kPlatformTrendyolYemek, id).Value(0, "ID").AsInt());
    };
    board_->Acknowledge(rowOf(seen));

    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        RenewDesk();
        board_->LoadCancellations();
        board_->LoadCancellations();  // a second look adds nothing
        ASSERT_EQ(board_->Cancellations().size(), 3u);
        ASSERT_NE(board_->PlatformCancellation(rowOf(kept)), nullptr);
        EXPECT_EQ(board_->PlatformCancellation(rowOf(kept))->reason, "Müşteri iptal talep etti");
        EXPECT_NE(board_->PlatformCancellation(rowOf(seen)), nullptr);
        EXPECT_EQ(board_->PlatformCancellation(rowOf(*replaced)), nullptr) << "changed, not cancelled";
        std::set<int> open;
        for (const auto& c : board_->Unacknowledged()) open.insert(c.siparisId);
        EXPECT_EQ(open, (std::set<int>{rowOf(kept), rowOf(*replaced)}));
        Tick();
        EXPECT_EQ(board_->Cancellations().size(), 3u) << "nothing applied again";
    }
}

// The printing desk's side of the kitchen: what the recording printer was asked to print
// automatically went out, as the desk's own printer notes it.
class PrintingDesk : public SimulatedCancel {
protected:
    void SetUp() override {
        SimulatedCancel::SetUp();
        for (const char* section : {"GETIRYEMEK", "TRENDYOLYEMEK", "YEMEKSEPETI"})
            settings_.Write(section, "PRINT", "1");
        RenewDesk(true);
    }

    // One tick; the tickets it printed are noted as printed, as the desk's own printer does.
    void PrintingTick() {
        Tick();
        for (; seenCalls_ < printer_.calls.size(); ++seenCalls_) {
            const std::string& call = printer_.calls[seenCalls_];
            if (call.rfind("auto kitchen ", 0) == 0)
                OrderJournal(dir_).NoteKitchenPrinted(std::stoi(call.substr(13)));
            if (call.rfind("cancel ", 0) == 0) OrderJournal(dir_).CancelTicketPrinted(call.substr(7));
        }
    }

    std::vector<std::string> CancelTicketsPrinted() const {
        std::vector<std::string> keys;
        for (const auto& call : printer_.calls)
            if (call.rfind("cancel ", 0) == 0) keys.push_back(call.substr(7));
        return keys;
    }

    std::size_t seenCalls_ = 0;
};

// The platform takes a burger off a three-burger order: one order stays, with the remaining
// lines, and the kitchen gets one change ticket; the old package's cancellation, listed later,
// does not cancel the order.
TEST_F(PrintingDesk, ASplitTrendyolPackageStaysOneOrderWithOneChangeTicket) {
    OnlyPlatform(kPlatformTrendyolYemek);
    RenewDesk(true);
    const std::string first = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    PrintingTick();
    const ResultSet before = OrderRow(kPlatformTrendyolYemek, first);
    ASSERT_EQ(before.RowCount(), 1u);
    const int row = static_cast<int>(before.Value(0, "ID").AsInt());
    ASSERT_TRUE(OrderJournal(dir_).KitchenPrinted(row));
    const auto linesBefore = ReadTicketLines(conn_, row);
    ASSERT_FALSE(linesBefore.empty());
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 2, KURYEADI = 'Veli' WHERE ID = ?",
                  {DbValue::Int(row)});

    const auto second = sim_.SplitTrendyolPackage(first, 0, 1);
    ASSERT_TRUE(second);
    clock_.Advance(std::chrono::seconds(10));
    PrintingTick();

    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, first).RowCount(), 0u);
    const ResultSet after = OrderRow(kPlatformTrendyolYemek, *second);
    ASSERT_EQ(after.RowCount(), 1u);
    EXPECT_EQ(after.Value(0, "ID").AsInt(), row);
    EXPECT_EQ(after.Value(0, "ORDERSTATE").AsInt(), 2) << "the old package's cancellation is not the order's";
    EXPECT_EQ(after.Value(0, "KURYEADI").AsString(), "Veli");
    EXPECT_EQ(CountRows("PLATFORMTYPE = 5"), 1);
    double unitsBefore = 0, unitsAfter = 0;
    for (const auto& l : linesBefore) unitsBefore += l.quantity;
    for (const auto& l : ReadTicketLines(conn_, row)) unitsAfter += l.quantity;
    EXPECT_EQ(unitsAfter, unitsBefore - 1);

    ASSERT_EQ(board_->Cancellations().size(), 1u);
    EXPECT_TRUE(board_->Cancellations()[0].changed);
    EXPECT_EQ(board_->PlatformCancellation(row), nullptr) << "changed, not cancelled";
    EXPECT_EQ(board_->Unacknowledged().size(), 1u);
    ASSERT_EQ(CancelTicketsPrinted().size(), 1u);
    EXPECT_THAT(CancelTicketsPrinted()[0], HasSubstr(std::to_string(row) + "-degisiklik-"));
    EXPECT_EQ(std::count(printer_.calls.begin(), printer_.calls.end(), "auto kitchen " + std::to_string(row)),
              1)
        << "no second full kitchen ticket";

    for (int restart = 0; restart < 2; ++restart) {
        clock_.Advance(std::chrono::seconds(10));
        PrintingTick();
        RenewDesk(true);
        desk_->Start({});
        PrintingTick();
    }
    EXPECT_EQ(CancelTicketsPrinted().size(), 1u);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, *second).Value(0, "ORDERSTATE").AsInt(), 2);
}

// An evening with the simulator's random cancellations and splits on all three platforms, a
// restart half-way: every cancellation and split is applied once, every one of a printed order
// gets one ticket, and no order is stored twice.
TEST_F(PrintingDesk, AnEveningOfCancellationsAndSplitsIsAppliedOnceAndTicketedOnce) {
    sim_.SetCancelPercent(30, 77);
    sim_.SetSplitPercent(30);
    std::set<std::string> cancelledIds, splitOld, splitNew;
    auto collect = [&] {
        for (const auto& e : sim_.TakeEvents()) {
            if (e.about != sim::SimEvent::About::Order || e.refused) continue;
            if (e.what == "split by the platform") {
                splitOld.insert(e.orderId);
            } else if (e.what.rfind("cancelled by", 0) == 0) {
                cancelledIds.insert(e.orderId);
            }
        }
    };
    for (int minute = 0; minute < 40; ++minute) {
        if (minute < 20)
            for (const Platform& p : kPlatforms) sim_.GenerateOrder(p.sim);
        if (minute == 20) {
            RenewDesk(true);
            desk_->Start({});
        }
        for (int tick = 0; tick < 6; ++tick) {
            clock_.Advance(std::chrono::seconds(10));
            sim_.Tick();
            collect();
            PrintingTick();
        }
    }
    collect();

    // The split's old package is cancelled too; that cancellation is the split's, not the order's.
    for (const std::string& old : splitOld) cancelledIds.erase(old);
    std::map<std::string, int> appliedCancel, appliedChange;
    std::size_t appliedTotal = 0;
    for (const std::string& line : logLines_) {
        if (line.find(" – platform iptal etti: ") != std::string::npos) ++appliedTotal;
        if (line.find(" – platform siparişi değiştirdi: ") != std::string::npos) ++appliedTotal;
    }
    for (const auto& id : cancelledIds)
        for (const std::string& line : logLines_)
            if (line.find("siparişi " + id + " – ") != std::string::npos &&
                line.find(" – platform iptal etti: ") != std::string::npos)
                ++appliedCancel[id];
    for (const std::string& line : logLines_)
        if (const auto at = line.find(" yerine ");
            at != std::string::npos && line.find("değiştirdi") != std::string::npos)
            for (const auto& old : splitOld)
                if (line.find("(paket " + old + " yerine ") != std::string::npos) ++appliedChange[old];

    std::size_t duplicates = 0;
    for (const auto& id : cancelledIds) {
        SCOPED_TRACE("cancelled " + id);
        EXPECT_EQ(appliedCancel[id], 1);
        if (appliedCancel[id] > 1) duplicates += static_cast<std::size_t>(appliedCancel[id] - 1);
    }
    for (const auto& old : splitOld) {
        SCOPED_TRACE("split " + old);
        EXPECT_EQ(appliedChange[old], 1);
        if (appliedChange[old] > 1) duplicates += static_cast<std::size_t>(appliedChange[old] - 1);
    }
    const std::vector<std::string> tickets = CancelTicketsPrinted();
    const std::set<std::string> distinct(tickets.begin(), tickets.end());
    duplicates += tickets.size() - distinct.size();
    // Rows of one Trendyol customer order (its code stays on every package).
    const ResultSet doubled = conn_.Query(
        "SELECT CONFIRMATIONID, COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = 5 "
        "GROUP BY CONFIRMATIONID HAVING COUNT(*) > 1");
    duplicates += doubled.RowCount();
    // Yemeksepeti rows reach the database from outside: they print when the desk first meets
    // them, except the ones its first tick found (there before it kept a record of the rows it
    // met) and ones already cancelled by then; those have no kitchen to tell. Every other
    // cancellation and split was of an automatically printed order.
    std::set<std::string> kitchenPrinted;
    for (const auto& call : printer_.calls)
        if (call.rfind("auto kitchen ", 0) == 0) kitchenPrinted.insert(call.substr(13));
    std::size_t expectedTickets = 0, yemekSepetiTicketed = 0;
    for (const auto& id : cancelledIds) {
        const ResultSet row = OrderRow(kPlatformYemekSepeti, id);
        if (row.RowCount() == 0) {
            ++expectedTickets;
        } else if (kitchenPrinted.count(row.Value(0, "ID").AsString())) {
            ++expectedTickets;
            ++yemekSepetiTicketed;
        }
    }
    expectedTickets += splitOld.size();
    EXPECT_GT(yemekSepetiTicketed, 0u) << "Yemeksepeti rows met later print, and so do their cancellations";

    EXPECT_GT(cancelledIds.size(), 5u) << "a campaign worth the name";
    EXPECT_GT(splitOld.size(), 2u);
    EXPECT_EQ(appliedTotal, cancelledIds.size() + splitOld.size());
    EXPECT_EQ(tickets.size(), expectedTickets);
    EXPECT_EQ(duplicates, 0u);
    std::cout << "[evening] cancellations injected " << cancelledIds.size() << ", splits injected "
              << splitOld.size() << ", applied " << appliedTotal << ", tickets printed " << tickets.size()
              << ", duplicates " << duplicates << std::endl;
}

}  // namespace
}  // namespace od::testing
