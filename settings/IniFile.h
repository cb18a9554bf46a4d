#pragma once
// The POS's ini file held as its lines, read and changed the way the Windows
// private-profile functions do, so a change rewrites one line and every other
// byte of the file (comments, order, line ends, encoding) stays as the POS left it.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/TextCodec.h"

namespace od {

// A settings read or write the system refused; the message names the file.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One ini file in memory. Section and key names match without regard to ASCII case; the
// first matching section and the first matching key in it win, as with the Windows functions.
class IniFile {
public:
    // An empty file that does not exist yet.
    explicit IniFile(std::filesystem::path file);

    // Detects the encoding: BOM FF FE = UTF-16LE, BOM EF BB BF = UTF-8, otherwise valid UTF-8
    // with non-ASCII bytes = UTF-8, else Windows-1254. Throws SettingsError when the bytes are
    // not text (NUL bytes, broken UTF-16).
    static IniFile FromBytes(std::filesystem::path file, std::string_view bytes);
    // A missing file gives an empty IniFile. Throws SettingsError when it cannot be read or is not text.
    static IniFile Load(const std::filesystem::path& file);

    // nullopt when the section or key is missing. The value is trimmed of spaces and tabs and
    // loses one pair of surrounding double or single quotes.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the value of the first matching key, or adds the key after the section's last key
    // line, or adds the section at the end. Throws SettingsError for names or values that cannot
    // stand in an ini line, or text the file's code page cannot hold.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes in its own encoding and line ends. A file that is new (or was empty) is
    // written in Windows-1254 when every character fits, as the POS expects, else UTF-8 with BOM.
    std::string ToBytes() const;
    // Writes through a temporary file in the same folder renamed over the old one, keeping the old
    // file's permissions, so a crash never leaves half a file. A read-only file is refused.
    void Save() const;

    const std::filesystem::path& File() const { return file_; }
    // nullopt while the file is new: the encoding is chosen when it is written.
    std::optional<TextEncoding> Encoding() const { return encoding_; }
    bool HasBom() const { return bom_; }

private:
    struct Line {
        std::string text;  // UTF-8, without its line end
        std::string eol;   // "\r\n", "\n", "\r" or "" for a last line without one
    };
    struct SectionRange {
        std::size_t header;  // index of the "[...]" line
        std::size_t end;     // one past its last line
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const;
    std::string LineEnd() const;
    std::string FileName() const;

    std::filesystem::path file_;
    std::vector<Line> lines_;
    std::optional<TextEncoding> encoding_;
    bool bom_ = false;
};

// A path as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& file);

}  // namespace od
