// The lookup windows over the embedded POS database: search fields from the
// procedure's parameters, '*' as wildcard, the first opening's row limit.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "GuiFixture.h"
#include "lookup/TfrmlstMain.h"

namespace od::testing {
namespace {

class LookupWindowTest : public GuiFixture {};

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
    } cases[] = {{"*Çorba", 2}, {"Çorba", 0}, {"Merc*Çor", 1}, {"   ", 21}};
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
    EXPECT_EQ(w.List().Rows().RowCount(), 81u) << "a search starts from the procedure's own limit";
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

}  // namespace
}  // namespace od::testing
