#pragma once
// The desk's activity log: one text file per day under LOGS in the program
// folder, in the POS computers' code page (1254) with CRLF line ends, and a
// feed of the same lines for the board's memo.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/Clock.h"
#include "settings/DateTime.h"

namespace od {

class DeskLog {
public:
    using Listener = std::function<void(const std::string& line)>;

    // prefix: "SERVINEKSIPARIS_" for the board; the matching windows use their own.
    DeskLog(std::filesystem::path programFolder, const IClock& clock,
            std::string prefix = "SERVINEKSIPARIS_");

    // A line longer than this is cut: an error text may carry a whole reply body.
    static constexpr std::size_t kMaxLogChars = 2000;

    // Appends "time stamp -> data" to today's file (created with its folder when missing)
    // and hands the line to every listener; data is Shortened first. Throws std::system_error
    // when the file cannot be written; the caller decides.
    void Log(std::string_view data);
    // data when it has at most kMaxLogChars characters; otherwise its first kMaxLogChars
    // characters (whole UTF-8 sequences) and " … (N karakter kısaltıldı)".
    static std::string Shortened(std::string_view data);
    // Control characters as visible escapes ("\r", "\n", "\x1b", "\u009b"): one entry is one
    // line, whatever a platform's reply holds.
    static std::string Escaped(std::string_view data);

    // A line that reports a failure (the memo shows these in red): every failure text of the
    // desk carries one of a few words ("Hata", "Exception", ...), also in lines read back from
    // today's file.
    static bool IsFailureLine(std::string_view line);

    // Listeners are called on the thread that logs (the tick's worker too), after the line is
    // in the file and outside the log's lock: a listener that paints does not hold up another
    // thread's line, and a listener may log itself. A window's listener hands the line to its
    // own thread.
    void AddListener(Listener listener);

    // Today's file: prefix + ZeroPad(day) + ZeroPad(month) + ZeroPad(year) + "_LOG.TXT".
    // The year gives its first two digits, so "SERVINEKSIPARIS_050320_LOG.TXT" on 5 March 2026.
    std::filesystem::path TodayFile() const;
    static std::string FileNameFor(std::string_view prefix, TDateTime localDate);
    // "dd.MM.yyyy HH:mm:ss"; at exactly midnight only "dd.MM.yyyy", as Windows prints it.
    static std::string TimeStamp(TDateTime local);
    // Today's file as UTF-8 lines (empty when there is none yet), for the memo at start.
    std::vector<std::string> ReadToday() const;

private:
    std::filesystem::path programFolder_;
    const IClock& clock_;
    std::string prefix_;
    // Replaced, never changed in place: a Log call keeps the list it started with.
    std::shared_ptr<const std::vector<Listener>> listeners_;
    // Lines from several threads go to the file whole and in order.
    mutable std::mutex mutex_;
};

}  // namespace od
