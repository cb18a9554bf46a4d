// Where the settings live (local file or the development copy) and what a
// refused read or write looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// A program folder and a development folder, each with its own Servinek.ini.
struct TwoFolders {
    // Members are initialised in declaration order, so dir must come first because every path
    // below is derived from it.
    TempFolder dir;
    fs::path program = dir / "program";
    fs::path dev = dir / "dev";
    fs::path localFile = program / "Servinek.ini";
    fs::path devFile = dev / "Servinek.ini";
    // The store is built before the constructor body creates the two folders, so constructing a
    // SettingsStore must not need them to exist.
    SettingsStore store{program, dev};

    TwoFolders() {
        fs::create_directories(program);
        fs::create_directories(dev);
    }
};

struct LocationCase {
    const char* name;
    // The text given here is followed by a WHO section naming the file, so a read shows which copy
    // answered.
    std::optional<std::string> localSettings;  // nullopt: no local file at all
    bool development;
};
void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class LocationTest : public testing::TestWithParam<LocationCase> {};

// Only the local file's SETTINGS TEST key decides where the store points. It uses the development
// copy when that value is exactly 1 after trimming and quote stripping, with names matched
// regardless of case. A write then changes only the chosen file and leaves the other one byte for
// byte.
TEST_P(LocationTest, TestKeyOfTheLocalFileDecides) {
    const auto& c = GetParam();
    TwoFolders f;
    if (c.localSettings) WriteBytes(f.localFile, *c.localSettings + "[WHO]\r\nNAME=local\r\n");
    const std::string devBytes = "[WHO]\r\nNAME=dev\r\n[SETTINGS]\r\nTEST=kopya\r\n";
    WriteBytes(f.devFile, devBytes);
    const std::string localBytes = ReadBytes(f.localFile);

    EXPECT_EQ(f.store.IsDevelopmentMode(), c.development);
    EXPECT_EQ(f.store.SettingsFile(), c.development ? f.devFile : f.localFile);
    // When there is no local file and the store stays local, the read finds nothing and returns an
    // empty string.
    EXPECT_EQ(f.store.Read("WHO", "NAME"), c.development ? "dev" : (c.localSettings ? "local" : ""));
    if (c.development) {
        // Other parts reading SETTINGS/TEST get the development copy's value too.
        EXPECT_EQ(f.store.Read("SETTINGS", "TEST"), "kopya");
    }

    f.store.Write("WHO", "WRITTEN", "1");
    const fs::path written = c.development ? f.devFile : f.localFile;
    const fs::path untouched = c.development ? f.localFile : f.devFile;
    EXPECT_EQ(ReadBytes(untouched), c.development ? localBytes : devBytes);
    EXPECT_NE(ReadBytes(written).find("WRITTEN=1"), std::string::npos);
}

// The value must equal 1 exactly, which is why "11" and "yes" stay local. A TEST key in any
// section other than SETTINGS is ignored.
INSTANTIATE_TEST_SUITE_P(
    TestKey, LocationTest,
    testing::Values(LocationCase{"OneSendsToDevelopmentCopy", "[SETTINGS]\r\nTEST=1\r\n", true},
                    LocationCase{"ZeroStaysLocal", "[SETTINGS]\r\nTEST=0\r\n", false},
                    LocationCase{"OtherValueStaysLocal", "[SETTINGS]\r\nTEST=yes\r\n", false},
                    LocationCase{"ElevenIsNotOne", "[SETTINGS]\r\nTEST=11\r\n", false},
                    LocationCase{"PaddedOneIsOne", "[SETTINGS]\r\n TEST = 1 \r\n", true},
                    LocationCase{"QuotedOneIsOne", "[SETTINGS]\r\nTEST=\"1\"\r\n", true},
                    LocationCase{"LowerCaseNames", "[settings]\r\ntest=1\r\n", true},
                    LocationCase{"CommentedOut", "[SETTINGS]\r\n;TEST=1\r\n", false},
                    LocationCase{"PlatformTestKeyIsUnrelated", "[GETIRYEMEK]\r\nTEST=1\r\n", false},
                    LocationCase{"KeyMissing", "[SETTINGS]\r\nUSERCODE=1\r\n", false},
                    LocationCase{"NoLocalFile", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file reads as an empty value, the same as a missing key.
TEST(SettingsStoreTest, MissingFileReadsEmpty) {
    TempFolder dir;
    const SettingsStore store(dir.Path(), dir / "dev");
    EXPECT_EQ(store.Read("SETTINGS", "CONNSTR"), "");
    EXPECT_FALSE(fs::exists(dir / "Servinek.ini"));  // reading creates nothing
}

// Each Read loads the file again, so a change made by another program shows up at once with no
// cached value in the way.
TEST(SettingsStoreTest, EveryReadSeesTheFileAsItIsNow) {
    TempFolder dir;
    const SettingsStore store(dir.Path(), dir / "dev");
    store.Write("SIPARIS", "SIPARISID", "41");
    EXPECT_EQ(store.Read("SIPARIS", "SIPARISID"), "41");
    store.Write("SIPARIS", "SIPARISID", "42");
    EXPECT_EQ(store.Read("SIPARIS", "SIPARISID"), "42");

    // The POS rewrites the file behind our back.
    WriteBytes(dir / "Servinek.ini", "[SIPARIS]\r\nSIPARISID=43\r\n");
    EXPECT_EQ(store.Read("SIPARIS", "SIPARISID"), "43");
}

// The write must restore the file's exact permission bits. The test is skipped where the file
// system cannot hold them, because the comparison would then prove nothing.
TEST(SettingsStoreTest, RewriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const auto file = dir / "Servinek.ini";
    fs::copy_file(Fixture("pos_cp1254_crlf.ini"), file);
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, perms, fs::perm_options::replace);
    if ((fs::status(file).permissions() & fs::perms::all) != perms)
        GTEST_SKIP() << "this file system keeps no POSIX permission bits (Windows)";

    SettingsStore(dir.Path(), dir / "dev").Write("SERVINEK", "ISSIPARIS", "1");

    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, perms);
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The lock file stays: writers of the file meet on it.
    EXPECT_EQ(names, (std::vector<fs::path>{"Servinek.ini", "Servinek.ini.lock"}));
}

// The write fails with a SettingsError that names the file path, and the file's bytes stay as they
// were. Reads go on working and return the old value "1".
TEST(SettingsStoreTest, ReadOnlyFileIsNotReplaced) {
    TempFolder dir;
    const auto file = dir / "Servinek.ini";
    fs::copy_file(Fixture("pos_cp1254_crlf.ini"), file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const std::string before = ReadBytes(file);
    const SettingsStore store(dir.Path(), dir / "dev");

    try {
        store.Write("SETTINGS", "USERCODE", "9");
        FAIL() << "write into a read-only file succeeded";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(store.Read("SETTINGS", "USERCODE"), "1");
}

// TEST=1 sends the store to a development folder that does not exist, so reads return empty and
// ignore the local CONNSTR. The write is refused with an error naming the development file, and no
// folder is created to hold it.
TEST(SettingsStoreTest, MissingDevelopmentFolderReadsEmptyAndRefusesWrites) {
    TempFolder dir;
    WriteBytes(dir / "Servinek.ini", "[SETTINGS]\r\nTEST=1\r\nCONNSTR=yerel\r\n");
    const auto devFile = dir / "yok" / "Servinek.ini";
    const SettingsStore store(dir.Path(), dir / "yok");

    EXPECT_EQ(store.Read("SETTINGS", "CONNSTR"), "");
    try {
        store.Write("SETTINGS", "CONNSTR", "x");
        FAIL() << "write into a missing folder succeeded";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(devFile.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "yok"));
}

// Each case builds its own folder so that a failure in one case cannot leak into the next. A text
// that cannot be decoded counts as no settings at all, which also means no development mode. The
// store keeps pointing at the local path, and a write is refused with the path and the case's
// reason in the message.
TEST(SettingsStoreTest, FileThatIsNotTextReadsEmptyAndIsNotOverwritten) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: a folder stands where the file should be
        const char* refusal;
    } cases[] = {
        {"NulBytes", ReadBytes(Fixture("not_text.ini")), "bir metin dosyası değil"},
        {"LoneSurrogateInUtf16", ReadBytes(Fixture("broken_utf16.ini")), "bir metin dosyası değil"},
        {"OddLengthUtf16", std::string("\xFF\xFE[\0A\0]", 7), "bir metin dosyası değil"},
        {"BigEndianUtf16", std::string("\xFE\xFF\0[\0A\0]", 8), "bir metin dosyası değil"},
        {"BadUtf8AfterBom", "\xEF\xBB\xBF[A]\r\nx=\xFF\r\n", "bir metin dosyası değil"},
        {"FolderInItsPlace", std::nullopt, "okunamıyor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const auto file = dir / "Servinek.ini";
        // With nullopt, a directory is created where the file should be, which exercises the
        // read-failure refusal instead of the not-text one.
        if (c.bytes) {
            WriteBytes(file, *c.bytes);
        } else {
            fs::create_directory(file);
        }
        const SettingsStore store(dir.Path(), dir / "dev");

        // As for a missing file: nothing of the text before the first bad byte is believed either.
        EXPECT_EQ(store.Read("A", "x"), "");
        EXPECT_EQ(store.Read("SETTINGS", "TEST"), "");
        EXPECT_FALSE(store.IsDevelopmentMode());
        EXPECT_EQ(store.SettingsFile(), file);
        try {
            store.Write("A", "x", "1");
            ADD_FAILURE() << "write succeeded";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        if (c.bytes) {
            EXPECT_EQ(ReadBytes(file), *c.bytes);
        }
    }
}

// One store and one file serve all the cases, so after each refusal the file must still be
// byte-identical to its original bytes. Values that cannot be encoded in the file's code page are
// refused, as are line breaks, NUL, '=' or an empty key, a key starting with ';', a section
// containing ']', and bytes that are not valid UTF-8.
TEST(SettingsStoreTest, WritesThatCannotStandInTheFileAreRefused) {
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"OutsideTurkishCodePage", "SETTINGS", "ADISYONPRINTER", "日本"},
        {"NewSectionOutsideCodePage", "日本", "K", "1"},
        {"LineBreakInValue", "SETTINGS", "USERCODE", "1\r\nTEST=1"},
        {"NulInValue", "SETTINGS", "USERCODE", std::string("1\0", 2)},
        {"EqualsInKey", "SETTINGS", "A=B", "1"},
        {"EmptyKey", "SETTINGS", "", "1"},
        {"KeyLooksLikeComment", "SETTINGS", ";X", "1"},
        {"BracketInSection", "A]B", "K", "1"},
        {"NotUtf8", "SETTINGS", "USERCODE", "\xFF"},
    };
    TempFolder dir;
    const auto file = dir / "Servinek.ini";
    fs::copy_file(Fixture("pos_cp1254_crlf.ini"), file);
    const std::string before = ReadBytes(file);
    const SettingsStore store(dir.Path(), dir / "dev");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            store.Write(c.section, c.key, c.value);
            ADD_FAILURE() << "write succeeded";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadBytes(file), before);
    }
}

// The default of "100" applies only when the value is read through the key constant, and it covers
// both a missing value and an empty one. A plain read of DB/SERVINEKKAYITSAYISI gets no default.
TEST(SettingsStoreTest, KeyDefaultsApplyToMissingAndEmptyValues) {
    TempFolder dir;
    const SettingsStore store(dir.Path(), dir / "dev");
    EXPECT_EQ(store.Read(keys::kServinekKayitSayisi), "100");
    store.Write(keys::kServinekKayitSayisi, "250");
    EXPECT_EQ(store.Read(keys::kServinekKayitSayisi), "250");
    store.Write(keys::kServinekKayitSayisi, "");
    EXPECT_EQ(store.Read(keys::kServinekKayitSayisi), "100");
    EXPECT_EQ(store.Read("DB", "SERVINEKKAYITSAYISI"), "");
}

// Each platform counts as configured only when its one deciding key holds a value that is
// non-empty after trimming and quote stripping, with names matched regardless of case. Other keys
// in the same section, such as PRINT or SUPPLIERID, do not count.
TEST(SettingsStoreTest, PlatformIsConfiguredWhenItsKeyHasAValue) {
    struct Case {
        const char* name;
        std::string ini;
        bool yemekSepeti, getir, trendyol;
    } cases[] = {
        {"Nothing", "", false, false, false},
        {"AllThree",
         "[YEMEKSEPETI]\r\nAPIURL=http://r/\r\n[GETIRYEMEK]\r\nRESTAURANTSECRETKEY=s\r\n"
         "[TRENDYOLYEMEK]\r\nRESTAURANTID=7\r\n",
         true, true, true},
        {"EmptyValuesAreNotConfigured",
         "[YEMEKSEPETI]\r\nAPIURL=\r\n[GETIRYEMEK]\r\nRESTAURANTSECRETKEY=  "
         "\r\n[TRENDYOLYEMEK]\r\nRESTAURANTID=\"\"\r\n",
         false, false, false},
        {"OtherKeysOfTheSectionDoNotCount", "[GETIRYEMEK]\r\nPRINT=1\r\n[TRENDYOLYEMEK]\r\nSUPPLIERID=3\r\n",
         false, false, false},
        {"OnlyTrendyol", "[trendyolyemek]\r\nrestaurantid=7\r\n", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        WriteBytes(dir / "Servinek.ini", c.ini);
        const SettingsStore store(dir.Path(), dir / "dev");
        EXPECT_EQ(IsYemekSepetiConfigured(store), c.yemekSepeti);
        EXPECT_EQ(IsGetirYemekConfigured(store), c.getir);
        EXPECT_EQ(IsTrendyolYemekConfigured(store), c.trendyol);
    }
}

// InitSettings must run before the free functions are used, because WriteSetting, ReadSetting and
// Settings all go through the store it sets up on this folder. The lower-case read shows that
// those functions keep the case-insensitive lookup.
TEST(SettingsStoreTest, ProcessWideStoreUsesTheProgramFolder) {
    TempFolder dir;
    InitSettings(dir.Path());
    WriteSetting(keys::kSiparisId, "12");
    EXPECT_EQ(ReadSetting("siparis", "siparisid"), "12");
    EXPECT_EQ(ReadSetting(keys::kSiparisId), "12");
    EXPECT_EQ(Settings().SettingsFile(), dir / "Servinek.ini");
}

}  // namespace
}  // namespace od
