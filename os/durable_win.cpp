// Durable files on Windows: written through to the disk, then moved over the old file with a
// write-through rename, which also makes the folder entry durable.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "os/DurableFile.h"
#include "os/WinText.h"

namespace od {
namespace {

// Builds one message from the step that failed, the path involved and the system's text for the
// error code, then throws it as std::runtime_error. Callers read GetLastError before any cleanup
// call, because that cleanup can overwrite the code.
[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, DWORD error) {
    throw std::runtime_error(what + " (" + path.string() + "): " + SystemErrorText(error));
}

// Owns one Win32 handle and closes it when it leaves scope. It cannot be copied, so no handle is
// closed twice by two owners.
class File {
public:
    explicit File(HANDLE h) : h_(h) {}
    ~File() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    HANDLE get() const { return h_; }
    // Closes the handle now so the caller can see whether the close succeeded. It marks the handle
    // invalid, which makes the destructor skip it.
    bool Close() {
        const BOOL ok = ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok != FALSE;
    }

private:
    HANDLE h_;
};

}  // namespace

// Writes the bytes to a temporary file next to the target, flushes it, closes it, and only then
// moves it over the target. A reader therefore finds either the old contents or the complete new
// ones. Every failure deletes the temporary and throws.
void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    // A name of this writer's own: two processes replacing one file never share a temporary.
    static std::atomic<unsigned> counter{0};
    // For a target orders.json written by process 412 on its third call, the temporary is
    // orders.json.412-3.tmp, in the same folder as the target.
    const std::filesystem::path temp = path.wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) +
                                       L"-" + std::to_wstring(++counter) + L".tmp";
    {
        // Share mode 0 keeps every other open away from the temporary while it is written.
        // CREATE_ALWAYS empties a leftover file of the same name.
        File file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) Fail("dosya oluşturulamadı", temp, ::GetLastError());
        std::size_t done = 0;
        while (done < bytes.size()) {
            // WriteFile takes a DWORD count, so each call gets at most 1 GiB. For 3.5 GiB the
            // calls are 1, 1, 1 and 0.5 GiB. Adding the count actually written means a short write
            // is simply continued.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) {
                // The handle is closed before the delete because it allows no sharing, so the file
                // could not be deleted while it is open.
                const DWORD error = ::GetLastError();
                file.Close();
                ::DeleteFileW(temp.c_str());
                Fail("dosya yazılamadı", temp, error);
            }
            done += written;
        }
        // The data must reach the disk before the rename, so the new name never points at contents
        // still held in cache. A failed close counts as a failure too.
        if (!::FlushFileBuffers(file.get()) || !file.Close()) {
            const DWORD error = ::GetLastError();
            ::DeleteFileW(temp.c_str());
            Fail("dosya diske yazılamadı", temp, error);
        }
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move itself is on disk. This
    // error names the target path, not the temporary.
    if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        Fail("dosya yerine konamadı", path, error);
    }
}

// Rewrites the file in place, with no temporary and no flush. OPEN_ALWAYS creates the file when it
// is missing. FILE_SHARE_READ lets readers keep their opens but shuts out other writers. Writing
// starts at offset 0.
void OverwriteFile(const std::filesystem::path& path, std::string_view bytes) {
    File file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) Fail("dosya açılamadı", path, ::GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
            Fail("dosya yazılamadı", path, ::GetLastError());
        done += written;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) Fail("dosya yazılamadı", path, ::GetLastError());
    // The file is cut only when the old contents were longer. For an old size of 500 bytes and 300
    // new ones, the file position is 300 after the loop, and SetEndOfFile cuts the file there.
    if (static_cast<std::uint64_t>(size.QuadPart) > bytes.size() && !::SetEndOfFile(file.get()))
        Fail("dosya yazılamadı", path, ::GetLastError());
    // The close result is checked here because the destructor would ignore a failure.
    if (!file.Close()) Fail("dosya yazılamadı", path, ::GetLastError());
}

// A file or folder that does not exist counts as removed, so removing twice is harmless. Any other
// error throws.
void RemoveFileDurably(const std::filesystem::path& path) {
    if (!::DeleteFileW(path.c_str())) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        Fail("dosya silinemedi", path, error);
    }
}

// Windows has no flush of many files at once short of the whole volume: each change is made
// durable on its own.
void ApplyDurably(const std::vector<FileChange>& changes) {
    // Changes are applied in order, each on its own. A change with bytes replaces its file, and
    // one without removes it. If a change throws, the changes before it stay applied and the later
    // ones are not tried.
    for (const FileChange& c : changes) {
        if (c.bytes)
            WriteFileDurably(c.path, *c.bytes);
        else
            RemoveFileDurably(c.path);
    }
}

}  // namespace od
