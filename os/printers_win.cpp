// Installed printers as the print spooler lists them: local queues and connected ones.
#include <windows.h>

#include <winspool.h>

#include <memory>

#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

class WinPrinters final : public IPrinters {
public:
    std::vector<std::string> InstalledPrinters() override {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD bytes = 0, count = 0;
        ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &bytes, &count);
        if (bytes == 0) return {};
        std::vector<BYTE> buffer(bytes);
        if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), bytes, &bytes, &count)) return {};
        const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        std::vector<std::string> names;
        for (DWORD i = 0; i < count; ++i)
            if (info[i].pPrinterName) names.push_back(Narrow(info[i].pPrinterName));
        return names;
    }
};

}  // namespace

std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<WinPrinters>();
}

}  // namespace od
