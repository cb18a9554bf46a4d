// Pictures of the desk for the README: run with ORDERDESK_SCREENSHOTS=<folder>; skipped otherwise.
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>

#include "GuiFixture.h"
#include "ScreenPicture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"

namespace od::testing {
namespace {

class ScreenshotTest : public GuiFixture {};

TEST_F(ScreenshotTest, MainWindowDetailAndCancelPanel) {
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the pictures";
    const fs::path folder(out);
    fs::create_directories(folder);

    StoreOrders(2);
    // A board as the day goes: some orders moved on.
    const auto [getirId, getirOrder] = NewestOrder(kPlatformGetirYemek);
    SetState(NewestOrder(kPlatformTrendyolYemek).first, 2);
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET KURYEADI = 'Ahmet Demir' WHERE ORDERSTATE = 2");
    log_.Log("Getir Yemek Sipariş Alımında Hata : örnek bağlantı hatası");

    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    QTRY_VERIFY_WITH_TIMEOUT(main.Board() != nullptr, 3000);
    QTest::qWait(200);
    // The focused order keeps its state colour and is framed.
    auto* grid = main.Board()->findChild<QTreeView*>("grdSiparis");
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QTest::qWait(50);
    main.grab().save(QString::fromStdString((folder / "board.png").string()));
    OnSmallestScreen(&main, nullptr).save(QString::fromStdString((folder / "screen-board.png").string()));
    main.setGeometry(0, 0, 1366, 768);
    // The same board grouped by state, each group with its footer.
    main.Board()->GroupBy(3);
    QTest::qWait(100);
    main.grab().save(QString::fromStdString((folder / "board-grouped.png").string()));
    main.Board()->GroupBy(-1);
    // Trendyol Yemek failing for a while: its button says since when, the log shows it in red.
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages",
                  sim::SimFault::Status(503, R"({"message":"servis geçici olarak kullanılamıyor"})"));
    for (int tick = 0; tick < 2; ++tick) {
        clock_.Advance(std::chrono::minutes(3));
        main.Board()->tmrRefreshTimer();
    }
    QTest::qWait(100);
    main.grab().save(QString::fromStdString((folder / "board-failing.png").string()));
    sim_.ClearFaults();
    // The platform cancelled an order on its way: the banner stays until staff acknowledge it.
    sim_.CancelTrendyolPackage(NewestOrder(kPlatformTrendyolYemek).second, 604);
    clock_.Advance(std::chrono::minutes(1));
    main.Board()->tmrRefreshTimer();
    QTest::qWait(100);
    main.grab().save(QString::fromStdString((folder / "board-cancelled.png").string()));

    TfrmOnlineSiparisDetayi detail(*desk_, getirId, getirOrder, false);
    detail.show();
    QTest::qWait(200);
    detail.grab().save(QString::fromStdString((folder / "detail.png").string()));
    QTest::mouseClick(detail.findChild<QPushButton*>("btnIptal"), Qt::LeftButton);
    QTest::qWait(200);
    detail.grab().save(QString::fromStdString((folder / "cancel.png").string()));
    // A refused cancellation: the reason is said inside the window, which stays open.
    auto* reasons = detail.findChild<QTableWidget*>("grdCancel");
    reasons->selectRow(0);
    sim_.FailNext(sim::SimFault::Status(500, R"({"message":"Sipariş yola çıktığı için iptal edilemez"})"),
                  10);
    QTest::mouseClick(detail.findChild<QPushButton*>("sBitBtn2"), Qt::LeftButton);
    QTest::qWait(100);
    detail.grab().save(QString::fromStdString((folder / "detail-refused.png").string()));
    sim_.ClearFaults();
    detail.reject();
}

// A busy evening: Getir Yemek paused with 12:41 left, Yemek Sepeti's reopen refused; and
// Trendyol Yemek's button menu.
TEST_F(ScreenshotTest, BoardWithPausedRestaurants) {
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the pictures";
    const fs::path folder(out);
    fs::create_directories(folder);

    StoreOrders(2);
    // Every platform with a product of no printer group: the header with all three counts.
    conn_.Execute("INSERT INTO TBL_SIPARIS_PLATFORM_DETAY (BELGEID, PRODUCTID, NAME) VALUES (?, '9901', ?)",
                  {DbValue::Text(NewestOrder(kPlatformGetirYemek).first), DbValue::Text("Şalgam Suyu")});
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    QTRY_VERIFY_WITH_TIMEOUT(main.Board() != nullptr, 3000);
    TfrmOnlineSiparisler& board = *main.Board();
    board.PauseRestaurant(StorePlatform::GetirYemek, std::chrono::minutes(15));
    board.PauseRestaurant(StorePlatform::YemekSepeti, std::chrono::minutes(1));
    sim_.FailPath("/YemekSepeti/RestaurantsStatusUpdate", sim::SimFault::Status(503, "{}"));
    clock_.Advance(std::chrono::minutes(2) + std::chrono::seconds(19));
    board.tmrPauseTimer();
    QTest::qWait(200);
    OnSmallestScreen(&main, nullptr)
        .save(QString::fromStdString((folder / "screen-board-paused.png").string()));

    // The menu is a window of its own: drawn where it opens, under the button.
    main.setGeometry(0, 0, 1366, 768);
    QTest::qWait(100);
    auto* button = board.findChild<QToolButton*>("btnGetirDukkan");
    QMenu* menu = board.RestaurantMenu(StorePlatform::TrendyolYemek);
    auto* trendyol = board.findChild<QToolButton*>("btnTrendyolDukkan");
    menu->popup(trendyol->mapToGlobal(QPoint(0, trendyol->height())));
    QTest::qWait(200);
    QImage shot = main.grab().toImage();
    {
        QPainter p(&shot);
        const QPixmap drawn = menu->grab();
        const QPoint at = main.mapFromGlobal(trendyol->mapToGlobal(QPoint(0, trendyol->height())));
        p.drawPixmap(std::min(at.x(), shot.width() - drawn.width()), at.y(), drawn);
    }
    menu->hide();
    // The header's right end with the menu under the button.
    shot.copy(QRect(shot.width() - 640, 0, 640, 200))
        .save(QString::fromStdString((folder / "board-pause-menu.png").string()));
    EXPECT_EQ(button->text(), "DURDU 12:41");
    sim_.ClearFaults();
}

}  // namespace
}  // namespace od::testing
