// Single-instance marker: an advisory lock on a file named after the marker. The kernel drops
// the lock with the last descriptor, so a crashed desk never leaves a stale marker behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "os/Platform.h"

namespace od {
namespace {

// Like a Windows session-local mutex the marker is per user: the runtime folder is private to
// the user, and the shared /tmp fallback carries the user id in the file name.
std::filesystem::path LockFile(const std::string& name) {
    std::string safe;
    safe.reserve(name.size());
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        safe += ok ? static_cast<char>(c) : '_';
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / ("orderdesk-" + safe + ".lock");
    return std::filesystem::path("/tmp") / ("orderdesk-" + std::to_string(::getuid()) + "-" + safe + ".lock");
}

class FileLock final : public IInstanceLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

class FlockSingleInstance final : public ISingleInstance {
public:
    std::unique_ptr<IInstanceLock> Acquire(const std::string& name, bool& alreadyRunning) override {
        alreadyRunning = false;
        const auto file = LockFile(name);
        // Close-on-exec: a program the desk starts (the POS) must not inherit the marker.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int err = errno;
            throw std::system_error(err, std::generic_category(), "cannot create " + file.string());
        }
        auto lock = std::make_unique<FileLock>(fd);
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        const int err = errno;
        if (rc == 0) return lock;
        if (err == EWOULDBLOCK) {
            alreadyRunning = true;
            return nullptr;
        }
        throw std::system_error(err, std::generic_category(), "cannot lock " + file.string());
    }
};

}  // namespace

std::unique_ptr<ISingleInstance> MakeSystemSingleInstance() {
    return std::make_unique<FlockSingleInstance>();
}

}  // namespace od
