// Single-instance marker: a named mutex in the user's session. The system closes it with the
// last handle, so a crashed desk never leaves a stale marker behind.
#include <windows.h>

#include <string>
#include <system_error>

#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

class MutexLock final : public IInstanceLock {
public:
    explicit MutexLock(HANDLE h) : h_(h) {}
    ~MutexLock() override { ::CloseHandle(h_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE h_;
};

class MutexSingleInstance final : public ISingleInstance {
public:
    std::unique_ptr<IInstanceLock> Acquire(const std::string& name, bool& alreadyRunning) override {
        alreadyRunning = false;
        // Not inheritable: a program the desk starts (the POS) must not hold the marker.
        HANDLE h = ::CreateMutexW(nullptr, FALSE, Widen(name).c_str());
        const DWORD err = ::GetLastError();
        if (!h)
            throw std::system_error(static_cast<int>(err), std::system_category(), "cannot create " + name);
        if (err == ERROR_ALREADY_EXISTS) {
            ::CloseHandle(h);
            alreadyRunning = true;
            return nullptr;
        }
        return std::make_unique<MutexLock>(h);
    }
};

}  // namespace

std::unique_ptr<ISingleInstance> MakeSystemSingleInstance() {
    return std::make_unique<MutexSingleInstance>();
}

}  // namespace od
