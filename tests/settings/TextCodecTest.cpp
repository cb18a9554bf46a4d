/*
 * Tests the text codec both ways. The single-byte code pages and UTF-16LE decode to UTF-8 and must
 * encode back to the same bytes. Strict decoding gives nullopt on broken input, while lossy
 * decoding puts in the replacement sequence instead. Encoding refuses characters the target cannot
 * hold. Charset labels parse to encodings, and UTF-8 length counts characters. Table cases are
 * named through the test parameter or SCOPED_TRACE, so a failure says which case broke.
 */
#include "settings/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace od {
namespace {

// One round-trip case: the bytes in the given encoding and the UTF-8 they must decode to. The name
// becomes the gtest parameter name, so it must be unique in the suite and made of characters gtest
// accepts in a name.
struct DecodeCase {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    std::string utf8;
};
// Lets gtest print a failing parameter by its name instead of dumping its raw byte strings.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

// One table checks both directions: decoding must succeed and equal utf8, and encoding that utf8
// must give back exactly the input bytes.
TEST_P(DecodeTest, DecodesAndEncodesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(TryDecodeText(c.bytes, c.encoding), c.utf8);
    EXPECT_EQ(EncodeText(c.utf8, c.encoding), c.bytes);
}

// The first three cases share one byte string, so the chosen encoding alone decides the letters.
// Bytes a code page leaves unassigned, as in Cp1254LacksZCaron and Cp1252UnassignedByteIsC1, must
// come out as two-byte UTF-8 with the same value (byte 0x81 gives C2 81), which lets them encode
// back unchanged. Utf16Bmp builds its std::string with an explicit length of 4 because its bytes
// hold a NUL that would end a plain literal.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeTest,
    testing::Values(
        DecodeCase{"Cp1254TurkishLetters", TextEncoding::Windows1254, "\xD0\xDD\xDE\xF0\xFD\xFE", "ĞİŞğış"},
        DecodeCase{"Cp1252SameBytesAreWestern", TextEncoding::Windows1252, "\xD0\xDD\xDE\xF0\xFD\xFE",
                   "ÐÝÞðýþ"},
        DecodeCase{"Iso8859_9TurkishLetters", TextEncoding::Iso8859_9, "\xD0\xDD\xDE\xF0\xFD\xFE", "ĞİŞğış"},
        DecodeCase{"Cp1254SharedLetters", TextEncoding::Windows1254, "\xC7\xD6\xDC\xE7\xF6\xFC", "ÇÖÜçöü"},
        DecodeCase{"Cp1254EuroAndQuotes", TextEncoding::Windows1254, "\x80\x93\x94", "€“”"},
        DecodeCase{"Cp1252HasZCaron", TextEncoding::Windows1252, "\x8E\x9E", "Žž"},
        DecodeCase{"Cp1254LacksZCaron", TextEncoding::Windows1254, "\x8E\x9E", "\xC2\x8E\xC2\x9E"},
        DecodeCase{"Cp1252UnassignedByteIsC1", TextEncoding::Windows1252, "\x81", "\xC2\x81"},
        DecodeCase{"Latin1HighControls", TextEncoding::Iso8859_1, "\x80\xE9",
                   "\xC2\x80"
                   "é"},
        DecodeCase{"Utf16Bmp", TextEncoding::Utf16Le, std::string("A\0\x1E\x01", 4), "AĞ"},
        DecodeCase{"Utf16SurrogatePair", TextEncoding::Utf16Le, "\x3C\xD8\x55\xDF", "\xF0\x9F\x8D\x95"},
        DecodeCase{"Utf8Unchanged", TextEncoding::Utf8, "şiş \xF0\x9F\x8D\x95", "şiş \xF0\x9F\x8D\x95"}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings file must survive a rewrite byte for byte, whatever bytes the POS put in it.
TEST(TextCodecTest, EverySingleByteSurvivesARoundTrip) {
    // All 256 byte values from 0 to 255 in order, so every entry of each single-byte table is
    // exercised.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // UTF-8 and UTF-16LE are left out: arbitrary bytes are not valid in them, so only the
    // single-byte encodings must decode any byte.
    for (auto e : {TextEncoding::Windows1254, TextEncoding::Windows1252, TextEncoding::Iso8859_1,
                   TextEncoding::Iso8859_9}) {
        SCOPED_TRACE(std::string(CharsetName(e)));
        const auto text = TryDecodeText(all, e);
        // ASSERT returns from the whole test body, which ends the loop, so the next lines never
        // dereference an empty optional.
        ASSERT_TRUE(text);
        EXPECT_TRUE(IsValidUtf8(*text));
        // Getting back all 256 bytes requires each encoding's decode table to map distinct bytes
        // to distinct characters.
        EXPECT_EQ(EncodeText(*text, e), all);
    }
}

// Each pair is a UTF-8 text the target cannot represent, and EncodeText must return nullopt rather
// than substitute something. The last two give bytes that are not UTF-8 at all, so the Utf8 and
// Utf16Le targets must reject invalid input instead of copying or converting it.
TEST(TextCodecTest, EncodeRefusesWhatTheTargetCannotHold) {
    struct Case {
        const char* utf8;
        TextEncoding encoding;
    } cases[] = {
        {"日本", TextEncoding::Windows1254}, {"Ž", TextEncoding::Windows1254},
        {"ğ", TextEncoding::Iso8859_1},      {"ğ", TextEncoding::Windows1252},
        {"€", TextEncoding::Iso8859_9},      {"ok \xFF", TextEncoding::Utf8},  // not UTF-8 to begin with
        {"ok \xFF", TextEncoding::Utf16Le},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " / " + std::string(CharsetName(c.encoding)));
        EXPECT_EQ(EncodeText(c.utf8, c.encoding), std::nullopt);
    }
}

// Each case is invalid for its encoding, so TryDecodeText must return nullopt, while DecodeText
// still returns text with EF BF BD replacements. The expected counts follow the bytes: the
// overlong pair gives two, the encoded surrogate three, the sequence beyond Unicode four, the
// truncated tail one, an odd trailing UTF-16 byte one, and a lone surrogate unit one, with the
// following good character kept.
TEST(TextCodecTest, BrokenInputFailsStrictlyAndIsReplacedLossily) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string lossy;
    } cases[] = {
        {"TruncatedUtf8", "a\xC3", TextEncoding::Utf8, "a\xEF\xBF\xBD"},
        {"OverlongUtf8", "\xC0\xAF", TextEncoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"EncodedSurrogate", "\xED\xA0\x80", TextEncoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"BeyondUnicode", "\xF4\x90\x80\x80", TextEncoding::Utf8,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"OddLengthUtf16", std::string("A\0B", 3), TextEncoding::Utf16Le, "A\xEF\xBF\xBD"},
        {"LoneHighSurrogate",
         std::string("\x3C\xD8"
                     "A\0",
                     4),
         TextEncoding::Utf16Le,
         "\xEF\xBF\xBD"
         "A"},
        {"LoneLowSurrogate", "\x55\xDF", TextEncoding::Utf16Le, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TryDecodeText(c.bytes, c.encoding), std::nullopt);
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.lossy);
    }
}

// Labels parse regardless of case, with or without the dash, and inside double quotes. The aliases
// CP1254 and Latin1 are known. Unknown or empty labels give nullopt.
TEST(TextCodecTest, CharsetLabels) {
    struct Case {
        const char* label;
        std::optional<TextEncoding> encoding;
    } cases[] = {
        {"UTF-8", TextEncoding::Utf8},
        {"utf8", TextEncoding::Utf8},
        {"\"utf-8\"", TextEncoding::Utf8},
        {"utf-16LE", TextEncoding::Utf16Le},
        {"Windows-1254", TextEncoding::Windows1254},
        {"CP1254", TextEncoding::Windows1254},
        {"windows-1252", TextEncoding::Windows1252},
        {"ISO-8859-1", TextEncoding::Iso8859_1},
        {"Latin1", TextEncoding::Iso8859_1},
        {"iso-8859-9", TextEncoding::Iso8859_9},
        {"koi8-r", std::nullopt},
        {"utf-8x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EncodingFromCharset(c.label), c.encoding);
        // For each label that parses, the canonical name from CharsetName must parse back to the
        // same encoding.
        if (c.encoding) {
            EXPECT_EQ(EncodingFromCharset(CharsetName(*c.encoding)), c.encoding);
        }
    }
}

// Counts characters, not bytes: ağaç takes six bytes but counts 4, and a four-byte sequence
// followed by '!' counts 2.
TEST(TextCodecTest, Utf8LengthCountsCharacters) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("ağaç"), 4u);
    EXPECT_EQ(Utf8Length("\xF0\x9F\x8D\x95!"), 2u);
    // An invalid byte is neither skipped nor merged with its neighbours; it counts as one
    // character.
    EXPECT_EQ(Utf8Length("a\xFF"
                         "b"),
              3u);  // a stray byte counts once
}

}  // namespace
}  // namespace od
