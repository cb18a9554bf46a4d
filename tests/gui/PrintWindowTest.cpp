// Printing from the windows through the desk's own path (templates of the Print folder, the
// report engine, the printers): the automatic print of a new order that fails, the print
// buttons by hand, the preview and the print dialog.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "GuiFixture.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "desk/TfrmReportPreview.h"
#include "desk/TicketReport.h"
#include "integration/OrderJournal.h"
#include "report/TemplateReader.h"
#include "report/designer/DesignerWindow.h"
#include "tests/desk/TicketOrder.h"

namespace od::testing {
namespace {

class PrintWindowTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        fs::create_directories(dir_ / "Print");
        for (const char* name : {kOrderTicketTemplate, kKitchenTicketTemplate})
            fs::copy_file(fs::path(ORDERDESK_REPORT_TEMPLATES_DIR) / name, dir_ / "Print" / name);
        reports_ = std::make_unique<TicketReportComponent>(printers_, templates_,
                                                           [this](const std::string& l) { board_->Log(l); });
        // The desk's own printer over the fake printers, wired to the board as in the program.
        RenewBoard(false, DeskPrinting{&printers_, reports_.get(), nullptr});
        printing_ = std::make_unique<DeskWindows>(*desk_);
        id_ = static_cast<int>(InsertTicketOrder(conn_));
        for (const char* group : {"1", "2", "3"}) settings_.Write("PRINTERS", group, "Mutfak");
    }
    void TearDown() override {
        printing_.reset();
        GuiFixture::TearDown();
    }

    FakePrinters printers_{{"Mutfak", "Kasa"}};
    report::TemplateCache templates_;
    std::unique_ptr<TicketReportComponent> reports_;
    std::unique_ptr<DeskWindows> printing_;
    int id_ = 0;
};

TEST_F(PrintWindowTest, ANewOrdersFailedPrintKeepsTheOrderMarkedUntilItIsPrintedByHand) {
    TfrmOnlineSiparisler board(*printing_);
    printers_.refusing = {"Mutfak"};
    TfrmOnlineSiparisDetayi::ShowOrderForAutoPrint(*printing_, id_, "TY-778");

    EXPECT_TRUE(dialogs_.shown.empty()) << "nothing modal with nobody at the desk";
    ASSERT_EQ(board_->PrintFailures().count(id_), 1u);
    EXPECT_NE(board_->PrintFailures().at(id_).find("yazıcı Mutfak"), std::string::npos);
    EXPECT_TRUE(LogHas("Mutfak fişi yazdırılamadı: sipariş no T778, yazıcı Mutfak"));
    EXPECT_EQ(
        conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?", {DbValue::Int(id_)}).RowCount(),
        1u)
        << "the order stays";
    EXPECT_TRUE(OrderJournal(dir_).HasPrintNote(id_));

    printers_.refusing.clear();
    TfrmOnlineSiparisDetayi detail(*printing_, std::to_string(id_), "TY-778", false);
    QTest::mouseClick(detail.findChild<QPushButton*>("btnMutfak"), Qt::LeftButton);
    ASSERT_EQ(printers_.jobs.size(), 1u);
    EXPECT_EQ(printers_.jobs[0].printer, "Mutfak");
    EXPECT_EQ(board_->PrintFailures().count(id_), 0u);
    EXPECT_FALSE(OrderJournal(dir_).HasPrintNote(id_));

    settings_.Write("SETTINGS", "ADISYONPRINTER", "Kasa");
    QTest::mouseClick(detail.findChild<QPushButton*>("btnYazdir"), Qt::LeftButton);
    ASSERT_EQ(printers_.jobs.size(), 2u);
    EXPECT_EQ(printers_.jobs[1].printer, "Kasa");
    EXPECT_TRUE(LogHas("Sipariş fişi yazdırıldı: sipariş no T778, yazıcı Kasa, 1 sayfa"));
    EXPECT_TRUE(dialogs_.shown.empty());
}

report::PreparedReport TwoPages() {
    report::PreparedReport r;
    r.pages.resize(2);
    for (auto& p : r.pages) {
        p.widthMm = 80;
        p.heightMm = 120;
    }
    return r;
}

TEST_F(PrintWindowTest, ThePreviewTurnsPagesZoomsAndPrints) {
    int printed = 0;
    TfrmReportPreview w(TwoPages(), "Sipariş T778", [&](const report::PreparedReport& r) {
        printed = static_cast<int>(r.pages.size());
        return true;
    });
    w.show();
    auto* page = w.findChild<QLabel*>("lblPage");
    EXPECT_EQ(page->text(), "Sayfa 1 / 2");
    EXPECT_FALSE(w.findChild<QPushButton*>("btnPrev")->isEnabled());
    QTest::mouseClick(w.findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    EXPECT_EQ(page->text(), "Sayfa 2 / 2");
    EXPECT_FALSE(w.findChild<QPushButton*>("btnNext")->isEnabled());

    const int width = w.findChild<QLabel*>("imgPage")->width();
    QTest::mouseClick(w.findChild<QPushButton*>("btnZoomIn"), Qt::LeftButton);
    EXPECT_GT(w.findChild<QLabel*>("imgPage")->width(), width);
    for (int i = 0; i < 20; ++i) QTest::mouseClick(w.findChild<QPushButton*>("btnZoomOut"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.Zoom(), TfrmReportPreview::kMinZoom);

    QTest::mouseClick(w.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(PrintWindowTest, ThePrintDialogOffersTheSystemsPrintersAndCopies) {
    struct Case {
        const char* name;
        bool accept;
    } cases[] = {{"Chosen", true}, {"Cancelled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printer = "kasa";  // preset in another letter case
        int copies = 1;
        QStringList offered;
        QString preset;
        QTimer::singleShot(0, [&] {
            auto* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QComboBox*>("cbxPrinter");
            for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
            preset = list->currentText();
            list->setCurrentIndex(0);
            dialog->findChild<QSpinBox*>("edtCopies")->setValue(3);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            buttons->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(AskPrinter(printers_, nullptr, printer, copies), c.accept);
        EXPECT_EQ(offered, (QStringList{"Mutfak", "Kasa"}));
        EXPECT_EQ(preset, "Kasa");
        EXPECT_EQ(printer, c.accept ? "Mutfak" : "kasa");
        EXPECT_EQ(copies, c.accept ? 3 : 1);
    }
}

// "Önizleme" on the order window's "YAZDIR" shows the order's own ticket; nothing is printed.
TEST_F(PrintWindowTest, ThePreviewItemShowsTheOrdersTicket) {
    const auto log = [this](const std::string& l) { board_->Log(l); };
    TicketReportComponent reports(printers_, templates_, log, WindowReportHooks(printers_, log));
    DeskTicketPrinter tickets({settings_, conn_, printers_, reports, dialogs_, log, {}});
    DeskWindows desk{*board_,  settings_, conn_, os_,      *recording_,
                     dialogs_, tickets,   log_,  *ticker_, *actions_};
    TfrmOnlineSiparisDetayi detail(desk, std::to_string(id_), "TY-778", false);
    detail.show();

    QString title, page, shown;
    OnNextModal<TfrmReportPreview>([&](TfrmReportPreview& w) {
        title = w.windowTitle();
        page = w.findChild<QLabel*>("lblPage")->text();
        for (const auto& item : w.Pages().pages.at(0).items) shown += item.text + "\n";
        w.reject();
    });
    auto* preview = detail.findChild<QAction*>("mnuOnizleme");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), QStringLiteral("Önizleme"));
    const QMenu* printMenu = detail.findChild<QPushButton*>("btnYazdir")->findChild<QMenu*>();
    ASSERT_NE(printMenu, nullptr);
    EXPECT_TRUE(printMenu->actions().contains(preview)) << "on the print button's menu";
    preview->trigger();

    EXPECT_EQ(title, QStringLiteral("Önizleme - Sipariş T778"));
    EXPECT_EQ(page, QStringLiteral("Sayfa 1 / 1"));
    EXPECT_TRUE(shown.contains(QStringLiteral("T778"))) << shown.toStdString();
    EXPECT_TRUE(printers_.jobs.empty());
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(PrintWindowTest, DesignItemsOpenTheDesignerWithTheOrdersDataAndItSaves) {
    TicketReportComponent reports(
        printers_, templates_, [this](const std::string& l) { board_->Log(l); },
        WindowReportHooks(
            printers_, [this](const std::string& l) { board_->Log(l); },
            [](QWidget*, const QString&) { return report::SaveAnswer::Save; }));
    DeskTicketPrinter tickets({settings_,
                               conn_,
                               printers_,
                               reports,
                               dialogs_,
                               [this](const std::string& l) { board_->Log(l); },
                               {}});
    DeskWindows desk{*board_,  settings_, conn_, os_,      *recording_,
                     dialogs_, tickets,   log_,  *ticker_, *actions_};
    TfrmOnlineSiparisDetayi detail(desk, std::to_string(id_), "TY-778", false);
    detail.show();

    const fs::path file = dir_ / "Print" / kKitchenTicketTemplate;
    const auto before = fs::file_size(file);
    QString orderNo;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<report::DesignerWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "the designer did not open";
        // The kitchen ticket's own dataset names carry the open order into the preview.
        const auto prepared = w->Prepare();
        ASSERT_TRUE(prepared.has_value());
        for (const auto& item : prepared->pages.at(0).items)
            if (item.object == QStringLiteral("mmOrderNo")) orderNo += item.text;
        w->Editor().SetSelection({QStringLiteral("mmOrderNo")});
        w->Editor().MoveSelection(QPointF(0, 4 * report::kPxPerMm), true);
        w->close();
    });
    auto* design = detail.findChild<QAction*>("MenuItem1");  // "Yazdırma Dizaynı" of "MUTFAK (GRUP) YAZDIR"
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->text(), QStringLiteral("Yazdırma Dizaynı"));
    design->trigger();

    EXPECT_EQ(orderNo, QStringLiteral("#T778"));  // the number staff know it by
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".bak")));
    EXPECT_EQ(fs::file_size(fs::path(file.string() + ".bak")), before);
    EXPECT_NE(fs::file_size(file), before) << "the moved memo was saved";
    EXPECT_NO_THROW(report::ReadTemplateFile(QString::fromStdString(file.string())));
    EXPECT_TRUE(printers_.jobs.empty());
    EXPECT_TRUE(dialogs_.shown.empty());
}

// The field list and the preview of each design item offer the datasets that template's print
// fills, with the open order's values: a field dragged in from there does not print blank.
TEST_F(PrintWindowTest, EachDesignItemOffersTheDatasetsItsPrintFills) {
    const auto log = [this](const std::string& l) { board_->Log(l); };
    TicketReportComponent reports(printers_, templates_, log, WindowReportHooks(printers_, log));
    DeskTicketPrinter tickets({settings_, conn_, printers_, reports, dialogs_, log, {}});
    DeskWindows desk{*board_,  settings_, conn_, os_,      *recording_,
                     dialogs_, tickets,   log_,  *ticker_, *actions_};
    TfrmOnlineSiparisDetayi detail(desk, std::to_string(id_), "TY-778", false);
    detail.show();

    struct Case {
        const char* action;  // "Yazdırma Dizaynı" of the print button and of the kitchen button
        QStringList datasets;
        const char* memo;
        QString shown;  // as the print fills it
    } cases[] = {
        {"D1",
         {"MainData", "DetailData", "OptionData"},
         "mmCustomer",
         QStringLiteral("Müşteri: Mehmet Öztürk")},
        // One ticket carries every group here (all print on Mutfak): its head names them.
        {"MenuItem1", {"Data_0", "Data_1", "Data_2"}, "mmGroup", QStringLiteral("Mutfak, Bar, Tatlı")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QStringList offered;
        QString shown;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<report::DesignerWindow*>(QApplication::activeModalWidget());
            if (!w) return;
            opened = true;
            const auto* fields = w->findChild<QTreeWidget*>(QStringLiteral("fields"));
            for (int i = 0; fields && i < fields->topLevelItemCount(); ++i)
                offered << fields->topLevelItem(i)->text(0);
            if (const auto prepared = w->Prepare())
                for (const auto& item : prepared->pages.at(0).items)
                    if (item.object == QLatin1String(c.memo)) shown += item.text;
            w->close();
        });
        auto* design = detail.findChild<QAction*>(c.action);
        ASSERT_NE(design, nullptr);
        design->trigger();
        ASSERT_TRUE(opened) << "the designer did not open";
        EXPECT_EQ(offered, c.datasets);
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_TRUE(printers_.jobs.empty());
    EXPECT_TRUE(dialogs_.shown.empty());
}

// Pictures for the README (ORDERDESK_SCREENSHOTS=<folder>): the preview of both default
// templates for an order from the platforms, as the cook and the courier get them.
TEST_F(PrintWindowTest, PreviewScreenshots) {
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the pictures";
    StoreOrders(1);
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    std::string picture;
    TicketReportHooks hooks;
    hooks.preview = [&](const report::PreparedReport& pages, const std::string& title, auto print) {
        TfrmReportPreview w(pages, title, print);
        w.resize(640, 1000);
        w.show();
        w.SetZoom(1.5);
        QTest::qWait(100);
        w.grab().save(QString::fromStdString((fs::path(out) / picture).string()));
    };
    TicketReportComponent reports(
        printers_, templates_, [](const std::string&) {}, hooks);
    PrintServices s{settings_, conn_, printers_, reports, [](const std::string&) {}, "Sipariş " + orderId};

    picture = "preview-kitchen.png";
    TPrintItem kitchen(conn_, kKitchenTicketTemplate, kKitchenTicketProcedures, true, false, false);
    RunPrintJob(s, kitchen, id, 0, "");
    picture = "preview-order.png";
    PrintOrderTicket(s, id, 1);  // without a designer hook, design mode shows the preview
}

}  // namespace
}  // namespace od::testing
