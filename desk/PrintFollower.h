#pragma once
// Kitchen tickets the print system took, followed until it says they came out. A job that
// is held, stopped, waiting behind a stopped queue or not done within the limit is failed;
// one that is done after all is printed late. Asked by something that runs anyway (the end
// of a tick, a command's loop): it never waits itself.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "desk/TicketPrinting.h"
#include "os/Clock.h"
#include "os/Platform.h"
#include "settings/untGeneral.h"

namespace od {

// SERVINEK/PRINTTIMEOUT; an unreadable value keeps the default.
std::chrono::seconds PrintTimeout(const SettingsStore& settings);

class PrintFollower {
public:
    struct Job {
        int siparisId = 0;
        std::string orderNo;
        PrintedTicket ticket;  // printed: its job id and queue are followed
        TimePoint sent{};
        bool failed = false;  // told as failed already
        // A cancellation or change ticket's key in the journal; empty: a kitchen ticket.
        std::string cancelKey{};
        bool change = false;  // the cancel ticket is a change ticket ("DEĞİŞİKLİK")
    };
    enum class Change {
        Printed,  // done: it came out (after a failure: late)
        Failed,   // not coming out now; still followed
        Lost,     // cancelled or aborted: it never will; no longer followed
    };
    struct Event {
        Job job;
        Change change = Change::Printed;
        std::string error;  // staff words
        std::string cause;  // the print system's words
    };

    PrintFollower(IPrinters& printers, const IClock& clock, std::chrono::seconds limit)
        : printers_(printers), clock_(clock), limit_(limit) {}

    // sent: when it went; zero for now.
    void Follow(Job job);
    // Asks the print system once about each followed job. A failure is told once per job.
    std::vector<Event> Check();
    // Stops following the order's jobs `which` picks: a ticket sent again replaces its job.
    void Forget(int siparisId, const std::function<bool(const Job&)>& which);
    // Followed jobs of the order (all orders for 0).
    std::vector<Job> Jobs(int siparisId = 0) const;
    bool Empty() const { return jobs_.empty(); }
    std::chrono::seconds Limit() const { return limit_; }

private:
    IPrinters& printers_;
    const IClock& clock_;
    std::chrono::seconds limit_;
    std::vector<Job> jobs_;
};

}  // namespace od
