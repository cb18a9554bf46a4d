#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "OsTestSupport.h"
#include "os/Platform.h"

extern char** environ;

namespace od {
namespace {

// A child process killed and reaped when the test ends, however it ends.
class Child {
public:
    // A pid of 0 or less, as SpawnSleepAs gives on failure, is left alone by the destructor.
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ProcessId pid() const { return static_cast<ProcessId>(pid_); }

private:
    pid_t pid_;
};

// Runs sleep under another argv[0], the way Wine shows a Windows program in the process table.
pid_t SpawnSleepAs(const std::string& argv0) {
    std::string a0 = argv0, seconds = "30";
    char* argv[] = {a0.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    // /bin/sleep is the program run while argv[0] carries the given name, so the entry's name and
    // path can be told apart.
    if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

const ProcessEntry* FindPid(const std::vector<ProcessEntry>& list, ProcessId pid) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const ProcessEntry& e) { return e.pid == pid; });
    return it == list.end() ? nullptr : &*it;
}

TEST(ProcessSnapshotTest, ListsThisProcessWithItsExecutable) {
    const auto list = MakeSystemProcessApi()->Snapshot();
    const ProcessEntry* self = FindPid(list, static_cast<ProcessId>(::getpid()));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->exeName, "os_tests");
    EXPECT_EQ(self->fullPath, std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(ProcessSnapshotTest, IsInAscendingPidOrderWithoutDuplicates) {
    const auto list = MakeSystemProcessApi()->Snapshot();
    ASSERT_FALSE(list.empty());
    // adjacent_find with >= finds the first pair that is not strictly rising; finding none means
    // ascending order with no repeated pid.
    EXPECT_TRUE(
        std::adjacent_find(list.begin(), list.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
            return a.pid >= b.pid;
        }) == list.end());
}

TEST(ProcessSnapshotTest, NamesAProcessByTheFileNameOfItsArgv0) {
    struct Case {
        const char* argv0;
        const char* exeName;
    } const cases[] = {
        {"C:\\POS\\Servinek.exe", "Servinek.exe"},
        {"/opt/kelmora/Servinek.exe", "Servinek.exe"},
        {"Servinek.exe", "Servinek.exe"},
        {"Z:\\opt/mixed\\Servinek.exe", "Servinek.exe"},
    };
    // /bin/sleep may be a link, and the entry is expected to hold the resolved path.
    const auto sleepPath = std::filesystem::canonical("/bin/sleep").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        Child child(SpawnSleepAs(c.argv0));
        ASSERT_GT(child.pid(), 0u);
        // posix_spawn returns while the kernel may still be laying out the new argv.
        ASSERT_TRUE(test::WaitUntil([&] {
            std::string argv0;
            std::getline(std::ifstream("/proc/" + std::to_string(child.pid()) + "/cmdline"), argv0, '\0');
            return !argv0.empty();
        }));
        const auto list = MakeSystemProcessApi()->Snapshot();
        const ProcessEntry* e = FindPid(list, child.pid());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->exeName, c.exeName);
        EXPECT_EQ(e->fullPath, sleepPath);
    }
}

// A zombie has no command line and no executable left; its kernel name still identifies it.
TEST(ProcessSnapshotTest, FallsBackToTheKernelNameWhenThereIsNoCommandLine) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child renames itself for the kernel and exits at once. It stays a zombie because the
    // parent does not reap it until Child's destructor.
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "od-zombie", 0, 0, 0);
        ::_exit(0);
    }
    // Taken before the wait, so the child is reaped even if the wait below fails.
    Child child(pid);
    const auto stat = "/proc/" + std::to_string(pid) + "/stat";
    // The state letter follows the closing parenthesis of the name in /proc/<pid>/stat; Z means
    // exited and not yet reaped.
    ASSERT_TRUE(test::WaitUntil([&] {
        std::string line;
        std::getline(std::ifstream(stat), line);
        return line.find(") Z ") != std::string::npos;
    }));

    const auto list = MakeSystemProcessApi()->Snapshot();
    const ProcessEntry* e = FindPid(list, child.pid());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->exeName, "od-zombie");
    EXPECT_EQ(e->fullPath, "");
}

}  // namespace
}  // namespace od
