// Exclusive file lock through LockFileEx: it belongs to the handle, so two opens in one process
// exclude each other as two processes do, and the system drops it when the holder dies.
#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "os/FileLock.h"

namespace od {
namespace {

class WinFileLock final : public IFileLock {
public:
    explicit WinFileLock(HANDLE h) : h_(h) {}
    ~WinFileLock() override { ::CloseHandle(h_); }  // closing the handle drops the lock
    WinFileLock(const WinFileLock&) = delete;
    WinFileLock& operator=(const WinFileLock&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

}  // namespace

std::unique_ptr<IFileLock> LockFileExclusive(const std::filesystem::path& lockFile,
                                             std::chrono::milliseconds wait) {
    // Read access is enough to lock and lets another user's lock file be taken too; the sharing
    // flags keep other holders' opens working. Not inheritable (no security attributes).
    HANDLE h =
        ::CreateFileW(lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        throw std::system_error(static_cast<int>(err), std::system_category(),
                                "kilit dosyası açılamadı: " + lockFile.string());
    }
    auto lock = std::make_unique<WinFileLock>(h);

    // Polling keeps the wait bounded, as on Linux: holders keep the lock for one rewrite.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto nap = std::chrono::microseconds(200);
    for (;;) {
        OVERLAPPED at{};
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return lock;
        const DWORD err = ::GetLastError();
        if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING)
            throw std::system_error(static_cast<int>(err), std::system_category(),
                                    "kilitlenemedi: " + lockFile.string());
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(nap);
        nap = std::min(nap * 2, std::chrono::microseconds(2'000));
    }
}

}  // namespace od
