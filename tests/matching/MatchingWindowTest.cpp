// The matching windows offscreen over the embedded database and the simulator, both
// platforms through every case.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <fstream>
#include <set>

#include "MatchingWindowFixture.h"
#include "lookup/TfrmlstMain.h"
#include "settings/TextCodec.h"
#include "ui/DeskLook.h"

namespace od::testing {
namespace {

// Parameterised by the platform profile, so each window test runs for both Getir Yemek and
// Trendyol Yemek; P gives the profile and Getir picks the branches where the two differ.
class MatchingWindowTest : public MatchingWindowFixture,
                           public ::testing::WithParamInterface<const MatchingProfile*> {
protected:
    const MatchingProfile& P() const { return *GetParam(); }
    bool Getir() const { return P().platform == MatchingPlatform::GetirYemek; }
    // The log file is read as raw bytes and decoded as Windows-1254 before the Turkish text is
    // searched.
    std::string LogText(const TfrmUrunEslestirme& w) {
        std::ifstream in(w.LogFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return DecodeText(bytes, TextEncoding::Windows1254);
    }
    // The product id of a row, read from the hidden column.
    std::string ProductId(QTableView* grid, int row) { return Cell(grid, row, "YSStokID").toStdString(); }
};

std::string Name(const ::testing::TestParamInfo<const MatchingProfile*>& info) {
    return info.param->platform == MatchingPlatform::GetirYemek ? "GetirYemek" : "TrendyolYemek";
}

TEST_P(MatchingWindowTest, OpensWithTheCatalogueAndItsSavedMatches) {
    auto w = Open(P());
    EXPECT_EQ(w->objectName().toStdString(), P().windowName);
    EXPECT_EQ(w->windowTitle().toStdString(), P().caption);
    EXPECT_EQ(w->size(), QSize(876, look::kMaxWindowHeight))
        << "as high as a 1366 x 768 screen leaves room for";
    auto* grid = Grid(*w, "grdMain");
    auto* options = Grid(*w, "grdOzellik");
    // The demo catalogue gives 33 product rows.
    EXPECT_EQ(grid->model()->rowCount(), 33);
    EXPECT_EQ(w->findChild<QTabWidget*>("pgMain")->currentIndex(), 0);

    // Headers, hidden ids and the platform's own column names.
    const QString platformHeader = QString::fromStdString(P().productNameHeader);
    // The display header of column 1 is the profile's product name header. The UserRole header
    // data holds the fixed column key that ColumnNamed matches.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), platformHeader);
    // The key of column 2 differs by platform: Grubu for Getir Yemek, Aciklama for Trendyol Yemek.
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::UserRole).toString(),
              Getir() ? "Grubu" : "Aciklama");
    EXPECT_EQ(options->model()->headerData(2, Qt::Horizontal).toString().toStdString(), P().optionNameHeader);
    EXPECT_TRUE(grid->isColumnHidden(ColumnNamed(grid, "YSStokID")));
    for (const char* hidden : {"YSStokID", "OzellikID", "ProductId"})
        EXPECT_TRUE(options->isColumnHidden(ColumnNamed(options, hidden))) << hidden;

    const int adana = RowWhere(grid, "StokAdi", "Adana Kebap");
    ASSERT_GE(adana, 0);
    // No is the one-based row number, so row index adana shows adana + 1.
    EXPECT_EQ(Cell(grid, adana, "No"), QString::number(adana + 1));
    EXPECT_EQ(Cell(grid, adana, "Barkod"), "8690000000011");
    // StokAdi holds the platform's product name, and "Stok Adı" holds the name of the matched POS
    // stock item.
    EXPECT_EQ(Cell(grid, adana, "Stok Adı"), "Adana Kebap");
    const int salgam = RowWhere(grid, "StokAdi", "Şalgam Suyu");
    EXPECT_EQ(Cell(grid, salgam, "Barkod"), "");
    EXPECT_EQ(Cell(grid, salgam, "Stok Adı"), "");
    EXPECT_EQ(Cell(grid, salgam, "Oneri"), "Şalgam");
    const int platter = RowWhere(grid, "StokAdi", "Karışık Izgara Tabağı (4 Kişilik)");
    const QModelIndex price = grid->model()->index(platter, ColumnNamed(grid, "Fiyati"));
    EXPECT_EQ(price.data().toString(), "1.250,00");
    // Prices are right-aligned through the model's alignment role.
    EXPECT_EQ(price.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    const int lavas = RowWhere(options, "OzellikAdi", "Ekstra Lavaş");
    EXPECT_EQ(Cell(options, lavas, "StokAdi"), "Adana Kebap");
    EXPECT_EQ(Cell(options, lavas, "Özellik Adı"), "Ekstra Lavaş");
    EXPECT_NE(Cell(options, lavas, "OzellikID"), "");

    const QString counts = w->findChild<QLabel*>("lblEslesmeyen")->text();
    // The ten saved matches leave 23 of the 33 products unmatched.
    EXPECT_TRUE(counts.contains("23 / 33 ürün")) << counts.toStdString();
    // Only Getir Yemek's window says the catalogue arrived.
    EXPECT_EQ(
        w->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().contains("Ürün ve Özellik Bilgileri Alındı."),
        Getir());
    // workerConnections_ counts calls to the worker's resource factory; at least one call shows
    // the load ran on the worker's own connection and not on conn_.
    EXPECT_GE(workerConnections_.load(), 1) << "the catalogue is read on a worker's own connection";
}

// The load, the import and the save run on the action worker's one connection: a job that
// opened a connection of its own would run its procedures where the spy does not see them.
TEST_P(MatchingWindowTest, LoadImportAndSaveRunOnTheActionWorkersConnection) {
    // spy_ must be set before Open, because the worker builds its resources on its first job and
    // only picks the spied connection if spy_ is set by then.
    spy_ = std::make_shared<ProcedureSpy>();
    auto w = Open(P());
    EXPECT_TRUE(spy_->Ran("SP_STOK_YEMEK_SEPETI_LIST")) << "the saved matches of the load";
    w->btnImportClick();
    WaitIdle(*w);
    EXPECT_TRUE(spy_->Ran("SP_STOK_YEMEK_SEPETI_INSERT"));
    // btnUrunClick saves the matches, which runs the insert-or-update procedure.
    w->btnUrunClick();
    WaitIdle(*w);
    EXPECT_TRUE(spy_->Ran("SP_STOK_YEMEK_SEPETI_INSERT_UPDATE"));
    EXPECT_TRUE(dialogs_.Saw("confirm", P().importQuestion));
    EXPECT_TRUE(LogText(*w).find("Eşleştirme İşlemi Tamamlandı") != std::string::npos);
    // Exactly one connection: the load, the import and the save all reuse the worker's first one.
    EXPECT_EQ(workerConnections_.load(), 1);
}

TEST_P(MatchingWindowTest, WithoutTheKeyNoPlatformIsAsked) {
    // Emptying the profile's first setting field must keep the window from contacting the platform
    // at all.
    settings_.Write(P().settingFields[0].key, "");
    sim_.ClearRequests();
    auto w = Open(P());
    EXPECT_EQ(Grid(*w, "grdMain")->model()->rowCount(), 0);
    EXPECT_EQ(Grid(*w, "grdOzellik")->model()->rowCount(), 0);
    // The simulator recorded no request.
    EXPECT_EQ(sim_.RequestCount(), 0u);
}

TEST_P(MatchingWindowTest, ImportSendsEveryRowThenReadsTheCatalogueAgain) {
    auto w = Open(P());
    conn_.Execute("DELETE FROM TBL_STOK_YEMEK_SEPETI");
    // The first answer refuses the import, so nothing runs, the window stays idle and the table
    // stays empty.
    dialogs_.confirmAnswers = {false};
    w->btnImportClick();
    EXPECT_FALSE(w->Busy());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI"), 0);

    sim_.ClearRequests();
    w->btnImportClick();
    EXPECT_TRUE(dialogs_.Saw("confirm", P().importQuestion));
    // Checked right after the click: the import runs on the worker, and the save button stays
    // disabled until it ends.
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(w->findChild<QPushButton*>("btnUrun")->isEnabled());
    WaitIdle(*w);
    const auto& g = w->Grids();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Products'"),
              static_cast<std::int64_t>(g.products.size()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Options'"),
              static_cast<std::int64_t>(g.options.size()));
    // Titles: the description (Getir Yemek) or "GENEL"; options none.
    const ProductRow& first = g.products.front();
    const ResultSet row =
        conn_.Query("SELECT TITLE FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Products' AND PRODUCTID = ?",
                    {DbValue::Text(first.productId)});
    EXPECT_EQ(row.Value(0, "TITLE").AsString(), Getir() ? first.description : "GENEL");
    // No option row has a title.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Options' AND TITLE <> ''"), 0);
    // Only the platter, at 1.250,00, reaches 1000, so exactly one product row passes this filter.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Products' AND PRICE >= 1000"),
              1);
    EXPECT_TRUE(LogText(*w).find(P().importDoneLog) != std::string::npos);
    // A request path containing "products" shows the catalogue was read again after the import.
    bool catalogueAgain = false;
    for (const auto& r : sim_.Requests()) catalogueAgain |= r.path.find("products") != std::string::npos;
    EXPECT_TRUE(catalogueAgain);
}

TEST_P(MatchingWindowTest, SaveWritesEveryRowOnlyWhenAsked) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int adana = RowWhere(grid, "StokAdi", "Adana Kebap");
    const int kofte = RowWhere(grid, "StokAdi", "Izgara Köfte");
    const std::string adanaId = ProductId(grid, adana), kofteId = ProductId(grid, kofte);
    // Clear one row by typing, take one suggestion with F8.
    grid->model()->setData(grid->model()->index(adana, ColumnNamed(grid, "Barkod")), "", Qt::EditRole);
    grid->setCurrentIndex(grid->model()->index(kofte, 1));
    // F8 accepts the current row's suggestion, which fills the barcode and stock name and empties
    // the suggestion cell.
    QTest::keyClick(grid, Qt::Key_F8);
    EXPECT_EQ(Cell(grid, kofte, "Barkod"), "8690000000227");
    EXPECT_EQ(Cell(grid, kofte, "Stok Adı"), "IZGARA KOFTE");
    EXPECT_EQ(Cell(grid, kofte, "Oneri"), "");
    // Counts the saved rows in the match table for one platform product id.
    const auto matched = [&](const std::string& id) {
        return Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI_ESLESME WHERE YEMEKSEPETIID = ?",
                     {DbValue::Text(id)});
    };
    EXPECT_EQ(matched(kofteId), 0) << "nothing is written before KAYDET";
    EXPECT_EQ(matched(adanaId), 1);

    // A refused confirm writes nothing.
    dialogs_.confirmAnswers = {false};
    w->btnUrunClick();
    EXPECT_EQ(matched(kofteId), 0);

    w->btnUrunClick();
    WaitIdle(*w);
    EXPECT_TRUE(dialogs_.Saw("confirm", "Eşleştirme İşlemini Kaydetmek İstiyor musunuz?"));
    EXPECT_EQ(matched(kofteId), 1);
    EXPECT_EQ(matched(adanaId), 0) << "an unmatched row is saved with an empty barcode";
    // Each grid row with a barcode must have exactly one saved row and each empty row none. The
    // sum runs over distinct product ids, so a repeated id is counted once.
    std::int64_t matchedRows = 0;
    for (const auto& p : w->Grids().products) matchedRows += p.barcode.empty() ? 0 : 1;
    std::set<std::string> ids;
    for (const auto& p : w->Grids().products) ids.insert(p.productId);
    std::int64_t saved = 0;
    for (const auto& id : ids) saved += matched(id);
    EXPECT_EQ(saved, matchedRows);
    EXPECT_TRUE(LogText(*w).find("Eşleştirme İşlemi Tamamlandı") != std::string::npos);
}

TEST_P(MatchingWindowTest, DatabaseFailureDuringSaveIsShownAndKeepsWhatWasWritten) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int kofte = RowWhere(grid, "StokAdi", "Izgara Köfte");
    const std::string kofteId = ProductId(grid, kofte);
    grid->setCurrentIndex(grid->model()->index(kofte, 1));
    QTest::keyClick(grid, Qt::Key_F8);
    // Products are written first; a feature an option row holds was deleted at the POS
    // meanwhile, so the save fails half-way.
    conn_.Execute(
        "DELETE FROM TBL_STOK_OZELLIK_YEMEK_SEPETI WHERE OZELLIKID IN "
        "(SELECT ID FROM TBL_STOK_OZELLIK WHERE ACIKLAMA = 'Ekstra Lavaş')");
    // The link rows were deleted before the feature row they name. Without the feature, saving the
    // Ekstra Lavaş option's match fails after the products were written.
    conn_.Execute("DELETE FROM TBL_STOK_OZELLIK WHERE ACIKLAMA = 'Ekstra Lavaş'");
    w->btnUrunClick();
    WaitIdle(*w);
    ASSERT_FALSE(dialogs_.shown.empty());
    // The failure reaches the user as an error dialog.
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI_ESLESME WHERE YEMEKSEPETIID = ?",
                    {DbValue::Text(kofteId)}),
              1)
        << "no transaction: rows written before the failure stay";
    // The completion line is not logged after a failed save.
    EXPECT_EQ(LogText(*w).find("Eşleştirme İşlemi Tamamlandı"), std::string::npos);
    // The save button is enabled again, so the save can be retried.
    EXPECT_TRUE(w->findChild<QPushButton*>("btnUrun")->isEnabled());
    EXPECT_EQ(Cell(grid, kofte, "Barkod"), "8690000000227") << "the grid keeps its edits";
}

TEST_P(MatchingWindowTest, TypedBarcodeIsLookedUpAndClearingClearsTheName) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int row = RowWhere(grid, "StokAdi", "Mevsim Salata");
    const QModelIndex barkod = grid->model()->index(row, ColumnNamed(grid, "Barkod"));
    // Only the barcode cell is editable; the stock name follows from what is typed there.
    EXPECT_TRUE(grid->model()->flags(barkod) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(row, ColumnNamed(grid, "Stok Adı"))) &
                 Qt::ItemIsEditable);
    // Each case types one value: barcode and name are what the row must show afterwards, and
    // refused says whether an error naming the typed text is expected.
    struct Case {
        const char* typed;
        const char* barcode;
        const char* name;
        bool refused;
    } cases[] = {
        {"8690000000302", "8690000000302", "GAVURDAGI SALATA", false},
        // Nobody has it: refused with a message, the cell keeps what it had.
        {"1234", "8690000000302", "GAVURDAGI SALATA", true},
        {"", "", "", false},
    };
    // The cases run in order on the same cell, so the refused case still shows the match made by
    // the first case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typed through the cell's editor, as the user does.
        grid->setCurrentIndex(barkod);
        grid->edit(barkod);
        // findChild finds the open cell editor, a QLineEdit that is a child of the view.
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(10);  // the view commits the editor's text once the key is handled
        EXPECT_EQ(Cell(grid, row, "Barkod"), QString::fromUtf8(c.barcode));
        EXPECT_EQ(Cell(grid, row, "Stok Adı"), QString::fromUtf8(c.name));
        EXPECT_EQ(dialogs_.Saw("error", UnknownBarcodeText(c.typed)), c.refused);
        // The closed editor is deleted now, so findChild cannot return it in the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Matches not saved yet: saving the settings reloads the catalogue and keeps them; closing
// asks, and each answer does what it says.
TEST_P(MatchingWindowTest, UnsavedMatchesSurviveASettingsSaveAndClosingAsks) {
    const auto kofteSaved = [&](const std::string& id) {
        return Count("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI_ESLESME WHERE YEMEKSEPETIID = ?",
                     {DbValue::Text(id)});
    };
    // answer replies to the yes/no/cancel question shown on close; closed and saved give what must
    // follow from it.
    struct Case {
        const char* name;
        DialogAnswer answer;
        bool escape;  // closed with Escape instead of KAPAT
        bool closed, saved;
    } cases[] = {
        {"Vazgeç: stays open, nothing written", DialogAnswer::Cancel, false, false, false},
        {"Hayır: closes, nothing written", DialogAnswer::No, true, true, false},
        {"Evet: written, then closed", DialogAnswer::Yes, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no saved match for the köfte barcode, because the Evet case saves
        // one.
        conn_.Execute("DELETE FROM TBL_STOK_YEMEK_SEPETI_ESLESME WHERE BARKOD = '8690000000227'");
        dialogs_.shown.clear();
        auto w = Open(P());
        auto* grid = Grid(*w, "grdMain");
        const int kofte = RowWhere(grid, "StokAdi", "Izgara Köfte");
        const std::string kofteId = ProductId(grid, kofte);
        grid->setCurrentIndex(grid->model()->index(kofte, 1));
        QTest::keyClick(grid, Qt::Key_F8);
        ASSERT_EQ(Cell(grid, kofte, "Barkod"), "8690000000227");

        // Saving the settings reloads the catalogue; the reload must keep the F8 match and log
        // kUnsavedKept.
        w->btnAyarKayitClick();
        WaitIdle(*w);
        EXPECT_TRUE(LogText(*w).find("Ayarlar Kaydedildi.") != std::string::npos);
        // The row index is looked up again after the reload.
        const int again = RowWhere(grid, "StokAdi", "Izgara Köfte");
        EXPECT_EQ(Cell(grid, again, "Barkod"), "8690000000227") << "the reload keeps the unsaved match";
        EXPECT_TRUE(LogText(*w).find(TfrmUrunEslestirme::kUnsavedKept) != std::string::npos);
        EXPECT_EQ(kofteSaved(kofteId), 0);

        // finished is emitted once when the dialog closes, so its count shows whether the answer
        // closed the window.
        QSignalSpy finished(w.get(), &QDialog::finished);
        dialogs_.choiceAnswers = {c.answer};
        // Closing with Escape and closing with the button must both ask.
        if (c.escape)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        WaitIdle(*w);
        EXPECT_TRUE(dialogs_.Saw("yesnocancel", TfrmUrunEslestirme::kUnsavedQuestion));
        EXPECT_EQ(finished.count(), c.closed ? 1 : 0);
        EXPECT_EQ(kofteSaved(kofteId), c.saved ? 1 : 0);
    }
    // Nothing unsaved: closing asks nothing.
    dialogs_.shown.clear();
    auto w = Open(P());
    QSignalSpy finished(w.get(), &QDialog::finished);
    QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialogs_.Saw("yesnocancel", TfrmUrunEslestirme::kUnsavedQuestion));
}

// An option several products share is one match: picked on one row it shows on all of them, a
// feature of another stock item is refused, and what is saved is what the grid showed.
TEST_P(MatchingWindowTest, ASharedOptionIsOneMatchAndTakesOnlyItsItemsFeatures) {
    auto w = Open(P());
    w->findChild<QTabWidget*>("pgMain")->setCurrentIndex(1);
    auto* options = Grid(*w, "grdOzellik");
    // Collects every row showing the given option name, one for each product that offers it.
    const auto rowsOf = [&](QTableView* grid, const char* option) {
        std::vector<int> rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (Cell(grid, r, "OzellikAdi") == QString::fromUtf8(option)) rows.push_back(r);
        return rows;
    };
    const std::vector<int> pilav = rowsOf(options, "Yarım Porsiyon Pilav");
    // The option must appear under more than one product for the sharing to be tested.
    ASSERT_GT(pilav.size(), 1u);
    int adana = -1;
    for (int r : pilav)
        if (Cell(options, r, "StokAdi") == "Adana Kebap") adana = r;
    ASSERT_GE(adana, 0);
    struct Case {
        const char* feature;  // picked from the feature list on Adana Kebap's row
        const char* shown;    // then on every row of the option
        bool refused;
    } cases[] = {
        {"Dondurmalı", "", true},  // Künefe's, not Adana Kebap's
        {"Acısız", "Acısız", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        // The pick is made on Adana Kebap's row. OnNextModal registers the code that drives the
        // feature list once it opens.
        options->setCurrentIndex(options->model()->index(adana, 1));
        OnNextModal<TfrmlstMain>([&](TfrmlstMain& list) {
            list.SearchField("ACIKLAMA")->setText(QString::fromUtf8(c.feature));
            QTest::keyClick(list.SearchField("ACIKLAMA"), Qt::Key_Return);
            list.findChild<QTableView*>("grdList")->selectRow(0);
            list.btnOkClick();
        });
        dialogs_.shown.clear();
        // F10 opens the feature list. A refused feature shows an error and leaves every row of the
        // option with no feature; an accepted one shows on all of them.
        QTest::keyClick(options, Qt::Key_F10);
        EXPECT_EQ(!dialogs_.shown.empty() && dialogs_.shown.back().kind == "error", c.refused);
        for (int r : pilav) EXPECT_EQ(Cell(options, r, "Özellik Adı"), QString::fromUtf8(c.shown)) << r;
    }
    // The unmatched option count before the save must equal the count after reopening, so the save
    // wrote what the grid showed.
    const std::size_t unmatched = w->Grids().UnmatchedOptions();
    w->btnUrunClick();
    WaitIdle(*w);
    w.reset();

    auto reopened = Open(P());
    auto* grid = Grid(*reopened, "grdOzellik");
    for (int r : rowsOf(grid, "Yarım Porsiyon Pilav")) EXPECT_EQ(Cell(grid, r, "Özellik Adı"), "Acısız") << r;
    EXPECT_EQ(reopened->Grids().UnmatchedOptions(), unmatched);
}

TEST_P(MatchingWindowTest, F10AndTheCellButtonOpenThePickers) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int row = RowWhere(grid, "StokAdi", "Mevsim Salata");
    grid->setCurrentIndex(grid->model()->index(row, 1));

    // Cancel changes nothing.
    OnNextModal<TfrmlstMain>([](TfrmlstMain& list) { list.reject(); });
    QTest::keyClick(grid, Qt::Key_F10);
    EXPECT_EQ(Cell(grid, row, "Barkod"), "");

    OnNextModal<TfrmlstMain>([](TfrmlstMain& list) {
        EXPECT_EQ(list.windowTitle(), "Stok Listesi");
        // Searching for GAVUR and taking the first row picks the stock item with barcode
        // 8690000000302.
        list.SearchField("STOKADI")->setText("GAVUR");
        QTest::keyClick(list.SearchField("STOKADI"), Qt::Key_Return);
        list.findChild<QTableView*>("grdList")->selectRow(0);
        list.btnOkClick();
    });
    QTest::keyClick(grid, Qt::Key_F10);
    EXPECT_EQ(Cell(grid, row, "Barkod"), "8690000000302");
    EXPECT_EQ(Cell(grid, row, "Stok Adı"), "GAVURDAGI SALATA");

    // The option grid's cell button picks a feature.
    w->findChild<QTabWidget*>("pgMain")->setCurrentIndex(1);
    auto* options = Grid(*w, "grdOzellik");
    const int orta = RowWhere(options, "OzellikAdi", "Orta");
    ASSERT_GE(orta, 0);
    const int column = ColumnNamed(options, "Özellik Adı");
    // The cell is scrolled into view and the view gets a short wait to lay out, so visualRect
    // returns the cell's real rectangle.
    options->scrollTo(options->model()->index(orta, column));
    QTest::qWait(20);
    const QRect cell = options->visualRect(options->model()->index(orta, column));
    ASSERT_TRUE(cell.isValid());
    OnNextModal<TfrmlstMain>([](TfrmlstMain& list) {
        EXPECT_EQ(list.windowTitle(), "Özellik Listesi");
        list.SearchField("ACIKLAMA")->setText("Orta");
        QTest::keyClick(list.SearchField("ACIKLAMA"), Qt::Key_Return);
        list.findChild<QTableView*>("grdList")->selectRow(0);
        list.btnOkClick();
    });
    // The click lands eight pixels inside the cell's right edge, where its picker button sits.
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 8, cell.center().y()));
    EXPECT_EQ(Cell(options, orta, "Özellik Adı"), "Orta");
    EXPECT_NE(Cell(options, orta, "OzellikID"), "");
}

// F10 while a barcode is being typed opens the stock list as it does on the grid; the pick
// takes the place of the typed text, and closing the list drops that text.
TEST_P(MatchingWindowTest, F10WhileABarcodeIsTypedOpensTheStockList) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int row = RowWhere(grid, "StokAdi", "Mevsim Salata");
    const QModelIndex barkod = grid->model()->index(row, ColumnNamed(grid, "Barkod"));
    struct Case {
        const char* name;
        bool pick;
        const char* barcode;
        const char* stockName;
    } cases[] = {
        {"list closed", false, "", ""},
        {"item picked", true, "8690000000302", "GAVURDAGI SALATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setCurrentIndex(barkod);
        grid->edit(barkod);
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // The typed text is not committed before F10.
        editor->setText("1234");
        bool listShown = false;
        OnNextModal<TfrmlstMain>([&](TfrmlstMain& list) {
            listShown = true;
            // return list.reject() compiles because both the lambda and reject return void.
            if (!c.pick) return list.reject();
            list.SearchField("STOKADI")->setText("GAVUR");
            QTest::keyClick(list.SearchField("STOKADI"), Qt::Key_Return);
            list.findChild<QTableView*>("grdList")->selectRow(0);
            list.btnOkClick();
        });
        QTest::keyClick(editor, Qt::Key_F10);
        EXPECT_TRUE(listShown);
        // Deferred deletion runs here, so the closed editor is gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid->findChild<QLineEdit*>(), nullptr) << "the editor is closed, its text not taken";
        EXPECT_EQ(Cell(grid, row, "Barkod"), QString::fromUtf8(c.barcode));
        EXPECT_EQ(Cell(grid, row, "Stok Adı"), QString::fromUtf8(c.stockName));
    }
}

// The load needs only the two list procedures: when the look-ups behind the suggestions fail,
// the catalogue comes with its saved matches and no suggestions, and the log says why once.
TEST_P(MatchingWindowTest, FailingSuggestionLookUpsLeaveTheCatalogueLoaded) {
    spy_ = std::make_shared<ProcedureSpy>();
    spy_->Fail("SP_STOK_MAIN_BROWSE");
    spy_->Fail("SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE");
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    EXPECT_EQ(grid->model()->rowCount(), 33);
    EXPECT_EQ(Cell(grid, RowWhere(grid, "StokAdi", "Adana Kebap"), "Barkod"), "8690000000011");
    // No row has a suggestion.
    for (int r = 0; r < grid->model()->rowCount(); ++r) EXPECT_EQ(Cell(grid, r, "Oneri"), "") << r;
    // The failed look-ups open no error dialog.
    for (const auto& shown : dialogs_.shown) EXPECT_NE(shown.kind, "error") << shown.text;
    const std::string log = LogText(*w);
    const std::string said = matching_text::kNoSuggestions;
    const auto first = log.find(said);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching again from first + 1 finds a second copy of the line if one was logged.
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "said once";
    // Both procedure names appear at or after that line.
    EXPECT_NE(log.find("SP_STOK_MAIN_BROWSE", first), std::string::npos);
    EXPECT_NE(log.find("SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", first), std::string::npos);
}

// The suggestion cell lists the close stock items; choosing one matches the row.
TEST_P(MatchingWindowTest, TheSuggestionCellsListMatchesTheChosenItem) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    const int row = RowWhere(grid, "StokAdi", "Patlıcan Kebabı");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(grid, row, "Oneri"), "PATLICAN KEBAP");
    const QModelIndex oneri = grid->model()->index(row, ColumnNamed(grid, "Oneri"));
    grid->setCurrentIndex(oneri);
    grid->edit(oneri);
    // The suggestion editor is a combo box named cbxAday that lists close stock items as a name
    // followed by the barcode in parentheses.
    auto* list = grid->findChild<QComboBox*>("cbxAday");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "PATLICAN KEBAP (8690000000258)");
    list->setCurrentIndex(0);
    emit list->activated(0);  // as when the item is clicked in the open list
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Cell(grid, row, "Barkod"), "8690000000258");
    EXPECT_EQ(Cell(grid, row, "Stok Adı"), "PATLICAN KEBAP");
    // The pick stays pending until a save, so Unsaved is true.
    EXPECT_TRUE(w->Grids().Unsaved());
    // A matched row offers no list.
    EXPECT_FALSE(grid->model()->flags(oneri) & Qt::ItemIsEditable);
}

TEST_P(MatchingWindowTest, SuggestionsFiltersAndCounts) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    auto* only = w->findChild<QCheckBox*>("chkUrunEslesmeyen");
    only->setChecked(true);
    // With only unmatched rows shown, 23 remain.
    EXPECT_EQ(grid->model()->rowCount(), 23);
    w->findChild<QLineEdit*>("edtUrunAra")->setText("IZGARA KOFTE");  // as the POS spells it
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, "StokAdi"), "Izgara Köfte");
    w->findChild<QLineEdit*>("edtUrunAra")->clear();

    // Shift+F8 accepts every suggestion at once.
    QTest::keyClick(grid, Qt::Key_F8, Qt::ShiftModifier);
    const QString counts = w->findChild<QLabel*>("lblEslesmeyen")->text();
    EXPECT_LT(grid->model()->rowCount(), 23) << "matched rows leave the only-unmatched view";
    EXPECT_TRUE(counts.contains(QString("%1 / 33 ürün").arg(grid->model()->rowCount())))
        << counts.toStdString();
    // No row still visible carries a suggestion.
    for (int r = 0; r < grid->model()->rowCount(); ++r) EXPECT_EQ(Cell(grid, r, "Oneri"), "") << r;
    // Options of accepted products got theirs too.
    auto* options = Grid(*w, "grdOzellik");
    EXPECT_EQ(Cell(options, RowWhere(options, "OzellikAdi", "Ekstra Köfte (3 Adet)"), "Özellik Adı"),
              "3 ADET KOFTE");
}

TEST_P(MatchingWindowTest, PlatformErrorGoesToTheLogAndKeepsTheGrids) {
    auto w = Open(P());
    auto* grid = Grid(*w, "grdMain");
    grid->model()->setData(grid->model()->index(0, ColumnNamed(grid, "Barkod")), "8690000000302",
                           Qt::EditRole);
    // A copy of the grids taken before the reload, so the row count can be compared afterwards.
    const MatchGrids before = w->Grids();
    // The simulator answers 503 to the next requests, and the token cache is reset so the reload
    // asks the simulator again.
    sim_.FailNext(sim::SimFault::Status(503), 10);
    TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    // A failed reload must keep the grids and their unsaved edits.
    w->LoadCatalogue();
    WaitIdle(*w);
    EXPECT_EQ(w->Grids().products.size(), before.products.size());
    EXPECT_EQ(Cell(grid, 0, "Barkod"), "8690000000302") << "an edit survives a failed reload";
    EXPECT_TRUE(w->findChild<QPushButton*>("btnUrun")->isEnabled());
    const QString log = w->findChild<QPlainTextEdit*>("mmoLog")->toPlainText();
    // The status code appears both in the log box and in the log file.
    EXPECT_TRUE(log.contains("503")) << log.toStdString();
    EXPECT_TRUE(LogText(*w).find("503") != std::string::npos);
}

TEST_P(MatchingWindowTest, SlowPlatformLeavesTheWindowResponsive) {
    // The platform holds its first answer until the test lets it go (a window that waited for
    // it on its own thread would stand still for the minute).
    sim_.FailNext(sim::SimFault::Delay(std::chrono::minutes(1)), 1);
    // The window is built without Open, because Open waits for the load to finish.
    auto w = std::make_unique<TfrmUrunEslestirme>(P(), Services());
    w->show();
    // The window is busy as soon as it is shown, since the load has started on the worker.
    EXPECT_TRUE(w->Busy());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    // Five timer ticks show the event loop ran while the first request was held; the wait allows
    // up to a minute for the request to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5 && sim_.RequestCount() > 0, 60000);
    EXPECT_TRUE(w->Busy()) << "the event loop runs while the platform answers";
    EXPECT_TRUE(w->findChild<QProgressBar*>("pBar")->isVisible());
    EXPECT_FALSE(w->findChild<QPushButton*>("btnImport")->isEnabled());
    w->reject();  // refused while the worker runs
    EXPECT_TRUE(w->isVisible());
    // EndDelays releases the held answer, so the load can finish.
    sim_.EndDelays();
    WaitIdle(*w);
    EXPECT_EQ(Grid(*w, "grdMain")->model()->rowCount(), 33);
    EXPECT_FALSE(w->findChild<QProgressBar*>("pBar")->isVisible());
}

TEST_P(MatchingWindowTest, SettingsPageWritesItsKeysAndNothingElse) {
    settings_.Write(keys::kAdisyonPrinter, "Eski Yazıcı");  // no longer installed
    settings_.Write(P().printKey, "1");
    auto w = Open(P());
    auto* printer = w->findChild<QComboBox*>("cbxAdisyonPrinter");
    // A printer that is not in the list selects index 0, the no-printer entry. The list holds that
    // entry and the two fake printers.
    EXPECT_EQ(printer->currentIndex(), 0);
    EXPECT_EQ(printer->itemText(0).toStdString(), std::string(keys::kNoTicketPrinter));
    EXPECT_EQ(printer->count(), 3);
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkPrint")->isChecked());
    // Only Getir Yemek's page has chkTest, and only Trendyol Yemek's page has the four id and key
    // fields.
    EXPECT_EQ(w->findChild<QCheckBox*>("chkTest") != nullptr, Getir());
    for (const char* trendyolOnly : {"edtRestaurantId", "edtSupplierId", "edtApiKey", "edtApiSecret"})
        EXPECT_EQ(w->findChild<QLineEdit*>(trendyolOnly) != nullptr, !Getir()) << trendyolOnly;

    // The settings file is read as a set of lines, so the comparison ignores line order.
    const auto fileLines = [&] {
        std::ifstream in(settings_.SettingsFile(), std::ios::binary);
        std::set<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.insert(l);
        return lines;
    };
    // The edits, then No: nothing is written.
    for (const auto& f : P().settingFields) {
        // Flags get checked and text fields get "yeni-" plus the field's object name, so each
        // stored value is known in advance.
        if (f.flag)
            w->findChild<QCheckBox*>(QString::fromStdString(f.objectName))->setChecked(true);
        else
            w->findChild<QLineEdit*>(QString::fromStdString(f.objectName))
                ->setText("yeni-" + QString::fromStdString(f.objectName));
    }
    w->findChild<QCheckBox*>("chkPrint")->setChecked(false);
    // Index 2 is the second fake printer, Kasa Yazıcısı.
    printer->setCurrentIndex(2);
    const auto before = fileLines();
    // The first save is refused, and the file must stay unchanged.
    dialogs_.confirmAnswers = {false};
    w->btnAyarKayitClick();
    EXPECT_TRUE(dialogs_.Saw("yesno", P().settingsQuestion));
    EXPECT_EQ(fileLines(), before);

    w->btnAyarKayitClick();
    WaitIdle(*w);
    const auto after = fileLines();
    std::set<std::string> changed;
    // A line missing from the old file marks a changed key, and the text before '=' is its name.
    for (const auto& l : after)
        if (!before.count(l)) changed.insert(l.substr(0, l.find('=')));
    // PRINT, ADISYONPRINTER and the profile's own keys must form exactly the changed set, so the
    // save writes nothing else.
    std::set<std::string> expected{"PRINT", "ADISYONPRINTER"};
    for (const auto& f : P().settingFields) expected.insert(std::string(f.key.key));
    EXPECT_EQ(changed, expected);
    for (const auto& f : P().settingFields)
        EXPECT_EQ(settings_.Read(f.key.section, f.key.key), f.flag ? "1" : "yeni-" + f.objectName)
            << f.objectName;
    EXPECT_EQ(settings_.Read(P().printKey.section, P().printKey.key), "0");
    EXPECT_EQ(settings_.Read(keys::kAdisyonPrinter), "Kasa Yazıcısı");
    EXPECT_TRUE(LogText(*w).find("Ayarlar Kaydedildi.") != std::string::npos);
    // After the save the window is back on its first tab.
    EXPECT_EQ(w->findChild<QTabWidget*>("pgMain")->currentIndex(), 0);
}

// Only a platform whose acceptance carries a preparation time offers it: the page shows what the
// file holds (the default for a value the platform would refuse) and saves a change with a line
// in the window's log.
TEST_P(MatchingWindowTest, PreparationTimeIsOfferedWhereTheAcceptanceCarriesIt) {
    // 200 is outside the range 10 to 90, so the page shows the default of 30.
    settings_.Write("TRENDYOLYEMEK", "HAZIRLIKSURESI", "200");
    auto w = Open(P());
    auto* spin = w->findChild<QSpinBox*>("spnHazirlikSuresi");
    if (Getir()) {
        EXPECT_EQ(spin, nullptr);
        return;
    }
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 30);
    EXPECT_EQ(spin->minimum(), 10);
    EXPECT_EQ(spin->maximum(), 90);

    spin->setValue(45);
    w->btnAyarKayitClick();
    WaitIdle(*w);
    EXPECT_EQ(settings_.Read("TRENDYOLYEMEK", "HAZIRLIKSURESI"), "45");
    EXPECT_NE(LogText(*w).find("Trendyol Yemek hazırlık süresi 30 dk'dan 45 dk'ya değiştirildi"),
              std::string::npos)
        << LogText(*w);
    // A new window reads the saved 45 back.
    EXPECT_EQ(Open(P())->findChild<QSpinBox*>("spnHazirlikSuresi")->value(), 45);
}

TEST_P(MatchingWindowTest, LogFileIsNamedByTheDayAndWrittenLineByLine) {
    // Each case gives a day and the file name suffix the window must use on that day.
    struct Case {
        int year, month, day;
        const char* suffix;
    } cases[] = {
        {2025, 3, 5, "050320_LOG.TXT"}, {2025, 12, 24, "241220_LOG.TXT"}, {2026, 1, 9, "090120_LOG.TXT"}};
    settings_.Write(P().settingFields[0].key, "");  // no platform call needed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        clock_.Set(UtcToTimePoint(EncodeDateTime(c.year, c.month, c.day, 14, 30, 5)));
        auto w = Open(P());
        w->AddLog("deneme satırı");
        EXPECT_EQ(w->LogFile().filename().string(), P().logPrefix + c.suffix);
        EXPECT_EQ(w->LogFile().parent_path().filename().string(), "LOGS");
        char stamp[32];
        // Each log line starts with a day.month.year and time stamp followed by an arrow, and ends
        // with CRLF.
        std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d 14:30:05 -> ", c.day, c.month, c.year);
        EXPECT_EQ(LogText(*w), std::string(stamp) + "deneme satırı\r\n");
        // A second window of the day shows the day's lines in its box.
        auto again = Open(P());
        EXPECT_EQ(again->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().toStdString(),
                  std::string(stamp) + "deneme satırı");
    }
}

// Runs every MatchingWindowTest case once per profile; Name gives each test name its platform
// suffix.
INSTANTIATE_TEST_SUITE_P(Matching, MatchingWindowTest,
                         ::testing::Values(&GetirYemekMatching(), &TrendyolYemekMatching()), Name);

}  // namespace
}  // namespace od::testing
