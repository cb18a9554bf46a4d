#include "settings/IniFile.h"
#include "settings/TextCodec.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace od {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return Trim(close == std::string_view::npos ? line : line.substr(0, close));
}

// A line that can hold a key: neither blank nor a comment nor a section header.
bool IsKeyLine(std::string_view line) {
    line = Trim(line);
    return !line.empty() && line.front() != ';' && line.front() != '#' && line.front() != '[';
}

std::string_view KeyOf(std::string_view line) {
    const auto eq = line.find('=');
    return Trim(eq == std::string_view::npos ? line : line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view v = Trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

bool HasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != s.npos;
}

bool HasNonAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// A random suffix so two writers never share a temporary file name. Drawn fresh each time: a
// generator seeded once would give forked processes the same names.
std::string TempSuffix() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device rd;
    std::string s = ".tmp";
    auto v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    for (int i = 0; i < 12; ++i, v >>= 4) s.push_back(kDigits[v & 0xF]);
    return s;
}

}  // namespace

std::string PathText(const std::filesystem::path& file) {
    // u8string: string() would go through the ANSI code page on Windows and may throw.
    const std::u8string u8 = file.u8string();
    return {u8.begin(), u8.end()};
}

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {}

std::string IniFile::FileName() const {
    return PathText(file_);
}

IniFile IniFile::FromBytes(std::filesystem::path file, std::string_view bytes) {
    IniFile ini(std::move(file));
    const auto notText = [&ini] { return SettingsError(ini.FileName() + " bir metin dosyası değil"); };

    std::optional<std::string> text;
    if (bytes.starts_with(kUtf16Bom)) {
        ini.encoding_ = TextEncoding::Utf16Le;
        ini.bom_ = true;
        text = TryDecodeText(bytes.substr(kUtf16Bom.size()), TextEncoding::Utf16Le);
    } else if (bytes.starts_with(kUtf8Bom)) {
        ini.encoding_ = TextEncoding::Utf8;
        ini.bom_ = true;
        text = TryDecodeText(bytes.substr(kUtf8Bom.size()), TextEncoding::Utf8);
    } else if (bytes.empty()) {
        // An empty file carries no encoding yet; the first write chooses as for a new file.
        text = std::string();
    } else if (HasNonAscii(bytes) && IsValidUtf8(bytes)) {
        ini.encoding_ = TextEncoding::Utf8;
        text = std::string(bytes);
    } else {
        ini.encoding_ = TextEncoding::Windows1254;
        text = TryDecodeText(bytes, TextEncoding::Windows1254);
    }
    if (!text || text->find('\0') != std::string::npos) throw notText();

    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto brk = rest.find_first_of("\r\n");
        if (brk == std::string_view::npos) {
            ini.lines_.push_back({std::string(rest), ""});
            break;
        }
        const std::size_t eolLen =
            (rest[brk] == '\r' && brk + 1 < rest.size() && rest[brk + 1] == '\n') ? 2 : 1;
        ini.lines_.push_back({std::string(rest.substr(0, brk)), std::string(rest.substr(brk, eolLen))});
        rest.remove_prefix(brk + eolLen);
    }
    return ini;
}

IniFile IniFile::Load(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return IniFile(file);
    if (ec || status.type() == fs::file_type::directory) {
        throw SettingsError(PathText(file) + " ayar dosyası okunamıyor");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SettingsError(PathText(file) + " ayar dosyası okunamıyor");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw SettingsError(PathText(file) + " ayar dosyası okunamıyor");
    return FromBytes(file, bytes);
}

std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (!name || !EqualsIgnoreCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text)) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(const SectionRange& range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (IsKeyLine(lines_[i].text) && EqualsIgnoreCase(KeyOf(lines_[i].text), key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) return std::nullopt;
    const auto at = FindKey(*range, key);
    if (!at) return std::nullopt;
    return std::string(ValueOf(lines_[*at].text));
}

std::string IniFile::LineEnd() const {
    for (const auto& l : lines_) {
        if (!l.eol.empty()) return l.eol;
    }
    return "\r\n";  // the POS's files are Windows files
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string where = "[" + std::string(section) + "] " + std::string(key);
    if (!IsValidUtf8(section) || !IsValidUtf8(key) || !IsValidUtf8(value)) {
        throw SettingsError(FileName() + ": " + where + " geçersiz karakter içeriyor");
    }
    // A line break would split the entry and a NUL would end the file for the POS.
    constexpr std::string_view kBreaks{"\r\n\0", 3};
    const std::string_view trimmedKey = Trim(key);
    if (HasAny(section, kBreaks) || HasAny(section, "]") || HasAny(key, kBreaks) || HasAny(key, "=") ||
        trimmedKey.empty() || !IsKeyLine(trimmedKey) || HasAny(value, kBreaks)) {
        throw SettingsError(FileName() + ": " + where + " ayar dosyasına tek satır olarak yazılamaz");
    }

    std::string newText;
    std::size_t at = 0;
    bool replace = false;
    const auto range = FindSection(section);
    if (range) {
        if (const auto found = FindKey(*range, key)) {
            // Keep the line's own spelling of the key and spacing around '='.
            const std::string& old = lines_[*found].text;
            const auto eq = old.find('=');
            if (eq == std::string::npos) {
                newText = old + "=" + std::string(value);
            } else {
                std::size_t valueStart = eq + 1;
                while (valueStart < old.size() && IsBlank(old[valueStart])) ++valueStart;
                newText = old.substr(0, valueStart) + std::string(value);
            }
            at = *found;
            replace = true;
        } else {
            at = range->header + 1;
            for (std::size_t i = range->header + 1; i < range->end; ++i) {
                if (IsKeyLine(lines_[i].text)) at = i + 1;
            }
            newText = std::string(key) + "=" + std::string(value);
        }
    } else {
        newText = std::string(key) + "=" + std::string(value);
        at = lines_.size();
    }

    if (encoding_ && *encoding_ != TextEncoding::Utf8 && *encoding_ != TextEncoding::Utf16Le &&
        (!EncodeText(newText, *encoding_) || !EncodeText(section, *encoding_))) {
        throw SettingsError(FileName() + ": \"" + std::string(value) + "\" " + where +
                            " anahtarına yazılamıyor; dosya Türkçe Windows kod sayfasında (" +
                            std::string(CharsetName(*encoding_)) + ") ve bu karakterleri içermiyor");
    }

    const std::string eol = LineEnd();
    if (replace) {
        lines_[at].text = std::move(newText);
        return;
    }
    // The line before an insertion may be the file's unterminated last line.
    if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
    if (range) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(newText), eol});
    } else {
        lines_.push_back({"[" + std::string(section) + "]", eol});
        lines_.push_back({std::move(newText), eol});
    }
}

std::string IniFile::ToBytes() const {
    std::string text;
    for (const auto& l : lines_) text += l.text + l.eol;

    TextEncoding encoding = encoding_.value_or(TextEncoding::Windows1254);
    bool bom = bom_;
    auto bytes = EncodeText(text, encoding);
    if (!bytes && !encoding_) {
        encoding = TextEncoding::Utf8;
        bom = true;
        bytes = EncodeText(text, encoding);
    }
    if (!bytes) {
        throw SettingsError(FileName() + " ayar dosyası kendi kod sayfasında (" +
                            std::string(CharsetName(encoding)) + ") yazılamıyor");
    }
    if (!bom) return *bytes;
    return std::string(encoding == TextEncoding::Utf16Le ? kUtf16Bom : kUtf8Bom) + *bytes;
}

void IniFile::Save() const {
    const std::string bytes = ToBytes();
    const std::string name = FileName();

    std::error_code ec;
    const auto status = fs::status(file_, ec);
    const bool exists = status.type() != fs::file_type::not_found && !ec;
    if (exists) {
        // Write bits missing is how the read-only attribute shows; checking them also holds
        // for a privileged user, whom open() would let through.
        constexpr auto kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & kWrite) == fs::perms::none ||
            !std::fstream(file_, std::ios::in | std::ios::out | std::ios::binary)) {
            throw SettingsError(name + " ayar dosyasına yazılamıyor: dosya salt okunur");
        }
    }

    const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    if (!fs::is_directory(folder, ec)) {
        throw SettingsError(name + " ayar dosyasına yazılamıyor: klasör bulunamadı");
    }
    fs::path temp = file_;
    temp += TempSuffix();  // same folder, so the rename cannot cross file systems
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw SettingsError(name + " ayar dosyasına yazılamıyor: klasöre dosya yazılamıyor");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw SettingsError(name + " ayar dosyasına yazılamıyor: disk yazması başarısız");
        }
    }
    if (exists) {
        fs::permissions(temp, status.permissions(), fs::perm_options::replace, ec);
    }
    fs::rename(temp, file_, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        throw SettingsError(name + " ayar dosyasına yazılamıyor: " + ec.message());
    }
}

}  // namespace od
