// Ticket printing over the embedded POS database: which printer gets which lines, in which
// order, with which datasets and parameters; what the user is told; and what an unattended
// print that fails leaves behind (log, journal note, board mark) without touching the order.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "desk/PrinterTrouble.h"
#include "desk/TicketPrinter.h"
#include "integration/OrderJournal.h"
#include "os/Clock.h"
#include "os/Fakes.h"
#include "pos/embedded/DemoData.h"
#include "tests/desk/TicketOrder.h"
#include "ui/FakeDialogs.h"

namespace od::testing {
namespace {

namespace fs = std::filesystem;

// The report component as a recorder: what each run was given, and an answer to give back.
class RecordingReport final : public IReportComponent {
public:
    // Every request handed to Run, in call order. Tests match run i to ticket i, and they clear
    // the vector per case so that counts cover only that case.
    std::vector<ReportRequest> runs;
    // The default is a success with an empty printer name, which Run replaces with the requested
    // printer. Several tests set the second value to zero, and the tickets then count as not
    // printed.
    ReportOutcome answer{true, 1, {}, {}};
    std::string throwText;           // raise this (a broken template) instead of answering
    std::set<std::string> refusing;  // printers whose tickets do not print
    bool numberJobs = false;         // a print the printer took gets the job id 1, 2, ... (its run)
    // The request is recorded before anything else, so throwing and refused runs still show up in
    // runs. The throw is checked first, then the refusal, then the canned answer. Example: with
    // numberJobs set and an empty refusing set, the third call returns jobId 3.
    ReportOutcome Run(const ReportRequest& r) override {
        runs.push_back(r);
        // This stands for a template that the report engine cannot read. The desk printer is
        // expected to catch it (see the EXPECT_NO_THROW checks) and to log this text as the
        // reason.
        if (!throwText.empty()) throw std::runtime_error(throwText);
        // A refusal ignores answer entirely. It names the requested printer and gives the fixed
        // reason "kağıt yok", so the reprint tests can fail chosen printers while the others
        // succeed.
        if (refusing.count(r.printer)) return {false, 1, r.printer, "kağıt yok"};
        ReportOutcome o = answer;
        // Only an empty name is filled in, so an answer that names a printer (for example
        // "Mutfak") keeps that name, whatever the request asked for.
        if (o.printer.empty()) o.printer = r.printer;
        // The id is the count of runs so far, including refused runs. Example: a first print to
        // Mutfak and the bar gives jobs 1 and 2, and the following reprint gets 3.
        if (numberJobs && o.ok) o.jobId = static_cast<int>(runs.size());
        return o;
    }
};

// This is a linear search by name over the request's (name, rows) pairs, and the first match wins.
// It throws, rather than returning a dangling reference, so that a dataset the print did not
// supply fails the test under its own name.
const ResultSet& Dataset(const ReportRequest& r, const std::string& name) {
    for (const auto& [n, rows] : r.datasets)
        if (n == name) return rows;
    throw std::runtime_error("no dataset " + name);
}

// This collects the NAME column of each row in order. The tests use it for line names in Data_1
// and DetailData, and for option names in Data_2.
std::vector<std::string> Names(const ResultSet& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Value(i, "NAME").AsString());
    return out;
}

// Each test gets a fresh embedded database in its own temporary folder, built in SetUp from the
// demo data plus one three-line order. The printers, the report component and the message sink are
// fakes held here.
class TicketPrintingTest : public ::testing::Test {
protected:
    // Members are built in declaration order: dir_, then clock_, then settings_. The comma
    // expression in settings_'s initialiser removes any leftover folder and recreates dir_/Print
    // before the store is built on dir_. The process id and the test name keep concurrent runs
    // apart.
    TicketPrintingTest()
        : dir_(fs::temp_directory_path() / ("tickets-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          clock_(UtcToTimePoint(EncodeDateTime(2026, 3, 5, 12, 0, 0))),
          settings_((fs::remove_all(dir_), fs::create_directories(dir_ / "Print"), dir_), dir_ / "dev") {}

    // The order of these steps matters. The demo settings must be written before CONNSTR is read,
    // the connection must be open before the demo data is created, and the order is inserted last
    // because its lines need the demo products and groups.
    void SetUp() override {
        for (const auto& [section, key, value] : DemoSettings()) settings_.Write(section, key, value);
        conn_.SetBaseFolder(dir_);
        conn_.SetConnectionString(settings_.Read("SETTINGS", "CONNSTR"));
        // Without this, Open would have no database file to attach to in the freshly emptied
        // folder.
        conn_.SetCreateMissingDatabase(true);
        conn_.Open();
        CreateDemoData(conn_.Backend(), clock_);
        // These placeholder templates make templateExists true. Tests that need a missing template
        // delete the file afterwards.
        std::ofstream(dir_ / "Print" / kKitchenTicketTemplate) << "<TfrxReport/>";
        std::ofstream(dir_ / "Print" / kOrderTicketTemplate) << "<TfrxReport/>";
        order_ = InsertTicketOrder(conn_);
    }
    // The connection is closed before the folder goes, because the database files live inside
    // dir_.
    void TearDown() override {
        conn_.Close();
        fs::remove_all(dir_);
    }

    // This only adds or overwrites keys and never clears the others, so cases that reuse the
    // fixture first write "" to every group key they might have set before.
    void Map(const char* section, const std::map<std::string, std::string>& groups) {
        for (const auto& [group, printer] : groups) settings_.Write(section, group, printer);
    }
    // A new bundle is built on each call. It refers to the fixture's members and captures this, so
    // it must not outlive the test. Every request is expected to carry the title given here.
    PrintServices Services() {
        return PrintServices{settings_,
                             conn_,
                             printers_,
                             report_,
                             [this](const std::string& m) { messages_.push_back(m); },
                             "Sipariş T778"};
    }
    // The row id as text, which is how the print functions take the order.
    std::string Id() const { return std::to_string(order_); }

    fs::path dir_;
    // A fixed time, so that reprint headings and follow-up deadlines can be checked exactly. The
    // desk tests move it forward by hand.
    FakeClock clock_;
    SettingsStore settings_;
    TConnection conn_;
    // This stays zero until SetUp inserts the order.
    std::int64_t order_ = 0;
    // These are the installed printer names, and their order matters. The receipt index test
    // expects Mutfak at 1, Kasa at 3 and Tatlı at 4, one more than their place in this list.
    FakePrinters printers_{{"Mutfak", "Bar Yazıcısı", "Kasa", "Tatlı"}};
    RecordingReport report_;
    // Every text shown to the user. Most tests expect this to stay empty when nothing goes wrong.
    std::vector<std::string> messages_;
};

// There is one entry per printer name, compared with case. Group ids are appended with a trailing
// comma, and a duplicate id is dropped. Trace: 3 gives "3,", 7 gives "3,7,", the second 3 is
// skipped, and 13 is kept because "13," is a different token, giving "3,7,13,". MUTFAK becomes a
// third entry.
TEST(PrinterGroupListTest, OneEntryPerPrinterNameAsWrittenWithEachGroupOnce) {
    TPrinterGrupList list;
    list.AddPrinterGrup("Mutfak", "3");
    list.AddPrinterGrup("Bar", "1");
    list.AddPrinterGrup("Mutfak", "7");
    list.AddPrinterGrup("Mutfak", "3");   // listed twice by the procedure
    list.AddPrinterGrup("Mutfak", "13");  // "3," inside "13," is not the same group
    list.AddPrinterGrup("MUTFAK", "9");   // another spelling is another entry
    // ASSERT rather than EXPECT, so that Items() is not indexed past its end when the count is
    // wrong.
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Items()[0]->PrinterAdi(), "Mutfak");
    EXPECT_EQ(list.Items()[0]->GrupIDs(), "3,7,13,");
    EXPECT_EQ(list.Items()[1]->GrupIDs(), "1,");
    EXPECT_EQ(list.Items()[2]->PrinterAdi(), "MUTFAK");
}

// Empty entries between commas are skipped. Datasets are named Data_<n> by the procedure's
// position among the non-empty ones, so DETAY, the second non-empty entry, becomes Data_1. A new
// job has printer index -1.
TEST_F(TicketPrintingTest, AJobHasOneDatasetPerProcedureNamedByPosition) {
    TPrintItem job(conn_, kKitchenTicketTemplate, ",PR_SIPARIS_PLATFORM_MAIN,,PR_SIPARIS_PLATFORM_DETAY,",
                   false, false, false);
    EXPECT_EQ(job.ProcedureList(),
              (std::vector<std::string>{"PR_SIPARIS_PLATFORM_MAIN", "PR_SIPARIS_PLATFORM_DETAY"}));
    ASSERT_EQ(job.FrxDataSets().size(), 2u);
    EXPECT_EQ(job.FrxDataSets()[1].name, "Data_1");
    EXPECT_EQ(job.FrxDataSets()[1].procedure->ProcedureName(), "PR_SIPARIS_PLATFORM_DETAY");
    EXPECT_EQ(job.PrinterIndex(), -1);
}

TEST_F(TicketPrintingTest, EachPrinterGetsTheLinesOfItsGroupsCopiesFirst) {
    // Groups 1 and 3 share the kitchen printer; group 1's copy goes to the till, written in
    // another letter case than the system lists it.
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}});
    // The ticket keeps this lower-case spelling as its printer. The request sent to the report
    // uses the installed name "Kasa", as installedAs shows.
    Map("COPYPRINTERS", {{"1", "kasa"}});
    PrintServices s = Services();
    // The tickets come back in print order, one for each run, and the loop below pairs them with
    // report_.runs by index.
    const auto tickets = PrintKitchenGroups(s, Id());

    ASSERT_EQ(report_.runs.size(), 3u);
    ASSERT_EQ(tickets.size(), 3u);
    // printer is the spelling from the settings. installedAs is the name the report request must
    // carry. groups is the ticket's comma-terminated id list.
    struct Expect {
        std::string printer, installedAs, groups;
        bool copy;
        std::vector<std::string> lines, options;
    } expected[] = {
        {"kasa", "Kasa", "1,", true, {"Adana Kebap"}, {"Acılı", "Ekstra Lavaş"}},
        {"Mutfak",
         "Mutfak",
         "1,3,",
         false,
         {"Adana Kebap", "Künefe"},
         {"Acılı", "Ekstra Lavaş", "Dondurmalı"}},
        {"Bar Yazıcısı", "Bar Yazıcısı", "2,", false, {"Ayran"}, {}},
    };
    // The expected order is the copy first, then Mutfak with groups 1 and 3 merged, then the bar.
    // Each ticket's Data_1 holds only its groups' lines, and Data_2 holds only those lines'
    // options.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].printer);
        const ReportRequest& r = report_.runs[i];
        EXPECT_EQ(tickets[i].printer, expected[i].printer);
        EXPECT_EQ(tickets[i].grupIds, expected[i].groups);
        EXPECT_EQ(tickets[i].copy, expected[i].copy);
        EXPECT_TRUE(tickets[i].printed);
        EXPECT_EQ(r.printer, expected[i].installedAs);
        EXPECT_EQ(r.mode, ReportMode::Print);
        EXPECT_FALSE(r.printDialog);
        EXPECT_EQ(r.templateFile.filename(), kKitchenTicketTemplate);
        EXPECT_TRUE(r.templateExists);
        EXPECT_EQ(r.title, "Sipariş T778");
        // Data_0 is the order's head row, so every ticket shows the platform order id inserted by
        // InsertTicketOrder, whatever its groups.
        EXPECT_EQ(Dataset(r, "Data_0").Value(0, "ORDERID").AsString(), "TY-778");
        EXPECT_EQ(Names(Dataset(r, "Data_1")), expected[i].lines);
        EXPECT_EQ(Names(Dataset(r, "Data_2")), expected[i].options);
        // There is exactly one master-detail link. It ties Data_2 to Data_1, so the options print
        // under their own line.
        ASSERT_EQ(r.links.size(), 1u);
        EXPECT_EQ(r.links[0].detail, "Data_2");
        EXPECT_EQ(r.links[0].master, "Data_1");
    }
    // A print where every ticket goes out says nothing to the user.
    EXPECT_TRUE(messages_.empty());
}

// The desk's printer makes a failure of an order that printed nowhere at all.
TEST_F(TicketPrintingTest, GroupsWithoutAPrinterSetPrintNothingAndSayNothing) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> printers, copies;
    } cases[] = {
        {"NoKeys", {}, {}},
        {"OtherGroupsOnly", {{"9", "Mutfak"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every key that any case sets, "9" included, is blanked first, because Map only adds.
        // Without this, the first case's empty settings would not hold on a second pass.
        for (const char* section : {"PRINTERS", "COPYPRINTERS"})
            for (const char* g : {"1", "2", "3", "9"}) settings_.Write(section, g, "");
        Map("PRINTERS", c.printers);
        Map("COPYPRINTERS", c.copies);
        // Cleared so that the emptiness check below sees only this case's runs.
        report_.runs.clear();
        PrintServices s = Services();
        // An empty list, not a list of failed tickets. When no group of the order has a printer,
        // this function returns nothing and tells nothing. The desk printer turns that into a
        // failure, as a later test checks.
        EXPECT_TRUE(PrintKitchenGroups(s, Id()).empty());
        EXPECT_TRUE(report_.runs.empty());
        EXPECT_TRUE(messages_.empty());
    }
}

// A line of no printer group prints, with its option, on the unmatched-items printer after the
// kitchen tickets; with no printer for it the ticket fails, it is not dropped.
TEST_F(TicketPrintingTest, LinesOfNoGroupPrintOnTheUnmatchedItemsPrinter) {
    // This adds a fourth line whose product the test treats as belonging to no printer group. It
    // goes after the three lines of InsertTicketOrder, so the unmatched ticket can be checked to
    // hold it alone.
    TStoredProc line(conn_, "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1");
    line.Refresh();
    line.SetParam("@BELGEID", DbValue::Int(order_));
    line.SetParam("@PRODUCTID", DbValue::Text("1011"));
    line.SetParam("@NAME", DbValue::Text("Şalgam Suyu"));
    line.SetParam("@ORDERINDEX", DbValue::Int(4));
    line.ExecProc();
    TStoredProc option(conn_, "SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1");
    option.Refresh();
    // The option is attached to the new line through the id returned by the line's insert.
    option.SetParam("@DETAYID", DbValue::Int(line.ReturnValue()));
    option.SetParam("@OPTIONID", DbValue::Text("o-buz"));
    option.SetParam("@NAME", DbValue::Text("Bol Buzlu"));
    option.ExecProc();

    // The cases trace a fallback chain for the unmatched ticket. The chain runs: its own printer,
    // else the order ticket's printer, else the order's first kitchen printer. An empty receipt
    // setting and "Yazıcıya Gönderilmesin" both skip the second step. An own printer that is set
    // but not installed fails the ticket instead of falling back.
    struct Case {
        const char* name;
        const char* own;      // ESLESMEYENPRINTER
        const char* receipt;  // ADISYONPRINTER
        bool kitchen;         // groups 1 and 3 on "Mutfak", 2 on "Bar Yazıcısı"
        const char* printer;  // where the unmatched ticket goes; empty: failed
    } cases[] = {
        {"its own printer", "Tatlı", "Kasa", true, "Tatlı"},
        {"the order ticket's printer", "", "Kasa", true, "Kasa"},
        {"no receipt printer chosen", "", "Yazıcıya Gönderilmesin", true, "Mutfak"},
        {"the order's first kitchen printer", "", "", true, "Mutfak"},
        {"a printer that is not installed", "Yok", "Kasa", true, ""},
        {"no printer at all", "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are written in every case, so one case's value never carries into the next.
        settings_.Write(keys::kEslesmeyenPrinter, c.own);
        settings_.Write(keys::kAdisyonPrinter, c.receipt);
        // The kitchen groups are blanked and then set only when the case asks for them. With
        // kitchen false, no group has a printer.
        for (const char* g : {"1", "2", "3"}) settings_.Write("PRINTERS", g, "");
        if (c.kitchen) Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}});
        report_.runs.clear();
        PrintServices s = Services();
        const auto tickets = PrintKitchenGroups(s, Id());
        // ASSERT so that back() is never called on an empty list.
        ASSERT_FALSE(tickets.empty());
        const PrintedTicket& t = tickets.back();
        EXPECT_TRUE(t.unmatched);
        EXPECT_EQ(t.unmatchedNames, std::vector<std::string>{"Şalgam Suyu"});
        // With kitchen printers there are two group tickets (Mutfak for 1 and 3, the bar for 2)
        // plus the unmatched one, which makes 3. Without them, the groups add nothing, as in the
        // empty-settings test, and only the unmatched ticket remains.
        EXPECT_EQ(tickets.size(), c.kitchen ? 3u : 1u);
        // A case expects a print exactly when its printer string is non-empty, so this checks the
        // first character against the terminator.
        EXPECT_EQ(t.printed, *c.printer != '\0');
        if (!t.printed) {
            EXPECT_FALSE(t.error.empty());
            // A failed unmatched ticket makes no report run, so the runs are the kitchen tickets
            // alone, one fewer than the tickets.
            EXPECT_EQ(report_.runs.size(), tickets.size() - 1);
            continue;
        }
        EXPECT_EQ(t.printer, c.printer);
        const ReportRequest& r = report_.runs.back();
        EXPECT_EQ(r.printer, c.printer);
        // The head carries kUnmatchedHeading in place of group names. The lines and options are
        // those of the no-group line only.
        EXPECT_EQ(Dataset(r, "Data_0").Value(0, "GRUPADI").AsString(), kUnmatchedHeading);
        EXPECT_EQ(Names(Dataset(r, "Data_1")), std::vector<std::string>{"Şalgam Suyu"});
        EXPECT_EQ(Names(Dataset(r, "Data_2")), std::vector<std::string>{"Bol Buzlu"});
        // The kitchen tickets keep their own lines.
        for (std::size_t i = 0; i + 1 < report_.runs.size(); ++i)
            for (const auto& name : Names(Dataset(report_.runs[i], "Data_1"))) EXPECT_NE(name, "Şalgam Suyu");
    }
}

// The PrinterStatus values are built in the same shape as in the trouble test below. There, a
// stopped queue with media-empty-error reads "duraklatıldı: kağıt yok", and a false third value
// reads "iş kabul etmiyor".
TEST_F(TicketPrintingTest, APrinterThatCannotTakeTheTicketSendsItToTheBackupOrFailsIt) {
    PrinterStatus paused{true, PrinterQueueState::Stopped, true, {"paused", "media-empty-error"}};
    PrinterStatus refusing{true, PrinterQueueState::Idle, false, {}};
    // This pairs cover-open-error with media-low-report. The expected text shows only "kapak
    // açık".
    PrinterStatus coverOpen{true, PrinterQueueState::Stopped, true, {"cover-open-error", "media-low-report"}};
    struct Expect {
        std::string printer, groups;
        bool printed;
        std::string error, backupOf;
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> printers, copies, backups;
        std::map<std::string, PrinterStatus> statuses;
        std::vector<Expect> expected;
    };
    // The groups left without a printer fail as well, after the printers' tickets.
    const Expect kBarUnset{"", "2,", false, "Bar grubu için yazıcı tanımlı değil", ""};
    const Expect kDessertUnset{"", "3,", false, "Tatlı grubu için yazıcı tanımlı değil", ""};
    // Traces: "Mutfakk" is not installed, so group 1 fails alone while group 3 still prints on
    // Mutfak as "3,". Paused Mutfak fails groups 1 and 3 together. A missing copy printer fails
    // before the main ticket prints. With a backup, the merged "1,3," ticket goes to the backup
    // under its installed spelling "Tatlı", with backupOf naming the original. A paused backup
    // fails the ticket with the original's reason and no backupOf.
    const Case cases[] = {
        {"MisspeltName",
         {{"1", "Mutfakk"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}},
         {},
         {},
         {},
         {{"Mutfakk", "1,", false, "Mutfakk yazıcısı kurulu değil", ""},
          {"Bar Yazıcısı", "2,", true, "", ""},
          {"Mutfak", "3,", true, "", ""}}},
        {"PausedOutOfPaper",
         {{"1", "Mutfak"}, {"3", "Mutfak"}},
         {},
         {},
         {{"Mutfak", paused}},
         {{"Mutfak", "1,3,", false, "Mutfak yazıcısı duraklatıldı: kağıt yok", ""}, kBarUnset}},
        {"CoverOpen",
         {{"1", "Mutfak"}},
         {},
         {},
         {{"Mutfak", coverOpen}},
         {{"Mutfak", "1,", false, "Mutfak yazıcısı duraklatıldı: kapak açık", ""}, kBarUnset, kDessertUnset}},
        {"Refusing",
         {{"2", "Bar Yazıcısı"}},
         {},
         {},
         {{"Bar Yazıcısı", refusing}},
         {{"Bar Yazıcısı", "2,", false, "Bar Yazıcısı yazıcısı iş kabul etmiyor", ""},
          {"", "1,", false, "Mutfak grubu için yazıcı tanımlı değil", ""},
          kDessertUnset}},
        {"MissingCopyPrinter",
         {{"1", "Mutfak"}},
         {{"1", "Depo"}},
         {},
         {},
         {{"Depo", "1,", false, "Depo yazıcısı kurulu değil", ""},
          {"Mutfak", "1,", true, "", ""},
          kBarUnset,
          kDessertUnset}},
        {"PausedToItsBackup",
         {{"1", "Mutfak"}, {"3", "Mutfak"}},
         {},
         {{"3", "tatlı"}},
         {{"Mutfak", paused}},
         {{"Tatlı", "1,3,", true, "", "Mutfak"}, kBarUnset}},
        {"MisspeltToItsBackup",
         {{"1", "Mutfakk"}},
         {},
         {{"1", "Kasa"}},
         {},
         {{"Kasa", "1,", true, "", "Mutfakk"}, kBarUnset, kDessertUnset}},
        {"BackupPausedToo",
         {{"1", "Mutfak"}},
         {},
         {{"1", "Tatlı"}},
         {{"Mutfak", paused}, {"Tatlı", paused}},
         {{"Mutfak", "1,", false, "Mutfak yazıcısı duraklatıldı: kağıt yok", ""}, kBarUnset, kDessertUnset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kBackupPrinters is blanked too, so a backup from an earlier case cannot rescue a later
        // one.
        for (const char* section : {"PRINTERS", "COPYPRINTERS", kBackupPrinters})
            for (const char* g : {"1", "2", "3"}) settings_.Write(section, g, "");
        Map("PRINTERS", c.printers);
        Map("COPYPRINTERS", c.copies);
        Map(kBackupPrinters, c.backups);
        // Replaced, not merged, so a printer paused in one case is ready again in the next.
        printers_.statuses = c.statuses;
        report_.runs.clear();
        PrintServices s = Services();
        const auto tickets = PrintKitchenGroups(s, Id());
        // One ticket is expected per printer attempted plus one per group left without a printer.
        // The unset groups come last, in group order.
        ASSERT_EQ(tickets.size(), c.expected.size());
        // This advances only for printed tickets, because a failed ticket makes no report run. The
        // final check confirms that the two counts agree.
        std::size_t run = 0;
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            const Expect& e = c.expected[i];
            SCOPED_TRACE(e.printer);
            EXPECT_EQ(tickets[i].printer, e.printer);
            EXPECT_EQ(tickets[i].grupIds, e.groups);
            EXPECT_EQ(tickets[i].printed, e.printed);
            EXPECT_EQ(tickets[i].error, e.error);
            EXPECT_EQ(tickets[i].backupOf, e.backupOf);
            if (!e.printed) {
                // error holds the staff words compared above. cause must hold the print system's
                // own text as well, for the log.
                EXPECT_FALSE(tickets[i].cause.empty()) << "the print system's words for the log";
                continue;
            }
            ASSERT_LT(run, report_.runs.size());
            const ReportRequest& r = report_.runs[run++];
            EXPECT_EQ(r.printer, e.printer);
            // The backup field is empty on a normal ticket. On a backup it reads "YEDEK YAZICI –
            // asıl: " followed by the printer it stands in for.
            EXPECT_EQ(Dataset(r, "Data_0").Value(0, kBackupField).AsString(),
                      e.backupOf.empty() ? "" : "YEDEK YAZICI – asıl: " + e.backupOf);
        }
        EXPECT_EQ(run, report_.runs.size()) << "nothing printed for a failed ticket";
    }
    // Failures here are returned on the tickets, not pushed to the user's message sink.
    EXPECT_TRUE(messages_.empty());
}

// An empty text means the queue can print, and PrinterBlocked must agree with it case by case. A
// stopped queue yields "<name> yazıcısı duraklatıldı", with known reasons put into words and
// joined by ", ". An unknown reason is appended as written. "paused" alone adds nothing after the
// base text.
TEST(PrinterTroubleTest, AStoppedOrRefusingQueueIsToldInStaffWords) {
    using Q = PrinterQueueState;
    struct Case {
        const char* name;
        PrinterStatus status;
        std::string words;  // empty: the queue can print
    } cases[] = {
        {"Idle", {true, Q::Idle, true, {}}, ""},
        {"BusyWithAWarning", {true, Q::Processing, true, {"media-low-warning"}}, ""},
        {"PausedByHand", {true, Q::Stopped, true, {"paused"}}, "Mutfak yazıcısı duraklatıldı"},
        {"OutOfPaper",
         {true, Q::Stopped, true, {"media-empty-error", "media-needed"}},
         "Mutfak yazıcısı duraklatıldı: kağıt yok"},
        {"CoverOpenAndUnplugged",
         {true, Q::Stopped, true, {"cover-open-error", "offline-report"}},
         "Mutfak yazıcısı duraklatıldı: kapak açık, bağlı değil"},
        {"Connecting",
         {true, Q::Stopped, true, {"connecting-to-device"}},
         "Mutfak yazıcısı duraklatıldı: bağlı değil"},
        {"AReasonWithoutWords",
         {true, Q::Stopped, true, {"paused", "spool-area-full-error"}},
         "Mutfak yazıcısı duraklatıldı: spool-area-full-error"},
        {"Refusing", {true, Q::Idle, false, {}}, "Mutfak yazıcısı iş kabul etmiyor"},
        {"NotInstalled", {}, "Mutfak yazıcısı kurulu değil"},
    };
    // The same printer name, "Mutfak", is used for every case, so the expected texts differ only
    // in their reasons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrinterTroubleText("Mutfak", c.status), c.words);
        EXPECT_EQ(PrinterBlocked(c.status), !c.words.empty());
    }
}

// A missing template still runs the job, with templateExists false. The user is told once, by the
// file name followed by kTemplateMissing.
TEST_F(TicketPrintingTest, AMissingTemplateIsToldAndTheJobRunsWithoutIt) {
    fs::remove(dir_ / "Print" / kKitchenTicketTemplate);
    Map("PRINTERS", {{"2", "Bar Yazıcısı"}});
    // A zero second value makes the bar's run count as not printed, so no ticket in this test is
    // printed.
    report_.answer = {true, 0, {}, {}};
    PrintServices s = Services();
    const auto tickets = PrintKitchenGroups(s, Id());
    ASSERT_EQ(report_.runs.size(), 1u);
    EXPECT_FALSE(report_.runs[0].templateExists);
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kKitchenTicketTemplate) + kTemplateMissing});
    // The failures for groups 1 and 3 follow the bar's ticket, which is why index 0 is the bar's.
    ASSERT_EQ(tickets.size(), 3u) << "the bar's, and one failed for each group without a printer";
    EXPECT_FALSE(tickets[0].printed);
}

// RunPrintJob opens the job's procedures for the order and the given groups, then hands them to
// the report.
TEST_F(TicketPrintingTest, AProcedureThatCannotBeOpenedEndsThatJobOnlyAndCountsAsDone) {
    TPrintItem job(conn_, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false, false);
    PrintServices s = Services();
    PrintedTicket ticket;
    // The lines' procedure refuses group ids that are not numbers.
    EXPECT_TRUE(RunPrintJob(s, job, Id(), 0, "mutfak,", &ticket));
    EXPECT_TRUE(report_.runs.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind(std::string("PR_SIPARIS_PLATFORM_MAIN") + kProcedureFailed, 0), 0u)
        << messages_[0];
    EXPECT_FALSE(ticket.printed);
    EXPECT_TRUE(ticket.reported);

    // A print the printer refused is the one failure the job reports.
    report_.answer = {false, 1, "Mutfak", "kağıt yok"};
    TPrintItem again(conn_, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false, false);
    // Index 1 resolves to "Mutfak", the same position that the receipt index test checks.
    again.SetPrinterIndex(1);
    // Here the fourth argument selects the lines: 1 keeps only Adana Kebap, the group 1 line,
    // while the group list is empty.
    EXPECT_FALSE(RunPrintJob(s, again, Id(), 1, "", &ticket));
    EXPECT_EQ(report_.runs.back().printer, "Mutfak");
    EXPECT_EQ(Names(Dataset(report_.runs.back(), "Data_1")),
              std::vector<std::string>{"Adana Kebap"});  // @GRUPID
    EXPECT_EQ(ticket.error, "kağıt yok");
}

// The match ignores case, so "kasa" finds Kasa at 3. An empty setting and "Yazıcıya Gönderilmesin"
// both give 0.
TEST_F(TicketPrintingTest, ReceiptPrinterIndexIsThePositionOfTheInstalledName) {
    struct Case {
        const char* setting;
        int index;
    } cases[] = {{"", 0}, {"Yazıcıya Gönderilmesin", 0}, {"Mutfak", 1}, {"kasa", 3}, {"Tatlı", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings_.Write("SETTINGS", "ADISYONPRINTER", c.setting);
        EXPECT_EQ(ReceiptPrinterIndex(printers_, settings_), c.index);
    }
}

// Tags 0, 1 and 3 map to print, design and preview of the order ticket. Each run gets MainData,
// DetailData with all three lines, and OptionData with the three options of the whole order.
TEST_F(TicketPrintingTest, TheOrderTicketItsPreviewAndItsDesignItemGetTheOrderTicketsDatasets) {
    // Written in capitals to check that the installed name "Kasa" is what reaches the request.
    settings_.Write("SETTINGS", "ADISYONPRINTER", "KASA");
    struct Case {
        int tag;
        ReportMode mode;
        const char* templ;
    } cases[] = {{0, ReportMode::Print, kOrderTicketTemplate},
                 {1, ReportMode::Design, kOrderTicketTemplate},
                 {3, ReportMode::Preview, kOrderTicketTemplate}};
    // report_.runs is cleared per tag, so the single-run check holds for each mode separately.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        report_.runs.clear();
        PrintServices s = Services();
        PrintOrderTicket(s, Id(), c.tag);
        ASSERT_EQ(report_.runs.size(), 1u);
        const ReportRequest& r = report_.runs[0];
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.templateFile.filename(), c.templ);
        EXPECT_EQ(r.printer, "Kasa");
        EXPECT_FALSE(r.printDialog);
        EXPECT_EQ(Dataset(r, "MainData").Value(0, "CUSTOMERNAME").AsString(), "Mehmet Öztürk");
        EXPECT_EQ(Names(Dataset(r, "DetailData")),
                  (std::vector<std::string>{"Adana Kebap", "Ayran", "Künefe"}));
        EXPECT_EQ(Dataset(r, "OptionData").RowCount(), 3u);
    }
    // Not installed: the template's own printer.
    settings_.Write("SETTINGS", "ADISYONPRINTER", "Eski Kasa");
    PrintServices s = Services();
    // The setting names no installed printer, so the request carries an empty printer and nothing
    // is said to the user.
    PrintOrderTicket(s, Id(), 0);
    EXPECT_EQ(report_.runs.back().printer, "");
    EXPECT_TRUE(messages_.empty());
}

// What the designer offers for the kitchen ticket is what its print fills: the kitchen
// procedures' Data_0..Data_2 for the order's groups, as one ticket with every group gets them.
TEST_F(TicketPrintingTest, TheKitchenTicketsDesignItemGetsWhatTheKitchenPrintFills) {
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Mutfak"}, {"3", "Mutfak"}});
    PrintServices s = Services();
    ASSERT_EQ(PrintKitchenGroups(s, Id()).size(), 1u);
    ASSERT_EQ(report_.runs.size(), 1u);
    // A copy and not a reference, because runs.clear() in the loop would leave a reference
    // dangling.
    const ReportRequest printed = report_.runs[0];

    struct Case {
        const char* name;
        bool templateThere;
    } cases[] = {{"TemplateThere", true}, {"TemplateMissing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The removal carries into later iterations, so the case order matters: the
        // template-present case must run first.
        if (!c.templateThere) fs::remove(dir_ / "Print" / kKitchenTicketTemplate);
        report_.runs.clear();
        // Tag 2 is the kitchen ticket's design item, as distinct from the order ticket's tags in
        // the test above.
        PrintOrderTicket(s, Id(), 2);
        ASSERT_EQ(report_.runs.size(), 1u);
        const ReportRequest& r = report_.runs[0];
        EXPECT_EQ(r.mode, ReportMode::Design);
        EXPECT_EQ(r.templateFile.filename(), kKitchenTicketTemplate);
        EXPECT_EQ(r.templateExists, c.templateThere);
        // Dataset names, columns and row counts must match the real print one by one and in the
        // same order. The values are not compared here, except for the head's group names below.
        ASSERT_EQ(r.datasets.size(), printed.datasets.size());
        for (std::size_t i = 0; i < r.datasets.size(); ++i) {
            SCOPED_TRACE(printed.datasets[i].first);
            EXPECT_EQ(r.datasets[i].first, printed.datasets[i].first);
            EXPECT_EQ(r.datasets[i].second.columns, printed.datasets[i].second.columns);
            EXPECT_EQ(r.datasets[i].second.RowCount(), printed.datasets[i].second.RowCount());
        }
        // The ticket's head names its groups, as on the kitchen's paper.
        EXPECT_EQ(Dataset(r, "Data_0").Value(0, "GRUPADI").AsString(),
                  Dataset(printed, "Data_0").Value(0, "GRUPADI").AsString());
        EXPECT_FALSE(Dataset(r, "Data_0").Value(0, "GRUPADI").AsString().empty());
        EXPECT_EQ(Names(Dataset(r, "Data_1")), (std::vector<std::string>{"Adana Kebap", "Ayran", "Künefe"}));
        ASSERT_EQ(r.links.size(), 1u);
        EXPECT_EQ(r.links[0].detail, "Data_2");
        EXPECT_EQ(r.links[0].master, "Data_1");
        EXPECT_TRUE(messages_.empty()) << "the designer starts a missing template itself";
    }
}

// ---- the kitchen's ticket of a cancellation or a split package ----

using CancelTicket = OrderJournal::CancelTicket;

// The journal's note of the demo order's cancellation: its three lines and one matched to no group.
CancelTicket Cancellation(std::int64_t row, CancelTicket::Kind kind = CancelTicket::Kind::Cancelled) {
    // This builds a note from in-memory data only. The row id becomes siparisId. Each line is
    // name, quantity, joined option text and group id. The last line, "Su", has an empty group id
    // and so belongs to no group.
    CancelTicket t;
    t.kind = kind;
    t.siparisId = static_cast<int>(row);
    t.platformType = 5;
    t.orderId = "TY-778";
    t.customer = "Mehmet Öztürk";
    t.reason = "Müşteri iptal talep etti";
    // The time is stored as an encoded date-time number. The cancellation tests compare
    // IPTALZAMANI with it exactly.
    t.at = EncodeDateTime(2026, 3, 5, 12, 41, 0);
    t.lines = {{"Adana Kebap", 1, "Acılı, Ekstra Lavaş", "1"},
               {"Ayran", 2, "", "2"},
               {"Künefe", 1, "Dondurmalı", "3"},
               {"Su", 1, "", ""}};
    return t;
}

// The same as Names, but for any column. It is used for the OPTIONS text of cancellation lines.
std::vector<std::string> Column(const ResultSet& rows, const char* column) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Value(i, column).AsString());
    return out;
}

// Cancellation tickets follow the kitchen routing: copies first, then each printer with its
// groups' lines. The group names are joined as "Mutfak, Tatlı". A line with no options gets an
// empty OPTIONS string.
TEST_F(TicketPrintingTest, ACancelTicketGoesToThePrintersOfItsLinesGroupsCopiesFirst) {
    // SetUp writes only the kitchen and order templates, so this test supplies the cancellation
    // template itself.
    std::ofstream(dir_ / "Print" / kCancelTicketTemplate) << "<TfrxReport/>";
    struct Expect {
        std::string printer, installedAs;
        bool copy;
        std::string groups, groupNames;
        std::vector<std::string> lines, options;
    };
    const auto all = Cancellation(order_);
    // A Changed note holding only the Ayran line. It should reach only the bar, and the copy
    // printer of group 1 stays silent.
    auto onlyAyran = Cancellation(order_, CancelTicket::Kind::Changed);
    onlyAyran.lines = {onlyAyran.lines[1]};
    auto onlyUnmatched = Cancellation(order_);
    onlyUnmatched.lines = {onlyUnmatched.lines[3]};
    const std::map<std::string, std::string> kitchenAndBar{
        {"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}};
    // Failures come in this order: the copy printer, then the main printer, then each group
    // without a printer. A note whose only line is "Su", which has no group, prints nothing and
    // fails nothing.
    struct Case {
        const char* name;
        CancelTicket ticket;
        std::map<std::string, std::string> printers, copies;
        std::vector<Expect> expected;
        std::vector<std::string> failed{};  // why each ticket that did not print failed, after those that did
    } cases[] = {
        {"EveryLineWhereItsKitchenTicketWent",
         all,
         kitchenAndBar,
         {{"1", "kasa"}},
         {{"kasa", "Kasa", true, "1,", "Mutfak", {"Adana Kebap"}, {"Acılı, Ekstra Lavaş"}},
          {"Mutfak",
           "Mutfak",
           false,
           "1,3,",
           "Mutfak, Tatlı",
           {"Adana Kebap", "Künefe"},
           {"Acılı, Ekstra Lavaş", "Dondurmalı"}},
          {"Bar Yazıcısı", "Bar Yazıcısı", false, "2,", "Bar", {"Ayran"}, {""}}}},
        {"AChangeOnlyWhereItsLinesWent",
         onlyAyran,
         kitchenAndBar,
         {{"1", "kasa"}},
         {{"Bar Yazıcısı", "Bar Yazıcısı", false, "2,", "Bar", {"Ayran"}, {""}}}},
        // Nothing prints; each printer and each group without one is a failed ticket.
        {"NoInstalledPrinter",
         all,
         {{"1", "Eski Yazıcı"}, {"2", ""}, {"3", ""}},
         {{"1", "Depo"}},
         {},
         {"Depo yazıcısı kurulu değil", "Eski Yazıcı yazıcısı kurulu değil",
          "Bar grubu için yazıcı tanımlı değil", "Tatlı grubu için yazıcı tanımlı değil"}},
        {"OnlyLinesOfNoGroup", onlyUnmatched, kitchenAndBar, {{"1", "kasa"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Groups 1 to 3 in both sections are blanked per case, because the cases set different
        // mappings.
        for (const char* section : {"PRINTERS", "COPYPRINTERS"})
            for (const char* g : {"1", "2", "3"}) settings_.Write(section, g, "");
        Map("PRINTERS", c.printers);
        Map("COPYPRINTERS", c.copies);
        report_.runs.clear();
        PrintServices s = Services();
        auto tickets = PrintCancelTicket(s, c.ticket);
        // The failed tickets' errors are gathered in their original order, before they are
        // removed.
        std::vector<std::string> failed;
        for (const auto& t : tickets)
            if (!t.printed) failed.push_back(t.error);
        EXPECT_EQ(failed, c.failed);
        // The failures are dropped so that the remaining tickets line up index for index with
        // report_.runs, since failures make no run.
        std::erase_if(tickets, [](const PrintedTicket& t) { return !t.printed; });
        ASSERT_EQ(tickets.size(), c.expected.size());
        ASSERT_EQ(report_.runs.size(), c.expected.size());
        // The heading field depends only on the note's kind, so it is the same for every ticket of
        // a note.
        const bool changed = c.ticket.kind == CancelTicket::Kind::Changed;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Expect& e = c.expected[i];
            SCOPED_TRACE(e.printer);
            EXPECT_EQ(tickets[i].printer, e.printer);
            EXPECT_EQ(tickets[i].copy, e.copy);
            EXPECT_EQ(tickets[i].grupIds, e.groups);
            EXPECT_TRUE(tickets[i].printed);
            const ReportRequest& r = report_.runs[i];
            EXPECT_EQ(r.printer, e.installedAs);
            EXPECT_EQ(r.mode, ReportMode::Print);
            EXPECT_FALSE(r.printDialog);
            EXPECT_EQ(r.templateFile.filename(), kCancelTicketTemplate);
            EXPECT_TRUE(r.templateExists);
            const ResultSet& main = Dataset(r, "MainData");
            ASSERT_EQ(main.RowCount(), 1u);
            // This is the confirmation number stored for the order in the database. The next test
            // shows the fallback to the platform order id when the row is gone.
            EXPECT_EQ(main.Value(0, "BASLIK").AsString(), changed ? "DEĞİŞİKLİK" : "İPTAL");
            EXPECT_EQ(main.Value(0, "SIPARISNO").AsString(), "T778");
            EXPECT_EQ(main.Value(0, "CUSTOMERNAME").AsString(), "Mehmet Öztürk");
            EXPECT_EQ(main.Value(0, "IPTALNEDENI").AsString(), "Müşteri iptal talep etti");
            // The time is passed through unchanged from the note.
            EXPECT_DOUBLE_EQ(main.Value(0, "IPTALZAMANI").AsFloat(), c.ticket.at);
            EXPECT_EQ(main.Value(0, "GRUPADI").AsString(), e.groupNames);
            const ResultSet& lines = Dataset(r, "DetailData");
            EXPECT_EQ(Names(lines), e.lines);
            EXPECT_EQ(Column(lines, "OPTIONS"), e.options);
        }
    }
    EXPECT_TRUE(messages_.empty());
}

// The lines come from the note alone: a split package's lines (or the whole row) may be gone.
TEST_F(TicketPrintingTest, ACancelTicketNeedsNeitherTheLinesNorTheRowInTheDatabase) {
    // Group 3 is left without a printer, so the second note, which holds only group 2 lines,
    // prints on the bar alone.
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}});
    // Options are deleted before lines. Both tables are emptied, so whatever the ticket shows can
    // only come from the note.
    conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_OPTION");
    conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_DETAY");
    // This row id does not exist in the database, so neither the order row nor its lines can be
    // read.
    auto gone = Cancellation(order_ + 100);
    // Both lines are Ayran in group 2, with quantities 2 and 1. The first row's QUANTITY of 2 is
    // checked below for both notes.
    gone.lines = {{"Ayran", 2, "", "2"}, {"Ayran", 1, "Şekersiz", "2"}};
    for (const auto& t : {Cancellation(order_), gone}) {
        SCOPED_TRACE(t.siparisId);
        report_.runs.clear();
        PrintServices s = Services();
        PrintCancelTicket(s, t);
        ASSERT_FALSE(report_.runs.empty());
        const ReportRequest& r = report_.runs.back();
        // The bar's ticket is printed last for both notes: after Mutfak's for the full note, and
        // alone for the second.
        EXPECT_EQ(r.printer, "Bar Yazıcısı");
        const ResultSet& main = Dataset(r, "MainData");
        ASSERT_EQ(main.RowCount(), 1u);
        // With the row present, the number comes from the database even though its lines are gone.
        // With the row missing, it falls back to the note's order id.
        EXPECT_EQ(main.Value(0, "SIPARISNO").AsString(), t.siparisId == order_ ? "T778" : "TY-778");
        EXPECT_EQ(main.Value(0, "CUSTOMERNAME").AsString(), "Mehmet Öztürk");
        const ResultSet& lines = Dataset(r, "DetailData");
        // The expected lines are the note's group 2 lines in note order. Those are Ayran for the
        // first note, and both Ayran lines for the second.
        std::vector<std::string> expected;
        for (const auto& l : t.lines)
            if (l.grupId == "2") expected.push_back(l.name);
        EXPECT_EQ(Names(lines), expected);
        EXPECT_DOUBLE_EQ(lines.Value(0, "QUANTITY").AsFloat(), 2);
    }
    // Without its template each ticket is told and runs as a kitchen ticket's would: three
    // tickets (the kitchen's and the bar's of the first note, the bar's of the second).
    EXPECT_EQ(messages_,
              (std::vector<std::string>(3, std::string(kCancelTicketTemplate) + kTemplateMissing)));
}

// The desk's printer: what an unattended print that fails leaves, and what a later print by
// hand clears.
class DeskTicketPrinterTest : public TicketPrintingTest {
protected:
    // A followed print's case starts with the order's kitchen tickets owed, as the tick notes
    // them, nothing run, marked or shown, and every printer ready.
    void StartFollowedCase(int row) {
        // The journal folder is removed so that each case starts with only the owed note written
        // below. The clock is not reset, so times keep moving forward across cases.
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        TOrder order;
        order.PlatformType = 5;
        order.Id = "TY-778";
        // This records that the row's kitchen tickets are owed, keyed by platform 5 and order id
        // TY-778.
        OrderJournal(dir_).NotePrintOwed(row, order);
        report_.runs.clear();
        marks_.clear();
        dialogs_.shown.clear();
        printers_.statuses.clear();
    }
    // Each call builds a fresh desk printer over the same fakes and folder. The tests make a new
    // one to stand for the desk starting again, with the journal on disk as the shared state.
    DeskTicketPrinter Printer() {
        // The last three arguments are the log sink, the board-mark sink (order row, failed flag,
        // error text) and the fixed clock.
        return DeskTicketPrinter({settings_, conn_, printers_, report_, dialogs_,
                                  [this](const std::string& l) { log_.push_back(l); },
                                  [this](int id, bool failed, const std::string& e) {
                                      marks_.push_back({id, failed, e});
                                  },
                                  &clock_});
    }
    // The order with its group 1 line only (Adana Kebap and its options).
    void KeepOnlyTheKitchensLine() {
        // The options of the other lines go first. The subquery finds those lines through the
        // detail table, so deleting the lines first would leave nothing for it to match.
        conn_.Execute(
            "DELETE FROM TBL_SIPARIS_PLATFORM_OPTION WHERE DETAYID IN (SELECT ID FROM "
            "TBL_SIPARIS_PLATFORM_DETAY "
            "WHERE NAME <> 'Adana Kebap')");
        conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_DETAY WHERE NAME <> 'Adana Kebap'");
    }
    // A substring search over all log lines, so a test can check the part it cares about without
    // fixing the whole line.
    bool Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    struct Mark {
        int id;
        bool failed;
        std::string error;
    };
    // The desk printer shows its dialogs through this fake, and the tests read dialogs_.shown to
    // see what was shown.
    FakeDialogs dialogs_;
    std::vector<std::string> log_;
    std::vector<Mark> marks_;
};

// An unattended print must not throw, open no dialog, log the failure with its reason, mark the
// order failed once, and keep the journal's owed entry, now flagged as failed.
TEST_F(DeskTicketPrinterTest, AnUnattendedFailureIsLoggedKeptAndMarkedUntilAPrintByHandSucceeds) {
    Map("PRINTERS", {{"1", "Mutfak"}});
    OrderJournal journal(dir_);
    TOrder order;
    order.PlatformType = 5;
    order.Id = "TY-778";
    // The note is written before any print. The unattended print updates this entry rather than
    // creating one.
    journal.NotePrintOwed(static_cast<int>(order_), order);

    struct Case {
        const char* name;
        ReportOutcome answer;
        std::string throwText;
    } failures[] = {
        {"PrinterRefused", {false, 1, "Mutfak", "yazıcı işi reddetti"}, {}},
        {"BrokenTemplate", {}, "Şablon okunamadı: ONLINEGRUPSIPARIS.FR3, satır 3"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        report_.answer = c.answer;
        report_.throwText = c.throwText;
        log_.clear();
        marks_.clear();
        // The thrown template error must be caught inside the desk printer.
        EXPECT_NO_THROW(Printer().PrintKitchenGroups(Id(), "T778", true));
        EXPECT_TRUE(dialogs_.shown.empty());  // nothing modal with nobody at the desk
        const std::string why = c.throwText.empty() ? "yazıcı işi reddetti" : c.throwText;
        // Only a refusal names a printer. The broken-template case has no printer to log, so
        // "yazıcı Mutfak" is checked only in the other branch.
        EXPECT_TRUE(Logged("yazdırılamadı: sipariş no T778")) << log_.at(0);
        EXPECT_TRUE(Logged(why));
        if (c.throwText.empty()) {
            EXPECT_TRUE(Logged("yazıcı Mutfak"));
        }
        // There is one mark per order, even though groups 2 and 3 fail as well.
        ASSERT_EQ(marks_.size(), 1u);
        EXPECT_TRUE(marks_[0].failed);
        EXPECT_NE(marks_[0].error.find(why), std::string::npos);
        const auto owed = journal.OwedPrints();
        ASSERT_EQ(owed.size(), 1u);
        EXPECT_TRUE(owed[0].failed);
        EXPECT_EQ(owed[0].orderId, "TY-778");
    }

    // By hand a failure is shown; a success clears the note and the mark.
    report_.throwText.clear();
    // By hand, the three failed tickets still produce a single error dialog, and the journal's
    // note stays.
    report_.answer = {false, 1, "Mutfak", "kağıt yok"};
    Printer().PrintKitchenGroups(Id(), "T778", false);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_TRUE(journal.HasPrintNote(static_cast<int>(order_)));
    // The bar's and the dessert's groups have no printer: they fail too, until staff set one.
    EXPECT_TRUE(Logged("Bar grubu için yazıcı tanımlı değil"));
    EXPECT_TRUE(Logged("Tatlı grubu için yazıcı tanımlı değil"));
    // With every group mapped and the report succeeding, the note goes and one clearing mark is
    // sent. In the logged "gruplar 1,, 1 sayfa", the id list's own trailing comma comes before the
    // separator.
    Map("PRINTERS", {{"2", "Bar Yazıcısı"}, {"3", "Tatlı"}});
    report_.answer = {true, 1, {}, {}};
    marks_.clear();
    Printer().PrintKitchenGroups(Id(), "T778", false);
    EXPECT_FALSE(journal.HasPrintNote(static_cast<int>(order_)));
    ASSERT_EQ(marks_.size(), 1u);
    EXPECT_FALSE(marks_[0].failed);
    EXPECT_TRUE(Logged("Mutfak fişi yazdırıldı: sipariş no T778, yazıcı Mutfak, gruplar 1,, 1 sayfa"));
}

// Each case follows one job, job 1, from print to its end state. Mark and note must track what the
// print system reports at each step, and the ticket must be printed exactly once.
TEST_F(DeskTicketPrinterTest, AKitchenTicketIsPrintedWhenThePrintSystemSaysSoAndNeverPrintsTwice) {
    // An order of Adana Kebap alone, its group's printer set: one ticket, job 1.
    KeepOnlyTheKitchensLine();
    Map("PRINTERS", {{"1", "Mutfak"}});
    // Each case prints once after StartFollowedCase clears the runs, so the single job is always
    // id 1.
    report_.numberJobs = true;
    const PrinterStatus paused{true, PrinterQueueState::Stopped, true, {"paused"}};
    const int row = static_cast<int>(order_);
    using J = PrintJobState;
    // Each step: the clock moves, the job (and its queue) are in this state, then the desk
    // prints (first step), starts again over the folder, or follows its prints.
    enum class Do { Print, Follow, Restart };
    struct Step {
        const char* what;
        Do action;
        int seconds;
        J job;
        bool queuePaused;
        const char* logged;  // a line logged by this step; "" for none looked for
        bool marked;         // the order's mark on the board afterwards
        const char* note;    // the journal's print note: "", "sent" or "failed"
    };
    // This is logged when the print system took the job but has not finished it. The note is then
    // "sent", with no mark.
    const char* kSent =
        "Mutfak fişi yazıcıya gönderildi: sipariş no T778, yazıcı Mutfak, gruplar 1,, 1 sayfa";
    // "(geç)" is appended when a job that was sent, held or failed is later reported completed.
    // That clears the mark and the note.
    const char* kLate = "Mutfak fişi yazdırıldı: sipariş no T778, yazıcı Mutfak, gruplar 1,, 1 sayfa (geç)";
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"DoneAtOnce",
         {{"print", Do::Print, 0, J::Completed, false,
           "Mutfak fişi yazdırıldı: sipariş no T778, yazıcı Mutfak, gruplar 1,, 1 sayfa", false, ""}}},
        {"HeldThenReleased",
         {{"print", Do::Print, 0, J::Held, false,
           "Mutfak fişi yazdırılamadı: sipariş no T778, yazıcı Mutfak, gruplar 1, : Mutfak yazıcısında iş "
           "bekletiliyor (job 1 pending-held",
           true, "failed"},
          {"still held", Do::Follow, 5, J::Held, false, "", true, "failed"},
          {"released", Do::Follow, 5, J::Completed, false, kLate, false, ""}}},
        {"QueuePausedAfterItTookTheJob",
         {{"print", Do::Print, 0, J::Pending, false, kSent, false, "sent"},
          {"paused", Do::Follow, 1, J::Pending, true, "Mutfak yazıcısı duraklatıldı", true, "failed"},
          {"enabled again", Do::Follow, 1, J::Completed, false, kLate, false, ""}}},
        {"NotDoneInTime",
         {{"print", Do::Print, 0, J::Pending, false, kSent, false, "sent"},
          {"within the limit", Do::Follow, 59, J::Processing, false, "", false, "sent"},
          {"at the limit", Do::Follow, 1, J::Processing, false, "Mutfak yazıcısı fişi 60 saniyede basmadı",
           true, "failed"},
          {"done at last", Do::Follow, 30, J::Completed, false, kLate, false, ""}}},
        {"PrintSystemSilent",
         {{"print", Do::Print, 0, J::Unknown, false, kSent, false, "sent"},
          {"within the limit", Do::Follow, 59, J::Unknown, false, "", false, "sent"},
          {"at the limit", Do::Follow, 1, J::Unknown, false, "Mutfak yazıcısı fişi 60 saniyede basmadı", true,
           "failed"}}},
        {"CancelledInTheQueue",
         {{"print", Do::Print, 0, J::Pending, false, kSent, false, "sent"},
          {"cancelled", Do::Follow, 1, J::Canceled, false, "Mutfak yazıcısında iş iptal edildi", true,
           "failed"},
          {"no longer followed", Do::Follow, 100, J::Completed, false, "", true, "failed"}}},
        {"FollowedAgainAfterARestart",
         {{"print", Do::Print, 0, J::Pending, false, kSent, false, "sent"},
          {"desk started again", Do::Restart, 1, J::Pending, false, "", false, "sent"},
          {"done", Do::Follow, 1, J::Completed, false, "Mutfak fişi yazdırıldı: sipariş no TY-778", false,
           ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFollowedCase(row);
        // Held through a unique_ptr, so a restart step can replace the printer while the journal
        // on disk keeps its state.
        auto printer = std::make_unique<DeskTicketPrinter>(Printer());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            // The clock moves before the state is set and the desk acts, so each step's seconds
            // count from the print.
            clock_.Advance(std::chrono::seconds(step.seconds));
            // The print system reports this state for job 1 the next time the desk prints or
            // follows.
            printers_.jobStates[1] = step.job;
            if (step.queuePaused)
                printers_.statuses["Mutfak"] = paused;
            else
                printers_.statuses.erase("Mutfak");
            // Cleared per step so the checks below see only this step's lines.
            log_.clear();
            if (step.action == Do::Print) {
                printer->PrintKitchenGroups(Id(), "T778", true);
            } else {
                if (step.action == Do::Restart) printer = std::make_unique<DeskTicketPrinter>(Printer());
                printer->FollowPrints();
            }
            if (*step.logged) {
                EXPECT_TRUE(Logged(step.logged)) << ::testing::PrintToString(log_);
                // Only steps that expect a line check the count. Steps with "" may log nothing.
                EXPECT_EQ(log_.size(), 1u) << "one line per ticket: " << ::testing::PrintToString(log_);
            }
            // The failure word may appear only on a step that newly fails. Steps that stay failed,
            // such as "still held", must log nothing red.
            for (const auto& line : log_)
                EXPECT_EQ(line.find("yazdırılamadı") != std::string::npos, step.marked && *step.logged)
                    << "red only when it failed now: " << line;
            // Only the last mark counts. It must be for this row and failed for the order to read
            // as marked.
            const bool marked = !marks_.empty() && marks_.back().id == row && marks_.back().failed;
            EXPECT_EQ(marked, step.marked);
            if (marked) {
                // The board gets the staff text. The queue details, such as "(job 1 pending-held",
                // go only to the log.
                EXPECT_EQ(marks_.back().error.find("(job"), std::string::npos) << "staff words only";
            }
            std::string note;
            // Failed takes precedence over sent, and sent over owed. An empty result means the row
            // is no longer owed at all.
            for (const auto& owed : OrderJournal(dir_).OwedPrints())
                if (owed.siparisId == row) note = owed.failed ? "failed" : owed.sent ? "sent" : "owed";
            EXPECT_EQ(note, step.note);
        }
        // No case prints again on its own, whatever the job did.
        EXPECT_EQ(report_.runs.size(), 1u) << "printed once";
        EXPECT_TRUE(dialogs_.shown.empty());
    }
}

// A group of the order without a printer is a failed ticket like any other, also when the
// order's other groups print: logged red, marked, kept in the journal, shown by hand; or it
// goes to the group's backup. Once staff set its printer, printing again brings only it out.
TEST_F(DeskTicketPrinterTest, AGroupWithoutAPrinterFailsOrGoesToItsBackup) {
    // Only used for the backup-paused case, where the backup Kasa is the printer that cannot take
    // the ticket.
    const PrinterStatus paused{true, PrinterQueueState::Stopped, true, {"paused"}};
    const int row = static_cast<int>(order_);
    const std::string why = "Tatlı grubu için yazıcı tanımlı değil";
    struct Case {
        const char* name;
        bool automatic;
        const char* backup;  // BACKUPPRINTERS for the dessert group
        bool backupPaused;
        std::vector<std::string> printed;  // the printers, in order
        bool failed;
    } cases[] = {
        {"Unattended", true, "", false, {"Mutfak", "Bar Yazıcısı"}, true},
        {"ByHand", false, "", false, {"Mutfak", "Bar Yazıcısı"}, true},
        {"ToItsBackup", true, "Kasa", false, {"Mutfak", "Bar Yazıcısı", "Kasa"}, false},
        {"ItsBackupPaused", true, "Kasa", true, {"Mutfak", "Bar Yazıcısı"}, true},
        {"ItsBackupNotInstalled", false, "Eski Kasa", false, {"Mutfak", "Bar Yazıcısı"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        // Group 3 is blanked every case, because the end of each case sets it to Tatlı.
        settings_.Write("PRINTERS", "3", "");
        Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}});
        // An empty backup means the dessert group has none, so its ticket fails.
        Map(kBackupPrinters, {{"3", c.backup}});
        printers_.statuses.clear();
        if (c.backupPaused) printers_.statuses["Kasa"] = paused;
        TOrder order;
        order.PlatformType = 5;
        order.Id = "TY-778";
        // Only the unattended cases start with an owed note. By hand, the test checks the dialog
        // instead of the journal.
        if (c.automatic) OrderJournal(dir_).NotePrintOwed(row, order);
        report_.runs.clear();
        log_.clear();
        marks_.clear();
        dialogs_.shown.clear();
        Printer().PrintKitchenGroups(Id(), "T778", c.automatic);

        std::vector<std::string> printed;
        for (const auto& r : report_.runs) printed.push_back(r.printer);
        EXPECT_EQ(printed, c.printed);
        ASSERT_FALSE(marks_.empty());
        EXPECT_EQ(marks_.back().failed, c.failed);
        // Even without a printer, the group has its own entry in the kitchen record, with an empty
        // printer name and grupIds "3,".
        const auto record = OrderJournal(dir_).KitchenTickets(row);
        const auto dessert = std::find_if(record.begin(), record.end(), [](const auto& t) {
            return t.printer.empty() && t.grupIds == "3,";
        });
        ASSERT_NE(dessert, record.end()) << "the group's own entry in the kitchen record";
        EXPECT_EQ(dessert->printed, !c.failed);
        if (!c.failed) {
            // A backup for a group with no printer gets a heading that names the group, unlike a
            // paused printer's backup, which names the original printer.
            EXPECT_EQ(Dataset(report_.runs.back(), "Data_0").Value(0, kBackupField).AsString(),
                      "YEDEK YAZICI – Tatlı grubuna yazıcı tanımlı değil");
            EXPECT_TRUE(
                Logged("Mutfak fişi yedek yazıcıya yazdırıldı: sipariş no T778, yazıcı Kasa, gruplar 3,"))
                << ::testing::PrintToString(log_);
            // A successful backup print clears the owed note and shows nothing.
            EXPECT_FALSE(OrderJournal(dir_).HasPrintNote(row));
            EXPECT_TRUE(dialogs_.shown.empty());
            continue;
        }
        EXPECT_NE(marks_.back().error.find(why), std::string::npos) << marks_.back().error;
        // A ticket without a printer is logged with no printer part, so the group list runs
        // straight into the reason.
        EXPECT_TRUE(Logged("Mutfak fişi yazdırılamadı: sipariş no T778, gruplar 3, : " + why))
            << ::testing::PrintToString(log_);
        if (c.automatic) {
            EXPECT_TRUE(dialogs_.shown.empty());
            const auto owed = OrderJournal(dir_).OwedPrints();
            ASSERT_EQ(owed.size(), 1u);
            EXPECT_TRUE(owed[0].failed);
            EXPECT_NE(owed[0].error.find(why), std::string::npos);
        } else {
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            EXPECT_EQ(dialogs_.shown[0].kind, "error");
            EXPECT_NE(dialogs_.shown[0].text.find(why), std::string::npos);
        }

        // Staff set the group's printer: printed again, only the dessert's ticket comes out.
        settings_.Write("PRINTERS", "3", "Tatlı");
        const std::size_t first = report_.runs.size();
        marks_.clear();
        dialogs_.shown.clear();
        Printer().PrintKitchenGroups(Id(), "T778", false);
        ASSERT_EQ(report_.runs.size(), first + 1);
        EXPECT_EQ(report_.runs.back().printer, "Tatlı");
        // Every ticket of a print after the first carries "TEKRAR BASKI" followed by the clock's
        // time as day.month.year hours:minutes. The clock is never moved in this test.
        EXPECT_EQ(Dataset(report_.runs.back(), "Data_0").Value(0, kReprintField).AsString(),
                  "TEKRAR BASKI 05.03.2026 12:00");
        ASSERT_EQ(marks_.size(), 1u);
        EXPECT_FALSE(marks_[0].failed);
        // Everything is on paper now, so the note is gone and the one mark sent clears the order.
        EXPECT_FALSE(OrderJournal(dir_).HasPrintNote(row));
        EXPECT_TRUE(dialogs_.shown.empty());
    }
}

// The desk printer turns an order that printed nowhere into a failure. It is logged and marked
// every time, noted in the journal when unattended, and shown in a dialog by hand.
TEST_F(DeskTicketPrinterTest, AnOrderThatPrintsNowhereIsAFailureShownByHand) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> printers;
        bool automatic;
        const char* why;
    } cases[] = {
        {"NoPrinterForItsGroupsUnattended", {}, true, kNoPrinterForGroups},
        {"NoPrinterForItsGroupsByHand", {}, false, kNoPrinterForGroups},
        {"PrinterRemovedByHand", {{"1", "Eski Mutfak"}}, false, "Eski Mutfak yazıcısı kurulu değil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* g : {"1", "2", "3"}) settings_.Write("PRINTERS", g, "");
        Map("PRINTERS", c.printers);
        // The journal is emptied and no owed note is written, so the owed entry checked below must
        // come from the failure itself.
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        log_.clear();
        marks_.clear();
        dialogs_.shown.clear();
        // With no groups mapped, the reason is kNoPrinterForGroups. With a mapped printer that is
        // not installed, the reason names that printer instead.
        Printer().PrintKitchenGroups(Id(), "T778", c.automatic);
        EXPECT_TRUE(Logged(std::string("Mutfak fişi yazdırılamadı: sipariş no T778")))
            << ::testing::PrintToString(log_);
        EXPECT_TRUE(Logged(c.why));
        ASSERT_FALSE(marks_.empty());
        EXPECT_TRUE(marks_.back().failed);
        EXPECT_NE(marks_.back().error.find(c.why), std::string::npos);
        if (c.automatic) {
            EXPECT_TRUE(dialogs_.shown.empty());
            const auto owed = OrderJournal(dir_).OwedPrints();
            ASSERT_EQ(owed.size(), 1u);
            EXPECT_TRUE(owed[0].failed);
        } else {
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            EXPECT_EQ(dialogs_.shown[0].kind, "error");
            EXPECT_NE(dialogs_.shown[0].text.find(c.why), std::string::npos);
        }
    }
}

// A print by hand of the order ticket shows an error dialog carrying the print system's reason.
TEST_F(DeskTicketPrinterTest, TheOrderTicketByHandSaysWhenItDidNotPrint) {
    report_.answer = {false, 1, "Kasa", "yazıcı çevrim dışı"};
    Printer().PrintOrder(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_NE(dialogs_.shown[0].text.find("yazıcı çevrim dışı"), std::string::npos);

    // Without its template, the ticket still runs. The zero second value makes it not print, and
    // the dialog names the missing template.
    fs::remove(dir_ / "Print" / kOrderTicketTemplate);
    report_.answer = {true, 0, {}, {}};
    dialogs_.shown.clear();
    Printer().PrintOrder(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_NE(dialogs_.shown[0].text.find(std::string(kOrderTicketTemplate) + kTemplateMissing),
              std::string::npos);
}

// KitchenPrinted holds only if at least one ticket reached a printer. Map never clears keys, so
// the cases build on each other, and their order matters. Group 3 is never mapped.
TEST_F(DeskTicketPrinterTest, OnlyKitchenTicketsThatReachedAPrinterMarkTheOrderAsOnPaper) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> printers;
        ReportOutcome answer;
        bool onPaper;
    } cases[] = {
        {"NoPrinterForItsGroups", {{"1", ""}, {"2", ""}}, {true, 1, {}, {}}, false},
        {"PrinterRefused", {{"1", "Mutfak"}}, {false, 1, "Mutfak", "kağıt yok"}, false},
        {"OneOfTwoPrinted", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}}, {true, 1, {}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        // The mappings add up across cases. In the refused case group 2 is still "", and in the
        // last case both groups 1 and 2 are set.
        Map("PRINTERS", c.printers);
        report_.answer = c.answer;
        Printer().PrintKitchenGroups(Id(), "T778", true);
        EXPECT_EQ(OrderJournal(dir_).KitchenPrinted(static_cast<int>(order_)), c.onPaper);
    }
}

// A failed cancellation ticket is never shown in a dialog unattended. It is logged, marked and
// kept as Failed in the journal until a later print succeeds.
TEST_F(DeskTicketPrinterTest, ACancelTicketThatFailsIsKeptAndMarkedUntilItPrintsNothingModal) {
    std::ofstream(dir_ / "Print" / kCancelTicketTemplate) << "<TfrxReport/>";
    Map("PRINTERS", {{"1", "Mutfak"}});
    OrderJournal journal(dir_);
    const CancelTicket ticket = Cancellation(order_);
    // The note must be recorded first. Both the print and the lambda below look it up by
    // ticket.Key().
    ASSERT_TRUE(journal.NoteCancelTicket(ticket));
    // This reads the journal afresh on each call, so it sees the state each print left.
    const auto state = [&] { return journal.FindCancelTicket(ticket.Key())->state; };

    struct Case {
        const char* name;
        ReportOutcome answer;
        std::string throwText;
    } failures[] = {
        {"PrinterRefused", {false, 1, "Mutfak", "yazıcı işi reddetti"}, {}},
        {"NothingToPrint", {true, 0, "Mutfak", {}}, {}},
        {"BrokenTemplate", {}, "Şablon okunamadı: ONLINEIPTAL.FR3, satır 3"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        report_.answer = c.answer;
        report_.throwText = c.throwText;
        log_.clear();
        marks_.clear();
        EXPECT_NO_THROW(Printer().PrintCancelTicket(ticket));
        EXPECT_TRUE(dialogs_.shown.empty());
        // The reason comes from the thrown text if there is one, else from the answer's error. If
        // both are empty, a zero second value reads as "yazdırılacak sayfa yok".
        const std::string why = !c.throwText.empty()      ? c.throwText
                                : !c.answer.error.empty() ? c.answer.error
                                                          : "yazdırılacak sayfa yok";
        EXPECT_TRUE(Logged("İptal fişi yazdırılamadı: sipariş TY-778")) << ::testing::PrintToString(log_);
        EXPECT_TRUE(Logged(why));
        ASSERT_EQ(marks_.size(), 1u);
        EXPECT_EQ(marks_[0].id, order_);
        EXPECT_TRUE(marks_[0].failed);
        EXPECT_NE(marks_[0].error.find(why), std::string::npos);
        EXPECT_EQ(state(), CancelTicket::State::Failed);
        EXPECT_NE(journal.FindCancelTicket(ticket.Key())->error.find(why), std::string::npos);
        ASSERT_EQ(journal.OwedCancelTickets().size(), 1u);
        // The broken template throws before any group can be accounted for. The line checks apply
        // only to the other two answers.
        if (c.throwText.empty()) {
            // The lines of the groups without a printer fail too.
            EXPECT_TRUE(Logged(
                "İptal fişi yazdırılamadı: sipariş TY-778, gruplar 2, : Bar grubu için yazıcı tanımlı değil"))
                << ::testing::PrintToString(log_);
        }
    }

    // Staff print it from the order window: a refusal is shown; a print ends the note and
    // the mark it left; then there is nothing left to print.
    report_.throwText.clear();
    report_.answer = {false, 1, "Mutfak", "kapak açık"};
    // This prints the order's owed cancellation tickets by hand. A refusal shows one error dialog
    // and leaves the note Failed.
    Printer().PrintOwedCancelTickets(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_NE(dialogs_.shown[0].text.find("kapak açık"), std::string::npos);
    EXPECT_EQ(state(), CancelTicket::State::Failed);
    // Staff set the printers of the bar's and the dessert's groups.
    Map("PRINTERS", {{"2", "Bar Yazıcısı"}, {"3", "Tatlı"}});
    report_.answer = {true, 1, {}, {}};
    log_.clear();
    marks_.clear();
    dialogs_.shown.clear();
    Printer().PrintOwedCancelTickets(Id(), "T778");
    EXPECT_TRUE(dialogs_.shown.empty());
    // The runs now total 7. Three come from the failure loop (Mutfak each time), one from the
    // refused print by hand, and three from this print: Mutfak, the bar and Tatlı.
    EXPECT_TRUE(Logged("İptal fişi yazdırıldı: sipariş TY-778, yazıcı Mutfak, gruplar 1,, 1 sayfa"));
    EXPECT_EQ(state(), CancelTicket::State::Printed);
    EXPECT_TRUE(journal.OwedCancelTickets().empty());
    ASSERT_EQ(marks_.size(), 1u);
    EXPECT_FALSE(marks_[0].failed);
    // Nothing is owed now, so an information dialog is shown and nothing is printed.
    Printer().PrintOwedCancelTickets(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "information");
    EXPECT_EQ(report_.runs.size(), 7u) << "nothing printed again";
    dialogs_.shown.clear();

    // A ticket that prints the first time leaves the board's marks alone (a failed kitchen
    // ticket of the row stays marked); one with no printer for its lines is done as well.
    const CancelTicket change = Cancellation(order_, CancelTicket::Kind::Changed);
    // This note holds only the no-group "Su" line. It prints nowhere, yet it still ends Printed,
    // with the log line checked below.
    auto nowhere = Cancellation(order_ + 1);
    nowhere.lines = {{"Su", 1, "", ""}};
    for (const auto& t : {change, nowhere}) {
        ASSERT_TRUE(journal.NoteCancelTicket(t));
        marks_.clear();
        Printer().PrintCancelTicket(t);
        // A ticket that prints the first time sends no mark, so a failed kitchen mark on the row
        // would stay.
        EXPECT_TRUE(marks_.empty());
        EXPECT_EQ(journal.FindCancelTicket(t.Key())->state, CancelTicket::State::Printed);
    }
    EXPECT_TRUE(Logged("Değişiklik fişi yazdırıldı: sipariş TY-778"));
    EXPECT_TRUE(Logged("İptal fişi: iptal edilen satırların gruplarına kurulu yazıcı tanımlı değil"));
    EXPECT_TRUE(dialogs_.shown.empty());
}

// A cancellation ticket is accounted for as a kitchen ticket is: a printer that cannot take it
// or a group without one fails it (or hands it to the group's backup, which says so on top),
// and a job the print system took is followed until it comes out, printed once, its mark
// cleared when it comes out late, also after the desk started again.
TEST_F(DeskTicketPrinterTest, ACancelTicketFailsGoesToTheBackupOrIsFollowedLikeAKitchenTicket) {
    // This test writes its own cancellation template, because SetUp does not provide one.
    std::ofstream(dir_ / "Print" / kCancelTicketTemplate) << "<TfrxReport/>";
    const PrinterStatus paused{true, PrinterQueueState::Stopped, true, {"paused"}};
    const PrinterStatus refusing{true, PrinterQueueState::Idle, false, {}};
    using J = PrintJobState;
    auto ticket = Cancellation(order_);
    // Only group 1's line is kept, so each case involves one printer, one backup and at most one
    // job.
    ticket.lines = {ticket.lines[0]};  // Adana Kebap: group 1
    struct Case {
        const char* name;
        const char* printer;  // PRINTERS for group 1
        const char* backup;   // BACKUPPRINTERS for group 1
        std::map<std::string, PrinterStatus> statuses;
        J job;                // the job the print system took, when one was sent
        bool restart;         // the desk starts again before the job comes out
        const char* sentTo;   // "" for nothing sent
        const char* heading;  // the backup heading on the ticket
        const char* why;      // the mark's reason; "" for none
    } cases[] = {
        {"PrinterNotInstalled",
         "Eski Mutfak",
         "",
         {},
         J::Completed,
         false,
         "",
         "",
         "Eski Mutfak yazıcısı kurulu değil"},
        {"PrinterPaused",
         "Mutfak",
         "",
         {{"Mutfak", paused}},
         J::Completed,
         false,
         "",
         "",
         "Mutfak yazıcısı duraklatıldı"},
        {"PrinterRefusing",
         "Mutfak",
         "",
         {{"Mutfak", refusing}},
         J::Completed,
         false,
         "",
         "",
         "Mutfak yazıcısı iş kabul etmiyor"},
        {"GroupWithoutAPrinter",
         "",
         "",
         {},
         J::Completed,
         false,
         "",
         "",
         "Mutfak grubu için yazıcı tanımlı değil"},
        {"PausedToItsBackup",
         "Mutfak",
         "Kasa",
         {{"Mutfak", paused}},
         J::Completed,
         false,
         "Kasa",
         "YEDEK YAZICI – asıl: Mutfak",
         ""},
        {"NoPrinterToItsBackup",
         "",
         "Kasa",
         {},
         J::Completed,
         false,
         "Kasa",
         "YEDEK YAZICI – Mutfak grubuna yazıcı tanımlı değil",
         ""},
        {"BackupPausedToo",
         "Mutfak",
         "Kasa",
         {{"Mutfak", paused}, {"Kasa", paused}},
         J::Completed,
         false,
         "",
         "",
         "Mutfak yazıcısı duraklatıldı"},
        {"JobHeldInTheQueue",
         "Mutfak",
         "",
         {},
         J::Held,
         false,
         "Mutfak",
         "",
         "Mutfak yazıcısında iş bekletiliyor"},
        {"JobHeldThenTheDeskStartsAgain",
         "Mutfak",
         "",
         {},
         J::Held,
         true,
         "Mutfak",
         "",
         "Mutfak yazıcısında iş bekletiliyor"},
        {"JobWaitingThenTheDeskStartsAgain", "Mutfak", "", {}, J::Pending, true, "Mutfak", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        ASSERT_TRUE(OrderJournal(dir_).NoteCancelTicket(ticket));
        Map("PRINTERS", {{"1", c.printer}});
        Map(kBackupPrinters, {{"1", c.backup}});
        printers_.statuses = c.statuses;
        printers_.jobStates.clear();
        // Each case clears the runs and has at most one run, so job 1 is the only job the print
        // system can report.
        printers_.jobStates[1] = c.job;
        report_.numberJobs = true;
        report_.runs.clear();
        log_.clear();
        marks_.clear();
        auto printer = std::make_unique<DeskTicketPrinter>(Printer());
        printer->PrintCancelTicket(ticket);

        std::vector<std::string> sent;
        for (const auto& r : report_.runs) sent.push_back(r.printer);
        // An empty sentTo means no request reached the report at all. A failure before sending
        // makes no run.
        EXPECT_EQ(sent, *c.sentTo ? std::vector<std::string>{c.sentTo} : std::vector<std::string>{});
        if (*c.heading) {
            ASSERT_FALSE(report_.runs.empty());
            EXPECT_EQ(Dataset(report_.runs[0], "MainData").Value(0, kBackupField).AsString(), c.heading);
        }
        const auto noted = OrderJournal(dir_).FindCancelTicket(ticket.Key());
        ASSERT_TRUE(noted);
        const bool marked = !marks_.empty() && marks_.back().failed;
        // The mark is failed exactly when the case names a reason. A held job counts, even though
        // it was sent.
        EXPECT_EQ(marked, *c.why != 0) << ::testing::PrintToString(log_);
        if (*c.why) {
            EXPECT_EQ(marks_.back().id, order_);
            EXPECT_NE(marks_.back().error.find(c.why), std::string::npos) << marks_.back().error;
            EXPECT_TRUE(Logged(std::string("İptal fişi yazdırılamadı: sipariş TY-778")))
                << ::testing::PrintToString(log_);
            EXPECT_EQ(noted->state, CancelTicket::State::Failed);
            EXPECT_NE(noted->error.find(c.why), std::string::npos) << noted->error;
        } else if (c.job == J::Completed) {
            EXPECT_EQ(noted->state, CancelTicket::State::Printed);
            EXPECT_TRUE(Logged("İptal fişi yedek yazıcıya yazdırıldı: sipariş TY-778, yazıcı Kasa"))
                << ::testing::PrintToString(log_);
        } else {
            EXPECT_EQ(noted->state, CancelTicket::State::Sent) << "with the print system: not owed again";
        }
        // Jobs that completed at print time need no following.
        if (c.job == J::Completed) continue;

        // The job comes out (after a restart the journal's job is followed again).
        if (c.restart) printer = std::make_unique<DeskTicketPrinter>(Printer());
        // The first follow still sees the held or pending state, so nothing changes. The job
        // completes only after that.
        printer->FollowPrints();
        printers_.jobStates[1] = J::Completed;
        log_.clear();
        printer->FollowPrints();
        EXPECT_EQ(OrderJournal(dir_).FindCancelTicket(ticket.Key())->state, CancelTicket::State::Printed);
        EXPECT_TRUE(Logged("İptal fişi yazdırıldı: sipariş TY-778, yazıcı Mutfak, gruplar 1,"))
            << ::testing::PrintToString(log_);
        // Only held cases had a mark. Their late print must send a clearing one.
        if (*c.why) {
            ASSERT_FALSE(marks_.empty());
            EXPECT_FALSE(marks_.back().failed) << "the late print clears the mark";
        }
        // One more follow after the job came out must not print the ticket again.
        printer->FollowPrints();
        EXPECT_EQ(report_.runs.size(), 1u) << "printed once";
    }
    report_.numberJobs = false;
}

// Printing an order's kitchen tickets again goes only to the printers whose ticket did not come
// out last time, unless all are asked for; every ticket of a reprint says so with the time, and
// a copy printer's ticket says it is a copy, first print or not.
TEST_F(DeskTicketPrinterTest, AReprintGoesWhereTheTicketsFailedAndSaysSo) {
    // Groups 1 and 3 share Mutfak, and group 1 also has the copy printer Kasa, so each full print
    // has three tickets in the order held by every.
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}});
    Map("COPYPRINTERS", {{"1", "Kasa"}});
    const std::vector<std::string> every{"Kasa", "Mutfak", "Bar Yazıcısı"};
    struct Case {
        const char* name;
        bool firstAutomatic;
        std::set<std::string> failing;  // on the first print
        bool all;                       // "Tümünü Yeniden Yazdır"
        std::vector<std::string> reprinted;
    } cases[] = {
        {"BarFailedUnattended", true, {"Bar Yazıcısı"}, false, {"Bar Yazıcısı"}},
        {"BarFailedByHand", false, {"Bar Yazıcısı"}, false, {"Bar Yazıcısı"}},
        {"CopyFailed", true, {"Kasa"}, false, {"Kasa"}},
        {"TwoFailed", true, {"Kasa", "Mutfak"}, false, {"Kasa", "Mutfak"}},
        {"NoneFailed", false, {}, false, every},
        {"AllAskedFor", true, {"Bar Yazıcısı"}, true, every},
    };
    const auto printers = [](const std::vector<ReportRequest>& runs, std::size_t from) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < runs.size(); ++i) out.push_back(runs[i].printer);
        return out;
    };
    const auto mark = [](const ReportRequest& r, const char* field) {
        return Dataset(r, "Data_0").Value(0, field).AsString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        report_.runs.clear();
        // The listed printers refuse the first print. Each still gets a run, since the refusal
        // comes from the report step.
        report_.refusing = c.failing;
        Printer().PrintKitchenGroups(Id(), "T778", c.firstAutomatic);
        // The first print always reaches all three printers, whatever fails.
        ASSERT_EQ(printers(report_.runs, 0), every);
        for (const ReportRequest& r : report_.runs) {
            EXPECT_EQ(mark(r, kReprintField), "") << r.printer;
            // The copy's ticket carries "KOPYA" on the first print as well as on reprints.
            EXPECT_EQ(mark(r, kCopyField), r.printer == "Kasa" ? "KOPYA" : "") << r.printer;
        }

        report_.refusing.clear();
        marks_.clear();
        log_.clear();
        dialogs_.shown.clear();
        const std::size_t first = report_.runs.size();
        // When every ticket came out before, the plain print resends all of them, just as the
        // explicit reprint-all does.
        if (c.all)
            Printer().ReprintAllKitchenGroups(Id(), "T778");
        else
            Printer().PrintKitchenGroups(Id(), "T778", false);
        EXPECT_EQ(printers(report_.runs, first), c.reprinted);
        for (std::size_t i = first; i < report_.runs.size(); ++i) {
            const ReportRequest& r = report_.runs[i];
            EXPECT_EQ(mark(r, kReprintField).rfind("TEKRAR BASKI ", 0), 0u) << mark(r, kReprintField);
            // The reprint mark must have the same length as "TEKRAR BASKI " followed by a
            // fixed-width timestamp.
            EXPECT_EQ(mark(r, kReprintField).size(), std::string("TEKRAR BASKI 05.03.2026 12:00").size());
            EXPECT_EQ(mark(r, kCopyField), r.printer == "Kasa" ? "KOPYA" : "") << r.printer;
        }
        EXPECT_TRUE(Logged("tekrar baskı"));
        EXPECT_TRUE(dialogs_.shown.empty());
        // Everything is on paper now: the failure's note and the board's mark are gone.
        EXPECT_FALSE(OrderJournal(dir_).HasPrintNote(static_cast<int>(order_)));
        ASSERT_EQ(marks_.size(), 1u);
        EXPECT_FALSE(marks_[0].failed);
        for (const auto& t : OrderJournal(dir_).KitchenTickets(static_cast<int>(order_)))
            EXPECT_TRUE(t.printed) << t.printer;
    }
}

// The printers set for the groups may change between the failed print and its reprint: a
// ticket goes again unless the same printer got the same groups out last time, and when every
// ticket due now did, all go again.
TEST_F(DeskTicketPrinterTest, AReprintFollowsThePrintersSetForTheGroupsNow) {
    // Only the copy printer is fixed here. PRINTERS is set per case, and group 2 then changes
    // before the second print.
    Map("COPYPRINTERS", {{"1", "Kasa"}});
    struct Case {
        const char* name;
        const char* barNow;  // group 2's printer when printed again
        std::vector<std::string> reprinted;
        std::vector<std::string> groups;  // of each reprinted ticket
        const char* shown;                // the failure shown; empty: none
    } cases[] = {
        {"BarToANewPrinter", "Tatlı", {"Tatlı"}, {"2,"}, ""},
        {"BarToTheKitchen", "Mutfak", {"Mutfak"}, {"1,2,3,"}, ""},
        // Its group left without a printer: nothing prints, the ticket fails in staff words.
        {"BarDropped", "", {}, {}, "Bar grubu için yazıcı tanımlı değil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / OrderJournal::kFolderName);
        Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}});
        report_.runs.clear();
        // Only the bar refuses, so after the first print Kasa and Mutfak have their groups on
        // paper.
        report_.refusing = {"Bar Yazıcısı"};
        Printer().PrintKitchenGroups(Id(), "T778", true);
        ASSERT_EQ(report_.runs.size(), 3u);

        report_.refusing.clear();
        settings_.Write("PRINTERS", "2", c.barNow);
        Printer().PrintKitchenGroups(Id(), "T778", false);
        ASSERT_EQ(report_.runs.size(), 3 + c.reprinted.size());
        for (std::size_t i = 0; i < c.reprinted.size(); ++i) {
            const ReportRequest& r = report_.runs[3 + i];
            EXPECT_EQ(r.printer, c.reprinted[i]);
            EXPECT_EQ(Dataset(r, "Data_0").Value(0, kReprintField).AsString().rfind("TEKRAR BASKI ", 0), 0u);
        }
        const auto tickets = OrderJournal(dir_).KitchenTickets(static_cast<int>(order_));
        for (std::size_t i = 0; i < c.reprinted.size(); ++i) {
            SCOPED_TRACE(c.reprinted[i]);
            // The journal entry is found by printer and copy flag, since Kasa is the one copy
            // printer here.
            const auto it = std::find_if(tickets.begin(), tickets.end(), [&](const auto& t) {
                return t.printer == c.reprinted[i] && t.copy == (c.reprinted[i] == "Kasa");
            });
            ASSERT_NE(it, tickets.end());
            EXPECT_TRUE(it->printed);
            EXPECT_EQ(it->grupIds, c.groups[i]);
        }
        if (*c.shown) {
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            EXPECT_NE(dialogs_.shown[0].text.find(c.shown), std::string::npos) << dialogs_.shown[0].text;
            dialogs_.shown.clear();
            continue;
        }
        EXPECT_TRUE(dialogs_.shown.empty());
    }
}

// A reprint is a print like any other: its job is followed until the print system says it came
// out, a paused printer sends it to the group's backup, and it takes the place of the earlier
// job of its ticket, which no longer keeps the order marked. What the print system failed after
// taking it (held, not done in time) is where a reprint goes.
TEST_F(DeskTicketPrinterTest, AReprintIsFollowedGoesToTheBackupAndReplacesTheFailedJob) {
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}});
    // Group 2 has a backup, so a paused bar at the reprint sends the ticket to Tatlı with the
    // backup heading.
    Map(kBackupPrinters, {{"2", "Tatlı"}});
    // No copy printer is set, so the first print has exactly the two runs checked below.
    report_.numberJobs = true;  // the first print: job 1 on Mutfak, job 2 on the bar; a reprint: 3
    const int row = static_cast<int>(order_);
    using J = PrintJobState;
    struct Reprinted {
        std::string printer, backupHeading;
    };
    struct Case {
        const char* name;
        std::map<int, J> first;  // the first print's jobs
        int waited;              // seconds until the tickets are followed before the reprint; 0: not
        bool barPaused;          // when printed again
        J reprint;               // job 3
        std::vector<Reprinted> reprinted;
        bool marked;  // after the reprint
    } cases[] = {
        {"HeldOnTheBar",
         {{1, J::Completed}, {2, J::Held}},
         0,
         false,
         J::Completed,
         {{"Bar Yazıcısı", ""}},
         false},
        {"BarPausedWhenPrintedAgain",
         {{1, J::Completed}, {2, J::Held}},
         0,
         true,
         J::Completed,
         {{"Tatlı", "YEDEK YAZICI – asıl: Bar Yazıcısı"}},
         false},
        {"HeldAgain", {{1, J::Completed}, {2, J::Held}}, 0, false, J::Held, {{"Bar Yazıcısı", ""}}, true},
        {"KitchenNotDoneInTime",
         {{1, J::Processing}, {2, J::Completed}},
         60,
         false,
         J::Completed,
         {{"Mutfak", ""}},
         false},
    };
    // StartFollowedCase does not reset the clock, and only the last case moves it. That is why the
    // other cases expect the reprint time to end in "0", and why the last expects "1".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFollowedCase(row);
        printers_.jobStates = c.first;
        auto printer = std::make_unique<DeskTicketPrinter>(Printer());
        printer->PrintKitchenGroups(Id(), "T778", true);
        ASSERT_EQ(report_.runs.size(), 2u);
        // Following after the 60-second limit fails Mutfak's job, which is still processing, so
        // the reprint goes to Mutfak.
        if (c.waited > 0) {
            clock_.Advance(std::chrono::seconds(c.waited));
            printer->FollowPrints();
        }
        // In the first three cases the held bar job fails the print at once. In the last, the
        // missed deadline does.
        ASSERT_FALSE(marks_.empty());
        EXPECT_TRUE(marks_.back().failed) << "the first print failed";

        if (c.barPaused)
            printers_.statuses["Bar Yazıcısı"] = {true, PrinterQueueState::Stopped, true, {"paused"}};
        // Job 3 is the reprint's id, because two runs have already been counted.
        printers_.jobStates[3] = c.reprint;
        log_.clear();
        printer->PrintKitchenGroups(Id(), "T778", false);
        ASSERT_EQ(report_.runs.size(), 2 + c.reprinted.size());
        for (std::size_t i = 0; i < c.reprinted.size(); ++i) {
            const ReportRequest& r = report_.runs[2 + i];
            EXPECT_EQ(r.printer, c.reprinted[i].printer);
            const ResultSet& head = Dataset(r, "Data_0");
            EXPECT_EQ(head.Value(0, kBackupField).AsString(), c.reprinted[i].backupHeading);
            EXPECT_EQ(head.Value(0, kReprintField).AsString(),
                      "TEKRAR BASKI 05.03.2026 12:0" + std::string(c.waited > 0 ? "1" : "0"));
        }
        // Only a reprint that is held again leaves the order marked, kept in the journal with one
        // unprinted ticket, and shown in a dialog because it was printed by hand.
        EXPECT_EQ(!marks_.empty() && marks_.back().failed, c.marked) << ::testing::PrintToString(log_);
        // The reprint line is logged only when the reprint itself came out.
        EXPECT_EQ(Logged("tekrar baskı"), !c.marked) << ::testing::PrintToString(log_);
        const auto tickets = OrderJournal(dir_).KitchenTickets(row);
        EXPECT_EQ(std::count_if(tickets.begin(), tickets.end(), [](const auto& t) { return !t.printed; }),
                  c.marked ? 1 : 0);
        EXPECT_EQ(OrderJournal(dir_).HasPrintNote(row), c.marked);
        EXPECT_EQ(dialogs_.shown.size(), c.marked ? 1u : 0u) << "by hand a failure is shown";

        // Whatever is still with the print system comes out: nothing stays marked or owed.
        for (int job = 1; job <= 3; ++job) printers_.jobStates[job] = J::Completed;
        printers_.statuses.clear();
        printer->FollowPrints();
        ASSERT_FALSE(marks_.empty());
        EXPECT_FALSE(marks_.back().failed);
        EXPECT_FALSE(OrderJournal(dir_).HasPrintNote(row));
        for (const auto& t : OrderJournal(dir_).KitchenTickets(row)) EXPECT_TRUE(t.printed) << t.printer;
        // Following only reads job states. The run count stays where the reprint left it.
        EXPECT_EQ(report_.runs.size(), 2 + c.reprinted.size()) << "nothing printed by itself";
    }
}

}  // namespace
}  // namespace od::testing
