#pragma once
// The order board's behaviour without a screen: the ten-second tick that polls
// each platform, stores new orders, tells the POS and sounds the alert; the
// order list with its state filters; the per-platform restaurant open/close
// action. The board window shows this and forwards its events here; deskctl
// runs it headless.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "desk/DeskLog.h"
#include "desk/TWavThread.h"
#include "desk/YemekSepetiAcceptance.h"
#include "integration/HttpTransport.h"
#include "integration/OrderPersistence.h"
#include "integration/TSiparisEntegrasyon.h"
#include "os/Platform.h"
#include "pos/Database.h"
#include "pos/PosProgram.h"
#include "settings/untGeneral.h"

namespace od {

// Creates a platform client for one operation.
class IPlatformClientFactory {
public:
    virtual ~IPlatformClientFactory() = default;
    virtual std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool test) = 0;
    virtual std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string& url) = 0;
    virtual std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() = 0;
    // Bounds every exchange of the clients made here until it is cleared (nullopt): one
    // platform's poll must not hold up the others for long.
    virtual void SetPollDeadline(IHttpTransport::Deadline) {}
};

// The real clients over the given context.
class PlatformClientFactory final : public IPlatformClientFactory {
public:
    explicit PlatformClientFactory(TClientContext context) : context_(std::move(context)) {}
    std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool test) override;
    std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string& url) override;
    std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() override;
    void SetPollDeadline(IHttpTransport::Deadline deadline) override { context_.transport.SetDeadline(deadline); }

private:
    TClientContext context_;
};

// The client for a stored order's platform as the settings configure it; null when the
// platform is not configured or has no client.
std::unique_ptr<TSiparisEntegrasyon> MakePlatformClient(IPlatformClientFactory& clients,
                                                        const SettingsStore& settings, int platformType);

struct BoardServices {
    const SettingsStore& settings;
    TConnection& connection;
    const IClock& clock;
    IProcessApi& os;
    ISound& sound;
    DeskLog& log;
    IPlatformClientFactory& clients;
};

enum class StorePlatform { GetirYemek = 0, YemekSepeti = 1, TrendyolYemek = 2 };
int PlatformTypeOf(StorePlatform p);

// Opens (open = true) or closes a restaurant on its platform: "OK" or the error text. Runs on
// whichever thread owns `clients`.
std::string ChangeRestaurantStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                                   StorePlatform p, bool open);

// How a platform's order polling went in the last tick that polled it.
struct PlatformHealth {
    bool polled = false;      // polled at least once since start
    bool failing = false;     // the last poll failed
    TDateTime lastPoll = 0;   // local time of the last poll
    TDateTime failingSince = 0;  // local time of the first failure of the current run of failures
    std::string lastError;    // the last failure's log text
};

class OrderBoard {
public:
    static constexpr int kDefaultRecordCount = 100;
    static constexpr int kLookBackDays = 365;
    // The board's own procedure calls may take long on a busy POS server (seconds).
    static constexpr int kCommandTimeout = 60000;

    explicit OrderBoard(BoardServices services);

    // What the window does when it is created: record count from the settings, first list,
    // and the restaurant opened on every configured platform.
    void Start();
    // Start's first step: the orders a crash or a failed commit left in the journal are
    // stored (failures are logged), with the alert when there were any.
    void RecoverAtStart();

    // One refresh tick. The timer is off while it runs and on again afterwards, also when an
    // error ends the tick early; that error is then raised to the caller.
    void Tick();
    bool TimerEnabled() const { return timerEnabled_; }

    // The order list as the grid shows it.
    void RefreshList();
    const ResultSet& Rows() const { return rows_; }
    // What a tick on another thread's board found: its list and the platforms' health.
    void AdoptTick(ResultSet rows, const std::array<PlatformHealth, 3>& health) {
        rows_ = std::move(rows);
        health_ = health;
    }
    const std::array<PlatformHealth, 3>& AllHealth() const { return health_; }
    void SetRecordCount(std::int64_t count) { recordCount_ = count; }
    // The record count from the settings (100 when unreadable).
    void LoadRecordCount();
    // Filter boxes for states 0..4; a change should be followed by RefreshList().
    std::array<bool, 5> stateFilter{true, true, true, false, false};
    // "0,1,2" for the boxes as at start; empty when none is checked.
    std::string StateList() const;
    std::int64_t RecordCount() const { return recordCount_; }
    // Enter in the record-count box: below 1 becomes 100; saved and the list reloads.
    void EnterRecordCount(std::int64_t value);

    // Restaurant buttons.
    bool RestaurantConfigured(StorePlatform p) const;
    int RestaurantTag(StorePlatform p) const { return tags_[static_cast<int>(p)]; }
    void RestaurantButtonClick(StorePlatform p);
    // The button's two halves, for a platform call made on another thread: whether the
    // click opens (true) or closes, and the platform's answer ("OK" or the error text).
    bool RestaurantClickOpens(StorePlatform p) const { return RestaurantTag(p) == 0; }
    void RestaurantAnswer(StorePlatform p, bool opened, const std::string& result);
    // At exit, when the user agrees: close every restaurant that is open.
    void CloseOpenRestaurants();

    // Appends to the daily log and the listeners (the memo).
    void Log(const std::string& text) { services_.log.Log(text); }

    // The last poll's outcome per platform, for the restaurant buttons.
    const PlatformHealth& Health(StorePlatform p) const { return health_[static_cast<int>(p)]; }

    AlertSound& Alert() { return alert_; }

    // Order rows whose kitchen tickets could not be printed, with why: marked on the board
    // until a print of them succeeds. Loaded from the journal's failed notes at start.
    void MarkPrint(int siparisId, bool failed, const std::string& error);
    void LoadPrintFailures();
    const std::map<int, std::string>& PrintFailures() const { return printFailures_; }
    // Set by the board window: the marks changed.
    std::function<void()> printMarksChanged;
    // Filled in by the desk window: automatic kitchen tickets for new orders.
    AutoPrintHook autoPrint;
    // Crash tests stop the process at the named points of the save path; empty otherwise.
    SavePointHook savePoint;
    // What new orders set off, once per tick. Empty: tell the POS and start the alert here;
    // a board ticking on a worker thread hands them to the user-interface thread instead.
    std::function<void()> notifyPos;
    std::function<void()> startAlert;
    // The POS message itself (10900 to the POS window), on the thread that may send it.
    void NotifyPosNow() { pos_.NotifyPosOfNewOrders(mainWindow); }

    // Orders of the order journal not yet in the database are stored (an interrupted save,
    // an acceptance without a clear answer, a failed commit). Done by Start and every tick;
    // returns true when it stored any.
    bool RecoverJournalOrders();
    // This program's main window, sent with the POS messages.
    WindowHandle mainWindow = 0;

    TDateTime LastOrderDateYemekSepeti = 0;
    TDateTime LastOrderDateGetirYemek = 0;
    TDateTime LastOrderDateTrendyolYemek = 0;

private:
    void LoadLastOrderDates();
    void SaveLastOrderDates();
    bool PollGetirYemek();
    bool PollYemekSepeti();
    bool PollTrendyolYemek();
    void AcceptYemekSepetiRow(const std::string& url, const std::string& id, const std::string& orderId);
    std::unique_ptr<TSiparisEntegrasyon> ClientFor(int platformType);
    void NotifyOnce();
    void StartAlert();
    // Logs a failure of the platform being polled and marks its health failing.
    void Fail(const std::string& text);
    // The end of a platform's poll: its health is working again unless it failed.
    void MarkPolled();
    std::string Setting(const SettingKey& key) const { return services_.settings.Read(key.section, key.key); }

    BoardServices services_;
    PosProgram pos_;
    AlertSound alert_;
    ResultSet rows_;
    std::int64_t recordCount_ = kDefaultRecordCount;
    std::array<int, 3> tags_{0, 0, 0};
    bool timerEnabled_ = true;
    bool posNotified_ = false;
    std::unique_ptr<YemekSepetiAcceptance> ysAcceptance_;  // loaded at the first Yemeksepeti poll
    std::array<PlatformHealth, 3> health_{};
    std::map<int, std::string> printFailures_;
    int polling_ = -1;           // the StorePlatform being polled, -1 outside a poll
    bool pollFailed_ = false;
};

}  // namespace od
