#pragma once
// An exclusive advisory lock shared between processes, taken on a lock file beside the
// file it guards: writers that take it never interleave their read-modify-write cycles.
#include <chrono>
#include <filesystem>
#include <memory>

namespace od {

// Held while the object lives. The system drops it too when the holder dies, so a crashed
// writer never leaves the guarded file locked.
class IFileLock {
public:
    virtual ~IFileLock() = default;
};

// Takes the lock of `lockFile`, creating the file when it is missing. The file stays in place
// afterwards: removing it would let two writers lock two different files of the same name.
// Waits up to `wait` while another holder has it, then returns null. Throws std::system_error
// when the lock file cannot be created or locked at all.
std::unique_ptr<IFileLock> LockFileExclusive(const std::filesystem::path& lockFile,
                                             std::chrono::milliseconds wait);

}  // namespace od
