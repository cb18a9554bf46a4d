// Installed printers as CUPS lists them.
#include <cups/cups.h>

#include <memory>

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

struct DestList {
    int count = 0;
    cups_dest_t* dests = nullptr;
    ~DestList() { cupsFreeDests(count, dests); }
};

class CupsPrinters final : public IPrinters {
public:
    std::vector<std::string> InstalledPrinters() override {
        std::unique_ptr<http_t, HttpCloser> http(httpConnect2(
            cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
        if (!http) return {};
        httpSetTimeout(http.get(), kReplyTimeoutSeconds, nullptr, nullptr);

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
};

}  // namespace

std::unique_ptr<IPrinters> MakeSystemPrinters() {
    return std::make_unique<CupsPrinters>();
}

}  // namespace od
