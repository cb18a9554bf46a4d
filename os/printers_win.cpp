// Installed printers as the print spooler lists them: local queues and connected ones.
#include <windows.h>

#include <winspool.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "os/PdfPage.h"
#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

// The printer's own settings with the ticket's paper, upright, at 100 %; empty when the
// driver does not give its settings (the job then goes with the printer's defaults).
std::vector<BYTE> TicketDevMode(std::wstring& printer, const PdfPageSize& page) {
    HANDLE h = nullptr;
    if (!::OpenPrinterW(printer.data(), &h, nullptr)) return {};
    std::vector<BYTE> buffer;
    const LONG bytes = ::DocumentPropertiesW(nullptr, h, printer.data(), nullptr, nullptr, 0);
    if (bytes > 0) {
        buffer.resize(static_cast<std::size_t>(bytes));
        auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
        if (::DocumentPropertiesW(nullptr, h, printer.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
            dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_SCALE;
            dm->dmPaperSize = DMPAPER_USER;
            dm->dmPaperWidth = static_cast<short>(std::lround(page.widthMm * 10));  // tenths of a mm
            dm->dmPaperLength = static_cast<short>(std::lround(page.heightMm * 10));
            dm->dmOrientation = DMORIENT_PORTRAIT;
            dm->dmScale = 100;
            // The driver settles what it can do of it.
            if (::DocumentPropertiesW(nullptr, h, printer.data(), dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER) !=
                IDOK)
                buffer.clear();
        } else {
            buffer.clear();
        }
    }
    ::ClosePrinter(h);
    return buffer;
}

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
        // The job takes the ticket's paper from the handle's defaults.
        const auto page = FirstPdfPageSize(std::string_view(bytes));
        std::vector<BYTE> devMode = page ? TicketDevMode(wname, *page) : std::vector<BYTE>();
        PRINTER_DEFAULTSW defaults{nullptr,
                                   devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode.data()),
                                   PRINTER_ACCESS_USE};
        HANDLE h = nullptr;
        if (!::OpenPrinterW(wname.data(), &h, &defaults)) return {false, 0, "yazıcı açılamadı: " + printer};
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
