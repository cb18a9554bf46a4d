#include "desk/TicketPrinter.h"

#include <charconv>
#include <exception>

#include "integration/OrderJournal.h"

namespace od {
namespace {

std::string TicketLine(const PrintedTicket& t, const std::string& orderNo) {
    std::string line = std::string(t.copy ? "Mutfak fişi kopyası" : "Mutfak fişi") +
                       (t.printed ? " yazdırıldı: " : " yazdırılamadı: ") + "sipariş no " + orderNo +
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
    PrintServices ps = Services(orderNo, automatic);
    std::vector<PrintedTicket> tickets;
    std::string failure;
    bool told = false;  // by hand, a failure the job already showed is not shown twice
    try {
        tickets = od::PrintKitchenGroups(ps, siparisId);
    } catch (const std::exception& e) {
        // By hand the window shows it as any other error; unattended it must not stop anything.
        if (!automatic) {
            if (const int row = RowId(siparisId); row > 0 && s_.printState)
                s_.printState(row, true, e.what());
            throw;
        }
        failure = std::string("Mutfak fişi yazdırılamadı: sipariş no ") + orderNo + " : " + e.what();
        s_.log(failure);
    }
    for (const PrintedTicket& t : tickets) {
        const std::string line = TicketLine(t, orderNo);
        s_.log(line);
        if (!t.printed && failure.empty()) {
            failure = line;
            told = t.reported;
        }
    }
    if (tickets.empty() && failure.empty())
        s_.log("Mutfak fişi: siparişin gruplarına kurulu yazıcı tanımlı değil, sipariş no " + orderNo);

    const int row = RowId(siparisId);
    if (row > 0) {
        OrderJournal journal(s_.settings.ProgramFolder());
        try {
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

void DeskTicketPrinter::OpenDesigner(TicketTemplate which, const std::string& siparisId,
                                     const std::string& orderNo) {
    PrintServices ps = Services(orderNo, false);
    PrintOrderTicket(ps, siparisId, which == TicketTemplate::Order ? 1 : 2);
}

}  // namespace od
