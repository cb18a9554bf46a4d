/*
 * Assembles the desk. The constructor makes the board, then a ticket printer that reports failed
 * prints back to the board when printers and reports are given. It then builds either thread
 * workers (a ticker, one poller per platform, an action worker) or inline workers over an
 * OrderTick and WorkerServices. Start and Tick post a tick whose completion, on inline workers,
 * must have run before PostTick returns. They then let the printer follow its prints and raise the
 * tick's error. Workers are destroyed before the board.
 */
#include "desk/Desk.h"

#include <stdexcept>

#include "desk/RestaurantPause.h"

namespace od {

Desk::Desk(DeskParts parts, std::variant<OwnThreads, SameThread> workers, DeskPrinting printing)
    : parts_(parts),
      board_(std::make_unique<OrderBoard>(
          BoardServices{parts.settings, parts.connection, parts.os, parts.sound, parts.log, parts.clients})) {
    // The desk makes its own printer only when both printers and reports are given, and that
    // printer needs the dialogs.
    if (printing.printers && printing.reports) {
        if (!parts.dialogs) throw std::logic_error("the desk's printer needs the dialogs");
        // The callbacks hold raw pointers. board_ is declared before ownPrinter_, so the board
        // outlives the printer.
        OrderBoard* board = board_.get();
        DeskLog* log = &parts.log;
        ownPrinter_ = std::make_unique<DeskTicketPrinter>(TicketPrinterServices{
            parts.settings, parts.connection, *printing.printers, *printing.reports, *parts.dialogs,
            [log](const std::string& text) { log->Log(text); },
            [board](int id, bool failed, const std::string& error) { board->MarkPrint(id, failed, error); },
            &parts.clock,
            [board](int id, const std::vector<std::string>& names) { board->MarkUnmatched(id, names); }});
        printer_ = ownPrinter_.get();
    } else {
        // Otherwise the given printer, which may be null; a null printer turns automatic printing
        // off.
        printer_ = printing.printer;
    }
    const bool autoPrinting = printer_ != nullptr;

    if (auto* own = std::get_if<OwnThreads>(&workers)) {
        const DeskWorkerSetup setup{parts.settings, parts.clock, parts.log, own->abort};
        ticker_ = std::make_unique<TickThreadWorker>(
            [setup, autoPrinting] { return MakeTickWorkerResources(setup, autoPrinting, true); },
            own->toWindows, own->abort);
        // Each platform polls on a thread of its own, with its own connection, transport and
        // clients: a platform that does not answer holds up no other platform's orders.
        for (auto& poller : pollers_)
            poller = std::make_unique<TickThreadWorker>(
                [setup, autoPrinting] { return MakeTickWorkerResources(setup, autoPrinting); },
                own->toWindows, own->abort);
        actions_ = std::make_unique<ThreadWorker>([setup] { return MakeDeskWorkerResources(setup); },
                                                  own->toWindows, own->abort);
        // On this path tick_, actionObjects_ and the SameThread objects stay null.
        return;
    }
    const SameThread& same = std::get<SameThread>(workers);
    tick_ = std::make_unique<OrderTick>(TickServices{parts.settings, parts.connection, parts.clock, parts.log,
                                                     same.tickClients ? *same.tickClients : parts.clients},
                                        autoPrinting);
    actionObjects_ = std::make_unique<WorkerServices>(WorkerServices{
        parts.settings, parts.connection, same.actionClients ? *same.actionClients : parts.clients});
    // The inline workers refer to tick_ and actionObjects_. Both are declared before ticker_ and
    // actions_, so they are destroyed after them.
    ticker_ = std::make_unique<InlineTickWorker>(*tick_);
    actions_ = std::make_unique<InlineWorker>(*actionObjects_);
}

Desk::~Desk() {
    // Pollers, then the ticker, then the action worker are destroyed here, before the board and
    // the printer.
    for (auto& poller : pollers_) poller.reset();
    ticker_.reset();
    actions_.reset();
}

DeskWindows Desk::Windows() {
    // The windows need both; a desk with no printer, or without dialogs, throws here.
    if (!printer_ || !parts_.dialogs)
        throw std::logic_error("the desk's windows need the dialogs and a printer");
    DeskWindows w{*board_,         parts_.settings, parts_.connection, parts_.os, parts_.clients,
                  *parts_.dialogs, *printer_,       parts_.log,        *ticker_,  *actions_};
    // On a SameThread desk every poller entry is null.
    for (std::size_t i = 0; i < pollers_.size(); ++i) w.pollers[i] = pollers_[i].get();
    w.clock = &parts_.clock;
    return w;
}

void Desk::Abort() {
    // Pollers are null on a SameThread desk; the ticker and actions always exist.
    for (auto& poller : pollers_)
        if (poller) poller->Abort();
    ticker_->Abort();
    actions_->Abort();
}

void Desk::Start(const OrderBoard::TickPrint& print, const OrderBoard::CancelPrint& printCancel) {
    board_->LoadRecordCount();
    std::exception_ptr error;
    bool done = false;
    // true marks this as the start's tick. The completion writes to these locals by reference, so
    // it must run before PostTick returns, as only inline workers do.
    board_->PostTick(
        *ticker_, true, PrintOr(print),
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        },
        PrintCancelOr(printCancel));
    if (!done) throw std::logic_error("Desk::Start needs workers on the caller's thread");
    // Prints are followed before any error is raised, so tickets from a tick that failed partway
    // are still followed.
    if (printer_) printer_->FollowPrints();
    if (error) std::rethrow_exception(error);
    // A paused restaurant stays closed: its pause opens it at the end.
    const auto paused = RestaurantPauseStore(parts_.settings.ProgramFolder()).Read();
    // Every configured restaurant except a paused one gets its button click.
    for (StorePlatform p : kStorePlatforms)
        if (board_->RestaurantConfigured(p) && !paused.count(p)) board_->RestaurantButtonClick(p);
}

void Desk::Tick(const OrderBoard::TickPrint& print, const OrderBoard::CancelPrint& printCancel) {
    std::exception_ptr error;
    bool done = false;
    // PostTick returns false when a tick is already running; nothing is applied then.
    if (!board_->PostTick(
            *ticker_, false, PrintOr(print),
            [&](std::exception_ptr e) {
                error = e;
                done = true;
            },
            PrintCancelOr(printCancel)))
        return;
    if (!done) throw std::logic_error("Desk::Tick needs workers on the caller's thread");
    if (printer_) printer_->FollowPrints();
    if (error) std::rethrow_exception(error);
}

OrderBoard::TickPrint Desk::PrintOr(const OrderBoard::TickPrint& print) const {
    // A given callback, or no printer, is returned as it is, which may be empty.
    if (print || !printer_) return print;
    ITicketPrinter* printer = printer_;
    return [printer](const AutoPrint& p) {
        printer->PrintKitchenGroups(std::to_string(p.siparisId), p.orderId, true);
    };
}

OrderBoard::CancelPrint Desk::PrintCancelOr(const OrderBoard::CancelPrint& printCancel) const {
    if (printCancel || !printer_) return printCancel;
    ITicketPrinter* printer = printer_;
    // The fallback sends cancellation tickets straight to the desk's printer.
    return [printer](const OrderJournal::CancelTicket& t) { printer->PrintCancelTicket(t); };
}

OrderTick& Desk::SameThreadTick() {
    // Only a SameThread desk has an OrderTick of its own; on thread workers this throws.
    if (!tick_) throw std::logic_error("the tick runs on a thread of its own");
    return *tick_;
}

}  // namespace od
