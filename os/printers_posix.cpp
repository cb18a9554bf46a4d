// Installed printers as CUPS lists them.
#include <cups/cups.h>

#include <cstdio>
#include <memory>

#include "os/PdfPage.h"
#include "os/Platform.h"

namespace od {
namespace {

// Without a reachable server the list is empty; these bounds keep a dead or slow server
// (a remote CUPS_SERVER, say) from holding up the settings windows.
constexpr int kConnectTimeoutMs = 3000;
constexpr double kReplyTimeoutSeconds = 10.0;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};

// "Custom.80x25.4mm": the ticket's own paper; CUPS then has nothing to turn or shrink.
std::string CustomMedia(const PdfPageSize& page) {
    char text[64];
    std::snprintf(text, sizeof text, "Custom.%.4gx%.4gmm", page.widthMm, page.heightMm);
    return text;
}

struct DestList {
    int count = 0;
    cups_dest_t* dests = nullptr;
    ~DestList() { cupsFreeDests(count, dests); }
};

class CupsPrinters final : public IPrinters {
public:
    std::vector<std::string> InstalledPrinters() override {
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http) return {};

        DestList list;
        list.count = cupsGetDests2(http.get(), &list.dests);
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(list.count));
        for (int i = 0; i < list.count; ++i) {
            const cups_dest_t& d = list.dests[i];
            if (!d.name) continue;
            // The same spelling lp -d takes, so a stored name prints again.
            names.push_back(d.instance ? std::string(d.name) + "/" + d.instance : std::string(d.name));
        }
        return names;
    }

    std::string DefaultPrinter() override {
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http) return {};
        DestList list;
        list.count = cupsGetDests2(http.get(), &list.dests);
        const cups_dest_t* d = cupsGetDest(nullptr, nullptr, list.count, list.dests);
        if (!d || !d->name) return {};
        return d->instance ? std::string(d->name) + "/" + d->instance : std::string(d->name);
    }

    PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf, const std::string& title,
                             int copies) override {
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http) return {false, 0, std::string("yazdırma servisine bağlanılamadı: ") + cupsLastErrorString()};
        // "name/instance" as InstalledPrinters lists it; the queue is the name.
        const std::string queue = printer.substr(0, printer.find('/'));
        int numOptions = 0;
        cups_option_t* options = nullptr;
        numOptions = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), numOptions, &options);
        numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
        // A ticket wider than it is long would otherwise be turned to fit the queue's paper
        // and shrunk: say its size, upright, at 100 %.
        if (const auto page = FirstPdfPageSize(pdf)) {
            numOptions = cupsAddOption("media", CustomMedia(*page).c_str(), numOptions, &options);
            numOptions = cupsAddOption("orientation-requested", "3", numOptions, &options);
            numOptions = cupsAddOption("print-scaling", "none", numOptions, &options);
            numOptions = cupsAddOption("fit-to-page", "false", numOptions, &options);
        }
        const int job =
            cupsPrintFile2(http.get(), queue.c_str(), pdf.c_str(), title.c_str(), numOptions, options);
        cupsFreeOptions(numOptions, options);
        if (job <= 0) return {false, 0, cupsLastErrorString()};
        return {true, job, {}};
    }

private:
    static http_t* Connect() {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    kConnectTimeoutMs, nullptr);
        if (http) httpSetTimeout(http, kReplyTimeoutSeconds, nullptr, nullptr);
        return http;
    }
};

}  // namespace

std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<CupsPrinters>();
}

}  // namespace od
