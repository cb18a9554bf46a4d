/*
 * Records what the detail window asked the printer to do, and prints nothing. Each ITicketPrinter
 * call appends one short text to `calls`, in call order. Tests compare that list with the calls
 * they expect.
 */
#pragma once
// The detail window's printer in tests that look at what was asked for, not at tickets.
#include <string>
#include <vector>

#include "desk/TicketPrinter.h"

namespace od::testing {

class RecordingTicketPrinter final : public ITicketPrinter {
public:
    std::vector<std::string> calls;
    void PrintOrder(const std::string& id, const std::string&) override { calls.push_back("order " + id); }
    void PrintKitchenGroups(const std::string& id, const std::string&, bool automatic) override {
        // Automatic and manual kitchen prints get different prefixes, so a test can tell them
        // apart.
        calls.push_back((automatic ? "auto kitchen " : "kitchen ") + id);
    }
    void ReprintAllKitchenGroups(const std::string& id, const std::string&) override {
        calls.push_back("reprint all kitchen " + id);
    }
    void PreviewOrder(const std::string& id, const std::string&) override {
        calls.push_back("preview order " + id);
    }
    void OpenDesigner(TicketTemplate t, const std::string& id, const std::string&) override {
        calls.push_back(std::string(t == TicketTemplate::Order ? "design order " : "design kitchen ") + id);
    }
    void PrintCancelTicket(const OrderJournal::CancelTicket& t) override {
        // A cancel ticket is recorded by its Key() because it has no order id argument.
        calls.push_back("cancel " + t.Key());
    }
    void PrintOwedCancelTickets(const std::string& id, const std::string&) override {
        calls.push_back("owed cancel tickets " + id);
    }
    // Always reports success, so callers follow their printed path whatever the mode.
    bool PrintDayReport(const DayReport& r, ReportMode mode) override {
        const char* kind = mode == ReportMode::Print     ? "print"
                           : mode == ReportMode::Preview ? "preview"
                                                         : "design";
        calls.push_back(std::string("day report ") + kind + " " + r.dayTitle);
        return true;
    }
};

}  // namespace od::testing
