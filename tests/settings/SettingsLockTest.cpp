// Writers of one settings file in several processes at once, and a writer meeting another
// program's lock: no write may be lost, and the file keeps its encoding and line ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "os/FileLock.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ReadBytes;
using test::TempFolder;

constexpr int kProcesses = 20;
constexpr int kKeysEach = 50;

// Half the writers add to a section the file has, half to one the first of them creates.
std::string SectionOf(int process) {
    return process % 2 == 0 ? "SETTINGS" : "YUK";
}
std::string KeyOf(int process, int key) {
    return "P" + std::to_string(process) + "_K" + std::to_string(key);
}
// Turkish letters, so a value that lost its code page shows.
std::string ValueOf(int process, int key) {
    return "değer ĞÜŞİÖÇ ı " + std::to_string(process) + "-" + std::to_string(key);
}

// The file's text as UTF-8, without its byte-order mark.
std::string DecodedText(const std::string& bytes, TextEncoding encoding, bool bom) {
    const std::size_t skip = !bom ? 0 : encoding == TextEncoding::Utf16Le ? 2 : 3;
    const auto text = TryDecodeText(std::string_view(bytes).substr(skip), encoding);
    return text.value_or("<not text>");
}

struct StressCase {
    const char* name;
    const char* fixture;
    TextEncoding encoding;
    bool bom;
};
void PrintTo(const StressCase& c, std::ostream* os) {
    *os << c.name;
}

class ConcurrentWritersTest : public testing::TestWithParam<StressCase> {};

TEST_P(ConcurrentWritersTest, EveryWriteOfEveryProcessIsKept) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path file = dir / "Servinek.ini";
    fs::copy_file(Fixture(c.fixture), file);
    const std::string original = ReadBytes(file);

    // Every child blocks on the pipe until the parent closes it, so all start together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char ignored;
            while (::read(gate[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            SettingsStore store(dir.Path(), dir / "dev");
            // Twenty writers take turns without any order among them; on a busy machine one may
            // wait far longer than the program's 10 s. What counts here is that no write is lost.
            store.SetLockWait(std::chrono::minutes(10));
            int failed = 0;
            for (int k = 0; k < kKeysEach; ++k) {
                try {
                    store.Write(SectionOf(p), KeyOf(p, k), ValueOf(p, k));
                } catch (const std::exception& e) {
                    std::cerr << "process " << p << ": " << e.what() << "\n";
                    ++failed;
                }
            }
            ::_exit(failed);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    const auto start = std::chrono::steady_clock::now();
    ::close(gate[1]);

    int refused = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "a writer died";
        refused += WEXITSTATUS(status);
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    const IniFile after = IniFile::Load(file);
    int lost = 0;
    std::string expectedText = DecodedText(original, c.encoding, c.bom) + "[YUK]\r\n";
    std::string text = DecodedText(ReadBytes(file), c.encoding, c.bom);
    for (int p = 0; p < kProcesses; ++p) {
        for (int k = 0; k < kKeysEach; ++k) {
            if (after.Get(SectionOf(p), KeyOf(p, k)) != ValueOf(p, k)) ++lost;
            // Taking out the added lines must leave the file as it was, byte for byte.
            const std::string line = KeyOf(p, k) + "=" + ValueOf(p, k) + "\r\n";
            const auto at = text.find("\n" + line);
            if (at != std::string::npos) text.erase(at + 1, line.size());
        }
    }
    std::cout << "[ settings lock ] " << c.name << ": " << kProcesses << " processes, "
              << kProcesses * kKeysEach << " writes, " << lost << " lost, " << refused << " refused, "
              << took.count() << " ms\n";

    EXPECT_EQ(lost, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(after.Encoding(), c.encoding);
    EXPECT_EQ(after.HasBom(), c.bom);
    EXPECT_EQ(text, expectedText);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.Path()), {}).size(), 2u)
        << "only the settings file and its lock file remain";
}

INSTANTIATE_TEST_SUITE_P(
    PosFiles, ConcurrentWritersTest,
    testing::Values(StressCase{"Cp1254Crlf", "pos_cp1254_crlf.ini", TextEncoding::Windows1254, false},
                    StressCase{"Utf16LeBom", "pos_utf16le_bom.ini", TextEncoding::Utf16Le, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program holding the lock, as the POS or a second desk would while it rewrites the file.
struct HeldLockCase {
    const char* name;
    bool released;  // the holder lets go while the write waits; otherwise it holds on past the wait
    std::chrono::milliseconds wait;
    bool written;
};
void PrintTo(const HeldLockCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldLockTest : public testing::TestWithParam<HeldLockCase> {};

TEST_P(HeldLockTest, WriteWaitsForTheHolderOrFailsWithoutTouchingTheFile) {
    const auto& c = GetParam();
    TempFolder dir;
    const fs::path file = dir / "Servinek.ini";
    fs::copy_file(Fixture("pos_cp1254_crlf.ini"), file);
    const std::string before = ReadBytes(file);
    SettingsStore store(dir.Path(), dir / "dev");
    store.SetLockWait(c.wait);

    auto held = LockFileExclusive(SettingsLockFile(file), std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    std::atomic<bool> released = false;
    std::thread holder;
    if (c.released) {
        holder = std::thread([&] {
            // A moment for the write to start waiting; a write that starts later still passes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            released = true;
            held.reset();
        });
    }
    std::optional<std::string> error;
    try {
        store.Write("SETTINGS", "USERCODE", "9");
    } catch (const SettingsError& e) {
        error = e.what();
    }
    const bool writtenAfterRelease = released;
    if (holder.joinable()) holder.join();
    held.reset();

    if (c.written) {
        EXPECT_FALSE(error) << *error;
        EXPECT_TRUE(writtenAfterRelease) << "the write did not wait for the holder";
        EXPECT_EQ(store.Read("SETTINGS", "USERCODE"), "9");
    } else {
        ASSERT_TRUE(error) << "write succeeded while another program held the lock";
        EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
        EXPECT_NE(error->find("kilidinde"), std::string::npos) << *error;
        EXPECT_EQ(ReadBytes(file), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OtherHolder, HeldLockTest,
    testing::Values(HeldLockCase{"ReleasedWithinTheWait", true, std::chrono::minutes(10), true},
                    HeldLockCase{"HeldPastTheWait", false, std::chrono::milliseconds(150), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLockTest, HolderThatDiesLeavesNoLockBehind) {
    TempFolder dir;
    const fs::path file = dir / "Servinek.ini";
    fs::copy_file(Fixture("pos_cp1254_crlf.ini"), file);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const auto lock = LockFileExclusive(SettingsLockFile(file), std::chrono::milliseconds(0));
        const char ok = lock ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    SettingsStore store(dir.Path(), dir / "dev");
    store.SetLockWait(std::chrono::milliseconds(100));
    store.Write("SETTINGS", "USERCODE", "9");
    EXPECT_EQ(store.Read("SETTINGS", "USERCODE"), "9");
}

}  // namespace
}  // namespace od
