/*
 * Tests the deskctl tool, mostly in-process through Deskctl, which calls RunDeskCommand and turns
 * a thrown std::exception into status 1 and a "deskctl: " line on err. DeskctlProgram instead runs
 * the built program through the shell, for cases where the real exit status and stderr matter.
 * DeskctlTest makes one folder per process with db-init before its tests and removes it after
 * them, so every test in the suite sees what earlier ones changed there. Proc runs "proc" on that
 * folder and parses its stdout as JSON holding "rows" and "return". The other tests build and
 * remove their own temporary folders.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "os/FileLock.h"
#include "os/WavFile.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// Result of one command; DeskctlProgram fills only status and err.
struct CmdRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs a command line the way main() does, including its error reporting.
CmdRun Deskctl(std::vector<std::string> args) {
    std::ostringstream out, err;
    CmdRun r;
    try {
        r.status = RunDeskCommand(args, out, err);
    } catch (const std::exception& e) {
        // The DeskctlConnection test relies on e.what() being non-empty here: it rejects an err of
        // just "deskctl: \n".
        err << "deskctl: " << e.what() << "\n";
        r.status = 1;
    }
    r.out = out.str();
    r.err = err.str();
    return r;
}

class DeskctlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps parallel test processes apart; remove_all clears a leftover folder
        // with the same name, which db-init would refuse.
        dir_ = fs::temp_directory_path() / ("deskctl-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        const CmdRun r = Deskctl({"db-init", dir_.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static nlohmann::json Proc(std::vector<std::string> extra) {
        std::vector<std::string> args{"proc", dir_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const CmdRun r = Deskctl(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // nlohmann::json::parse throws on text that is not JSON, so a failed command's empty
        // stdout ends the test with an exception after the status check above.
        return nlohmann::json::parse(r.out);
    }
    static fs::path dir_;
};
fs::path DeskctlTest::dir_;

TEST_F(DeskctlTest, DbInitMakesAFolderTheDeskCanOpen) {
    EXPECT_TRUE(fs::exists(dir_ / "pos.db"));
    WavError error = WavError::None;
    const auto chime = LoadWavFile(dir_ / "Uyari.wav", &error);  // the new-order alert of the demo
    ASSERT_TRUE(chime.has_value()) << static_cast<int>(error);
    // More than 1000 frames shows real audio, not only a header.
    EXPECT_GT(chime->Frames(), 1000u);
    // "get" prints the value and a newline; the settings round-trip test strips that newline
    // before writing the value back.
    EXPECT_EQ(Deskctl({"get", dir_.string(), "settings", "connstr"}).out,
              "Provider=SQLite;Data Source=pos.db\n");

    // With no arguments the procedure lists both demo branches; the next call narrows it to one
    // with an @NAME=VALUE argument.
    const auto branches = Proc({"SP_SUBE_MAIN_LIST;1"});
    ASSERT_EQ(branches["rows"].size(), 2u);
    EXPECT_TRUE(branches["rows"][0].contains("ISMERKEZ"));
    EXPECT_EQ(branches["return"], 0);

    const auto head = Proc({"SP_SUBE_MAIN_LIST;1", "@SUBEKODU=MRK"});
    ASSERT_EQ(head["rows"].size(), 1u);

    EXPECT_FALSE(Proc({"SP_ADISYON_KURYE_LIST"})["rows"].empty());
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whichever ticket the restaurant has made its own (in any letter case) stays; the others come
// as shipped, and nothing else is written.
TEST(DeskctlDbInitTest, PutsTheDefaultTicketsInPrintButKeepsTheRestaurantsOwn) {
    const char* const defaults[] = {"ONLINESIPARIS.FR3", "ONLINEGRUPSIPARIS.FR3", "ONLINEIPTAL.FR3",
                                    "ONLINEGUNSONU.FR3"};
    const struct Case {
        const char* own;       // the restaurant's file as it is named in Print
        const char* replaces;  // the default it stands for
    } cases[] = {
        {"onlinegrupsiparis.fr3", "ONLINEGRUPSIPARIS.FR3"},
        {"OnlineGunSonu.fr3", "ONLINEGUNSONU.FR3"},
    };
    const fs::path templates = fs::path(OD_TEST_DATA_DIR) / ".." / ".." / "report" / "templates";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        // db-init succeeds here although the folder already exists with a Print subfolder, whereas
        // it refuses the suite's folder made by a full db-init.
        const fs::path dir = fs::temp_directory_path() / ("deskctl-print-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Print");
        std::ofstream(dir / "Print" / c.own) << "our own ticket";

        const CmdRun r = Deskctl({"db-init", dir.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* name : defaults) {
            // The replaced default is skipped; the other three must match the shipped bytes
            // exactly.
            if (std::string(name) == c.replaces) continue;
            EXPECT_EQ(ReadAll(dir / "Print" / name), ReadAll(templates / name)) << name;
        }
        EXPECT_EQ(ReadAll(dir / "Print" / c.own), "our own ticket");
        // On a case-sensitive filesystem the upper-case name would be a separate file, so its
        // absence shows the match ignores case: "OnlineGunSonu.fr3" stands for
        // "ONLINEGUNSONU.FR3".
        EXPECT_FALSE(fs::exists(dir / "Print" / c.replaces));
        // Four files in all: three defaults plus the restaurant's own, so nothing else was
        // written.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Print"), fs::directory_iterator()),
                  std::ssize(defaults));
        fs::remove_all(dir);
    }
}

// A folder made before the cancellation ticket existed gets it, and only it.
TEST_F(DeskctlTest, TemplatesAddsWhatAnOlderFolderLacksAndKeepsTheRest) {
    const fs::path print = dir_ / "Print";
    // One shipped ticket is removed and another is overwritten, so "templates" has exactly one
    // file to add and one to keep.
    fs::remove(print / "ONLINEIPTAL.FR3");
    std::ofstream(print / "ONLINESIPARIS.FR3", std::ios::trunc) << "our own order ticket";

    const CmdRun r = Deskctl({"templates", dir_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line per file written, with the path given relative to the folder.
    EXPECT_EQ(r.out, "Print/ONLINEIPTAL.FR3 written\n");
    const fs::path templates = fs::path(OD_TEST_DATA_DIR) / ".." / ".." / "report" / "templates";
    EXPECT_EQ(ReadAll(print / "ONLINEIPTAL.FR3"), ReadAll(templates / "ONLINEIPTAL.FR3"));
    EXPECT_EQ(ReadAll(print / "ONLINESIPARIS.FR3"), "our own order ticket");

    const CmdRun again = Deskctl({"templates", dir_.string()});
    EXPECT_EQ(again.status, 0);
    // A second run has nothing to add and says so; a folder that does not exist gives status 1.
    EXPECT_THAT(again.out, ::testing::HasSubstr("already"));
    EXPECT_EQ(Deskctl({"templates", (dir_ / "nowhere").string()}).status, 1);
}

TEST_F(DeskctlTest, DbInitNeverOverwritesAnExistingFolder) {
    const CmdRun again = Deskctl({"db-init", dir_.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, ::testing::HasSubstr("already exists"));
    // The refused db-init left the database as it was: the demo's two branches are still there.
    EXPECT_EQ(Proc({"SP_SUBE_MAIN_LIST;1"})["rows"].size(), 2u);
}

TEST_F(DeskctlTest, InsertThroughProcThenListIt) {
    // The single quote in ORDERID must come back unchanged; DELIVERYTIME is given day-first and
    // listed in ISO form, ORDERTOTAL is listed with four decimals, and ORDERSTATE 1 is listed as
    // HAZIRLANIYOR.
    const auto inserted = Proc({"SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", "@PLATFORMTYPE=4",
                                "@ORDERID=abc'1", "@CUSTOMERNAME=Ayşe Yılmaz", "@ORDERTOTAL=140.5",
                                "@ORDERSTATE=1", "@DELIVERYTIME=05.03.2026 14:30:00"});
    // For this insert procedure "return" is the new row's ID, which the list call then looks up.
    const int id = inserted["return"];
    EXPECT_GT(id, 0);

    const auto listed = Proc({"SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", "@ID=" + std::to_string(id)});
    ASSERT_EQ(listed["rows"].size(), 1u);
    const auto& row = listed["rows"][0];
    EXPECT_EQ(row["ORDERID"], "abc'1");
    EXPECT_EQ(row["CUSTOMERNAME"], "Ayşe Yılmaz");
    EXPECT_EQ(row["ORDERTOTAL"], "140.5000");
    EXPECT_EQ(row["DELIVERYTIME"], "2026-03-05T14:30:00");
    EXPECT_EQ(row["STATEDESCRIPTION"], "HAZIRLANIYOR");
}

TEST_F(DeskctlTest, SettingsRoundTripKeepsTheRestOfTheFile) {
    const fs::path ini = dir_ / "Servinek.ini";
    auto bytes = [&] {
        std::ifstream in(ini, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string before = bytes();
    // The value as read, with a trailing newline that is cut off before it is written back at the
    // end.
    const std::string original = Deskctl({"get", dir_.string(), "SERVINEK", "NOACCEPT"}).out;
    ASSERT_EQ(Deskctl({"set", dir_.string(), "SERVINEK", "NOACCEPT", "1"}).status, 0);
    // Section and key are found in any letter case.
    EXPECT_EQ(Deskctl({"get", dir_.string(), "servinek", "NoAccept"}).out, "1\n");
    EXPECT_NE(bytes(), before);
    ASSERT_EQ(Deskctl({"set", dir_.string(), "SERVINEK", "NOACCEPT", original.substr(0, original.size() - 1)})
                  .status,
              0);
    // Equal bytes mean "set" changed only the value; line endings and the other entries stay as
    // they were.
    EXPECT_EQ(bytes(), before);  // every other byte of the file is as it was
}

TEST_F(DeskctlTest, BadInputGetsAClearError) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"proc", dir_.string(), "SP_NOT_THERE"}, 1, "SP_NOT_THERE"},
        {{"proc", dir_.string(), "SP_SUBE_MAIN_LIST;1", "@NOPE=1"}, 1, "@NOPE"},
        {{"proc", dir_.string(), "SP_SUBE_MAIN_LIST;1", "SUBEKODU=MRK"}, 1, "@NAME=VALUE"},
        {{"proc", dir_.string(), "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", "@ID=abc"}, 1, "@ID"},
        {{"proc", (dir_ / "missing").string(), "SP_SUBE_MAIN_LIST;1"}, 1, "not found"},
        {{"get", dir_.string(), "SETTINGS"}, 2, "usage"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    // Usage mistakes give status 2 and the other errors give 1; each message must name what was
    // wrong, such as the unknown parameter or the expected @NAME=VALUE form.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CmdRun r = Deskctl(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, ::testing::HasSubstr(c.err));
    }
}

// The real program, so its exit status is what a script sees; env: "NAME=value " before it.
CmdRun DeskctlProgram(const std::vector<std::string>& args, const fs::path& errFile,
                      const std::string& env = {}) {
    // The env prefix applies to the child command only; each argument is single-quoted, and stdout
    // is discarded.
    std::string command = env + OD_DESKCTL;
    for (const auto& a : args) command += " '" + a + "'";
    command += " >/dev/null 2>'" + errFile.string() + "'";
    const int rc = std::system(command.c_str());
    CmdRun r;
    // A child ended by a signal gets status -1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

TEST(DeskctlSet, RefusedWriteExitsNonZeroWithTheReason) {
    // The FileIsNotText bytes are built with length 28 (12 + 12 + 4), so the embedded '\0' and the
    // bytes after it are kept.
    struct Case {
        const char* name;
        std::string bytes;
        bool readOnly;
        int status;
        const char* err;
        bool lockHeld = false;  // by another program for longer than the wait
    } cases[] = {
        {"Written", "[SERVINEK]\r\nNOACCEPT=0\r\n", false, 0, ""},
        {"FileIsNotText", std::string("[SERVINEK]\r\nNOACCEPT=0\r\n\0\x01PK", 28), false, 1,
         "bir metin dosyası değil"},
        {"FileIsReadOnly", "[SERVINEK]\r\nNOACCEPT=0\r\n", true, 1, "salt okunur"},
        {"LockHeldByAnotherProgram", "[SERVINEK]\r\nNOACCEPT=0\r\n", false, 1,
         "başka bir programın kilidinde", true},
    };
    const fs::path dir = fs::temp_directory_path() / ("deskctl-set-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "program");
        const fs::path ini = dir / "program" / "Servinek.ini";
        std::ofstream(ini, std::ios::binary) << c.bytes;
        if (c.readOnly) fs::permissions(ini, fs::perms::owner_read, fs::perm_options::replace);
        // Held here for the whole run; the program's wait is shortened from its 10 s.
        const auto held =
            c.lockHeld ? LockFileExclusive(SettingsLockFile(ini), std::chrono::milliseconds(0)) : nullptr;
        ASSERT_EQ(held != nullptr, c.lockHeld);

        const CmdRun r = DeskctlProgram({"set", (dir / "program").string(), "SERVINEK", "NOACCEPT", "1"},
                                        dir / "err", "ORDERDESK_SETTINGS_LOCK_WAIT_MS=200 ");
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            // On success stderr is empty and the new value reads back through SettingsStore.
            EXPECT_EQ(SettingsStore(dir / "program").Read("SERVINEK", "NOACCEPT"), "1");
            continue;
        }
        EXPECT_THAT(r.err, ::testing::HasSubstr("deskctl set: [SERVINEK] NOACCEPT not written: "));
        EXPECT_THAT(r.err, ::testing::HasSubstr(ini.string()));
        EXPECT_THAT(r.err, ::testing::HasSubstr(c.err));
        std::ifstream in(ini, std::ios::binary);
        // After each refusal the file must hold exactly its original bytes.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << "the file was changed";
    }
    // Permissions are added back before the folder is removed.
    fs::permissions(dir / "program" / "Servinek.ini", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
}

TEST(DeskctlConnection, MissingOrBrokenConnectionStringIsReported) {
    const fs::path dir = fs::temp_directory_path() / ("deskctl-conn-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* connstr;
        const char* err;
    } cases[] = {
        {"", ""},
        {"this is not a connection string", ""},
        {"Provider=Oracle;Data Source=x", "Oracle"},
        {"Provider=SQLite;Data Source=no/such/folder/pos.db", "pos.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connstr);
        // Each case rewrites the ini with only a SETTINGS section holding CONNSTR.
        std::ofstream(dir / "Servinek.ini", std::ios::binary)
            << "[SETTINGS]\r\nCONNSTR=" << c.connstr << "\r\n";
        const CmdRun r = Deskctl({"proc", dir.string(), "SP_SUBE_MAIN_LIST;1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err, ::testing::HasSubstr(c.err));
        EXPECT_NE(r.err, "deskctl: \n");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace od
