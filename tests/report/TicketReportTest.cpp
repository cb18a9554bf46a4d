// The desk's report component on a demo folder: which printer a prepared ticket goes to,
// the print dialog's choice, design mode until the designer is there, and deskctl print's
// answers to a wrong call.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "OrderFolderFixture.h"
#include "app/dmdPrj.h"
#include "desk/TicketReport.h"
#include "os/Fakes.h"
#include "os/PdfPage.h"
#include "report/ReportEngine.h"
#include "report/TemplateReader.h"
#include "settings/untGeneral.h"
#include "tools/PrintCommand.h"

namespace od::report::test {
namespace {

namespace fs = std::filesystem;

class TicketReportTest : public OrderFolderFixture {
protected:
    void SetUp() override {
        OrderFolderFixture::SetUp();
        settings_ = std::make_unique<SettingsStore>(dir_);
        dm_.Connect(*settings_);
        std::ifstream in(dir_ / "Print" / kKitchenTicketTemplate, std::ios::binary);
        original_.assign(std::istreambuf_iterator<char>(in), {});
    }

    // The kitchen ticket of the groups (every group: ""), as the desk asks for it.
    ReportRequest KitchenRequest(const std::string& printer, const std::string& groupIds = "") {
        PrintServices s{*settings_, dm_.connDB, printers_, recorder_, [](const std::string&) {}, "Sipariş TY-778"};
        TPrintItem job(dm_.connDB, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false, false);
        RunPrintJob(s, job, std::to_string(order_), 0, groupIds);
        ReportRequest r = recorder_.last;
        r.printer = printer;
        return r;
    }
    // Sets the kitchen template's saved printer.
    void SaveTemplatePrinter(const std::string& name) {
        const fs::path file = dir_ / "Print" / kKitchenTicketTemplate;
        std::ifstream in(file, std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), {});
        const std::string attr = "PrintOptions.Printer=\"";
        const auto at = xml.find(attr) + attr.size();
        xml.replace(at, xml.find('"', at) - at, name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
    }
    TicketReportComponent Component(TicketReportHooks hooks = {}) {
        return TicketReportComponent(printers_, *templates_, [this](const std::string& l) { log_.push_back(l); },
                                     std::move(hooks));
    }

    struct Recorder final : IReportComponent {
        ReportRequest last;
        ReportOutcome Run(const ReportRequest& r) override {
            last = r;
            return {true, 1, {}, {}};
        }
    };
    std::unique_ptr<SettingsStore> settings_;
    TdmdPrj dm_;
    Recorder recorder_;
    FakePrinters printers_{{"Mutfak", "Bar", "Kasa"}};
    std::optional<TemplateCache> templates_{std::in_place};
    std::vector<std::string> log_;
    std::string original_;  // the kitchen template as db-init wrote it
};

TEST_F(TicketReportTest, ATicketGoesToTheAskedTheTemplatesOrTheDefaultPrinter) {
    struct Case {
        const char* name;
        std::string asked, templatePrinter, systemDefault, refusing;
        bool ok;
        std::string printer;  // where the job went ("" none)
    } cases[] = {
        {"Asked", "Bar", "Mutfak", "Kasa", "", true, "Bar"},
        {"TemplatesOwn", "", "mutfak", "Kasa", "", true, "Mutfak"},
        {"TemplatesNotInstalled", "", "Eski Yazıcı", "Kasa", "", true, "Kasa"},
        {"TemplateSaysDefault", "", "Default", "Kasa", "", true, "Kasa"},
        {"NoPrinterAtAll", "", "", "", "", false, ""},
        {"Refused", "Bar", "", "", "Bar", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ / "Print" / kKitchenTicketTemplate, std::ios::binary | std::ios::trunc) << original_;
        if (!c.templatePrinter.empty()) SaveTemplatePrinter(c.templatePrinter);
        templates_.emplace();  // read afresh: the cases rewrite the file within the same second
        printers_.defaultPrinter = c.systemDefault;
        printers_.refusing = {c.refusing};
        printers_.jobs.clear();
        const ReportOutcome o = Component().Run(KitchenRequest(c.asked));
        EXPECT_EQ(o.ok, c.ok) << o.error;
        EXPECT_EQ(o.pages, 1);
        if (!c.ok) {
            EXPECT_FALSE(o.error.empty());
            EXPECT_TRUE(printers_.jobs.empty());
            continue;
        }
        ASSERT_EQ(printers_.jobs.size(), 1u);
        EXPECT_EQ(printers_.jobs[0].printer, c.printer);
        EXPECT_EQ(printers_.jobs[0].title, "Sipariş TY-778");
        EXPECT_EQ(printers_.jobs[0].copies, 1);
        EXPECT_EQ(printers_.jobs[0].pdf.rfind("%PDF", 0), 0u);
    }
}

// A print system turns a page that is wider than long to fit its paper and shrinks it: the
// one-line ticket of the bar goes out as long as it is wide, a long ticket as it is.
TEST_F(TicketReportTest, TheJobsPageIsNeverWiderThanLong) {
    struct Case {
        const char* name;
        std::string groupIds;
        bool shorterThanWide;  // as prepared
    } cases[] = {{"OneLine", "2,", true}, {"LongTicket", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printers_.jobs.clear();
        const ReportRequest r = KitchenRequest("Bar", c.groupIds);
        const PreparedReport prepared = PrepareReport(
            *ReadTemplateFile(QString::fromStdString(r.templateFile.string())), *ReportDataOf(r));
        ASSERT_EQ(prepared.pages.size(), 1u);
        const PreparedPage& page = prepared.pages[0];
        EXPECT_EQ(page.heightMm < page.widthMm, c.shorterThanWide) << page.heightMm;
        ASSERT_TRUE(Component().Run(r).ok);
        ASSERT_EQ(printers_.jobs.size(), 1u);
        const auto paper = FirstPdfPageSize(std::string_view(printers_.jobs[0].pdf));
        ASSERT_TRUE(paper);
        EXPECT_NEAR(paper->widthMm, 80, 0.5);
        EXPECT_NEAR(paper->heightMm, std::max(page.heightMm, 80.0), 0.5);
    }
}

TEST_F(TicketReportTest, ThePrintDialogChoosesPrinterAndCopiesOrCancels) {
    struct Case {
        const char* name;
        bool accept;
    } cases[] = {{"Chosen", true}, {"Cancelled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printers_.jobs.clear();
        std::string offered;
        TicketReportHooks hooks;
        hooks.printDialog = [&](std::string& printer, int& copies) {
            offered = printer;
            printer = "Kasa";
            copies = 2;
            return c.accept;
        };
        ReportRequest r = KitchenRequest("Bar");
        r.printDialog = true;
        const ReportOutcome o = Component(hooks).Run(r);
        EXPECT_EQ(offered, "Bar");
        EXPECT_TRUE(o.ok);
        if (c.accept) {
            ASSERT_EQ(printers_.jobs.size(), 1u);
            EXPECT_EQ(printers_.jobs[0].printer, "Kasa");
            EXPECT_EQ(printers_.jobs[0].copies, 2);
        } else {
            EXPECT_TRUE(printers_.jobs.empty());
            EXPECT_EQ(o.pages, 0);
        }
    }
}

TEST_F(TicketReportTest, DesignModeOpensTheDesignerOrUntilThenThePreview) {
    ReportRequest r = KitchenRequest("");
    r.mode = ReportMode::Design;

    int previews = 0;
    TicketReportHooks hooks;
    hooks.preview = [&](const PreparedReport& pages, const std::string&, auto) {
        ++previews;
        EXPECT_EQ(pages.pages.size(), 1u);
    };
    EXPECT_TRUE(Component(hooks).Run(r).ok);
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].rfind(TicketReportComponent::kNoDesigner, 0), 0u);
    EXPECT_NE(log_[0].find(kKitchenTicketTemplate), std::string::npos);

    QString designed;
    std::shared_ptr<const ReportData> data;
    std::function<bool(const PreparedReport&)> printFromDesigner;
    hooks.design = [&](const QString& file, std::shared_ptr<const ReportData> d, auto print) {
        designed = file;
        data = std::move(d);
        printFromDesigner = std::move(print);
    };
    r.templateExists = false;  // the designer starts a new one
    TicketReportComponent withDesigner = Component(hooks);  // outlives the designer's print
    withDesigner.Run(r);
    EXPECT_TRUE(designed.endsWith(QString::fromUtf8(kKitchenTicketTemplate)));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->Dataset(QStringLiteral("Data_1")), nullptr);
    EXPECT_EQ(data->Dataset(QStringLiteral("Data_1"))->RowCount(), 3);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printers_.jobs.empty());

    // Each template is offered the names its print fills, and no others.
    ReportRequest order = r;
    order.datasets = {{"MainData", r.datasets[0].second},
                      {"DetailData", r.datasets[1].second},
                      {"OptionData", r.datasets[2].second}};
    order.links = {{"OptionData", "DETAYID", "DetailData", "ID"}};
    withDesigner.Run(order);
    EXPECT_EQ(data->DatasetNames(), (QStringList{"MainData", "DetailData", "OptionData"}));
    ASSERT_NE(data->LinkFor(QStringLiteral("OptionData")), nullptr);
    EXPECT_EQ(data->LinkFor(QStringLiteral("OptionData"))->master, QStringLiteral("DetailData"));
    withDesigner.Run(r);
    EXPECT_EQ(data->DatasetNames(), (QStringList{"Data_0", "Data_1", "Data_2"}));

    // What the designer prints goes to the printer of the user's choice.
    printers_.defaultPrinter = "Kasa";
    ASSERT_TRUE(printFromDesigner);
    EXPECT_TRUE(printFromDesigner(PrepareReport(*ReadTemplateFile(designed), *data)));
    ASSERT_EQ(printers_.jobs.size(), 1u);
    EXPECT_EQ(printers_.jobs[0].printer, "Kasa");
}

TEST_F(TicketReportTest, ABrokenTemplateRaisesItsOwnText) {
    std::ofstream(dir_ / "Print" / kKitchenTicketTemplate, std::ios::trunc) << "<TfrxReport>\n<TfrxReportPage>\n";
    try {
        Component().Run(KitchenRequest("Bar"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ONLINEGRUPSIPARIS.FR3, satır"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(printers_.jobs.empty());
}

TEST_F(TicketReportTest, DeskctlPrintRefusesAWrongCall) {
    std::ostringstream out, err;
    EXPECT_EQ(RunPrintCommand({"print", dir_.string()}, out, err), 2);
    EXPECT_NE(err.str().find("usage: deskctl print DIR ORDERID [--kitchen]"), std::string::npos);
    try {
        RunPrintCommand({"print", dir_.string(), "999999", "--kitchen"}, out, err);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "order row 999999 not found");
    }
}

}  // namespace
}  // namespace od::report::test
