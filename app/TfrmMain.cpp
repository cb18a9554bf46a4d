#include "app/TfrmMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "desk/TfrmGunSonu.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "desk/TfrmSiparisGecmisi.h"
#include "ui/DeskLook.h"

namespace od {

TfrmMain::TfrmMain(const DeskWindows& desk, MainShell& shell, QWidget* parent)
    : QWidget(parent), desk_(desk), shell_(shell) {
    setObjectName("frmMain");
    setWindowTitle("Dorvik Sipariş");
    setWindowFlag(Qt::FramelessWindowHint);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sPanel1 = new QWidget(this);
    sPanel1->setObjectName("sPanel1");
    sPanel1->setFixedWidth(89);
    sPanel1->setAttribute(Qt::WA_StyledBackground);
    sPanel1->setStyleSheet(
        QString("#sPanel1 { background: %1; }"
                " QPushButton { background: %1; color: white; border: none;"
                " border-bottom: 1px solid rgba(255,255,255,60); font-size: 13px; font-weight: bold; }"
                " QPushButton:hover, QPushButton:pressed, QPushButton:checked,"
                " QPushButton:disabled { background: %1; color: white; }")
            .arg(look::kTeal));
    auto* nav = new QVBoxLayout(sPanel1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    // 80 px each while the screen has the room; a bar with more buttons than a low screen holds
    // shrinks them alike, never below a finger's size, so none falls below the screen's edge.
    auto sized = [nav](QPushButton* b) {
        b->setMinimumHeight(kNavButtonMinHeight);
        b->setMaximumHeight(kNavButtonHeight);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        nav->addWidget(b, 1);
    };
    auto navButton = [&](const char* name, const char* caption, void (TfrmMain::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), sPanel1);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        sized(b);
    };
    navButton("btnSiparis", "Siparişler", &TfrmMain::btnSiparisClick);
    navButton("btnGunSonu", "Gün Sonu", &TfrmMain::btnGunSonuClick);
    navButton("btnGecmis", "Sipariş\nGeçmişi", &TfrmMain::btnGecmisClick);
    navButton("btnServinek", "Servinek", &TfrmMain::btnServinekClick);
    navButton("btnSettings", "Ayarlar", &TfrmMain::btnSettingsClick);
    // A kitchen overrun stops every platform at once; each opens again by itself.
    auto* pauseAll = new QPushButton(QString::fromUtf8("Tümünü\ndurdur"), sPanel1);
    pauseAll->setObjectName("btnTumunuDurdur");
    auto* pauseMenu = new QMenu(pauseAll);
    pauseMenu->setObjectName("mnuTumunuDurdur");
    for (int minutes : TfrmOnlineSiparisler::kPauseMinutes)
        pauseMenu
            ->addAction(QString("%1 dk durdur").arg(minutes), this,
                        [this, minutes] { PauseAllClick(minutes); })
            ->setObjectName(QString("mnuTumunuDurdur%1").arg(minutes));
    pauseAll->setMenu(pauseMenu);
    sized(pauseAll);
    navButton("btnClose", "Kapat", &TfrmMain::btnCloseClick);
    nav->addStretch(0);  // the room below the buttons, once each has its 80 px
    layout->addWidget(sPanel1);

    pnlClient_ = new QWidget(this);
    pnlClient_->setObjectName("pnlClient");
    auto* client = new QVBoxLayout(pnlClient_);
    client->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlClient_, 1);

    // A failure here (no log folder, the branch look-up) is shown; the window stays usable.
    try {
        shell_.FormCreate();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
    desk_.headOffice = MainShell::HeadOffice();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName("Timer1");
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(300);
    connect(Timer1_, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1_->start();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::Timer1Timer() {
    // The second 300 ms the board waits is a timer too, so the window paints meanwhile.
    QTimer::singleShot(300, this, &TfrmMain::btnSiparisClick);
}

void TfrmMain::btnSiparisClick() {
    try {
        if (!shell_.BranchesDefined()) return;
        if (!board_) {
            desk_.board.mainWindow = static_cast<WindowHandle>(winId());
            board_ = new TfrmOnlineSiparisler(desk_, pnlClient_);
            board_->openMatching = [this](StorePlatform p) {
                try {
                    if (!shell_.AskAccessCode()) return;
                    if (openMatching) openMatching(this, PlatformTypeOf(p));
                    if (board_) board_->UpdateRestaurantButtons();
                } catch (const std::exception& e) {
                    desk_.dialogs.Error(e.what());
                }
            };
            pnlClient_->layout()->addWidget(board_);
        }
        board_->show();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmMain::btnGecmisClick() {
    try {
        TfrmSiparisGecmisi history(desk_, this);
        history.exec();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmMain::btnServinekClick() {
    try {
        shell_.SwitchToPos(static_cast<WindowHandle>(winId()));
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmMain::btnGunSonuClick() {
    try {
        // One window, kept: opened again it shows the day it was left on.
        if (!gunSonu_) gunSonu_ = new TfrmGunSonu(desk_, TfrmGunSonu::FromDatabase, this);
        gunSonu_->show();
        gunSonu_->raise();
        gunSonu_->activateWindow();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmMain::btnSettingsClick() {
    try {
        if (!shell_.AskAccessCode()) return;
        if (openSettings) openSettings(this);
        if (board_) board_->UpdateRestaurantButtons();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmMain::PauseAllClick(int minutes) {
    if (!board_) btnSiparisClick();
    if (board_) board_->PauseAll(std::chrono::minutes(minutes));
}

bool TfrmMain::FormCloseQuery() {
    return shell_.ConfirmClose();
}

void TfrmMain::FormClose() {
    // Every step runs even when one before it fails: a restaurant left open on a platform
    // with nobody answering costs more than a layout not saved.
    auto step = [this](const char* what, const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            try {
                desk_.log.Log(std::string("Kapanışta Hata (") + what + ") : " + e.what());
            } catch (const std::exception&) {
            }
        }
    };
    step("uyarı sesi", [this] { desk_.board.Alert().StopAll(); });
    // Until the last question is answered the desk goes on polling and accepting: the
    // restaurants are still open on the platforms and orders keep coming.
    bool closeRestaurants = false;
    bool forgetPauses = false;
    if (board_) {
        step("tablo düzeni", [this] { board_->SaveReg(); });
        step("soru", [this, &closeRestaurants, &forgetPauses] {
            if (!board_->HasPauses()) {
                closeRestaurants = shell_.ConfirmCloseRestaurants();
                return;
            }
            // Kept: the pauses' file keeps their ends and the next start opens them on time;
            // the restaurants still open are asked about as ever.
            if (!shell_.ConfirmKeepPaused()) {
                forgetPauses = closeRestaurants = true;
                return;
            }
            bool anyOpen = false;
            for (StorePlatform p : kStorePlatforms)
                anyOpen =
                    anyOpen || (desk_.board.RestaurantConfigured(p) && desk_.board.RestaurantTag(p) == 1);
            if (anyOpen) closeRestaurants = shell_.ConfirmCloseRestaurants();
        });
        step("zamanlayıcı", [this] { board_->StopPolling(); });
    }
    // Exchanges still running on the workers are aborted instead of running to their time-out;
    // what they leave half-done stays in the order journal for the next start.
    step("platform işlemleri", [this] {
        desk_.ticker.Abort();
        for (ITickWorker* poller : desk_.pollers)
            if (poller) poller->Abort();
        desk_.actions.Abort();
    });
    if (forgetPauses) step("durdurmalar", [this] { board_->ForgetPauses(); });
    if (closeRestaurants)
        step("restoranlar", [this] {
            hide();  // the window is gone at once; the platforms hear of it from this thread
            board_->CloseOpenRestaurants();
        });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

}  // namespace od
