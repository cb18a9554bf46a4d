#include "settings/TextCodec.h"

#include <array>
#include <cstdint>

namespace od {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80-0x9F of Windows-1252. Zero marks an unassigned byte.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Where the Turkish code pages differ from their Western twins (0xA0-0xFF part).
struct TurkishLetter {
    unsigned char byte;
    char32_t codePoint;
};
constexpr std::array<TurkishLetter, 6> kTurkishLetters = {{
    {0xD0, 0x011E},  // Ğ
    {0xDD, 0x0130},  // İ
    {0xDE, 0x015E},  // Ş
    {0xF0, 0x011F},  // ğ
    {0xFD, 0x0131},  // ı
    {0xFE, 0x015F},  // ş
}};

bool IsSingleByte(TextEncoding e) {
    return e == TextEncoding::Windows1254 || e == TextEncoding::Windows1252 || e == TextEncoding::Iso8859_1 ||
           e == TextEncoding::Iso8859_9;
}

char32_t SingleByteToUnicode(unsigned char b, TextEncoding e) {
    if (b < 0x80) return b;
    const bool windows = e == TextEncoding::Windows1252 || e == TextEncoding::Windows1254;
    if (b < 0xA0) {
        if (!windows) return b;
        // Windows-1254 lacks Ž and ž of Windows-1252.
        if (e == TextEncoding::Windows1254 && (b == 0x8E || b == 0x9E)) return b;
        const char32_t c = kCp1252High[b - 0x80];
        return c != 0 ? c : b;  // unassigned: same-numbered C1 control, like Windows
    }
    if (e == TextEncoding::Windows1254 || e == TextEncoding::Iso8859_9) {
        for (const auto& t : kTurkishLetters) {
            if (t.byte == b) return t.codePoint;
        }
    }
    return b;
}

std::optional<unsigned char> UnicodeToSingleByte(char32_t c, TextEncoding e) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        if (SingleByteToUnicode(static_cast<unsigned char>(b), e) == c) return static_cast<unsigned char>(b);
    }
    return std::nullopt;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LabelIs(std::string_view label, std::string_view name) {
    if (label.size() != name.size()) return false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (AsciiLower(label[i]) != name[i]) return false;
    }
    return true;
}

// Decodes UTF-16LE; invalid units become U+FFFD when lossy, otherwise fail.
std::optional<std::string> DecodeUtf16Le(std::string_view bytes, bool lossy) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (!lossy) return std::nullopt;
            AppendUtf8(out, kReplacement);
            continue;
        }
        AppendUtf8(out, u);
    }
    if (bytes.size() % 2 != 0) {
        if (!lossy) return std::nullopt;
        AppendUtf8(out, kReplacement);
    }
    return out;
}

std::optional<std::string> DecodeUtf8(std::string_view bytes, bool lossy) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (!lossy) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step s = NextUtf8(bytes, pos);
        AppendUtf8(out, s.valid ? s.codePoint : kReplacement);
        pos += s.length;
    }
    return out;
}

std::optional<std::string> Decode(std::string_view bytes, TextEncoding e, bool lossy) {
    switch (e) {
        case TextEncoding::Utf8:
            return DecodeUtf8(bytes, lossy);
        case TextEncoding::Utf16Le:
            return DecodeUtf16Le(bytes, lossy);
        case TextEncoding::Windows1254:
        case TextEncoding::Windows1252:
        case TextEncoding::Iso8859_1:
        case TextEncoding::Iso8859_9:
            break;
    }
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendUtf8(out, SingleByteToUnicode(static_cast<unsigned char>(c), e));
    return out;
}

}  // namespace

std::optional<TextEncoding> EncodingFromCharset(std::string_view label) {
    while (!label.empty() && (label.front() == ' ' || label.front() == '"')) label.remove_prefix(1);
    while (!label.empty() && (label.back() == ' ' || label.back() == '"')) label.remove_suffix(1);

    struct Alias {
        std::string_view name;
        TextEncoding encoding;
    };
    static constexpr Alias kAliases[] = {
        {"utf-8", TextEncoding::Utf8},
        {"utf8", TextEncoding::Utf8},
        {"utf-16le", TextEncoding::Utf16Le},
        {"utf-16", TextEncoding::Utf16Le},  // Windows means little-endian by it
        {"ucs-2", TextEncoding::Utf16Le},
        {"windows-1254", TextEncoding::Windows1254},
        {"cp1254", TextEncoding::Windows1254},
        {"x-cp1254", TextEncoding::Windows1254},
        {"windows-1252", TextEncoding::Windows1252},
        {"cp1252", TextEncoding::Windows1252},
        {"x-cp1252", TextEncoding::Windows1252},
        {"iso-8859-1", TextEncoding::Iso8859_1},
        {"iso8859-1", TextEncoding::Iso8859_1},
        {"iso_8859-1", TextEncoding::Iso8859_1},
        {"latin1", TextEncoding::Iso8859_1},
        {"l1", TextEncoding::Iso8859_1},
        {"iso-8859-9", TextEncoding::Iso8859_9},
        {"iso8859-9", TextEncoding::Iso8859_9},
        {"iso_8859-9", TextEncoding::Iso8859_9},
        {"latin5", TextEncoding::Iso8859_9},
        {"l5", TextEncoding::Iso8859_9},
    };
    for (const auto& a : kAliases) {
        if (LabelIs(label, a.name)) return a.encoding;
    }
    return std::nullopt;
}

std::string_view CharsetName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "utf-8";
        case TextEncoding::Utf16Le:
            return "utf-16le";
        case TextEncoding::Windows1254:
            return "windows-1254";
        case TextEncoding::Windows1252:
            return "windows-1252";
        case TextEncoding::Iso8859_1:
            return "iso-8859-1";
        case TextEncoding::Iso8859_9:
            return "iso-8859-9";
    }
    return "utf-8";
}

std::optional<std::string> TryDecodeText(std::string_view bytes, TextEncoding encoding) {
    return Decode(bytes, encoding, false);
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
    return *Decode(bytes, encoding, true);
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    if (encoding == TextEncoding::Utf8) return std::string(utf8);
    std::string out;
    out.reserve(encoding == TextEncoding::Utf16Le ? utf8.size() * 2 : utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Step s = NextUtf8(utf8, pos);
        pos += s.length;
        if (encoding == TextEncoding::Utf16Le) {
            auto put = [&out](char32_t unit) {
                out.push_back(static_cast<char>(unit & 0xFF));
                out.push_back(static_cast<char>((unit >> 8) & 0xFF));
            };
            if (s.codePoint >= 0x10000) {
                const char32_t v = s.codePoint - 0x10000;
                put(0xD800 + (v >> 10));
                put(0xDC00 + (v & 0x3FF));
            } else {
                put(s.codePoint);
            }
            continue;
        }
        if (!IsSingleByte(encoding)) return std::nullopt;
        const auto b = UnicodeToSingleByte(s.codePoint, encoding);
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

Utf8Step NextUtf8(std::string_view text, std::size_t pos) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    const Utf8Step invalid{lead, 1, false};
    if (lead < 0x80) return {lead, 1, true};

    std::size_t len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return invalid;
    }
    if (pos + len > text.size()) return invalid;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byteAt(pos + i);
        if ((b & 0xC0) != 0x80) return invalid;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid;
    return {cp, len, true};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step s = NextUtf8(text, pos);
        if (!s.valid) return false;
        pos += s.length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) pos += NextUtf8(text, pos).length;
    return n;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace od
