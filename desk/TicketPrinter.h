#pragma once
// The order detail window's print buttons: the whole order, the kitchen group tickets,
// the order ticket's preview, and the report designer for either template; and the kitchen's
// tickets of a cancellation or a split package that the tick hands over.
// DeskTicketPrinter runs them through the report component and the system's printers,
// tells the user, logs each ticket, and keeps the order journal's notes of tickets still
// owed and of orders whose kitchen tickets were printed.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desk/DayReport.h"
#include "desk/PrintFollower.h"
#include "desk/TicketPrinting.h"
#include "os/Clock.h"
#include "ui/Dialogs.h"

namespace od {

enum class TicketTemplate { Order, KitchenGroups };

// Why an order's kitchen tickets went nowhere: no printer is set for any of its groups.
inline constexpr const char* kNoPrinterForGroups = "siparişin gruplarına yazıcı tanımlı değil (PRINTERS)";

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
    // nothing modal. Printed: the note says so and it never prints again. Failed (its printer
    // not installed, paused or refusing, its group without a printer and no backup, a job the
    // print system holds or drops): the note keeps it as failed with why, and the order's row
    // is marked like a failed kitchen print. Taken by the print system: followed as the
    // kitchen tickets are (FollowPrints); a late print clears the mark.
    virtual void PrintCancelTicket(const OrderJournal::CancelTicket& ticket) = 0;
    // By hand from the order window: the order's cancellation tickets that did not print
    // (failed, or still owed), each again; a failure is shown, as is having none.
    virtual void PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) = 0;
    // Asks the print system about kitchen tickets it took that have not come out yet: one
    // that will not is failed (logged, kept, marked), one that came out after all clears
    // its mark. Runs after each tick; never waits.
    virtual void FollowPrints() {}
    // The day's roll ticket on the receipt printer (Print), on screen (Preview) or its template
    // in the designer (Design). A print that did not reach the printer is shown; true once the
    // print system took it. Printers of tests that print no day report keep this one.
    virtual bool PrintDayReport(const DayReport& report, ReportMode mode) {
        (void)report;
        (void)mode;
        return false;
    }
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
    const IClock* clock = nullptr;  // the print's time limit, the reprint mark's time; null: the system's
    // The order row's products that belong to no printer group, after each kitchen print
    // (empty: none): the board's mark.
    std::function<void(int siparisId, const std::vector<std::string>& names)> unmatched = nullptr;
};

class DeskTicketPrinter final : public ITicketPrinter {
public:
    explicit DeskTicketPrinter(TicketPrinterServices services);
    void PrintOrder(const std::string& siparisId, const std::string& orderNo) override;
    void PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo,
                            bool automatic) override;
    void ReprintAllKitchenGroups(const std::string& siparisId, const std::string& orderNo) override;
    void PreviewOrder(const std::string& siparisId, const std::string& orderNo) override;
    void OpenDesigner(TicketTemplate which, const std::string& siparisId,
                      const std::string& orderNo) override;
    void PrintCancelTicket(const OrderJournal::CancelTicket& ticket) override;
    void PrintOwedCancelTickets(const std::string& siparisId, const std::string& orderNo) override;
    void FollowPrints() override;
    bool PrintDayReport(const DayReport& report, ReportMode mode) override;
    // Kitchen tickets the print system took and has not printed yet.
    const PrintFollower& Follower() const { return follower_; }

private:
    PrintServices Services(const std::string& orderNo, bool automatic);
    void PrintKitchen(const std::string& siparisId, const std::string& orderNo, bool automatic, bool all);
    // Logs the follower's news; the journal and the marks of the orders it concerns.
    void Settle(const std::vector<PrintFollower::Event>& events);
    // The same for cancellation and change tickets: their journal notes, the rows' marks.
    void SettleCancels(const std::vector<PrintFollower::Event>& events);
    std::vector<PrintFollower::Job> KitchenJobs(int row) const;
    std::vector<PrintFollower::Job> CancelJobs(const std::string& key) const;
    void NoteSent(int row);
    TicketPrinterServices s_;
    PrintFollower follower_;
    bool resumed_ = false;  // the journal's sent jobs are followed again
    // Orders whose latest print failed other than through a followed job (no printer, a job
    // the print system dropped): a late job does not clear their mark.
    std::map<int, std::string> standing_;
    // The same for cancellation tickets, by their journal key.
    std::set<std::string> cancelStanding_;
};

}  // namespace od
