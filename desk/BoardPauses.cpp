#include "desk/BoardPauses.h"

#include <optional>
#include <utility>

#include "desk/OrderBoard.h"

namespace od {

// The worker's part: the keeper, and the clients of the job running now.
struct BoardPauses::Slot {
    WorkerServices* services = nullptr;
    std::vector<std::pair<StorePlatform, bool>> changed;  // restaurants opened or closed by the job
    std::optional<RestaurantPauseKeeper> keeper;
};

BoardPauses::BoardPauses(OrderBoard& board, IDeskWorker& actions, std::filesystem::path programFolder,
                         const IClock& clock, DeskLog& log)
    : actions_(actions),
      store_(programFolder),
      slot_(std::make_shared<Slot>()),
      state_(std::make_shared<State>(State{board, {}, {}, false, {}})) {
    Slot* slot = slot_.get();
    slot_->keeper.emplace(std::move(programFolder), clock, log, [slot](StorePlatform p, bool open) {
        const std::string answer =
            ChangeRestaurantStatus(slot->services->clients, slot->services->settings, p, open);
        if (answer == "OK") slot->changed.emplace_back(p, open);
        return answer;
    });
}

void BoardPauses::Run(std::function<std::string(RestaurantPauseKeeper&)> act, int platform, Done done) {
    struct Outcome {
        std::string answer;
        bool ran = false;
        std::array<Status, 3> statuses{};
        std::vector<std::pair<StorePlatform, bool>> changed;
    };
    auto out = std::make_shared<Outcome>();
    if (platform >= 0) ++state_->busy[static_cast<std::size_t>(platform)];
    std::shared_ptr<Slot> slot = slot_;
    actions_.Post(
        [slot, out, act = std::move(act)](WorkerServices& w) {
            slot->services = &w;
            slot->changed.clear();
            // What the platforms were told counts also when the job fails half-way (a file).
            auto collect = [&] {
                slot->services = nullptr;
                out->changed = std::move(slot->changed);
                for (StorePlatform p : kStorePlatforms)
                    out->statuses[static_cast<std::size_t>(p)] = slot->keeper->StatusOf(p);
                out->ran = true;
            };
            try {
                out->answer = act(*slot->keeper);
            } catch (...) {
                collect();
                throw;
            }
            collect();
        },
        [weak = std::weak_ptr<State>(state_), out, platform,
         done = std::move(done)](const std::string& failure) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            if (platform >= 0) --state->busy[static_cast<std::size_t>(platform)];
            for (const auto& [p, open] : out->changed) state->board.RestaurantChanged(p, open);
            if (out->ran) {
                std::vector<StorePlatform> failing;
                for (StorePlatform p : kStorePlatforms) {
                    const auto i = static_cast<std::size_t>(p);
                    using S = RestaurantPauseKeeper::State;
                    if (out->statuses[i].state == S::ReopenFailing &&
                        state->statuses[i].state != S::ReopenFailing)
                        failing.push_back(p);
                }
                state->statuses = out->statuses;
                // A pause made by another program on the folder (deskctl pause) closed the
                // restaurant too: the button's click must open it, the exit need not close it.
                for (StorePlatform p : kStorePlatforms)
                    if (out->statuses[static_cast<std::size_t>(p)].state !=
                        RestaurantPauseKeeper::State::Open)
                        state->board.RestaurantChanged(p, false);
                if (state->reopenFailed)
                    for (StorePlatform p : failing) state->reopenFailed(p);
            }
            if (done) done(failure.empty() ? out->answer : failure);
        });
}

void BoardPauses::Pause(StorePlatform p, std::chrono::minutes minutes, Done done) {
    Run([p, minutes](RestaurantPauseKeeper& k) { return k.Pause(p, minutes); }, static_cast<int>(p),
        std::move(done));
}

void BoardPauses::OpenNow(StorePlatform p, Done done) {
    Run([p](RestaurantPauseKeeper& k) { return k.OpenNow(p); }, static_cast<int>(p), std::move(done));
}

void BoardPauses::Start(Done done) {
    Run(
        [](RestaurantPauseKeeper& k) {
            k.Start();
            return std::string("OK");
        },
        -1, std::move(done));
}

bool BoardPauses::Check(Done done) {
    if (state_->checking) return false;
    state_->checking = true;
    Run(
        [](RestaurantPauseKeeper& k) {
            k.Check();
            return std::string("OK");
        },
        -1,
        [weak = std::weak_ptr<State>(state_), done = std::move(done)](const std::string& answer) {
            if (const auto state = weak.lock()) state->checking = false;
            if (done) done(answer);
        });
    return true;
}

bool BoardPauses::Any() const {
    for (StorePlatform p : kStorePlatforms)
        if (Holds(p)) return true;
    return false;
}

void BoardPauses::Forget() {
    for (StorePlatform p : kStorePlatforms) store_.Clear(p);
    state_->statuses = {};
}

}  // namespace od
