// The settings file as the POS leaves it: reading like the Windows profile functions
// and rewriting one line while every other byte stays.
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::TempFolder;
using test::Utf16Le;
using test::WriteBytes;

// Fixture file names, one per encoding and line-end style that the tests must read and rewrite.
constexpr const char* kCp1254 = "pos_cp1254_crlf.ini";
constexpr const char* kUtf16 = "pos_utf16le_bom.ini";
constexpr const char* kUtf8Lf = "pos_utf8_lf.ini";
constexpr const char* kUtf8Bom = "pos_utf8_bom.ini";

// The value holds both '=' and ';', so a read must split a line only at its first '=' and must not
// treat a later ';' as a comment.
constexpr const char* kConnStr =
    "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=SERVINEK;Data "
    "Source=.\\SQLEXPRESS";

// value is nullopt where Get must report the key as absent, which is different from a key that is
// present with an empty value.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReadTest : public testing::TestWithParam<ReadCase> {};

// Loads the fixture fresh for every case and compares the optional that Get returns, so absence is
// checked as well as text.
TEST_P(IniReadTest, ReadsLikeTheProfileFunctions) {
    const auto& c = GetParam();
    EXPECT_EQ(IniFile::Load(Fixture(c.file)).Get(c.section, c.key), c.value);
}

// The cases expect section and key names to match regardless of case and the spaces around '=' to
// be trimmed. One pair of surrounding double or single quotes is stripped. A key commented out
// with ';' does not exist. Where a section appears twice, only its first occurrence is searched,
// so EXTRA, which sits only in the second SETTINGS, reads as absent. A UTF-8 byte-order mark must
// not become part of the first section's name.
INSTANTIATE_TEST_SUITE_P(
    PosFiles, IniReadTest,
    testing::Values(
        ReadCase{"ValueHoldsEqualsAndSemicolons", kCp1254, "SETTINGS", "CONNSTR", kConnStr},
        ReadCase{"KeyAskedInOtherCase", kCp1254, "settings", "ConnStr", kConnStr},
        ReadCase{"SpacesAroundEqualsTrimmed", kCp1254, "SETTINGS", "USERCODE", "1"},
        ReadCase{"Cp1254TurkishLetters", kCp1254, "SETTINGS", "ADISYONPRINTER", "Mutfak Yazıcısı ŞĞİ"},
        ReadCase{"SectionAndKeyWrittenInOtherCase", kCp1254, "SIPARIS", "SUBEKODU", "İSTANBUL-Ş1"},
        ReadCase{"NumericKey", kCp1254, "PRINTERS", "1", "Barkod Yazıcı"},
        ReadCase{"DoubleQuotesStripped", kCp1254, "PRINTERS", "2", "Mutfak 2"},
        ReadCase{"CommentedOutKeyIsNoKey", kCp1254, "SETTINGS", "TEST", std::nullopt},
        ReadCase{"DuplicateSectionFirstOneWins", kCp1254, "SETTINGS", "EXTRA", std::nullopt},
        ReadCase{"MissingSection", kCp1254, "GETIRYEMEK", "PRINT", std::nullopt},
        ReadCase{"MissingKey", kCp1254, "PRINTERS", "3", std::nullopt},
        ReadCase{"Utf16TurkishLetters", kUtf16, "SETTINGS", "ADISYONPRINTER", "Çay Ocağı Yazıcısı"},
        ReadCase{"Utf16TrimmedValueKeepsInnerEquals", kUtf16, "GETIRYEMEK", "RESTAURANTSECRETKEY",
                 "gizli=anahtar"},
        ReadCase{"Utf8WithoutBom", kUtf8Lf, "SETTINGS", "ADISYONPRINTER", "Kasa Yazıcısı €"},
        ReadCase{"SingleQuotesStripped", kUtf8Lf, "TRENDYOLYEMEK", "APIKEY", "kullanıcı"},
        ReadCase{"MixedCaseKeyInFile", kUtf8Lf, "TRENDYOLYEMEK", "RESTAURANTID", "12345"},
        ReadCase{"Utf8BomNotPartOfFirstSection", kUtf8Bom, "SETTINGS", "USERCODE", "ADMIN"},
        ReadCase{"Utf8BomLaterSection", kUtf8Bom, "YEMEKSEPETI", "APIURL", "http://relay.example:8080/"}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides detecting the encoding and the byte-order mark, ToBytes must reproduce the loaded file
// byte for byte. That round trip is what lets a rewrite leave every untouched line as it was.
TEST(IniFileTest, DetectsTheEncodingTheFileWasWrittenIn) {
    struct Case {
        const char* file;
        TextEncoding encoding;
        bool bom;
    } cases[] = {
        {kCp1254, TextEncoding::Windows1254, false},
        {kUtf16, TextEncoding::Utf16Le, true},
        {kUtf8Lf, TextEncoding::Utf8, false},
        {kUtf8Bom, TextEncoding::Utf8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const IniFile ini = IniFile::Load(Fixture(c.file));
        EXPECT_EQ(ini.Encoding(), c.encoding);
        EXPECT_EQ(ini.HasBom(), c.bom);
        EXPECT_EQ(ini.ToBytes(), ReadBytes(Fixture(c.file)));
    }
}

// A write into a copy of a POS file: the bytes must equal the original with exactly one line changed.
struct RewriteCase {
    // Rewrite cases are matched by name and the file is copied before each write, so the original
    // fixture is never modified.
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    std::string value;
    // Both oldLine and newLine include the line end, so a change of line-end style would also fail
    // the comparison.
    std::string oldLine;  // in the file's own encoding
    std::string newLine;
};
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRewriteTest : public testing::TestWithParam<RewriteCase> {};

// The expected bytes are the copied file with the first occurrence of oldLine replaced. The
// assertion stops the case early if the fixture no longer contains that line.
TEST_P(IniRewriteTest, ChangesOnlyThatKeysLine) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Servinek.ini";
    std::filesystem::copy_file(Fixture(c.file), file);
    std::string expected = ReadBytes(file);
    const auto at = expected.find(c.oldLine);
    ASSERT_NE(at, std::string::npos) << "fixture lacks the line";
    expected.replace(at, c.oldLine.size(), c.newLine);

    // The development folder does not exist, and the fixture's SETTINGS TEST key is commented out,
    // so the store reads and writes the copied local file.
    const SettingsStore store(dir.Path(), dir / "dev");
    store.Write(c.section, c.key, c.value);

    EXPECT_EQ(ReadBytes(file), expected);
    // Reading the value back checks that the new line parses to exactly the value that was
    // written.
    EXPECT_EQ(store.Read(c.section, c.key), c.value);
}

// The cases expect the spacing before the value to be kept while a trailing space after the old
// value is dropped, as in "USERCODE = 1 " becoming "USERCODE = 7". The key keeps the file's own
// spelling, such as a lower-case subekodu. Surrounding quotes go when the value is replaced. Only
// the first duplicate SETTINGS section is changed. A UTF-16 file accepts characters outside the
// Turkish code page, as the pizza emoji case shows.
INSTANTIATE_TEST_SUITE_P(
    PosFiles, IniRewriteTest,
    testing::Values(
        RewriteCase{"Cp1254TurkishValue", kCp1254, "SETTINGS", "ADISYONPRINTER", "Salon Yazıcısı Ğ",
                    "ADISYONPRINTER=Mutfak Yaz\xFD"
                    "c\xFDs\xFD \xDE\xD0\xDD\r\n",
                    "ADISYONPRINTER=Salon Yaz\xFD"
                    "c\xFDs\xFD \xD0\r\n"},
        RewriteCase{"KeepsSpacingAroundEquals", kCp1254, "SETTINGS", "USERCODE", "7", "USERCODE = 1 \r\n",
                    "USERCODE = 7\r\n"},
        RewriteCase{"KeepsTheFilesSpellingOfTheKey", kCp1254, "SIPARIS", "SUBEKODU", "ANKARA",
                    "subekodu=\xDDSTANBUL-\xDE"
                    "1\r\n",
                    "subekodu=ANKARA\r\n"},
        RewriteCase{"FirstOfDuplicateSections", kCp1254, "SETTINGS", "CONNSTR", "yeni",
                    std::string("CONNSTR=") + kConnStr + "\r\n", "CONNSTR=yeni\r\n"},
        RewriteCase{"EmptyValueKeepsTheKey", kCp1254, "PRINTERS", "2", "", "2=\"Mutfak 2\"\r\n", "2=\r\n"},
        RewriteCase{"Utf16StaysUtf16", kUtf16, "SETTINGS", "ADISYONPRINTER", "Şef Yazıcısı 🍕",
                    Utf16Le(u"ADISYONPRINTER=Çay Ocağı Yazıcısı\r\n"),
                    Utf16Le(u"ADISYONPRINTER=Şef Yazıcısı 🍕\r\n")},
        RewriteCase{"Utf8StaysUtf8", kUtf8Lf, "TRENDYOLYEMEK", "APIKEY", "yeni kullanıcı ğ",
                    "APIKEY='kullanıcı'\n", "APIKEY=yeni kullanıcı ğ\n"},
        RewriteCase{"Utf8BomKept", kUtf8Bom, "YEMEKSEPETI", "APIURL", "https://relay.example/",
                    "APIURL=http://relay.example:8080/\r\n", "APIURL=https://relay.example/\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding keys and sections where the profile functions would, in the file's line-end style.
struct InsertCase {
    const char* name;
    // The difference between nullopt and an empty string is tested: both end as a new file, but
    // only the empty string exists on disk before the write.
    std::optional<std::string> before;  // nullopt: no file yet
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};
void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

class IniInsertTest : public testing::TestWithParam<InsertCase> {};

// Compares the whole file after one write, so the position, line ends and encoding of the
// insertion all count.
TEST_P(IniInsertTest, AddsWhereTheFileExpectsIt) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Servinek.ini";
    if (c.before) WriteBytes(file, *c.before);

    const SettingsStore store(dir.Path(), dir / "dev");
    store.Write(c.section, c.key, c.value);

    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(store.Read(c.section, c.key), c.value);
}

// The cases expect a new key to go right after the last key line of the first matching section,
// before any blank lines or comments that lead into the next section. A section with no keys gets
// the new key right after its header. An unterminated last line is first ended in the file's
// style. A missing section is appended at the end. A bare key without '=' gets '=' and the value
// while keeping its spelling. A pure-ASCII file encodes a Turkish letter in the Windows-1254 code
// page. A new or empty file is written as Windows-1254 with CRLF, unless the value cannot be
// encoded in it, in which case the file becomes UTF-8 with a byte-order mark.
INSTANTIATE_TEST_SUITE_P(
    Layouts, IniInsertTest,
    testing::Values(
        InsertCase{"AfterLastKeyNotBeforeNextSectionsComment", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z",
                   "3", "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        InsertCase{"IntoFirstOfDuplicateSections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", "a", "Z", "3",
                   "[A]\r\nx=1\r\nZ=3\r\n[B]\r\n[A]\r\ny=2\r\n"},
        InsertCase{"SectionWithoutKeys", "[A]\n; note\n[B]\nq=1\n", "A", "k", "v",
                   "[A]\nk=v\n; note\n[B]\nq=1\n"},
        InsertCase{"AfterUnterminatedLastLine", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        InsertCase{"NewSectionAtEndCrlf", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        InsertCase{"NewSectionAtEndLf", "; POS\n[A]\nx=1\n\n", "B", "k", "v",
                   "; POS\n[A]\nx=1\n\n[B]\nk=v\n"},
        InsertCase{"KeyWithoutEqualsGetsValue", "[A]\nflag\n", "A", "FLAG", "1", "[A]\nflag=1\n"},
        InsertCase{"OldMacLineEnds", "[A]\rx=1\r", "A", "x", "2", "[A]\rx=2\r"},
        InsertCase{"ValueWithEquals", "[A]\n", "A", "CONNSTR", "a=b;c=d", "[A]\nCONNSTR=a=b;c=d\n"},
        InsertCase{"AsciiFileTakesTurkishAsCp1254", "[A]\r\n", "A", "k", "ş", "[A]\r\nk=\xFE\r\n"},
        InsertCase{"Utf8FileStaysUtf8", "[A]\nad=Işık\n", "A", "k", "ş", "[A]\nad=Işık\nk=ş\n"},
        InsertCase{"NewFileIsCp1254Crlf", std::nullopt, "SETTINGS", "ADISYONPRINTER", "Yazıcı",
                   "[SETTINGS]\r\nADISYONPRINTER=Yaz\xFD"
                   "c\xFD\r\n"},
        InsertCase{"EmptyFileCountsAsNew", "", "SETTINGS", "TEST", "0", "[SETTINGS]\r\nTEST=0\r\n"},
        InsertCase{"NewFileBeyondCp1254IsUtf8WithBom", std::nullopt, "A", "k", "日本",
                   "\xEF\xBB\xBF[A]\r\nk=日本\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace od
