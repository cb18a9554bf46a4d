#pragma once
// Timed pauses of a restaurant on its platform: staff close it for a while when the kitchen
// is overrun, and the desk opens it again by itself. The ends are kept on disk in the program
// folder, so a restart keeps counting and a desk that was off past an end reopens at start.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "desk/PlatformClients.h"
#include "os/Clock.h"

namespace od {

class DeskLog;

// One platform's closing by the desk: until `until`, or with no end (nullopt) until staff
// open it again.
struct RestaurantPause {
    std::optional<TimePoint> until;
    bool operator==(const RestaurantPause&) const = default;
};

// The pauses' file under the journal folder, each change durable on return and made under
// the journal folder's lock, so deskctl and a running desk on the same folder take turns.
class RestaurantPauseStore {
public:
    explicit RestaurantPauseStore(std::filesystem::path programFolder);

    // A damaged or missing file reads as no pauses: the restaurants stay as they are.
    std::map<StorePlatform, RestaurantPause> Read() const;
    void Set(StorePlatform p, const RestaurantPause& pause);
    void Clear(StorePlatform p);

    const std::filesystem::path& File() const { return file_; }

private:
    std::map<StorePlatform, RestaurantPause> ReadUnlocked() const;
    void Write(const std::map<StorePlatform, RestaurantPause>& pauses) const;

    std::filesystem::path programFolder_;
    std::filesystem::path file_;
};

// Closes and reopens restaurants through `change` (ChangeRestaurantStatus's contract: "OK" or
// the error text) and keeps the store in step. Not thread-safe: one thread (the one owning
// the clients behind `change`) calls it.
class RestaurantPauseKeeper {
public:
    using ChangeStatus = std::function<std::string(StorePlatform p, bool open)>;
    // A reopen that failed is tried again this long after.
    static constexpr std::chrono::minutes kRetryEvery{1};

    RestaurantPauseKeeper(std::filesystem::path programFolder, const IClock& clock, DeskLog& log,
                          ChangeStatus change);

    // Closes the restaurant now and records the end (minutes > 0) or no end (minutes == 0).
    // The platform's answer: on anything but "OK" nothing is recorded.
    std::string Pause(StorePlatform p, std::chrono::minutes minutes);
    // Opens the restaurant now and forgets its pause; a failure is retried like a pause's end.
    std::string OpenNow(StorePlatform p);
    // Reads the pauses back (a desk restarted during one keeps counting) and reopens those
    // whose end passed while the desk was off, saying so in the log.
    void Start();
    // Reads the pauses again (deskctl may have changed them), reopens those whose end has come
    // and retries failed reopens once a minute.
    void Check();

    enum class State { Open, Paused, Closed, ReopenFailing };
    struct Status {
        State state = State::Open;
        std::optional<TimePoint> until;
        std::string error;  // the last reopen's failure
    };
    Status StatusOf(StorePlatform p) const;

private:
    struct Entry {
        RestaurantPause pause;
        std::optional<TimePoint> nextTry;  // set after a failed reopen
        std::string error;
    };
    void Reopen(StorePlatform p, Entry& e, const char* why);
    void ReopenDue(const char* why);
    void Sync();

    RestaurantPauseStore store_;
    const IClock& clock_;
    DeskLog& log_;
    ChangeStatus change_;
    std::map<StorePlatform, Entry> entries_;
};

// The platform's name as staff and deskctl write it ("getir", "yemeksepeti", "trendyol");
// nullopt for any other text.
std::optional<StorePlatform> StorePlatformFromName(const std::string& name);
const char* StorePlatformTitle(StorePlatform p);

}  // namespace od
