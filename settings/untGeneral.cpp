#include "settings/untGeneral.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "os/FileLock.h"
#include "settings/TextCodec.h"

namespace od {

namespace {

constexpr std::string_view kSettingsFileName = "Servinek.ini";

// A file that cannot be read or is not text reads as no file; only writes refuse it.
std::optional<IniFile> LoadForReading(const std::filesystem::path& file) {
    try {
        return IniFile::Load(file);
    } catch (const SettingsError&) {
        return std::nullopt;
    }
}

std::unique_ptr<IFileLock> LockForWriting(const std::filesystem::path& file, std::chrono::milliseconds wait) {
    const std::string refused = PathText(file) + " ayar dosyasına yazılamıyor: ";
    std::error_code ec;
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // Checked before the lock file would be created there.
    if (!std::filesystem::is_directory(folder, ec)) throw SettingsError(refused + "klasör bulunamadı");
    std::unique_ptr<IFileLock> lock;
    try {
        lock = LockFileExclusive(SettingsLockFile(file), wait);
    } catch (const std::system_error& e) {
        throw SettingsError(refused + e.what());
    }
    if (!lock) {
        throw SettingsError(refused + "dosya başka bir programın kilidinde (" + std::to_string(wait.count()) +
                            " ms beklendi)");
    }
    return lock;
}

std::unique_ptr<SettingsStore>& GlobalStore() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Outside JSON strings: the ASCII white space plus the Unicode space and separator characters.
bool IsJsonFillerSpace(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path programFolder, std::filesystem::path devFolder)
    : programFolder_(std::move(programFolder)), devFolder_(std::move(devFolder)) {}

bool SettingsStore::IsDevelopmentMode() const {
    // Always the local file: this key decides where every other key lives.
    const auto local = LoadForReading(programFolder_ / kSettingsFileName);
    return local && local->Get(keys::kTest.section, keys::kTest.key) == "1";
}

std::filesystem::path SettingsStore::SettingsFile() const {
    return (IsDevelopmentMode() ? devFolder_ : programFolder_) / kSettingsFileName;
}

std::string SettingsStore::Read(std::string_view section, std::string_view key) const {
    // No lock: every write replaces the file whole by a rename, so a read sees the old or the new file.
    const auto ini = LoadForReading(SettingsFile());
    return ini ? ini->Get(section, key).value_or("") : std::string();
}

void SettingsStore::Write(std::string_view section, std::string_view key, std::string_view value) const {
    const std::filesystem::path file = SettingsFile();
    const auto lock = LockForWriting(file, lockWait_);
    IniFile ini = IniFile::Load(file);
    ini.Set(section, key, value);
    ini.Save();
}

std::string SettingsStore::Read(const SettingKey& key) const {
    std::string value = Read(key.section, key.key);
    return value.empty() ? std::string(key.defaultValue) : value;
}

void SettingsStore::Write(const SettingKey& key, std::string_view value) const {
    Write(key.section, key.key, value);
}

std::filesystem::path SettingsLockFile(const std::filesystem::path& settingsFile) {
    std::filesystem::path lock = settingsFile;
    lock += ".lock";
    return lock;
}

void InitSettings(const std::filesystem::path& programFolder) {
    GlobalStore() = std::make_unique<SettingsStore>(programFolder);
}

SettingsStore& Settings() {
    auto& store = GlobalStore();
    if (!store) throw std::logic_error("InitSettings was not called before the settings were used");
    return *store;
}

std::string ReadSetting(std::string_view section, std::string_view key) {
    return Settings().Read(section, key);
}

void WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    Settings().Write(section, key, value);
}

std::string ReadSetting(const SettingKey& key) {
    return Settings().Read(key);
}

void WriteSetting(const SettingKey& key, std::string_view value) {
    Settings().Write(key, value);
}

bool IsYemekSepetiConfigured(const SettingsStore& s) {
    return !s.Read(keys::kYemekSepetiApiUrl.section, keys::kYemekSepetiApiUrl.key).empty();
}

bool IsGetirYemekConfigured(const SettingsStore& s) {
    return !s.Read(keys::kGetirRestaurantSecretKey.section, keys::kGetirRestaurantSecretKey.key).empty();
}

bool IsTrendyolYemekConfigured(const SettingsStore& s) {
    return !s.Read(keys::kTrendyolRestaurantId.section, keys::kTrendyolRestaurantId.key).empty();
}

ProcessId FindProcessByExeName(IProcessApi& os, std::string_view exeName) {
    // An empty name would match every process whose path could not be read.
    if (exeName.empty()) return 0;
    const std::string wanted = AsciiUpper(exeName);
    for (const auto& p : os.Snapshot()) {
        if (AsciiUpper(p.fullPath) == wanted || AsciiUpper(p.exeName) == wanted) return p.pid;
    }
    return 0;
}

WindowHandle FindProcessWindow(IProcessApi& os, ProcessId pid) {
    if (pid == 0) return 0;
    for (WindowHandle w : os.TopLevelWindows()) {
        if (os.WindowProcess(w) == pid && os.IsWindowVisible(w) && os.IsWindowEnabled(w)) return w;
    }
    return 0;
}

std::string PadLeft(std::string_view text, char32_t pad, int width) {
    if (width <= 0) return {};
    const auto want = static_cast<std::size_t>(width);
    std::size_t chars = 0;
    std::size_t cut = 0;
    while (cut < text.size() && chars < want) {
        cut += NextUtf8(text, cut).length;
        ++chars;
    }
    std::string padding;
    for (; chars < want; ++chars) AppendUtf8(padding, pad);
    return padding + std::string(text.substr(0, cut));
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string ZeroPad(std::string_view text, int width) {
    return PadLeft(text, U'0', width);
}

std::string CompactJson(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step s = NextUtf8(text, pos);
        const std::string_view bytes = text.substr(pos, s.length);
        pos += s.length;
        if (inString) {
            out += bytes;
            if (s.codePoint == U'"') {
                inString = false;
            } else if (s.codePoint == U'\\' && pos < text.size()) {
                // The escaped character belongs to the string, a quote included.
                const std::size_t len = NextUtf8(text, pos).length;
                out += text.substr(pos, len);
                pos += len;
            }
            continue;
        }
        if (s.valid && IsJsonFillerSpace(s.codePoint)) continue;
        if (s.codePoint == U'"') inString = true;
        out += bytes;
    }
    return out;
}

std::string RemoveQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '"') out.push_back(c);
    }
    return out;
}

}  // namespace od
