#pragma once
// The desk assembled in one place, as the program runs it: the board the windows show, the
// tick worker with its OrderTick, the action worker, and the ticket printer whose failed
// kitchen prints mark their orders on the board. The program, the benchmark, deskctl and the
// tests build it here; tests put doubles in (workers on the caller's thread, a fake clock,
// a fake sound, a recording printer).
#include <array>
#include <atomic>
#include <memory>
#include <variant>

#include "desk/DeskWindows.h"
#include "desk/DeskWorker.h"
#include "desk/OrderBoard.h"
#include "desk/OrderTick.h"
#include "desk/TicketPrinter.h"

namespace od {

// The objects of the windows' thread.
struct DeskParts {
    const SettingsStore& settings;
    TConnection& connection;  // the program's connection
    const IClock& clock;
    IProcessApi& os;
    ISound& sound;
    DeskLog& log;
    IPlatformClientFactory& clients;  // the windows' own
    IDialogs* dialogs = nullptr;      // the windows' and the printer's; none without them
};

// Each worker on a thread of its own with its own connection, transport and clients; the
// completions come back through `toWindows` (the windows' event loop).
struct OwnThreads {
    WorkerPostBack toWindows;
    // Shared with whatever else closing must end (the matching windows' transports).
    std::shared_ptr<std::atomic<bool>> abort = std::make_shared<std::atomic<bool>>(false);
};
// The workers run each job at once on the caller's thread over the program's connection
// (deskctl, tests); the tick and the actions may use other clients than the windows.
struct SameThread {
    IPlatformClientFactory* tickClients = nullptr;    // null: DeskParts::clients
    IPlatformClientFactory* actionClients = nullptr;  // null: DeskParts::clients
};

// How tickets print: the desk's printer over the system's printers and the report component,
// or a given printer (tests). Neither: nothing prints and the tick notes no ticket as owed
// (deskctl).
struct DeskPrinting {
    IPrinters* printers = nullptr;
    IReportComponent* reports = nullptr;
    ITicketPrinter* printer = nullptr;
};

class Desk {
public:
    Desk(DeskParts parts, std::variant<OwnThreads, SameThread> workers, DeskPrinting printing = {});
    // The workers end first, so no completion reaches a board that is gone.
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    OrderBoard& Board() { return *board_; }
    // The start's tick, and on a desk without per-platform workers every tick.
    ITickWorker& Ticker() { return *ticker_; }
    // Each platform's own poll worker (OwnThreads); null for a desk on the caller's thread,
    // whose ticks poll every platform in turn.
    ITickWorker* Poller(StorePlatform p) { return pollers_[static_cast<std::size_t>(p)].get(); }
    IDeskWorker& Actions() { return *actions_; }
    // Automatic kitchen tickets are printed (a printer was given or made).
    bool AutoPrinting() const { return printer_ != nullptr; }
    // What the windows borrow; needs the dialogs and a printer.
    DeskWindows Windows();
    // Closing: the workers' running exchanges end within a second, later ones at once.
    void Abort();

    // The desk without windows, on workers that run on the caller's thread (SameThread).
    // The start: the record count, the start's tick (tickets owed, the journal's orders, the
    // list) and every configured restaurant opened but a paused one. `print` gets the automatic prints and
    // `printCancel` the cancellation tickets; without them they go straight to the desk's printer.
    void Start(const OrderBoard::TickPrint& print = {}, const OrderBoard::CancelPrint& printCancel = {});
    // One tick with its result applied; what ended it early is raised. Nothing when a tick
    // is running already (a print inside one).
    void Tick(const OrderBoard::TickPrint& print = {}, const OrderBoard::CancelPrint& printCancel = {});
    // The tick of a SameThread desk (crash tests reach its save points).
    OrderTick& SameThreadTick();

private:
    OrderBoard::TickPrint PrintOr(const OrderBoard::TickPrint& print) const;
    OrderBoard::CancelPrint PrintCancelOr(const OrderBoard::CancelPrint& printCancel) const;

    DeskParts parts_;
    std::unique_ptr<OrderBoard> board_;
    std::unique_ptr<DeskTicketPrinter> ownPrinter_;
    ITicketPrinter* printer_ = nullptr;
    std::unique_ptr<OrderTick> tick_;                // SameThread only
    std::unique_ptr<WorkerServices> actionObjects_;  // SameThread only
    std::unique_ptr<ITickWorker> ticker_;
    std::array<std::unique_ptr<ITickWorker>, 3> pollers_;  // by StorePlatform; OwnThreads only
    std::unique_ptr<IDeskWorker> actions_;
};

}  // namespace od
