// The designer window driven offscreen through its entry point: mouse, keyboard, field
// list and inspector edits reach the file, and closing with unsaved edits asks first.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "report/PreparedReport.h"
#include "report/ReportEngine.h"
#include "report/TemplateReader.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/TemplateDesigner.h"
#include "tests/gui/FitsScreen.h"

namespace od::report {
namespace {

std::shared_ptr<ReportData> OrderData() {
    auto data = std::make_shared<ReportData>();
    auto main = std::make_shared<TableDataset>(
        QStringList{QStringLiteral("ORDERID"), QStringLiteral("CONFIRMATIONID"), QStringLiteral("PLATFORM"),
                    QStringLiteral("ORDERNOTE"), QStringLiteral("ORDERTOTAL")});
    main->AddRow({Value::Text(QStringLiteral("A-17")), Value::Text(QString()),
                  Value::Text(QStringLiteral("Getir Yemek")), Value::Text(QStringLiteral("Zili çalmayın")),
                  Value::Number(245.5)});
    data->AddDataset(QStringLiteral("MainData"), main);
    data->AddDataset(QStringLiteral("DetailData"), std::make_shared<TableDataset>(QStringList{
                                                       QStringLiteral("NAME"), QStringLiteral("QUANTITY")}));
    data->AddDataset(QStringLiteral("OptionData"),
                     std::make_shared<TableDataset>(QStringList{QStringLiteral("NAME")}));
    return data;
}

class DesignerWindowTest : public ::testing::Test {
protected:
    QString Copy(const char* name) {
        const QString to = dir.filePath(QString::fromUtf8(name));
        QFile::copy(QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR "/") + QString::fromUtf8(name), to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    DesignerServices Services() {
        DesignerServices s;
        s.data = OrderData();
        s.log = [this](const QString& line) { logged << line; };
        s.askSave = [this](QWidget*, const QString& file) {
            asked << file;
            const SaveAnswer a = answers.empty() ? SaveAnswer::Discard : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return a;
        };
        s.showError = [this](QWidget*, const QString& text) { errors << text; };
        return s;
    }
    // Runs steps on the designer once it is open, then makes sure it closes.
    void WhenOpen(std::function<void(DesignerWindow&)> steps) {
        QTimer::singleShot(0, [steps = std::move(steps)] {
            auto* w = qobject_cast<DesignerWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr) << "the designer did not open modally";
            steps(*w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the designer was still open";
                w->done(0);
            }
        });
    }
    QTemporaryDir dir;
    QStringList logged, asked, errors;
    std::vector<SaveAnswer> answers;
};

TEST_F(DesignerWindowTest, EditsTheKitchenTicketWithMouseKeyboardAndFieldListAndSavesOnClose) {
    const QString path = Copy("ONLINEGRUPSIPARIS.FR3");
    const QByteArray original = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    answers = {SaveAnswer::Cancel, SaveAnswer::Save};
    WhenOpen([&](DesignerWindow& w) {
        w.show();
        auto* canvas = w.findChild<DesignCanvas*>(QStringLiteral("designCanvas"));
        ASSERT_NE(canvas, nullptr);
        TemplateEditor& ed = w.Editor();
        const double mm = kPxPerMm;

        // Drag the order number 20 screen pixels right: at 150 % that is 13.3 px, snapped to 4 mm.
        const QRectF number = ed.Object(QStringLiteral("mmOrderNo"))->rect;
        const QPoint grab = canvas->ToScreen(QStringLiteral("ReportTitle1"), number.center()).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
        QTest::mouseMove(canvas, grab + QPoint(10, 0));
        QTest::mouseMove(canvas, grab + QPoint(20, 0));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, grab + QPoint(20, 0));
        EXPECT_EQ(ed.Selection(), QStringList{QStringLiteral("mmOrderNo")});
        EXPECT_NEAR(ed.Object(QStringLiteral("mmOrderNo"))->rect.left(), 4 * mm, 1e-3);
        EXPECT_NEAR(ed.Object(QStringLiteral("mmOrderNo"))->rect.top(), number.top(), 1e-3);

        // Arrow keys: a grid step; with Shift one pixel; undone by the toolbar.
        QTest::keyClick(canvas, Qt::Key_Right);
        EXPECT_NEAR(ed.Object(QStringLiteral("mmOrderNo"))->rect.left(), 5 * mm, 1e-3);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_NEAR(ed.Object(QStringLiteral("mmOrderNo"))->rect.left(), 5 * mm + 1, 1e-3);
        w.findChild<QAction*>(QStringLiteral("undo"))->trigger();
        EXPECT_NEAR(ed.Object(QStringLiteral("mmOrderNo"))->rect.left(), 4 * mm, 1e-3);

        // A field from the list goes into the selected memo's text; then typing in the inspector.
        const QRectF note = ed.Object(QStringLiteral("mmNote"))->rect;
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          canvas->ToScreen(QStringLiteral("ReportTitle1"), note.center()).toPoint());
        ASSERT_EQ(ed.Selection(), QStringList{QStringLiteral("mmNote")});
        auto* fields = w.findChild<QTreeWidget*>(QStringLiteral("fields"));
        const auto found =
            fields->findItems(QStringLiteral("ORDERNOTE"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        ASSERT_EQ(found[0]->parent()->text(0), QStringLiteral("MainData"));
        auto* text = w.findChild<QPlainTextEdit*>(QStringLiteral("text"));
        text->moveCursor(QTextCursor::End);
        fields->scrollToItem(found[0]);
        const QRect item = fields->visualItemRect(found[0]);
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_TRUE(ed.Text(QStringLiteral("mmNote")).endsWith(QStringLiteral("[MainData.\"ORDERNOTE\"]")))
            << ed.Text(QStringLiteral("mmNote")).toStdString();
        text->setFocus();
        for (const QChar c : QStringLiteral(" ÇİĞ"))
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_TRUE(
            ed.Text(QStringLiteral("mmNote")).endsWith(QStringLiteral("[MainData.\"ORDERNOTE\"] ÇİĞ")));

        // Closing asks; Cancel keeps the designer open, Save writes and closes.
        w.reject();
        EXPECT_TRUE(w.isVisible());
        w.reject();
        EXPECT_FALSE(w.isVisible());
    });
    OpenTemplateDesigner(nullptr, path, Services());

    EXPECT_EQ(asked, (QStringList{QStringLiteral("ONLINEGRUPSIPARIS.FR3"),
                                  QStringLiteral("ONLINEGRUPSIPARIS.FR3")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("Şablon kaydedildi: ") + path));
    QFile bak(path + QStringLiteral(".bak"));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), original);
    const auto t = ReadTemplateFile(path);
    for (const auto& o : t->pages.at(0).bands.at(0).objects) {
        if (o.name == u"mmOrderNo") {
            EXPECT_NEAR(o.rect.left(), 4 * kPxPerMm, 1e-3);
        }
        if (o.name == u"mmNote") {
            EXPECT_EQ(o.text.back().literal, QStringLiteral(" ÇİĞ"));
        }
    }
}

TEST_F(DesignerWindowTest, TheCanvasSelectsByFrameAndShiftResizesByHandleAndMovesIntoAnotherBand) {
    DesignerWindow w(Copy("ONLINEGRUPSIPARIS.FR3"), Services());
    w.show();
    DesignCanvas& canvas = w.Canvas();
    TemplateEditor& ed = w.Editor();
    const QString lines = QStringLiteral("MasterData1");
    auto at = [&](const QString& band, QPointF p) { return canvas.ToScreen(band, p).toPoint(); };
    auto drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(&canvas, Qt::LeftButton, mods, from);
        QTest::mouseMove(&canvas, (from + to) / 2);
        QTest::mouseMove(&canvas, to);
        QTest::mouseRelease(&canvas, Qt::LeftButton, mods, to);
    };

    // A frame dragged over the lines band from its empty right end takes its three memos.
    const QRectF area = canvas.BandArea(lines);
    drag(QPoint(static_cast<int>(area.right()) + 8, static_cast<int>(area.top()) + 1),
         QPoint(static_cast<int>(area.left()) + 1, static_cast<int>(area.bottom()) - 1));
    QStringList selected = ed.Selection();
    selected.sort();
    EXPECT_EQ(selected,
              (QStringList{QStringLiteral("mmName"), QStringLiteral("mmPortion"), QStringLiteral("mmQty")}));
    // Shift+click takes one out again.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ShiftModifier,
                      at(lines, ed.Object(QStringLiteral("mmPortion"))->rect.center()));
    EXPECT_FALSE(ed.Selection().contains(QStringLiteral("mmPortion")));
    EXPECT_EQ(ed.Selection().size(), 2);

    // The quantity's right handle, 15 screen pixels further: its right edge lands on the grid.
    QTest::mouseClick(&canvas, Qt::LeftButton, {},
                      at(lines, ed.Object(QStringLiteral("mmQty"))->rect.center()));
    const QRectF qty = ed.Object(QStringLiteral("mmQty"))->rect;
    const QPoint handle = at(lines, QPointF(qty.right(), qty.center().y()));
    drag(handle, handle + QPoint(15, 0));
    const QRectF resized = ed.Object(QStringLiteral("mmQty"))->rect;
    EXPECT_EQ(resized.topLeft(), qty.topLeft());
    EXPECT_NEAR(resized.right(), ed.Snap(qty.right() + 10), 1e-3);
    EXPECT_EQ(resized.height(), qty.height());

    // Dragged down onto the summary band, the quantity becomes one of its objects.
    const QPoint from = at(lines, ed.Object(QStringLiteral("mmQty"))->rect.center());
    const QPoint to = at(QStringLiteral("ReportSummary1"), QPointF(100, 12));
    drag(from, to);
    EXPECT_EQ(ed.Object(QStringLiteral("mmQty"))->band, QStringLiteral("ReportSummary1"));
    EXPECT_EQ(ed.Parsed()->pages[0].bands.back().objects.back().name, QStringLiteral("mmQty"));
    ed.Undo();
    EXPECT_EQ(ed.Object(QStringLiteral("mmQty"))->band, lines);
    answers = {SaveAnswer::Discard};
    w.reject();
}

TEST_F(DesignerWindowTest, AMissingTemplateOpensEmptyAndDiscardingLeavesNoFile) {
    const QString path = dir.filePath(QStringLiteral("YENI.FR3"));
    answers = {SaveAnswer::Discard};
    WhenOpen([&](DesignerWindow& w) {
        EXPECT_TRUE(w.Editor().Bands().empty());
        w.findChild<QAction*>(QStringLiteral("addMemo"))->trigger();
        EXPECT_EQ(w.Editor().Bands().size(), 1u);
        w.reject();
    });
    OpenTemplateDesigner(nullptr, path, Services());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DesignerWindowTest, ABrokenTemplateIsReportedAndTheDesignerDoesNotOpen) {
    const QString path = dir.filePath(QStringLiteral("BOZUK.FR3"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage>\n");
    f.close();
    OpenTemplateDesigner(nullptr, path, Services());  // returns at once: nothing modal to answer
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("BOZUK.FR3")));
    EXPECT_EQ(logged, errors);
}

TEST_F(DesignerWindowTest, ThePreviewUsesTheOpenOrdersDataThroughThePrintingEngine) {
    DesignerServices s = Services();
    std::vector<int> printedPages;
    s.print = [&](const PreparedReport& r, QWidget*) {
        printedPages.push_back(static_cast<int>(r.pages.size()));
        return true;
    };
    DesignerWindow w(Copy("ONLINESIPARIS.FR3"), s);
    const auto report = w.Prepare();
    ASSERT_TRUE(report.has_value());
    QStringList texts;
    for (const auto& it : report->pages.at(0).items)
        if (it.kind == PageItem::Kind::Text) texts << it.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Sipariş No: A-17"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Getir Yemek")));
    w.findChild<QAction*>(QStringLiteral("print"))->trigger();
    EXPECT_EQ(printedPages, std::vector<int>{1});
    EXPECT_TRUE(logged.contains(QStringLiteral("Dizayndan yazdırıldı: ONLINESIPARIS.FR3")));
}

// The designer fits a 1366 x 768 screen with its toolbar, lists and buttons.
TEST_F(DesignerWindowTest, FitsTheSmallestScreen) {
    DesignerWindow w(Copy("ONLINEGRUPSIPARIS.FR3"), Services());
    od::testing::ExpectFitsSmallestScreen(w);
    w.done(0);
}

}  // namespace
}  // namespace od::report
