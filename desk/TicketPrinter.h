#pragma once
// The order detail window's print buttons: the whole order, the kitchen group tickets,
// the order ticket's preview, and the report designer for either template; and the kitchen's
// tickets of a cancellation or a split package that the tick hands over.
// DeskTicketPrinter runs them through the report component and the system's printers,
// tells the user, logs each ticket, and keeps the order journal's notes of tickets still
// owed and of orders whose kitchen tickets were printed.
#include <functional>
#include <string>

#include "desk/TicketPrinting.h"
#include "os/Clock.h"
#include "ui/Dialogs.h"

namespace od {

enum class TicketTemplate { Order, KitchenGroups };

class ITicketPrinter {
public:
    virtual ~ITicketPrinter() = default;
    // siparisId: the order's row; orderNo: the number staff and the platform know it by (logs).
    virtual void PrintOrder(const std::string& siparisId, const std::string& orderNo) = 0;
    // automatic: a new order's tickets with nobody at the desk: nothing modal; a failure is
    // logged, kept in the journal and marked on the board instead.
    // Printed again, the tickets say "TEKRAR BASKI" with the time and go only to the printers
    // whose ticket did not print the last time (all of them when every one printed).
    virtual void PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo,
                                    bool automatic) = 0;
    // By hand: every kitchen ticket of the order again, marked as a reprint.
    virtual void ReprintAllKitchenGroups(const std::string& siparisId, const std::string& orderNo) {
        PrintKitchenGroups(siparisId, orderNo, false);
    }
    // The order ticket as it prints, on screen; printing from there asks for the printer.
    virtual void PreviewOrder(const std::string& siparisId, const std::string& orderNo) = 0;
    virtual void OpenDesigner(TicketTemplate which, const std::string& siparisId,
                              const std::string& orderNo) = 0;
    // A cancellation or change ticket noted in the journal, printed with nobody at the desk:
    // nothing modal. Printed: the note says so and it never prints again. Failed: the note
    // keeps it as failed with why, and the order's row is marked like a failed kitchen print.
    virtual void PrintCancelTicket(const OrderJournal::CancelTicket& ticket) = 0;
    // By hand from the order window: the order's cancellation tickets that did not print
    // (failed, or still owed), each again; a failure is shown, as is having none.
    virtual void PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) = 0;
};

struct TicketPrinterServices {
    const SettingsStore& settings;
    TConnection& connection;
    IPrinters& printers;
    IReportComponent& report;
    IDialogs& dialogs;
    std::function<void(const std::string&)> log;
    // A kitchen print of the order row failed (with why) or went through: the board's mark.
    std::function<void(int siparisId, bool failed, const std::string& error)> printState;
    const IClock* clock = nullptr;  // the reprint mark's time; null: the system's
};

class DeskTicketPrinter final : public ITicketPrinter {
public:
    explicit DeskTicketPrinter(TicketPrinterServices services) : s_(std::move(services)) {}
    void PrintOrder(const std::string& siparisId, const std::string& orderNo) override;
    void PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo,
                            bool automatic) override;
    void ReprintAllKitchenGroups(const std::string& siparisId, const std::string& orderNo) override;
    void PreviewOrder(const std::string& siparisId, const std::string& orderNo) override;
    void OpenDesigner(TicketTemplate which, const std::string& siparisId,
                      const std::string& orderNo) override;
    void PrintCancelTicket(const OrderJournal::CancelTicket& ticket) override;
    void PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) override;

private:
    PrintServices Services(const std::string& orderNo, bool automatic);
    void PrintKitchen(const std::string& siparisId, const std::string& orderNo, bool automatic, bool all);
    TicketPrinterServices s_;
};

}  // namespace od
