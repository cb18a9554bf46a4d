#pragma once
// Which file a path names right now: the volume and the file's number on it. A file deleted
// and copied back, or another file renamed over it, has the same name but another identity.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace od {

struct FileIdentity {
    std::uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
    std::uint64_t file = 0;    // inode (POSIX) or file index (Windows)
    bool operator==(const FileIdentity&) const = default;
};

// Empty when nothing can be opened under that name.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

}  // namespace od
