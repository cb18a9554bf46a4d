// The file index of GetFileInformationByHandle is NTFS's file number: it stays with the file
// through renames and differs for a copy put back under the same name.
#include <windows.h>

#include "os/FileIdentity.h"

namespace od {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    // No data access: the POS may hold the file open; the sharing flags leave its opens alone.
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace od
