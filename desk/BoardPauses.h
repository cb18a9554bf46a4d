#pragma once
// The board's side of the restaurant pauses. The keeper calls the platforms, so it lives on
// the action worker and only that worker's jobs touch it; each job hands the pauses' state
// back to the board's thread, where the restaurant buttons read it.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/DeskWorker.h"
#include "desk/RestaurantPause.h"

namespace od {

class OrderBoard;

class BoardPauses {
public:
    using Status = RestaurantPauseKeeper::Status;
    // The platform's answer ("OK" or why not), or why the job did not run.
    using Done = std::function<void(const std::string& answer)>;

    BoardPauses(OrderBoard& board, IDeskWorker& actions, std::filesystem::path programFolder,
                const IClock& clock, DeskLog& log);

    // Closes the restaurant for `minutes` (0: without end) on the action worker.
    void Pause(StorePlatform p, std::chrono::minutes minutes, Done done);
    // Opens it now and forgets its pause; a failure is retried every minute.
    void OpenNow(StorePlatform p, Done done);
    // The pauses read back at start; the ends passed while the desk was off are reopened.
    void Start(Done done);
    // Reopens the pauses whose end came; false (nothing posted) while a check is still waiting
    // on the worker.
    bool Check(Done done);

    // As the last job left them.
    Status StatusOf(StorePlatform p) const { return state_->statuses[static_cast<std::size_t>(p)]; }
    // The restaurant is closed by a pause (timed or not) or its reopen keeps failing.
    bool Holds(StorePlatform p) const { return StatusOf(p).state != RestaurantPauseKeeper::State::Open; }
    bool Any() const;
    // A pause or opening of this platform is queued or running.
    bool Busy(StorePlatform p) const { return state_->busy[static_cast<std::size_t>(p)] > 0; }
    // Told once when a platform's reopen starts failing (not again on its retries, again only
    // after it opened once).
    void OnReopenFailed(std::function<void(StorePlatform)> told) { state_->reopenFailed = std::move(told); }
    // Closing the desk with the pauses given up: the next start opens every restaurant.
    void Forget();

private:
    struct Slot;
    // The board's thread's part; jobs' completions reach it only while the pauses exist.
    struct State {
        OrderBoard& board;
        std::array<Status, 3> statuses{};
        std::array<int, 3> busy{};
        bool checking = false;
        std::function<void(StorePlatform)> reopenFailed;
    };
    void Run(std::function<std::string(RestaurantPauseKeeper&)> act, int platform, Done done);

    IDeskWorker& actions_;
    RestaurantPauseStore store_;
    std::shared_ptr<Slot> slot_;
    std::shared_ptr<State> state_;
};

}  // namespace od
