// The desk on its real worker threads against a simulator that takes its time: the windows
// keep answering while the tick and the staff's platform calls wait for the platforms.
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "GuiFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/DeskWorker.h"
#include "desk/OrderListModel.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "integration/OrderJournal.h"

namespace od::testing {
namespace {

class ResponsiveDeskTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        RenewBoard(/*ownThreads=*/true);
    }
    // Waits until the board's start (journal, list, restaurants) is over.
    static void WaitUntilSettled(TfrmOnlineSiparisler& w) {
        QTRY_VERIFY_WITH_TIMEOUT(!w.TickRunning() && !w.RestaurantBusy(StorePlatform::GetirYemek) &&
                                     !w.RestaurantBusy(StorePlatform::YemekSepeti) &&
                                     !w.RestaurantBusy(StorePlatform::TrendyolYemek),
                                 20000);
    }
};

// The longest wait between two turns of the event loop while `busy` holds.
struct StallProbe {
    QTimer timer;
    QElapsedTimer since;
    qint64 worst = 0;
    int turns = 0;
    StallProbe() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worst = std::max(worst, since.restart());
            ++turns;
        });
        since.start();
        timer.start();
    }
};

TEST_F(ResponsiveDeskTest, TheBoardAnswersWhileATickWaitsForASlowPlatform) {
    StoreOrders(1);
    TfrmOnlineSiparisler w(*desk_);
    w.resize(1200, 700);
    w.show();
    WaitUntilSettled(w);
    const int listedBefore = w.findChild<QTreeView*>("grdSiparis")->model()->rowCount();

    sim_.GenerateOrders(1);
    clock_.Advance(std::chrono::minutes(1));
    sim_.FailNext(sim::SimFault::Delay(std::chrono::milliseconds(1500)), 1000);  // every reply late
    StallProbe probe;
    w.tmrRefreshTimer();
    ASSERT_TRUE(w.TickRunning());

    // A filter and an order, while the tick waits for the platforms.
    auto* grid = w.findChild<QTreeView*>("grdSiparis");
    QTest::mouseClick(w.findChild<QCheckBox*>("chk3"), Qt::LeftButton);
    EXPECT_TRUE(board_->stateFilter[3]);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QString focused = w.FocusedId();
    std::string shownId;
    OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
        shownId = d.Detail().SiparisID;
        d.reject();
    });
    w.findChild<QAction*>("mnuSiparisDetay")->trigger();
    EXPECT_EQ(shownId, focused.toStdString());
    EXPECT_TRUE(w.TickRunning()) << "all of that happened while the tick was still waiting";
    EXPECT_GT(probe.turns, 0);

    QTRY_VERIFY_WITH_TIMEOUT(!w.TickRunning(), 60000);
    EXPECT_GT(grid->model()->rowCount(), listedBefore) << "the tick's new orders are listed";
    EXPECT_TRUE(w.RefreshTimer()->isActive());
    RecordProperty("worst_event_loop_stall_ms", static_cast<int>(probe.worst));
}

TEST_F(ResponsiveDeskTest, AStateChangeWaitingForThePlatformHoldsTheButtonsUntilItsAnswer) {
    StoreOrders(1);
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    SetState(id, 0);
    TfrmOnlineSiparisDetayi d(*desk_, id, orderId, false);
    d.show();
    auto* hazir = d.findChild<QPushButton*>("btnHazir");
    auto* teslim = d.findChild<QPushButton*>("btnTeslim");
    const QString caption = hazir->text();
    sim_.TakeEvents();
    sim_.FailNext(sim::SimFault::Delay(std::chrono::milliseconds(1500)), 1000);

    QTest::mouseClick(hazir, Qt::LeftButton);
    ASSERT_TRUE(d.Working());
    EXPECT_FALSE(hazir->isEnabled());
    EXPECT_FALSE(teslim->isEnabled());
    EXPECT_NE(hazir->text(), caption) << "the pressed button says it is working";
    QTest::mouseClick(hazir, Qt::LeftButton);  // a second press sends nothing
    d.reject();
    EXPECT_TRUE(d.isVisible()) << "the window waits for the answer";

    QTRY_VERIFY_WITH_TIMEOUT(!d.Working(), 60000);
    EXPECT_EQ(d.findChild<QLineEdit*>("edtDurum")->text(), "HAZIRLANIYOR");
    EXPECT_EQ(StoredState(id), 1);
    EXPECT_TRUE(hazir->isEnabled());
    EXPECT_EQ(hazir->text(), caption);
    int changes = 0;
    for (const auto& e : sim_.TakeEvents())
        if (e.about == sim::SimEvent::About::Order && e.orderId == orderId) ++changes;
    EXPECT_EQ(changes, 1) << "one press, one state change";
}

TEST_F(ResponsiveDeskTest, ARestaurantButtonWaitsForItsPlatformWithoutHoldingTheBoard) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    WaitUntilSettled(w);
    auto* getir = w.findChild<QToolButton*>("btnGetirDukkan");
    ASSERT_EQ(getir->property("tag").toInt(), 1);
    sim_.FailNext(sim::SimFault::Delay(std::chrono::milliseconds(1500)), 1000);
    QTest::mouseClick(getir, Qt::LeftButton);
    EXPECT_TRUE(w.RestaurantBusy(StorePlatform::GetirYemek));
    EXPECT_FALSE(getir->isEnabled());
    EXPECT_EQ(getir->text(), "...");
    QTRY_VERIFY_WITH_TIMEOUT(!w.RestaurantBusy(StorePlatform::GetirYemek), 60000);
    EXPECT_EQ(getir->property("tag").toInt(), 0);
    EXPECT_EQ(getir->text(), "KAPALI");
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
}

// A new order's kitchen tickets print by themselves: the tick on its worker stores the order,
// notes the tickets as owed and hands them back; the order window prints them on the
// windows' thread.
TEST_F(ResponsiveDeskTest, ANewOrdersKitchenTicketsPrintThroughTheTickWorker) {
    settings_.Write("GETIRYEMEK", "PRINT", "1");
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    WaitUntilSettled(w);
    const std::string order = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();
    ASSERT_TRUE(w.TickRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!w.TickRunning(), 60000);
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    ASSERT_EQ(orderId, order) << "the tick stored the order";
    EXPECT_EQ(printer_.calls, std::vector<std::string>{"auto kitchen " + id});
    EXPECT_TRUE(OrderJournal(dir_).HasPrintNote(std::stoi(id))) << "owed until the printer clears the note";
}

// A restaurant whose opening is still under way when the desk closes may be open on the
// platform already: closing waits for the request and closes that restaurant with the others.
TEST_F(ResponsiveDeskTest, ClosingAlsoClosesARestaurantWhoseOpeningIsUnderWay) {
    // Trendyol Yemek opens the restaurant, and its answer never comes.
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/restaurants/" +
                      sim_.Credentials().trendyolStoreId + "/status",
                  sim::SimFault::AfterProcessing(sim::SimFault::Hang(std::chrono::minutes(5))), 1);
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.show();
    main.btnSiparisClick();
    ASSERT_NE(main.Board(), nullptr);
    TfrmOnlineSiparisler& board = *main.Board();
    QTRY_VERIFY_WITH_TIMEOUT(!board.RestaurantBusy(StorePlatform::GetirYemek) &&
                                 !board.RestaurantBusy(StorePlatform::YemekSepeti) &&
                                 sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek),
                             60000);
    ASSERT_TRUE(board.RestaurantBusy(StorePlatform::TrendyolYemek)) << "its answer has not come";

    dialogs_.confirmAnswers = {true, true};
    EXPECT_TRUE(main.close());
    for (auto p :
         {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
        EXPECT_FALSE(sim_.RestaurantOpen(p)) << static_cast<int>(p);
}

// Closing aborts what the workers are waiting for instead of waiting for the time-outs; an
// order whose acceptance was cut stays in the journal, nothing half-written in the database.
TEST_F(ResponsiveDeskTest, AbortEndsAHangingTickAtOnceAndLeavesNothingHalfWritten) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    WaitUntilSettled(w);
    const std::string order = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    sim_.FailPath("/restaurants/OrderReceived", sim::SimFault::Hang(std::chrono::minutes(5)));
    sim_.FailPath("/restaurants/OrderStatus", sim::SimFault::Hang(std::chrono::minutes(5)));
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();
    ASSERT_TRUE(w.TickRunning());
    // The tick is now waiting for the acceptance.
    QTRY_VERIFY_WITH_TIMEOUT(!sim_.RequestsTo("/restaurants/OrderReceived").empty() ||
                                 !sim_.RequestsTo("/restaurants/OrderStatus").empty(),
                             60000);
    ticker_->Abort();
    QTRY_VERIFY_WITH_TIMEOUT(!w.TickRunning(), 10000);  // not the five minutes of the hang
    EXPECT_TRUE(LogHas(SystemHttpTransport::kAborted));
    const ResultSet rows =
        conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = ?", {DbValue::Text(order)});
    EXPECT_EQ(rows.RowCount(), 0u) << "an order not accepted is not stored";
    EXPECT_FALSE(OrderJournal(dir_).Entries().empty()) << "it waits in the journal for the next start";
}

}  // namespace
}  // namespace od::testing
