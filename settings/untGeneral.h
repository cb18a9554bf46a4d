#pragma once
// The settings file shared with the POS ("Servinek.ini") and the small helpers
// every part of the desk uses.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/Platform.h"
#include "settings/IniFile.h"  // SettingsError
#include "settings/SettingKeys.h"

namespace od {

// Reads and writes the settings file. Nothing is cached: every call finds the
// file again (location rule), reads or rewrites it and closes it.
class SettingsStore {
public:
    // How long a write waits for another writer's lock before it gives up.
    static constexpr std::chrono::milliseconds kDefaultLockWait{10'000};

    // devFolder: where SETTINGS/TEST=1 in the local file sends every read and write.
    explicit SettingsStore(std::filesystem::path programFolder,
                           std::filesystem::path devFolder = ORDERDESK_DEV_SETTINGS_DIR);

    // The file the location rule picks now.
    std::filesystem::path SettingsFile() const;
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    const std::filesystem::path& DevFolder() const { return devFolder_; }
    bool IsDevelopmentMode() const;  // SETTINGS/TEST of the local file is exactly "1"

    // Empty text when the file, section or key is missing, and when the file cannot be read or
    // is not text, as the profile functions answer. Never throws SettingsError.
    std::string Read(std::string_view section, std::string_view key) const;
    // Creates file, section or key as needed; changes only that key's line. The whole read,
    // change and replace runs under the file's lock (SettingsLockFile), so writers that take it
    // never lose each other's changes. Throws SettingsError naming the file when the write is
    // refused, including a lock another writer held for the whole lock wait.
    void Write(std::string_view section, std::string_view key, std::string_view value) const;
    // The key's value, or its default when the value is missing or empty.
    std::string Read(const SettingKey& key) const;
    void Write(const SettingKey& key, std::string_view value) const;

    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

private:
    std::filesystem::path programFolder_;
    std::filesystem::path devFolder_;
    std::chrono::milliseconds lockWait_ = kDefaultLockWait;
};

// The lock file every writer of `settingsFile` takes ("Servinek.ini.lock" beside it). The
// settings file itself is replaced by a rename on each write, so it cannot carry the lock.
std::filesystem::path SettingsLockFile(const std::filesystem::path& settingsFile);

// The process-wide store behind ReadSetting / WriteSetting, set once at start-up.
void InitSettings(const std::filesystem::path& programFolder);
// Throws std::logic_error before InitSettings.
SettingsStore& Settings();

std::string ReadSetting(std::string_view section, std::string_view key);
void WriteSetting(std::string_view section, std::string_view key, std::string_view value);
std::string ReadSetting(const SettingKey& key);
void WriteSetting(const SettingKey& key, std::string_view value);

bool IsYemekSepetiConfigured(const SettingsStore& s = Settings());
bool IsGetirYemekConfigured(const SettingsStore& s = Settings());
bool IsTrendyolYemekConfigured(const SettingsStore& s = Settings());

// 0 when no process has that executable name (compared without regard to case).
ProcessId FindProcessByExeName(IProcessApi& os, std::string_view exeName);
// First visible, enabled top-level window of the process; 0 when none or pid is 0.
WindowHandle FindProcessWindow(IProcessApi& os, ProcessId pid);

// Widths count characters (UTF-8 code points), not bytes.
std::string PadLeft(std::string_view text, char32_t pad, int width);
std::string ZeroPad(std::string_view text, int width);
// Drops white space outside JSON strings; escaped quotes inside strings are honoured.
std::string CompactJson(std::string_view text);
std::string RemoveQuotes(std::string_view text);
// Without the spaces and tabs around it, as typed into a box or kept in a text column.
std::string Trimmed(std::string_view text);

}  // namespace od
