#pragma once
// The main window: the teal navigation bar (the orders, the POS program, the settings hub
// behind the access code, close) and the client panel that hosts the order board, opened by
// itself shortly after start, and "Tümünü durdur" that pauses every platform. Closing ends the
// workers' exchanges and offers to close the open restaurants (to keep the paused ones closed).
#include <QWidget>
#include <functional>

#include "app/MainShell.h"
#include "desk/DeskWindows.h"

class QPushButton;
class QTimer;

namespace od {

class TfrmGunSonu;
class TfrmOnlineSiparisler;

class TfrmMain final : public QWidget {
    Q_OBJECT
public:
    // The side bar's buttons: their height with room to spare, and the least a finger needs.
    static constexpr int kNavButtonHeight = 80;
    static constexpr int kNavButtonMinHeight = 56;

    TfrmMain(const DeskWindows& desk, MainShell& shell, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TfrmOnlineSiparisler* Board() const { return board_; }
    // What "Ayarlar" opens after the access code: the program sets the settings hub.
    std::function<void(QWidget* parent)> openSettings;
    // What the board's unmatched-products count opens after the access code: that platform's
    // matching (or settings) window, by PLATFORMTYPE.
    std::function<void(QWidget* parent, int platformType)> openMatching;

    void Timer1Timer();
    void btnSiparisClick();
    void btnGecmisClick();  // the order history, beside the board
    void btnServinekClick();
    void btnGunSonuClick();
    void btnSettingsClick();
    void btnCloseClick() { close(); }
    // "Tümünü durdur": its menu pauses every configured platform for the minutes chosen.
    void PauseAllClick(int minutes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormCloseQuery();
    void FormClose();

    DeskWindows desk_;
    MainShell& shell_;
    QWidget* pnlClient_ = nullptr;
    TfrmOnlineSiparisler* board_ = nullptr;
    TfrmGunSonu* gunSonu_ = nullptr;
    QTimer* Timer1_ = nullptr;
};

}  // namespace od
