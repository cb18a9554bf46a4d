/*
 * Prints one order's ticket, or its kitchen group tickets, from the command line and writes one
 * tab-separated line per ticket on out. RunPrintCommand first checks that the order row exists. It
 * then builds a Gui application, the system printers, a template cache and a
 * TicketReportComponent, and hands them to the shared printing services through PrintServices.
 * WaitUntilPrinted then follows each spooled job through PrintFollower and turns jobs the print
 * system gives up on into failed tickets. A kitchen print also notes the printing and its
 * per-ticket record in the OrderJournal. SystemHeadlessPrinting bundles the same parts for the
 * poll and run commands.
 */
#include "tools/PrintCommand.h"

#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/dmdPrj.h"
#include "desk/DeskLog.h"
#include "desk/PrintFollower.h"
#include "desk/TicketReport.h"
#include "integration/OrderJournal.h"
#include "os/Platform.h"
#include "settings/untGeneral.h"
#include "tools/RenderCommand.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// Only a whole string giving a positive int counts. "42" gives 42, while "42x", "0", "-3" and
// out-of-range digits give nullopt, so only a numeric row id reaches the journal.
std::optional<int> ParseRowId(const std::string& text) {
    int id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

int Usage(std::ostream& err) {
    err << "usage: deskctl print DIR ORDERID [--kitchen]\n";
    return 2;
}

// Members are built in declaration order: app_ first, so the Gui application exists before
// printers and templates, and templates_ before reports_, which uses it. They are destroyed in
// reverse, so the application goes last. app_ stays null when the process already had an
// application.
class SystemHeadlessPrinting final : public HeadlessPrinting {
public:
    explicit SystemHeadlessPrinting(DeskLog& log)
        : app_(EnsureGuiApplication()),
          printers_(MakeSystemPrinters()),
          templates_([&log](const QString& line) { log.Log(line.toStdString()); }),
          reports_(*printers_, templates_, [&log](const std::string& line) { log.Log(line); }) {}
    IPrinters& Printers() override { return *printers_; }
    IReportComponent& Reports() override { return reports_; }

private:
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<IPrinters> printers_;
    report::TemplateCache templates_;
    TicketReportComponent reports_;
};

// Example: printer "", queue "K2", groups "3,", 1 page, kind "main" gives "K2\t3,\t1 page\tmain".
// The backup and failure notes stay on the same line.
void Line(std::ostream& out, const PrintedTicket& t, const char* kind) {
    const std::string& where =
        t.printer.empty() ? t.queue : t.printer;  // a group without a printer: its backup
    out << (where.empty() ? "-" : where) << "\t" << (t.grupIds.empty() ? "-" : t.grupIds) << "\t" << t.pages
        << (t.pages == 1 ? " page" : " pages") << "\t" << kind;
    if (!t.backupOf.empty()) out << "\tBACKUP for " << t.backupOf << ": " << t.cause;
    if (!t.printed) out << "\tFAILED: " << t.error;
    out << "\n";
}

// Waits (bounded by SERVINEK/PRINTTIMEOUT) until the print system printed each job it took,
// or said it will not now; such a ticket turns failed with why.
void WaitUntilPrinted(std::vector<PrintedTicket>& tickets, IPrinters& printers, const SettingsStore& settings,
                      std::ostream& err) {
    static const SystemClock clock;
    PrintFollower follower(printers, clock, PrintTimeout(settings));
    for (std::size_t i = 0; i < tickets.size(); ++i)
        if (tickets[i].printed && tickets[i].jobId > 0)
            follower.Follow({static_cast<int>(i) + 1, {}, tickets[i], {}, false});
    for (;;) {
        for (const auto& e : follower.Check()) {
            if (e.change == PrintFollower::Change::Printed) continue;
            // Undoes the plus one given when following: siparisId 3 is tickets[2].
            PrintedTicket& t = tickets[static_cast<std::size_t>(e.job.siparisId - 1)];
            t.printed = false;
            t.error = e.error;
            err << "job " << t.jobId << " on " << t.queue << ": " << e.cause << "\n";
        }
        const auto waiting = follower.Jobs();
        // Stops once every job the follower still lists has failed, or none is listed; otherwise
        // at least one is still pending.
        if (std::none_of(waiting.begin(), waiting.end(), [](const auto& j) { return !j.failed; })) return;
        // The queue's back end prints on its own time; ask again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

std::unique_ptr<HeadlessPrinting> MakeSystemHeadlessPrinting(const SettingsStore&, DeskLog& log) {
    return std::make_unique<SystemHeadlessPrinting>(log);
}

int RunPrintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> a;
    bool kitchen = false;
    // --kitchen may stand anywhere. What remains must be exactly "print", DIR, ORDERID.
    for (const auto& arg : args) {
        if (arg == "--kitchen") {
            kitchen = true;
        } else {
            a.push_back(arg);
        }
    }
    if (a.size() != 3) return Usage(err);
    const fs::path dir(a[1]);
    if (!fs::is_directory(dir)) throw std::runtime_error("program folder not found: " + a[1]);
    const std::string orderId = a[2];

    SettingsStore settings(fs::absolute(dir));
    TdmdPrj dm;
    dm.Connect(settings);
    {
        // Refresh loads the procedure's parameters before @ID is set. The block closes the
        // procedure before any printer is touched, so a missing row throws without printing.
        TStoredProc main(dm.connDB, "PR_SIPARIS_PLATFORM_MAIN;1");
        main.Refresh();
        main.SetParam("@ID", DbValue::Text(orderId));
        if (main.Open().Empty()) throw std::runtime_error("order row " + orderId + " not found");
    }

    // Kept alive until return. It is null when an application already existed.
    const auto app = EnsureGuiApplication();
    auto printers = MakeSystemPrinters();
    report::TemplateCache cache([&](const QString& line) { err << line.toStdString() << "\n"; });
    TicketReportComponent component(*printers, cache, [&](const std::string& line) { err << line << "\n"; });
    PrintServices s{settings,
                    dm.connDB,
                    *printers,
                    component,
                    [&](const std::string& text) { err << text << "\n"; },
                    "Sipariş " + orderId};
    bool failed = false;
    // The note is written only for a numeric row id, and before the wait, so a ticket the spool
    // later fails still counts as printed here.
    if (kitchen) {
        auto tickets = PrintKitchenGroups(s, orderId);
        // As from the order window: the kitchen has the order, a later cancellation prints for it.
        if (const auto row = ParseRowId(orderId);
            row &&
            std::any_of(tickets.begin(), tickets.end(), [](const PrintedTicket& t) { return t.printed; }))
            OrderJournal(settings.ProgramFolder()).NoteKitchenPrinted(*row);
        WaitUntilPrinted(tickets, *printers, settings, err);
        for (const auto& t : tickets) {
            // An unmatched ticket is reported as such even when it is also a copy.
            Line(out, t, t.unmatched ? "unmatched" : t.copy ? "copy" : "main");
            if (t.unmatched)
                for (const auto& name : t.unmatchedNames) err << "unmatched product: " << name << "\n";
            failed |= !t.printed;
        }
        // The kitchen record, as the window keeps it: its reprint goes where this print failed.
        if (const auto row = ParseRowId(orderId); row && !tickets.empty()) {
            std::vector<OrderJournal::KitchenTicket> record;
            for (const auto& t : tickets) record.push_back(KitchenRecord(t, t.printed));
            OrderJournal(settings.ProgramFolder()).NoteKitchenTickets(*row, record);
        }
        // No tickets means no group had a printer, and that is an error.
        if (tickets.empty()) {
            err << "no printer is set for the order's printer groups (PRINTERS)\n";
            failed = true;
        }
    } else {
        // A one-element vector, so the same wait and Line serve the order ticket.
        std::vector<PrintedTicket> tickets{PrintOrderTicket(s, orderId, 0)};
        WaitUntilPrinted(tickets, *printers, settings, err);
        Line(out, tickets[0], "order");
        failed = !tickets[0].printed;
    }
    return failed ? 1 : 0;
}

}  // namespace od
