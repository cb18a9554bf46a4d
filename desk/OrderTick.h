#pragma once
// The board's ten-second tick without a screen or a thread of its own: the order journal's
// recovery, each platform's poll with its acceptance (Yemeksepeti's rows too), the
// platforms' health, the last-order dates, the tickets owed at start, and the order list as
// the tick ends. It runs where its connection and clients live (the tick worker, or the
// caller's thread in deskctl and the tests) and hands back one TickResult per tick; the
// board on the windows' thread applies it.
#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/DeskLog.h"
#include "desk/PlatformCancellations.h"
#include "desk/PlatformClients.h"
#include "desk/YemekSepetiAcceptance.h"
#include "integration/OrderJournal.h"
#include "integration/OrderPersistence.h"
#include "os/Clock.h"
#include "pos/Database.h"
#include "settings/untGeneral.h"

namespace od {

// The order list's filters: state boxes 0..4 and the record count.
struct ListShape {
    static constexpr std::int64_t kDefaultRecordCount = 100;
    std::array<bool, 5> states{true, true, true, false, false};
    std::int64_t recordCount = kDefaultRecordCount;
    // "0,1,2" for the boxes as at start; empty when none is checked (no state filter at all).
    std::string StateList() const;
    bool operator==(const ListShape&) const = default;
};

// The order list as the grid shows it: the board's procedure over the branch and the shape.
// The board's list: every active order (waiting, preparing, on the way) of the filters, and of
// the others the newest `recordCount`.
ResultSet ListOrders(TConnection& connection, const SettingsStore& settings, const ListShape& shape);

// How many orders a list shows of those its filters matched (equal when nothing was cut).
struct ListCut {
    std::size_t shown = 0;
    std::size_t matched = 0;
};
ListCut ListCutOf(const ResultSet& rows);

// How a platform's order polling went in the last tick that polled it.
struct PlatformHealth {
    bool polled = false;         // polled at least once since start
    bool failing = false;        // the last poll failed
    TDateTime lastPoll = 0;      // local time of the last poll
    TDateTime failingSince = 0;  // local time of the first failure of the current run of failures
    std::string lastError;       // the last failure's log text
};

// What the board asks of a tick.
struct TickRequest {
    // The start's tick: the tickets a crash kept from the printer and the journal's orders,
    // then the list; no platform is polled.
    bool atStart = false;
    ListShape list;  // the filters the list is made with at the tick's end
    // A poll of this platform alone (its own worker's); none: every platform, one after another.
    std::optional<StorePlatform> only;
};

// A new order's kitchen tickets, owed in the journal until printed.
struct AutoPrint {
    int siparisId = 0;
    std::string orderId;
    bool operator==(const AutoPrint&) const = default;
};

struct TickResult {
    std::optional<StorePlatform> only;  // the one platform polled (its health is the news); none: all
    ListShape list;                     // the shape the rows were listed in
    bool listed = false;                // rows hold the list as the tick ended
    ResultSet rows;
    std::array<PlatformHealth, 3> health{};          // by StorePlatform
    bool newOrders = false;                          // new orders were counted: the POS is told, once
    bool alert = false;                              // the alert sounds
    std::vector<AutoPrint> prints;                   // kitchen tickets to print now, in the order stored
    std::vector<AppliedCancellation> cancellations;  // orders the platforms cancelled, applied now
    // Tickets that tell the kitchen of a cancellation or a split package, owed in the journal
    // until printed: new ones, and at start the ones a crash kept from the printer.
    std::vector<OrderJournal::CancelTicket> cancelTickets;
    std::exception_ptr error;  // what ended the tick early; null when nothing did
};

struct TickServices {
    const SettingsStore& settings;
    TConnection& connection;
    const IClock& clock;
    DeskLog& log;
    IPlatformClientFactory& clients;
};

class OrderTick {
public:
    static constexpr int kLookBackDays = 365;
    // The board's own procedure calls may take long on a busy POS server (seconds).
    static constexpr int kCommandTimeout = 60000;
    // How far back stored orders are matched against the platforms' cancellations: an order
    // is cooked and delivered within hours, a day covers late night and scheduled orders.
    static constexpr int kCancelLookBackDays = 1;

    // printing: new orders' kitchen tickets are noted as owed in the journal and handed back
    // in the result (the window program); without it nothing is printed (deskctl).
    // pollersOwnPlatforms: every platform polls on a worker of its own; the start then leaves
    // each platform's journal orders to that platform's first poll, so that a silent platform
    // keeps no other platform's first poll waiting.
    OrderTick(TickServices services, bool printing, bool pollersOwnPlatforms = false);

    TickResult Run(const TickRequest& request);

    // Crash tests stop the process at the named points of the save path; empty otherwise.
    SavePointHook savePoint;

private:
    // The start's steps and the polls; false when the tick ends without a list.
    bool Start(TickResult& result);
    bool Poll(TickResult& result, std::optional<StorePlatform> only);
    void LoadLastOrderDates();
    // `only`: a platform polled on its own writes its own date alone, so that the other
    // platforms' workers keep theirs.
    void SaveLastOrderDates(std::optional<StorePlatform> only);
    // Stores what the journal holds for one platform code (-1: the codes no poll of its own
    // covers); true when an order was stored. A poll's time running out is reported once under
    // `prefix`; other trouble is logged as the journal's.
    bool RecoverJournalOrders(int platformType, const char* prefix);
    // Runs `step` with every exchange of this thread's clients bounded by one bound from now.
    template <class Step>
    void Bounded(Step&& step);
    bool OutOfTime() const { return deadline_ && std::chrono::steady_clock::now() >= *deadline_; }
    bool PollGetirYemek();
    bool PollYemekSepeti();
    bool PollTrendyolYemek();
    bool FetchTrendyolOrders(TSiparisEntegrasyon& client, bool& reached);
    // Asks the platform for its cancellations of the platform's stored, still open orders and
    // applies each one.
    void ApplyCancellations(TSiparisEntegrasyon& client, int platformType, const char* prefix);
    // Yemeksepeti rows of the last day whose state went from 0..3 to 4 since the last tick,
    // not by this desk: the other side cancelled them.
    void WatchYemekSepetiRows();
    // Notes the kitchen's cancellation ticket when the order's kitchen tickets were printed and
    // its platform prints by itself; the ticket is then handed back with the tick's result.
    void TellKitchen(const StoredOrderState& order, const std::string& reason);
    // Yemeksepeti's rows reach the database from another program: each row of the last day met
    // for the first time is owed its kitchen tickets when Yemeksepeti prints (PRINT), once.
    void MeetYemekSepetiRows(const std::vector<StoredOrderState>& recent);
    void AcceptYemekSepetiRow(const std::string& url, const std::string& id, const std::string& orderId);
    // Logs a failure of the platform being polled and marks its health failing. Once a bounded
    // step's time is up, every later exchange fails the same way: that is logged once.
    void Fail(const std::string& text);
    // The end of a platform's poll: its health is working again unless it failed.
    void MarkPolled();
    void Log(const std::string& text) { services_.log.Log(text); }
    std::string Setting(const SettingKey& key) const { return services_.settings.Read(key.section, key.key); }

    TickServices services_;
    bool printing_;
    bool pollersOwnPlatforms_;
    AutoPrintHook owed_;  // collects the tick's prints into prints_ when printing
    SplitHook split_;     // reports split packages into cancellations_ (and their tickets)
    std::vector<AutoPrint> prints_;
    std::vector<AppliedCancellation> cancellations_;
    std::vector<OrderJournal::CancelTicket> cancelTickets_;
    bool newOrders_ = false;
    std::unique_ptr<YemekSepetiAcceptance> ysAcceptance_;  // loaded at the first Yemeksepeti poll
    std::map<int, int> ysStates_;                          // row id -> state as the last tick read it
    bool ysWatched_ = false;                               // ysStates_ holds a tick's reading
    bool getirCancelledMissing_ = false;  // the relay answered 404 to its cancelled-order list
    std::array<PlatformHealth, 3> health_{};
    int polling_ = -1;  // the StorePlatform being polled, -1 outside a poll
    bool pollFailed_ = false;
    bool boundReported_ = false;         // the running bounded step has logged that its time is up
    IHttpTransport::Deadline deadline_;  // the running bounded step's
    TDateTime lastYemekSepeti_ = 0;
    TDateTime lastGetirYemek_ = 0;
    TDateTime lastTrendyolYemek_ = 0;
    bool singleDate_ = false;  // the dates came from the older single key
};

}  // namespace od
