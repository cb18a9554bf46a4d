#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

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

}  // namespace

void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    // A name of this writer's own: two processes replacing one file never share a temporary.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temp =
        path.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
    {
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

void RemoveFileDurably(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        Fail("dosya silinemedi", path, errno);
    }
    SyncFolder(path.parent_path());
}

}  // namespace od
