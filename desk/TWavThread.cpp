/*
 * TWavThread plays the alert file on its own thread up to kRounds times and reports each round
 * through result_. AlertSound allows one current thread at a time, clears out finished ones and
 * keeps stopped ones until they end. Played runs on the worker thread and tells the listeners,
 * under the mutex, only when the sound goes from playing to silent.
 */
#include "desk/TWavThread.h"

#include "os/WavFile.h"

namespace od {

TWavThread::TWavThread(ISound& sound, std::filesystem::path wavFile, PlayResult result)
    : sound_(sound),
      wavFile_(std::move(wavFile)),
      result_(std::move(result)),
      thread_([this] { Execute(); }) {}

TWavThread::~TWavThread() {
    // The destructor waits but does not ask Execute to stop, so it may wait out the remaining
    // rounds.
    Join();
}

void TWavThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TWavThread::Execute() {
    for (int round = 0; round < kRounds; ++round) {
        const bool played = sound_.PlayWavSync(wavFile_);
        // A round counts even when it did not play.
        ++rounds_;
        // result_ runs on the worker thread.
        if (result_) result_(played);
        // A device that failed once does not play the next round either.
        if (IsStop || !played) break;
    }
    // Set last: once Finished reads true, Execute is returning, so joining it in Prune does not
    // wait on a round.
    finished_ = true;
}

AlertSound::AlertSound(ISound& sound, std::filesystem::path programFolder)
    : sound_(sound), wavFile_(std::move(programFolder) / "Uyari.wav") {}

AlertSound::~AlertSound() {
    for (auto& t : threads_) t->Stop();
    JoinAll();
}

void AlertSound::Prune() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if ((*it)->Finished()) {
            // Clearing current_ lets the next StartIfIdle begin a new alert.
            if (current_ == it->get()) current_ = nullptr;
            it = threads_.erase(it);  // joins a thread that has already returned
        } else {
            ++it;
        }
    }
}

bool AlertSound::StartIfIdle() {
    Prune();
    // An alert already sounding is never started a second time.
    if (current_) return false;
    std::error_code ec;
    if (!std::filesystem::exists(wavFile_, ec)) {
        // No file to play is as silent as no device: staff get the visual alert instead.
        Played(false);
        return false;
    }
    threads_.push_back(
        std::make_unique<TWavThread>(sound_, wavFile_, [this](bool played) { Played(played); }));
    current_ = threads_.back().get();
    return true;
}

void AlertSound::StopCurrent() {
    Prune();
    // Stop only asks. The thread stays in threads_ until its round ends, and a new alert may start
    // meanwhile.
    if (current_) current_->Stop();
    current_ = nullptr;
}

void AlertSound::ClearReference() {
    current_ = nullptr;
}

bool AlertSound::Running() const {
    return current_ != nullptr && !current_->Finished();
}

void AlertSound::RequestStopAll() {
    for (auto& t : threads_) t->Stop();
    current_ = nullptr;
}

void AlertSound::Played(bool played) {
    // exchange returns the earlier state, so only a change from sound to silence is reported. Two
    // silent rounds in a row tell listeners once; a played round in between tells them again.
    const bool wasSilent = silent_.exchange(!played);
    if (played || wasSilent) return;
    const std::string why = SilenceReason(wavFile_);
    std::lock_guard lock(listenersMutex_);
    for (const auto& [id, listener] : listeners_) listener(why);
}

int AlertSound::ListenForSilence(SilentListener listener) {
    std::lock_guard lock(listenersMutex_);
    // The counter is raised before use, so no two listeners get the same id.
    listeners_[++nextListener_] = std::move(listener);
    return nextListener_;
}

void AlertSound::StopListening(int id) {
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
}

std::string AlertSound::SilenceReason(const std::filesystem::path& wavFile) {
    WavError error;
    const std::string tail = " Yeni siparişler listede yanıp söner, sayıları pencere başlığında görünür.";
    // If the file loads, the fault is put down to the device.
    if (!LoadWavFile(wavFile, &error))
        return "Uyarı sesi çalınamıyor: " + wavFile.filename().string() + " okunamadı." + tail;
    return "Uyarı sesi çalınamıyor: ses aygıtı yok ya da ses çalmadı." + tail;
}

void AlertSound::JoinAll() {
    for (auto& t : threads_) t->Join();
    // The threads are not asked to stop first, so this waits for each one to finish its rounds.
    Prune();
}

}  // namespace od
