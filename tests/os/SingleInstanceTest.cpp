/*
 * Checks the single-instance marker. Acquire returns a holder and clears running when it gets the
 * marker, and returns null and sets running when another holder has it, in this process or in
 * another. The marker is a lock file, orderdesk- plus the sanitised name plus .lock, in
 * XDG_RUNTIME_DIR, or in /tmp with the user id added when that variable is unset. A folder that
 * cannot hold the file makes Acquire throw, with running still cleared.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include "OsTestSupport.h"
#include "os/Platform.h"

extern char** environ;

namespace od {
namespace {

namespace fs = std::filesystem;

// Each test gets its own runtime folder. runtime_ is declared before env_ because env_ reads its
// path; teardown runs in reverse order, so the variable is put back before the folder is removed.
class SingleInstanceTest : public ::testing::Test {
protected:
    test::TempDir runtime_;
    test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
    std::unique_ptr<ISingleInstance> instance_ = MakeSystemSingleInstance();
    const std::string name_ = "B36B0C7A-FF8D-46CB-93D6-B2623AB54BFB";
};

TEST_F(SingleInstanceTest, SecondHolderIsToldAnotherCopyRunsUntilTheFirstLetsGo) {
    bool running = true;
    auto first = instance_->Acquire(name_, running);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(running);

    // A second ISingleInstance in the same process is refused too, so the marker is not tied to
    // one object.
    auto second = MakeSystemSingleInstance()->Acquire(name_, running);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(running);

    first.reset();
    auto third = instance_->Acquire(name_, running);
    EXPECT_NE(third, nullptr);
    EXPECT_FALSE(running);
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheMarker) {
    bool running = true;
    auto held = instance_->Acquire(name_, running);
    ASSERT_NE(held, nullptr);

    // Exit code of a forked copy asking for the marker: 0 refused, 1 got it, 2 error.
    auto otherCopy = [&] {
        // The forked copy's own Acquire is the one under test. It leaves with _exit so no exit
        // handlers or destructors of this process run in the copy; -1 means it did not exit
        // normally.
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 2;
            try {
                bool r = false;
                auto lock = MakeSystemSingleInstance()->Acquire(name_, r);
                code = r ? 0 : 1;
            } catch (...) {
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(otherCopy(), 0);
    held.reset();
    EXPECT_EQ(otherCopy(), 1);
}

// A program the desk starts (the POS) must not keep the marker alive after the desk is gone.
TEST_F(SingleInstanceTest, ProgramsStartedWhileHoldingDoNotInheritTheMarker) {
    bool running = true;
    auto held = instance_->Acquire(name_, running);
    ASSERT_NE(held, nullptr);
    std::string a0 = "sleep", seconds = "30";
    char* argv[] = {a0.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    // sleep is started while the marker is held and runs until the kill below, so the new Acquire
    // can only succeed if sleep did not carry the marker over.
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);

    held.reset();
    auto again = instance_->Acquire(name_, running);
    EXPECT_NE(again, nullptr);
    EXPECT_FALSE(running);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST_F(SingleInstanceTest, MarkerNamesStayInsideTheRuntimeFolder) {
    // Dots, slashes, backslashes, spaces and non-ASCII bytes each become _. In ../../etc/passwd,
    // the two dots and the slash, twice over, give six underscores. In Global\Desk Ç, the
    // backslash, the space and the two UTF-8 bytes of Ç give four.
    struct Case {
        const char* name;
        const char* file;
    } const cases[] = {
        {"B36B0C7A-FF8D-46CB-93D6-B2623AB54BFB", "orderdesk-B36B0C7A-FF8D-46CB-93D6-B2623AB54BFB.lock"},
        {"../../etc/passwd", "orderdesk-______etc_passwd.lock"},
        {"Global\\Desk Ç", "orderdesk-Global_Desk___.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool running = true;
        auto lock = instance_->Acquire(c.name, running);
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(fs::exists(runtime_.path() / c.file));
    }
}

TEST_F(SingleInstanceTest, FallsBackToTmpWithTheUserInTheName) {
    test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const std::string name = "od-test-" + std::to_string(::getpid());
    bool running = true;
    auto lock = instance_->Acquire(name, running);
    ASSERT_NE(lock, nullptr);
    const fs::path file =
        fs::path("/tmp") / ("orderdesk-" + std::to_string(::getuid()) + "-" + name + ".lock");
    EXPECT_TRUE(fs::exists(file));
    // /tmp is not the test's temporary folder, so the lock is released and its file removed by
    // hand.
    lock.reset();
    fs::remove(file);
}

TEST_F(SingleInstanceTest, ThrowsWhenTheMarkerCannotBeCreated) {
    test::ScopedEnv missing("XDG_RUNTIME_DIR", (runtime_.path() / "no" / "such" / "folder").string());
    bool running = true;
    // The named folder does not exist, so the lock file cannot be made.
    EXPECT_THROW(instance_->Acquire(name_, running), std::system_error);
    EXPECT_FALSE(running);
}

}  // namespace
}  // namespace od
