#include "desk/TicketPrinter.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "integration/OrderJournal.h"
#include "settings/DateTime.h"

namespace od {
namespace {

std::string TicketLine(const PrintedTicket& t, const std::string& orderNo, bool reprint) {
    std::string line = std::string(t.copy ? "Mutfak fişi kopyası" : "Mutfak fişi") +
                       (t.printed ? " yazdırıldı: " : " yazdırılamadı: ") + "sipariş no " + orderNo +
                       ", yazıcı " + t.printer + ", gruplar " + t.grupIds;
    if (t.printed)
        return line + ", " + std::to_string(t.pages) + " sayfa" + (reprint ? ", tekrar baskı" : "");
    return line + " : " + t.error;
}

// "TEKRAR BASKI 05.03.2026 12:00": when the kitchen got the order again.
std::string ReprintMark(const IClock* clock) {
    const SystemClock system;
    const std::string at = FormatTurkish(LocalNow(clock ? *clock : system));
    return std::string(kReprintMark) + " " + at.substr(0, at.rfind(':'));
}

std::string CancelTicketLine(const char* kind, const PrintedTicket& t, const std::string& orderId) {
    std::string line = std::string(kind) + (t.copy ? " kopyası" : "") +
                       (t.printed ? " yazdırıldı: " : " yazdırılamadı: ") + "sipariş " + orderId +
                       ", yazıcı " + t.printer + ", gruplar " + t.grupIds;
    if (t.printed) return line + ", " + std::to_string(t.pages) + " sayfa";
    return line + " : " + t.error;
}

int RowId(const std::string& siparisId) {
    int id = 0;
    const auto [end, ec] = std::from_chars(siparisId.data(), siparisId.data() + siparisId.size(), id);
    return ec == std::errc() && end == siparisId.data() + siparisId.size() ? id : 0;
}

}  // namespace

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

void DeskTicketPrinter::PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo,
                                           bool automatic) {
    PrintKitchen(siparisId, orderNo, automatic, false);
}

void DeskTicketPrinter::ReprintAllKitchenGroups(const std::string& siparisId, const std::string& orderNo) {
    PrintKitchen(siparisId, orderNo, false, true);
}

void DeskTicketPrinter::PrintKitchen(const std::string& siparisId, const std::string& orderNo, bool automatic,
                                     bool all) {
    PrintServices ps = Services(orderNo, automatic);
    const int row = RowId(siparisId);
    // The kitchen has had this order before: the tickets say so, and unless all are asked
    // for they go only where the last print did not come out.
    KitchenPrintRun run;
    if (row > 0) {
        try {
            OrderJournal journal(s_.settings.ProgramFolder());
            const auto earlier = journal.KitchenTickets(row);
            if (all || !earlier.empty() || journal.KitchenPrinted(row)) run.reprint = ReprintMark(s_.clock);
            if (!all)
                for (const auto& t : earlier)
                    if (!t.printed) run.only.emplace_back(t.copy, t.printer);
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
            if (row > 0 && s_.printState) s_.printState(row, true, e.what());
            throw;
        }
        failure = std::string("Mutfak fişi yazdırılamadı: sipariş no ") + orderNo + " : " + e.what();
        s_.log(failure);
    }
    for (const PrintedTicket& t : tickets) {
        const std::string line = TicketLine(t, orderNo, !run.reprint.empty());
        s_.log(line);
        if (!t.printed && failure.empty()) {
            failure = line;
            told = t.reported;
        }
    }
    if (tickets.empty() && failure.empty())
        s_.log("Mutfak fişi: siparişin gruplarına kurulu yazıcı tanımlı değil, sipariş no " + orderNo);

    if (row > 0) {
        OrderJournal journal(s_.settings.ProgramFolder());
        try {
            std::vector<OrderJournal::KitchenTicket> outcome;
            for (const PrintedTicket& t : tickets) outcome.push_back({t.printer, t.copy, t.printed});
            if (!outcome.empty()) journal.NoteKitchenTickets(row, outcome);
            // The kitchen has the order on paper: a later cancellation is printed for it.
            if (std::any_of(tickets.begin(), tickets.end(), [](const PrintedTicket& t) { return t.printed; }))
                journal.NoteKitchenPrinted(row);
            if (failure.empty()) {
                journal.PrintDone(row);
            } else if (automatic || journal.HasPrintNote(row)) {
                journal.NotePrintFailed(row, failure);
            }
        } catch (const std::exception& e) {
            s_.log(std::string("Sipariş Günlüğü : ") + e.what());
        }
        if (s_.printState) s_.printState(row, !failure.empty(), failure);
    }
    if (!failure.empty() && !automatic && !told) s_.dialogs.Error(failure);
}

void DeskTicketPrinter::PreviewOrder(const std::string& siparisId, const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    const PrintedTicket t = PrintOrderTicket(ps, siparisId, 3);
    if (t.pages > 0 || t.error.empty()) return;
    const std::string text = "Sipariş fişi önizlenemedi: sipariş no " + orderNo + " : " + t.error;
    s_.log(text);
    s_.dialogs.Error(text);
}

void DeskTicketPrinter::PrintCancelTicket(const OrderJournal::CancelTicket& ticket) {
    const bool changed = ticket.kind == OrderJournal::CancelTicket::Kind::Changed;
    const char* kind = changed ? "Değişiklik fişi" : "İptal fişi";
    PrintServices ps = Services(ticket.orderId, true);
    ps.title = std::string(changed ? "Değişiklik " : "İptal ") + ticket.orderId;
    std::vector<PrintedTicket> tickets;
    std::string failure;
    try {
        tickets = od::PrintCancelTicket(ps, ticket);
    } catch (const std::exception& e) {
        failure = std::string(kind) + " yazdırılamadı: sipariş " + ticket.orderId + " : " + e.what();
        s_.log(failure);
    }
    for (const PrintedTicket& t : tickets) {
        const std::string line = CancelTicketLine(kind, t, ticket.orderId);
        s_.log(line);
        if (!t.printed && failure.empty()) failure = line;
    }
    if (tickets.empty() && failure.empty())
        s_.log(std::string(kind) +
               ": iptal edilen satırların gruplarına kurulu yazıcı tanımlı değil, sipariş " + ticket.orderId);

    bool failedBefore = false;
    try {
        OrderJournal journal(s_.settings.ProgramFolder());
        const auto noted = journal.FindCancelTicket(ticket.Key());
        failedBefore = noted && noted->state == OrderJournal::CancelTicket::State::Failed;
        if (failure.empty()) {
            journal.CancelTicketPrinted(ticket.Key());
        } else {
            journal.CancelTicketFailed(ticket.Key(), failure);
        }
    } catch (const std::exception& e) {
        s_.log(std::string("Sipariş Günlüğü : ") + e.what());
    }
    // A success clears only the mark an earlier failure of this ticket left.
    if (s_.printState && (!failure.empty() || failedBefore))
        s_.printState(ticket.siparisId, !failure.empty(), failure);
}

void DeskTicketPrinter::PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) {
    const int row = RowId(siparisId);
    std::vector<OrderJournal::CancelTicket> owed;
    for (auto& t : OrderJournal(s_.settings.ProgramFolder()).OwedCancelTickets())
        if (t.siparisId == row) owed.push_back(std::move(t));
    if (owed.empty()) {
        s_.dialogs.Information("Siparişin yazdırılmamış iptal fişi yok, sipariş no " + orderNo);
        return;
    }
    for (const auto& t : owed) {
        PrintCancelTicket(t);
        const auto after = OrderJournal(s_.settings.ProgramFolder()).FindCancelTicket(t.Key());
        if (after && after->state != OrderJournal::CancelTicket::State::Printed)
            s_.dialogs.Error(after->error);
    }
}

void DeskTicketPrinter::OpenDesigner(TicketTemplate which, const std::string& siparisId,
                                     const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    PrintOrderTicket(ps, siparisId, which == TicketTemplate::Order ? 1 : 2);
}

}  // namespace od
