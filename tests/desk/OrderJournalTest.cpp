// An order the platform may have accepted is stored exactly once: through lost and cut
// replies, server faults, failing writes and commits, a process that dies at any point of
// the save path, and a POS database file that disappears.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "desk/YemekSepetiAcceptance.h"
#include "integration/OrderJournal.h"
#include "integration/OrderJson.h"
#include "tests/desk/BoardFixture.h"
#include "tests/pos/EmbeddedDecorator.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;
using ::testing::HasSubstr;

// ---- the journal store ----

class JournalStore : public ::testing::Test {
protected:
    // Each test process gets its own folder named by its pid. Removing it first clears anything a
    // run with the same pid left behind, so every test starts from an empty journal folder.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("journal-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Deletes the whole folder, so no journal file, mark or lock outlives the test.
    void TearDown() override { fs::remove_all(dir_); }

    // Builds one order that strains the round trip. It has a non-ASCII customer name, a
    // constructor date with many fractional digits, a negative raw price, a fractional quantity
    // and one option per line. AnEntryReadsBackAsTheSameOrder shows the constructor argument comes
    // back as scheduledDate.
    static std::unique_ptr<TOrder> Sample(std::string id) {
        auto o = std::make_unique<TOrder>(46086.5123456789);
        o->PlatformType = kPlatformTrendyolYemek;
        o->Id = std::move(id);
        o->CustomerName = "Şükrü Çağlar";
        o->OrderTotal = Currency::FromRaw(1234567);
        o->DeliveryTime = 46086.49999999;
        o->isScheduled = true;
        o->orderStatus = 1;
        for (int i = 0; i < 2; ++i) {  // two lines of one product stay two lines
            // Both lines share the id "p-77" and differ only in OrderIndex (1 and 2). The
            // exact-JSON comparisons later fail if the journal merges them by product.
            TOrderProduct& line = o->AddProduct();
            line.id = line.ProductId = "p-77";
            line.Name = "Lahmacun";
            line.Quantity = 1.5;
            line.Price = Currency::FromRaw(-5);
            line.OrderIndex = i + 1;
            line.AddOption().Name = "Acılı";
        }
        return o;
    }

    // Temporary folder that each test hands to OrderJournal, to YemekSepetiAcceptance or to the
    // fixture.
    fs::path dir_;
};

// The simplest round trip: one Write, then Entries must give back the same stage, branch id and
// whole order.
TEST_F(JournalStore, AnEntryReadsBackAsTheSameOrder) {
    OrderJournal journal(dir_);
    const auto order = Sample("pkg-1");
    journal.Write(*order, "3", OrderJournal::Stage::Accepted);
    const auto entries = journal.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].stage, OrderJournal::Stage::Accepted);
    EXPECT_EQ(entries[0].subeId, "3");
    // OrderToExactJson is used as a whole-order equality, so every field, line and option must
    // survive the file format.
    EXPECT_EQ(OrderToExactJson(*entries[0].order), OrderToExactJson(*order));
    // The date the constructor took is checked on its own with EXPECT_DOUBLE_EQ, alongside the
    // JSON comparison.
    EXPECT_DOUBLE_EQ(entries[0].order->scheduledDate, 46086.5123456789);
}

// The ids cover a quote, a path climbing out of the folder, both slash kinds, a non-ASCII letter,
// two 300-character ids that differ only in their last byte, and the empty string.
TEST_F(JournalStore, OrderIdsOfAnyBytesGetTheirOwnFile) {
    OrderJournal journal(dir_);
    const std::string ids[] = {
        "a'b", "../../etc/passwd", "x/y\\z", "ı", std::string(300, 'q'), std::string(299, 'q') + "r", ""};
    // All seven go in as Fetched with an empty branch id. Only the file naming is under test here.
    for (const auto& id : ids) journal.Write(*Sample(id), "", OrderJournal::Stage::Fetched);
    std::set<std::string> back;
    for (const auto& e : journal.Entries()) back.insert(e.order->Id);
    // Comparing the sets proves no two ids collapsed into one file. The two long ids would collide
    // under any scheme that cut names to a fixed prefix.
    EXPECT_EQ(back, std::set<std::string>(std::begin(ids), std::end(ids)));
    // Every name in the folder, including the lock, stays under 200 bytes even for the 300-byte
    // ids. The raw id cannot be the file name as it stands.
    for (const auto& item : fs::directory_iterator(journal.Folder()))
        EXPECT_LT(item.path().filename().string().size(), 200u);
    // Has and Remove must reach each file by platform and id alone. After all seven removals
    // Entries is empty, so Remove never leaves a record behind.
    for (const auto& id : ids) {
        EXPECT_TRUE(journal.Has(kPlatformTrendyolYemek, id));
        journal.Remove(kPlatformTrendyolYemek, id);
        EXPECT_FALSE(journal.Has(kPlatformTrendyolYemek, id));
    }
    EXPECT_TRUE(journal.Entries().empty());
}

// A half-written file must not hide the readable entries, and it must be moved out of the way so
// it is reported only once.
TEST_F(JournalStore, ADamagedFileIsSetAsideAndTheOthersStillRead) {
    OrderJournal journal(dir_);
    journal.Write(*Sample("good"), "", OrderJournal::Stage::Fetched);
    journal.Write(*Sample("cut"), "", OrderJournal::Stage::Fetched);
    const fs::path cut = journal.FileOf(kPlatformTrendyolYemek, "cut");
    // Halving the file's size stands in for a write cut off part way.
    fs::resize_file(cut, fs::file_size(cut) / 2);

    std::vector<OrderJournal::Unreadable> bad;
    // The optional out-vector collects each file Entries could not parse. The plain overload used
    // elsewhere drops that list.
    const auto entries = journal.Entries(&bad);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].order->Id, "good");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].file, cut);
    // The damaged file is renamed with a ".bad" suffix rather than deleted, so it stays on disk
    // for inspection.
    EXPECT_TRUE(fs::exists(cut.string() + ".bad"));
    // A second read still finds only the good entry. The renamed file is no longer picked up as a
    // record.
    EXPECT_TRUE(journal.Entries().size() == 1u);
}

// A poll marks its accepted orders beside their fetched records; what an entry reads back as
// after each way its stage changes, and which files are left in the folder.
TEST_F(JournalStore, AnAcceptedMarkCountsOnlyBesideItsOwnRecord) {
    using Stage = OrderJournal::Stage;
    using Step = std::function<void(OrderJournal&, const TOrder&)>;
    // A poll writes its fetched orders through a Batch. Nothing is expected to count until Commit.
    const Step fetch = [](OrderJournal& j, const TOrder& o) {
        OrderJournal::Batch batch(j);
        batch.Write(o, "3", Stage::Fetched);
        batch.Commit();
    };
    // Accepting is a separate Batch that only adds a mark. The test reads that mark back as a
    // ".accepted" file beside the ".order" record.
    const Step accept = [](OrderJournal& j, const TOrder& o) {
        OrderJournal::Batch batch(j);
        batch.MarkAccepted(o.PlatformType, o.Id);
        batch.Commit();
    };
    // Storing the order ends its journal life: the batch removes both the record and its mark.
    const Step store = [](OrderJournal& j, const TOrder& o) {
        OrderJournal::Batch batch(j);
        batch.Remove(o.PlatformType, o.Id);
        batch.Commit();
    };
    // The same write outside any batch. Case four shows that it clears an existing mark just as
    // the batched write does.
    const Step fetchAlone = [](OrderJournal& j, const TOrder& o) { j.Write(o, "3", Stage::Fetched); };
    const Step removeAlone = [](OrderJournal& j, const TOrder& o) { j.Remove(o.PlatformType, o.Id); };
    // Cuts the record to 10 bytes, then reads once so Entries sets it aside as ".bad" before the
    // case checks the folder.
    const Step damage = [](OrderJournal& j, const TOrder& o) {
        fs::resize_file(j.FileOf(o.PlatformType, o.Id), 10);
        j.Entries();
    };
    // Deletes only the ".order" file and leaves its ".accepted" mark orphaned.
    const Step loseRecord = [](OrderJournal& j, const TOrder& o) {
        fs::remove(j.FileOf(o.PlatformType, o.Id));
    };
    // Backdates every file in the folder by 72 hours, then runs DropOldRecords. Cases nine and ten
    // show an orphaned old mark goes while a mark beside its record stays.
    const Step ageAndDrop = [](OrderJournal& j, const TOrder&) {
        for (const auto& item : fs::directory_iterator(j.Folder()))
            fs::last_write_time(item.path(), fs::file_time_type::clock::now() - std::chrono::hours(72));
        j.DropOldRecords();
    };
    // One row of the table: the steps to run, the stage expected from Entries (none means no
    // entry), and the file extensions expected in the folder, lock excluded.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<Stage> stage;  // none: no entry
        std::set<std::string> left;  // extensions of the files left beside the lock
    };
    // Reading the table: a later fetched write returns the entry to Fetched and drops the mark. A
    // removal leaves no file. A damaged record leaves only ".bad" and its mark is gone too. A mark
    // is never an entry without its record.
    const Case cases[] = {
        {"fetched", {fetch}, Stage::Fetched, {".order"}},
        {"accepted", {fetch, accept}, Stage::Accepted, {".order", ".accepted"}},
        {"accepted, then fetched again", {fetch, accept, fetch}, Stage::Fetched, {".order"}},
        {"accepted, then written as fetched alone", {fetch, accept, fetchAlone}, Stage::Fetched, {".order"}},
        {"accepted, then stored with its poll", {fetch, accept, store}, std::nullopt, {}},
        {"accepted, then removed alone", {fetch, accept, removeAlone}, std::nullopt, {}},
        {"accepted, then its record damaged", {fetch, accept, damage}, std::nullopt, {".bad"}},
        {"a mark without its record is no entry", {fetch, accept, loseRecord}, std::nullopt, {".accepted"}},
        {"an old mark without its record is dropped",
         {fetch, accept, loseRecord, ageAndDrop},
         std::nullopt,
         {}},
        {"an old entry keeps its mark",
         {fetch, accept, ageAndDrop},
         Stage::Accepted,
         {".order", ".accepted"}},
    };
    // Each case wipes the folder first and builds a new journal and order, so no case sees
    // another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is removed before the journal is constructed, so the journal never holds
        // state from the case before.
        fs::remove_all(dir_);
        OrderJournal journal(dir_);
        const auto order = Sample("pkg-1");
        for (const Step& step : c.steps) step(journal, *order);

        const auto entries = journal.Entries();
        // With no expected stage there must be no entry at all. This covers the orphaned mark,
        // which must not appear as an accepted order.
        ASSERT_EQ(entries.size(), c.stage ? 1u : 0u);
        if (c.stage) {
            EXPECT_EQ(entries[0].stage, *c.stage);
            EXPECT_EQ(entries[0].subeId, "3");
            EXPECT_EQ(OrderToExactJson(*entries[0].order), OrderToExactJson(*order));
        }
        // Only extensions are compared, so the test holds whatever the stem encoding is. The lock
        // file is skipped because its presence does not depend on the case.
        std::set<std::string> left;
        for (const auto& item : fs::directory_iterator(journal.Folder()))
            if (item.path().filename() != OrderJournal::kLockName)
                left.insert(item.path().extension().string());
        EXPECT_EQ(left, c.left);
    }
}

// ---- cancellation tickets and kitchen marks ----

OrderJournal::CancelTicket SampleCancel(OrderJournal::CancelTicket::Kind kind, int row, std::string orderId,
                                        TDateTime at) {
    // One cancellation or change ticket for a POS row. Its kind, row and order id decide its key:
    // for Cancelled rows the test expects "<row>-iptal".
    OrderJournal::CancelTicket t;
    t.kind = kind;
    t.siparisId = row;
    t.platformType = kPlatformTrendyolYemek;
    t.orderId = std::move(orderId);
    t.customer = "Şükrü Çağlar";
    t.reason = "Müşteri iptal talep etti";
    t.at = at;
    // Two lines; the second has empty option and trailing fields. FindCancelTicket must give them
    // back exactly, empty strings included.
    t.lines = {{"Köfte Burger", 1.5, "Acısız, Turşusuz", "1"}, {"Ayran", 2, "", ""}};
    return t;
}

// Each step's call, then which tickets the journal still owes (key and state).
TEST_F(JournalStore, CancelTicketsAreOwedUntilPrintedAndNeverNotedTwice) {
    using Kind = OrderJournal::CancelTicket::Kind;
    using State = OrderJournal::CancelTicket::State;
    // One journal makes every call. Each step reads the owed list back through a fresh
    // OrderJournal over the same folder, so only what is on disk counts.
    OrderJournal journal(dir_);
    const auto cancel7 = SampleCancel(Kind::Cancelled, 7, "pkg-7", 46086.6);
    // Owed tickets come back ordered by their time: change7 at 46086.5 sorts before cancel7 at
    // 46086.6 though it was noted later.
    const auto change7 = SampleCancel(Kind::Changed, 7, "pkg-7b", 46086.5);  // older: listed first
    const auto change7again = SampleCancel(Kind::Changed, 7, "pkg-7c", 46086.55);
    const auto cancel8 = SampleCancel(Kind::Cancelled, 8, "pkg-8", 46086.7);
    using Owed = std::vector<std::pair<std::string, State>>;
    // A step pairs a call with the expected answer and the owed list after it. Calls that return
    // nothing use the comma operator to yield true.
    struct Step {
        const char* name;
        std::function<bool()> call;  // what a note call answers; true for the others
        bool answer;
        Owed owed;
    } steps[] = {
        {"first note", [&] { return journal.NoteCancelTicket(cancel7); }, true, {{"7-iptal", State::Owed}}},
        {"seen again", [&] { return journal.NoteCancelTicket(cancel7); }, false, {{"7-iptal", State::Owed}}},
        {"a split of the same row is another ticket",
         [&] { return journal.NoteCancelTicket(change7); },
         true,
         {{change7.Key(), State::Owed}, {"7-iptal", State::Owed}}},
        {"failed keeps it",
         [&] { return journal.CancelTicketFailed("7-iptal", "kağıt yok"), true; },
         true,
         {{change7.Key(), State::Owed}, {"7-iptal", State::Failed}}},
        {"printed ends it",
         [&] { return journal.CancelTicketPrinted(change7.Key()), true; },
         true,
         {{"7-iptal", State::Failed}}},
        {"a printed ticket is not noted again",
         [&] { return journal.NoteCancelTicket(change7); },
         false,
         {{"7-iptal", State::Failed}}},
        {"the next split of the row",
         [&] { return journal.NoteCancelTicket(change7again); },
         true,
         {{change7again.Key(), State::Owed}, {"7-iptal", State::Failed}}},
        {"unknown keys change nothing",
         [&] {
             // Both calls on an unknown key run and are ignored; the comma expression then yields
             // true.
             return journal.CancelTicketPrinted("9-iptal"), journal.CancelTicketFailed("9-iptal", "x"), true;
         },
         true,
         {{change7again.Key(), State::Owed}, {"7-iptal", State::Failed}}},
        {"a failed one printed by hand",
         [&] { return journal.CancelTicketPrinted("7-iptal"), true; },
         true,
         {{change7again.Key(), State::Owed}}},
        {"another row",
         [&] { return journal.NoteCancelTicket(cancel8); },
         true,
         {{change7again.Key(), State::Owed}, {"8-iptal", State::Owed}}},
    };
    // Two change splits of row 7 with different order ids get different keys, so the second is a
    // new ticket rather than a duplicate.
    EXPECT_NE(change7.Key(), change7again.Key());
    // The table expects a printed ticket to drop from the owed list and stay unnoted. A failed one
    // stays owed with state Failed until printed.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call(), step.answer);
        Owed owed;
        for (const auto& t : OrderJournal(dir_).OwedCancelTickets()) owed.emplace_back(t.Key(), t.state);
        EXPECT_EQ(owed, step.owed);
    }
    // A key never noted gives an empty result, not a default ticket.
    EXPECT_FALSE(journal.FindCancelTicket("9-iptal"));

    // The note reads back whole; a failure's text goes once it printed.
    const auto back = journal.FindCancelTicket("7-iptal");
    // After the hand print in the table, the cancelled ticket must still be findable, whole.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::Cancelled);
    EXPECT_EQ(back->siparisId, 7);
    EXPECT_EQ(back->platformType, kPlatformTrendyolYemek);
    EXPECT_EQ(back->orderId, "pkg-7");
    EXPECT_EQ(back->customer, "Şükrü Çağlar");
    EXPECT_EQ(back->reason, "Müşteri iptal talep etti");
    EXPECT_DOUBLE_EQ(back->at, 46086.6);
    EXPECT_EQ(back->lines, cancel7.lines);
    // Printing after a failure sets the state to Printed and clears the stored error text.
    EXPECT_EQ(back->state, State::Printed);
    EXPECT_EQ(back->error, "");
    // The newest change split stays findable under its own key, with its kind intact.
    EXPECT_EQ(journal.FindCancelTicket(change7again.Key())->kind, Kind::Changed);
}

// DropOldRecords goes by file time: old kitchen marks and printed tickets go, while owed and
// failed tickets stay whatever their age.
TEST_F(JournalStore, OldRecordsGoOwedTicketsStayAndDamagedNotesAreSetAside) {
    using Kind = OrderJournal::CancelTicket::Kind;
    OrderJournal journal(dir_);
    // Asking before anything is noted is false. Per the comment on the next line, the folder is
    // created on the first note.
    EXPECT_FALSE(journal.KitchenPrinted(7));
    journal.NoteKitchenPrinted(7);  // the folder did not exist yet
    // Noting the same row twice is harmless; only whether a mark exists is checked later.
    journal.NoteKitchenPrinted(7);
    journal.NoteKitchenPrinted(8);
    EXPECT_TRUE(journal.KitchenPrinted(7));
    EXPECT_FALSE(journal.KitchenPrinted(70));
    // One ticket per state: owed is left as noted, failed gets a failure, printed gets printed.
    const auto owed = SampleCancel(Kind::Cancelled, 7, "pkg-7", 46086.6);
    const auto failed = SampleCancel(Kind::Changed, 7, "pkg-7b", 46086.5);
    const auto printed = SampleCancel(Kind::Cancelled, 8, "pkg-8", 46086.7);
    for (const auto& t : {owed, failed, printed}) journal.NoteCancelTicket(t);
    journal.CancelTicketFailed(failed.Key(), "kağıt yok");
    journal.CancelTicketPrinted(printed.Key());

    // Three days old, all but row 8's kitchen mark.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(72);
    // Every file but row 8's kitchen mark is backdated 72 hours, so row 8 shows that a fresh mark
    // survives the drop.
    for (const auto& item : fs::directory_iterator(journal.Folder()))
        if (item.path().filename() != "8.printed") fs::last_write_time(item.path(), old);
    // Row 7's old kitchen mark goes and row 8's stays. The owed and failed tickets survive; the
    // old printed ticket is dropped.
    journal.DropOldRecords();
    EXPECT_FALSE(journal.KitchenPrinted(7));
    EXPECT_TRUE(journal.KitchenPrinted(8));
    EXPECT_TRUE(journal.FindCancelTicket(owed.Key()));
    EXPECT_TRUE(journal.FindCancelTicket(failed.Key()));
    EXPECT_FALSE(journal.FindCancelTicket(printed.Key()));
    // Once dropped, the printed ticket's key is forgotten, so noting it again answers true as a
    // first note.
    EXPECT_TRUE(journal.NoteCancelTicket(printed)) << "forgotten once dropped";

    // A note whose siparisId is a string cannot be read as a ticket. The expected count of 3 is
    // the owed, failed and re-noted tickets, and the bad note is renamed aside.
    std::ofstream(journal.Folder() / "9-iptal.cancel") << R"({"siparisId": "nine"})";
    EXPECT_EQ(journal.OwedCancelTickets().size(), 3u);
    EXPECT_TRUE(fs::exists(journal.Folder() / "9-iptal.cancel.bad"));
}

// ---- writers on two threads ----

// The tick's worker notes an order's tickets owed while the window's thread notes a failed
// print of the same row: whichever comes first, the note keeps the order's platform and id.
TEST_F(JournalStore, PrintNotesFromTwoThreadsAtOnceKeepTheOrder) {
    // Number of rows noted from both threads.
    constexpr int kRows = 100;
    // Both threads meet at the barrier before each row. Each row's owed note and failed note
    // therefore start together, which gives their race the most chances across 100 rows.
    std::barrier together(2);
    std::thread worker([&] {
        // Each thread has its own OrderJournal over the same folder, so any coordination must come
        // through the files, not shared memory.
        OrderJournal journal(dir_);
        for (int row = 1; row <= kRows; ++row) {
            TOrder order;
            order.PlatformType = kPlatformGetirYemek;
            order.Id = "G-" + std::to_string(row);
            together.arrive_and_wait();
            // Only the owed note carries the platform and order id. The failed note has the row
            // and error text only, so a failed note written first must not lose them later.
            journal.NotePrintOwed(row, order);
        }
    });
    std::thread window([&] {
        OrderJournal journal(dir_);
        for (int row = 1; row <= kRows; ++row) {
            together.arrive_and_wait();
            journal.NotePrintFailed(row, "kağıt yok");
        }
    });
    worker.join();
    window.join();

    const auto notes = OrderJournal(dir_).OwedPrints();
    // One note per row: the two writers never produce two files for a row, and never lose one.
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(kRows));
    for (const auto& note : notes) {
        SCOPED_TRACE(note.siparisId);
        EXPECT_EQ(note.platformType, kPlatformGetirYemek);
        EXPECT_EQ(note.orderId, "G-" + std::to_string(note.siparisId));
        // Whether a row ends up failed depends on which call wins, so only the error text is
        // checked, and only when the flag is set.
        if (note.failed) {
            EXPECT_EQ(note.error, "kağıt yok");
        }
    }
}

// Two holders of the acceptance file (two boards, or the desk and deskctl on one folder) keep
// each other's rows.
TEST_F(JournalStore, YemekSepetiAcceptancesFromTwoWritersAreAllKept) {
    // One clock shared by both writers and the restarted reader.
    FakeClock clock;
    constexpr int kRows = 50;
    // Each row on its own, or a poll's rows held back and written together at its end.
    auto writer = [&](const std::string& prefix, bool deferred) {
        // Each writer opens its own acceptance file holder over the same folder, like two programs
        // on one folder.
        YemekSepetiAcceptance acceptance(dir_, clock);
        // A deferred writer keeps its marks in memory until Flush. Its rows must still be visible
        // to its own Accepted calls before that.
        if (deferred) acceptance.Defer();
        for (int row = 0; row < kRows; ++row) {
            acceptance.MarkAccepted(prefix + std::to_string(row));
            // Each row also gets a failed row under an "f" name. These are the rows PendingRows
            // returns later.
            acceptance.MarkFailed(prefix + "f" + std::to_string(row), "order-" + std::to_string(row));
            if (deferred) {
                EXPECT_TRUE(acceptance.Accepted(prefix + std::to_string(row)));
            }
        }
        if (deferred) acceptance.Flush();
    };
    // One writer saves each row at once and the other saves all 100 at its end, so an immediate
    // write and a whole-file flush race.
    std::thread first(writer, "a", false);
    std::thread second(writer, "b", true);
    first.join();
    second.join();

    // A new instance reads only what reached disk from both writers.
    const YemekSepetiAcceptance restarted(dir_, clock);
    for (const char* prefix : {"a", "b"})
        for (int row = 0; row < kRows; ++row)
            EXPECT_TRUE(restarted.Accepted(prefix + std::to_string(row))) << prefix << row;
    // 100 pending rows means the 50 failed rows of each writer; accepted rows are not pending.
    EXPECT_EQ(restarted.PendingRows().size(), 2u * kRows);
}

// ---- the acceptance's answer decides what is kept ----

struct AnswerCase {
    // Test name suffix used by the instantiation.
    const char* name;
    SimPlatform platform;
    SimFault fault;
    // Expected result of Has on the order's journal entry after the first failed save.
    bool keptInJournal;  // the platform may have accepted it: the desk must not forget it
};

// Board fixture driven by one AnswerCase per instance.
class AcceptanceAnswer : public BoardFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AcceptanceAnswer, DecidesWhetherTheOrderWaitsInTheJournalAndItIsStoredOnceInTheEnd) {
    const AnswerCase& c = GetParam();
    // Maps the simulator's platform to the POS platform code used for rows and journal keys.
    const int platform = c.platform == SimPlatform::GetirYemek ? kPlatformGetirYemek : kPlatformTrendyolYemek;
    OnlyPlatform(platform);
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");  // one Getir poll per tick
    // Short waits, so an acceptance that is never answered ends quickly.
    SystemHttpTransport quick(HttpTransportOptions::WithTimeout(std::chrono::milliseconds(700)));
    // A client factory over a transport with a 700 ms time-out. The hanging cases then give up
    // long before the simulator's 5-second hang ends.
    PlatformClientFactory quickClients(TClientContext{settings_, &conn_, clock_, quick, dir_});
    auto client =
        platform == kPlatformGetirYemek ? quickClients.GetirYemek(false) : quickClients.TrendyolYemek();

    // The simulator makes one new order that the next GetOrders will list.
    const std::string id = sim_.GenerateOrder(c.platform);
    const std::string acceptPath =
        platform == kPlatformGetirYemek
            ? "/restaurants/OrderStatus"
            : "/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked";
    // The fault hits only the first request to the acceptance path; later tries get normal
    // answers.
    sim_.FailPath(acceptPath, c.fault, 1);
    // The same one-shot fault also goes on the "/restaurants/OrderReceived" path.
    sim_.FailPath("/restaurants/OrderReceived", c.fault, 1);

    // Fetching is left unharmed; only the save, which includes acceptance, meets the fault.
    const auto fetched = client->GetOrders();
    ASSERT_TRUE(fetched && fetched->ErrorMessage.empty());
    const auto saved = SaveOrders(*client, fetched->Results());
    // Every case makes the save report an error, whether the journal keeps the order or not.
    EXPECT_NE(saved->ErrorMessage, "");
    // A failed save must not leave the connection inside a transaction.
    EXPECT_FALSE(conn_.InTransaction());
    EXPECT_EQ(OrderRow(platform, id).RowCount(), 0u);
    // The split under test: only a clear refusal lets the journal forget the order. Any answer
    // after which the platform may have accepted keeps it.
    EXPECT_EQ(OrderJournal(dir_).Has(platform, id), c.keptInJournal);

    sim_.ClearFaults();
    // Two ticks with the faults cleared. A dropped order is listed and accepted again, a kept one
    // is recovered from the journal; both must end as one row.
    Tick();
    Tick();
    // The log lines are printed on failure to show which path the order took.
    EXPECT_EQ(OrderRow(platform, id).RowCount(), 1u) << ::testing::PrintToString(logLines_);
    EXPECT_EQ(CountRows(), 1);
    // Once stored, the journal entry is gone.
    EXPECT_FALSE(OrderJournal(dir_).Has(platform, id));
    if (platform == kPlatformGetirYemek)
        EXPECT_TRUE(sim_.GetirReceived(id));
    else
        EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
}

// The refusal bodies the simulator sends. The same body comes with 400 for refusals and 500 for
// server faults.
const std::string kRelayRefusal = R"({"errorResponse":{"message":"geçersiz istek"}})";
const std::string kSupplierRefusal = R"({"errors":[{"key":"package.invalid","message":"geçersiz"}]})";

// Only the two 400 refusals are not kept. Every 500 reply, cut reply or hang is kept, whether or
// not the simulator processed the request first.
INSTANTIATE_TEST_SUITE_P(
    Faults, AcceptanceAnswer,
    ::testing::Values(
        AnswerCase{"GetirRefused", SimPlatform::GetirYemek, SimFault::Status(400, kRelayRefusal), false},
        AnswerCase{"GetirServerFaultUnprocessed", SimPlatform::GetirYemek,
                   SimFault::Status(500, kRelayRefusal), true},
        AnswerCase{"GetirServerFaultAfterProcessing", SimPlatform::GetirYemek,
                   SimFault::AfterProcessing(SimFault::Status(500, kRelayRefusal)), true},
        AnswerCase{"GetirReplyCutAfterProcessing", SimPlatform::GetirYemek, SimFault::CutShort(), true},
        AnswerCase{"GetirNoAnswerAfterProcessing", SimPlatform::GetirYemek,
                   SimFault::AfterProcessing(SimFault::Hang(std::chrono::seconds(5))), true},
        AnswerCase{"TrendyolRefused", SimPlatform::TrendyolYemek, SimFault::Status(400, kSupplierRefusal),
                   false},
        AnswerCase{"TrendyolServerFaultAfterProcessing", SimPlatform::TrendyolYemek,
                   SimFault::AfterProcessing(SimFault::Status(500, kSupplierRefusal)), true},
        AnswerCase{"TrendyolReplyCutAfterProcessing", SimPlatform::TrendyolYemek, SimFault::CutShort(), true},
        AnswerCase{"TrendyolNoAnswer", SimPlatform::TrendyolYemek, SimFault::Hang(std::chrono::seconds(5)),
                   true}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- every kind of acceptance answer, through the tick ----

enum class Outcome {
    Kept,          // unclear: waits (journal or Yemeksepeti's pending rows), logged, asked next tick
    Dropped,       // a clear refusal: forgotten, listed and accepted again later
    StoredAtOnce,  // a positive answer, or the platform's word that it was done before
};

// One acceptance answer through the real tick. The fault is applied once to the first acceptance
// request.
struct TickAnswerCase {
    const char* name;
    SimPlatform platform;
    SimFault fault;  // the first acceptance's answer
    Outcome outcome;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TickAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// Board fixture driven by one TickAnswerCase per instance.
class AnswerThroughTheTick : public BoardFixture, public ::testing::WithParamInterface<TickAnswerCase> {};

TEST_P(AnswerThroughTheTick, OnlyAPositiveAnswerCountsAndTheOrderIsStoredOnce) {
    const TickAnswerCase& c = GetParam();
    const bool ys = c.platform == SimPlatform::YemekSepeti;
    // Three-way map from simulator platform to POS platform code.
    const int platform = ys                                      ? kPlatformYemekSepeti
                         : c.platform == SimPlatform::GetirYemek ? kPlatformGetirYemek
                                                                 : kPlatformTrendyolYemek;
    OnlyPlatform(platform);
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");  // one Getir poll per tick
    const std::string id = sim_.GenerateOrder(c.platform);
    // The acceptance path that receives the fault for each of the three platforms.
    const std::string path =
        ys ? "/YemekSepeti/OrderStatusUpdate"
        : platform == kPlatformGetirYemek
            ? "/restaurants/OrderStatus"
            : "/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages/picked";
    sim_.FailPath(path, c.fault, 1);

    // For the YemekSepeti cases the key is the POS row id as text; the others use the order id and
    // leave this empty.
    const std::string row = ys ? std::to_string(sim_.YemekSepetiOrder(id)->posRowId) : std::string();
    // "Stored" means an acceptance record for the YemekSepeti row, and a POS order row for the
    // others.
    auto stored = [&] {
        return ys ? (YemekSepetiAcceptance(dir_, clock_).Accepted(row) ? 1 : 0) : CountRows();
    };
    // "Waiting" means the journal entry for the others, and the row among the acceptance file's
    // pending rows for YemekSepeti.
    auto waiting = [&] {
        if (!ys) return OrderJournal(dir_).Has(platform, id);
        const auto pending = YemekSepetiAcceptance(dir_, clock_).PendingRows();
        return std::any_of(pending.begin(), pending.end(), [&](const auto& p) { return p.rowId == row; });
    };
    // Requests to the acceptance path that name this order.
    auto asked = [&] { return CountRequests(path, id); };

    // First tick: the fault answers the only acceptance request.
    Tick();
    const auto log = ::testing::PrintToString(logLines_);
    // A positive or already-done answer stores at once and leaves nothing waiting.
    if (c.outcome == Outcome::StoredAtOnce) {
        EXPECT_EQ(stored(), 1) << log;
        EXPECT_FALSE(waiting());
    } else {
        EXPECT_EQ(stored(), 0) << log;
        // A refusal must leave nothing waiting; an unclear answer must.
        EXPECT_EQ(waiting(), c.outcome == Outcome::Kept);
        if (c.outcome == Outcome::Kept) {
            // One line names the order and what the platform answered.
            const std::string line = ys ? id + " Order Id li Sipariş Otomatik Kabul Edilirken Hata : "
                                        : id + " siparişi için kabul yanıtı belirsiz; günlükte bekliyor: ";
            // The unclear answer is logged exactly once for the order, not once per retry or per
            // line.
            EXPECT_EQ(std::count_if(logLines_.begin(), logLines_.end(),
                                    [&](const std::string& l) { return l.find(line) != std::string::npos; }),
                      1)
                << log;
        }
        // Dropped and kept orders must both be asked again on the second tick, and end stored
        // there.
        const std::size_t before = asked();
        Tick();
        EXPECT_GT(asked(), before) << "asked again on the next tick";
        EXPECT_EQ(stored(), 1) << ::testing::PrintToString(logLines_);
        EXPECT_FALSE(waiting());
    }
    // Once stored, a further tick sends no acceptance for this order.
    const std::size_t settled = asked();
    Tick();
    EXPECT_EQ(asked(), settled) << "nothing asked once accepted";
    EXPECT_EQ(stored(), 1);
    if (ys)
        EXPECT_THAT(sim_.YemekSepetiOrder(id)->statuses, ::testing::Contains("order_accepted"));
    else if (platform == kPlatformGetirYemek)
        EXPECT_EQ(sim_.GetirStatus(id), 500);
    else
        EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
}

// A not-found reply from the relay. The table treats it as unclear (Kept), not as a refusal.
const std::string kRelayNotFound =
    R"({"errorResponse":{"code":404,"error":"NotFound","message":"Order not found"}})";
// A 400 that says the order is already in a later state. The table stores it at once as a positive
// answer, unlike the plain 400 refusal.
const std::string kRelayAlready =
    R"({"errorResponse":{"code":400,"error":"BadRequest","message":"Order is already in state 500"}})";
// A not-found exception for a package. It is also Kept.
const std::string kSupplierNotFound =
    R"({"exception":"PackageNotFoundException","errors":[{"key":"package.not.found","message":"Paket yok"}]})";

// Of the 400 answers, only the plain refusals are Dropped. Rate limits, HTML bodies with 200,
// not-found answers and unexpected shapes are Kept. The already-done answers and the Trendyol rate
// limit after processing are stored at once.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerThroughTheTick,
    ::testing::Values(
        TickAnswerCase{
            "GetirOk", SimPlatform::GetirYemek,
            SimFault::AfterProcessing(SimFault::Status(200, R"({"errorResponse":{"message":"OK"}})")),
            Outcome::StoredAtOnce},
        TickAnswerCase{"GetirAlreadyVerified", SimPlatform::GetirYemek,
                       SimFault::AfterProcessing(SimFault::Status(400, kRelayAlready)),
                       Outcome::StoredAtOnce},
        TickAnswerCase{"GetirRefused", SimPlatform::GetirYemek, SimFault::Status(400, kRelayRefusal),
                       Outcome::Dropped},
        TickAnswerCase{"GetirRateLimit", SimPlatform::GetirYemek, SimFault::RateLimit(), Outcome::Kept},
        TickAnswerCase{"GetirRateLimitAfterProcessing", SimPlatform::GetirYemek,
                       SimFault::AfterProcessing(SimFault::RateLimit()), Outcome::Kept},
        TickAnswerCase{"GetirHtml200", SimPlatform::GetirYemek, SimFault::NotJson(200), Outcome::Kept},
        TickAnswerCase{"GetirHtml200AfterProcessing", SimPlatform::GetirYemek,
                       SimFault::AfterProcessing(SimFault::NotJson(200)), Outcome::Kept},
        TickAnswerCase{"GetirNotFound", SimPlatform::GetirYemek, SimFault::Status(404, kRelayNotFound),
                       Outcome::Kept},
        TickAnswerCase{"GetirUnexpectedShape", SimPlatform::GetirYemek,
                       SimFault::AfterProcessing(SimFault::Status(200, R"({"errorResponse":{"code":1}})")),
                       Outcome::Kept},
        TickAnswerCase{"TrendyolRefused", SimPlatform::TrendyolYemek, SimFault::Status(400, kSupplierRefusal),
                       Outcome::Dropped},
        TickAnswerCase{"TrendyolRateLimit", SimPlatform::TrendyolYemek, SimFault::RateLimit(), Outcome::Kept},
        // The package's status shows it taken: the lost acceptance counts at once.
        TickAnswerCase{"TrendyolRateLimitAfterProcessing", SimPlatform::TrendyolYemek,
                       SimFault::AfterProcessing(SimFault::RateLimit()), Outcome::StoredAtOnce},
        TickAnswerCase{"TrendyolHtml200", SimPlatform::TrendyolYemek, SimFault::NotJson(200), Outcome::Kept},
        TickAnswerCase{"TrendyolHtml200AfterProcessing", SimPlatform::TrendyolYemek,
                       SimFault::AfterProcessing(SimFault::NotJson(200)), Outcome::Kept},
        TickAnswerCase{"TrendyolNotFound", SimPlatform::TrendyolYemek,
                       SimFault::Status(404, kSupplierNotFound), Outcome::Kept},
        TickAnswerCase{"YemekSepetiAlreadyAccepted", SimPlatform::YemekSepeti,
                       SimFault::AfterProcessing(SimFault::Status(200, "Error : Order is already accepted",
                                                                  "text/plain")),
                       Outcome::StoredAtOnce},
        TickAnswerCase{"YemekSepetiRateLimit", SimPlatform::YemekSepeti, SimFault::RateLimit(),
                       Outcome::Kept},
        TickAnswerCase{"YemekSepetiHtml200", SimPlatform::YemekSepeti, SimFault::NotJson(200), Outcome::Kept},
        TickAnswerCase{"YemekSepetiOrderNotFound", SimPlatform::YemekSepeti,
                       SimFault::Status(200, "Error : Order not found: x", "text/plain"), Outcome::Kept}),
    [](const ::testing::TestParamInfo<TickAnswerCase>& info) { return std::string(info.param.name); });

// Plain board fixture for the journal tests that are not parameterised.
class JournalBoard : public BoardFixture {};

// ---- a commit that fails ----

// The embedded database, failing its next commit(s) as a full disk would.
class FailingCommitBackend final : public EmbeddedDecorator {
public:
    // The decorator opens the embedded database at the given path; failures is how many commits
    // fail before commits pass through again.
    FailingCommitBackend(std::string path, int failures)
        : EmbeddedDecorator(std::move(path)), failures_(failures) {}
    // A failing commit rolls the inner transaction back before throwing, so nothing of the failed
    // save reaches the file. Only the decrement changes between tries.
    void Commit() override {
        if (failures_ > 0) {
            --failures_;
            inner_.Rollback();
            throw DbError("database or disk is full");
        }
        inner_.Commit();
    }

private:
    // Commits still to fail, counted down once per failing Commit.
    int failures_;
};

// With two failures, the first commit fails inside SaveOrders and the second inside the first
// recovery. The third, in the second recovery, succeeds.
TEST_F(JournalBoard, ACommitThatFailsKeepsTheAcceptedOrderUntilAWriteSucceeds) {
    OnlyPlatform(kPlatformTrendyolYemek);
    TConnection failing;
    // The failing connection opens the same pos.db as the fixture's conn_, so conn_'s queries
    // below see what it wrote.
    failing.AttachBackend(std::make_unique<FailingCommitBackend>((dir_ / "pos.db").string(), 2));
    failing.Open();
    PlatformClientFactory clients(TClientContext{settings_, &failing, clock_, transport_, dir_});
    auto client = clients.TrendyolYemek();
    const std::string id = sim_.GenerateOrder(SimPlatform::TrendyolYemek);

    const auto fetched = client->GetOrders();
    ASSERT_TRUE(fetched && fetched->ErrorMessage.empty());
    // The save reports the backend's text in its error message.
    EXPECT_THAT(SaveOrders(*client, fetched->Results())->ErrorMessage, HasSubstr("disk is full"));
    // The platform already accepted before the commit failed. That is why the order must wait in
    // the journal and not be listed again.
    EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, id).RowCount(), 0u);

    RecoveryResult again = RecoverJournal(failing, settings_, dir_, {});  // the disk is still full
    EXPECT_EQ(again.stored, 0);
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_THAT(again.messages[0], HasSubstr("günlükte bekliyor"));
    // The third commit succeeds: recovery stores exactly the one waiting order.
    EXPECT_EQ(RecoverJournal(failing, settings_, dir_, {}).stored, 1);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, id).RowCount(), 1u);
    // The detail line count equals the fetched order's products, so the failed tries left no extra
    // lines.
    EXPECT_EQ(conn_.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY").Value(0, "N").AsInt(),
              static_cast<std::int64_t>(fetched->Results()[0]->ProductList.size()));
    // A tick after recovery neither stores the order again nor adds a row.
    Tick();
    EXPECT_EQ(CountRows(), 1);
}

// An acceptance cut by the poll's bound is out of time, not an unclear answer, even when the
// engine's own time-out fires a hair before the poll's deadline: the poll stops there with one
// line and the order waits for the next tick.
TEST_F(JournalBoard, AnAcceptanceCutByThePollsBoundEndsTheRecoveryAndWaits) {
    // A Getir order is written into the journal by hand as Fetched, so recovery must accept it
    // before storing it.
    OnlyPlatform(kPlatformGetirYemek);
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");
    const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
    const auto fetched = factory_->GetirYemek(false)->GetOrders();
    ASSERT_TRUE(fetched && fetched->Results().size() == 1u);
    OrderJournal(dir_).Write(*fetched->Results()[0], "", OrderJournal::Stage::Fetched);
    // Hang without a duration makes the acceptance wait with no answer.
    sim_.FailPath("/restaurants/OrderStatus", SimFault::Hang());

    // Default transport: only the poll deadline should bound this exchange.
    SystemHttpTransport bounded;
    PlatformClientFactory clients(TClientContext{settings_, &conn_, clock_, bounded, dir_});
    // 300 ms from now; the hanging acceptance runs into it.
    clients.SetPollDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    RecoveryScope scope;  // no deadline of its own: only the exchange knows it was cut
    // RecoverJournal gets a factory that builds clients from the bounded factory. Its deadline is
    // what cuts the acceptance.
    const RecoveryResult r = RecoverJournal(
        conn_, settings_, dir_, [&](int type) { return MakePlatformClient(clients, settings_, type); }, {},
        {}, {}, &clock_, scope);
    // The result reports out of time, stores nothing, and does not log the unclear-answer message.
    EXPECT_TRUE(r.outOfTime);
    EXPECT_EQ(r.stored, 0);
    EXPECT_THAT(r.messages, ::testing::Not(::testing::Contains(HasSubstr("belirsiz"))));
    // The order stays in the journal for the next tick, which stores it once the fault is cleared.
    EXPECT_TRUE(OrderJournal(dir_).Has(kPlatformGetirYemek, id));

    sim_.ClearFaults();
    Tick();
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u);
    EXPECT_TRUE(sim_.GetirReceived(id));
}

// The embedded database, refusing the header of one order (as a server refuses a value it
// cannot take) while `refusing` holds.
class OneOrderRefusedBackend final : public EmbeddedDecorator {
public:
    // Holds a reference to the test's flag, so the test can stop the refusals mid-run. The flag
    // must outlive the backend.
    OneOrderRefusedBackend(std::string path, std::string orderId, const bool& refusing)
        : EmbeddedDecorator(std::move(path)), orderId_(std::move(orderId)), refusing_(refusing) {}
    // Any procedure call that passes @ORDERID equal to the chosen order throws while refusing is
    // true; all other calls go to the wrapped database.
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        for (const ProcParameter& param : p)
            if (refusing_ && param.name == "@ORDERID" && param.value.AsString() == orderId_)
                throw DbError("Arithmetic overflow error converting numeric to data type money");
        return inner_.CallProcedure(n, p);
    }

private:
    // Order id whose procedure calls are refused.
    std::string orderId_;
    // Refers to the test's flag; never copied, so changes show at once.
    const bool& refusing_;
};

// A poll's orders share one transaction; one whose rows cannot be written costs only itself:
// the others are stored in the same poll, it waits in the journal, accepted, until it can be.
TEST_F(JournalBoard, AnOrderTheDatabaseRefusesCostsOnlyItselfAndWaitsInTheJournal) {
    // Four orders in one poll; ids[1] is the one the database refuses.
    OnlyPlatform(kPlatformTrendyolYemek);
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(sim_.GenerateOrder(SimPlatform::TrendyolYemek));
    bool refusing = true;
    TConnection refused;
    refused.AttachBackend(
        std::make_unique<OneOrderRefusedBackend>((dir_ / "pos.db").string(), ids[1], refusing));
    refused.Open();
    PlatformClientFactory clients(TClientContext{settings_, &refused, clock_, transport_, dir_});
    auto client = clients.TrendyolYemek();

    const auto fetched = client->GetOrders();
    ASSERT_TRUE(fetched && fetched->Results().size() == ids.size());
    // The save reports the refused order's database error and closes the transaction, as the next
    // check shows.
    EXPECT_THAT(SaveOrders(*client, fetched->Results())->ErrorMessage, HasSubstr("Arithmetic overflow"));
    EXPECT_FALSE(refused.InTransaction());
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const bool bad = id == ids[1];
        EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
        // All four were accepted on the platform, but only the refused one is missing from the
        // POS. Only it is in the journal.
        EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, id).RowCount(), bad ? 0u : 1u);
        EXPECT_EQ(OrderJournal(dir_).Has(kPlatformTrendyolYemek, id), bad);
    }

    // The flag is read through the backend's reference, so from here ids[1] can be written.
    refusing = false;
    // Recovery finds exactly the one waiting order and stores it; the table then holds all four
    // and the journal is empty.
    EXPECT_EQ(RecoverJournal(refused, settings_, dir_, {}).stored, 1);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, ids[1]).RowCount(), 1u);
    EXPECT_EQ(CountRows(), 4);
    EXPECT_TRUE(OrderJournal(dir_).Entries().empty());
}

// ---- the process dies at a named point of the save path ----

struct CrashCase {
    // Test name suffix used by the instantiation.
    const char* name;
    SimPlatform platform;
    // The point of the save path at which the child process exits.
    SavePoint point;
};

class CrashDuringSave : public BoardFixture, public ::testing::WithParamInterface<CrashCase> {
protected:
    // The child's exit code when it died at the chosen point. 0 means the tick ran to its end, and
    // 3 means an exception.
    static constexpr int kDiedThere = 42;

    // A desk of its own in a child process (its own connection, log and clients over the same
    // program folder), killed where the case says.
    int TickInChildDyingAt(SavePoint point) {
        // The child builds a whole desk of its own on the same folder and database. The parent
        // only waits and reads the exit code.
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 0;
            try {
                TConnection conn;
                conn.SetBaseFolder(dir_);
                // The child's connection uses the connection string from the shared settings, so
                // it writes the same database the parent inspects.
                conn.SetConnectionString(settings_.Read("SETTINGS", "CONNSTR"));
                conn.Open();
                SystemHttpTransport transport(HttpTransportOptions::WithTimeout(std::chrono::seconds(10)));
                DeskLog log(dir_, clock_);
                FakeProcessApi os;
                FakeSound sound;
                PlatformClientFactory clients(TClientContext{settings_, &conn, clock_, transport, dir_});
                RecordingTicketPrinter printer;  // the crash comes before any ticket
                Desk desk(DeskParts{settings_, conn, clock_, os, sound, log, clients}, SameThread{},
                          DeskPrinting{nullptr, nullptr, &printer});
                // The save-point hook calls _exit at the matching point. That skips destructors
                // and flushing, so the child stops as a crash would, with no cleanup.
                desk.SameThreadTick().savePoint = [point](SavePoint reached) {
                    if (reached == point) ::_exit(kDiedThere);
                };
                desk.Tick();
            } catch (...) {
                // Any exception ends the child with code 3, so the parent's check fails rather
                // than the forked copy running on through the test.
                code = 3;
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // -1 when the child was killed by a signal rather than exiting.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_P(CrashDuringSave, EveryOrderIsStoredOnceAfterTheRestart) {
    const CrashCase& c = GetParam();
    const int platform = c.platform == SimPlatform::GetirYemek ? kPlatformGetirYemek : kPlatformTrendyolYemek;
    OnlyPlatform(platform);
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(sim_.GenerateOrder(c.platform));
    // PRINT is switched on for the platform, so each stored order owes kitchen tickets the restart
    // must print exactly once.
    settings_.Write(platform == kPlatformGetirYemek ? "GETIRYEMEK" : "TRENDYOLYEMEK", "PRINT", "1");

    // The child must have reached the point and died there, not finished or thrown.
    ASSERT_EQ(TickInChildDyingAt(c.point), kDiedThere);
    // Only AfterJournal comes before the first acceptance. Every later point means the platform
    // already took ids[0] when the process died.
    const bool acceptedBeforeDeath = c.point != SavePoint::AfterJournal;
    if (platform == kPlatformGetirYemek)
        EXPECT_EQ(sim_.GetirReceived(ids[0]), acceptedBeforeDeath);
    else
        EXPECT_EQ(sim_.TrendyolStatus(ids[0]) == "Picking", acceptedBeforeDeath);

    // The desk starts again: start-up recovery, then its ticks.
    std::map<std::string, int> printed;
    // A fresh desk with printing. Start runs start-up recovery; the tick then polls.
    RenewDesk(/*printing=*/true);
    // Counts prints per order id, so a ticket printed twice shows up.
    const auto print = [&](const AutoPrint& p) { ++printed[p.orderId]; };
    desk_->Start(print);
    Tick(print);
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(OrderRow(platform, id).RowCount(), 1u) << ::testing::PrintToString(logLines_);
        EXPECT_EQ(printed[id], 1) << "each order's kitchen tickets once, also the one the crash cut off";
        if (platform == kPlatformGetirYemek)
            EXPECT_TRUE(sim_.GetirReceived(id));
        else
            EXPECT_EQ(sim_.TrendyolStatus(id), "Picking");
    }
    EXPECT_EQ(CountRows(), 3);
    // Total detail lines against distinct (BELGEID, ORDERINDEX) pairs. They differ only if some
    // line was written twice.
    const std::int64_t lines =
        conn_.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_DETAY").Value(0, "N").AsInt();
    const std::int64_t distinct = conn_
                                      .Query(
                                          "SELECT COUNT(*) AS N FROM (SELECT DISTINCT BELGEID, ORDERINDEX "
                                          "FROM TBL_SIPARIS_PLATFORM_DETAY)")
                                      .Value(0, "N")
                                      .AsInt();
    EXPECT_EQ(lines, distinct);  // no line written twice
    // After recovery and one tick no journal entry is left.
    EXPECT_TRUE(OrderJournal(dir_).Entries().empty());
}

// Each of the four save points on both platforms.
INSTANTIATE_TEST_SUITE_P(
    Points, CrashDuringSave,
    ::testing::Values(CrashCase{"GetirAfterJournal", SimPlatform::GetirYemek, SavePoint::AfterJournal},
                      CrashCase{"GetirAfterAcceptance", SimPlatform::GetirYemek, SavePoint::AfterAcceptance},
                      CrashCase{"GetirAfterHeader", SimPlatform::GetirYemek, SavePoint::AfterHeader},
                      CrashCase{"GetirAfterCommit", SimPlatform::GetirYemek, SavePoint::AfterCommit},
                      CrashCase{"TrendyolAfterJournal", SimPlatform::TrendyolYemek, SavePoint::AfterJournal},
                      CrashCase{"TrendyolAfterAcceptance", SimPlatform::TrendyolYemek,
                                SavePoint::AfterAcceptance},
                      CrashCase{"TrendyolAfterHeader", SimPlatform::TrendyolYemek, SavePoint::AfterHeader},
                      CrashCase{"TrendyolAfterCommit", SimPlatform::TrendyolYemek, SavePoint::AfterCommit}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// Row 41 is only owed; row 42 is owed and then failed.
TEST_F(JournalBoard, TicketsStillOwedAtStartArePrintedFailedOnesWaitOnTheBoard) {
    OrderJournal journal(dir_);
    TOrder owed, failed;
    owed.PlatformType = kPlatformGetirYemek;
    owed.Id = "G-owed";
    failed.PlatformType = kPlatformTrendyolYemek;
    failed.Id = "T-failed";
    journal.NotePrintOwed(41, owed);
    journal.NotePrintOwed(42, failed);
    journal.NotePrintFailed(42, "yazıcı işi reddetti");

    std::vector<std::pair<int, std::string>> printed;
    RenewDesk(/*printing=*/true);
    // The first tick at start prints the owed note and skips the failed one.
    board_->PostTick(desk_->Ticker(), /*atStart=*/true,
                     [&](const AutoPrint& p) { printed.emplace_back(p.siparisId, p.orderId); }, {});
    EXPECT_EQ(printed, (std::vector<std::pair<int, std::string>>{{41, "G-owed"}}));
    // The failed note shows on the board with its error text instead.
    board_->LoadPrintFailures();
    EXPECT_EQ(board_->PrintFailures(), (std::map<int, std::string>{{42, "yazıcı işi reddetti"}}));

    // A damaged note is set aside; the others still count.
    std::ofstream(journal.Folder() / "43.print") << "{";
    // A print note holding just "{" is set aside as ".bad". The two real notes still count.
    EXPECT_EQ(journal.OwedPrints().size(), 2u);
    EXPECT_TRUE(fs::exists(journal.Folder() / "43.print.bad"));
}

// ---- Yemeksepeti acceptance ----

TEST_F(JournalBoard, AFailedYemekSepetiAcceptanceIsTriedAgainAndNoRowIsAcceptedTwiceAcrossRestarts) {
    // One Yemeksepeti order whose first status update fails once with 500.
    OnlyPlatform(kPlatformYemekSepeti);
    const std::string first = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::Status(500, R"({"errorResponse":"down"})"), 1);
    Tick();
    // The failed try leaves no status on the order.
    EXPECT_TRUE(sim_.YemekSepetiOrder(first)->statuses.empty());

    // A newer row moves the stored date past the failed one; the failed one is still retried.
    clock_.Advance(std::chrono::minutes(2));
    // A second order two minutes later. Per the comment above, its date moves the stored date past
    // the failed row.
    const std::string second = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    Tick();
    // Both rows get exactly one "order_accepted", so the failed row was retried despite the newer
    // date.
    EXPECT_EQ(sim_.YemekSepetiOrder(first)->statuses, std::vector<std::string>{"order_accepted"});
    EXPECT_EQ(sim_.YemekSepetiOrder(second)->statuses, std::vector<std::string>{"order_accepted"});

    // A restart: a new board over the same folder accepts nothing again.
    for (int restart = 0; restart < 2; ++restart) {
        // Two restarts over the same folder, each with start-up and a tick. The checks after show
        // no row is accepted again.
        RenewDesk();
        desk_->Start();
        Tick();
    }
    // Still exactly one status per row after the restarts.
    EXPECT_EQ(sim_.YemekSepetiOrder(first)->statuses.size(), 1u)
        << ::testing::PrintToString(sim_.YemekSepetiOrder(first)->statuses)
        << ::testing::PrintToString(logLines_);
    EXPECT_EQ(sim_.YemekSepetiOrder(second)->statuses.size(), 1u) << ::testing::PrintToString(logLines_);
}

// Yemeksepeti's rows come into the database from another program. With PRINT on, each row the
// desk meets for the first time prints once, as the journal's owed print: not again on a later
// tick or after a restart, and a row owed when the desk stopped prints at the start only. Rows
// there before the desk kept its record of met rows, and rows met while PRINT was off, never print.
TEST_F(JournalBoard, EachYemekSepetiRowPrintsOnceFromWhenTheDeskFirstMeetsIt) {
    // PRINT is on from the start.
    OnlyPlatform(kPlatformYemekSepeti);
    settings_.Write("YEMEKSEPETI", "PRINT", "1");
    // This row exists before the desk ever ran. Per the comment above, it must never print.
    const std::string before = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    std::map<std::string, int> printed;
    const auto print = [&](const AutoPrint& p) {
        ++printed[p.orderId];
        // Marking the print done is what removes the owed note, as the desk's printer does.
        OrderJournal(dir_).PrintDone(p.siparisId);  // as the desk's printer does once it printed
    };
    // POS row id of a token, used to note an owed print by hand.
    const auto rowOf = [&](const std::string& token) {
        return static_cast<int>(OrderRow(kPlatformYemekSepeti, token).Value(0, "ID").AsInt());
    };
    RenewDesk(/*printing=*/true);
    desk_->Start(print);
    Tick(print);

    // Two ticks after the fresh row: it prints on the first and is not printed again on the
    // second.
    const std::string fresh = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    Tick(print);
    Tick(print);
    settings_.Write("YEMEKSEPETI", "PRINT", "0");
    // This row first appears while PRINT is off, so it must not print later either.
    const std::string quiet = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    Tick(print);
    settings_.Write("YEMEKSEPETI", "PRINT", "1");
    // Stopped after the note, before the row was recorded as met.
    const std::string cut = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    // Stands in for a desk stopped right after noting the owed print and before recording the row
    // as met.
    TOrder owed;
    owed.PlatformType = kPlatformYemekSepeti;
    owed.Id = cut;
    OrderJournal(dir_).NotePrintOwed(rowOf(cut), owed);

    // The restart prints the cut row once from its owed note, and the later ticks add nothing.
    RenewDesk(/*printing=*/true);
    desk_->Start(print);
    Tick(print);
    Tick(print);

    // Only the fresh and the cut row printed, once each.
    EXPECT_EQ(printed, (std::map<std::string, int>{{fresh, 1}, {cut, 1}}))
        << ::testing::PrintToString(logLines_);
    // No owed print is left once each was marked done.
    EXPECT_TRUE(OrderJournal(dir_).OwedPrints().empty());
    for (const auto& token : {before, fresh, quiet, cut})
        EXPECT_EQ(OrderRow(kPlatformYemekSepeti, token).RowCount(), 1u);
}

// A row whose acceptance keeps failing is tried on every tick for a day after its first
// failure, then given up with a log line and never sent again.
TEST_F(JournalBoard, AYemekSepetiRowThatKeepsFailingIsGivenUpAfterADay) {
    OnlyPlatform(kPlatformYemekSepeti);
    const std::string token = sim_.GenerateOrder(SimPlatform::YemekSepeti);
    // No count is given, so the fault stays until ClearFaults.
    sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::Status(500, R"({"errorResponse":"down"})"));
    // The log line expected when the row is given up.
    const std::string givenUp = token + " Order Id li Sipariş Otomatik Kabul Edilemedi, artık denenmeyecek";
    // Counts requests to the status path whose body names this token.
    auto triesOfTheRow = [&] {
        std::size_t n = 0;
        for (const auto& r : sim_.RequestsTo("/YemekSepeti/OrderStatusUpdate"))
            n += r.body.find(token) != std::string::npos;
        return n;
    };
    // after is added to the clock before the step's tick; tries and loggedGivenUp are the totals
    // after it.
    struct Step {
        const char* name;
        std::chrono::minutes after;  // since the step before
        bool faultCleared;
        std::size_t tries;  // of the row so far
        bool loggedGivenUp;
    } steps[] = {
        {"first tick", std::chrono::minutes(0), false, 1, false},
        {"a minute short of a day", std::chrono::minutes(24 * 60 - 1), false, 2, false},
        {"a minute past the day", std::chrono::minutes(2), false, 2, true},
        {"the platform answers again", std::chrono::minutes(1), true, 2, true},
    };
    // The trace: try 1 at minute 0 and try 2 at minute 1439, inside the day. At minute 1441 the
    // row is given up without a third try. Even with the fault cleared at minute 1442, no try
    // follows.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        clock_.Advance(s.after);
        if (s.faultCleared) sim_.ClearFaults();
        Tick();
        EXPECT_EQ(triesOfTheRow(), s.tries) << ::testing::PrintToString(logLines_);
        EXPECT_EQ(LogHas(givenUp), s.loggedGivenUp);
    }
    // The row never got a status.
    EXPECT_TRUE(sim_.YemekSepetiOrder(token)->statuses.empty());
}

// ---- one unreadable order among good ones ----

TEST_F(JournalBoard, AnUnreadableOrderIsLoggedAndLeftOnThePlatformWhileTheOthersAreStored) {
    // One case per platform, with the prefix its log line for an unreadable order starts with.
    struct Case {
        SimPlatform platform;
        int code;
        const char* prefix;
    } cases[] = {{SimPlatform::GetirYemek, kPlatformGetirYemek,
                  "Getir Yemek Sipariş Alımında Hata : Getir Yemek siparişi "},
                 {SimPlatform::TrendyolYemek, kPlatformTrendyolYemek,
                  "Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek siparişi "}};
    // One branch only, so each tick polls once.
    conn_.Execute("DELETE FROM TBL_SUBE_MAIN WHERE SUBEKODU <> 'MRK'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Settings are written again and the log cleared for each case, so the second platform's
        // checks see only its own tick.
        sim_.WriteSettings(settings_);
        OnlyPlatform(c.code);
        logLines_.clear();
        // The clock moves a minute between cases.
        clock_.Advance(std::chrono::minutes(1));
        const std::string before = sim_.GenerateOrder(c.platform);
        // An order whose quantity is text sits between two good orders in the listing.
        const std::string poisoned = sim_.AddPoisonedOrder(c.platform, sim::SimPoison::QuantityText);
        const std::string after = sim_.GenerateOrder(c.platform);
        Tick();
        EXPECT_EQ(OrderRow(c.code, before).RowCount(), 1u) << ::testing::PrintToString(logLines_);
        EXPECT_EQ(OrderRow(c.code, after).RowCount(), 1u);
        EXPECT_EQ(OrderRow(c.code, poisoned).RowCount(), 0u);
        // The log names the unreadable order and says it was skipped.
        EXPECT_TRUE(LogHas(c.prefix + poisoned + " okunamadı, atlandı"))
            << ::testing::PrintToString(logLines_);
        // The unreadable order is left untouched on the platform: not received on Getir, still
        // "Created" on Trendyol.
        if (c.code == kPlatformGetirYemek)
            EXPECT_FALSE(sim_.GetirReceived(poisoned));
        else
            EXPECT_EQ(sim_.TrendyolStatus(poisoned), "Created");
    }
}

// ---- the POS database goes away ----

TEST_F(JournalBoard, ADeletedDatabaseFileStopsPollingWithAClearErrorEveryTick) {
    OnlyPlatform(kPlatformTrendyolYemek);
    sim_.GenerateOrder(SimPlatform::TrendyolYemek);
    // The database file and its WAL and shared-memory files are all removed, so nothing is left to
    // reopen.
    fs::remove(dir_ / "pos.db");
    fs::remove(dir_ / "pos.db-wal");
    fs::remove(dir_ / "pos.db-shm");
    // Clears the recorded requests, so the later count covers only these ticks.
    sim_.ClearRequests();
    for (int tick = 0; tick < 2; ++tick) {
        logLines_.clear();
        Tick();
        // Each of two ticks logs the missing-file message and ends with no tick running.
        EXPECT_TRUE(LogHas("POS veritabanı dosyası bulunamadı")) << ::testing::PrintToString(logLines_);
        EXPECT_FALSE(board_->TickRunning());
    }
    EXPECT_EQ(sim_.RequestCount(), 0u);  // nothing fetched, nothing accepted
    // The ticks do not create a new empty database in the file's place.
    EXPECT_FALSE(fs::exists(dir_ / "pos.db"));
}

}  // namespace
}  // namespace od::testing
