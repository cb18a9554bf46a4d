/*
 * Reads the print time limit from the settings and follows sent tickets until the print system
 * reports them done. Follow stamps a job and stores it. Each Check asks the print system once per
 * stored job and turns the answer into events: done jobs are reported as printed, and cancelled or
 * aborted jobs as lost, and both leave the list. A held or stuck job, or one over the time limit,
 * is reported failed once and then kept, so a later completion reports it printed.
 */
#include "desk/PrintFollower.h"

#include <exception>

#include "desk/PrinterTrouble.h"
#include "settings/SettingKeys.h"

namespace od {
namespace {

// These are the print system's job-state words. They appear only in an event's cause text.
// Unknown, and any value the switch does not list, ends up as "unknown".
const char* JobStateName(PrintJobState state) {
    switch (state) {
        case PrintJobState::Pending:
            return "pending";
        case PrintJobState::Held:
            return "pending-held";
        case PrintJobState::Processing:
            return "processing";
        case PrintJobState::Stopped:
            return "processing-stopped";
        case PrintJobState::Canceled:
            return "canceled";
        case PrintJobState::Aborted:
            return "aborted";
        case PrintJobState::Completed:
            return "completed";
        case PrintJobState::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace

// The whole text must be a number from 1 to 3600. "90" gives 90 s. "90s" stops parsing at 2 of 3
// characters, and "0" is out of range, so both give 60 s. Empty or non-numeric text makes stoll
// throw, which also gives 60 s.
std::chrono::seconds PrintTimeout(const SettingsStore& settings) {
    const std::string text = settings.Read(keys::kPrintTimeout);
    try {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used == text.size() && v >= 1 && v <= 3600) return std::chrono::seconds(v);
    } catch (const std::exception&) {
    }
    return std::chrono::seconds(60);
}

void PrintFollower::Follow(Job job) {
    // A default-constructed time point means the caller gave no send time.
    if (job.sent == TimePoint{}) job.sent = clock_.Now();
    jobs_.push_back(std::move(job));
}

std::vector<PrintFollower::Event> PrintFollower::Check() {
    std::vector<Event> events;
    const TimePoint now = clock_.Now();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = *it;
        const std::string& queue = job.ticket.queue;
        const PrintJobStatus status = printers_.QueryJob(queue, job.ticket.jobId);
        // The cause is built before the state is sorted, so every event carries the job id, the
        // job state and the queue's status.
        const std::string cause = std::string("job ") + std::to_string(job.ticket.jobId) + " " +
                                  JobStateName(status.state) + ", " + PrinterStatusForLog(status.printer);
        const std::string who = queue + " yazıcısı";
        std::string error;
        bool lost = false;
        switch (status.state) {
            case PrintJobState::Completed:
                // The event gets the job as it is, so a job that failed before comes back with
                // failed set and can be reported as late.
                events.push_back({job, Change::Printed, {}, cause});
                // erase returns the next job; continue skips the ++it at the end of the loop.
                it = jobs_.erase(it);
                continue;
            case PrintJobState::Canceled:
                error = who + "nda iş iptal edildi";
                lost = true;
                break;
            case PrintJobState::Aborted:
                error = who + " işi yarıda bıraktı";
                lost = true;
                break;
            // A held job is not lost: it fails but stays followed in case it is released.
            case PrintJobState::Held:
                error = who + "nda iş bekletiliyor";
                break;
            case PrintJobState::Stopped:
            case PrintJobState::Pending:
            case PrintJobState::Processing:
            case PrintJobState::Unknown:
                // A print system that does not answer says nothing of the queue either: only
                // the time limit fails the job then.
                if (status.state != PrintJobState::Unknown) error = PrinterTroubleText(queue, status.printer);
                // A stopped job on a queue with no trouble of its own still needs staff words.
                if (error.empty() && status.state == PrintJobState::Stopped) error = who + " işi durdurdu";
                // The limit counts from when the job was sent. With a 60 s limit, a job sent at
                // 10:00:00 fails at the first Check from 10:01:00 on.
                if (error.empty() && now - job.sent >= limit_)
                    error = who + " fişi " + std::to_string(limit_.count()) + " saniyede basmadı";
                break;
        }
        if (lost) {
            events.push_back({job, Change::Lost, error, cause});
            it = jobs_.erase(it);
            continue;
        }
        // The flag is set before the event copies the job, and it stops later Checks from
        // reporting the same failure again.
        if (!error.empty() && !job.failed) {
            job.failed = true;
            events.push_back({job, Change::Failed, error, cause});
        }
        ++it;
    }
    return events;
}

void PrintFollower::Forget(int siparisId, const std::function<bool(const Job&)>& which) {
    // `which` is asked only about jobs of the given order.
    std::erase_if(jobs_, [&](const Job& j) { return j.siparisId == siparisId && which(j); });
}

std::vector<PrintFollower::Job> PrintFollower::Jobs(int siparisId) const {
    std::vector<Job> out;
    for (const auto& j : jobs_)
        if (siparisId == 0 || j.siparisId == siparisId) out.push_back(j);
    return out;
}

}  // namespace od
