// Installed printers as CUPS lists them, and their queues and jobs as CUPS follows them.
#include <cups/cups.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "os/PdfPage.h"
#include "os/Platform.h"

namespace od {
namespace {

// Without a reachable server the list is empty; these bounds keep a dead or slow server
// (a remote CUPS_SERVER, say) from holding up the settings windows.
constexpr int kConnectTimeoutMs = 3000;
// Seconds, as a double, because httpSetTimeout takes that form. Connect applies it to each new
// connection.
constexpr double kReplyTimeoutSeconds = 10.0;

// Deleter that makes every early return close the connection.
struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};

// "Custom.80x25.4mm": the ticket's own paper; CUPS then has nothing to turn or shrink.
std::string CustomMedia(const PdfPageSize& page) {
    // With %.4g, 80 and 25.4 give the text shown above, and a width of 57.123 becomes 57.12. The
    // 64-byte buffer bounds the result.
    char text[64];
    std::snprintf(text, sizeof text, "Custom.%.4gx%.4gmm", page.widthMm, page.heightMm);
    return text;
}

// Frees the list that cupsGetDests2 filled, on every return path.
struct DestList {
    int count = 0;
    cups_dest_t* dests = nullptr;
    ~DestList() { cupsFreeDests(count, dests); }
};

// Each call opens a fresh connection and closes it before returning. Nothing is kept between
// calls.
class CupsPrinters final : public IPrinters {
public:
    // Returns an empty list when no server answers. Destinations without a name are skipped, and
    // instances are written as name/instance.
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

    // cupsGetDest with no name picks the default destination in the list. It is spelled as
    // InstalledPrinters spells it, so the result matches one of its entries. An empty string means
    // there is no default.
    std::string DefaultPrinter() override {
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http) return {};
        DestList list;
        list.count = cupsGetDests2(http.get(), &list.dests);
        const cups_dest_t* d = cupsGetDest(nullptr, nullptr, list.count, list.dests);
        if (!d || !d->name) return {};
        return d->instance ? std::string(d->name) + "/" + d->instance : std::string(d->name);
    }

    // Returns success, the job id and an error text. A copy count below 1 prints once.
    PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf,
                             const std::string& title, int copies) override {
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http)
            return {false, 0, std::string("yazdırma servisine bağlanılamadı: ") + cupsLastErrorString()};
        // "name/instance" as InstalledPrinters lists it; the queue is the name.
        const std::string queue = printer.substr(0, printer.find('/'));
        int numOptions = 0;
        cups_option_t* options = nullptr;
        // Each cupsAddOption grows the array. It is freed right after the print call, whether or
        // not the job was taken.
        numOptions =
            cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), numOptions, &options);
        numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
        // A ticket wider than it is long would otherwise be turned to fit the queue's paper
        // and shrunk: say its size, upright, at 100 %.
        if (const auto page = FirstPdfPageSize(pdf)) {
            // When the page size cannot be read, none of these four options is sent and the
            // queue's defaults apply.
            numOptions = cupsAddOption("media", CustomMedia(*page).c_str(), numOptions, &options);
            // In IPP, 3 is the portrait value of orientation-requested, the upright paper of the
            // comment above.
            numOptions = cupsAddOption("orientation-requested", "3", numOptions, &options);
            numOptions = cupsAddOption("print-scaling", "none", numOptions, &options);
            numOptions = cupsAddOption("fit-to-page", "false", numOptions, &options);
        }
        const int job =
            cupsPrintFile2(http.get(), queue.c_str(), pdf.c_str(), title.c_str(), numOptions, options);
        cupsFreeOptions(numOptions, options);
        // A job id of zero or less means the server refused the job. cupsLastErrorString carries
        // its reason.
        if (job <= 0) return {false, 0, cupsLastErrorString()};
        return {true, job, {}};
    }

    // Leaves the status at its defaults when no server answers or the queue is not among the
    // destinations. The name is cut at the slash, as in PrintFile.
    PrinterStatus QueryPrinter(const std::string& printer) override {
        PrinterStatus status;
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http) return status;
        const std::string queue = printer.substr(0, printer.find('/'));
        DestList list;
        list.count = cupsGetDests2(http.get(), &list.dests);
        const cups_dest_t* d = cupsGetDest(queue.c_str(), nullptr, list.count, list.dests);
        if (!d) return status;
        status.installed = true;
        const char* state = cupsGetOption("printer-state", d->num_options, d->options);
        // printer-state 5 maps to Stopped and 4 to Processing. Any other value maps to Idle, and a
        // missing option to Unknown.
        status.state = !state                      ? PrinterQueueState::Unknown
                       : std::string(state) == "5" ? PrinterQueueState::Stopped
                       : std::string(state) == "4" ? PrinterQueueState::Processing
                                                   : PrinterQueueState::Idle;
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
        // Only an explicit false marks the queue as refusing jobs. A missing option counts as
        // accepting.
        status.accepting = !accepting || std::string(accepting) != "false";
        if (const char* reasons = cupsGetOption("printer-state-reasons", d->num_options, d->options)) {
            // media-empty,cover-open becomes two reasons. Empty pieces and none are dropped.
            std::stringstream in(reasons);
            for (std::string r; std::getline(in, r, ',');)
                if (!r.empty() && r != "none") status.reasons.push_back(r);
        }
        return status;
    }

    // The printer's status comes first, over a connection of its own. A job id of 0 or less
    // returns only that. The job state stays at its default when there is no reply or no job-state
    // attribute.
    PrintJobStatus QueryJob(const std::string& printer, int jobId) override {
        PrintJobStatus status;
        status.printer = QueryPrinter(printer);
        std::unique_ptr<http_t, HttpCloser> http(Connect());
        if (!http || jobId <= 0) return status;
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        // The URI for job 17 ends in /jobs/17. It is sent over the connection to the configured
        // server.
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/jobs/%d", jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "job-state");
        // cupsDoRequest frees the request itself, so only the response is deleted below.
        ipp_t* response = cupsDoRequest(http.get(), request, "/");
        if (!response) return status;
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            // A value outside these cases leaves the state as it was.
            switch (static_cast<ipp_jstate_t>(ippGetInteger(a, 0))) {
                case IPP_JSTATE_PENDING:
                    status.state = PrintJobState::Pending;
                    break;
                case IPP_JSTATE_HELD:
                    status.state = PrintJobState::Held;
                    break;
                case IPP_JSTATE_PROCESSING:
                    status.state = PrintJobState::Processing;
                    break;
                case IPP_JSTATE_STOPPED:
                    status.state = PrintJobState::Stopped;
                    break;
                case IPP_JSTATE_CANCELED:
                    status.state = PrintJobState::Canceled;
                    break;
                case IPP_JSTATE_ABORTED:
                    status.state = PrintJobState::Aborted;
                    break;
                case IPP_JSTATE_COMPLETED:
                    status.state = PrintJobState::Completed;
                    break;
            }
        }
        ippDelete(response);
        return status;
    }

private:
    // Server and encryption come from the CUPS client settings, and the connection is blocking.
    // Returns nullptr when no connection is made within the connect bound.
    static http_t* Connect() {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    kConnectTimeoutMs, nullptr);
        if (http) httpSetTimeout(http, kReplyTimeoutSeconds, nullptr, nullptr);
        return http;
    }
};

}  // namespace

// Factory for the CUPS-backed printer list.
std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<CupsPrinters>();
}

}  // namespace od
