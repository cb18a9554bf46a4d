// Installed printers as the print spooler lists them: local queues and connected ones.
#include <windows.h>

#include <winspool.h>

#include <fstream>
#include <iterator>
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

    std::string DefaultPrinter() override {
        DWORD chars = 0;
        ::GetDefaultPrinterW(nullptr, &chars);
        if (chars == 0) return {};
        std::wstring name(chars, L'\0');
        if (!::GetDefaultPrinterW(name.data(), &chars)) return {};
        name.resize(chars > 0 ? chars - 1 : 0);
        return Narrow(name.c_str());
    }

    // The PDF goes to the spooler as it is (RAW): printers that take PDF themselves print it;
    // others need a driver that converts.
    PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf, const std::string& title,
                             int copies) override {
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return {false, 0, "yazdırma dosyası okunamadı: " + pdf.string()};
        std::wstring wname = Widen(printer);
        HANDLE h = nullptr;
        if (!::OpenPrinterW(wname.data(), &h, nullptr)) return {false, 0, "yazıcı açılamadı: " + printer};
        std::wstring wtitle = Widen(title);
        wchar_t raw[] = L"RAW";
        DOC_INFO_1W doc{wtitle.data(), nullptr, raw};
        int job = 0;
        bool ok = true;
        for (int i = 0; ok && i < (copies < 1 ? 1 : copies); ++i) {
            job = static_cast<int>(::StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)));
            ok = job > 0 && ::StartPagePrinter(h);
            DWORD written = 0;
            ok = ok && ::WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
                 written == bytes.size();
            if (job > 0) {
                ::EndPagePrinter(h);
                ::EndDocPrinter(h);
            }
        }
        ::ClosePrinter(h);
        if (!ok) return {false, 0, "yazıcı işi almadı: " + printer + " (hata " + std::to_string(::GetLastError()) + ")"};
        return {true, job, {}};
    }
};

}  // namespace

std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<WinPrinters>();
}

}  // namespace od
