// Pictures of the settings hub and both matching windows for the README: run with
// ORDERDESK_SCREENSHOTS=<folder>; skipped otherwise.
#include <QCheckBox>
#include <QTabWidget>

#include "MatchingWindowFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "matching/SettingsHub.h"
#include "settings/TfrmYemekSepetiSettings.h"
#include "tests/gui/ScreenPicture.h"

namespace od::testing {
namespace {

class MatchingScreenshotTest : public MatchingWindowFixture {};

TEST_F(MatchingScreenshotTest, HubAndBothMatchingWindowsWithSuggestions) {
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the pictures";
    const fs::path folder(out);
    fs::create_directories(folder);
    // The desk behind each window, as on a 1366 x 768 screen.
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.show();
    main.btnSiparisClick();
    const auto save = [&](QWidget& w, const char* name) {
        QTest::qWait(150);
        w.grab().save(QString::fromStdString((folder / name).string()));
        OnSmallestScreen(&main, &w).save(
            QString::fromStdString((folder / ("screen-" + std::string(name))).string()));
    };

    TfrmSettings hub(SettingsHubOpeners(Services()));
    hub.show();
    save(hub, "settings-hub.png");
    hub.accept();

    // Getir Yemek: the products, the unmatched ones with their suggestions.
    auto getir = Open(GetirYemekMatching());
    auto* grid = Grid(*getir, "grdMain");
    grid->scrollTo(grid->model()->index(RowWhere(grid, "StokAdi", "Izgara Köfte"), 0),
                   QAbstractItemView::PositionAtTop);
    grid->selectRow(RowWhere(grid, "StokAdi", "Izgara Köfte"));
    save(*getir, "matching-getir.png");

    // Trendyol Yemek: the options still unmatched, with their suggested features.
    auto trendyol = Open(TrendyolYemekMatching());
    trendyol->findChild<QTabWidget*>("pgMain")->setCurrentIndex(1);
    trendyol->findChild<QCheckBox*>("chkOzellikEslesmeyen")->setChecked(true);
    save(*trendyol, "matching-trendyol.png");

    TfrmYemekSepetiSettings yemekSepeti(settings_, printers_, dialogs_);
    yemekSepeti.show();
    save(yemekSepeti, "settings-yemeksepeti.png");
    main.Board()->RefreshTimer()->stop();
}

}  // namespace
}  // namespace od::testing
