// The order board window over stored simulator orders; the main window around it.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include "GuiFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/DeskLook.h"
#include "desk/OrderListModel.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"

namespace od::testing {
namespace {

class BoardWindowTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        QSettings().clear();
    }
    static QTableView* Grid(QWidget& w) { return w.findChild<QTableView*>("grdSiparis"); }
    static int Column(const char* field) {
        const auto& cols = OrderListModel::Columns();
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (std::string(cols[i].field) == field) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> ListedIds(QWidget& w) {
        std::vector<std::string> ids;
        auto* m = Grid(w)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids.push_back(m->index(r, 0).data(OrderListModel::kIdRole).toString().toStdString());
        return ids;
    }
    int CountInStates(const std::string& states) {
        return static_cast<int>(
            conn_
                .Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERSTATE IN (" + states +
                       ")")
                .Value(0, "N")
                .AsInt());
    }
};

TEST_F(BoardWindowTest, ListsFiltersAndColoursTheOrders) {
    StoreOrders(2);
    const auto [deliveredId, unused] = NewestOrder(kPlatformGetirYemek);
    SetState(deliveredId, 3);
    TfrmOnlineSiparisler w(*desk_);
    w.show();

    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2"));
    auto ids = ListedIds(w);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), deliveredId), 0);

    QTest::mouseClick(w.findChild<QCheckBox*>("chk3"), Qt::LeftButton);
    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2,3"));
    ids = ListedIds(w);
    const auto it = std::find(ids.begin(), ids.end(), deliveredId);
    ASSERT_NE(it, ids.end());
    const int row = static_cast<int>(it - ids.begin());
    const QModelIndex state = Grid(w)->model()->index(row, Column("STATEDESCRIPTION"));
    EXPECT_EQ(state.data().toString(), "TESLİM EDİLDİ");
    EXPECT_EQ(state.data(Qt::BackgroundRole).value<QColor>(), QColor(0x40, 0x80, 0x80));
    EXPECT_EQ(state.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(Grid(w)->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());

    for (const char* name : {"chk0", "chk1", "chk2", "chk3"})
        QTest::mouseClick(w.findChild<QCheckBox*>(name), Qt::LeftButton);
    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2,3,4")) << "no box checked: no state filter";
    EXPECT_TRUE(w.findChild<QLabel*>("lblEmpty")->isHidden());
    EXPECT_TRUE(
        w.findChild<QLabel*>("lblFooter")->text().contains(QString::number(CountInStates("0,1,2,3,4"))));
}

TEST_F(BoardWindowTest, TheFocusedOrderStaysFocusedAcrossTicks) {
    StoreOrders(1);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    const int lastRow = Grid(w)->model()->rowCount() - 1;
    ASSERT_GT(lastRow, 0);
    Grid(w)->setCurrentIndex(Grid(w)->model()->index(lastRow, 1));
    const QString focused = w.FocusedId();

    sim_.GenerateOrders(1);
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();
    EXPECT_GT(Grid(w)->model()->rowCount(), lastRow + 1) << "the tick stored the new orders";
    EXPECT_EQ(w.FocusedId(), focused);
    EXPECT_TRUE(w.RefreshTimer()->isActive());

    // An order that left the list leaves no row focused.
    SetState(focused.toStdString(), 4);
    w.ReloadKeepingFocus();
    EXPECT_TRUE(w.FocusedId().isEmpty());
}

TEST_F(BoardWindowTest, AnOrderOpensFromTheMenuWithCtrlE) {
    StoreOrders(1);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* action = w.findChild<QAction*>("mnuSiparisDetay");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    Grid(w)->setCurrentIndex(Grid(w)->model()->index(0, 1));
    const QString focused = w.FocusedId();
    std::string shownId;
    OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
        shownId = d.Detail().SiparisID;
        d.reject();
    });
    action->trigger();
    EXPECT_EQ(shownId, focused.toStdString());
    EXPECT_EQ(w.FocusedId(), focused);
}

TEST_F(BoardWindowTest, RestaurantButtonsShowAndSwitchTheRestaurantState) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    struct Case {
        const char* button;
        sim::SimPlatform platform;
    } cases[] = {{"btnGetirDukkan", sim::SimPlatform::GetirYemek},
                 {"btnYemekSepetiDukkan", sim::SimPlatform::YemekSepeti},
                 {"btnTrendyolDukkan", sim::SimPlatform::TrendyolYemek}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = w.findChild<QToolButton*>(c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->property("tag").toInt(), 1) << "opened when the board opened";
        EXPECT_TRUE(sim_.RestaurantOpen(c.platform));
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(b->property("tag").toInt(), 0);
        EXPECT_EQ(b->text(), "KAPALI");
        EXPECT_FALSE(sim_.RestaurantOpen(c.platform));
    }
}

TEST_F(BoardWindowTest, RecordCountTakesEffectOnEnterOnly) {
    StoreOrders(2);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* count = w.findChild<QSpinBox*>("edtRecordCount");
    count->setValue(2);
    EXPECT_GT(Grid(w)->model()->rowCount(), 2) << "no Enter yet";
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(Grid(w)->model()->rowCount(), 2);
    EXPECT_EQ(settings_.Read(keys::kServinekKayitSayisi), "2");
    count->setValue(0);
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(count->value(), 100);
    EXPECT_EQ(settings_.Read(keys::kServinekKayitSayisi), "100");
}

TEST_F(BoardWindowTest, GridLayoutIsRestoredOnlyForItsVersion) {
    struct Case {
        const char* name;
        const char* versionAfterSave;
        bool restored;
    } cases[] = {{"same version", "1", true}, {"other version", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        int moved = -1;
        {
            TfrmOnlineSiparisler w(*desk_);
            w.show();
            auto* header = Grid(w)->horizontalHeader();
            header->moveSection(Column("CUSTOMERNAME"), Column("CONFIRMATIONID"));
            moved = header->visualIndex(Column("CUSTOMERNAME"));
            w.SaveReg();
            EXPECT_EQ(settings_.Read(keys::kOrderBoardLayoutVersion), "1");
        }
        settings_.Write(keys::kOrderBoardLayoutVersion, c.versionAfterSave);
        TfrmOnlineSiparisler again(*desk_);
        again.show();
        const int visual = Grid(again)->horizontalHeader()->visualIndex(Column("CUSTOMERNAME"));
        EXPECT_EQ(visual == moved, c.restored);
    }
}

TEST_F(BoardWindowTest, LogMemoStartsWithTodaysFileAndFollowsNewLines) {
    log_.Log("önceki satır");
    TfrmOnlineSiparisler w(*desk_);
    auto* memo = w.findChild<QPlainTextEdit*>("mmoLog");
    EXPECT_TRUE(memo->toPlainText().contains("önceki satır"));
    board_->Log("yeni satır");
    EXPECT_TRUE(memo->toPlainText().contains("yeni satır"));
}

class MainWindowTest : public BoardWindowTest {
protected:
    std::unique_ptr<MainShell> shell_;
    void SetUp() override {
        BoardWindowTest::SetUp();
        shell_ = std::make_unique<MainShell>(settings_, conn_, os_, dialogs_);
    }
};

TEST_F(MainWindowTest, OpensTheBoardByItselfShortlyAfterStart) {
    TfrmMain w(*desk_, *shell_);
    w.show();
    EXPECT_EQ(w.Board(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(w.Board() != nullptr, 3000);
    EXPECT_TRUE(fs::is_directory(dir_ / "LOGS"));
    auto* first = w.Board();
    QTest::mouseClick(w.findChild<QPushButton*>("btnSiparis"), Qt::LeftButton);
    EXPECT_EQ(w.Board(), first) << "one board for the whole process";
}

TEST_F(MainWindowTest, SettingsNeedTheAccessCode) {
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        bool opens;
    } cases[] = {{"right code", "50946203", true},
                 {"leading space", " 50946203", false},
                 {"other text", "5094620", false},
                 {"cancelled", std::nullopt, false}};
    TfrmMain w(*desk_, *shell_);
    int opened = 0;
    w.openSettings = [&](QWidget*) { ++opened; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened = 0;
        dialogs_.shown.clear();
        dialogs_.inputAnswers = {c.typed};
        QTest::mouseClick(w.findChild<QPushButton*>("btnSettings"), Qt::LeftButton);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0], (FakeDialogs::Shown{"password", MainShell::kAccessPrompt}));
    }
    // The code is a setting: another one replaces the default.
    settings_.Write(keys::kSettingsAccessCode, "1234");
    dialogs_.inputAnswers = {std::string("1234")};
    QTest::mouseClick(w.findChild<QPushButton*>("btnSettings"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, ClosingAsksAndMayCloseTheOpenRestaurants) {
    struct Case {
        const char* name;
        bool closeOk, closeRestaurants;
        bool closed, restaurantsOpenAfter;
    } cases[] = {{"cancel", false, false, false, true},
                 {"keep restaurants", true, false, true, true},
                 {"close restaurants", true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenewBoard();
        TfrmMain w(*desk_, *shell_);
        w.show();
        w.btnSiparisClick();
        ASSERT_NE(w.Board(), nullptr);
        ASSERT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        dialogs_.shown.clear();
        dialogs_.confirmAnswers = {c.closeOk, c.closeRestaurants};
        EXPECT_EQ(w.close(), c.closed);
        EXPECT_EQ(dialogs_.shown.size(), c.closeOk ? 2u : 1u);
        for (auto p :
             {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
            EXPECT_EQ(sim_.RestaurantOpen(p), c.restaurantsOpenAfter);
        for (auto p :
             {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
            sim_.SetRestaurantOpen(p, false);
    }
}

TEST_F(MainWindowTest, ServinekButtonClearsTheMarkerAndSwitchesToThePos) {
    os_.AddProcess(4242, "Servinek.exe").AddWindow(77, 4242);
    settings_.Write(keys::kYeniSiparis, "1");
    TfrmMain w(*desk_, *shell_);
    QTest::mouseClick(w.findChild<QPushButton*>("btnServinek"), Qt::LeftButton);
    EXPECT_EQ(settings_.Read(keys::kYeniSiparis), "");
    ASSERT_EQ(os_.sentMessages.size(), 1u);
    EXPECT_EQ(os_.sentMessages[0].msg, 3268u);
    EXPECT_EQ(os_.activated, std::vector<WindowHandle>{77});
}

TEST_F(MainWindowTest, HeadOfficeFollowsTheBranchCode) {
    struct Case {
        const char* name;
        const char* branchCode;
        bool headOffice;
    } cases[] = {
        {"no branch code", "", true}, {"head office branch", "MRK", true}, {"unknown branch", "YOK", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.Write(keys::kSubeKodu, c.branchCode);
        shell_->FormCreate();
        EXPECT_EQ(MainShell::HeadOffice(), c.headOffice);
    }
}

TEST(StartUpTest, SecondCopyIsToldAndGetsNoMarker) {
    FakeSingleInstance instances;
    FakeDialogs dialogs;
    auto first = TakeSingleInstance(instances, dialogs);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(TakeSingleInstance(instances, dialogs), nullptr);
    EXPECT_EQ(dialogs.shown, (std::vector<FakeDialogs::Shown>{{"information", kAlreadyRunning}}));
}

TEST(StartUpTest, FailedConnectionShowsThePlainMessageAndLogsTheReasonWithoutThePassword) {
    const fs::path dir = fs::temp_directory_path() / ("gui-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        const char* connStr;
    } cases[] = {{"empty", ""}, {"unknown provider", "Provider=Bogus;User ID=sa;Password=gizli123"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore settings(dir, dir / "dev");
        settings.Write("SETTINGS", "CONNSTR", c.connStr);
        FakeClock clock;
        DeskLog log(dir, clock);
        std::vector<std::string> lines;
        log.AddListener([&](const std::string& l) { lines.push_back(l); });
        FakeDialogs dialogs;
        TdmdPrj dm;
        EXPECT_FALSE(ConnectAtStart(dm, settings, log, dialogs));
        EXPECT_EQ(dialogs.shown, (std::vector<FakeDialogs::Shown>{{"information", kCannotConnect}}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find("gizli123"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace od::testing
