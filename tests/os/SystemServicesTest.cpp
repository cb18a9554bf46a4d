// Program folder and printer list of the running system.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>

#include "OsTestSupport.h"
#include "os/Platform.h"

namespace od {
namespace {

TEST(ProgramFolderTest, IsTheExecutablesFolderUnlessTheEnvironmentNamesOne) {
    const auto exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    struct Case {
        const char* name;
        std::optional<std::string> env;
        std::filesystem::path folder;
    } const cases[] = {
        {"unset", std::nullopt, exeFolder},
        {"empty", std::string(), exeFolder},
        {"set", std::string("/srv/orderdesk"), "/srv/orderdesk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv env(kProgramFolderEnv, c.env);
        EXPECT_EQ(MakeSystemProgramFolder()->Folder(), c.folder);
    }
}

// Build machines run no print server; the list must then come back empty and at once rather
// than hold up a settings window.
TEST(PrintersTest, AnswersPromptlyWithOrWithoutAPrintServer) {
    for (const char* server : {static_cast<const char*>(nullptr), "/nonexistent/cups.sock"}) {
        SCOPED_TRACE(server ? server : "default server");
        std::optional<test::ScopedEnv> env;
        if (server) env.emplace("CUPS_SERVER", server);
        cupsSetServer(nullptr);  // CUPS keeps the server it read first; make it read again
        const auto start = std::chrono::steady_clock::now();
        const auto printers = MakeSystemPrinters()->InstalledPrinters();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        for (const auto& p : printers) EXPECT_FALSE(p.empty());
        if (server) {
            EXPECT_TRUE(printers.empty());
        }
    }
    cupsSetServer(nullptr);
}

}  // namespace
}  // namespace od
