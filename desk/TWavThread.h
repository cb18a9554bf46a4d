#pragma once
// The new-order alert: "Uyari.wav" played up to five times on a worker thread.
// The board holds a reference to the running alert and starts a new one only
// while it holds none; a stop request takes effect after the current round. A play that
// fails ends its alert and makes the alert silent until a play succeeds again.
#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "os/Platform.h"

namespace od {

class TWavThread {
public:
    static constexpr int kRounds = 5;

    // Called on the playing thread with each play's outcome.
    using PlayResult = std::function<void(bool played)>;
    // Runs Execute on its own thread at once.
    TWavThread(ISound& sound, std::filesystem::path wavFile, PlayResult result = {});
    ~TWavThread();  // joins
    TWavThread(const TWavThread&) = delete;
    TWavThread& operator=(const TWavThread&) = delete;

    void Stop() { IsStop = true; }
    bool Finished() const { return finished_; }
    int RoundsPlayed() const { return rounds_; }
    void Join();

    std::atomic<bool> IsStop{false};

private:
    void Execute();
    ISound& sound_;
    std::filesystem::path wavFile_;
    PlayResult result_;
    std::atomic<bool> finished_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

// The board's WavThread reference and the threads it let go of.
class AlertSound {
public:
    AlertSound(ISound& sound, std::filesystem::path programFolder);
    ~AlertSound();

    // Starts an alert when "Uyari.wav" exists and no alert is referenced (or the referenced one
    // has finished). Returns true when one was started.
    bool StartIfIdle();
    // Opening an order: the referenced alert stops after its current round; the reference clears.
    void StopCurrent();
    // After the detail window: forget the reference; an alert started meanwhile plays on.
    void ClearReference();
    bool Running() const;
    // Waits for every alert thread (shutdown, tests).
    void JoinAll();
    // Shutdown: every alert stops after the round it is playing, then is waited for.
    void StopAll() {
        RequestStopAll();
        JoinAll();
    }
    // The first half of StopAll: the requests, without waiting.
    void RequestStopAll();

    // The last play failed: staff hear nothing of new orders until one plays again.
    bool Silent() const { return silent_; }
    // Told on the playing thread, with why, each time the alert falls silent (not for every
    // failed play while it stays silent). Returns the id to stop listening with; StopListening
    // waits for a call under way.
    using SilentListener = std::function<void(const std::string& why)>;
    int ListenForSilence(SilentListener listener);
    void StopListening(int id);
    // Why the alert is silent, in staff words.
    static std::string SilenceReason(const std::filesystem::path& wavFile);

private:
    void Prune();
    void Played(bool played);
    ISound& sound_;
    std::filesystem::path wavFile_;
    std::atomic<bool> silent_{false};
    std::mutex listenersMutex_;
    std::map<int, SilentListener> listeners_;
    int nextListener_ = 0;
    std::list<std::unique_ptr<TWavThread>> threads_;
    TWavThread* current_ = nullptr;
};

}  // namespace od
