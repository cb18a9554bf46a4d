// Advisory file lock through flock(): it belongs to the open file description, so two opens in
// one process exclude each other as two processes do, and threads need no extra care.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "os/FileLock.h"

namespace od {
namespace {

class FlockLock final : public IFileLock {
public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { ::close(fd_); }  // closing the last descriptor drops the lock
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<IFileLock> LockFileExclusive(const std::filesystem::path& lockFile,
                                             std::chrono::milliseconds wait) {
    // Read-only is enough for flock and lets a user without write access to a lock file that
    // another user created still take it. Close-on-exec: a program started meanwhile (the POS)
    // must not inherit the lock.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        throw std::system_error(err, std::generic_category(),
                                "kilit dosyası açılamadı: " + lockFile.string());
    }
    auto lock = std::make_unique<FlockLock>(fd);

    // Polling rather than a blocking flock() keeps the wait bounded; holders keep the lock for
    // one rewrite of a small file, so short naps let the next writer in soon.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto nap = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(lock->fd(), LOCK_EX | LOCK_NB) == 0) return lock;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK) {
            throw std::system_error(err, std::generic_category(), "kilitlenemedi: " + lockFile.string());
        }
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(nap);
        nap = std::min(nap * 2, std::chrono::microseconds(2'000));
    }
}

}  // namespace od
