// The settings hub and the Yemeksepeti settings window offscreen; the hub opened from the
// main window behind the access code.
#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "MatchingWindowFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "matching/SettingsHub.h"
#include "settings/TfrmYemekSepetiSettings.h"
#include "tests/gui/FitsScreen.h"

namespace od::testing {
namespace {

class SettingsWindowTest : public MatchingWindowFixture {};

// The hub is built from the openers SettingsHubOpeners makes from the fixture's services. The test
// checks the hub's own look, then clicks each platform button and records which dialog comes up.
TEST_F(SettingsWindowTest, HubOpensEachPlatformsWindowModally) {
    TfrmSettings hub(SettingsHubOpeners(Services()));
    hub.show();
    EXPECT_EQ(hub.objectName(), "frmSettings");
    EXPECT_EQ(hub.windowTitle(), "Ayarlar");
    // An exact pixel size, so any change to the hub's layout fails here.
    EXPECT_EQ(hub.size(), QSize(380, 432));
    EXPECT_EQ(hub.findChild<QTabWidget*>("pgSettings")->tabText(0), "Genel Ayarlar");
    EXPECT_EQ(hub.findChild<QLabel*>("lblInfo")->text(), "");
    // Each case pairs a button's object name and caption with the object name of the dialog its
    // click must open.
    struct Case {
        const char* button;
        const char* caption;
        const char* window;
    } cases[] = {
        {"btnYemekSepeti", "Yemek Sepeti Ayarları", "frmYemekSepetiSettings"},
        {"btnTrendyolYemek", "Trendyol Yemek Ayarları", "frmTrendyolYemekUrunEslestirme"},
        {"btnGetirYemek", "Getir Yemek Ayarları", "frmGetirYemekUrunEslestirme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = hub.findChild<QPushButton*>(c.button);
        ASSERT_NE(b, nullptr);
        // The captions carry Turkish letters such as ı, so they are read as UTF-8 before
        // comparing.
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        QString opened;
        // Armed before the click so it runs on the dialog the click opens. It records that
        // dialog's name and then closes it, which ends the modal run so the loop can go on.
        OnNextModal<QDialog>([&opened](QDialog& w) {
            opened = w.objectName();
            // A matching window closes once its catalogue is in.
            if (auto* m = qobject_cast<TfrmUrunEslestirme*>(&w)) WaitIdle(*m);
            w.reject();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        // If nothing opened, opened stays empty and this comparison fails.
        EXPECT_EQ(opened, c.window);
    }
    // Closing with btnKapat must hide the hub.
    QTest::mouseClick(hub.findChild<QPushButton*>("btnKapat"), Qt::LeftButton);
    EXPECT_FALSE(hub.isVisible());
}

// The main window asks for an access code before opening the hub. A wrong code opens nothing, the
// right one opens it, and settings changed inside the hub reach the order board once it closes.
TEST_F(SettingsWindowTest, MainWindowOpensTheHubBehindTheCodeAndRefreshesTheBoard) {
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    // Replaces the main window's way of opening settings with a modal hub built on the fixture's
    // services and parented to the widget it is given.
    main.openSettings = [this](QWidget* parent) {
        TfrmSettings hub(SettingsHubOpeners(Services()), parent);
        hub.exec();
    };
    main.show();
    // The board appears some time after show, so this polls for it for up to 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(main.Board() != nullptr, 3000);
    QToolButton* getir = main.Board()->findChild<QToolButton*>("btnGetirDukkan");
    // The Getir button starts visible, so its hiding below can only come from what the hub
    // changed.
    EXPECT_FALSE(getir->isHidden());

    // Queued answer to the access-code prompt; 1234 is a wrong code.
    dialogs_.inputAnswers = {std::string("1234")};
    // Set only by the handler below, so it shows whether the hub opened on the right code.
    bool opened = false;
    main.btnSettingsClick();  // wrong code: nothing opens
    // Right code: the hub opens; Getir Yemek is switched off while it is open.
    dialogs_.inputAnswers = {std::string("50946203")};
    // Clearing the Getir secret key is how the handler switches Getir off. Accepting closes the
    // hub so btnSettingsClick can return and refresh the board.
    OnNextModal<TfrmSettings>([&](TfrmSettings& hub) {
        opened = true;
        settings_.Write(keys::kGetirRestaurantSecretKey, "");
        hub.accept();
    });
    main.btnSettingsClick();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(getir->isHidden()) << "the board follows the settings saved in the hub";
    // Stops the board's refresh timer so no further refresh runs after the checks.
    main.Board()->RefreshTimer()->stop();
}

// Builds the Yemeksepeti window on the fixture's settings, printers and dialog stubs. The static
// helpers find its controls by object name and give null when one is missing.
class YemekSepetiSettingsTest : public MatchingWindowFixture {
protected:
    std::unique_ptr<TfrmYemekSepetiSettings> OpenWindow() {
        auto w = std::make_unique<TfrmYemekSepetiSettings>(settings_, printers_, dialogs_);
        w->show();
        return w;
    }
    static QComboBox* Printer(QWidget& w) { return w.findChild<QComboBox*>("cbxAdisyonPrinter"); }
    static QCheckBox* Courier(QWidget& w) { return w.findChild<QCheckBox*>("chkYemekSepetiKuryesi"); }
    static QLineEdit* Url(QWidget& w) { return w.findChild<QLineEdit*>("edtUrl"); }
};

// Each case stores a courier value and a printer name, opens a fresh window and checks the box and
// the printer list. Only 1 and 2 tick the courier box here. A printer not in the list, or none at
// all, selects entry 0, the no-ticket entry.
TEST_F(YemekSepetiSettingsTest, OpensWithTheSavedValues) {
    struct Case {
        const char* courier;
        bool checked;
        const char* printer;
        int selected;
    } cases[] = {
        {"2", true, "Kasa Yazıcısı", 2},    {"1", true, "", 0},
        {"0", false, "Silinmiş Yazıcı", 0},  // no longer installed
        {"", false, "Mutfak Yazıcısı", 1},  {"evet", false, "Yazıcıya Gönderilmesin", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courier);
        settings_.Write(keys::kYemekSepetiKuryesi, c.courier);
        settings_.Write(keys::kAdisyonPrinter, c.printer);
        auto w = OpenWindow();
        EXPECT_EQ(w->objectName(), "frmYemekSepetiSettings");
        EXPECT_EQ(w->windowTitle(), "Yemek Sepeti Ayarları");
        EXPECT_EQ(Url(*w)->text().toStdString(), settings_.Read("YEMEKSEPETI", "APIURL"));
        EXPECT_EQ(Courier(*w)->isChecked(), c.checked);
        EXPECT_EQ(Printer(*w)->itemText(0).toStdString(), std::string(keys::kNoTicketPrinter));
        // Three entries: the no-ticket entry at 0, then the fixture's printers, with Mutfak
        // Yazıcısı at 1 and Kasa Yazıcısı at 2, going by the cases above.
        EXPECT_EQ(Printer(*w)->count(), 3);
        EXPECT_EQ(Printer(*w)->currentIndex(), c.selected);
    }
}

// Starts from courier 2 and a printer no longer in the list, so saving shows how both come back
// out. The ticked box is written as 1, and the missing printer, shown as entry 0, is written as
// the no-ticket text.
TEST_F(YemekSepetiSettingsTest, SaveAsksAndWritesTheThreeKeys) {
    settings_.Write(keys::kYemekSepetiKuryesi, "2");
    settings_.Write(keys::kAdisyonPrinter, "Silinmiş Yazıcı");
    auto w = OpenWindow();
    Url(*w)->setText("http://yeni.adres:81");

    // The yes/no question is answered no, so nothing may be written and no saved message shown.
    dialogs_.confirmAnswers = {false};
    w->btnSaveClick();
    EXPECT_TRUE(dialogs_.Saw("yesno", "Yemek Sepeti Ayarlarını Kaydetmek İstiyor musunuz?"));
    EXPECT_NE(settings_.Read("YEMEKSEPETI", "APIURL"), "http://yeni.adres:81");
    EXPECT_FALSE(dialogs_.Saw("information", "Ayarlar Kaydedildi"));

    // With the queued answer used up, this save goes ahead, as the checks below show.
    w->btnSaveClick();
    EXPECT_EQ(settings_.Read("YEMEKSEPETI", "APIURL"), "http://yeni.adres:81");
    EXPECT_EQ(settings_.Read("YEMEKSEPETI", "YEMEKSEPETIKURYESI"), "1");
    EXPECT_EQ(settings_.Read("SETTINGS", "ADISYONPRINTER"), "Yazıcıya Gönderilmesin");
    EXPECT_TRUE(dialogs_.Saw("information", "Ayarlar Kaydedildi"));
    EXPECT_TRUE(w->isVisible()) << "the window stays open";

    // An empty address is stored as typed.
    Url(*w)->clear();
    w->btnSaveClick();
    EXPECT_EQ(settings_.Read("YEMEKSEPETI", "APIURL"), "");
}

// Close drops the edited address without asking. A save into a folder that cannot be written shows
// an error instead of the saved message.
TEST_F(YemekSepetiSettingsTest, CloseDiscardsAndARefusedWriteIsShown) {
    const std::string url = settings_.Read("YEMEKSEPETI", "APIURL");
    auto w = OpenWindow();
    Url(*w)->setText("http://atilacak");
    QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(settings_.Read("YEMEKSEPETI", "APIURL"), url);
    EXPECT_TRUE(dialogs_.shown.empty()) << "closing asks nothing";

    // A settings folder nobody may write to: the error, and no "saved".
    auto again = OpenWindow();
    ::chmod(dir_.c_str(), 0555);
    // The settings folder is read-only for this one save only; its mode is put back right after
    // the call.
    again->btnSaveClick();
    ::chmod(dir_.c_str(), 0755);
    // Root ignores the permission bits, so the save succeeds there and these checks are skipped.
    if (::geteuid() != 0) {
        // The last dialog shown must be the error.
        EXPECT_EQ(dialogs_.shown.back().kind, "error");
        EXPECT_FALSE(dialogs_.Saw("information", "Ayarlar Kaydedildi"));
    }
}

// The settings and matching windows fit a 1366 x 768 screen with their bottom buttons.
TEST_F(YemekSepetiSettingsTest, EverySettingsAndMatchingWindowFitsTheSmallestScreen) {
    // Each case names a window and builds it on demand, typed as QWidget so the hub, the settings
    // window and the matching windows share one list.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
    } cases[] = {
        {"settings hub",
         [&]() -> std::unique_ptr<QWidget> {
             return std::make_unique<TfrmSettings>(SettingsHubOpeners(Services()));
         }},
        {"Yemeksepeti settings", [&]() -> std::unique_ptr<QWidget> { return OpenWindow(); }},
        {"Getir Yemek matching", [&]() -> std::unique_ptr<QWidget> { return Open(GetirYemekMatching()); }},
        {"Trendyol Yemek matching",
         [&]() -> std::unique_ptr<QWidget> { return Open(TrendyolYemekMatching()); }},
    };
    // Each window is built, checked and destroyed before the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = c.open();
        ExpectFitsSmallestScreen(*w);
    }
}

}  // namespace
}  // namespace od::testing
