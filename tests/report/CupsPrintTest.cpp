// Real printing: the kitchen tickets of a demo order go through the desk's own path to two
// CUPS PDF queues, and the PDFs that come out are read back with pdftotext; so do the
// cancellation tickets of an order the simulated platform cancels, also when the desk dies
// between the cancellation and its ticket; a one-line ticket comes out upright at 100 % on a
// roll queue and on an A4 one; a product of no printer group prints on the unmatched-items queue.
// ./run test starts the CUPS daemon and adds the queues (OrderDesk_Mutfak, OrderDesk_Bar,
// OrderDesk_C_Roll, OrderDesk_C_A4, OrderDesk_Eslesmeyen).
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "CupsQueues.h"
#include "OrderFolderFixture.h"
#include "app/dmdPrj.h"
#include "desk/Desk.h"
#include "desk/TicketPrinter.h"
#include "desk/TicketReport.h"
#include "integration/HttpTransport.h"
#include "integration/OrderJournal.h"
#include "os/Fakes.h"
#include "settings/untGeneral.h"
#include "tests/desk/HandFilledDay.h"
#include "tools/sim/PlatformSimulator.h"
#include "ui/FakeDialogs.h"

namespace od::report::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKitchen = "OrderDesk_Mutfak";
constexpr const char* kBar = "OrderDesk_Bar";
constexpr const char* kRoll = "OrderDesk_C_Roll";  // 80 x 200 mm roll paper by default
constexpr const char* kA4 = "OrderDesk_C_A4";
constexpr const char* kUnmatched = "OrderDesk_Eslesmeyen";

// The desk's own printing path over the system's printers, its log kept.
struct PrintingDesk {
    PrintingDesk(const SettingsStore& settings, TConnection& conn)
        : reports(printers, templates, [this](const std::string& l) { log.push_back(l); }),
          desk({settings,
                conn,
                printers,
                reports,
                dialogs,
                [this](const std::string& l) { log.push_back(l); },
                {},
                nullptr,
                [this](int row, const std::vector<std::string>& names) { unmatched[row] = names; }}) {}
    NotingPrinters printers;
    TemplateCache templates;
    std::vector<std::string> log;
    TicketReportComponent reports;
    FakeDialogs dialogs;
    std::map<int, std::vector<std::string>> unmatched;  // the board's marks
    DeskTicketPrinter desk;
};

class CupsPrintTest : public OrderFolderFixture {
protected:
    void SetUp() override {
        const auto installed = MakeSystemPrinters()->InstalledPrinters();
        for (const char* queue : {kKitchen, kBar}) {
            if (std::find(installed.begin(), installed.end(), queue) == installed.end())
                FAIL() << "CUPS queue " << queue << " is not set up; ./run test starts cupsd and adds it "
                       << "(lpstat -r: " << Output("lpstat -r 2>&1") << ")";
        }
        OrderFolderFixture::SetUp();
        settings_ = std::make_unique<SettingsStore>(dir_);
        dm_.Connect(*settings_);
    }

    static bool HasQueue(const char* queue) {
        const auto installed = MakeSystemPrinters()->InstalledPrinters();
        return std::find(installed.begin(), installed.end(), queue) != installed.end();
    }

    std::unique_ptr<SettingsStore> settings_;
    TdmdPrj dm_;
};

TEST_F(CupsPrintTest, EachPrinterGetsExactlyTheLinesOfItsGroupsTheCopyFirst) {
    // Kitchen: Adana Kebap (1) and Künefe (3); bar: Ayran (2), and a copy of group 1 first.
    settings_->Write("PRINTERS", "1", kKitchen);
    settings_->Write("PRINTERS", "2", kBar);
    settings_->Write("PRINTERS", "3", kKitchen);
    settings_->Write("COPYPRINTERS", "1", kBar);

    PrintingDesk stand(*settings_, dm_.connDB);
    auto& printers = stand.printers;
    auto& log = stand.log;
    auto& desk = stand.desk;
    auto& dialogs = stand.dialogs;
    desk.PrintKitchenGroups(std::to_string(order_), "TY-778", true);

    ASSERT_EQ(printers.jobs.size(), 3u) << ::testing::PrintToString(log);
    // The queue turns the PDF into PostScript and back; letters beyond Latin-1 (ş, ı, ğ) do
    // not survive that as text, so the words looked for are those that do.
    struct Expect {
        const char* printer;
        std::vector<const char*> has, hasNot;
    } expected[] = {
        {kBar, {"Adana Kebap", "Ekstra Lava", "TY-778"}, {"Ayran", "Künefe", "Dondurma"}},
        {kKitchen, {"Adana Kebap", "Ekstra Lava", "Künefe", "Dondurma"}, {"Ayran"}},
        {kBar, {"Ayran"}, {"Adana Kebap", "Künefe", "Ekstra Lava"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printers.jobs[i].printer, expected[i].printer);
        // The print system's own word on where the job went: both queues write to one folder.
        const std::vector<int> onQueue = QueueJobs(expected[i].printer);
        if (std::find(onQueue.begin(), onQueue.end(), printers.jobs[i].id) == onQueue.end()) {
            ADD_FAILURE() << "job " << printers.jobs[i].id << " is not on " << expected[i].printer;
            continue;
        }
        const fs::path pdf = WaitForPdf(expected[i].printer, printers.jobs[i].id);
        ASSERT_FALSE(pdf.empty()) << "no PDF for job " << printers.jobs[i].id << " of "
                                  << printers.jobs[i].printer;
        const std::string text = PdfText(pdf);
        for (const char* s : expected[i].has) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const char* s : expected[i].hasNot)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        // No prices on a kitchen ticket.
        EXPECT_EQ(text.find("640,00"), std::string::npos) << text;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The bar's tickets (its own and the copy of the kitchen's group) did not print; pressed again,
// only those two print, each saying it is a reprint, and the copy saying it is a copy.
TEST_F(CupsPrintTest, AReprintGoesOnlyWhereItFailedAndSaysSoOnPaper) {
    settings_->Write("PRINTERS", "1", kKitchen);
    settings_->Write("PRINTERS", "2", kBar);
    settings_->Write("PRINTERS", "3", kKitchen);
    settings_->Write("COPYPRINTERS", "1", kBar);

    PrintingDesk stand(*settings_, dm_.connDB);
    auto& printers = stand.printers;
    auto& log = stand.log;
    auto& desk = stand.desk;
    auto& dialogs = stand.dialogs;
    printers.refusing = {kBar};
    desk.PrintKitchenGroups(std::to_string(order_), "TY-778", true);
    ASSERT_EQ(printers.jobs.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(printers.jobs[0].printer, kKitchen);

    printers.refusing.clear();
    printers.jobs.clear();
    desk.PrintKitchenGroups(std::to_string(order_), "TY-778", false);
    ASSERT_EQ(printers.jobs.size(), 2u) << ::testing::PrintToString(log);
    struct Expect {
        std::vector<const char*> has, hasNot;
    } expected[] = {
        {{"KOPYA", "TEKRAR BASKI", "Adana Kebap"}, {"Ayran"}},
        {{"TEKRAR BASKI", "Ayran"}, {"KOPYA", "Adana Kebap"}},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printers.jobs[i].printer, kBar);
        const fs::path pdf = WaitForPdf(kBar, printers.jobs[i].id);
        ASSERT_FALSE(pdf.empty()) << "no PDF for job " << printers.jobs[i].id;
        const std::string text = PdfText(pdf);
        for (const char* s : expected[i].has) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const char* s : expected[i].hasNot)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// A product nobody matched reaches the kitchen on the unmatched-items queue with its option;
// the matched lines print as before and the order row is marked with the product's name.
TEST_F(CupsPrintTest, AProductOfNoGroupPrintsOnTheUnmatchedItemsPrinter) {
    if (!HasQueue(kUnmatched)) FAIL() << "CUPS queue " << kUnmatched << " is not set up; ./run test adds it";
    settings_->Write("PRINTERS", "1", kKitchen);
    settings_->Write("PRINTERS", "2", kBar);
    settings_->Write("PRINTERS", "3", kKitchen);
    settings_->Write("SETTINGS", "ESLESMEYENPRINTER", kUnmatched);
    const std::int64_t salgam = Insert(
        {"SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", "@BELGEID=" + std::to_string(order_), "@PRODUCTID=1011",
         "@NAME=Şalgam Suyu", "@ORDERINDEX=4", "@QUANTITY=2", "@PRICE=50", "@LISTPRICE=50", "@PORTION=1"});
    Insert({"SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1", "@DETAYID=" + std::to_string(salgam),
            "@OPTIONID=o9", "@NAME=Bol Buzlu"});

    PrintingDesk stand(*settings_, dm_.connDB);
    stand.desk.PrintKitchenGroups(std::to_string(order_), "TY-778", true);
    ASSERT_EQ(stand.printers.jobs.size(), 3u) << ::testing::PrintToString(stand.log);
    struct Expect {
        const char* printer;
        std::vector<const char*> has, hasNot;
    } expected[] = {
        {kKitchen, {"Adana Kebap", "Ekstra Lava", "Künefe"}, {"algam Suyu", "Bol Buzlu", "Ayran"}},
        {kBar, {"Ayran"}, {"algam Suyu", "Adana Kebap"}},
        {kUnmatched, {"algam Suyu", "Bol Buzlu", "iletin", "TY-778"}, {"Adana Kebap", "Ayran", "Künefe"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].printer);
        EXPECT_EQ(stand.printers.jobs[i].printer, expected[i].printer);
        const fs::path pdf = WaitForPdf(expected[i].printer, stand.printers.jobs[i].id);
        ASSERT_FALSE(pdf.empty()) << "no PDF for job " << stand.printers.jobs[i].id;
        const std::string text = PdfText(pdf);
        for (const char* w : expected[i].has) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
        for (const char* w : expected[i].hasNot)
            EXPECT_EQ(text.find(w), std::string::npos) << w << "\n" << text;
    }
    EXPECT_EQ(stand.unmatched[static_cast<int>(order_)], (std::vector<std::string>{"Şalgam Suyu"}));
    EXPECT_TRUE(std::any_of(stand.log.begin(), stand.log.end(), [](const std::string& l) {
        return l.rfind("Eşleşmemiş ürün: sipariş no TY-778 : Şalgam Suyu", 0) == 0;
    })) << ::testing::PrintToString(stand.log);
    EXPECT_TRUE(stand.dialogs.shown.empty());
}

TEST_F(CupsPrintTest, DeskctlPrintsTheOrderTicketOnTheReceiptPrinter) {
    settings_->Write("SETTINGS", "ADISYONPRINTER", kBar);
    int status = -1;
    const std::string out =
        Output(std::string(OD_DESKCTL) + " print '" + dir_.string() + "' " + std::to_string(order_) + " 2>&1",
               &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(std::string(kBar) + "\t-\t1 page\torder\n"), std::string::npos) << out;
    // The newest job of the queue is ours.
    const std::vector<int> onQueue = QueueJobs(kBar);
    const int newest = onQueue.empty() ? 0 : *std::max_element(onQueue.begin(), onQueue.end());
    ASSERT_GT(newest, 0) << Output(std::string("lpstat -W all -o ") + kBar);
    const fs::path pdf = WaitForPdf(kBar, newest);
    ASSERT_FALSE(pdf.empty());
    const std::string text = PdfText(pdf);
    for (const char* s : {"Mehmet Öztürk", "Adana Kebap", "Ayran", "Künefe", "825,00"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// The end of the day on the receipt printer: the roll read back holds what staff count.
TEST_F(CupsPrintTest, TheDayReportRollComesOutOnTheReceiptPrinterWithItsTotals) {
    settings_->Write("SETTINGS", "ADISYONPRINTER", kBar);
    PrintingDesk d(*settings_, dm_.connDB);
    ASSERT_TRUE(d.desk.PrintDayReport(od::testing::HandFilledDay(), ReportMode::Print));
    ASSERT_EQ(d.printers.jobs.size(), 1u);
    EXPECT_EQ(d.printers.jobs[0].printer, kBar);
    EXPECT_TRUE(d.dialogs.shown.empty());
    const fs::path pdf = WaitForPdf(kBar, d.printers.jobs[0].id);
    ASSERT_FALSE(pdf.empty());
    // The queue's PostScript step keeps Latin-1 letters readable to pdftotext, not "ı" or "Ş"; the
    // desk's own PDF has them (DayReportPrintTest).
    const std::string text = PdfText(pdf);
    for (const char* s : {"GÜN SONU", "14.12.2026 Pazartesi", "18.987,00 TL", "19.629,00", "Online Ödendi",
                          "10.543,00", "Ahmet Demir", "2.124,50", "1.000,00", "3.124,50 TL"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// ---- the paper the right way round ----

struct WordBox {
    double width = 0, height = 0;
};

// Where pdftotext finds a word on the first page ("<word xMin=.. yMin=.. xMax=.. yMax=..>Ayran").
std::optional<WordBox> FindWord(const fs::path& pdf, const std::string& word) {
    const std::string xml = Output("pdftotext -bbox -l 1 '" + pdf.string() + "' - 2>/dev/null");
    const std::regex box(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word +
        "</word>");
    std::smatch m;
    if (!std::regex_search(xml, m, box)) return std::nullopt;
    return WordBox{std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2])};
}

TEST_F(CupsPrintTest, AOneLineTicketComesOutUprightAtFullSizeOnRollAndSheetQueues) {
    const auto installed = MakeSystemPrinters()->InstalledPrinters();
    for (const char* queue : {kRoll, kA4})
        if (std::find(installed.begin(), installed.end(), queue) == installed.end())
            FAIL() << "CUPS queue " << queue << " is not set up; ./run test adds it";
    // The bar's ticket: Ayran only, a ticket wider than it is long as the engine lays it out.
    for (const char* queue : {kRoll, kA4}) {
        SCOPED_TRACE(queue);
        settings_->Write("PRINTERS", "2", queue);
        PrintingDesk stand(*settings_, dm_.connDB);
        auto& printers = stand.printers;
        auto& log = stand.log;
        auto& desk = stand.desk;
        desk.PrintKitchenGroups(std::to_string(order_), "TY-778", true);
        ASSERT_EQ(printers.jobs.size(), 1u) << ::testing::PrintToString(log);

        const fs::path sent = dir_ / "sent.pdf";
        std::ofstream(sent, std::ios::binary | std::ios::trunc) << printers.jobs[0].pdf;
        const fs::path pdf = WaitForPdf(queue, printers.jobs[0].id);
        ASSERT_FALSE(pdf.empty()) << "no PDF for job " << printers.jobs[0].id;
        const std::string info = Output("pdfinfo '" + pdf.string() + "' 2>&1");
        EXPECT_NE(info.find("Page rot:        0\n"), std::string::npos) << info;
        std::smatch size;
        const std::regex pageSize("Page size: +([0-9.]+) x ([0-9.]+) pts");
        ASSERT_TRUE(std::regex_search(info, size, pageSize)) << info;
        // The ticket's own 80 mm, as long as it is wide: not the queue's roll or sheet.
        EXPECT_NEAR(std::stod(size[1]), 80 / 25.4 * 72, 2) << info;
        EXPECT_NEAR(std::stod(size[2]), 80 / 25.4 * 72, 2) << info;
        // The dish reads left to right as wide as the desk sent it (the queue's PostScript step
        // changes the font's ascent, so the box's height is no measure).
        const auto before = FindWord(sent, "Ayran"), after = FindWord(pdf, "Ayran");
        ASSERT_TRUE(before && after) << PdfText(pdf);
        EXPECT_GT(after->width, after->height);
        EXPECT_NEAR(after->width, before->width, 1);
    }
}

// ---- the kitchen told of a cancellation ----

// The desk as the window program runs it over the demo folder (tick on this thread), taking
// Trendyol Yemek orders from the simulator and printing them by itself through CUPS.
class CupsCancelTest : public CupsPrintTest {
protected:
    static constexpr int kDiedAtThePrint = 42;

    void SetUp() override {
        CupsPrintTest::SetUp();
        if (HasFatalFailure()) return;
        sim_.Start();
        sim_.WriteSettings(*settings_);
        settings_->Write("GETIRYEMEK", "RESTAURANTSECRETKEY", "");
        settings_->Write("YEMEKSEPETI", "APIURL", "");
        settings_->Write("TRENDYOLYEMEK", "PRINT", "1");
        settings_->Write("PRINTERS", "1", kKitchen);  // Adana Kebap
        settings_->Write("PRINTERS", "2", kBar);      // Ayran
        settings_->Write("PRINTERS", "3", kKitchen);  // Künefe
        log_ = std::make_unique<DeskLog>(dir_, clock_);
        log_->AddListener([this](const std::string& line) { logLines_.push_back(line); });
        context_ = std::make_unique<TClientContext>(
            TClientContext{*settings_, &dm_.connDB, clock_, transport_, dir_});
        clients_ = std::make_unique<PlatformClientFactory>(*context_);
    }
    void TearDown() override {
        desk_.reset();
        sim_.Stop();
    }

    // A package of these dishes of the demo menu, each with its first option.
    std::string AddPackage(const std::vector<std::string>& productIds) {
        sim::GeneratedOrder o = generator_.Next();
        o.lines.clear();
        for (const std::string& id : productIds)
            for (const sim::MenuProduct& p : sim::DemoMenu()) {
                if (p.id != id) continue;
                sim::GeneratedLine line;
                line.product = &p;
                if (!p.options.empty()) line.options = {p.options.front()};
                o.lines.push_back(line);
            }
        return sim_.AddTrendyolPackage(
            sim::PlatformSimulator::TrendyolPackageJson(o, sim_.Credentials().trendyolStoreId));
    }

    // A fresh start of the desk over the folder.
    void NewDesk() {
        desk_.reset();
        desk_ = std::make_unique<Desk>(
            DeskParts{*settings_, dm_.connDB, clock_, os_, sound_, *log_, *clients_, &dialogs_}, SameThread{},
            DeskPrinting{&printers_, &reports_, nullptr});
    }

    ResultSet Row(const std::string& packageId) {
        return dm_.connDB.Query(
            "SELECT ID, ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = 5 AND ORDERID = ?",
            {DbValue::Text(packageId)});
    }

    // A desk of its own in a child process (its connection, log and clients over the folder),
    // which dies when its tick hands a cancellation ticket to the printer: the ticket is noted
    // and the order cancelled, nothing printed.
    int TickInChildDyingAtThePrint() {
        class DyingPrinter final : public ITicketPrinter {
        public:
            void PrintOrder(const std::string&, const std::string&) override { ::_exit(5); }
            void PrintKitchenGroups(const std::string&, const std::string&, bool) override { ::_exit(6); }
            void PreviewOrder(const std::string&, const std::string&) override { ::_exit(7); }
            void OpenDesigner(TicketTemplate, const std::string&, const std::string&) override { ::_exit(8); }
            void PrintCancelTicket(const OrderJournal::CancelTicket&) override { ::_exit(kDiedAtThePrint); }
            void PrintOwedCancelTickets(const std::string&, const std::string&) override { ::_exit(9); }
        };
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 3;
            try {
                TdmdPrj dm;
                dm.Connect(*settings_);
                SystemHttpTransport transport(HttpTransportOptions::WithTimeout(std::chrono::seconds(10)));
                DeskLog log(dir_, clock_);
                FakeProcessApi os;
                FakeSound sound;
                PlatformClientFactory clients(
                    TClientContext{*settings_, &dm.connDB, clock_, transport, dir_});
                DyingPrinter printer;
                Desk desk(DeskParts{*settings_, dm.connDB, clock_, os, sound, log, clients}, SameThread{},
                          DeskPrinting{nullptr, nullptr, &printer});
                desk.Tick();
                code = 0;  // no ticket came
            } catch (...) {
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    SystemClock clock_;
    sim::PlatformSimulator sim_{clock_};
    sim::OrderGenerator generator_{clock_, 4711};
    SystemHttpTransport transport_{HttpTransportOptions::WithTimeout(std::chrono::seconds(10))};
    std::unique_ptr<DeskLog> log_;
    std::vector<std::string> logLines_;
    std::unique_ptr<TClientContext> context_;
    std::unique_ptr<PlatformClientFactory> clients_;
    FakeProcessApi os_;
    FakeSound sound_;
    FakeDialogs dialogs_;
    NotingPrinters printers_;
    TemplateCache templates_;
    TicketReportComponent reports_{printers_, templates_,
                                   [this](const std::string& l) { logLines_.push_back(l); }};
    std::unique_ptr<Desk> desk_;
};

TEST_F(CupsCancelTest, EachPrinterThatHadTheLinesGetsOneTicketAlsoWhenTheDeskDiesBeforePrinting) {
    const std::vector<std::string> kDishes = {"Adana Kebap", "Ayran", "Künefe"};
    const struct {
        const char* name;
        std::vector<std::string> products;
        bool dies;
        std::map<std::string, std::vector<std::string>> lines;  // printer -> the dishes on its ticket
    } cases[] = {
        {"CancelledWhileTheDeskRuns", {"P1001", "P1009"}, false, {{kKitchen, {"Adana Kebap", "Künefe"}}}},
        {"KilledBetweenTheCancellationAndThePrint",
         {"P1001", "P1010"},
         true,
         {{kKitchen, {"Adana Kebap"}}, {kBar, {"Ayran"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDesk();
        const std::string id = AddPackage(c.products);
        desk_->Tick();
        ASSERT_EQ(Row(id).RowCount(), 1u) << ::testing::PrintToString(logLines_);
        const int row = static_cast<int>(Row(id).Value(0, "ID").AsInt());
        ASSERT_EQ(printers_.jobs.size(), c.lines.size()) << "the kitchen tickets";
        ASSERT_TRUE(OrderJournal(dir_).KitchenPrinted(row));
        printers_.jobs.clear();

        ASSERT_TRUE(sim_.CancelTrendyolPackage(id, 604));
        if (c.dies) {
            desk_.reset();
            ASSERT_EQ(TickInChildDyingAtThePrint(), kDiedAtThePrint);
            EXPECT_EQ(Row(id).Value(0, "ORDERSTATE").AsInt(), 4);
            EXPECT_EQ(OrderJournal(dir_).OwedCancelTickets().size(), 1u);
            NewDesk();
            desk_->Start();
        } else {
            desk_->Tick();
        }
        // Seen again, and after another start: nothing more.
        desk_->Tick();
        NewDesk();
        desk_->Start();
        desk_->Tick();
        EXPECT_EQ(Row(id).Value(0, "ORDERSTATE").AsInt(), 4);

        std::map<std::string, int> tickets;
        for (const auto& job : printers_.jobs) ++tickets[job.printer];
        std::map<std::string, int> expected;
        for (const auto& [printer, lines] : c.lines) expected[printer] = 1;
        EXPECT_EQ(tickets, expected) << ::testing::PrintToString(logLines_);
        for (const auto& job : printers_.jobs) {
            SCOPED_TRACE(job.printer);
            const std::vector<int> onQueue = QueueJobs(job.printer);
            ASSERT_NE(std::find(onQueue.begin(), onQueue.end(), job.id), onQueue.end())
                << "job " << job.id << " is not on " << job.printer;
            const fs::path pdf = WaitForPdf(job.printer, job.id);
            ASSERT_FALSE(pdf.empty()) << "no PDF for job " << job.id;
            const std::string text = PdfText(pdf);
            // "İPTAL" loses its dotted capital in the queue's PostScript step.
            for (const char* word : {"PTAL", "HAZIRLAMAYIN", "Neden: M"})
                EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
            const auto& mine = c.lines.at(job.printer);
            for (const std::string& dish : kDishes) {
                const bool wanted = std::find(mine.begin(), mine.end(), dish) != mine.end();
                EXPECT_EQ(text.find(dish) != std::string::npos, wanted) << dish << "\n" << text;
            }
        }
        printers_.jobs.clear();
    }
}

// ---- what the courier collects, what the cook makes ----

// A Trendyol Yemek package as the platform documents it, paid at the door with a Pluxee card,
// with a menu's choices nested three deep, units the platform cancelled and discounts the lines
// do not hold: stored and printed by the desk by itself, its order ticket on the receipt
// printer; the paper is read back.
TEST_F(CupsCancelTest, APayAtTheDoorMealCardOrderPrintsWhatToCollectAndWhatToMake) {
    settings_->Write("SETTINGS", "ADISYONPRINTER", kBar);
    std::ifstream in(std::string(OD_TEST_DATA_DIR) + "/trendyol_package_at_door.json");
    Json package = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}))["content"][0];
    // Its dishes on the demo menu: Adana (Mutfak), Künefe (Tatlı, on Mutfak), Ayran (Bar), a salad.
    const int dishes[] = {1001, 1009, 1010, 1008};
    for (std::size_t i = 0; i < std::size(dishes); ++i) package["lines"][i]["productId"] = dishes[i];
    package["storeId"] = std::stoll(sim_.Credentials().trendyolStoreId);
    sim_.AddTrendyolPackage(package);
    NewDesk();
    desk_->Tick();
    const ResultSet row = Row("3602001");
    ASSERT_EQ(row.RowCount(), 1u) << ::testing::PrintToString(logLines_);
    PrintingDesk receipt(*settings_, dm_.connDB);
    receipt.desk.PrintOrder(row.Value(0, "ID").AsString(), "TY-90417");
    ASSERT_EQ(receipt.printers.jobs.size(), 1u) << ::testing::PrintToString(receipt.log);

    struct Paper {
        const char* what;
        std::string printer;
        int job;
        std::vector<const char*> shows;
    };
    std::vector<Paper> papers;
    for (const auto& job : printers_.jobs)
        papers.push_back({"kitchen", job.printer, job.id,
                          job.printer == kKitchen
                              ? std::vector<const char*>{"Adana Men", "Büyük Boy", "Buzsuz", "Patates",
                                                         "Tuz olmas", "Kola: Limon", "Ekstra Lava", "nefe"}
                              : std::vector<const char*>{"Ayran"}});
    // 225 + 90 + 20 = 335 on the lines; 335 - 15 - 2 = 318 to collect.
    papers.push_back({"order",
                      kBar,
                      receipt.printers.jobs[0].id,
                      {"Pluxee Kart", "225,00", "90,00", "20,00", "Ara Toplam", "335,00", "geldin kuponu",
                       "-15,00", "Trendyol'dan %10", "-2,00", "318,00 TL"}});
    ASSERT_EQ(papers.size(), 3u) << "a kitchen ticket on each printer, then the order ticket";
    for (const Paper& p : papers) {
        SCOPED_TRACE(std::string(p.what) + " on " + p.printer);
        const fs::path pdf = WaitForPdf(p.printer, p.job);
        ASSERT_FALSE(pdf.empty()) << "no PDF for job " << p.job;
        const std::string text = PdfText(pdf);
        for (const char* word : p.shows)
            EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
        // The salad's only unit was cancelled, and so was the second Adana and Künefe. (The
        // queue's PostScript step drops some Turkish letters and the blank before "x".)
        EXPECT_EQ(text.find("Salata"), std::string::npos) << text;
        EXPECT_EQ(text.find("2x"), std::string::npos) << text;
        EXPECT_EQ(text.find("2 x"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace od::report::test
