#pragma once
// Conversion between UTF-8 (the desk's own text form) and the encodings met in
// the POS's settings file and in platform replies, plus the UTF-8 walking the
// text helpers need.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace od {

enum class TextEncoding {
    Utf8,
    Utf16Le,      // no BOM handling here: callers that care look for FF FE themselves
    Windows1254,  // Turkish ANSI code page of the POS computers
    Windows1252,
    Iso8859_1,
    Iso8859_9,  // Latin-5: Latin-1 with the six Turkish letters
};

// Case-insensitive charset label ("windows-1254", "cp1254", "latin1", "utf-16le", ...).
// nullopt for a label not supported here.
std::optional<TextEncoding> EncodingFromCharset(std::string_view label);
// Canonical label, as an HTTP header would spell it.
std::string_view CharsetName(TextEncoding encoding);

// Bytes to UTF-8. nullopt when the bytes are not valid in that encoding (bad UTF-8, odd-length
// or unpaired-surrogate UTF-16). Single-byte code pages never fail: their unassigned bytes
// decode to the C1 control of the same number, as Windows does, so they survive a round trip.
std::optional<std::string> TryDecodeText(std::string_view bytes, TextEncoding encoding);
// Like TryDecodeText, with every undecodable sequence replaced by U+FFFD.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
// UTF-8 to bytes. nullopt when the text is not valid UTF-8 or holds a character the encoding
// cannot represent.
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

// One step of a UTF-8 walk. An invalid or truncated sequence is reported as a single byte
// with valid=false so walkers can pass it through untouched.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t length = 0;
    bool valid = false;
};
Utf8Step NextUtf8(std::string_view text, std::size_t pos);
bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);
// Characters of a UTF-8 text; each invalid byte counts as one.
std::size_t Utf8Length(std::string_view text);

// Equal but for the case of ASCII letters: how Windows, SQL Server and HTTP compare the
// upper-case names (settings, parameters, columns, headers) the desk deals in. Other bytes
// must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace od
