// Ticket printing over the embedded POS database: which printer gets which lines, in which
// order, with which datasets and parameters; what the user is told; and what an unattended
// print that fails leaves behind (log, journal note, board mark) without touching the order.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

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
    std::vector<ReportRequest> runs;
    ReportOutcome answer{true, 1, {}, {}};
    std::string throwText;           // raise this (a broken template) instead of answering
    std::set<std::string> refusing;  // printers whose tickets do not print
    ReportOutcome Run(const ReportRequest& r) override {
        runs.push_back(r);
        if (!throwText.empty()) throw std::runtime_error(throwText);
        if (refusing.count(r.printer)) return {false, 1, r.printer, "kağıt yok"};
        ReportOutcome o = answer;
        if (o.printer.empty()) o.printer = r.printer;
        return o;
    }
};

const ResultSet& Dataset(const ReportRequest& r, const std::string& name) {
    for (const auto& [n, rows] : r.datasets)
        if (n == name) return rows;
    throw std::runtime_error("no dataset " + name);
}

std::vector<std::string> Names(const ResultSet& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Value(i, "NAME").AsString());
    return out;
}

class TicketPrintingTest : public ::testing::Test {
protected:
    TicketPrintingTest()
        : dir_(fs::temp_directory_path() / ("tickets-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          clock_(UtcToTimePoint(EncodeDateTime(2026, 3, 5, 12, 0, 0))),
          settings_((fs::remove_all(dir_), fs::create_directories(dir_ / "Print"), dir_), dir_ / "dev") {}

    void SetUp() override {
        for (const auto& [section, key, value] : DemoSettings()) settings_.Write(section, key, value);
        conn_.SetBaseFolder(dir_);
        conn_.SetConnectionString(settings_.Read("SETTINGS", "CONNSTR"));
        conn_.SetCreateMissingDatabase(true);
        conn_.Open();
        CreateDemoData(conn_.Backend(), clock_);
        std::ofstream(dir_ / "Print" / kKitchenTicketTemplate) << "<TfrxReport/>";
        std::ofstream(dir_ / "Print" / kOrderTicketTemplate) << "<TfrxReport/>";
        order_ = InsertTicketOrder(conn_);
    }
    void TearDown() override {
        conn_.Close();
        fs::remove_all(dir_);
    }

    void Map(const char* section, const std::map<std::string, std::string>& groups) {
        for (const auto& [group, printer] : groups) settings_.Write(section, group, printer);
    }
    PrintServices Services() {
        return PrintServices{settings_,
                             conn_,
                             printers_,
                             report_,
                             [this](const std::string& m) { messages_.push_back(m); },
                             "Sipariş T778"};
    }
    std::string Id() const { return std::to_string(order_); }

    fs::path dir_;
    FakeClock clock_;
    SettingsStore settings_;
    TConnection conn_;
    std::int64_t order_ = 0;
    FakePrinters printers_{{"Mutfak", "Bar Yazıcısı", "Kasa", "Tatlı"}};
    RecordingReport report_;
    std::vector<std::string> messages_;
};

TEST(PrinterGroupListTest, OneEntryPerPrinterNameAsWrittenWithEachGroupOnce) {
    TPrinterGrupList list;
    list.AddPrinterGrup("Mutfak", "3");
    list.AddPrinterGrup("Bar", "1");
    list.AddPrinterGrup("Mutfak", "7");
    list.AddPrinterGrup("Mutfak", "3");   // listed twice by the procedure
    list.AddPrinterGrup("Mutfak", "13");  // "3," inside "13," is not the same group
    list.AddPrinterGrup("MUTFAK", "9");   // another spelling is another entry
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Items()[0]->PrinterAdi(), "Mutfak");
    EXPECT_EQ(list.Items()[0]->GrupIDs(), "3,7,13,");
    EXPECT_EQ(list.Items()[1]->GrupIDs(), "1,");
    EXPECT_EQ(list.Items()[2]->PrinterAdi(), "MUTFAK");
}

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
    Map("COPYPRINTERS", {{"1", "kasa"}});
    PrintServices s = Services();
    const auto tickets = PrintKitchenGroups(s, Id());

    ASSERT_EQ(report_.runs.size(), 3u);
    ASSERT_EQ(tickets.size(), 3u);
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
        EXPECT_EQ(Dataset(r, "Data_0").Value(0, "ORDERID").AsString(), "TY-778");
        EXPECT_EQ(Names(Dataset(r, "Data_1")), expected[i].lines);
        EXPECT_EQ(Names(Dataset(r, "Data_2")), expected[i].options);
        ASSERT_EQ(r.links.size(), 1u);
        EXPECT_EQ(r.links[0].detail, "Data_2");
        EXPECT_EQ(r.links[0].master, "Data_1");
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TicketPrintingTest, GroupsWithoutAnInstalledPrinterPrintNothingAndSayNothing) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> printers, copies;
    } cases[] = {
        {"NoKeys", {}, {}},
        {"NotInstalled", {{"1", "Eski Yazıcı"}, {"2", "Eski Yazıcı"}}, {{"3", "Depo"}}},
        {"OtherGroupsOnly", {{"9", "Mutfak"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* section : {"PRINTERS", "COPYPRINTERS"})
            for (const char* g : {"1", "2", "3", "9"}) settings_.Write(section, g, "");
        Map("PRINTERS", c.printers);
        Map("COPYPRINTERS", c.copies);
        report_.runs.clear();
        PrintServices s = Services();
        EXPECT_TRUE(PrintKitchenGroups(s, Id()).empty());
        EXPECT_TRUE(report_.runs.empty());
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(TicketPrintingTest, AMissingTemplateIsToldAndTheJobRunsWithoutIt) {
    fs::remove(dir_ / "Print" / kKitchenTicketTemplate);
    Map("PRINTERS", {{"2", "Bar Yazıcısı"}});
    report_.answer = {true, 0, {}, {}};
    PrintServices s = Services();
    const auto tickets = PrintKitchenGroups(s, Id());
    ASSERT_EQ(report_.runs.size(), 1u);
    EXPECT_FALSE(report_.runs[0].templateExists);
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kKitchenTicketTemplate) + kTemplateMissing});
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_FALSE(tickets[0].printed);
}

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
    again.SetPrinterIndex(1);
    EXPECT_FALSE(RunPrintJob(s, again, Id(), 1, "", &ticket));
    EXPECT_EQ(report_.runs.back().printer, "Mutfak");
    EXPECT_EQ(Names(Dataset(report_.runs.back(), "Data_1")),
              std::vector<std::string>{"Adana Kebap"});  // @GRUPID
    EXPECT_EQ(ticket.error, "kağıt yok");
}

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

TEST_F(TicketPrintingTest, TheOrderTicketItsPreviewAndBothDesignItemsGetTheOrderTicketsDatasets) {
    settings_.Write("SETTINGS", "ADISYONPRINTER", "KASA");
    struct Case {
        int tag;
        ReportMode mode;
        const char* templ;
    } cases[] = {{0, ReportMode::Print, kOrderTicketTemplate},
                 {1, ReportMode::Design, kOrderTicketTemplate},
                 {2, ReportMode::Design, kKitchenTicketTemplate},
                 {3, ReportMode::Preview, kOrderTicketTemplate}};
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
    PrintOrderTicket(s, Id(), 0);
    EXPECT_EQ(report_.runs.back().printer, "");
    EXPECT_TRUE(messages_.empty());
}

// ---- the kitchen's ticket of a cancellation or a split package ----

using CancelTicket = OrderJournal::CancelTicket;

// The journal's note of the demo order's cancellation: its three lines and one matched to no group.
CancelTicket Cancellation(std::int64_t row, CancelTicket::Kind kind = CancelTicket::Kind::Cancelled) {
    CancelTicket t;
    t.kind = kind;
    t.siparisId = static_cast<int>(row);
    t.platformType = 5;
    t.orderId = "TY-778";
    t.customer = "Mehmet Öztürk";
    t.reason = "Müşteri iptal talep etti";
    t.at = EncodeDateTime(2026, 3, 5, 12, 41, 0);
    t.lines = {{"Adana Kebap", 1, "Acılı, Ekstra Lavaş", "1"},
               {"Ayran", 2, "", "2"},
               {"Künefe", 1, "Dondurmalı", "3"},
               {"Su", 1, "", ""}};
    return t;
}

std::vector<std::string> Column(const ResultSet& rows, const char* column) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Value(i, column).AsString());
    return out;
}

TEST_F(TicketPrintingTest, ACancelTicketGoesToThePrintersOfItsLinesGroupsCopiesFirst) {
    std::ofstream(dir_ / "Print" / kCancelTicketTemplate) << "<TfrxReport/>";
    struct Expect {
        std::string printer, installedAs;
        bool copy;
        std::string groups, groupNames;
        std::vector<std::string> lines, options;
    };
    const auto all = Cancellation(order_);
    auto onlyAyran = Cancellation(order_, CancelTicket::Kind::Changed);
    onlyAyran.lines = {onlyAyran.lines[1]};
    auto onlyUnmatched = Cancellation(order_);
    onlyUnmatched.lines = {onlyUnmatched.lines[3]};
    const std::map<std::string, std::string> kitchenAndBar{
        {"1", "Mutfak"}, {"2", "Bar Yazıcısı"}, {"3", "Mutfak"}};
    struct Case {
        const char* name;
        CancelTicket ticket;
        std::map<std::string, std::string> printers, copies;
        std::vector<Expect> expected;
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
        {"NoInstalledPrinter", all, {{"1", "Eski Yazıcı"}, {"2", ""}, {"3", ""}}, {{"1", "Depo"}}, {}},
        {"OnlyLinesOfNoGroup", onlyUnmatched, kitchenAndBar, {{"1", "kasa"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* section : {"PRINTERS", "COPYPRINTERS"})
            for (const char* g : {"1", "2", "3"}) settings_.Write(section, g, "");
        Map("PRINTERS", c.printers);
        Map("COPYPRINTERS", c.copies);
        report_.runs.clear();
        PrintServices s = Services();
        const auto tickets = PrintCancelTicket(s, c.ticket);
        ASSERT_EQ(tickets.size(), c.expected.size());
        ASSERT_EQ(report_.runs.size(), c.expected.size());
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
            EXPECT_EQ(main.Value(0, "BASLIK").AsString(), changed ? "DEĞİŞİKLİK" : "İPTAL");
            EXPECT_EQ(main.Value(0, "SIPARISNO").AsString(), "T778");
            EXPECT_EQ(main.Value(0, "CUSTOMERNAME").AsString(), "Mehmet Öztürk");
            EXPECT_EQ(main.Value(0, "IPTALNEDENI").AsString(), "Müşteri iptal talep etti");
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
    Map("PRINTERS", {{"1", "Mutfak"}, {"2", "Bar Yazıcısı"}});
    conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_OPTION");
    conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_DETAY");
    auto gone = Cancellation(order_ + 100);
    gone.lines = {{"Ayran", 2, "", "2"}, {"Ayran", 1, "Şekersiz", "2"}};
    for (const auto& t : {Cancellation(order_), gone}) {
        SCOPED_TRACE(t.siparisId);
        report_.runs.clear();
        PrintServices s = Services();
        PrintCancelTicket(s, t);
        ASSERT_FALSE(report_.runs.empty());
        const ReportRequest& r = report_.runs.back();
        EXPECT_EQ(r.printer, "Bar Yazıcısı");
        const ResultSet& main = Dataset(r, "MainData");
        ASSERT_EQ(main.RowCount(), 1u);
        EXPECT_EQ(main.Value(0, "SIPARISNO").AsString(), t.siparisId == order_ ? "T778" : "TY-778");
        EXPECT_EQ(main.Value(0, "CUSTOMERNAME").AsString(), "Mehmet Öztürk");
        const ResultSet& lines = Dataset(r, "DetailData");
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
    DeskTicketPrinter Printer() {
        return DeskTicketPrinter({settings_, conn_, printers_, report_, dialogs_,
                                  [this](const std::string& l) { log_.push_back(l); },
                                  [this](int id, bool failed, const std::string& e) {
                                      marks_.push_back({id, failed, e});
                                  },
                                  &clock_});
    }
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
    FakeDialogs dialogs_;
    std::vector<std::string> log_;
    std::vector<Mark> marks_;
};

TEST_F(DeskTicketPrinterTest, AnUnattendedFailureIsLoggedKeptAndMarkedUntilAPrintByHandSucceeds) {
    Map("PRINTERS", {{"1", "Mutfak"}});
    OrderJournal journal(dir_);
    TOrder order;
    order.PlatformType = 5;
    order.Id = "TY-778";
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
        EXPECT_NO_THROW(Printer().PrintKitchenGroups(Id(), "T778", true));
        EXPECT_TRUE(dialogs_.shown.empty());  // nothing modal with nobody at the desk
        const std::string why = c.throwText.empty() ? "yazıcı işi reddetti" : c.throwText;
        EXPECT_TRUE(Logged("yazdırılamadı: sipariş no T778")) << log_.at(0);
        EXPECT_TRUE(Logged(why));
        if (c.throwText.empty()) {
            EXPECT_TRUE(Logged("yazıcı Mutfak"));
        }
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
    report_.answer = {false, 1, "Mutfak", "kağıt yok"};
    Printer().PrintKitchenGroups(Id(), "T778", false);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_TRUE(journal.HasPrintNote(static_cast<int>(order_)));
    report_.answer = {true, 1, {}, {}};
    marks_.clear();
    Printer().PrintKitchenGroups(Id(), "T778", false);
    EXPECT_FALSE(journal.HasPrintNote(static_cast<int>(order_)));
    ASSERT_EQ(marks_.size(), 1u);
    EXPECT_FALSE(marks_[0].failed);
    EXPECT_TRUE(Logged("Mutfak fişi yazdırıldı: sipariş no T778, yazıcı Mutfak, gruplar 1,, 1 sayfa"));
}

TEST_F(DeskTicketPrinterTest, TheOrderTicketByHandSaysWhenItDidNotPrint) {
    report_.answer = {false, 1, "Kasa", "yazıcı çevrim dışı"};
    Printer().PrintOrder(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_NE(dialogs_.shown[0].text.find("yazıcı çevrim dışı"), std::string::npos);

    fs::remove(dir_ / "Print" / kOrderTicketTemplate);
    report_.answer = {true, 0, {}, {}};
    dialogs_.shown.clear();
    Printer().PrintOrder(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_NE(dialogs_.shown[0].text.find(std::string(kOrderTicketTemplate) + kTemplateMissing),
              std::string::npos);
}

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
        Map("PRINTERS", c.printers);
        report_.answer = c.answer;
        Printer().PrintKitchenGroups(Id(), "T778", true);
        EXPECT_EQ(OrderJournal(dir_).KitchenPrinted(static_cast<int>(order_)), c.onPaper);
    }
}

TEST_F(DeskTicketPrinterTest, ACancelTicketThatFailsIsKeptAndMarkedUntilItPrintsNothingModal) {
    std::ofstream(dir_ / "Print" / kCancelTicketTemplate) << "<TfrxReport/>";
    Map("PRINTERS", {{"1", "Mutfak"}});
    OrderJournal journal(dir_);
    const CancelTicket ticket = Cancellation(order_);
    ASSERT_TRUE(journal.NoteCancelTicket(ticket));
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
    }

    // Staff print it from the order window: a refusal is shown; a print ends the note and
    // the mark it left; then there is nothing left to print.
    report_.throwText.clear();
    report_.answer = {false, 1, "Mutfak", "kapak açık"};
    Printer().PrintOwedCancelTickets(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_NE(dialogs_.shown[0].text.find("kapak açık"), std::string::npos);
    EXPECT_EQ(state(), CancelTicket::State::Failed);
    report_.answer = {true, 1, {}, {}};
    log_.clear();
    marks_.clear();
    dialogs_.shown.clear();
    Printer().PrintOwedCancelTickets(Id(), "T778");
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_TRUE(Logged("İptal fişi yazdırıldı: sipariş TY-778, yazıcı Mutfak, gruplar 1,, 1 sayfa"));
    EXPECT_EQ(state(), CancelTicket::State::Printed);
    EXPECT_TRUE(journal.OwedCancelTickets().empty());
    ASSERT_EQ(marks_.size(), 1u);
    EXPECT_FALSE(marks_[0].failed);
    Printer().PrintOwedCancelTickets(Id(), "T778");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "information");
    EXPECT_EQ(report_.runs.size(), 5u) << "nothing printed again";
    dialogs_.shown.clear();

    // A ticket that prints the first time leaves the board's marks alone (a failed kitchen
    // ticket of the row stays marked); one with no printer for its lines is done as well.
    const CancelTicket change = Cancellation(order_, CancelTicket::Kind::Changed);
    auto nowhere = Cancellation(order_ + 1);
    nowhere.lines = {{"Su", 1, "", ""}};
    for (const auto& t : {change, nowhere}) {
        ASSERT_TRUE(journal.NoteCancelTicket(t));
        marks_.clear();
        Printer().PrintCancelTicket(t);
        EXPECT_TRUE(marks_.empty());
        EXPECT_EQ(journal.FindCancelTicket(t.Key())->state, CancelTicket::State::Printed);
    }
    EXPECT_TRUE(Logged("Değişiklik fişi yazdırıldı: sipariş TY-778"));
    EXPECT_TRUE(Logged("İptal fişi: iptal edilen satırların gruplarına kurulu yazıcı tanımlı değil"));
    EXPECT_TRUE(dialogs_.shown.empty());
}

// Printing an order's kitchen tickets again goes only to the printers whose ticket did not come
// out last time, unless all are asked for; every ticket of a reprint says so with the time, and
// a copy printer's ticket says it is a copy, first print or not.
TEST_F(DeskTicketPrinterTest, AReprintGoesWhereTheTicketsFailedAndSaysSo) {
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
        report_.refusing = c.failing;
        Printer().PrintKitchenGroups(Id(), "T778", c.firstAutomatic);
        ASSERT_EQ(printers(report_.runs, 0), every);
        for (const ReportRequest& r : report_.runs) {
            EXPECT_EQ(mark(r, kReprintField), "") << r.printer;
            EXPECT_EQ(mark(r, kCopyField), r.printer == "Kasa" ? "KOPYA" : "") << r.printer;
        }

        report_.refusing.clear();
        marks_.clear();
        log_.clear();
        dialogs_.shown.clear();
        const std::size_t first = report_.runs.size();
        if (c.all)
            Printer().ReprintAllKitchenGroups(Id(), "T778");
        else
            Printer().PrintKitchenGroups(Id(), "T778", false);
        EXPECT_EQ(printers(report_.runs, first), c.reprinted);
        for (std::size_t i = first; i < report_.runs.size(); ++i) {
            const ReportRequest& r = report_.runs[i];
            EXPECT_EQ(mark(r, kReprintField).rfind("TEKRAR BASKI ", 0), 0u) << mark(r, kReprintField);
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

}  // namespace
}  // namespace od::testing
