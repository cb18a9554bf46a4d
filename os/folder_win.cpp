// Program folder from the path of the running executable.
#include <windows.h>

#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

std::filesystem::path ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::filesystem::current_path();
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);  // a long path was cut short
    }
}

// Read wide: a folder name with Turkish letters survives whatever the ANSI code page is.
std::wstring Environment(const char* utf8Name) {
    const std::wstring name = Widen(utf8Name);
    const DWORD n = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    value.resize(::GetEnvironmentVariableW(name.c_str(), value.data(), n));
    return value;
}

}  // namespace

std::unique_ptr<IProgramFolder> MakeSystemProgramFolder() {
    const std::wstring home = Environment(kProgramFolderEnv);
    if (!home.empty()) return std::make_unique<FixedProgramFolder>(home);
    return std::make_unique<FixedProgramFolder>(ExecutableFolder());
}

}  // namespace od
