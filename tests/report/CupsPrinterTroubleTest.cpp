// Printer trouble through real CUPS, on queues of this test's own (OrderDesk_A_*): a paused,
// a refusing, a deleted and a misspelt printer, a backup printer, and jobs that wait in the
// queue and come out late. ./run test adds the queues; each test leaves them enabled and
// accepting as it found them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <map>

#include "CupsQueues.h"
#include "OrderFolderFixture.h"
#include "app/dmdPrj.h"
#include "desk/TicketPrinter.h"
#include "desk/TicketReport.h"
#include "integration/OrderJournal.h"
#include "os/Clock.h"
#include "settings/untGeneral.h"
#include "ui/FakeDialogs.h"

namespace od::report::test {
namespace {

// The main queue and the backup queue every test expects to be installed; Restore enables and
// re-accepts both before and after each test.
constexpr const char* kMain = "OrderDesk_A_Mutfak";
constexpr const char* kBackup = "OrderDesk_A_Yedek";

// Queue administration: directly as root, otherwise through sudo as ./run adds the queues.
std::string Admin(const std::string& command) {
    // Appending 2>&1 makes CUPS errors part of the returned text, and sudo -n fails instead of
    // prompting when a password would be needed; every caller here ignores the text, so a failed
    // command only shows up as later expectations failing.
    return Output(std::string(geteuid() == 0 ? "" : "sudo -n ") + command + " 2>&1");
}

// Before each test the fixture connects the data module, trims the order to one item and notes a
// print owed for the order row; desk printers built by Printer() report into log_ and marks_,
// which the tests then inspect.
class CupsTroubleTest : public OrderFolderFixture {
protected:
    void SetUp() override {
        // The queues are checked before anything is touched; a fatal failure in SetUp makes gtest
        // skip the test body, so an unprepared machine fails fast instead of printing anywhere.
        const auto installed = MakeSystemPrinters()->InstalledPrinters();
        for (const char* queue : {kMain, kBackup})
            if (std::find(installed.begin(), installed.end(), queue) == installed.end())
                FAIL() << "CUPS queue " << queue << " is not set up; ./run test adds it";
        // Enabling the queues first means a queue left paused or refusing by an earlier aborted
        // run does not leak into this test.
        Restore();
        OrderFolderFixture::SetUp();
        settings_ = std::make_unique<SettingsStore>(dir_);
        dm_.Connect(*settings_);
        // The order is Adana Kebap alone (a group without a printer would fail the order): one
        // ticket per order.
        dm_.connDB.Execute(
            "DELETE FROM TBL_SIPARIS_PLATFORM_OPTION WHERE DETAYID IN (SELECT ID FROM "
            "TBL_SIPARIS_PLATFORM_DETAY "
            "WHERE NAME <> 'Adana Kebap')");
        // This runs after the option delete, whose subquery needs the other detail rows still
        // present; swapping the two statements would leave their options behind.
        dm_.connDB.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_DETAY WHERE NAME <> 'Adana Kebap'");
        // Only group 1 gets a printer, the main queue; groups 2 and 3 are emptied so no other
        // ticket is attempted.
        settings_->Write("PRINTERS", "1", kMain);
        settings_->Write("PRINTERS", "2", "");
        settings_->Write("PRINTERS", "3", "");
        TOrder order;
        order.PlatformType = 5;
        order.Id = "TY-778";
        // The journal entry for the row is what NoteFailed and HasNote read back; the tests expect
        // it marked failed on trouble and gone after a late success.
        OrderJournal(dir_).NotePrintOwed(Row(), order);
    }
    // Restoring here too means an assertion that aborts a case midway still leaves the queues
    // enabled for the next test.
    void TearDown() override { Restore(); }

    // Static so SetUp can call it before the fixture's members are set up; cupsenable undoes
    // cupsdisable and cupsaccept undoes cupsreject.
    static void Restore() {
        for (const char* queue : {kMain, kBackup}) {
            Admin(std::string("cupsenable ") + queue);
            Admin(std::string("cupsaccept ") + queue);
        }
    }

    // The row id is both the journal key and the key of marks_.
    int Row() const { return static_cast<int>(order_); }
    // Each call builds a fresh desk printer over the same settings, database, printers, reports,
    // dialogs and clock, so jobs, log and marks from several desk printers accumulate in one
    // place.
    DeskTicketPrinter Printer() {
        return DeskTicketPrinter(
            {*settings_, dm_.connDB, printers_, reports_, dialogs_,
             [this](const std::string& l) { log_.push_back(l); },
             [this](int id, bool failed, const std::string& e) { marks_[id] = failed ? e : std::string(); },
             &clock_});
    }
    // Returns the first log line containing part, or an empty string; a find on that empty result
    // gives npos, so a missing line fails the EXPECT_NE checks below.
    std::string Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return l;
        return {};
    }
    // With no owed entry for the row this returns false, so a removed note reads the same as one
    // not failed; HasNote tells the two apart.
    bool NoteFailed() const {
        for (const auto& owed : OrderJournal(dir_).OwedPrints())
            if (owed.siparisId == Row()) return owed.failed;
        return false;
    }
    bool HasNote() const { return OrderJournal(dir_).HasPrintNote(Row()); }

    std::unique_ptr<SettingsStore> settings_;
    TdmdPrj dm_;
    FakeClock clock_;  // the print's time limit never runs out here
    NotingPrinters printers_;
    TemplateCache templates_;
    std::vector<std::string> log_;
    std::map<int, std::string> marks_;  // order row → its mark's text; empty: cleared
    // Declared after printers_ and templates_ so both are constructed before it takes references
    // to them, as members initialise in declaration order.
    TicketReportComponent reports_{printers_, templates_,
                                   [this](const std::string& l) { log_.push_back(l); }};
    FakeDialogs dialogs_;
};

TEST_F(CupsTroubleTest, APrinterThatCannotPrintFailsTheTicketOrHandsItToTheBackup) {
    // The Deleted case adds this queue and then removes it, so at print time it is a name CUPS no
    // longer has.
    const std::string gone = "OrderDesk_A_Silinen";
    struct Case {
        const char* name;
        std::string printer;               // PRINTERS for Adana Kebap's group
        std::vector<std::string> trouble;  // queue commands that make the trouble
        std::string backup;                // BACKUPPRINTERS for the group
        std::string staffWords;            // the mark's reason; empty: printed on the backup
        std::string cupsWords;             // the print system's words in the log
    } cases[] = {
        {"Paused",
         kMain,
         {std::string("cupsdisable ") + kMain},
         "",
         std::string(kMain) + " yazıcısı duraklatıldı",
         "printer-state=stopped"},
        {"Refusing",
         kMain,
         {std::string("cupsreject ") + kMain},
         "",
         std::string(kMain) + " yazıcısı iş kabul etmiyor",
         "printer-is-accepting-jobs=false"},
        {"Deleted",
         gone,
         {"lpadmin -p " + gone + " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
          "lpadmin -x " + gone},
         "",
         gone + " yazıcısı kurulu değil",
         "printer not installed"},
        {"Misspelt",
         "OrderDesk_A_Mutfk",
         {},
         "",
         "OrderDesk_A_Mutfk yazıcısı kurulu değil",
         "printer not installed"},
        {"PausedWithABackup",
         kMain,
         {std::string("cupsdisable ") + kMain},
         kBackup,
         "",
         "printer-state=stopped"},
    };
    // Each case starts from enabled queues and fresh records, applies its trouble commands in
    // order, then prints the order's kitchen groups once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        settings_->Write("PRINTERS", "1", c.printer);
        // Written for every case, empty meaning no backup, so only PausedWithABackup has one.
        settings_->Write(kBackupPrinters, "1", c.backup);
        for (const auto& command : c.trouble) Admin(command);
        log_.clear();
        marks_.clear();
        printers_.jobs.clear();
        Printer().PrintKitchenGroups(std::to_string(order_), "TY-778", true);
        // Trouble is reported through the log and the order's mark only; no case may pop up a
        // dialog.
        EXPECT_TRUE(dialogs_.shown.empty());

        // A non-empty staff reason means the case expects a failure; an empty one means the ticket
        // should reach the backup.
        if (!c.staffWords.empty()) {
            EXPECT_TRUE(printers_.jobs.empty()) << "nothing sent to a printer that cannot print";
            const std::string red =
                Logged("Mutfak fişi yazdırılamadı: sipariş no TY-778, yazıcı " + c.printer);
            EXPECT_NE(red.find(c.staffWords), std::string::npos) << ::testing::PrintToString(log_);
            EXPECT_NE(red.find(c.cupsWords), std::string::npos) << red;
            // The board mark carries only the staff reason, while the log line carries both the
            // staff reason and the print system's words.
            EXPECT_NE(marks_[Row()].find(c.staffWords), std::string::npos) << marks_[Row()];
            EXPECT_EQ(marks_[Row()].find(c.cupsWords), std::string::npos) << "staff words on the board";
            EXPECT_TRUE(NoteFailed());

            // deskctl says which ticket failed and exits 1.
            int status = -1;
            // The command-line tool reprints the same order from the same folder in a separate
            // process and must report the same failure reason with exit status 1.
            const std::string out = Output(std::string(OD_DESKCTL) + " print '" + dir_.string() + "' " +
                                               std::to_string(order_) + " --kitchen 2>&1",
                                           &status);
            EXPECT_EQ(status, 1) << out;
            EXPECT_NE(out.find("FAILED: " + c.staffWords), std::string::npos) << out;
            // Failure cases stop here; the checks below are for the backup case only.
            continue;
        }
        ASSERT_EQ(printers_.jobs.size(), 1u) << ::testing::PrintToString(log_);
        EXPECT_EQ(printers_.jobs[0].printer, c.backup);
        // The backup line names the backup queue, the groups sent, the main printer it stood in
        // for and the print system's words.
        const std::string line = Logged("Mutfak fişi yedek yazıcıya gönderildi: sipariş no TY-778, yazıcı " +
                                        c.backup + ", gruplar 1,");
        EXPECT_NE(line.find(std::string("asıl yazıcı ") + kMain), std::string::npos)
            << ::testing::PrintToString(log_);
        EXPECT_NE(line.find(c.cupsWords), std::string::npos) << line;
        EXPECT_TRUE(marks_[Row()].empty()) << marks_[Row()];
        // WaitForPdf polls for up to 60 seconds and returns an empty path if the job never
        // completes.
        const fs::path pdf = WaitForPdf(c.backup, printers_.jobs[0].id);
        ASSERT_FALSE(pdf.empty());
        const std::string text = PdfText(pdf);
        // "ı" does not survive the queue's PostScript step as text.
        for (const char* word : {"YEDEK YAZICI", kMain, "Adana Kebap"})
            EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
        // SetUp removed every item but Adana Kebap, so any other item such as Ayran must not
        // appear on the ticket.
        EXPECT_EQ(text.find("Ayran"), std::string::npos) << text;
    }
}

TEST_F(CupsTroubleTest, AJobThatWaitsInTheQueueIsFailedUntilItComesOutOnce) {
    struct Case {
        const char* name;
        bool hold;            // the job is held in an enabled queue; else the queue stays paused
        std::string waiting;  // the mark's reason while it waits
    } cases[] = {
        {"QueuePausedAsTheTicketArrives", false, std::string(kMain) + " yazıcısı duraklatıldı"},
        {"JobHeldThenReleased", true, std::string(kMain) + " yazıcısında iş bekletiliyor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        log_.clear();
        marks_.clear();
        printers_.jobs.clear();
        // The queue stops just as the ticket arrives; held, the job waits in a running queue.
        printers_.before = [] { Admin(std::string("cupsdisable ") + kMain); };
        printers_.after = [&c](int id) {
            if (!c.hold) return;
            Admin("lp -i " + std::to_string(id) + " -H hold");
            Admin(std::string("cupsenable ") + kMain);
        };
        DeskTicketPrinter desk = Printer();
        desk.PrintKitchenGroups(std::to_string(order_), "TY-778", true);
        // Cleared so no later PrintFile call runs hooks that capture this iteration's case by
        // reference.
        printers_.before = nullptr;
        printers_.after = nullptr;
        // PrintFile only records jobs CUPS accepted, so exactly one job exists even though it has
        // not come out.
        ASSERT_EQ(printers_.jobs.size(), 1u) << ::testing::PrintToString(log_);
        const int job = printers_.jobs[0].id;
        EXPECT_NE(Logged("Mutfak fişi yazdırılamadı: sipariş no TY-778, yazıcı " + std::string(kMain))
                      .find(c.waiting),
                  std::string::npos)
            << ::testing::PrintToString(log_);
        EXPECT_NE(marks_[Row()].find(c.waiting), std::string::npos) << marks_[Row()];
        EXPECT_TRUE(NoteFailed());
        // Following the prints while the job still waits must keep the same reason on the mark.
        desk.FollowPrints();  // still waiting: nothing new
        EXPECT_NE(marks_[Row()].find(c.waiting), std::string::npos) << marks_[Row()];

        if (c.hold)
            Admin("lp -i " + std::to_string(job) + " -H resume");
        else
            Admin(std::string("cupsenable ") + kMain);
        // Waiting for the finished PDF first guarantees CUPS reports the job completed when
        // FollowPrints next asks.
        const fs::path pdf = WaitForPdf(kMain, job);
        ASSERT_FALSE(pdf.empty()) << Output(std::string("lpstat -W all -o ") + kMain);
        // With the log cleared, the "(geç)" line checked below can only come from this
        // FollowPrints call.
        log_.clear();
        desk.FollowPrints();
        EXPECT_TRUE(marks_[Row()].empty()) << marks_[Row()];
        EXPECT_FALSE(HasNote());
        EXPECT_FALSE(Logged("(geç)").empty()) << ::testing::PrintToString(log_);
        // A further follow must not resend the ticket; jobs only grows through PrintFile.
        desk.FollowPrints();
        EXPECT_EQ(printers_.jobs.size(), 1u) << "printed once";
        EXPECT_NE(PdfText(pdf).find("Adana Kebap"), std::string::npos);
    }
}

// deskctl print --kitchen keeps the kitchen record as the order window does: printed again from
// the window, the order goes only where the command's print failed, marked as a reprint.
TEST_F(CupsTroubleTest, AKitchenPrintFromTheCommandLineLeavesTheReprintTargetedAndMarked) {
    // With the copy on the backup and the main queue paused, the command's copy prints while its
    // main ticket fails.
    settings_->Write("COPYPRINTERS", "1", kBackup);  // the copy prints, the main printer is paused
    Admin(std::string("cupsdisable ") + kMain);
    int status = -1;
    const std::string out = Output(std::string(OD_DESKCTL) + " print '" + dir_.string() + "' " +
                                       std::to_string(order_) + " --kitchen 2>&1",
                                   &status);
    EXPECT_EQ(status, 1) << out;
    const auto record = OrderJournal(dir_).KitchenTickets(Row());
    ASSERT_EQ(record.size(), 2u) << out;
    // The kitchen record holds the main ticket and the copy, and only the copy counts as printed.
    for (const auto& t : record) EXPECT_EQ(t.printed, t.copy) << t.printer;

    Admin(std::string("cupsenable ") + kMain);
    log_.clear();
    // Printed again from the window, only the failed main ticket is sent, and it is marked as a
    // reprint both in the log and on the PDF.
    Printer().PrintKitchenGroups(std::to_string(order_), "TY-778", false);
    ASSERT_EQ(printers_.jobs.size(), 1u) << ::testing::PrintToString(log_);
    EXPECT_EQ(printers_.jobs[0].printer, kMain);
    EXPECT_FALSE(Logged("tekrar baskı").empty()) << ::testing::PrintToString(log_);
    const fs::path pdf = WaitForPdf(kMain, printers_.jobs[0].id);
    ASSERT_FALSE(pdf.empty());
    EXPECT_NE(PdfText(pdf).find("TEKRAR BASKI"), std::string::npos) << PdfText(pdf);
    // Clears the copy printer for group 1 again.
    settings_->Write("COPYPRINTERS", "1", "");
}

// A cancellation ticket to a queue that stops just as the ticket arrives: failed and marked
// while it waits, then, the queue enabled again, it comes out once and the mark goes.
TEST_F(CupsTroubleTest, ACancelTicketThatWaitsInAPausedQueueComesOutOnceAndClearsItsMark) {
    // This queue is not covered by Restore, so the Enable guard below re-enables and re-accepts it
    // when the test leaves, including on an ASSERT that ends the test early.
    const std::string queue = "OrderDesk_D_Iptal";
    const auto installed = MakeSystemPrinters()->InstalledPrinters();
    if (std::find(installed.begin(), installed.end(), queue) == installed.end())
        FAIL() << "CUPS queue " << queue << " is not set up; ./run test adds it";
    struct Enable {
        std::string queue;
        ~Enable() {
            Admin("cupsenable " + queue);
            Admin("cupsaccept " + queue);
        }
    } enable{queue};
    settings_->Write("PRINTERS", "1", queue);
    OrderJournal::CancelTicket ticket;
    ticket.siparisId = Row();
    ticket.platformType = 5;
    ticket.orderId = "TY-778";
    ticket.customer = "Mehmet Öztürk";
    ticket.reason = "Müşteri iptal talep etti";
    ticket.lines = {{"Adana Kebap", 2, "Acılı, Ekstra Lavaş", "1"}};
    // The ticket must be in the journal before printing, since state() reads it back by key.
    ASSERT_TRUE(OrderJournal(dir_).NoteCancelTicket(ticket));
    // The journal is read fresh on every call, so each check sees the state the desk printer last
    // wrote.
    const auto state = [&] { return OrderJournal(dir_).FindCancelTicket(ticket.Key())->state; };

    // As in the kitchen test, the queue stops between the desk's checks and the job reaching CUPS.
    printers_.before = [&] { Admin("cupsdisable " + queue); };
    DeskTicketPrinter desk = Printer();
    desk.PrintCancelTicket(ticket);
    printers_.before = nullptr;
    ASSERT_EQ(printers_.jobs.size(), 1u) << ::testing::PrintToString(log_);
    const int job = printers_.jobs[0].id;
    const std::string waiting = queue + " yazıcısı duraklatıldı";
    EXPECT_NE(Logged("İptal fişi yazdırılamadı: sipariş TY-778, yazıcı " + queue).find(waiting),
              std::string::npos)
        << ::testing::PrintToString(log_);
    EXPECT_NE(marks_[Row()].find(waiting), std::string::npos) << marks_[Row()];
    // While the job waits in the paused queue, the journal keeps the cancel ticket failed.
    EXPECT_EQ(state(), OrderJournal::CancelTicket::State::Failed);
    desk.FollowPrints();  // still waiting: nothing new
    EXPECT_NE(marks_[Row()].find(waiting), std::string::npos) << marks_[Row()];

    Admin("cupsenable " + queue);
    const fs::path pdf = WaitForPdf(queue, job);
    ASSERT_FALSE(pdf.empty()) << Output("lpstat -W all -o " + queue);
    log_.clear();
    desk.FollowPrints();
    EXPECT_TRUE(marks_[Row()].empty()) << marks_[Row()];
    // Once the late job has come out, following the prints moves the ticket to printed and clears
    // the mark.
    EXPECT_EQ(state(), OrderJournal::CancelTicket::State::Printed);
    EXPECT_FALSE(Logged("(geç)").empty()) << ::testing::PrintToString(log_);
    desk.FollowPrints();
    EXPECT_EQ(printers_.jobs.size(), 1u) << "printed once";
    // Every job CUPS holds for this queue must be completed, so nothing is left pending.
    EXPECT_EQ(QueueJobs(queue).size(), QueueJobs(queue, "completed").size()) << "nothing left in the queue";
    const std::string text = PdfText(pdf);
    for (const char* word : {"Adana Kebap", "HAZIRLAMAYIN"})
        EXPECT_NE(text.find(word), std::string::npos) << text;
}

}  // namespace
}  // namespace od::report::test
