#pragma once
// The order board window: header with the record count, the state filters and
// the restaurant buttons; the order grid with its footer; the log memo. Every ten
// seconds it hands the tick to the tick worker and shows the list the tick ends with;
// the other events forward to the window's board core, and the restaurant buttons'
// platform calls run on the action worker.
#include <QSet>
#include <QString>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desk/DeskWindows.h"
#include "desk/PollSchedule.h"

class QCheckBox;
class QElapsedTimer;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTreeView;
class QTimer;
class QToolButton;

namespace od {

class BoardPauses;
class OrderGroupModel;
class OrderListModel;

class TfrmOnlineSiparisler final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kLayoutVersion = "1";

    TfrmOnlineSiparisler(const DeskWindows& desk, QWidget* parent = nullptr);
    ~TfrmOnlineSiparisler() override;

    OrderBoard& Board() { return desk_.board; }
    // The grid layout (column order, widths, visibility, grouping) for this user, and its version.
    void SaveReg();
    // False when nothing was restored (other version, nothing stored).
    bool RestoreReg();
    // Restaurant buttons shown for configured platforms, in their open or closed look.
    void UpdateRestaurantButtons();
    void CloseOpenRestaurants();

    void tmrRefreshTimer();
    // Closing: no poll starts any more (one running ends on its own or by the workers' abort).
    void StopPolling();
    void chk2Click();
    void edtRecordCountEnter();
    void mnuSiparisDetayClick();
    // A click that would close the restaurant asks first; opening needs no question.
    void btnGetirDukkanClick() { RestaurantButtonClick(StorePlatform::GetirYemek); }
    void btnYemekSepetiDukkanClick() { RestaurantButtonClick(StorePlatform::YemekSepeti); }
    void btnTrendyolDukkanClick() { RestaurantButtonClick(StorePlatform::TrendyolYemek); }
    // The question before a click closes the restaurant on its platform.
    static std::string CloseRestaurantQuestion(StorePlatform p);

    // Each restaurant button's menu ("mnuDurdur15".."mnuDurdur60", "mnuKapat", "mnuSimdiAc"): a
    // pause closes the restaurant through the action worker and opens it again at its end.
    QMenu* RestaurantMenu(StorePlatform p) const { return mnuDukkan_[static_cast<int>(p)]; }
    void PauseRestaurant(StorePlatform p, std::chrono::minutes minutes);
    // Closed without end: asked first like the button's closing.
    void CloseRestaurantWithoutEnd(StorePlatform p);
    void OpenRestaurantNow(StorePlatform p);
    // "Hazırlık süresi: 30 dk" ("mnuHazirlik", its choices "mnuHazirlik10".."mnuHazirlik90"),
    // only where the platform's acceptance carries it.
    void SetPreparation(StorePlatform p, int minutes);
    // Every configured platform paused at once; their refusals in one box.
    void PauseAll(std::chrono::minutes minutes);
    static constexpr int kPauseMinutes[4] = {15, 30, 45, 60};
    // Each second: the paused buttons count down; every kPauseCheckEvery by the desk's clock
    // the action worker reopens the pauses whose end came.
    void tmrPauseTimer();
    static constexpr std::chrono::seconds kPauseCheckEvery{5};
    const BoardPauses& Pauses() const { return *pauses_; }
    // At exit: a restaurant is closed by a pause (or its reopen is failing).
    bool HasPauses() const;
    // At exit, staff did not want them kept: the next start opens every restaurant.
    void ForgetPauses();

    // Groups the grid by a column of the order list; -1 removes the grouping.
    void GroupBy(int column);
    int GroupColumn() const;

    // The reload after a tick or a closed detail window: the focused order stays focused.
    void ReloadKeepingFocus();
    QString FocusedId() const;
    // Fires when the next poll is due by the desk's clock; nothing but the polls' starts and
    // ends sets it (windows opening and closing do not).
    QTimer* RefreshTimer() const { return tmrRefresh_; }
    // When the lane's next poll starts (lane = StorePlatform with per-platform workers, else 0):
    // ten seconds after its previous start; nullopt before the first.
    std::optional<TimePoint> NextPoll(std::size_t lane) const { return schedule_.NextStart(lane); }
    // True while a reload must wait: a mouse button is down on the grid, a click was made
    // less than a double-click interval ago, or a menu is open. The rows a click, a double
    // click or the menu act on must not change under them.
    bool ReloadHeld() const;
    // Rows fetched by a tick that are waiting for the click sequence or menu to end.
    bool ReloadPending() const { return reloadPending_; }
    // A tick (or the start's journal recovery) or a platform's poll is running on the workers.
    bool TickRunning() const { return desk_.board.AnyTickRunning(); }
    // The banner of platform cancellations staff have not acknowledged yet: one line each
    // with its own acknowledge button ("btnIptalOnay"). Hidden when there are none.
    QWidget* CancelBanner() const { return pnlIptal_; }
    // New waiting orders nobody opened since they came in: with a silent alert sound they
    // flash and their count is in the window title.
    int UnseenCount() const { return static_cast<int>(unseen_.size()); }
    // The restaurant button's platform call is running.
    bool RestaurantBusy(StorePlatform p) const { return desk_.board.RestaurantBusy(p); }
    // Beside each restaurant button, the count of today's products of that platform that belong
    // to no printer group ("btnGetirEslesmeyen", ...; hidden at 0, the tooltip names them).
    // A click runs openMatching with the platform (the main window asks the access code first).
    QToolButton* UnmatchedButton(StorePlatform p) const { return btnEslesmeyen_[static_cast<int>(p)]; }
    std::function<void(StorePlatform)> openMatching;
    // Today's orders looked at again for products of no printer group, and the counts shown.
    void ShowUnmatched(bool again = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void ShowRows();
    // Shows the board's rows with the focused order focused and the view where the user
    // left it: at the top it stays at the top (new orders come into view), otherwise the
    // order at the top of the view stays there.
    void ShowRowsKeepingView(const QString& focused, int column);
    void ApplyHeldReload();
    // Runs the board's tick (the start's when `atStart`) on the tick worker; the automatic
    // prints open the order window, then TickDone shows the board.
    void PostTick(bool atStart);
    void TickDone(std::exception_ptr failure);
    // The polls: one lane per platform on its own worker, or one lane whose tick polls them
    // all. Each due lane that is idle starts; a lane ending after its due time starts again
    // at once; the timer is set for the next one due.
    std::size_t Lanes() const { return desk_.pollers[0] ? PollSchedule::kLanes : 1; }
    TimePoint Now() const;
    void StartDuePolls();
    void PostPoll(std::size_t lane);
    void PollDone(std::size_t lane, std::exception_ptr failure);
    void ArmRefresh();
    // What a tick or poll hands back to the board's thread: its automatic prints and the
    // cancellation tickets.
    OrderBoard::TickPrint AutoPrinter();
    OrderBoard::CancelPrint CancelPrinter();
    void AppendLogLine(const std::string& line);
    // Notes the waiting orders that are new since the last list, then shows the visual alert.
    void NoteNewOrders();
    void ShowVisualAlert();
    void PlaceNewLinesButton();
    void ShowCancellations();
    // Back on the order with this ID when it is still listed; otherwise no row is focused.
    void FocusOrder(const QString& id, int column);
    // After the rows changed: groups open except those the user closed, group rows spanned.
    void ShowGroups();
    void HeaderMenu(const QPoint& at);
    void RestaurantClick(StorePlatform p);
    void RestaurantButtonClick(StorePlatform p);
    QToolButton* RestaurantButton(StorePlatform p) const;
    void ShowRestaurantButton(StorePlatform p);
    void PauseDone(const std::string& answer);
    void ShowPreparation(StorePlatform p);

    DeskWindows desk_;
    OrderListModel* model_ = nullptr;
    OrderGroupModel* groups_ = nullptr;
    QTreeView* grdSiparis_ = nullptr;
    QWidget* pnlGroupBy_ = nullptr;
    QWidget* pnlIptal_ = nullptr;
    QLabel* lblGroupBy_ = nullptr;
    QStringList closedGroups_;
    QLabel* emptyText_ = nullptr;
    QLabel* lblFooter_ = nullptr;
    QPlainTextEdit* mmoLog_ = nullptr;
    // Shown over the log's corner while new lines wait below a user who scrolled up.
    QToolButton* btnNewLines_ = nullptr;
    bool followLog_ = true;
    QSet<QString> listedWaiting_;
    QSet<QString> unseen_;
    bool listedOnce_ = false;
    QTimer* tmrFlash_ = nullptr;
    bool flashLit_ = false;
    QString baseTitle_;
    QWidget* titleWindow_ = nullptr;
    int silenceListener_ = 0;
    QSpinBox* edtRecordCount_ = nullptr;
    QCheckBox* chk_[5] = {};
    QToolButton* btnDukkan_[3] = {};
    QToolButton* btnEslesmeyen_[3] = {};
    QMenu* mnuDukkan_[3] = {};
    QAction* mnuSimdiAc_[3] = {};
    QMenu* mnuHazirlik_[3] = {};
    std::unique_ptr<BoardPauses> pauses_;
    QTimer* tmrPause_ = nullptr;
    std::optional<TimePoint> nextPauseCheck_;  // set once the pauses were read at start
    QTimer* tmrRefresh_ = nullptr;
    QTimer* tmrHeldReload_ = nullptr;
    QMenu* popSiparis_ = nullptr;
    std::unique_ptr<QElapsedTimer> lastClick_;
    bool mouseDown_ = false;
    bool reloadPending_ = false;
    bool restoreTried_ = false;
    bool layoutRestored_ = false;
    PollSchedule schedule_;
    bool started_ = false;     // the start's tick has ended: the polls may run
    bool stopped_ = false;     // the desk is closing
    bool errorShown_ = false;  // a tick's or poll's failure is on screen
};

}  // namespace od
