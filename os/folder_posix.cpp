// Program folder from the kernel's link to the running executable.
#include <cstdlib>
#include <system_error>

#include "os/Platform.h"

namespace od {
namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc (a locked-down container) the working folder is the best remaining guess.
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace

std::unique_ptr<IProgramFolder> MakeSystemProgramFolder() {
    const char* home = std::getenv(kProgramFolderEnv);
    if (home && *home) return std::make_unique<FixedProgramFolder>(home);
    return std::make_unique<FixedProgramFolder>(ExecutableFolder());
}

}  // namespace od
