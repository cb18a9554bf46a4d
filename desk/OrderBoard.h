#pragma once
// The order board as the windows' thread holds it, without a screen: the order list with
// its state filters and record count, the result of each tick applied (the list when it is
// still of the current filters, the platforms' health, the POS message and the alert for new
// orders, the automatic prints), the per-platform restaurant open/close, and the marks of
// orders whose kitchen tickets did not print. The tick itself runs in OrderTick on the tick
// worker. The board window shows this and forwards its events here; deskctl runs it headless.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desk/DeskLog.h"
#include "desk/DeskWorker.h"
#include "desk/OrderTick.h"
#include "desk/PlatformClients.h"
#include "desk/TWavThread.h"
#include "os/Platform.h"
#include "pos/Database.h"
#include "pos/PosProgram.h"
#include "settings/DateTime.h"
#include "settings/untGeneral.h"

namespace od {

// The objects of the windows' thread the board works with.
struct BoardServices {
    const SettingsStore& settings;
    TConnection& connection;
    IProcessApi& os;
    ISound& sound;
    DeskLog& log;
    IPlatformClientFactory& clients;
};

class OrderBoard {
public:
    static constexpr std::int64_t kDefaultRecordCount = ListShape::kDefaultRecordCount;

    explicit OrderBoard(BoardServices services);

    // The order list as the grid shows it.
    void RefreshList();
    const ResultSet& Rows() const { return rows_; }
    // The record count from the settings (100 when unreadable).
    void LoadRecordCount();
    // Filter boxes for states 0..4; a change should be followed by RefreshList().
    std::array<bool, 5> stateFilter = ListShape{}.states;
    // "0,1,2" for the boxes as at start; empty when none is checked.
    std::string StateList() const { return Shape().StateList(); }
    std::int64_t RecordCount() const { return recordCount_; }
    // Enter in the record-count box: below 1 becomes 100; saved and the list reloads.
    void EnterRecordCount(std::int64_t value);
    ListShape Shape() const { return ListShape{stateFilter, recordCount_}; }

    // A tick's automatic print, a cancellation ticket it hands over, and what ended it (null
    // when nothing did).
    using TickPrint = std::function<void(const AutoPrint&)>;
    using CancelPrint = std::function<void(const OrderJournal::CancelTicket&)>;
    using TickDone = std::function<void(std::exception_ptr error)>;
    // Runs a tick (the start's with `atStart`) on `ticker`, unless one is running: false then.
    // Back on this thread the board applies the result; `print` runs for each automatic print,
    // then `printCancel` for each cancellation ticket, while the tick still counts as running
    // (a print window's modal loop starts no tick); then `done`. Ticks never overlap. Tickets
    // nobody prints stay owed in the journal and come back at the next start.
    bool PostTick(ITickWorker& ticker, bool atStart, TickPrint print, TickDone done,
                  CancelPrint printCancel = {});
    bool TickRunning() const { return tickRunning_; }
    // One platform's poll on that platform's own worker (`poller`), as PostTick does the whole
    // tick: the result brings that platform's health, orders and list. False while the tick
    // runs or this platform's poll does: a platform's polls never overlap, and none runs
    // beside the tick (the start's journal work comes first).
    bool PostPoll(ITickWorker& poller, StorePlatform p, TickPrint print, TickDone done,
                  CancelPrint printCancel = {});
    bool PollRunning(StorePlatform p) const { return polling_[static_cast<std::size_t>(p)]; }
    // The tick or any platform's poll is running.
    bool AnyTickRunning() const;
    // Takes a tick's result in: its list when the filters are still those it listed with
    // (otherwise the list is made anew here), the platforms' health, the POS message and the
    // alert. Returns what ended the tick or the new list early.
    std::exception_ptr Apply(const TickResult& result);

    // Orders the platforms cancelled on their side, as the ticks applied them since start.
    const std::vector<AppliedCancellation>& Cancellations() const { return cancellations_; }
    // Those staff have not acknowledged yet, oldest first: the banner above the grid.
    std::vector<AppliedCancellation> Unacknowledged() const;
    // Staff saw the order's cancellation: it leaves the banner (the row keeps its mark), also
    // after a restart.
    void Acknowledge(int siparisId);
    // The cancellations and changes of the last two days a desk before this one applied, with what
    // staff acknowledged (the board window loads them when it opens).
    void LoadCancellations();
    // The platform's cancellation of this order row since start; null when there is none (a
    // split package's change is no cancellation).
    const AppliedCancellation* PlatformCancellation(int siparisId) const;
    // Set by the board window: cancellations came in or were acknowledged.
    std::function<void()> cancellationsChanged;
    // Open order windows hear of their order's cancellation as soon as a tick applies it.
    // Returns the id to stop listening with.
    using CancelListener = std::function<void(const AppliedCancellation&)>;
    int ListenForCancellations(CancelListener listener);
    void StopListening(int id);

    // The last poll's outcome per platform, for the restaurant buttons.
    const PlatformHealth& Health(StorePlatform p) const { return health_[static_cast<std::size_t>(p)]; }

    // Restaurant buttons.
    bool RestaurantConfigured(StorePlatform p) const {
        return od::RestaurantConfigured(services_.settings, p);
    }
    int RestaurantTag(StorePlatform p) const { return tags_[static_cast<std::size_t>(p)]; }
    // Whether the button's click opens (true) or closes the restaurant.
    bool RestaurantClickOpens(StorePlatform p) const { return RestaurantTag(p) == 0; }
    // The click over this thread's clients, answered at once (deskctl, the start without windows).
    void RestaurantButtonClick(StorePlatform p);
    // The restaurant opened or closed by another way than the button (a pause and its end).
    void RestaurantChanged(StorePlatform p, bool open) { tags_[static_cast<std::size_t>(p)] = open ? 1 : 0; }
    // The click through the action worker; false when the platform is not configured or its
    // request is under way. `done` runs on this thread once the answer is applied, with the
    // failure the worker met (empty when none); not when closing took the request over.
    bool PostRestaurantClick(IDeskWorker& actions, StorePlatform p,
                             std::function<void(const std::string&)> done);
    // A request of the button is under way on the action worker.
    bool RestaurantBusy(StorePlatform p) const {
        return asking_[static_cast<std::size_t>(p)] != Asking::None;
    }
    // At exit, when the user agrees: close every restaurant that is open or being opened. A
    // request still under way is taken over: its answer no longer counts.
    void CloseOpenRestaurants();

    // Appends to the daily log and the listeners (the memo).
    void Log(const std::string& text) { services_.log.Log(text); }

    AlertSound& Alert() { return alert_; }
    // The POS message itself (10900 to the POS window).
    void NotifyPos() { pos_.NotifyPosOfNewOrders(mainWindow); }
    // This program's main window, sent with the POS messages.
    WindowHandle mainWindow = 0;

    // Order rows whose kitchen or cancellation tickets could not be printed, with why: marked
    // on the board until a print of them succeeds. Loaded from the journal's failed notes at start.
    void MarkPrint(int siparisId, bool failed, const std::string& error);
    void LoadPrintFailures();
    const std::map<int, std::string>& PrintFailures() const { return printFailures_; }
    // Set by the board window: the marks changed.
    std::function<void()> printMarksChanged;
    // Order rows with products of no printer group, as their last kitchen print found them:
    // marked on the board ("2 ürün eşleşmemiş"); empty names clear the mark.
    void MarkUnmatched(int siparisId, const std::vector<std::string>& names);
    const std::map<int, std::vector<std::string>>& UnmatchedProducts() const { return unmatched_; }
    // Looks at the listed orders stored since `todayStart` that it has not seen yet (one line
    // list each) and marks those with products of no printer group. Forget: look again at all
    // of them (the matches changed).
    void RefreshUnmatched(TDateTime todayStart);
    void ForgetUnmatched() { seenToday_.clear(); }
    // The products of no printer group in today's listed orders of a platform (PLATFORMTYPE),
    // each once, in the order first met: the restaurant button's count and tooltip.
    std::vector<std::string> UnmatchedToday(int platformType) const;

private:
    enum class Asking { None, Open, Close };
    // Posts the request; `running` is the flag that holds while it runs.
    void Post(ITickWorker& worker, const TickRequest& request, bool& running, TickPrint print, TickDone done,
              CancelPrint printCancel);
    void RestaurantAnswer(StorePlatform p, bool opened, const std::string& result);

    BoardServices services_;
    PosProgram pos_;
    AlertSound alert_;
    ResultSet rows_;
    std::int64_t recordCount_ = kDefaultRecordCount;
    bool tickRunning_ = false;
    std::array<bool, 3> polling_{false, false, false};  // by StorePlatform
    std::array<PlatformHealth, 3> health_{};
    std::array<int, 3> tags_{0, 0, 0};
    std::array<Asking, 3> asking_{Asking::None, Asking::None, Asking::None};
    std::array<int, 3> request_{0, 0, 0};  // the latest request per platform; older answers are stale
    std::map<int, std::string> printFailures_;
    std::map<int, std::vector<std::string>> unmatched_;
    struct SeenOrder {
        int platformType = 0;
        std::vector<std::string> unmatched;
    };
    std::map<int, SeenOrder> seenToday_;  // order row → what its lines said
    std::vector<AppliedCancellation> cancellations_;
    std::vector<int> acknowledged_;  // order rows whose cancellation staff acknowledged
    std::map<int, CancelListener> cancelListeners_;
    int nextListener_ = 0;
};

}  // namespace od
