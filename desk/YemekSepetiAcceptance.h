#pragma once
// Which Yemeksepeti order rows this desk has accepted on the platform, and which are
// waiting for another try after a failure. Kept on disk in the program folder, so a
// restart neither accepts a row twice nor forgets one whose acceptance failed.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/Clock.h"

namespace od {

class YemekSepetiAcceptance {
public:
    // Accepted rows are remembered this long: the board lists only recent rows again.
    static constexpr std::chrono::hours kRemember{24 * 7};
    // A row that keeps failing is given up after this long (with a log line).
    static constexpr std::chrono::hours kRetryFor{24};

    YemekSepetiAcceptance(std::filesystem::path programFolder, const IClock& clock);

    bool Accepted(const std::string& rowId) const;
    // Each change is durable on return and made under the journal folder's lock over the file as
    // it is then, so another writer's rows are kept; std::runtime_error when the file cannot be
    // written.
    void MarkAccepted(const std::string& rowId);
    // Remembers the row for the next tick; the first failure's time is kept.
    void MarkFailed(const std::string& rowId, const std::string& orderId);
    void Forget(const std::string& rowId);
    // From Defer until Flush the changes are kept in memory and written together by Flush (one
    // flush of the disk for a poll's rows instead of one per row); Flush writes them under the
    // lock over the file as it is then. A kill before the Flush forgets them: the rows are
    // accepted once more at the next start.
    void Defer();
    void Flush();

    struct Pending {
        std::string rowId;
        std::string orderId;
        TimePoint firstFailure;
    };
    std::vector<Pending> PendingRows() const;

    const std::filesystem::path& File() const { return file_; }

private:
    void Load();
    void Save();
    void Change(const std::function<bool()>& change);  // change: whether anything changed

    std::filesystem::path programFolder_;
    std::filesystem::path file_;
    const IClock& clock_;
    bool deferring_ = false;
    std::vector<std::function<bool()>> deferred_;
    std::map<std::string, TimePoint> accepted_;
    std::map<std::string, Pending> pending_;
};

}  // namespace od
