/*
 * Keeps the board's state on the user-interface thread and merges the workers' results into it.
 * PostTick and PostPoll send an OrderTick run to a worker and mark it running. In the completion,
 * Apply folds the TickResult into health, cancellations, the order list and the alert before the
 * print callbacks and the caller's done run. Cancellations also come from the journal at start and
 * are acknowledged by order id. Restaurant open and close requests carry a per-platform request
 * number so that late answers can be ignored. Print failures and unmatched lines are kept per
 * order id, and printMarksChanged is called only when they change.
 */
#include "desk/OrderBoard.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>

#include "desk/TicketPrinting.h"
#include "integration/OrderJournal.h"

namespace od {
namespace {

constexpr const char* kJournalPrefix = "Sipariş Günlüğü : ";

// Accepts only a whole string of decimal digits with an optional leading minus. For example "250"
// gives 250, while "", " 250", "+250" and "250x" give nullopt.
std::optional<std::int64_t> ParseWhole(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return v;
}

}  // namespace

OrderBoard::OrderBoard(BoardServices services)
    : services_(services),
      pos_(services.os, services.settings),
      alert_(services.sound, services.settings.ProgramFolder()) {
    // Said once when the alert falls silent, not at every new order it cannot play.
    alert_.ListenForSilence([this](const std::string& why) { services_.log.Log(why); });
}

void OrderBoard::LoadRecordCount() {
    const auto count = ParseWhole(services_.settings.Read(keys::kServinekKayitSayisi));
    // A missing or unparsable setting falls back to kDefaultRecordCount.
    recordCount_ = count ? *count : kDefaultRecordCount;
}

void OrderBoard::RefreshList() {
    rows_ = ListOrders(services_.connection, services_.settings, Shape());
}

void OrderBoard::EnterRecordCount(std::int64_t value) {
    // Values below one, such as 0 or -3, become the default. The value stored is the one used, and
    // the list is fetched again.
    recordCount_ = value < 1 ? kDefaultRecordCount : value;
    services_.settings.Write(keys::kServinekKayitSayisi.section, keys::kServinekKayitSayisi.key,
                             std::to_string(recordCount_));
    RefreshList();
}

bool OrderBoard::PostTick(ITickWorker& ticker, bool atStart, TickPrint print, TickDone done,
                          CancelPrint printCancel) {
    // The full tick is refused while it or any platform's poll is running.
    if (AnyTickRunning()) return false;
    Post(ticker, TickRequest{atStart, Shape(), std::nullopt}, tickRunning_, std::move(print), std::move(done),
         std::move(printCancel));
    return true;
}

bool OrderBoard::PostPoll(ITickWorker& poller, StorePlatform p, TickPrint print, TickDone done,
                          CancelPrint printCancel) {
    bool& running = polling_[static_cast<std::size_t>(p)];
    // Polls of different platforms may run at the same time. Each blocks only its own platform,
    // and all are refused while the full tick runs.
    if (tickRunning_ || running) return false;
    Post(poller, TickRequest{false, Shape(), p}, running, std::move(print), std::move(done),
         std::move(printCancel));
    return true;
}

bool OrderBoard::AnyTickRunning() const {
    return tickRunning_ || std::any_of(polling_.begin(), polling_.end(), [](bool b) { return b; });
}

void OrderBoard::Post(ITickWorker& worker, const TickRequest& request, bool& running, TickPrint print,
                      TickDone done, CancelPrint printCancel) {
    // Set before posting and cleared in the completion. `running` refers to a member of this
    // board, and the completion writes to it through the reference.
    running = true;
    // Shared between the job, which fills it on the worker thread, and the completion, which reads
    // it afterwards. The worker's queue orders the two.
    auto result = std::make_shared<TickResult>();
    worker.Post([request, result](OrderTick& tick) { *result = tick.Run(request); },
                [this, &running, result, print = std::move(print), printCancel = std::move(printCancel),
                 done = std::move(done)](const std::string& failure) {
                    std::exception_ptr error;
                    {
                        // Clears the running flag when the block ends, even if a print callback
                        // throws. Because this happens before done runs, done may post the next
                        // tick.
                        struct End {
                            bool& running;
                            ~End() { running = false; }
                        } end{running};
                        if (failure.empty()) {
                            error = Apply(*result);
                            if (print)
                                for (const AutoPrint& p : result->prints) print(p);
                            // After the tickets of new orders: the kitchen reads them in that order.
                            if (printCancel)
                                for (const auto& t : result->cancelTickets) printCancel(t);
                        } else {
                            // A worker failure becomes an exception for done, and nothing of the
                            // result is applied.
                            error = std::make_exception_ptr(std::runtime_error(failure));
                        }
                    }
                    if (done) done(error);
                });
}

std::exception_ptr OrderBoard::Apply(const TickResult& result) {
    // Starts from the tick's own error. Later failures are recorded only while none is set yet.
    std::exception_ptr error = result.error;
    // The windows' own connection, checked each tick as the workers check theirs: after a
    // server restart or a restored file the windows read and write where the POS does. A
    // database still away is the tick's to report, on the same database.
    try {
        // A failed check is swallowed, so it cannot replace the tick's result.
        if (auto reopened = services_.connection.CheckStillThere())
            services_.log.Log("Veri Tabanı : " + *reopened);
    } catch (const std::exception&) {
    }
    // A poll carries only its own platform's health; the other entries keep their last values.
    if (result.only)
        health_[static_cast<std::size_t>(*result.only)] =
            result.health[static_cast<std::size_t>(*result.only)];
    else
        health_ = result.health;
    cancellations_.insert(cancellations_.end(), result.cancellations.begin(), result.cancellations.end());
    if (!result.cancellations.empty()) {
        // An order nobody will cook any more: the staff must hear it like a new one.
        alert_.StartIfIdle();
        // A listener may close its window and stop listening while being told.
        const auto listeners = cancelListeners_;
        for (const AppliedCancellation& c : result.cancellations)
            for (const auto& [id, listener] : listeners)
                if (cancelListeners_.count(id) > 0) listener(c);
        if (cancellationsChanged) cancellationsChanged();
    }
    try {
        if (result.newOrders) NotifyPos();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    // The tick's own alert request, separate from the alert raised for cancellations.
    if (result.alert) alert_.StartIfIdle();
    // Filters changed while the tick ran: its list is of the old ones, this thread lists anew.
    const bool sameList = result.list == Shape();
    // There are three cases. With the same filters and a listed result, the tick's rows are taken.
    // With changed filters and no error yet, the list is fetched here. Otherwise the rows stay as
    // they were.
    if (result.listed && sameList) {
        rows_ = result.rows;
    } else if (!sameList && !error) {
        try {
            RefreshList();
        } catch (...) {
            error = std::current_exception();
        }
    }
    return error;
}

std::vector<AppliedCancellation> OrderBoard::Unacknowledged() const {
    std::vector<AppliedCancellation> open;
    // Keeps the order of arrival. An id acknowledged once hides every cancellation entry with that
    // id.
    for (const AppliedCancellation& c : cancellations_)
        if (std::find(acknowledged_.begin(), acknowledged_.end(), c.siparisId) == acknowledged_.end())
            open.push_back(c);
    return open;
}

void OrderBoard::Acknowledge(int siparisId) {
    const bool known =
        std::any_of(cancellations_.begin(), cancellations_.end(),
                    [siparisId](const AppliedCancellation& c) { return c.siparisId == siparisId; });
    // Unknown ids and repeats are ignored, so each id reaches the journal at most once from here.
    if (!known || std::find(acknowledged_.begin(), acknowledged_.end(), siparisId) != acknowledged_.end())
        return;
    // Marked in memory before the journal write, so a failed write only adds a log line and the
    // entry is still hidden.
    acknowledged_.push_back(siparisId);
    try {
        KeepAcknowledged(services_.settings.ProgramFolder(), siparisId);
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
    }
    if (cancellationsChanged) cancellationsChanged();
}

void OrderBoard::LoadCancellations() {
    std::vector<KeptCancellation> kept;
    try {
        kept = KeptCancellations(services_.settings.ProgramFolder());
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
        return;
    }
    // The journal keeps them two days; what staff have not acknowledged by then stays in view.
    bool any = false;
    for (const KeptCancellation& k : kept) {
        // Entries already on the board that compare equal are skipped, so loading twice adds
        // nothing.
        if (std::find(cancellations_.begin(), cancellations_.end(), k.applied) != cancellations_.end())
            continue;
        cancellations_.push_back(k.applied);
        // The journal's acknowledgement is carried over without duplicating ids.
        if (k.acknowledged &&
            std::find(acknowledged_.begin(), acknowledged_.end(), k.applied.siparisId) == acknowledged_.end())
            acknowledged_.push_back(k.applied.siparisId);
        any = true;
    }
    if (any && cancellationsChanged) cancellationsChanged();
}

const AppliedCancellation* OrderBoard::PlatformCancellation(int siparisId) const {
    // A split package changed the order; it was not cancelled.
    for (const AppliedCancellation& c : cancellations_)
        if (c.siparisId == siparisId && !c.changed) return &c;
    return nullptr;
}

int OrderBoard::ListenForCancellations(CancelListener listener) {
    // Each call takes the next number from the counter, so an id that was stopped is not handed
    // out again by later calls.
    cancelListeners_[++nextListener_] = std::move(listener);
    return nextListener_;
}

void OrderBoard::StopListening(int id) {
    cancelListeners_.erase(id);
}

void OrderBoard::RestaurantButtonClick(StorePlatform p) {
    // Makes the platform call on the calling thread, unlike PostRestaurantClick.
    if (!RestaurantConfigured(p)) return;
    const bool open = RestaurantClickOpens(p);
    RestaurantAnswer(p, open, ChangeRestaurantStatus(services_.clients, services_.settings, p, open));
}

bool OrderBoard::PostRestaurantClick(IDeskWorker& actions, StorePlatform p,
                                     std::function<void(const std::string&)> done) {
    const auto i = static_cast<std::size_t>(p);
    // Only one request per platform at a time, and restaurants that are not configured are
    // ignored.
    if (RestaurantBusy(p) || !RestaurantConfigured(p)) return false;
    const bool open = RestaurantClickOpens(p);
    // Recorded so that CloseOpenRestaurants also closes a restaurant whose opening has not
    // answered yet.
    asking_[i] = open ? Asking::Open : Asking::Close;
    // The completion compares this number with the current one to tell whether it is still the
    // latest request.
    const int request = ++request_[i];
    auto answer = std::make_shared<std::string>();
    actions.Post([p, open, answer](
                     WorkerServices& w) { *answer = ChangeRestaurantStatus(w.clients, w.settings, p, open); },
                 [this, p, i, open, request, answer, done = std::move(done)](const std::string& failure) {
                     if (request_[i] != request) return;  // closing took the request over
                     asking_[i] = Asking::None;
                     std::string error;
                     // RestaurantAnswer can throw when its log line cannot be written; that text
                     // goes to done instead.
                     try {
                         // A worker failure is passed on as the answer text, so it is logged with
                         // the platform's prefix.
                         RestaurantAnswer(p, open, failure.empty() ? *answer : failure);
                     } catch (const std::exception& e) {
                         error = e.what();
                     }
                     if (done) done(error);
                 });
    return true;
}

void OrderBoard::RestaurantAnswer(StorePlatform p, bool opened, const std::string& result) {
    // Any platform other than the two named ones takes the third prefix.
    const char* prefix = p == StorePlatform::GetirYemek    ? "Getir Yemek Dükkan Açılışında Hata : "
                         : p == StorePlatform::YemekSepeti ? "Yemek Sepeti Dükkan Açılışında Hata : "
                                                           : "Trendyol Yemek Dükkan Açılışında Hata : ";
    // Only the exact answer "OK" updates the tag, to 1 after opening and 0 after closing. Any
    // other text is logged and the tag keeps its value.
    if (result == "OK") {
        tags_[static_cast<std::size_t>(p)] = opened ? 1 : 0;
        return;
    }
    Log(prefix + result);
}

void OrderBoard::CloseOpenRestaurants() {
    for (StorePlatform p : kStorePlatforms) {
        const auto i = static_cast<std::size_t>(p);
        // One platform's failure (even a log line that cannot be written) must not leave
        // the next platform's restaurant open.
        try {
            // A restaurant whose opening is still under way may be open on the platform already.
            if (!RestaurantConfigured(p) || (tags_[i] != 1 && asking_[i] != Asking::Open)) continue;
            // Raising the number makes a pending request's completion return at its first check,
            // so it cannot reset asking_ or tags_ after this close.
            ++request_[i];
            asking_[i] = Asking::None;
            RestaurantAnswer(p, false,
                             ChangeRestaurantStatus(services_.clients, services_.settings, p, false));
        } catch (const std::exception&) {
        }
    }
}

void OrderBoard::MarkPrint(int siparisId, bool failed, const std::string& error) {
    bool changed = false;
    if (failed) {
        const auto it = printFailures_.find(siparisId);
        // Counts as a change when the order had no failure or had a different text. The same error
        // again notifies no one.
        changed = it == printFailures_.end() || it->second != error;
        printFailures_[siparisId] = error;
    } else {
        changed = printFailures_.erase(siparisId) > 0;
    }
    if (changed && printMarksChanged) printMarksChanged();
}

void OrderBoard::MarkUnmatched(int siparisId, const std::vector<std::string>& names) {
    const auto it = unmatched_.find(siparisId);
    // An empty list means no unmatched lines. It clears the entry, and counts as a change only
    // when an entry was there.
    const bool changed =
        names.empty() ? it != unmatched_.end() : it == unmatched_.end() || it->second != names;
    if (names.empty())
        unmatched_.erase(siparisId);
    else
        unmatched_[siparisId] = names;
    if (changed && printMarksChanged) printMarksChanged();
}

void OrderBoard::RefreshUnmatched(TDateTime todayStart) {
    const int id = rows_.ColumnIndex("ID"), created = rows_.ColumnIndex("CREATEDATE"),
              platform = rows_.ColumnIndex("PLATFORMTYPE");
    // Without all three columns the rows cannot be read, and nothing changes.
    if (id < 0 || created < 0 || platform < 0) return;
    bool changed = false;
    std::map<int, SeenOrder> today;
    for (const auto& row : rows_.rows) {
        const DbValue& at = row[static_cast<std::size_t>(created)];
        // Only orders created since todayStart are checked; rows with a null date are skipped.
        if (at.IsNull() || at.AsDateTime() < todayStart) continue;
        const int siparisId = static_cast<int>(row[static_cast<std::size_t>(id)].AsInt());
        // An order already seen is carried over without a new database query. Its lines are read
        // once for as long as it stays in seenToday_.
        if (const auto it = seenToday_.find(siparisId); it != seenToday_.end()) {
            today.insert(*it);
            continue;
        }
        SeenOrder seen{static_cast<int>(row[static_cast<std::size_t>(platform)].AsInt()), {}};
        for (const auto& line : UnmatchedLines(services_.connection, std::to_string(siparisId)))
            seen.unmatched.push_back(line.name);
        // For a non-empty list, operator[] creates a missing entry as empty, so a new order with
        // unmatched lines always counts as changed.
        if (seen.unmatched.empty() ? unmatched_.erase(siparisId) > 0
                                   : unmatched_[siparisId] != seen.unmatched) {
            if (!seen.unmatched.empty()) unmatched_[siparisId] = seen.unmatched;
            changed = true;
        }
        today.emplace(siparisId, std::move(seen));
    }
    // Orders no longer listed, or created before todayStart, drop out of seenToday_, but their
    // unmatched_ entries are left as they are.
    seenToday_ = std::move(today);
    if (changed && printMarksChanged) printMarksChanged();
}

std::vector<std::string> OrderBoard::UnmatchedToday(int platformType) const {
    std::vector<std::string> names;
    // Collects distinct names in order of first appearance, going through orders sorted by id.
    for (const auto& [siparisId, seen] : seenToday_) {
        if (seen.platformType != platformType) continue;
        for (const auto& name : seen.unmatched)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

void OrderBoard::LoadPrintFailures() {
    try {
        const OrderJournal journal(services_.settings.ProgramFolder());
        for (const auto& owed : journal.OwedPrints())
            if (owed.failed) printFailures_[owed.siparisId] = owed.error;
        // Read after the owed prints, so a failed cancel ticket's error replaces a print error for
        // the same order.
        for (const auto& owed : journal.OwedCancelTickets())
            if (owed.state == OrderJournal::CancelTicket::State::Failed)
                printFailures_[owed.siparisId] = owed.error;
    } catch (const std::exception& e) {
        // When the journal cannot be read, failures loaded before the error are kept and the
        // reason is logged.
        Log(std::string(kJournalPrefix) + e.what());
    }
}

}  // namespace od
