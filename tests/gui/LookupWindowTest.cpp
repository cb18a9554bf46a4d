// The lookup windows over the embedded POS database: search fields from the
// procedure's parameters, '*' as wildcard, the first opening's row limit, and
// copying the chosen rows (Escape to stop, drag and drop onto the sub-list).
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <set>

#include "GuiFixture.h"
#include "lookup/TfrmlstMain.h"

namespace od::testing {
namespace {

class LookupWindowTest : public GuiFixture {
protected:
    static QTableView* Grid(QWidget& w, const char* name) { return w.findChild<QTableView*>(name); }
    static void SelectRows(QWidget& w, int count) {
        auto* grid = Grid(w, "grdList");
        grid->clearSelection();
        for (int r = 0; r < count; ++r)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(LookupWindowTest, StockListSearchesWithStarAsWildcard) {
    TfrmlstStok w(conn_, dialogs_);
    w.show();
    // Visible columns with an "@" parameter get a box; the price has none.
    EXPECT_EQ(w.List().SearchFields(), (std::vector<std::string>{"STOKADI", "BARKOD"}));
    EXPECT_EQ(w.SearchField("FIYAT"), nullptr);
    EXPECT_EQ(w.findChild<QLabel*>("sBarCaption")->text(), "Lütfen Arama Yapınız");

    struct Case {
        const char* typed;
        int rows;
    } cases[] = {{"*Çorba", 2}, {"Çorba", 0}, {"Merc*Çor", 1}, {"   ", 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.SearchField("STOKADI")->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(w.SearchField("STOKADI"), Qt::Key_Return);
        EXPECT_EQ(w.findChild<QTableView*>("grdList")->model()->rowCount(), c.rows);
        EXPECT_EQ(w.findChild<QLabel*>("sBarValue")->text(), QString::number(c.rows));
        EXPECT_EQ(w.findChild<QLabel*>("sBarCaption")->text(), "Gösterilen Kayıt Sayısı");
    }
}

TEST_F(LookupWindowTest, FirstOpeningShowsAtMostFiftyRows) {
    for (int i = 0; i < 60; ++i)
        conn_.Execute(
            "INSERT INTO TBL_STOK_MAIN (STOKKODU, STOKADI, STOKGRUPID, YAZICIGRUPID, FIYAT, CREATEDATE) "
            "VALUES (?, ?, 1, 1, 10, 46000)",
            {DbValue::Text("X" + std::to_string(i)), DbValue::Text("Ek Ürün " + std::to_string(i))});
    TfrmlstStok w(conn_, dialogs_);
    EXPECT_EQ(w.List().Rows().RowCount(), 50u);
    QTest::keyClick(w.SearchField("STOKADI"), Qt::Key_Return);
    EXPECT_EQ(w.List().Rows().RowCount(), 91u) << "a search starts from the procedure's own limit";
}

TEST_F(LookupWindowTest, OkCopiesTheChosenRowAndIndexFieldKeepsOneCopy) {
    TfrmlstMain w(conn_, dialogs_, FeatureListConfig(), true, "OZELLIKID");
    auto* grid = w.findChild<QTableView*>("grdList");
    grid->selectRow(0);
    w.CopySelectedRows();
    w.CopySelectedRows();
    EXPECT_EQ(w.List().Chosen().RowCount(), 1u);
    w.btnOkClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.List().ChosenValue("ACIKLAMA").empty());
}

TEST_F(LookupWindowTest, PresetValueRunsTheSearchAtOnce) {
    TfrmlstMain w(conn_, dialogs_, StockListConfig(), false, {}, "STOKADI", "*Pide");
    EXPECT_EQ(w.SearchField("STOKADI")->text(), "*Pide");
    EXPECT_EQ(w.List().Rows().RowCount(), 3u);
}

TEST_F(LookupWindowTest, AFailingSearchShowsParametreHatali) {
    LookupConfig broken = StockListConfig();
    TfrmlstMain w(conn_, dialogs_, broken);
    conn_.Execute("DROP TABLE TBL_STOK_BARKOD");
    QTest::keyClick(w.SearchField("STOKADI"), Qt::Key_Return);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_EQ(dialogs_.shown[0].text.rfind("Parametre Hatalı\n", 0), 0u);
    EXPECT_EQ(w.List().Rows().RowCount(), 0u);
}

TEST_F(LookupWindowTest, EscapeHeldDuringACopyAsksWhetherToStop) {
    struct Case {
        const char* name;
        std::set<int> heldOnRows;  // 1-based, as the copy reaches them
        std::deque<bool> answers;  // Yes stops
        std::size_t copied;
        std::size_t asked;
    } cases[] = {
        {"held on the 2nd row, Yes", {2}, {true}, 1, 1},
        {"held on the 2nd row, No", {2}, {false}, 4, 1},
        {"held throughout, No twice then Yes", {1, 2, 3, 4}, {false, false, true}, 2, 3},
        {"not held", {}, {}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.shown.clear();
        dialogs_.confirmAnswers = c.answers;
        TfrmlstMain w(conn_, dialogs_, StockListConfig(), true, "ID");
        w.show();
        auto* pBar = w.findChild<QProgressBar*>("pBar");
        int reached = 0;
        std::vector<int> progressSeen;
        bool gridDisabled = true, bottomDisabled = true;
        w.escapeHeld = [&] {
            ++reached;
            progressSeen.push_back(pBar->value());
            gridDisabled = gridDisabled && !Grid(w, "grdList")->isEnabled();
            bottomDisabled = bottomDisabled && !w.findChild<QWidget*>("pnlBottom")->isEnabled();
            return c.heldOnRows.count(reached) > 0;
        };
        SelectRows(w, 4);
        w.CopySelectedRows();

        EXPECT_EQ(w.List().Chosen().RowCount(), c.copied);
        EXPECT_EQ(Grid(w, "grdSubList")->model()->rowCount(), static_cast<int>(c.copied));
        EXPECT_EQ(dialogs_.shown.size(), c.asked);
        for (const auto& s : dialogs_.shown)
            EXPECT_EQ(s, (FakeDialogs::Shown{"yesno", "Aktarım durdurulsun mu ?"}));
        EXPECT_EQ(pBar->maximum(), 3);
        EXPECT_EQ(pBar->value(), 0) << "back to the start after the copy";
        // The bar moves one step per row already passed.
        for (std::size_t i = 0; i < progressSeen.size(); ++i) EXPECT_EQ(progressSeen[i], static_cast<int>(i));
        EXPECT_TRUE(gridDisabled);
        EXPECT_TRUE(bottomDisabled);
        EXPECT_TRUE(Grid(w, "grdList")->isEnabled());
        EXPECT_TRUE(w.findChild<QWidget*>("pnlBottom")->isEnabled());
    }
}

TEST_F(LookupWindowTest, EscapePressedDuringACopyIsSeenAtTheNextRowAndKeepsTheWindowOpen) {
    TfrmlstMain w(conn_, dialogs_, StockListConfig(), true);
    w.show();
    dialogs_.confirmAnswers = {true};
    SelectRows(w, 3);
    // Arrives while the first row is copied, through the events handled after it.
    QCoreApplication::postEvent(Grid(w, "grdList"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    w.CopySelectedRows();
    EXPECT_EQ(w.List().Chosen().RowCount(), 1u);
    EXPECT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_TRUE(w.isVisible());

    QTest::keyRelease(Grid(w, "grdList"), Qt::Key_Escape);
    w.CopySelectedRows();
    EXPECT_EQ(w.List().Chosen().RowCount(), 4u) << "released: no more questions";
    EXPECT_EQ(dialogs_.shown.size(), 1u);
}

TEST_F(LookupWindowTest, IndexFieldKeepsOneCopyOfARowChosenTwice) {
    struct Case {
        const char* indexField;
        std::size_t kept;
    } cases[] = {{"ID", 3}, {"", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexField);
        TfrmlstMain w(conn_, dialogs_, StockListConfig(), true, c.indexField);
        SelectRows(w, 3);
        w.CopySelectedRows();
        SelectRows(w, 3);
        w.CopySelectedRows();
        EXPECT_EQ(w.List().Chosen().RowCount(), c.kept);
    }
}

TEST_F(LookupWindowTest, SubListTakesOnlyRowsDraggedFromTheList) {
    TfrmlstMain other(conn_, dialogs_, StockListConfig(), true);
    SelectRows(other, 1);
    auto dragged = [](QWidget& from) {
        auto* grid = Grid(from, "grdList");
        return std::unique_ptr<QMimeData>(grid->model()->mimeData(grid->selectionModel()->selectedIndexes()));
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>(TfrmlstMain&)> mime;
        bool accepted;
    } cases[] = {
        {"rows from the list", [&](TfrmlstMain& w) { return dragged(w); }, true},
        {"rows from another list window", [&](TfrmlstMain&) { return dragged(other); }, false},
        {"plain text from elsewhere",
         [](TfrmlstMain&) {
             auto m = std::make_unique<QMimeData>();
             m->setText("Mercimek Çorbası");
             return m;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmlstMain w(conn_, dialogs_, StockListConfig(), true);
        w.show();
        SelectRows(w, 2);
        const auto mime = c.mime(w);
        QWidget* target = Grid(w, "grdSubList")->viewport();
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(w.List().Chosen().RowCount(), c.accepted ? 2u : 0u);
    }
}

}  // namespace
}  // namespace od::testing
