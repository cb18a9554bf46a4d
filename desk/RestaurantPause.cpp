/*
 * Keeps restaurant pauses in a JSON file keyed by platform name, each with an "until" in seconds
 * or null for no end. Every read and every read-modify-write is done under the journal folder's
 * lock, and every write goes through WriteFileDurably. The keeper closes a platform through
 * change_ before recording it. Start and Check first rebuild entries_ from the file, then reopen
 * entries whose end or retry time has come. A failed reopen stays in entries_ and on disk with its
 * error and next try time until a reopen succeeds.
 */
#include "desk/RestaurantPause.h"

#include <exception>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "desk/DeskLog.h"
#include "integration/OrderJournal.h"
#include "os/DurableFile.h"
#include "settings/DateTime.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

using Json = nlohmann::ordered_json;

// These keys are the file's object keys and the names StorePlatformFromName accepts.
const char* KeyOf(StorePlatform p) {
    switch (p) {
        case StorePlatform::GetirYemek:
            return "getir";
        case StorePlatform::YemekSepeti:
            return "yemeksepeti";
        case StorePlatform::TrendyolYemek:
            return "trendyol";
    }
    return "";
}

// Whole seconds since the clock's epoch. Reading them back rebuilds the time point, so any
// fraction of a second is lost.
std::int64_t Seconds(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// "HH:mm" in local time, as staff read the clock on the wall.
std::string Clock(TimePoint t) {
    // Pads hour and minute to two digits: 9:05 becomes "09:05".
    const DateTimeParts d = DecodeDateTime(UtcToLocal(TimePointToUtc(t)));
    return ZeroPad(std::to_string(d.hour), 2) + ":" + ZeroPad(std::to_string(d.minute), 2);
}

}  // namespace

std::optional<StorePlatform> StorePlatformFromName(const std::string& name) {
    for (StorePlatform p : kStorePlatforms)
        if (name == KeyOf(p)) return p;
    return std::nullopt;
}

const char* StorePlatformTitle(StorePlatform p) {
    switch (p) {
        case StorePlatform::GetirYemek:
            return "Getir Yemek";
        case StorePlatform::YemekSepeti:
            return "Yemek Sepeti";
        case StorePlatform::TrendyolYemek:
            return "Trendyol Yemek";
    }
    return "";
}

RestaurantPauseStore::RestaurantPauseStore(std::filesystem::path programFolder)
    : programFolder_(std::move(programFolder)),
      file_(programFolder_ / OrderJournal::kFolderName / "restoran-durdurma.json") {}

std::map<StorePlatform, RestaurantPause> RestaurantPauseStore::ReadUnlocked() const {
    std::map<StorePlatform, RestaurantPause> pauses;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return pauses;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Bad JSON gives a discarded value instead of an exception.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return pauses;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::optional<StorePlatform> p = StorePlatformFromName(it.key());
        // Unknown platform keys and entries that are not objects are skipped.
        if (!p || !it.value().is_object()) continue;
        const auto until = it.value().find("until");
        RestaurantPause pause;
        // A missing, null or non-integer "until" reads as a pause with no end.
        if (until != it.value().end() && until->is_number_integer())
            pause.until = TimePoint{std::chrono::seconds{until->get<std::int64_t>()}};
        pauses[*p] = pause;
    }
    return pauses;
}

std::map<StorePlatform, RestaurantPause> RestaurantPauseStore::Read() const {
    // Read takes the lock itself. Set and Clear use ReadUnlocked so that their read and write
    // happen under one lock.
    const auto lock = OrderJournal(programFolder_).Lock();
    return ReadUnlocked();
}

void RestaurantPauseStore::Write(const std::map<StorePlatform, RestaurantPause>& pauses) const {
    Json j = Json::object();
    for (const auto& [p, pause] : pauses) {
        Json entry = Json::object();
        // Null marks no end; ReadUnlocked reads it back as nullopt.
        entry["until"] = pause.until ? Json(Seconds(*pause.until)) : Json(nullptr);
        j[KeyOf(p)] = entry;
    }
    WriteFileDurably(file_, j.dump(1));
}

void RestaurantPauseStore::Set(StorePlatform p, const RestaurantPause& pause) {
    const auto lock = OrderJournal(programFolder_).Lock();
    // The whole map is reread under the lock, so a change deskctl just made to another platform is
    // kept.
    auto pauses = ReadUnlocked();
    pauses[p] = pause;
    Write(pauses);
}

void RestaurantPauseStore::Clear(StorePlatform p) {
    const auto lock = OrderJournal(programFolder_).Lock();
    auto pauses = ReadUnlocked();
    // Nothing is written when the platform had no pause.
    if (pauses.erase(p) == 0) return;
    Write(pauses);
}

RestaurantPauseKeeper::RestaurantPauseKeeper(std::filesystem::path programFolder, const IClock& clock,
                                             DeskLog& log, ChangeStatus change)
    : store_(std::move(programFolder)), clock_(clock), log_(log), change_(std::move(change)) {}

std::string RestaurantPauseKeeper::Pause(StorePlatform p, std::chrono::minutes minutes) {
    // false asks the platform to close. Only the exact answer "OK" counts as success. Any other
    // answer is returned as is, and neither the file nor entries_ is touched.
    const std::string answer = change_(p, false);
    if (answer != "OK") {
        log_.Log(std::string(StorePlatformTitle(p)) + " Dükkan Kapatılırken Hata : " + answer);
        return answer;
    }
    Entry e;
    // Any count of 0 or less leaves no end. 45 minutes from 12:00 stores 12:45 and logs "45 dakika
    // durduruldu (12:45 açılacak)".
    if (minutes.count() > 0) e.pause.until = clock_.Now() + minutes;
    store_.Set(p, e.pause);
    entries_[p] = e;
    log_.Log(std::string(StorePlatformTitle(p)) +
             (e.pause.until ? " restoranı " + std::to_string(minutes.count()) + " dakika durduruldu (" +
                                  Clock(*e.pause.until) + " açılacak)"
                            : std::string(" restoranı süresiz kapatıldı")));
    return answer;
}

std::string RestaurantPauseKeeper::OpenNow(StorePlatform p) {
    // operator[] adds an entry for a platform that had none.
    Entry& e = entries_[p];
    // A pause already past its end is left as stored.
    if (!e.pause.until || *e.pause.until > clock_.Now()) {
        // Due from now on: should the opening fail, it is retried like a pause's end, also
        // after a restart.
        e.pause.until = clock_.Now();
        store_.Set(p, e.pause);
    }
    Reopen(p, e, "elle açıldı");
    const std::string answer = e.error.empty() ? "OK" : e.error;
    // A failed opening keeps its entry with the error and next try time, so ReopenDue retries it.
    if (e.error.empty()) entries_.erase(p);
    return answer;
}

void RestaurantPauseKeeper::Reopen(StorePlatform p, Entry& e, const char* why) {
    const std::string answer = change_(p, true);
    if (answer == "OK") {
        // The file first: were it left behind, the next start would open a restaurant staff
        // may have closed again by then.
        store_.Clear(p);
        e.error.clear();
        e.nextTry.reset();
        log_.Log(std::string(StorePlatformTitle(p)) + " restoranı açıldı (" + why + ")");
        return;
    }
    // The pause stays on disk until a reopen succeeds: a restart tries again at once.
    e.error = answer.empty() ? "platform ayarlı değil" : answer;
    // The next try counts from the failure, not from the pause's end.
    e.nextTry = clock_.Now() + kRetryEvery;
    log_.Log(std::string(StorePlatformTitle(p)) + " Dükkan Açılışında Hata : " + e.error);
}

void RestaurantPauseKeeper::Start() {
    // Dropping the entries also drops retry times, so after Start each pause that is due by its
    // end is tried at once.
    entries_.clear();
    Sync();
    ReopenDue("süre program kapalıyken doldu");
}

void RestaurantPauseKeeper::Check() {
    Sync();
    ReopenDue("durdurma süresi doldu");
}

void RestaurantPauseKeeper::Sync() {
    // The file is the truth: deskctl may pause or open a platform while the desk runs. A
    // pause unchanged keeps its failed reopen's retry time.
    std::map<StorePlatform, Entry> entries;
    for (const auto& [p, pause] : store_.Read()) {
        const auto it = entries_.find(p);
        // A pause that is new or changed in the file starts with no error and no retry time. A
        // platform missing from the file drops out, for example when deskctl opened it.
        entries[p] = it != entries_.end() && it->second.pause == pause ? it->second : Entry{pause, {}, {}};
    }
    entries_ = std::move(entries);
}

void RestaurantPauseKeeper::ReopenDue(const char* why) {
    const TimePoint now = clock_.Now();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        // Once a retry time is set, it alone decides. A failure at 12:45:10 is retried at the
        // first check from 12:46:10 on, with the reason "yeniden denendi". A pause with no end is
        // never due.
        const bool due = e.nextTry ? *e.nextTry <= now : (e.pause.until && *e.pause.until <= now);
        if (due) {
            Reopen(it->first, e, e.nextTry ? "yeniden denendi" : why);
            if (e.error.empty()) {
                it = entries_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

RestaurantPauseKeeper::Status RestaurantPauseKeeper::StatusOf(StorePlatform p) const {
    const auto it = entries_.find(p);
    if (it == entries_.end()) return {};
    const Entry& e = it->second;
    Status s;
    s.until = e.pause.until;
    s.error = e.error;
    // A failing reopen outranks the pause's end. A platform with no entry gets the default Status,
    // which is Open.
    s.state = !e.error.empty() ? State::ReopenFailing : e.pause.until ? State::Paused : State::Closed;
    return s;
}

}  // namespace od
