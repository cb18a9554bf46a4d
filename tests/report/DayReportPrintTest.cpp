// The day's figures as staff take them away: the roll ticket from the default template of a
// db-init folder (what each line says, which printer it goes to, what the desk tells when it
// cannot) and the A4 PDF read back with pdftotext.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "OrderFolderFixture.h"
#include "ReportTestSupport.h"
#include "app/dmdPrj.h"
#include "desk/DayReportPdf.h"
#include "desk/DayReportTicket.h"
#include "desk/TicketPrinter.h"
#include "desk/TicketReport.h"
#include "os/Fakes.h"
#include "os/PdfPage.h"
#include "report/ReportPainter.h"
#include "settings/untGeneral.h"
#include "tests/desk/HandFilledDay.h"
#include "tests/report/PdfText.h"
#include "ui/FakeDialogs.h"

namespace od::report::test {
namespace {

namespace fs = std::filesystem;
using od::testing::HandFilledDay;

// Each test starts from the folder the base fixture prepares in dir_, and opens settings and the
// data module on that folder.
class DayReportPrintTest : public OrderFolderFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because settings_ is opened on dir_.
        OrderFolderFixture::SetUp();
        // settings_ is created again for every test, and dm_ connects through it, so the database
        // connection follows that folder's settings.
        settings_ = std::make_unique<SettingsStore>(dir_);
        dm_.Connect(*settings_);
    }

    // The desk's printer over fake system printers: what the day report button runs.
    DeskTicketPrinter Printer(TicketReportComponent& reports) {
        // Builds the same printer the desk uses, wired to the folder's settings, dm_'s connection,
        // the fake printers and dialogs, and a logger that appends to log_. The last three parts
        // are left empty or null.
        return DeskTicketPrinter({*settings_,
                                  dm_.connDB,
                                  printers_,
                                  reports,
                                  dialogs_,
                                  [this](const std::string& l) { log_.push_back(l); },
                                  {},
                                  nullptr,
                                  nullptr});
    }
    // Shares printers_ and templates_ with the printer. With no hooks the report goes down the
    // print path; tests set preview or design hooks to catch the prepared report instead.
    TicketReportComponent Reports(TicketReportHooks hooks = {}) {
        return TicketReportComponent(
            printers_, templates_, [this](const std::string& l) { log_.push_back(l); }, std::move(hooks));
    }
    // Matches a substring against every logged line, so a test can check part of a message without
    // its exact wording.
    bool Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // A pointer, because the store can only be built once SetUp has made dir_.
    std::unique_ptr<SettingsStore> settings_;
    TdmdPrj dm_;
    // There are two system printers, and the printer cases below name them.
    FakePrinters printers_{{"Mutfak", "Kasa"}};
    TemplateCache templates_;
    FakeDialogs dialogs_;
    // Holds every line written by either logger, in order.
    std::vector<std::string> log_;
};

// ORDERDESK_SCREENSHOTS=DIR keeps a picture of the roll for the README.
TEST_F(DayReportPrintTest, TheRollTicketShowsTheDaysFiguresAsStaffCountThem) {
    std::optional<PreparedReport> shown;
    TicketReportHooks hooks;
    // The preview hook keeps a copy of the prepared page instead of showing a window, so the test
    // can read what the roll would say.
    hooks.preview = [&](const PreparedReport& r, const std::string&, auto) { shown = r; };
    auto reports = Reports(hooks);
    auto printer = Printer(reports);
    ASSERT_TRUE(printer.PrintDayReport(HandFilledDay(), ReportMode::Preview));
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->pages.size(), 1u);
    const PreparedPage& page = shown->pages[0];
    // 80 is the receipt roll's width in millimetres.
    EXPECT_EQ(page.widthMm, 80);

    // Each template object name maps to the text lines it must show, in order, with the
    // hand-filled day's figures in Turkish number format.
    const struct Case {
        const char* object;
        QStringList lines;
    } cases[] = {
        {"mmDay", {"14.12.2026 Pazartesi"}},
        {"mmSpan", {"14.12.2026 05:00 - 15.12.2026 05:00"}},
        {"mmVSiparis", {"44"}},
        {"mmVIptalrestoran", {"2"}},
        {"mmVIptalplatform", {"3"}},
        {"mmVBrut", {"19.629,00"}},
        {"mmVIndirim", {"642,00"}},
        {"mmVNet", {"18.987,00 TL"}},
        {"mmPName", {"Getir Yemek", "Trendyol Yemek", "Yemeksepeti"}},
        {"mmPNet", {"9.444,00 TL", "6.333,00 TL", "3.210,00 TL"}},
        {"mmCReason",
         {"Getir Yemek - Platform: Müşteri vazgeçti", "Getir Yemek - Restoran: Ürün kalmadı",
          "Trendyol Yemek - Platform: (sebep yok)", "Yemeksepeti - Restoran: Adres bulunamadı"}},
        {"mmOKind", {"Online Ödendi", "Kapıda Nakit", "Kapıda Kredi Kartı", "Kapıda Pluxee Kart"}},
        {"mmOAmount", {"10.543,00", "3.124,50", "2.890,00", "350,00"}},
        {"mmKName", {"Ahmet Demir", "Şükrü Öztürk"}},
        {"mmKCash", {"2.124,50", "1.000,00"}},
        {"mmKCounts", {"Teslimat 7  Yolda 0", "Teslimat 4  Yolda 1"}},
        {"mmVCash", {"3.124,50 TL"}},
    };
    // The trace names the object that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        // A line too long for the roll wraps: what it says is what counts.
        EXPECT_EQ(LinesOf(page, QString::fromLatin1(c.object)).join(u' '), c.lines.join(u' '));
    }
    // One line per hour of the business day, past midnight last; the busiest hour the longest bar.
    const QStringList hours = LinesOf(page, QStringLiteral("mmHHour"));
    // The business day runs from 11:00 through 23:00 (13 lines) and then 00:00 and 01:00, which
    // makes 15 lines.
    ASSERT_EQ(hours.size(), 15);
    EXPECT_EQ(hours.front(), "11:00");
    EXPECT_EQ(hours.back(), "01:00");
    // The count lines run parallel to the hour lines, so the 13:00 index picks that hour's count.
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmHCount")).at(hours.indexOf("13:00")), "7");
    // Each bar on its hour's line, none wrapped; empty hours have none.
    const auto bars = TextsOf(page, QStringLiteral("mmHBar"));
    // 13 bars for 15 hours: the two empty hours draw no bar.
    ASSERT_EQ(bars.size(), 13u);
    // The longest bar is found by the length of its text.
    const PageItem* longest = bars.front();
    for (const PageItem* b : bars) {
        if (b->text.size() > longest->text.size()) longest = b;
    }
    // Index 2 is 13:00, the busiest hour with 7 orders. The longest bar's baseline must lie within
    // 4 px of that hour's baseline, which proves the bar is on its own line and not wrapped.
    EXPECT_NEAR(longest->baseline.y(), TextsOf(page, QStringLiteral("mmHHour")).at(2)->baseline.y(), 4);
    // The picture is written only when the environment variable names a directory.
    if (const QString dir = qEnvironmentVariable("ORDERDESK_SCREENSHOTS"); !dir.isEmpty())
        RenderPageImage(page, 150).save(dir + QStringLiteral("/ticket-day-report.png"));
}

TEST_F(DayReportPrintTest, TheRollGoesToTheReceiptPrinterAndAFailureIsToldNotHidden) {
    // The cases cover the following. The receipt printer is named in another letter case ("kasa")
    // and the job still reaches "Kasa". A stale name falls back to the system default. Neither
    // printer is set. The chosen printer refuses the job. The template file is missing. The
    // failure cases name the part of the error dialog they expect.
    const struct Case {
        const char* name;
        std::string receiptPrinter, systemDefault, refusing;
        bool templateThere;
        bool printed;
        std::string printer;  // where the job went
        std::string error;    // part of what staff are told
    } cases[] = {
        {"ReceiptPrinter", "kasa", "Mutfak", "", true, true, "Kasa", ""},
        {"ReceiptPrinterGoneSystemDefault", "Eski Kasa", "Mutfak", "", true, true, "Mutfak", ""},
        {"NoPrinterAtAll", "", "", "", true, false, "", "yazıcı yok"},
        {"Refused", "Kasa", "", "Kasa", true, false, "", "reddetti"},
        {"TemplateMissing", "Kasa", "", "", false, false, "", "ONLINEGUNSONU.FR3 Dosya Print"},
    };
    // The template is hidden by renaming it beside the Print folder, and renamed back after the
    // call.
    const fs::path file = dir_ / "Print" / kDayReportTemplate;
    const fs::path aside = dir_ / "ONLINEGUNSONU.FR3.aside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the receipt printer setting and resets the fakes, jobs, dialogs and
        // log, so nothing carries over from the case before.
        settings_->Write(keys::kAdisyonPrinter.section, keys::kAdisyonPrinter.key, c.receiptPrinter);
        printers_.defaultPrinter = c.systemDefault;
        // An empty string here means no printer refuses.
        printers_.refusing = {c.refusing};
        printers_.jobs.clear();
        dialogs_.shown.clear();
        log_.clear();
        if (!c.templateThere) fs::rename(file, aside);
        auto reports = Reports();
        auto printer = Printer(reports);
        EXPECT_EQ(printer.PrintDayReport(HandFilledDay(), ReportMode::Print), c.printed);
        // The template is restored straight after the call, so later cases and tests find it
        // again.
        if (!c.templateThere) fs::rename(aside, file);
        // A printed case must give exactly one job, on the expected printer, titled with the day,
        // and a PDF about 80 mm wide (within 0.5). It must show no dialog.
        if (c.printed) {
            ASSERT_EQ(printers_.jobs.size(), 1u);
            EXPECT_EQ(printers_.jobs[0].printer, c.printer);
            EXPECT_EQ(printers_.jobs[0].title, "Gün sonu 14.12.2026 Pazartesi");
            EXPECT_NEAR(FirstPdfPageSize(std::string_view(printers_.jobs[0].pdf))->widthMm, 80, 0.5);
            EXPECT_TRUE(dialogs_.shown.empty());
            // Taken by the print system is what the desk knows; it does not claim paper.
            EXPECT_TRUE(
                Logged("Gün sonu raporu yazıcıya gönderildi: 14.12.2026 Pazartesi, yazıcı " + c.printer));
            continue;
        }
        // A failed case sends no job and shows one error dialog. The dialog carries the common
        // headline plus the case's own reason, and prints the full text if the match fails.
        EXPECT_TRUE(printers_.jobs.empty());
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].kind, "error");
        EXPECT_NE(dialogs_.shown[0].text.find("Gün sonu raporu yazdırılamadı"), std::string::npos);
        EXPECT_NE(dialogs_.shown[0].text.find(c.error), std::string::npos) << dialogs_.shown[0].text;
    }
}

// The designer gets the same datasets the print fills, so its field list offers them all.
TEST_F(DayReportPrintTest, TheDesignerOpensTheTemplateWithTheDaysDatasets) {
    QString opened;
    std::shared_ptr<const ReportData> given;
    TicketReportHooks hooks;
    // The design hook records which file is opened and the data handed to the designer; nothing is
    // shown.
    hooks.design = [&](const QString& f, std::shared_ptr<const ReportData> d, auto) {
        opened = f;
        given = std::move(d);
    };
    auto reports = Reports(hooks);
    auto printer = Printer(reports);
    // Design mode still returns true.
    EXPECT_TRUE(printer.PrintDayReport(HandFilledDay(), ReportMode::Design));
    // The designer gets the folder's own template path.
    EXPECT_EQ(fs::path(opened.toStdString()), dir_ / "Print" / kDayReportTemplate);
    ASSERT_TRUE(given);
    // There are six datasets, in this order.
    EXPECT_EQ(given->DatasetNames(), QStringList({"DayData", "PlatformData", "CancelData", "PaymentData",
                                                  "CourierData", "HourData"}));
    // CourierData holds the day's two couriers, matching the roll test.
    EXPECT_EQ(given->Dataset("CourierData")->RowCount(), 2);
    // Opening the designer must not print anything.
    EXPECT_TRUE(printers_.jobs.empty());
}

TEST_F(DayReportPrintTest, ThePdfHoldsTheTablesAndTheChartOnA4) {
    const fs::path out = dir_ / "gun-sonu.pdf";
    // An empty return means success; otherwise the return holds the error text.
    ASSERT_EQ(WriteDayReportPdf(HandFilledDay(), dir_, out), "");
    const auto size = FirstPdfPageSize(out);
    ASSERT_TRUE(size.has_value());
    // A4 is 210 × 297 mm, checked within 1 mm.
    EXPECT_NEAR(size->widthMm, 210, 1);
    EXPECT_NEAR(size->heightMm, 297, 1);
    // The text is read back through pdftotext, so these checks see what a PDF reader would
    // extract.
    const std::string text = report::test::PdfText(out);
    for (const char* s : {"Gün Sonu Raporu", "14.12.2026 Pazartesi", "Toplam", "19.629,00", "18.987,00",
                          "Müşteri vazgeçti", "(sebep yok)", "Kapıda Pluxee Kart", "3.124,50", "Şükrü Öztürk",
                          "2.124,50", "Saatlere göre siparişler", "Trendyol Yemek"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    // The directory "yok" does not exist, so writing fails, and the error must name the file.
    const std::string error = WriteDayReportPdf(HandFilledDay(), dir_, dir_ / "yok" / "gun.pdf");
    EXPECT_NE(error.find("gun.pdf"), std::string::npos) << error;
}

// deskctl report --pdf writes the same page for the folder's own day.
TEST_F(DayReportPrintTest, DeskctlReportWritesThePdf) {
    // The output name has spaces, so the command wraps the paths in single quotes for the shell.
    const fs::path out = dir_ / "deskctl gun sonu.pdf";
    const std::string command = std::string(OD_DESKCTL) + " report '" + dir_.string() +
                                "' --date 2026-12-14 --pdf '" + out.string() + "' 2>&1";
    std::string said;
    // status stays -1 if popen fails, which makes the assert below fail.
    int status = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) said += buf;
        // WEXITSTATUS pulls the exit code out of pclose's wait status.
        status = WEXITSTATUS(pclose(p));
    }
    ASSERT_EQ(status, 0) << said;
    const std::string text = report::test::PdfText(out);
    // The folder's own day yields the same headings as the hand-filled PDF.
    for (const char* s : {"Gün Sonu Raporu", "Platformlar", "Toplam", "Saatlere göre siparişler"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

}  // namespace
}  // namespace od::report::test
