// Installed printers as the print spooler lists them: local queues and connected ones.
#include <windows.h>

#include <winspool.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "os/PdfPage.h"
#include "os/Platform.h"
#include "os/WinText.h"

namespace od {
namespace {

// The printer's own settings with the ticket's paper, upright, at 100 %; empty when the
// driver does not give its settings (the job then goes with the printer's defaults).
std::vector<BYTE> TicketDevMode(std::wstring& printer, const PdfPageSize& page) {
    // First asks the driver how large its settings are, then fetches the current settings,
    // overrides the paper fields, and hands them back for the driver to adjust. The printer handle
    // is closed on every path past OpenPrinterW.
    HANDLE h = nullptr;
    // The name is taken as a mutable wstring because these calls want a non-const pointer.
    if (!::OpenPrinterW(printer.data(), &h, nullptr)) return {};
    std::vector<BYTE> buffer;
    // With no buffers and mode 0, the call returns the full size, including the driver's own bytes
    // after the public DEVMODE. That is why the buffer is sized from this call rather than from
    // sizeof.
    const LONG bytes = ::DocumentPropertiesW(nullptr, h, printer.data(), nullptr, nullptr, 0);
    if (bytes > 0) {
        buffer.resize(static_cast<std::size_t>(bytes));
        auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
        if (::DocumentPropertiesW(nullptr, h, printer.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
            // The driver reads only the members whose bits are set in dmFields.
            dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_SCALE;
            dm->dmPaperSize = DMPAPER_USER;
            // 80 mm becomes 800, and 25.4 mm becomes 254.
            dm->dmPaperWidth = static_cast<short>(std::lround(page.widthMm * 10));  // tenths of a mm
            dm->dmPaperLength = static_cast<short>(std::lround(page.heightMm * 10));
            dm->dmOrientation = DMORIENT_PORTRAIT;
            dm->dmScale = 100;
            // The driver settles what it can do of it.
            if (::DocumentPropertiesW(nullptr, h, printer.data(), dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER) !=
                IDOK)
                buffer.clear();
        } else {
            // An empty buffer makes PrintFile open the printer with its own defaults.
            buffer.clear();
        }
    }
    ::ClosePrinter(h);
    return buffer;
}

class WinPrinters final : public IPrinters {
public:
    // Level 4 returns names only. The first call, without a buffer, only reports the size needed,
    // and the second fills count entries. Names are converted with Narrow.
    std::vector<std::string> InstalledPrinters() override {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD bytes = 0, count = 0;
        ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &bytes, &count);
        // Zero bytes means the spooler reported no printers or the size request failed. Either way
        // the list is empty.
        if (bytes == 0) return {};
        std::vector<BYTE> buffer(bytes);
        if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), bytes, &bytes, &count)) return {};
        const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        std::vector<std::string> names;
        for (DWORD i = 0; i < count; ++i)
            if (info[i].pPrinterName) names.push_back(Narrow(info[i].pPrinterName));
        return names;
    }

    // The first call reports the length, counting the terminating null. For a default printer
    // named Kasa, chars is 5, and the resize keeps 4. Returns an empty string when there is no
    // default.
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
    PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf,
                             const std::string& title, int copies) override {
        // Reads the whole file. A missing file and an empty one are both reported as unreadable.
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return {false, 0, "yazdırma dosyası okunamadı: " + pdf.string()};
        std::wstring wname = Widen(printer);
        // The job takes the ticket's paper from the handle's defaults.
        const auto page = FirstPdfPageSize(std::string_view(bytes));
        // The page size comes from the bytes already in memory. Without it, or without driver
        // settings, the printer's own defaults apply.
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
        // Each copy is its own spooler job, and the loop stops at the first failure. job holds the
        // id of the last job started.
        for (int i = 0; ok && i < (copies < 1 ? 1 : copies); ++i) {
            job = static_cast<int>(::StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)));
            // A page is started only inside a started job.
            ok = job > 0 && ::StartPagePrinter(h);
            DWORD written = 0;
            ok = ok &&
                 ::WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                &written) &&
                 written == bytes.size();
            // A job that started is always ended, even after a failed write, so no open job is
            // left on the handle.
            if (job > 0) {
                ::EndPagePrinter(h);
                ::EndDocPrinter(h);
            }
        }
        ::ClosePrinter(h);
        if (!ok)
            return {false, 0,
                    "yazıcı işi almadı: " + printer + " (hata " + std::to_string(::GetLastError()) + ")"};
        // With several copies, this is the id of the last copy's job.
        return {true, job, {}};
    }

    // Returns the default status when the printer cannot be opened. Otherwise StatusOf fills it.
    PrinterStatus QueryPrinter(const std::string& printer) override {
        PrinterStatus status;
        std::wstring wname = Widen(printer);
        HANDLE h = nullptr;
        if (!::OpenPrinterW(wname.data(), &h, nullptr)) return status;
        status = StatusOf(h);
        ::ClosePrinter(h);
        return status;
    }

    // The spooler forgets a job once it is printed (unless the queue keeps printed documents):
    // a job it no longer knows on a queue that exists is taken as done.
    PrintJobStatus QueryJob(const std::string& printer, int jobId) override {
        PrintJobStatus status;
        std::wstring wname = Widen(printer);
        HANDLE h = nullptr;
        if (!::OpenPrinterW(wname.data(), &h, nullptr)) return status;
        status.printer = StatusOf(h);
        DWORD bytes = 0;
        ::GetJobW(h, static_cast<DWORD>(jobId), 1, nullptr, 0, &bytes);
        if (bytes == 0) {
            // ERROR_INVALID_PARAMETER means the id is unknown on an existing queue, which is taken
            // as done. Any other error leaves the state at its default.
            if (::GetLastError() == ERROR_INVALID_PARAMETER) status.state = PrintJobState::Completed;
            ::ClosePrinter(h);
            return status;
        }
        std::vector<BYTE> buffer(bytes);
        if (::GetJobW(h, static_cast<DWORD>(jobId), 1, buffer.data(), bytes, &bytes)) {
            const DWORD s = reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status;
            // Earlier tests win. A job marked both printed and in error counts as Completed, and
            // one paused while offline counts as Held.
            status.state = (s & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))   ? PrintJobState::Completed
                           : (s & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) ? PrintJobState::Canceled
                           : (s & JOB_STATUS_PAUSED)                          ? PrintJobState::Held
                           : (s & (JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                                   JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION))
                               ? PrintJobState::Stopped
                           : (s & (JOB_STATUS_PRINTING | JOB_STATUS_SPOOLING)) ? PrintJobState::Processing
                                                                               : PrintJobState::Pending;
        }
        ::ClosePrinter(h);
        return status;
    }

private:
    // The spooler's status bits in the print system's reason words, so the desk words them once.
    static PrinterStatus StatusOf(HANDLE h) {
        // installed is true once a handle is open, even when the level 2 details below cannot be
        // read.
        PrinterStatus status;
        status.installed = true;
        DWORD bytes = 0;
        ::GetPrinterW(h, 2, nullptr, 0, &bytes);
        if (bytes == 0) return status;
        std::vector<BYTE> buffer(bytes);
        if (!::GetPrinterW(h, 2, buffer.data(), bytes, &bytes)) return status;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        const DWORD s = info->Status;
        // Two bits map to offline and two map to other, so a queue with both bits of a pair set
        // lists that word twice.
        const std::pair<DWORD, const char*> words[] = {
            {PRINTER_STATUS_PAUSED, "paused"},           {PRINTER_STATUS_PAPER_OUT, "media-empty"},
            {PRINTER_STATUS_PAPER_JAM, "media-jam"},     {PRINTER_STATUS_DOOR_OPEN, "cover-open"},
            {PRINTER_STATUS_OFFLINE, "offline"},         {PRINTER_STATUS_NOT_AVAILABLE, "offline"},
            {PRINTER_STATUS_TONER_LOW, "toner-low"},     {PRINTER_STATUS_NO_TONER, "toner-empty"},
            {PRINTER_STATUS_USER_INTERVENTION, "other"}, {PRINTER_STATUS_ERROR, "other"},
        };
        for (const auto& [bit, word] : words)
            if (s & bit) status.reasons.emplace_back(word);
        // Low toner is left out, so it adds a reason without stopping the queue. The remaining
        // bits go to Processing while printing and to Idle otherwise.
        const DWORD stopping = PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM |
                               PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_OFFLINE |
                               PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_NO_TONER |
                               PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_ERROR;
        status.state = (s & stopping)                  ? PrinterQueueState::Stopped
                       : (s & PRINTER_STATUS_PRINTING) ? PrinterQueueState::Processing
                                                       : PrinterQueueState::Idle;
        // The queue refuses jobs only when it is set to work offline.
        status.accepting = (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
        return status;
    }
};

}  // namespace

// Factory for the spooler-backed printer list.
std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<WinPrinters>();
}

}  // namespace od
