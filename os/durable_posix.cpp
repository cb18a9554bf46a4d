#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "os/DurableFile.h"

namespace od {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw std::runtime_error(what + " (" + path.string() + "): " + std::strerror(error));
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    int get() const { return fd_; }
    // close() can report a write error that write() did not.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void SyncFolder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) Fail("klasör açılamadı", folder, errno);
    if (::fsync(dir.get()) != 0) Fail("klasör diske yazılamadı", folder, errno);
}

// A name of this writer's own: two processes replacing one file never share a temporary.
std::filesystem::path TempBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    return path.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

// `bytes` into a new file at `temp`, not yet flushed; the file is removed again on failure.
Fd WriteTemp(const std::filesystem::path& temp, std::string_view bytes) {
    Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) Fail("dosya oluşturulamadı", temp, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::unlink(temp.c_str());
            Fail("dosya yazılamadı", temp, error);
        }
        done += static_cast<std::size_t>(n);
    }
    return file;
}

// Removing a file whose blocks are on disk waits for the file system to free them, on a disk
// that discards freed blocks a few milliseconds each, mostly waiting on the disk: a poll's
// many removals wait side by side instead of one after the other. The folders whose names
// went are added to `folders`.
void RemoveAll(const std::vector<const FileChange*>& removals, std::set<std::filesystem::path>& folders) {
    constexpr std::size_t kPerWorker = 8;
    constexpr std::size_t kMostWorkers = 32;
    const std::size_t workers = std::min(kMostWorkers, removals.size() / kPerWorker);
    std::mutex mutex;
    const FileChange* failed = nullptr;
    int error = 0;
    auto removeEvery = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < removals.size(); i += step) {
            const FileChange& c = *removals[i];
            const bool gone = ::unlink(c.path.c_str()) == 0;
            const int why = errno;
            const std::lock_guard lock(mutex);
            if (gone) {
                folders.insert(c.path.parent_path());
            } else if (why != ENOENT && !failed) {
                failed = &c;
                error = why;
            }
        }
    };
    if (workers < 2) {
        removeEvery(0, 1);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(workers);
        try {
            for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(removeEvery, w, workers);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started share all the removals left.
            const std::size_t started = threads.size();
            for (std::thread& t : threads) t.join();
            threads.clear();
            for (std::size_t w = started; w < workers; ++w) removeEvery(w, workers);
        }
        for (std::thread& t : threads) t.join();
    }
    if (failed) Fail("dosya silinemedi", failed->path, error);
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temp = TempBeside(path);
    {
        Fd file = WriteTemp(temp, bytes);
        if (::fsync(file.get()) != 0 || file.Close() != 0) {
            const int error = errno;
            ::unlink(temp.c_str());
            Fail("dosya diske yazılamadı", temp, error);
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail("dosya yerine konamadı", path, error);
    }
    SyncFolder(path.parent_path());
}

void ApplyDurably(const std::vector<FileChange>& changes) {
    struct Pending {
        std::filesystem::path temp;
        const FileChange* change;
        Fd file;
    };
    std::vector<Pending> written;
    written.reserve(changes.size());
    auto dropTemps = [&written](std::size_t from) {
        for (std::size_t i = from; i < written.size(); ++i) ::unlink(written[i].temp.c_str());
    };
    try {
        for (const FileChange& c : changes) {
            if (!c.bytes) continue;
            if (c.bytes->empty()) {
                // Made after the renames below; its folder is checked now so that a missing one
                // puts none of the changes in place.
                struct stat folder {};
                const std::filesystem::path parent = c.path.parent_path();
                if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
                    Fail("klasör yok", parent, errno);
                if (!S_ISDIR(folder.st_mode)) Fail("klasör yok", parent, ENOTDIR);
                continue;
            }
            const std::filesystem::path temp = TempBeside(c.path);
            written.push_back({temp, &c, WriteTemp(temp, *c.bytes)});
        }
        // The new contents reach the disk before any name points at them.
#ifdef __linux__
        // One flush of the file system covers every file written above.
        if (!written.empty() && ::syncfs(written.front().file.get()) != 0)
            Fail("dosyalar diske yazılamadı", written.front().temp, errno);
#else
        for (Pending& p : written)
            if (::fsync(p.file.get()) != 0) Fail("dosya diske yazılamadı", p.temp, errno);
#endif
        for (Pending& p : written)
            if (p.file.Close() != 0) Fail("dosya diske yazılamadı", p.temp, errno);
    } catch (...) {
        dropTemps(0);
        throw;
    }
    std::set<std::filesystem::path> folders;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (::rename(written[i].temp.c_str(), written[i].change->path.c_str()) != 0) {
            const int error = errno;
            dropTemps(i);
            Fail("dosya yerine konamadı", written[i].change->path, error);
        }
        folders.insert(written[i].change->path.parent_path());
    }
    // An empty file is whole the moment it exists: it needs no temporary to be renamed.
    for (const FileChange& c : changes) {
        if (!c.bytes || !c.bytes->empty()) continue;
        Fd file(::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0 || file.Close() != 0) Fail("dosya oluşturulamadı", c.path, errno);
        folders.insert(c.path.parent_path());
    }
    std::vector<const FileChange*> removals;
    for (const FileChange& c : changes)
        if (!c.bytes) removals.push_back(&c);
    RemoveAll(removals, folders);
    for (const std::filesystem::path& folder : folders) SyncFolder(folder);
}

void OverwriteFile(const std::filesystem::path& path, std::string_view bytes) {
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0) Fail("dosya açılamadı", path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("dosya yazılamadı", path, errno);
        done += static_cast<std::size_t>(n);
    }
    struct stat now {};
    if (::fstat(file.get(), &now) != 0) Fail("dosya yazılamadı", path, errno);
    if (static_cast<std::uintmax_t>(now.st_size) > bytes.size() &&
        ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
        Fail("dosya yazılamadı", path, errno);
    if (file.Close() != 0) Fail("dosya yazılamadı", path, errno);
}

void RemoveFileDurably(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        Fail("dosya silinemedi", path, errno);
    }
    SyncFolder(path.parent_path());
}

}  // namespace od
