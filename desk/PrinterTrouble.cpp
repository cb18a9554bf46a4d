/*
 * Turns the print system's queue status into staff text and log text. Bare removes the severity
 * suffix from a reason. StaffReason looks the bare reason up in a fixed table. PrinterTroubleText
 * combines the installed, stopped and accepting flags with the worded reasons, and
 * PrinterStatusForLog writes the raw fields for the log.
 */
#include "desk/PrinterTrouble.h"

#include <string_view>

namespace od {
namespace {

// A reason without the severity CUPS puts after it ("-error", "-warning", "-report").
std::string_view Bare(std::string_view reason) {
    // "media-empty-error" becomes "media-empty". The size check keeps a reason that is nothing but
    // a suffix, such as "-error", whole.
    for (std::string_view suffix : {"-error", "-warning", "-report"})
        if (reason.size() > suffix.size() && reason.substr(reason.size() - suffix.size()) == suffix)
            return reason.substr(0, reason.size() - suffix.size());
    return reason;
}

}  // namespace

std::string StaffReason(const std::string& reason) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"media-empty", "kağıt yok"},
        {"media-needed", "kağıt yok"},
        {"media-jam", "kağıt sıkıştı"},
        {"cover-open", "kapak açık"},
        {"door-open", "kapak açık"},
        {"offline", "bağlı değil"},
        {"connecting-to-device", "bağlı değil"},
        {"shutdown", "bağlı değil"},
        {"paused", "duraklatıldı"},
        {"toner-empty", "toner bitti"},
        {"marker-supply-empty", "toner bitti"},
    };
    const std::string_view bare = Bare(reason);
    for (const auto& [cups, words] : kWords)
        if (bare == cups) return std::string(words);
    // A reason with no table entry comes back unchanged, suffix included. PrinterTroubleText uses
    // that to spot reasons it has no words for.
    return reason;
}

bool PrinterBlocked(const PrinterStatus& status) {
    // An installed queue that is idle or processing and accepts jobs is not blocked, whatever
    // reasons it lists.
    return !status.installed || status.state == PrinterQueueState::Stopped || !status.accepting;
}

std::string PrinterTroubleText(const std::string& printer, const PrinterStatus& status) {
    const std::string who = printer + " yazıcısı ";
    if (!status.installed) return who + "kurulu değil";
    std::string reasons;
    for (const auto& r : status.reasons) {
        const std::string words = StaffReason(r);
        // "paused" is said by "duraklatıldı" already; unknown warnings and reports do not stop a queue.
        if (words == "duraklatıldı") continue;
        if (words == r && (r.ends_with("-report") || r.ends_with("-warning"))) continue;
        // Reasons that share words, such as media-empty and media-needed, are listed once. Any
        // words already contained in the text are skipped.
        if (reasons.find(words) != std::string::npos) continue;
        reasons += (reasons.empty() ? "" : ", ") + words;
    }
    // Reasons are shown only for a stopped or refusing queue. Stopped is checked first, so a queue
    // that is both reads as "duraklatıldı".
    if (status.state == PrinterQueueState::Stopped)
        return who + "duraklatıldı" + (reasons.empty() ? "" : ": " + reasons);
    if (!status.accepting) return who + "iş kabul etmiyor" + (reasons.empty() ? "" : ": " + reasons);
    // An installed, running, accepting queue gives no text even when it lists reasons.
    return {};
}

std::string PrinterStatusForLog(const PrinterStatus& status) {
    if (!status.installed) return "printer not installed";
    // Any queue state other than the three named ones is written as "unknown".
    const char* state = status.state == PrinterQueueState::Idle         ? "idle"
                        : status.state == PrinterQueueState::Processing ? "processing"
                        : status.state == PrinterQueueState::Stopped    ? "stopped"
                                                                        : "unknown";
    std::string text = std::string("printer-state=") + state +
                       ", printer-is-accepting-jobs=" + (status.accepting ? "true" : "false") +
                       ", printer-state-reasons=";
    if (status.reasons.empty()) return text + "none";
    // Reasons are joined with bare commas, as the print system lists them.
    for (std::size_t i = 0; i < status.reasons.size(); ++i) text += (i ? "," : "") + status.reasons[i];
    return text;
}

}  // namespace od
