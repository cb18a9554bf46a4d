/*
 * Prints the desk's order, day-report, kitchen and cancel tickets through PrintServices and logs
 * each outcome in staff words. Print jobs are followed with PrintFollower until the print system
 * says they came out or were lost. Each kitchen or cancel run records its result in the
 * OrderJournal (tickets, sent jobs, failure or done) and reports the order's print mark through
 * printState. Follower events that belong to other orders or tickets go to Settle, which handles
 * cancel events in SettleCancels and kitchen events itself. FollowPrints first re-follows jobs the
 * journal kept, once per object, then settles new events. standing_ and cancelStanding_ hold
 * failures that a late successful job must not clear.
 */
#include "desk/TicketPrinter.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "desk/DayReportTicket.h"
#include "integration/OrderJournal.h"
#include "settings/DateTime.h"

namespace od {
namespace {

// "Şalgam Suyu, Künefe": the products of the lines of no group.
std::string UnmatchedList(const std::vector<std::string>& names) {
    // Joins the names with ", "; an empty list gives an empty string. Example: {"A", "B"} gives
    // "A, B".
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

// done: the print system printed it ("yazdırıldı"); otherwise it took it ("gönderildi").
std::string TicketLine(const PrintedTicket& t, const std::string& orderNo, bool done = true,
                       bool reprint = false) {
    // A group without a printer that got its ticket out got it out on its backup.
    const bool backup = !t.backupOf.empty() || (t.printer.empty() && t.printed);
    // Where the ticket went: the configured printer, or the queue when the group has no printer.
    const std::string& where = t.printer.empty() ? t.queue : t.printer;
    // The verb is chosen in order. Not printed gives the failure form; printed but not done gives
    // "sent"; done gives "printed"; each printed form has a backup variant. Example: printed, done
    // false, printer set and no backupOf gives " yazıcıya gönderildi: ".
    const char* what = !t.printed ? " yazdırılamadı: "
                       : !done    ? (backup ? " yedek yazıcıya gönderildi: " : " yazıcıya gönderildi: ")
                                  : (backup ? " yedek yazıcıya yazdırıldı: " : " yazdırıldı: ");
    // The unmatched-items ticket takes precedence over the copy flag.
    const char* kind = t.unmatched ? "Eşleşmemiş ürün fişi" : t.copy ? "Mutfak fişi kopyası" : "Mutfak fişi";
    // The unmatched ticket lists its product names; every other ticket lists its group ids.
    std::string line =
        std::string(kind) + what + "sipariş no " + orderNo + (where.empty() ? "" : ", yazıcı " + where) +
        (t.unmatched ? ", ürünler " + UnmatchedList(t.unmatchedNames) : ", gruplar " + t.grupIds);
    // A ticket that came out adds its page count, a reprint note, and either the primary printer
    // with its cause or the backup's cause.
    if (t.printed) {
        line += ", " + std::to_string(t.pages) + " sayfa";
        if (reprint) line += ", tekrar baskı";
        if (!t.backupOf.empty())
            line += ", asıl yazıcı " + t.backupOf + " : " + t.cause;
        else if (backup && !t.cause.empty())
            line += ", " + t.cause;
        return line;
    }
    // A failed ticket ends with its error after " : ".
    return line + " : " + t.error;
}

// A followed ticket that did not come out: the board's text, and the log's with the print
// system's own words.
std::string FollowedFailure(const PrintFollower::Event& e) {
    // The ticket is copied and marked not printed with the follower's error, so TicketLine writes
    // the failure form.
    PrintedTicket t = e.job.ticket;
    t.printed = false;
    t.error = e.error;
    return TicketLine(t, e.job.orderNo);
}

// "TEKRAR BASKI 05.03.2026 12:00": when the kitchen got the order again.
std::string ReprintMark(const IClock* clock) {
    // Uses the given clock or a local SystemClock. The formatted time is cut at its last colon;
    // with no colon, rfind gives npos and substr keeps the whole text.
    const SystemClock system;
    const std::string at = FormatTurkish(LocalNow(clock ? *clock : system));
    return std::string(kReprintMark) + " " + at.substr(0, at.rfind(':'));
}

OrderJournal::KitchenTicket KitchenEntry(const PrintedTicket& t, bool printed) {
    // The journal's record of a ticket, with the printed flag as the caller decides it.
    return KitchenRecord(t, printed);
}

// The same ticket of the order: the same printer as configured, or the same group without one.
// The unmatched-items ticket (no groups) is never the kitchen ticket of its printer.
bool SameTicket(const OrderJournal::KitchenTicket& a, const OrderJournal::KitchenTicket& b) {
    // Example: two non-copy tickets on printer "P1" with different groups match. With no printer,
    // they match only when their group ids are equal. An unmatched ticket (no groups) never
    // matches a grouped one on the same printer.
    return a.copy == b.copy && a.printer == b.printer && a.grupIds.empty() == b.grupIds.empty() &&
           (!a.printer.empty() || a.grupIds == b.grupIds);
}

std::string CancelTicketLine(const char* kind, const PrintedTicket& t, const std::string& orderId,
                             bool done = true) {
    // Same verb choice as TicketLine, but named by the cancel kind with " kopyası" for a copy. It
    // has no unmatched or reprint parts.
    const bool backup = !t.backupOf.empty() || (t.printer.empty() && t.printed);
    const std::string& where = t.printer.empty() ? t.queue : t.printer;
    const char* what = !t.printed ? " yazdırılamadı: "
                       : !done    ? (backup ? " yedek yazıcıya gönderildi: " : " yazıcıya gönderildi: ")
                                  : (backup ? " yedek yazıcıya yazdırıldı: " : " yazdırıldı: ");
    std::string line = std::string(kind) + (t.copy ? " kopyası" : "") + what + "sipariş " + orderId +
                       (where.empty() ? "" : ", yazıcı " + where) + ", gruplar " + t.grupIds;
    // A failed cancel ticket ends with its error.
    if (!t.printed) return line + " : " + t.error;
    line += ", " + std::to_string(t.pages) + " sayfa";
    if (!t.backupOf.empty())
        line += ", asıl yazıcı " + t.backupOf + " : " + t.cause;
    else if (backup && !t.cause.empty())
        line += ", " + t.cause;
    return line;
}

const char* CancelKind(bool changed) {
    // A change ticket when the order was changed, otherwise a cancel ticket.
    return changed ? "Değişiklik fişi" : "İptal fişi";
}

// A followed cancel ticket that did not come out, in staff words.
std::string CancelFollowedFailure(const PrintFollower::Event& e) {
    // Like FollowedFailure, but with the kind taken from the followed job's change flag.
    PrintedTicket t = e.job.ticket;
    t.printed = false;
    t.error = e.error;
    return CancelTicketLine(CancelKind(e.job.change), t, e.job.orderNo);
}

// A job the journal kept, followed again.
PrintedTicket SentTicket(const OrderJournal::OwedPrint::SentJob& j) {
    // Rebuilds a followed ticket from what the journal kept. printed is true because the print
    // system had taken the job; pages, cause and error stay at their defaults.
    PrintedTicket t;
    t.printer = j.printer;
    t.queue = j.queue;
    t.grupIds = j.grupIds;
    t.copy = j.copy;
    t.jobId = j.jobId;
    t.backupOf = j.backupOf;
    t.printed = true;
    return t;
}

std::vector<OrderJournal::OwedPrint::SentJob> SentJobs(const std::vector<PrintFollower::Job>& followed) {
    // The reverse of SentTicket: keeps only the ticket fields the journal stores for each followed
    // job.
    std::vector<OrderJournal::OwedPrint::SentJob> jobs;
    for (const auto& j : followed)
        jobs.push_back({j.ticket.printer, j.ticket.queue, j.ticket.grupIds, j.ticket.copy, j.ticket.jobId,
                        j.ticket.backupOf});
    return jobs;
}

const IClock& SystemTime() {
    // One shared system clock, used by the follower when the services bring none.
    static const SystemClock clock;
    return clock;
}

// The whole id must parse as an int. "123" gives 123, while "12a", "" or an overflowing number
// give 0. Callers treat 0 as no journal row.
int RowId(const std::string& siparisId) {
    int id = 0;
    const auto [end, ec] = std::from_chars(siparisId.data(), siparisId.data() + siparisId.size(), id);
    return ec == std::errc() && end == siparisId.data() + siparisId.size() ? id : 0;
}

}  // namespace

// Unattended output only goes to the log, tagged with the order number. By hand, each message is
// also shown in an information box. The title names the order.
PrintServices DeskTicketPrinter::Services(const std::string& orderNo, bool automatic) {
    std::function<void(const std::string&)> message;
    if (automatic) {
        message = [this, orderNo](const std::string& text) {
            s_.log(text + " (sipariş no " + orderNo + ")");
        };
    } else {
        message = [this](const std::string& text) {
            s_.log(text);
            s_.dialogs.Information(text);
        };
    }
    return PrintServices{s_.settings, s_.connection,      s_.printers,
                         s_.report,   std::move(message), "Sipariş " + orderNo};
}

// By hand: success is only logged, and a failure is both logged and shown as an error.
void DeskTicketPrinter::PrintOrder(const std::string& siparisId, const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    const PrintedTicket t = PrintOrderTicket(ps, siparisId, 0);
    if (t.printed) {
        s_.log("Sipariş fişi yazdırıldı: sipariş no " + orderNo + ", yazıcı " + t.printer + ", " +
               std::to_string(t.pages) + " sayfa");
        return;
    }
    const std::string text = "Sipariş fişi yazdırılamadı: sipariş no " + orderNo +
                             (t.printer.empty() ? "" : ", yazıcı " + t.printer) + " : " + t.error;
    s_.log(text);
    s_.dialogs.Error(text);
}

bool DeskTicketPrinter::PrintDayReport(const DayReport& report, ReportMode mode) {
    PrintServices ps = Services("", false);
    ps.title = "Gün sonu " + report.dayTitle;
    const PrintedTicket t = PrintDayReportTicket(ps, report, mode);
    // In modes other than Print, success means an empty error, with no log or message here.
    if (mode != ReportMode::Print) return t.error.empty();
    // Taken by the print system is not yet on paper: the log says where it went.
    if (t.printed) {
        s_.log("Gün sonu raporu yazıcıya gönderildi: " + report.dayTitle + ", yazıcı " + t.printer + ", " +
               std::to_string(t.pages) + " sayfa");
        return true;
    }
    const std::string text = "Gün sonu raporu yazdırılamadı" +
                             (t.printer.empty() ? std::string() : ": yazıcı " + t.printer) + " : " + t.error;
    s_.log(text);
    s_.dialogs.Error(text);
    return false;
}

// follower_ reads s_, so it relies on s_ being declared before it. The timeout comes from the
// settings.
DeskTicketPrinter::DeskTicketPrinter(TicketPrinterServices services)
    : s_(std::move(services)),
      follower_(s_.printers, s_.clock ? *s_.clock : SystemTime(), PrintTimeout(s_.settings)) {}

void DeskTicketPrinter::PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo,
                                           bool automatic) {
    // The normal kitchen run: only the groups the last print did not get out, unless this is the
    // order's first print.
    PrintKitchen(siparisId, orderNo, automatic, false);
}

void DeskTicketPrinter::ReprintAllKitchenGroups(const std::string& siparisId, const std::string& orderNo) {
    // By hand, every group: the reprint mark is always added, and earlier outcomes are not passed
    // on.
    PrintKitchen(siparisId, orderNo, false, true);
}

void DeskTicketPrinter::PrintKitchen(const std::string& siparisId, const std::string& orderNo, bool automatic,
                                     bool all) {
    PrintServices ps = Services(orderNo, automatic);
    // Row 0 (an id that is not a number) skips every journal step and print mark below.
    const int row = RowId(siparisId);
    // The kitchen has had this order before: the tickets say so, and unless all are asked
    // for they go only where the last print did not come out.
    KitchenPrintRun run;
    if (row > 0) {
        try {
            OrderJournal journal(s_.settings.ProgramFolder());
            const auto earlier = journal.KitchenTickets(row);
            // The mark goes on when all groups are asked for, or when the journal has kitchen
            // tickets or a kitchen print for the row. A journal error is logged, and the run goes
            // on as a first print.
            if (all || !earlier.empty() || journal.KitchenPrinted(row)) run.reprint = ReprintMark(s_.clock);
            if (!all) run.earlier = earlier;
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
    }
    std::vector<PrintedTicket> tickets;
    std::string failure;
    bool told = false;  // by hand, a failure the job already showed is not shown twice
    try {
        tickets = od::PrintKitchenGroups(ps, siparisId, run);
    } catch (const std::exception& e) {
        // By hand the window shows it as any other error; unattended it must not stop anything.
        if (!automatic) {
            // The order's mark is set to failed before the exception goes back to the window.
            if (row > 0 && s_.printState) s_.printState(row, true, e.what());
            throw;
        }
        // Unattended, the thrown failure becomes the run's failure text, and the run goes on with
        // no tickets.
        failure = std::string("Mutfak fişi yazdırılamadı: sipariş no ") + orderNo + " : " + e.what();
        s_.log(failure);
    }
    // Jobs the print system took are followed; many are done by the time it is asked. A
    // ticket sent again replaces its earlier job: a late one no longer counts either way.
    for (const PrintedTicket& t : tickets) {
        // Only jobs the print system accepted with an id can be followed.
        if (!t.printed || t.jobId <= 0) continue;
        const auto entry = KitchenEntry(t, true);
        // Earlier kitchen jobs (no cancel key) of the same ticket are forgotten before the new job
        // is followed, so each ticket has at most one followed job.
        follower_.Forget(row, [&](const PrintFollower::Job& old) {
            return old.cancelKey.empty() && SameTicket(KitchenEntry(old.ticket, true), entry);
        });
        follower_.Follow({row, orderNo, t, {}, false});
    }
    std::vector<PrintFollower::Event> others;
    std::map<int, const PrintFollower::Event*> mine;  // job id → what became of it
    // Check reports on every followed job. Events for this run's tickets, matched by job id and
    // queue, go into mine; the rest are settled at the end.
    const auto events = follower_.Check();
    for (const auto& e : events) {
        const bool ours =
            e.job.siparisId == row && e.job.cancelKey.empty() &&
            std::any_of(tickets.begin(), tickets.end(), [&](const PrintedTicket& t) {
                return t.printed && t.jobId == e.job.ticket.jobId && t.queue == e.job.ticket.queue;
            });
        if (ours)
            mine[e.job.ticket.jobId] = &e;
        else
            others.push_back(e);
    }
    // standing starts with any thrown failure. It keeps the first failure that a later job cannot
    // undo: a lost job or a ticket that never printed.
    std::string standing = failure;
    for (const PrintedTicket& t : tickets) {
        const auto it = t.printed && t.jobId > 0 ? mine.find(t.jobId) : mine.end();
        std::string line;
        // A job the follower already reports as failed or lost is logged as failed with the
        // follower's cause; only a lost one becomes standing.
        if (it != mine.end() && it->second->change != PrintFollower::Change::Printed) {
            line = FollowedFailure(*it->second);
            s_.log(line + " (" + it->second->cause + ")");
            if (it->second->change == PrintFollower::Change::Lost && standing.empty()) standing = line;
        } else {
            // Failed tickets, tickets with job id 0 and jobs already reported printed read as
            // done; a job still followed reads as sent. Example: printed with job id 7 and no
            // event gives "yazıcıya gönderildi".
            const bool done = !t.printed || t.jobId == 0 || it != mine.end();
            line = TicketLine(t, orderNo, done, !run.reprint.empty());
            s_.log(line + (!t.printed && !t.cause.empty() ? " (" + t.cause + ")" : ""));
            if (!t.printed && standing.empty()) standing = line;
        }
        // The first failure line becomes the run's failure. told is set when that ticket failed
        // without a job and was already reported.
        if (line.find(" yazdırılamadı: ") != std::string::npos && failure.empty()) {
            failure = line;
            told = !t.printed && t.reported;
        }
    }
    // The order's products that reach the kitchen only on the unmatched-items ticket.
    std::vector<std::string> unmatchedNames;
    // The last unmatched ticket's names are the ones used.
    for (const PrintedTicket& t : tickets)
        if (t.unmatched) unmatchedNames = t.unmatchedNames;
    if (!unmatchedNames.empty())
        s_.log("Eşleşmemiş ürün: sipariş no " + orderNo + " : " + UnmatchedList(unmatchedNames) +
               " hiçbir yazıcı grubunda değil; ürün eşleştirmesinden eşleştirin");
    // Called even with an empty list.
    if (row > 0 && s_.unmatched) s_.unmatched(row, unmatchedNames);
    // Nothing for the kitchen at all is a failed print, not a quiet one.
    if (tickets.empty() && failure.empty()) {
        failure = standing = "Mutfak fişi yazdırılamadı: sipariş no " + orderNo + " : " + kNoPrinterForGroups;
        s_.log(failure);
    }

    // Kitchen jobs of this row still followed after Check.
    const bool pending = !KitchenJobs(row).empty();
    if (row > 0) {
        // The row's standing failure is replaced by this run's, or cleared when the run left none.
        if (standing.empty())
            standing_.erase(row);
        else
            standing_[row] = standing;
        OrderJournal journal(s_.settings.ProgramFolder());
        try {
            std::vector<OrderJournal::KitchenTicket> outcome;
            // A ticket counts as out when it printed and no event reports its job failed or lost.
            for (const PrintedTicket& t : tickets) {
                const auto it = t.printed && t.jobId > 0 ? mine.find(t.jobId) : mine.end();
                const bool out = it == mine.end() || it->second->change == PrintFollower::Change::Printed;
                outcome.push_back(KitchenEntry(t, t.printed && out));
            }
            if (!outcome.empty()) journal.NoteKitchenTickets(row, outcome);
            // The kitchen has the order on paper: a later cancellation is printed for it.
            if (std::any_of(tickets.begin(), tickets.end(), [](const PrintedTicket& t) { return t.printed; }))
                journal.NoteKitchenPrinted(row);
            // Followed jobs are written to the journal when the run is unattended or the journal
            // already has a print note for the row.
            if (pending && (automatic || journal.HasPrintNote(row))) NoteSent(row);
            // Success is written as done only when nothing is still followed. A failure is written
            // under the same condition as the sent jobs.
            if (failure.empty()) {
                if (!pending) journal.PrintDone(row);
            } else if (automatic || journal.HasPrintNote(row)) {
                journal.NotePrintFailed(row, failure);
            }
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
        // Still with the print system and nothing failed: the mark waits for its word.
        if (s_.printState && (!failure.empty() || !pending)) s_.printState(row, !failure.empty(), failure);
    }
    // Events for other orders and cancel tickets from the same Check are settled after this run.
    Settle(others);
    // By hand, the failure is shown once, unless the job already showed it.
    if (!failure.empty() && !automatic && !told) s_.dialogs.Error(failure);
}

void DeskTicketPrinter::NoteSent(int row) {
    // Writes the row's followed kitchen jobs into the journal's print note.
    OrderJournal(s_.settings.ProgramFolder()).NotePrintSent(row, SentJobs(KitchenJobs(row)));
}

void DeskTicketPrinter::FollowPrints() {
    // Runs only on the first call of this object; resumed_ is set before reading so a journal
    // error is not retried.
    if (!resumed_) {
        // Jobs a former run of the desk sent are followed again, never printed again.
        resumed_ = true;
        try {
            for (const auto& owed : OrderJournal(s_.settings.ProgramFolder()).OwedPrints()) {
                // A kept job is skipped when this run already follows one with the same job id and
                // queue.
                const auto followed = KitchenJobs(owed.siparisId);
                for (const auto& j : owed.jobs) {
                    // Sent by this run already: followed since.
                    if (std::any_of(followed.begin(), followed.end(), [&](const PrintFollower::Job& f) {
                            return f.ticket.jobId == j.jobId && f.ticket.queue == j.queue;
                        }))
                        continue;
                    // The journal's failed flag goes with the job, so a later success is logged
                    // with "(geç)".
                    follower_.Follow({owed.siparisId, owed.orderId, SentTicket(j), {}, owed.failed});
                }
                // A failed order whose jobs are followed again loses its standing failure, so a
                // late success can clear its mark.
                if (owed.failed && !owed.jobs.empty()) standing_.erase(owed.siparisId);
            }
            // Owed cancel tickets are re-followed the same way, with their key and kind; a Failed
            // journal state marks the jobs as failed.
            for (const auto& owed : OrderJournal(s_.settings.ProgramFolder()).OwedCancelTickets()) {
                const auto followed = CancelJobs(owed.Key());
                for (const auto& j : owed.jobs) {
                    if (std::any_of(followed.begin(), followed.end(), [&](const PrintFollower::Job& f) {
                            return f.ticket.jobId == j.jobId && f.ticket.queue == j.queue;
                        }))
                        continue;
                    follower_.Follow({owed.siparisId,
                                      owed.orderId,
                                      SentTicket(j),
                                      {},
                                      owed.state == OrderJournal::CancelTicket::State::Failed,
                                      owed.Key(),
                                      owed.kind == OrderJournal::CancelTicket::Kind::Changed});
                }
            }
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
    }
    // With nothing followed there is nothing to check.
    if (follower_.Empty()) return;
    Settle(follower_.Check());
}

void DeskTicketPrinter::Settle(const std::vector<PrintFollower::Event>& all) {
    std::vector<PrintFollower::Event> events, cancels;
    // Cancel events carry a cancel key; they are settled first, by key.
    for (const auto& e : all) (e.job.cancelKey.empty() ? events : cancels).push_back(e);
    SettleCancels(cancels);
    std::map<int, std::string> failed;  // order row → its first failure of these events
    std::map<int, bool> printed;
    // What a reprint of the order goes to: the tickets that did not come out after all, and
    // those that came out late.
    std::map<int, std::vector<OrderJournal::KitchenTicket>> outcomes;
    for (const auto& e : events) {
        const int row = e.job.siparisId;
        const bool out = e.change == PrintFollower::Change::Printed;
        // Failures, and late successes of jobs that had failed, are recorded so the next normal
        // run knows which tickets still need printing.
        if (row > 0 && (!out || e.job.failed)) outcomes[row].push_back(KitchenEntry(e.job.ticket, out));
        if (e.change == PrintFollower::Change::Printed) {
            PrintedTicket t = e.job.ticket;
            std::string line = TicketLine(t, e.job.orderNo);
            // "(geç)" marks a job that had already been counted as failed.
            if (e.job.failed) line += " (geç)";
            s_.log(line);
            printed[row] = true;
            continue;
        }
        const std::string line = FollowedFailure(e);
        s_.log(line + " (" + e.cause + ")");
        // A lost job leaves a standing failure; emplace keeps one that was already there.
        if (e.change == PrintFollower::Change::Lost && row > 0) standing_.emplace(row, line);
        // Only the first failure of each row in this batch is kept.
        failed.emplace(row, line);
    }
    for (const auto& [row, tickets] : outcomes) {
        try {
            OrderJournal(s_.settings.ProgramFolder()).NoteKitchenTickets(row, tickets);
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
    }
    // Rows at 0 or below have no journal row or mark. Jobs still followed are noted as sent before
    // the failure is written.
    for (const auto& [row, line] : failed) {
        if (row <= 0) continue;
        try {
            OrderJournal journal(s_.settings.ProgramFolder());
            if (!KitchenJobs(row).empty()) NoteSent(row);
            journal.NotePrintFailed(row, line);
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
        if (s_.printState) s_.printState(row, true, line);
    }
    for (const auto& [row, any] : printed) {
        // A row that also failed in this batch stays failed.
        if (row <= 0 || failed.count(row)) continue;
        const auto jobs = KitchenJobs(row);
        // A row with a standing failure, or any followed job flagged failed, keeps its mark.
        const bool stillFailed = standing_.count(row) || std::any_of(jobs.begin(), jobs.end(),
                                                                     [](const auto& j) { return j.failed; });
        if (stillFailed) continue;
        try {
            OrderJournal journal(s_.settings.ProgramFolder());
            // With jobs still followed, the mark waits for them and only the print note is
            // refreshed.
            if (!jobs.empty()) {
                if (journal.HasPrintNote(row)) NoteSent(row);
                continue;
            }
            journal.PrintDone(row);
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
        // Reached only after PrintDone or a journal error; the mark is cleared.
        if (s_.printState) s_.printState(row, false, {});
    }
}

void DeskTicketPrinter::PreviewOrder(const std::string& siparisId, const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    const PrintedTicket t = PrintOrderTicket(ps, siparisId, 3);
    // Returns quietly when a page was made or no error was given.
    if (t.pages > 0 || t.error.empty()) return;
    const std::string text = "Sipariş fişi önizlenemedi: sipariş no " + orderNo + " : " + t.error;
    s_.log(text);
    s_.dialogs.Error(text);
}

void DeskTicketPrinter::PrintCancelTicket(const OrderJournal::CancelTicket& ticket) {
    const bool changed = ticket.kind == OrderJournal::CancelTicket::Kind::Changed;
    const char* kind = CancelKind(changed);
    const std::string key = ticket.Key();
    // Cancel tickets use the unattended services, so their messages only go to the log.
    PrintServices ps = Services(ticket.orderId, true);
    ps.title = std::string(changed ? "Değişiklik " : "İptal ") + ticket.orderId;
    std::vector<PrintedTicket> tickets;
    std::string failure;
    bool standing = false;  // failed other than through a job still followed
    try {
        tickets = od::PrintCancelTicket(ps, ticket);
    } catch (const std::exception& e) {
        // A thrown failure cannot be changed by any followed job, so it is standing.
        failure = std::string(kind) + " yazdırılamadı: sipariş " + ticket.orderId + " : " + e.what();
        s_.log(failure);
        standing = true;
    }
    // Printed again, the ticket's earlier jobs no longer count; the new ones are followed until
    // the print system says they came out.
    follower_.Forget(ticket.siparisId, [&](const PrintFollower::Job& j) { return j.cancelKey == key; });
    for (const PrintedTicket& t : tickets)
        if (t.printed && t.jobId > 0)
            follower_.Follow({ticket.siparisId, ticket.orderId, t, {}, false, key, changed});
    std::vector<PrintFollower::Event> others;
    std::map<int, const PrintFollower::Event*> mine;  // job id → what became of it
    const auto events = follower_.Check();
    for (const auto& e : events) {
        // Events are sorted by cancel key only; the loop below looks them up by job id.
        if (e.job.cancelKey == key)
            mine[e.job.ticket.jobId] = &e;
        else
            others.push_back(e);
    }
    for (const PrintedTicket& t : tickets) {
        const auto it = t.printed && t.jobId > 0 ? mine.find(t.jobId) : mine.end();
        std::string line;
        if (it != mine.end() && it->second->change != PrintFollower::Change::Printed) {
            line = CancelFollowedFailure(*it->second);
            s_.log(line + " (" + it->second->cause + ")");
            // A lost job makes the failure standing; a failed but still followed one does not.
            standing = standing || it->second->change == PrintFollower::Change::Lost;
        } else {
            const bool done = !t.printed || t.jobId == 0 || it != mine.end();
            line = CancelTicketLine(kind, t, ticket.orderId, done);
            s_.log(line + (!t.printed && !t.cause.empty() ? " (" + t.cause + ")" : ""));
            standing = standing || !t.printed;
        }
        if (line.find(" yazdırılamadı: ") != std::string::npos && failure.empty()) failure = line;
    }
    // No tickets and no failure is only logged. With no jobs, the journal then records the ticket
    // as printed.
    if (tickets.empty() && failure.empty())
        s_.log(std::string(kind) +
               ": iptal edilen satırların gruplarına kurulu yazıcı tanımlı değil, sipariş " + ticket.orderId);

    const auto jobs = CancelJobs(key);
    // A ticket that failed other than through a job still followed keeps the mark whatever a
    // late job does.
    if (standing)
        cancelStanding_.insert(key);
    else
        cancelStanding_.erase(key);
    // failedBefore is read before the journal is updated below.
    bool failedBefore = false;
    try {
        OrderJournal journal(s_.settings.ProgramFolder());
        const auto noted = journal.FindCancelTicket(key);
        failedBefore = noted && noted->state == OrderJournal::CancelTicket::State::Failed;
        // Failure wins. Otherwise, followed jobs make the ticket sent, and none make it printed.
        if (!failure.empty())
            journal.CancelTicketFailed(key, failure, SentJobs(jobs));
        else if (!jobs.empty())
            journal.CancelTicketSent(key, SentJobs(jobs));
        else
            journal.CancelTicketPrinted(key);
    } catch (const std::exception& e) {
        s_.log(std::string("Sipariş Günlüğü : ") + e.what());
    }
    // A success clears only the mark an earlier failure of this ticket left; one still with the
    // print system waits for its word.
    if (s_.printState && (!failure.empty() || (failedBefore && jobs.empty())))
        s_.printState(ticket.siparisId, !failure.empty(), failure);
    Settle(others);
}

void DeskTicketPrinter::SettleCancels(const std::vector<PrintFollower::Event>& events) {
    // Failures come first per key; a key that both failed and printed in one batch stays failed.
    std::map<std::string, const PrintFollower::Event*> failed;  // key → its first failure
    std::map<std::string, const PrintFollower::Event*> printed;
    for (const auto& e : events) {
        const std::string& key = e.job.cancelKey;
        if (e.change == PrintFollower::Change::Printed) {
            std::string line = CancelTicketLine(CancelKind(e.job.change), e.job.ticket, e.job.orderNo);
            if (e.job.failed) line += " (geç)";
            s_.log(line);
            printed.emplace(key, &e);
            continue;
        }
        const std::string line = CancelFollowedFailure(e);
        s_.log(line + " (" + e.cause + ")");
        // A lost job keeps the key standing.
        if (e.change == PrintFollower::Change::Lost) cancelStanding_.insert(key);
        failed.emplace(key, &e);
    }
    // The first failure per key is written with the jobs still followed for that key, and the
    // order is marked failed.
    for (const auto& [key, e] : failed) {
        const std::string line = CancelFollowedFailure(*e);
        try {
            OrderJournal(s_.settings.ProgramFolder())
                .CancelTicketFailed(key, line, SentJobs(CancelJobs(key)));
        } catch (const std::exception& ex) {
            s_.log(std::string("Sipariş Günlüğü : ") + ex.what());
        }
        if (s_.printState) s_.printState(e->job.siparisId, true, line);
    }
    for (const auto& [key, e] : printed) {
        // Skipped when the key failed in this batch, is standing, or still has a failed job
        // followed.
        if (failed.count(key) || cancelStanding_.count(key)) continue;
        const auto jobs = CancelJobs(key);
        if (std::any_of(jobs.begin(), jobs.end(), [](const PrintFollower::Job& j) { return j.failed; }))
            continue;
        bool failedBefore = false;
        try {
            OrderJournal journal(s_.settings.ProgramFolder());
            const auto noted = journal.FindCancelTicket(key);
            failedBefore = noted && noted->state == OrderJournal::CancelTicket::State::Failed;
            // With jobs still followed, the ticket stays sent and the mark is left alone.
            if (!jobs.empty()) {
                journal.CancelTicketSent(key, SentJobs(jobs));
                continue;
            }
            journal.CancelTicketPrinted(key);
        } catch (const std::exception& ex) {
            s_.log(std::string("Sipariş Günlüğü : ") + ex.what());
        }
        // The mark is cleared only when the journal had this ticket as failed or the job itself
        // had failed.
        if (s_.printState && (failedBefore || e->job.failed)) s_.printState(e->job.siparisId, false, {});
    }
}

std::vector<PrintFollower::Job> DeskTicketPrinter::KitchenJobs(int row) const {
    // The row's followed jobs without a cancel key.
    auto jobs = follower_.Jobs(row);
    std::erase_if(jobs, [](const PrintFollower::Job& j) { return !j.cancelKey.empty(); });
    return jobs;
}

std::vector<PrintFollower::Job> DeskTicketPrinter::CancelJobs(const std::string& key) const {
    // Every followed job with this cancel key, whatever its row.
    auto jobs = follower_.Jobs();
    std::erase_if(jobs, [&](const PrintFollower::Job& j) { return j.cancelKey != key; });
    return jobs;
}

void DeskTicketPrinter::PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) {
    // The journal's owed cancel tickets for this order, except those already sent.
    const int row = RowId(siparisId);
    std::vector<OrderJournal::CancelTicket> owed;
    // Those still with the print system are not owed: printed again they would come out twice.
    for (auto& t : OrderJournal(s_.settings.ProgramFolder()).OwedCancelTickets())
        if (t.siparisId == row && t.state != OrderJournal::CancelTicket::State::Sent)
            owed.push_back(std::move(t));
    if (owed.empty()) {
        s_.dialogs.Information("Siparişin yazdırılmamış iptal fişi yok, sipariş no " + orderNo);
        return;
    }
    // Each is printed in turn. When the journal state afterwards is not Printed, its error text is
    // shown.
    for (const auto& t : owed) {
        PrintCancelTicket(t);
        const auto after = OrderJournal(s_.settings.ProgramFolder()).FindCancelTicket(t.Key());
        if (after && after->state != OrderJournal::CancelTicket::State::Printed)
            s_.dialogs.Error(after->error);
    }
}

// The order template is opened through PrintOrderTicket; any other template goes through
// DesignKitchenTicket.
void DeskTicketPrinter::OpenDesigner(TicketTemplate which, const std::string& siparisId,
                                     const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    if (which == TicketTemplate::Order)
        PrintOrderTicket(ps, siparisId, 1);
    else
        DesignKitchenTicket(ps, siparisId);
}

}  // namespace od
