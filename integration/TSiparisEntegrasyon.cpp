/*
 * Sends HTTP exchanges to order platforms, reads their JSON replies without letting one bad value
 * spoil the rest, turns failures into error texts, and keeps secrets out of every message and
 * trace file. A request goes through RelayHttpRequest or DirectHttpRequest: they clear their
 * outputs, send through the context's transport, decode the body by its charset, pass it to
 * ClassifyRelayReply or ClassifyDirectReply, write a masked trace file and mask the error text.
 * ParseReplyJson runs each body through TolerantJson first, and FindMember, RequiredMember,
 * MemberText, MoneyOf and RealOf read values out. ChangeStatus stores an order's state through a
 * stored procedure and records desk cancellations in one process-wide set that CancelledByThisDesk
 * reads and ForgetDeskCancellations empties.
 */
#include "integration/TSiparisEntegrasyon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "os/DurableFile.h"
#include "pos/Database.h"
#include "settings/SettingKeys.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// Sent as the User-Agent header on every relay request.
constexpr std::string_view kRelayUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0";
// Replaces the message of a 200 relay reply when its errorResponse message contains "rate limit".
constexpr std::string_view kRateLimitText =
    "  [ErrorMessage : Sorgu Zaman Aşımı. Lütfen Bir Süre Bekleyip Tekrar Deneyiniz.!]";

// Plain substring test; used as a cheap filter before looking a member up in the parsed reply.
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Builds the error text for a non-200 reply. Example: label "X", bracketed, status 404, message
// "Not Found" gives "X  [ErrorCode : 404] [ErrorMessage : Not Found] Url : u Data : d".
std::string ErrorCodeText(std::string_view label, bool bracketed, int status, std::string_view message,
                          const std::string& url, const std::string& data) {
    std::string s(label);
    s += bracketed ? "  [ErrorCode : " : "  ErrorCode : ";
    s += std::to_string(status) + "]" + " [ErrorMessage : " + std::string(message) + "] Url : " + url +
         " Data : " + data;
    return s;
}

// The "exception" member and the "errors" list of a supplier API reply. nullTest: a null
// "errors" counts as none (200 replies); without it a null list is a broken reply.
void AppendExceptionAndErrors(std::string_view label, const Json& reply, const std::string& responseStr,
                              bool nullTest, std::string& ErrorMessage) {
    // The raw text is checked first so replies without the member skip the lookup; a present but
    // null "exception" adds nothing.
    if (Contains(responseStr, "\"exception\"")) {
        const Json* ex = FindMember(reply, "exception");
        if (ex && PrintedValue(*ex) != "null")
            ErrorMessage = std::string(label) + "  [Exception : " + MemberText(*ex) + "]";
    }
    // The exception text is assigned and replaces what ErrorMessage held; each error below is
    // appended to it.
    if (!Contains(responseStr, "\"errors\"")) return;
    const Json* errors = FindMember(reply, "errors");
    if (!errors || (nullTest && errors->is_null())) return;
    // Thrown for any non-list "errors", including null when nullTest is false; the callers' catch
    // turns it into an ErrorCode text.
    if (!errors->is_array()) throw PlatformReplyError("\"errors\" bir liste değil");
    for (const Json& e : *errors) {
        ErrorMessage += " [Error Key : " + MemberText(RequiredMember(e, "key", "errors")) + "] ";
        ErrorMessage += " [Error Message : " + MemberText(RequiredMember(e, "message", "errors")) + "] ";
    }
}

// Code points of a UTF-8 text; a byte that is not valid UTF-8 is kept as itself, tagged.
constexpr char32_t kRawByteTag = 0x8000'0000;

// Invalid bytes get the tag bit, which lies above every code point (at most 0x10FFFF), so
// FromUnits can give back the very byte. Example: a lone 0xFF becomes 0x800000FF and returns as
// 0xFF.
std::u32string ToUnits(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step s = NextUtf8(text, pos);
        out.push_back(s.valid ? s.codePoint : (kRawByteTag | static_cast<unsigned char>(text[pos])));
        pos += s.valid ? s.length : 1;
    }
    return out;
}

// Reverses ToUnits: tagged units become their original byte, all others are written as UTF-8.
std::string FromUnits(const std::u32string& units) {
    std::string out;
    for (char32_t u : units) {
        if (u & kRawByteTag)
            out.push_back(static_cast<char>(u & 0xFF));
        else
            AppendUtf8(out, u);
    }
    return out;
}

// Simple lower-case mapping of the letters the repair patterns can meet.
char32_t Fold(char32_t c) {
    // Only used for matching the repair patterns, not as a general lower-casing.
    if (c >= U'A' && c <= U'Z') return c + 32;
    // Latin-1 capitals 0xC0 to 0xDE, except the multiplication sign 0xD7, lie 32 below their small
    // letters.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // A few capitals beyond Latin-1 that can appear in the patterns map to their small partner.
    switch (c) {
        case 0x152:
            return 0x153;
        case 0x160:
            return 0x161;
        case 0x17D:
            return 0x17E;
        case 0x178:
            return 0xFF;
        default:
            return c;
    }
}

// Matches are found left to right without overlap; inserted text is not scanned again, so a
// replacement cannot be matched by the same pattern.
void ReplaceAllNoCase(std::u32string& text, std::u32string_view pattern, std::u32string_view replacement) {
    // Most replies hold none of the patterns: they are left as they are without a copy.
    if (pattern.empty() || std::none_of(text.begin(), text.end(),
                                        [first = Fold(pattern[0])](char32_t c) { return Fold(c) == first; }))
        return;
    // The early test above only checks the pattern's first unit, so a text can still get here and
    // be rebuilt without any match.
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A match needs the whole pattern to fit before the end of the text; a shorter tail is
        // copied unit by unit.
        bool match = i + pattern.size() <= text.size();
        for (std::size_t k = 0; match && k < pattern.size(); ++k)
            match = Fold(text[i + k]) == Fold(pattern[k]);
        if (match) {
            out += replacement;
            i += pattern.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    text = std::move(out);
}

// One repair: every case-insensitive occurrence of pattern is replaced by letter.
struct Repair {
    std::u32string_view pattern;
    std::u32string_view letter;
};
// The order matters: later patterns must not see letters produced by earlier ones.
constexpr std::array<Repair, 17> kRepairs{{
    {U"\u00C4\u00B1", U"\u0131"},  // ı
    {U"\u00C4\u00B0", U"\u0130"},  // İ
    {U"\u00C4\u0178", U"\u011F"},  // ğ
    {U"\u00C4\u009E", U"\u011E"},  // Ğ
    {U"\u00C3\u00BC", U"\u00FC"},  // ü
    {U"\u00C3\u0153", U"\u00DC"},  // Ü
    {U"\u00C5\u0178", U"\u015F"},  // ş
    {U"\u00C5\u009E", U"\u015E"},  // Ş
    {U"\u00C3\u00B6", U"\u00F6"},  // ö
    {U"\u00C3\u2013", U"\u00D6"},  // Ö
    {U"\u00C3\u00A7", U"\u00E7"},  // ç
    {U"\u00C3\u2021", U"\u00C7"},  // Ç
    {U"\u00C3\u0087", U"\u00C7"},  // Ç
    {U"\u00C3\u009C", U"\u00DC"},  // Ü
    {U"\u00C3\u0096", U"\u00D6"},  // Ö
    {U"\u00C4\u009F", U"\u011F"},  // ğ
    {U"\u00C5\u009F", U"\u015F"},  // ş
}};

// Runs every entry of kRepairs over the whole text, in table order.
void ApplyRepairs(std::u32string& units) {
    for (const Repair& r : kRepairs) ReplaceAllNoCase(units, r.pattern, r.letter);
}

// UTF-8 held in single characters, decoded by the low byte of each character.
// nullopt when the text is not made entirely of complete sequences.
std::optional<std::u32string> RedecodeSingleCharUtf8(const std::u32string& in) {
    // Only the low byte of each unit is used as a UTF-8 byte; tagged raw bytes make the whole text
    // fail.
    std::u32string out;
    // A continuation unit must be untagged and have 10 in bits 7 and 6 of its low byte.
    auto continuation = [](char32_t c) { return (c & kRawByteTag) == 0 && (c & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < in.size();) {
        const char32_t c = in[i];
        if (c & kRawByteTag) return std::nullopt;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        // Bit 5 clear means a two-unit sequence, set means three units; the lead's low five bits
        // carry the top bits.
        if ((c & 0x20) == 0) {
            if (i + 1 >= in.size() || !continuation(in[i + 1])) return std::nullopt;
            // Example: units 0xC3, 0xA9 give (0x03 << 6) | 0x29 = 0xE9.
            cp = ((c & 0x1F) << 6) | (in[i + 1] & 0x3F);
            i += 2;
        } else {
            if (i + 2 >= in.size() || !continuation(in[i + 1]) || !continuation(in[i + 2]))
                return std::nullopt;
            cp = ((c & 0x1F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            i += 3;
        }
        // A surrogate code point cannot be kept as a character, so the text is left to the repair
        // table instead.
        if (cp >= 0xD800 && cp <= 0xDFFF) return std::nullopt;
        out.push_back(cp);
    }
    return out;
}

// Drops bytes up to and including space (control characters) from both ends; non-ASCII bytes stay.
std::string_view TrimControl(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// ---- reading replies ----

namespace {

// False when fewer than count characters remain, so callers may then read the hex digits without
// bounds checks.
bool HexDigits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Reads exactly four hex digits; callers check them with HexDigits first, so the parse does not
// fail here.
unsigned HexValue(std::string_view text, std::size_t at) {
    unsigned value = 0;
    std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
    return value;
}

// A number token the parser keeps without loss: an integer within 64 bits, or any other
// number within the range of double.
bool KeepsAsNumber(std::string_view token) {
    // Without ".", "e" or "E" the token must be a whole integer: signed 64-bit when negative,
    // unsigned 64-bit otherwise. Example: "18446744073709551616" overflows and is kept as text.
    if (token.find_first_of(".eE") == std::string_view::npos) {
        if (token.starts_with('-')) {
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
            // The token must be used up entirely, so something like "1-2" is kept as text.
            return ec == std::errc() && end == token.data() + token.size();
        }
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        return ec == std::errc() && end == token.data() + token.size();
    }
    // Other numbers only need to stay finite: "1e400" becomes infinity in strtod and is kept as
    // text.
    errno = 0;
    const double v = std::strtod(std::string(token).c_str(), nullptr);
    return std::isfinite(v);
}

// Copies the string starting at text[pos] (its opening quote) with what would make the
// parser refuse the whole reply mended: a lone surrogate escape and an invalid UTF-8 byte
// each become U+FFFD, as the transport's own decoding makes them. Returns the position after
// the closing quote (the end when there is none: the parser then refuses it).
std::size_t CopyString(std::string_view text, std::size_t pos, std::string& out) {
    // The opening quote is written here; pos points at it on entry.
    out += '"';
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            out += '"';
            return pos + 1;
        }
        // A backslash as the very last character is not an escape; it is copied below as an
        // ordinary byte.
        if (c == '\\' && pos + 1 < text.size()) {
            if (text[pos + 1] == 'u' && HexDigits(text, pos + 2, 4)) {
                const unsigned unit = HexValue(text, pos + 2);
                const bool high = unit >= 0xD800 && unit <= 0xDBFF;
                const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
                // A high surrogate followed by a low one forms one character and is kept as all 12
                // characters of the two escapes.
                if (high && pos + 12 <= text.size() && text.substr(pos + 6, 2) == "\\u" &&
                    HexDigits(text, pos + 8, 4)) {
                    const unsigned next = HexValue(text, pos + 8);
                    if (next >= 0xDC00 && next <= 0xDFFF) {
                        out += text.substr(pos, 12);
                        pos += 12;
                        continue;
                    }
                }
                out += high || low ? std::string_view("\\ufffd") : text.substr(pos, 6);
                pos += 6;
                continue;
            }
            // Other escapes are copied as two characters, so an escaped quote does not end the
            // string.
            out += text.substr(pos, 2);
            pos += 2;
            continue;
        }
        const Utf8Step step = NextUtf8(text, pos);
        if (step.valid) {
            out += text.substr(pos, step.length);
            pos += step.length;
        } else {
            // The UTF-8 encoding of U+FFFD, put in place of each invalid byte; scanning goes on
            // with the next byte.
            out += "\xEF\xBF\xBD";
            pos += 1;
        }
    }
    return pos;
}

// The end of the array or object starting at text[pos].
std::size_t SkipValue(std::string_view text, std::size_t pos) {
    // Strings are stepped over with CopyString so brackets inside them do not change the depth.
    int depth = 0;
    std::string ignored;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            ignored.clear();
            pos = CopyString(text, pos, ignored);
            continue;
        }
        if (c == '[' || c == '{') ++depth;
        // Returns just past the bracket that brings the depth back to zero; an unclosed value runs
        // to the end of the text.
        if ((c == ']' || c == '}') && --depth == 0) return pos + 1;
        ++pos;
    }
    return pos;
}

// One order's bad value must not cost the others theirs: numbers the parser would refuse or
// round (beyond double's range; integers beyond 64 bits, such as long ids) become text as
// they were written; strings are mended as CopyString says; a value nested deeper than the
// limit becomes kTooDeepText, which the order readers refuse for that order alone.
std::string TolerantJson(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Depth counts open arrays and objects; it decides when a nested value is cut off at
    // kMaxJsonDepth.
    int depth = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (c == '"') {
            pos = CopyString(text, pos, out);
        } else if (c == '[' || c == '{') {
            // The over-deep value is replaced by kTooDeepText as a JSON string and skipped whole,
            // so its closing brackets never reach the depth counter.
            if (depth >= kMaxJsonDepth) {
                out += Json(std::string(kTooDeepText)).dump();
                pos = SkipValue(text, pos);
                continue;
            }
            ++depth;
            out += c;
            ++pos;
        } else if (c == ']' || c == '}') {
            // A stray closer does not push the depth below zero; it is copied and left for the
            // parser to refuse.
            if (depth > 0) --depth;
            out += c;
            ++pos;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = pos + 1;
            while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0') ++end;
            const std::string_view token = text.substr(pos, end - pos);
            if (KeepsAsNumber(token)) {
                out += token;
            } else {
                out += '"';
                out += token;
                out += '"';
            }
            pos = end;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

}  // namespace

std::optional<Json> ParseReplyJson(const std::string& text) {
    // The third argument turns off exceptions, so a reply the parser refuses comes back as a
    // discarded value.
    Json j = Json::parse(TolerantJson(CompactJson(text)), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Marks a value TolerantJson replaced because it was nested too deep.
bool TooDeep(const Json& v) {
    return v.is_string() && v.get_ref<const std::string&>() == kTooDeepText;
}

// Returns the first member with the name; any value that is not an object, including null and
// arrays, gives nullptr.
const Json* FindMember(const Json& v, std::string_view name) {
    if (!v.is_object()) return nullptr;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() == name) return &it.value();
    return nullptr;
}

// Throws PlatformReplyError naming the missing member and, when given, where it was looked for,
// such as "orders[2]".
const Json& RequiredMember(const Json& v, std::string_view name, std::string_view where) {
    if (const Json* m = FindMember(v, name)) return *m;
    std::string msg = "yanıtta zorunlu alan eksik: \"" + std::string(name) + "\"";
    if (!where.empty()) msg += " (" + std::string(where) + ")";
    throw PlatformReplyError(msg);
}

std::string PrintedValue(const Json& v) {
    // Compact dump without ASCII escaping; invalid UTF-8 is replaced instead of throwing.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Strings come back without quotes or escapes; other values are printed compactly and passed
// through RemoveQuotes.
std::string MemberText(const Json& v) {
    if (v.is_string()) return v.get_ref<const std::string&>();
    return RemoveQuotes(PrintedValue(v));
}

// A member that is absent and one that is JSON null both count as not set.
bool IsSet(const Json* v) {
    return v && !v->is_null();
}

// With trim, a text of only spaces and control characters counts as empty.
bool IsFilled(const Json* v, bool trim) {
    if (!IsSet(v)) return false;
    const std::string text = MemberText(*v);
    return trim ? !TrimControl(text).empty() : !text.empty();
}

// A value Currency::Parse cannot read gives a default Currency rather than an error.
Currency MoneyOf(const Json& v) {
    return Currency::Parse(MemberText(v)).value_or(Currency{});
}

// Commas become dots so "12,5" reads as 12.5; text that is empty, partly numeric, out of range or
// infinite gives 0.0.
double RealOf(const Json& v) {
    std::string text = MemberText(v);
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return (ec == std::errc{} && ptr == end && !text.empty() && std::isfinite(value)) ? value : 0.0;
}

// Like a compact dump but with the given separator between members. Example: separator ", " gives
// {"a": 1, "b": 2}.
std::string WriteSpacedObject(const Json& object, std::string_view separator) {
    std::string out = "{";
    bool first = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!first) out += separator;
        first = false;
        out += PrintedValue(Json(it.key())) + ": " + PrintedValue(it.value());
    }
    return out + "}";
}

// Keeps only ASCII letters, digits and "-_.~"; every other byte becomes %XX. Example: "a b/" gives
// "a%20b%2F".
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Standard alphabet with "=" padding. Examples: "ab" gives "YWI=", "a" gives "YQ==".
std::string Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Full three-byte groups first; the tail of one or two bytes is padded below.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
                kAlphabet[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
    }
    return out;
}

// Empty stays empty; fewer than 12 characters or invalid UTF-8 gives "****"; otherwise the last
// four characters are kept, e.g. "abcdefghijkl1234" gives "****1234".
std::string MaskSecret(std::string_view secret) {
    if (secret.empty()) return {};
    // The last four characters of a long secret tell support which key is configured.
    if (Utf8Length(secret) >= 12 && IsValidUtf8(secret)) {
        std::size_t pos = secret.size();
        for (int n = 0; n < 4; ++n) {
            // Steps back over continuation bytes so the four kept characters are whole UTF-8
            // characters.
            do --pos;
            while (pos > 0 && (static_cast<unsigned char>(secret[pos]) & 0xC0) == 0x80);
        }
        return "****" + std::string(secret.substr(pos));
    }
    return "****";
}

namespace {

// Searching resumes after the inserted text, so a replacement that contains from (such as "/" into
// "\/") does not loop.
std::string ReplaceEach(std::string text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// How a secret can appear in a text: as it is, in a query, inside a JSON string (written by
// this desk, or echoed by a platform that escapes "/" and everything beyond ASCII).
std::vector<std::string> SecretForms(const std::string& secret) {
    // Most keys and tokens are ASCII letters, digits and "-_.~", which every form keeps as they
    // are: the forms are not worked out for each text masked.
    if (std::all_of(secret.begin(), secret.end(), [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_' || c == '.' || c == '~';
        }))
        return {secret};
    std::vector<std::string> forms{secret, UrlEncode(secret)};
    for (const bool ascii : {false, true}) {
        std::string escaped = Json(secret).dump(-1, ' ', ascii, Json::error_handler_t::replace);
        // Drops the quotes the dump adds around a string.
        escaped = escaped.substr(1, escaped.size() - 2);
        forms.push_back(escaped);
        forms.push_back(ReplaceEach(escaped, "/", "\\/"));
    }
    // Sorting and removing duplicates means each distinct form is searched once. Example: "a/b"
    // gives "a%2Fb", "a/b" and "a\/b".
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

}  // namespace

// Finds every form of every secret in text, merges overlapping finds and replaces each merged span
// with MaskSecret of one secret.
std::string MaskSecretsIn(std::string_view text, const std::vector<std::string>& secrets) {
    struct Hit {
        std::size_t begin, end;
        const std::string* secret;
    };
    std::vector<Hit> hits;
    for (const std::string& secret : secrets) {
        // An empty secret would match at every position, so it is skipped.
        if (secret.empty()) continue;
        for (const std::string& form : SecretForms(secret))
            for (auto pos = text.find(form); pos != std::string_view::npos; pos = text.find(form, pos + 1))
                hits.push_back({pos, pos + form.size(), &secret});
    }
    if (hits.empty()) return std::string(text);
    // Hits sort by start and, at the same start, longest first, so the merge below begins with the
    // widest span.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < hits.size();) {
        const std::size_t begin = hits[i].begin;
        std::size_t end = hits[i].end;
        const std::string* shown = hits[i].secret;
        // Overlapping hits are one mask: cutting between them would leave the middle of a
        // secret in clear. It shows what the secret that ends last would show.
        for (++i; i < hits.size() && hits[i].begin < end; ++i) {
            // At equal ends the later hit's secret is the one shown. Example: "abcd" and "cdef" in
            // "abcdef" give hits 0-4 and 2-6, masked together as MaskSecret("cdef").
            if (hits[i].end >= end) {
                end = hits[i].end;
                shown = hits[i].secret;
            }
        }
        out.append(text.substr(copied, begin - copied));
        out += MaskSecret(*shown);
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// ---- text repair ----

std::string ReplaceMisdecodedTurkish(std::string_view text) {
    // ToUnits keeps invalid bytes so the round trip changes only the repaired letters.
    std::u32string units = ToUnits(text);
    ApplyRepairs(units);
    return FromUnits(units);
}

std::string GetirJsonToTurkish(std::string_view text) {
    std::u32string units = ToUnits(text);
    ApplyRepairs(units);
    // In this variant a U+00E2 followed by two question marks also becomes an apostrophe, after
    // the table has run.
    ReplaceAllNoCase(units, U"\u00E2??", U"'");
    return FromUnits(units);
}

std::string TrendyolJsonToTurkish(std::string_view text) {
    std::u32string units = ToUnits(text);
    // If the whole text reads as UTF-8 held in single characters it is decoded first; if any part
    // fails, the text is kept as it is and only repaired.
    if (auto decoded = RedecodeSingleCharUtf8(units)) units = std::move(*decoded);
    ApplyRepairs(units);
    return FromUnits(units);
}

// ---- transport ----

std::string DecodeReplyBody(const std::string& body, const std::string& charset) {
    // An empty charset, or one EncodingFromCharset does not return an encoding for, is read as
    // UTF-8.
    const auto enc = charset.empty() ? std::optional<TextEncoding>{} : EncodingFromCharset(charset);
    return DecodeText(body, enc.value_or(TextEncoding::Utf8));
}

// Returns the parsed reply only for status 200, even when an error text was set; callers check
// ErrorMessage as well as the result. Other statuses always return nullopt with an error text.
std::optional<Json> ClassifyRelayReply(std::string_view label, int status, std::string_view statusText,
                                       const std::string& responseStr, const std::string& url,
                                       const std::string& data, std::string& ErrorMessage) {
    const std::string L(label);
    if (status == 200) {
        std::optional<Json> result;
        try {
            result = ParseReplyJson(responseStr);
            // A refused 200 body returns nullopt without setting ErrorMessage; the callers have
            // cleared it before.
            if (!result) return std::nullopt;
            // errorResponse.message wins over a top-level message; a message of "OK" is not an
            // error.
            if (Contains(responseStr, "\"errorResponse\"")) {
                const Json* er = FindMember(*result, "errorResponse");
                const Json* msg = er ? FindMember(*er, "message") : nullptr;
                if (msg) {
                    const std::string m = MemberText(*msg);
                    if (m != "OK")
                        ErrorMessage = Contains(m, "rate limit") ? L + std::string(kRateLimitText)
                                                                 : L + "  [ErrorMessage : " + m + "]";
                }
            } else if (Contains(responseStr, "\"message\"")) {
                const Json* msg = FindMember(*result, "message");
                if (msg && MemberText(*msg) != "OK")
                    ErrorMessage = L + "  [ErrorMessage : " + MemberText(*msg) + "]";
            }
        } catch (const std::exception& e) {
            // Anything thrown while reading the 200 reply becomes this text; result keeps whatever
            // was parsed before.
            ErrorMessage = L + " JSon Parse Edilemedi. Hata : " + e.what();
        }
        return result;
    }
    try {
        const std::optional<Json> parsed = ParseReplyJson(responseStr);
        // A body that is not a JSON object cannot be asked for members; it ends in the
        // catch below like any other failure while reading.
        if (!parsed || !parsed->is_object()) throw PlatformReplyError("JSON nesnesi değil");
        // errorResponse is shown printed compactly; without it the raw body is shown, or the
        // status text when the body is empty.
        if (const Json* er = FindMember(*parsed, "errorResponse"))
            ErrorMessage = L + "  [ErrorMessage : " + RemoveQuotes(PrintedValue(*er)) + "]";
        else if (!responseStr.empty())
            ErrorMessage = ErrorCodeText(label, false, status, responseStr, url, data);
        else
            ErrorMessage = ErrorCodeText(label, true, status, statusText, url, data);
    } catch (const std::exception&) {
        // Status text is used when the body is empty, otherwise the raw body.
        ErrorMessage =
            ErrorCodeText(label, true, status, responseStr.empty() ? statusText : responseStr, url, data);
    }
    return std::nullopt;
}

// Same contract as ClassifyRelayReply, but errors come from the reply's "exception" member and
// "errors" list.
std::optional<Json> ClassifyDirectReply(std::string_view label, int status, std::string_view statusText,
                                        const std::string& responseStr, const std::string& url,
                                        const std::string& data, std::string& ErrorMessage) {
    const std::string L(label);
    if (status == 200) {
        std::optional<Json> result;
        try {
            result = ParseReplyJson(responseStr);
            if (!result) return std::nullopt;
            // A null "errors" counts as none here, since the reply is a 200.
            AppendExceptionAndErrors(label, *result, responseStr, true, ErrorMessage);
        } catch (const std::exception& e) {
            ErrorMessage = L + " JSon Parse Edilemedi. Hata : " + e.what();
        }
        return result;
    }
    try {
        const std::optional<Json> parsed = ParseReplyJson(responseStr);
        // A non-200 body with an "errors" member is read with nullTest off: a null or non-list
        // "errors" throws and ends in the catch below.
        if (parsed && FindMember(*parsed, "errors"))
            AppendExceptionAndErrors(label, *parsed, responseStr, false, ErrorMessage);
        else if (!responseStr.empty())
            ErrorMessage = ErrorCodeText(label, false, status, responseStr, url, data);
        else
            ErrorMessage = ErrorCodeText(label, true, status, statusText, url, data);
    } catch (const std::exception&) {
        ErrorMessage =
            ErrorCodeText(label, true, status, responseStr.empty() ? statusText : responseStr, url, data);
    }
    return std::nullopt;
}

// ---- the base class ----

TSiparisEntegrasyon::TSiparisEntegrasyon(TClientContext context, bool ATest)
    : Test(ATest), context_(std::move(context)) {}

// The base version sends nothing and returns no reply.
std::optional<Json> TSiparisEntegrasyon::HttpRequest(const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, std::string&, std::string&, bool) {
    return std::nullopt;
}

std::string TSiparisEntegrasyon::JsonToTurkish(const std::string&) {
    return {};
}
std::string TSiparisEntegrasyon::GetToken() {
    return {};
}
ResultPtr<TSiparisProduct> TSiparisEntegrasyon::GetProducts() {
    return nullptr;
}
namespace {
// Orders this program cancelled, keyed by platform type and the order's key text; the mutex guards
// the set.
struct DeskCancellations {
    std::mutex mutex;
    std::set<std::pair<int, std::string>> orders;
};
// Function-local static: one set for the whole process, made on first use and shared by every
// instance and thread.
DeskCancellations& Cancelled() {
    static DeskCancellations cancelled;
    return cancelled;
}
}  // namespace

// True only for orders recorded by ChangeStatus with a cancel state since the last
// ForgetDeskCancellations.
bool CancelledByThisDesk(int platformType, const std::string& orderId) {
    std::lock_guard lock(Cancelled().mutex);
    return Cancelled().orders.count({platformType, orderId}) != 0;
}

void ForgetDeskCancellations() {
    std::lock_guard lock(Cancelled().mutex);
    Cancelled().orders.clear();
}

CancellationList TSiparisEntegrasyon::GetCancellations(TimePoint) {
    return {};
}

ResultPtr<TOrder> TSiparisEntegrasyon::GetOrders() {
    return nullptr;
}
ResultPtr<std::string> TSiparisEntegrasyon::AcceptOrder(const std::string&, const std::string&, bool) {
    return nullptr;
}
ResultPtr<std::string> TSiparisEntegrasyon::OrderReceived(const std::string&) {
    return nullptr;
}
std::string TSiparisEntegrasyon::ChangeRestaurantStatus(bool) {
    return {};
}
ResultPtr<TCancelReason> TSiparisEntegrasyon::CancelReasons(const std::string&) {
    return nullptr;
}

// Writes the order's state through the stored procedure and returns nullptr; a failing database
// call propagates as an exception.
ResultPtr<std::string> TSiparisEntegrasyon::ChangeStatus(int PlatformType, const std::string& Id,
                                                         const std::string& OrderToken,
                                                         TSiparisDurumu ASiparisDurumu, const std::string&,
                                                         const std::string& KuryeAdi, const std::string&,
                                                         const std::string& IptalNedeni,
                                                         const std::string& PosFisID) {
    // Without a connection nothing is written and nothing is recorded as cancelled.
    if (!context_.connection) throw DbError("sipariş durumu kaydedilemedi: veritabanı bağlantısı yok");
    TStoredProc sp(*context_.connection, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    sp.Refresh();
    sp.SetParam("@PLATFORMTYPE", DbValue::Int(PlatformType));
    // Yemeksepeti rows are found by the order token the platform wrote into ORDERID.
    sp.SetParam("@ORDERID", DbValue::Text(PlatformType == kPlatformYemekSepeti ? OrderToken : Id));
    // The state is stored as its ordinal, so reordering TSiparisDurumu changes the stored numbers.
    sp.SetParam("@ORDERSTATE", DbValue::Int(Ordinal(ASiparisDurumu)));
    // The courier name is left unset for cancellations; the POS slip id only when one is given;
    // the cancel reason is always sent.
    if (ASiparisDurumu != TSiparisDurumu::stIptalEdildi) sp.SetParam("@KURYEADI", DbValue::Text(KuryeAdi));
    if (!PosFisID.empty()) sp.SetParam("@POSFISID", DbValue::Text(PosFisID));
    sp.SetParam("@CANCELREASON", DbValue::Text(IptalNedeni));
    sp.ExecProc();
    // Recorded only after ExecProc returns, so a failed write is not counted as a desk
    // cancellation. The key uses the same token-or-id rule as @ORDERID.
    if (ASiparisDurumu == TSiparisDurumu::stIptalEdildi) {
        std::lock_guard lock(Cancelled().mutex);
        Cancelled().orders.insert({PlatformType, PlatformType == kPlatformYemekSepeti ? OrderToken : Id});
    }
    return nullptr;
}

std::optional<Json> TSiparisEntegrasyon::RelayHttpRequest(
    std::string_view label, const std::string& Url, const std::string& Data, const std::string& IslemTipi,
    const std::string& ATokenType, const std::string& AToken, std::string& ErrorMessage,
    std::string& ResponseStr, bool IsJsonRequest) {
    // Outputs and lastReplyStatus_ are reset first, so a send that throws leaves status 0 and
    // empty texts.
    ErrorMessage.clear();
    ResponseStr.clear();
    lastReplyStatus_ = 0;
    HttpResponse reply;
    try {
        HttpRequestData request{IslemTipi, Url, {}, Data};
        request.headers = {
            {"User-Agent", std::string(kRelayUserAgent)},
            {"Content-Type", IsJsonRequest ? "application/json" : "application/x-www-form-urlencoded"},
            {"Accept", "application/json"},
            {"accept-charset", "utf-8"},
            {"CharSet", "utf-8"},
        };
        // ATokenType is used as the header name, and the header is only added when a token is
        // given.
        if (!AToken.empty()) request.headers.emplace_back(ATokenType, AToken);
        reply = context_.transport.Send(request);
        lastReplyStatus_ = reply.status;
        ResponseStr = DecodeReplyBody(reply.body, reply.charset);
    } catch (const std::exception& e) {
        // A send failure is masked and returned at once; no response trace is written for it.
        ErrorMessage = Masked(std::string(label) + " Veri Alınamadı. Hata : " + e.what());
        return std::nullopt;
    }
    auto result =
        ClassifyRelayReply(label, reply.status, reply.statusText, ResponseStr, Url, Data, ErrorMessage);
    // A token handed out in this reply is a secret before the trace below is written.
    if (const Json* token =
            result && !tokenReplyMember_.empty() ? FindMember(*result, tokenReplyMember_) : nullptr;
        token && token->is_string())
        repliedTokens_.push_back(MemberText(*token));
    // A trace file that cannot be written turns the exchange into a failure and drops the parsed
    // reply.
    try {
        WriteTraceFile(kRelayResponseTrace, ResponseStr);
    } catch (const std::exception& e) {
        ErrorMessage = std::string(label) + " Veri Alınamadı. Hata : " + e.what();
        result.reset();
    }
    // Masking at the end also covers the texts built by ClassifyRelayReply and the trace failure.
    ErrorMessage = Masked(ErrorMessage);
    return result;
}

std::optional<Json> TSiparisEntegrasyon::DirectHttpRequest(
    std::string_view label, const std::string& Url, const std::string& Data, const std::string& IslemTipi,
    const std::string& userAgent, std::string& ErrorMessage, std::string& ResponseStr) {
    ErrorMessage.clear();
    ResponseStr.clear();
    // Same reset as the relay path, so a failed send leaves status 0.
    lastReplyStatus_ = 0;
    HttpResponse reply;
    try {
        HttpRequestData request{IslemTipi, Url, {}, Data};
        request.headers = {
            {"Content-Type", "application/json"},
            {"Accept", "application/json"},
            {"accept-charset", "utf-8"},
            {"CharSet", "utf-8"},
            {"Authorization", "Basic " + BasicCredentials()},
            {"x-agentname", "Kelmora"},
            {"x-executor-user", std::string(kTrendyolExecutorUser)},
        };
        if (!userAgent.empty()) request.headers.emplace_back("User-Agent", userAgent);
        // The request trace is written before sending; if it cannot be written, the throw lands in
        // the catch below and the request is never sent.
        WriteTraceFile(kTrendyolRequestTrace, "Url : " + Url + "\nUserName:" + MaskSecret(UserName) +
                                                  " PassWord : " + MaskSecret(PassWord) +
                                                  "\nToken : " + MaskSecret(Token) + "\nData : " + Data);
        reply = context_.transport.Send(request);
        lastReplyStatus_ = reply.status;
        ResponseStr = DecodeReplyBody(reply.body, reply.charset);
        // The response trace is also inside the try, so failing to write it drops the reply like a
        // failed send.
        WriteTraceFile(kTrendyolResponseTrace, ResponseStr);
    } catch (const std::exception& e) {
        ErrorMessage = Masked(std::string(label) + " Veri Alınamadı. Hata : " + e.what());
        return std::nullopt;
    }
    auto result =
        ClassifyDirectReply(label, reply.status, reply.statusText, ResponseStr, Url, Data, ErrorMessage);
    ErrorMessage = Masked(ErrorMessage);
    return result;
}

// Stores the answer in lastAcceptance_; Accepted adds "OK" to the results, any other answer fails
// with error, or an UnclearAcceptanceText from label, status and response when error is empty.
void TSiparisEntegrasyon::SettleAcceptance(TSiparisResultSet<std::string>& result, AcceptanceAnswer answer,
                                           std::string_view label, int status, const std::string& error,
                                           const std::string& response) {
    lastAcceptance_ = answer;
    if (answer == AcceptanceAnswer::Accepted) {
        result.Results().push_back("OK");
        return;
    }
    Failed(result, error.empty() ? UnclearAcceptanceText(label, status, response) : error, response);
}

// Base64 of "UserName:PassWord"; if EncodeText gives no result, the UTF-8 bytes are used. Example:
// "u:p" gives "dTpw".
std::string TSiparisEntegrasyon::BasicCredentials() const {
    // The platform decodes the credentials in the POS computers' code page.
    const std::string credentials = UserName + ":" + PassWord;
    return Base64Encode(EncodeText(credentials, TextEncoding::Windows1254).value_or(credentials));
}

std::vector<std::string> TSiparisEntegrasyon::Secrets() const {
    // Empty entries are allowed here; MaskSecretsIn skips them.
    std::vector<std::string> secrets{Token, PassWord, UserName, RestaurantSecretKey};
    // The Base64 credentials are listed too, so the Authorization header value is masked wherever
    // it is echoed.
    if (!UserName.empty() || !PassWord.empty()) secrets.push_back(BasicCredentials());
    auto addToken = [&](const std::string& token) {
        // A "token" that is an error text is shown as the error it is.
        if (!TokenProblem(token)) secrets.push_back(token);
    };
    // Tokens from replies and HeldTokens are added, except the ones TokenProblem reports.
    for (const std::string& token : repliedTokens_) addToken(token);
    for (const std::string& token : HeldTokens()) addToken(token);
    return secrets;
}

std::string TSiparisEntegrasyon::Masked(std::string_view text) const {
    return MaskSecretsIn(text, Secrets());
}

// Masks the text, turns each "\r\n", lone "\r" and lone "\n" into "\r\n" and ends it with one,
// then writes it into the program folder. Empty text writes an empty file.
void TSiparisEntegrasyon::WriteTraceFile(std::string_view fileName, std::string_view clear) const {
    const std::string text = Masked(clear);
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
    const std::filesystem::path path = context_.programFolder / std::filesystem::path(std::string(fileName));
    // Written over in place and cut to length, not emptied first: emptying it on every exchange
    // freed its blocks each time, which cost more than the exchange itself.
    try {
        // Any failure of the write is rethrown as a runtime_error naming the file's path.
        OverwriteFile(path, out);
    } catch (const std::exception&) {
        throw std::runtime_error(path.string() + " yazılamadı");
    }
}

// Empty gives "Token Alınamadı"; a token whose first four bytes read "hata" in any ASCII case is
// an error text. Example: "HATA: x" gives "Token Alımında HATA: x".
std::optional<std::string> TSiparisEntegrasyon::TokenProblem(const std::string& token) {
    if (token.empty()) return std::string("Token Alınamadı");
    std::string head = token.substr(0, 4);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == "hata") return "Token Alımında " + token;
    return std::nullopt;
}

// Throws through RequiredMember when the member is absent.
std::string RequiredText(const Json& o, std::string_view name, std::string_view where) {
    return MemberText(RequiredMember(o, name, where));
}

// Builds the place name RequiredMember reports, e.g. Where("orders", 3) gives "orders[3]".
std::string Where(std::string_view base, std::size_t index) {
    return std::string(base) + "[" + std::to_string(index) + "]";
}

std::optional<long long> ParseInteger(const std::string& text) {
    long long value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars does not accept a leading '+', so it is skipped here; "+" alone leaves nothing
    // and fails.
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Trailing characters, overflow or empty text give nullopt. Examples: "+12" gives 12, "12a"
    // gives nullopt.
    if (ec != std::errc{} || ptr != end || begin == end) return std::nullopt;
    return value;
}

// Absolute difference, truncated to whole minutes: 90 seconds either way gives 1 minute.
std::chrono::minutes WholeMinutesBetween(TimePoint a, TimePoint b) {
    return std::chrono::duration_cast<std::chrono::minutes>(a > b ? a - b : b - a);
}

}  // namespace od
