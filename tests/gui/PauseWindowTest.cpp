// Restaurant pauses on the board: each button's menu, the countdown on the desk's fake clock,
// the reopen and its failure, "Tümünü durdur", the start and the exit with a pause running.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <deque>
#include <fstream>
#include <map>
#include <optional>

#include "GuiFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/PreparationTime.h"
#include "desk/RestaurantPause.h"
#include "desk/TWavThread.h"
#include "desk/TfrmOnlineSiparisler.h"

namespace od::testing {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

struct PlatformCase {
    const char* name;
    StorePlatform platform;
    sim::SimPlatform sim;
    const char* button;
};
constexpr PlatformCase kPlatforms[] = {
    {"Getir", StorePlatform::GetirYemek, sim::SimPlatform::GetirYemek, "btnGetirDukkan"},
    {"YemekSepeti", StorePlatform::YemekSepeti, sim::SimPlatform::YemekSepeti, "btnYemekSepetiDukkan"},
    {"Trendyol", StorePlatform::TrendyolYemek, sim::SimPlatform::TrendyolYemek, "btnTrendyolDukkan"}};
// Getir Yemek's open/close call, and its refusal as staff read it.
constexpr const char* kGetirStatusPath = "/restaurants/RestaurantStatus";
constexpr const char* kRefusedInStaffWords = "Getir Yemek ile işlem yapılamadı";

class PauseWindowTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        QSettings().clear();
    }
    static QToolButton* Button(QWidget& w, const PlatformCase& c) {
        return w.findChild<QToolButton*>(c.button);
    }
    static QAction* Entry(TfrmOnlineSiparisler& w, StorePlatform p, const char* name) {
        return w.RestaurantMenu(p)->findChild<QAction*>(name);
    }
    // What the timer does each second, after the desk's clock moved on.
    void Pass(TfrmOnlineSiparisler& w, std::chrono::seconds by) {
        clock_.Advance(by);
        w.tmrPauseTimer();
    }
    std::map<StorePlatform, RestaurantPause> Kept() const { return RestaurantPauseStore(dir_).Read(); }
    void CloseAllOnSimulator() {
        for (const PlatformCase& c : kPlatforms) sim_.SetRestaurantOpen(c.sim, false);
    }
};

TEST_F(PauseWindowTest, APauseClosesTheRestaurantCountsDownAndReopensAtItsEnd) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    struct Case {
        const PlatformCase& platform;
        const char* entry;
        int minutes;
    } cases[] = {{kPlatforms[0], "mnuDurdur15", 15},
                 {kPlatforms[1], "mnuDurdur30", 30},
                 {kPlatforms[2], "mnuDurdur60", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform.name);
        const StorePlatform p = c.platform.platform;
        QToolButton* b = Button(w, c.platform);
        ASSERT_TRUE(sim_.RestaurantOpen(c.platform.sim));
        EXPECT_FALSE(Entry(w, p, "mnuSimdiAc")->isVisible()) << "an open restaurant has nothing to open";
        const TimePoint end = clock_.Now() + minutes(c.minutes);

        Entry(w, p, c.entry)->trigger();
        EXPECT_FALSE(sim_.RestaurantOpen(c.platform.sim));
        EXPECT_EQ(b->text(), QString("DURDU %1:00").arg(c.minutes));
        EXPECT_EQ(b->property("tag").toInt(), 0);
        EXPECT_EQ(Kept().at(p).until, end) << "the end is kept on disk";
        EXPECT_TRUE(Entry(w, p, "mnuSimdiAc")->isVisible());

        Pass(w, minutes(c.minutes - 13) + seconds(19));
        EXPECT_EQ(b->text(), "DURDU 12:41");
        Pass(w, seconds(1));
        EXPECT_EQ(b->text(), "DURDU 12:40") << "the second's tick counts down";
        EXPECT_FALSE(sim_.RestaurantOpen(c.platform.sim));

        Pass(w, minutes(12) + seconds(40));
        EXPECT_TRUE(sim_.RestaurantOpen(c.platform.sim)) << "opened at its end";
        EXPECT_EQ(b->text(), QString::fromUtf8("AÇIK"));
        EXPECT_EQ(b->property("tag").toInt(), 1);
        EXPECT_EQ(Kept().count(p), 0u);
    }
    EXPECT_TRUE(dialogs_.shown.empty()) << "a pause asks nothing: it ends by itself";
}

// In the program the keeper runs on the action worker's thread; the window only reads what
// each job handed back.
TEST_F(PauseWindowTest, OnItsOwnWorkerThePauseAndItsEndComeBackToTheWindow) {
    RenewBoard(true);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    QToolButton* b = Button(w, kPlatforms[2]);
    QTRY_VERIFY_WITH_TIMEOUT(b->text() == QString::fromUtf8("AÇIK"), 60000);
    Entry(w, StorePlatform::TrendyolYemek, "mnuDurdur45")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(b->text() == "DURDU 45:00", 60000);
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    Pass(w, minutes(45));
    QTRY_VERIFY_WITH_TIMEOUT(b->text() == QString::fromUtf8("AÇIK"), 60000);
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    EXPECT_EQ(b->property("tag").toInt(), 1);
    ASSERT_TRUE(actions_->WaitIdle(std::chrono::seconds(60)));
}

// A restaurant must never stay closed by accident: the button goes red and the alert sounds
// once; the retry a minute later opens it. Without a sound the title says it.
TEST_F(PauseWindowTest, AFailedReopenIsRedAndAlertsOnceUntilARetryOpensIt) {
    struct Case {
        const char* name;
        bool soundFile;
    } cases[] = {{"alert sound", true}, {"no alert sound file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "Uyari.wav");
        if (c.soundFile) std::ofstream(dir_ / "Uyari.wav") << "RIFF";
        RenewBoard();
        const std::size_t before = sound_.PlayCount();
        TfrmOnlineSiparisler w(*desk_);
        w.show();
        QToolButton* b = Button(w, kPlatforms[0]);
        Entry(w, StorePlatform::GetirYemek, "mnuDurdur15")->trigger();
        ASSERT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        // The end's reopen and the first retry are refused.
        sim_.FailPath(kGetirStatusPath, sim::SimFault::Status(500, "{}"), 2);

        Pass(w, minutes(15));
        EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        EXPECT_EQ(b->text(), QString::fromUtf8("AÇILAMADI"));
        EXPECT_TRUE(b->property("reopenFailing").toBool());
        EXPECT_TRUE(b->toolTip().contains(QString::fromUtf8("açılamadı"))) << b->toolTip().toStdString();
        EXPECT_TRUE(b->toolTip().contains(QString::fromUtf8(kRefusedInStaffWords)))
            << "the reason in staff words";
        board_->Alert().JoinAll();
        const std::size_t plays = sound_.PlayCount();
        EXPECT_EQ(plays - before, c.soundFile ? std::size_t{TWavThread::kRounds} : 0u);
        EXPECT_EQ(w.window()->windowTitle().contains(QString::fromUtf8("Getir Yemek AÇILAMADI")),
                  !c.soundFile);

        Pass(w, minutes(1));
        EXPECT_EQ(b->text(), QString::fromUtf8("AÇILAMADI")) << "the retry failed too";
        board_->Alert().JoinAll();
        EXPECT_EQ(sound_.PlayCount(), plays) << "the alert sounds once, not on every retry";

        Pass(w, minutes(1));
        EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        EXPECT_EQ(b->text(), QString::fromUtf8("AÇIK"));
        EXPECT_FALSE(b->property("reopenFailing").toBool());
        EXPECT_FALSE(w.window()->windowTitle().contains(QString::fromUtf8("AÇILAMADI")));
        EXPECT_TRUE(Kept().empty());
        EXPECT_TRUE(LogHas("Getir Yemek restoranı açıldı (yeniden denendi)"));
        board_->Alert().JoinAll();
        sim_.ClearFaults();
        CloseAllOnSimulator();
    }
}

// A paused or closed restaurant opens at once, by the menu or by a click on its button, with
// no question; closing without end asks first, as the button's closing does.
TEST_F(PauseWindowTest, OpeningNowAndClosingWithoutEnd) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    const PlatformCase& c = kPlatforms[1];
    QToolButton* b = Button(w, c);
    const std::string question = TfrmOnlineSiparisler::CloseRestaurantQuestion(c.platform);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<FakeDialogs::Shown> asked;
        bool openAfter;
        const char* text;
        bool kept;  // in the pauses' file: the start leaves it closed
    } steps[] = {
        {"paused", [&] { Entry(w, c.platform, "mnuDurdur45")->trigger(); }, {}, false, "DURDU 45:00", true},
        {"Şimdi aç", [&] { Entry(w, c.platform, "mnuSimdiAc")->trigger(); }, {}, true, "AÇIK", false},
        {"paused again",
         [&] { Entry(w, c.platform, "mnuDurdur30")->trigger(); },
         {},
         false,
         "DURDU 30:00",
         true},
        {"a click on the paused button",
         [&] { QTest::mouseClick(b, Qt::LeftButton); },
         {},
         true,
         "AÇIK",
         false},
        {"Kapat (süresiz), Hayır",
         [&] {
             dialogs_.confirmAnswers = {false};
             Entry(w, c.platform, "mnuKapat")->trigger();
         },
         {{"yesno", question}},
         true,
         "AÇIK",
         false},
        {"Kapat (süresiz), Evet",
         [&] {
             dialogs_.confirmAnswers = {true};
             Entry(w, c.platform, "mnuKapat")->trigger();
         },
         {{"yesno", question}},
         false,
         "KAPALI",
         true},
        {"Şimdi aç after closing without end",
         [&] { Entry(w, c.platform, "mnuSimdiAc")->trigger(); },
         {},
         true,
         "AÇIK",
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        dialogs_.shown.clear();
        s.act();
        EXPECT_EQ(dialogs_.shown, s.asked);
        EXPECT_EQ(sim_.RestaurantOpen(c.sim), s.openAfter);
        EXPECT_EQ(b->text(), QString::fromUtf8(s.text));
        EXPECT_EQ(Kept().count(c.platform), s.kept ? 1u : 0u);
        Pass(w, minutes(2));  // nothing ends meanwhile
        EXPECT_EQ(sim_.RestaurantOpen(c.sim), s.openAfter);
    }
    EXPECT_EQ(Kept().size(), 0u);
}

// The platform refuses the closing: staff read why, and nothing is paused.
TEST_F(PauseWindowTest, ARefusedPauseSaysWhyAndPausesNothing) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    sim_.FailPath(kGetirStatusPath, sim::SimFault::Status(500, "{}"), 1);
    Entry(w, StorePlatform::GetirYemek, "mnuDurdur15")->trigger();
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
    EXPECT_EQ(Button(w, kPlatforms[0])->text(), QString::fromUtf8("AÇIK"));
    EXPECT_TRUE(Kept().empty());
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "error");
    EXPECT_NE(dialogs_.shown[0].text.find(kRefusedInStaffWords), std::string::npos) << dialogs_.shown[0].text;
}

// deskctl pause on the desk's folder while the window runs: the next check shows it and the
// window opens the restaurant at its end.
TEST_F(PauseWindowTest, APauseMadeByAnotherProgramIsFollowed) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    const PlatformCase& c = kPlatforms[1];
    QToolButton* b = Button(w, c);
    ASSERT_EQ(b->property("tag").toInt(), 1);
    RestaurantPauseKeeper other(dir_, clock_, log_, [&](StorePlatform, bool open) {
        sim_.SetRestaurantOpen(c.sim, open);
        return std::string("OK");
    });
    ASSERT_EQ(other.Pause(c.platform, minutes(20)), "OK");
    Pass(w, TfrmOnlineSiparisler::kPauseCheckEvery);
    EXPECT_EQ(b->text(), "DURDU 19:55");
    EXPECT_EQ(b->property("tag").toInt(), 0) << "closed on the platform";
    Pass(w, minutes(20));
    EXPECT_TRUE(sim_.RestaurantOpen(c.sim));
    EXPECT_EQ(b->text(), QString::fromUtf8("AÇIK"));
}

// The preparation time is offered only where the platform's acceptance carries it; a choice
// is saved for the next acceptance and the menu shows it.
TEST_F(PauseWindowTest, ThePreparationTimeIsOnTheMenuOfThePlatformThatSendsIt) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    for (const PlatformCase& c : kPlatforms) {
        SCOPED_TRACE(c.name);
        auto* prep = w.RestaurantMenu(c.platform)->findChild<QMenu*>("mnuHazirlik");
        ASSERT_EQ(prep != nullptr, TakesPreparationTime(c.platform));
        if (!prep) continue;
        EXPECT_EQ(prep->title(), QString::fromUtf8("Hazırlık süresi: 30 dk"));
        prep->findChild<QAction*>("mnuHazirlik45")->trigger();
        EXPECT_EQ(PreparationMinutes(settings_, c.platform), 45);
        EXPECT_EQ(prep->title(), QString::fromUtf8("Hazırlık süresi: 45 dk"));
        EXPECT_TRUE(prep->findChild<QAction*>("mnuHazirlik45")->isChecked());
        EXPECT_FALSE(prep->findChild<QAction*>("mnuHazirlik30")->isChecked());
        EXPECT_TRUE(LogHas("hazırlık süresi 30 dk'dan 45 dk'ya değiştirildi"));
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

// The window's start opens every restaurant but a paused one; a pause whose end passed while
// the desk was off opens at start and says so in the log.
TEST_F(PauseWindowTest, TheStartLeavesAPausedRestaurantClosed) {
    const TimePoint now = clock_.Now();
    struct Case {
        const char* name;
        std::optional<TimePoint> until;
        bool openAfter;
        const char* text;
    } cases[] = {{"pause running", now + minutes(10), false, "DURDU 10:00"},
                 {"end passed while the desk was off", now - minutes(5), true, "AÇIK"},
                 {"closed without end", std::nullopt, false, "KAPALI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllOnSimulator();
        RenewBoard();
        {
            std::lock_guard lock(logMutex_);
            logLines_.clear();
        }
        RestaurantPauseStore(dir_).Set(StorePlatform::TrendyolYemek, RestaurantPause{c.until});
        TfrmOnlineSiparisler w(*desk_);
        w.show();
        EXPECT_EQ(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek), c.openAfter);
        EXPECT_EQ(Button(w, kPlatforms[2])->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek)) << "the others open as ever";
        EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti));
        EXPECT_EQ(LogHas("Trendyol Yemek restoranı açıldı (süre program kapalıyken doldu)"), c.openAfter);
        RestaurantPauseStore(dir_).Clear(StorePlatform::TrendyolYemek);
    }
}

class PauseMainWindowTest : public PauseWindowTest {
protected:
    void SetUp() override {
        PauseWindowTest::SetUp();
        shell_ = std::make_unique<MainShell>(settings_, conn_, os_, dialogs_);
    }
    std::unique_ptr<MainShell> shell_;
};

TEST_F(PauseMainWindowTest, TumunuDurdurPausesEveryPlatformUntilItsEnd) {
    TfrmMain w(*desk_, *shell_);
    w.show();
    w.btnSiparisClick();
    ASSERT_NE(w.Board(), nullptr);
    auto* menu = w.findChild<QPushButton*>("btnTumunuDurdur")->menu();
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>("mnuTumunuDurdur30")->trigger();
    for (const PlatformCase& c : kPlatforms) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sim_.RestaurantOpen(c.sim));
        EXPECT_EQ(Button(*w.Board(), c)->text(), "DURDU 30:00");
    }
    EXPECT_EQ(Kept().size(), 3u);
    Pass(*w.Board(), minutes(30));
    for (const PlatformCase& c : kPlatforms) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sim_.RestaurantOpen(c.sim));
        EXPECT_EQ(Button(*w.Board(), c)->text(), QString::fromUtf8("AÇIK"));
    }
    EXPECT_TRUE(dialogs_.shown.empty());
}

// Closing the desk with a pause running: Evet leaves it closed with its end kept (the next
// start opens it on time), the open ones asked about as ever; Hayır closes every restaurant
// and the next start opens them all.
TEST_F(PauseMainWindowTest, ClosingWithAPauseAsksWhetherItStaysClosed) {
    struct Case {
        const char* name;
        std::deque<bool> answers;  // Kapat?, kept closed?, the others closed?
        std::size_t asked;
        bool othersOpenAfter;
        bool kept;
    } cases[] = {{"kept, others closed", {true, true, true}, 3, false, true},
                 {"kept, others left open", {true, true, false}, 3, true, true},
                 {"Hayır: every restaurant closed", {true, false}, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllOnSimulator();
        RenewBoard();
        TfrmMain w(*desk_, *shell_);
        w.show();
        w.btnSiparisClick();
        ASSERT_NE(w.Board(), nullptr);
        w.Board()->PauseRestaurant(StorePlatform::GetirYemek, minutes(15));
        const TimePoint end = clock_.Now() + minutes(15);
        dialogs_.shown.clear();
        dialogs_.confirmAnswers = c.answers;
        EXPECT_TRUE(w.close());
        ASSERT_EQ(dialogs_.shown.size(), c.asked);
        EXPECT_EQ(dialogs_.shown[1], (FakeDialogs::Shown{"yesno", MainShell::kKeepPausedQuestion}));
        if (c.asked > 2) {
            EXPECT_EQ(dialogs_.shown[2], (FakeDialogs::Shown{"yesno", MainShell::kCloseRestaurantsQuestion}));
        }
        EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        EXPECT_EQ(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti), c.othersOpenAfter);
        EXPECT_EQ(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek), c.othersOpenAfter);
        const auto kept = Kept();
        EXPECT_EQ(kept.count(StorePlatform::GetirYemek), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(kept.at(StorePlatform::GetirYemek).until, end);
        }
        RestaurantPauseStore(dir_).Clear(StorePlatform::GetirYemek);
    }
}

}  // namespace
}  // namespace od::testing
