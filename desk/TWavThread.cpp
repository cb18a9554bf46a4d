#include "desk/TWavThread.h"

namespace od {

TWavThread::TWavThread(ISound& sound, std::filesystem::path wavFile)
    : sound_(sound), wavFile_(std::move(wavFile)), thread_([this] { Execute(); }) {}

TWavThread::~TWavThread() {
    Join();
}

void TWavThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TWavThread::Execute() {
    for (int round = 0; round < kRounds; ++round) {
        sound_.PlayWavSync(wavFile_);
        ++rounds_;
        if (IsStop) break;
    }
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
            if (current_ == it->get()) current_ = nullptr;
            it = threads_.erase(it);  // joins a thread that has already returned
        } else {
            ++it;
        }
    }
}

bool AlertSound::StartIfIdle() {
    Prune();
    std::error_code ec;
    if (current_ || !std::filesystem::exists(wavFile_, ec)) return false;
    threads_.push_back(std::make_unique<TWavThread>(sound_, wavFile_));
    current_ = threads_.back().get();
    return true;
}

void AlertSound::StopCurrent() {
    Prune();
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

void AlertSound::JoinAll() {
    for (auto& t : threads_) t->Join();
    Prune();
}

}  // namespace od
