#pragma once
// Files that survive a crash or a power cut the moment the call returns: what the
// order journal needs, since an accepted order exists nowhere else until it is stored.
#include <filesystem>
#include <string_view>

namespace od {

// Replaces `path` with `bytes` atomically (a temporary file beside it, flushed to disk,
// renamed over it, the folder flushed). Throws std::runtime_error with the reason.
void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Removes `path` (no error when it is already gone) and flushes its folder.
void RemoveFileDurably(const std::filesystem::path& path);

}  // namespace od
