#pragma once
// Files that survive a crash or a power cut the moment the call returns: what the
// order journal needs, since an accepted order exists nowhere else until it is stored.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace od {

// Replaces `path` with `bytes` atomically (a temporary file beside it, flushed to disk,
// renamed over it, the folder flushed). Throws std::runtime_error with the reason.
void WriteFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Removes `path` (no error when it is already gone) and flushes its folder.
void RemoveFileDurably(const std::filesystem::path& path);

// One file's new content, or (no bytes) its removal.
struct FileChange {
    std::filesystem::path path;
    std::optional<std::string> bytes;
};

// Several changes durable together on return, each as atomic as the calls above: a poll's
// orders cost one flush of their contents and one per folder for their names, not a few
// flushes each. New contents are in place before any removal; the removals among themselves
// come in no set order. On an error some changes may be in place and others not (each whole
// or absent); it throws std::runtime_error with the reason.
void ApplyDurably(const std::vector<FileChange>& changes);

// Writes `bytes` over `path` in place and cuts it to their length, creating it when missing:
// for a file rewritten on every exchange that needs no crash safety (a trace). Neither atomic
// nor flushed; the file keeps its blocks instead of having them freed and allocated anew each
// time, which a disk that discards freed blocks makes slow. Throws std::runtime_error.
void OverwriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace od
