// The desk never waits on the staff's behalf: the polls keep their ten-second beat whatever
// windows open and close, a state change the platform does not answer can be given up, and
// closing the desk goes on polling until its last question is answered.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "GuiFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"

namespace od::testing {
namespace {

using std::chrono::seconds;

class SteadyDeskTest : public GuiFixture {};

// On the fake clock: the first poll runs as the board opens; whatever happens between two polls,
// the next one is due ten seconds after the previous one started, and then it runs.
TEST_F(SteadyDeskTest, OpeningAndClosingWindowsNeverMovesTheNextPoll) {
    const std::string waiting = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
    const TimePoint opened = clock_.Now();
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    ASSERT_EQ(w.NextPoll(0), opened + PollSchedule::kPeriod) << "the first poll ran at start";
    EXPECT_EQ(NewestOrder(kPlatformGetirYemek).second, waiting) << "and stored what was waiting";

    auto* grid = w.findChild<QTreeView*>("grdSiparis");
    auto openOrder = [&w, grid](const std::function<void(TfrmOnlineSiparisDetayi&)>& whileOpen) {
        grid->setCurrentIndex(grid->model()->index(0, 1));
        OnNextModal<TfrmOnlineSiparisDetayi>([whileOpen](TfrmOnlineSiparisDetayi& d) {
            whileOpen(d);
            d.reject();
        });
        w.findChild<QAction*>("mnuSiparisDetay")->trigger();
    };
    struct Case {
        const char* name;
        std::function<void()> between;
    } cases[] = {
        {"an order window opened and closed", [&] { openOrder([](TfrmOnlineSiparisDetayi&) {}); }},
        {"an order window opened and closed twice",
         [&] {
             openOrder([](TfrmOnlineSiparisDetayi&) {});
             clock_.Advance(seconds(2));
             openOrder([](TfrmOnlineSiparisDetayi&) {});
         }},
        {"a state filter clicked",
         [&] { QTest::mouseClick(w.findChild<QCheckBox*>("chk3"), Qt::LeftButton); }},
        {"the timer woken early", [&] { w.tmrRefreshTimer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = w.NextPoll(0);
        ASSERT_TRUE(before);
        const TimePoint started = *before - PollSchedule::kPeriod;
        clock_.Set(started + seconds(3));
        c.between();
        EXPECT_EQ(w.NextPoll(0), before) << "nothing but a poll's start moves the next one";
        EXPECT_TRUE(w.RefreshTimer()->isActive());

        const std::string order = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
        clock_.Set(*before);
        w.tmrRefreshTimer();
        EXPECT_EQ(NewestOrder(kPlatformGetirYemek).second, order) << "the poll ran when it was due";
        EXPECT_EQ(w.NextPoll(0), *before + PollSchedule::kPeriod);
    }
}

class SteadyThreadedDeskTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        RenewBoard(/*ownThreads=*/true);
    }
    void TearDown() override {
        sim_.ClearFaults();
        sim_.EndDelays();
        GuiFixture::TearDown();
    }
};

// A platform that does not answer a state change (or the cancel reasons): after a few seconds
// "VAZGEÇ" appears; giving up aborts the exchange, frees the window, leaves the state as stored
// and says what may have happened and how to check.
TEST_F(SteadyThreadedDeskTest, AWaitThePlatformDoesNotAnswerCanBeGivenUp) {
    struct Case {
        const char* button;
        int storedState;
        bool stateChange;    // otherwise the cancel reasons are asked for
        const char* notice;  // part of what the window says then
    } cases[] = {{"btnHazir", 0, true, "almış da olabilir, almamış da"},
                 {"btnTeslim", 1, true, "kontrol edin"},
                 {"btnIptal", 1, false, "iptal nedenleri alınamadı"}};
    StoreOrders(1);
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        SetState(id, c.storedState);
        TfrmOnlineSiparisDetayi d(*desk_, id, orderId, false);
        d.show();
        const QString shownState = d.findChild<QLineEdit*>("edtDurum")->text();
        auto* vazgec = d.findChild<QPushButton*>("btnVazgec");
        auto* kapat = d.findChild<QPushButton*>("btnClose");
        ASSERT_NE(vazgec, nullptr);
        EXPECT_FALSE(vazgec->isVisible());
        sim_.FailNext(sim::SimFault::Delay(std::chrono::minutes(10)), 1000);

        QTest::mouseClick(d.findChild<QPushButton*>(c.button), Qt::LeftButton);
        ASSERT_TRUE(d.Working());
        EXPECT_FALSE(vazgec->isVisible()) << "most answers come within the first seconds";
        d.tmrVazgecTimer();
        ASSERT_TRUE(vazgec->isVisible());
        EXPECT_FALSE(kapat->isEnabled());

        QTest::mouseClick(vazgec, Qt::LeftButton);
        EXPECT_FALSE(d.Working());
        EXPECT_FALSE(vazgec->isVisible());
        EXPECT_TRUE(kapat->isEnabled());
        const QString notice = d.findChild<QLabel*>("lblHata")->text();
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.notice))) << notice.toStdString();
        EXPECT_EQ(d.findChild<QLineEdit*>("edtDurum")->text(), shownState);

        // The exchange ends at once instead of waiting for the platform (a state change's failure
        // is logged when its answer comes back); nothing was recorded, nothing more is shown.
        QTRY_VERIFY_WITH_TIMEOUT(!actions_->Busy(), 60000);
        if (c.stateChange) QTRY_VERIFY_WITH_TIMEOUT(LogHas(SystemHttpTransport::kGivenUp), 60000);
        EXPECT_EQ(StoredState(id), c.storedState);
        EXPECT_EQ(d.findChild<QLineEdit*>("edtDurum")->text(), shownState);
        EXPECT_EQ(d.findChild<QLabel*>("lblHata")->text(), notice);
        EXPECT_FALSE(d.findChild<QWidget*>("pnlCancel")->isVisible());
        d.reject();
        EXPECT_FALSE(d.isVisible());
        sim_.ClearFaults();
        sim_.EndDelays();
    }
}

// Between "Kapat" and the question whether to close the restaurants, the desk still polls and
// accepts: the restaurants are open and orders keep coming.
TEST_F(SteadyThreadedDeskTest, ClosingPollsAndAcceptsUntilTheLastQuestionIsAnswered) {
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.show();
    main.btnSiparisClick();
    ASSERT_NE(main.Board(), nullptr);
    TfrmOnlineSiparisler& board = *main.Board();
    QTRY_VERIFY_WITH_TIMEOUT(!board.TickRunning() && !board.RestaurantBusy(StorePlatform::GetirYemek) &&
                                 !board.RestaurantBusy(StorePlatform::YemekSepeti) &&
                                 !board.RestaurantBusy(StorePlatform::TrendyolYemek),
                             60000);

    bool asked = false;
    std::string order;
    dialogs_.whileShown = [&](const FakeDialogs::Shown& box) {
        if (box.text != MainShell::kCloseRestaurantsQuestion) return;
        asked = true;
        order = sim_.GenerateOrder(sim::SimPlatform::GetirYemek);
        clock_.Advance(std::chrono::minutes(1));
        board.tmrRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!board.TickRunning(), 60000);
    };
    dialogs_.confirmAnswers = {true, false};
    EXPECT_TRUE(main.close());
    dialogs_.whileShown = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_EQ(NewestOrder(kPlatformGetirYemek).second, order) << "fetched, accepted and stored meanwhile";
    EXPECT_FALSE(LogHas(SystemHttpTransport::kAborted));
    for (StorePlatform p : kStorePlatforms) EXPECT_FALSE(board_->Health(p).failing) << static_cast<int>(p);
}

}  // namespace
}  // namespace od::testing
