#pragma once
// One synchronous HTTP exchange, behind an interface so the platform clients can be
// pointed at any server; SystemHttpTransport is the real one.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace od {

class SettingsStore;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestData {
    std::string method;  // "GET", "POST", "PUT", "PATCH"
    std::string url;
    HttpHeaders headers;  // sent in this order, exactly these (no engine defaults)
    std::string body;     // sent whenever non-empty, GET included
};

struct HttpResponse {
    int status = 0;
    std::string statusText;  // reason phrase of the status line; empty when the server sent none
    HttpHeaders headers;
    std::string body;     // bytes as received
    std::string charset;  // from Content-Type; empty when none was declared
};

// No answer at all: connection refused, time-out, broken TLS, reply cut short, reply larger
// than the limit.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends one request and waits for the whole answer. Throws HttpError when no complete
// answer arrives; any status code is an answer.
class IHttpTransport {
public:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    virtual ~IHttpTransport() = default;
    virtual HttpResponse Send(const HttpRequestData& request) = 0;
    // Exchanges end (or do not start) once this moment has passed; nullopt: no such bound.
    // Set by the thread that uses the transport, between exchanges.
    virtual void SetDeadline(Deadline) {}
    // While set, the flag (true from any thread) ends the running exchange within a second and
    // refuses later ones: the user gave up waiting for it. Set like the deadline; null clears.
    using GiveUp = std::shared_ptr<const std::atomic<bool>>;
    virtual void SetGiveUp(GiveUp) {}
};

struct HttpTransportOptions {
    // Connecting (name resolution included) and each wait for data are bounded by this.
    std::chrono::milliseconds timeout{500'000};
    // PEM bundle to verify HTTPS servers against; empty = the system's store.
    std::filesystem::path caBundle;
    // The whole exchange, from connecting to the last byte of the reply.
    std::chrono::milliseconds totalTimeout{60'000};
    // Largest reply body accepted; a larger one ends the exchange.
    std::size_t maxReplyBytes = 8 * 1024 * 1024;
    // Set to true (from any thread) to end running exchanges within a second and refuse new
    // ones: the program is closing.
    std::shared_ptr<std::atomic<bool>> abort;

    // The defaults with another stall time-out (tests and tools on loopback).
    static HttpTransportOptions WithTimeout(std::chrono::milliseconds stall) {
        HttpTransportOptions o;
        o.timeout = stall;
        return o;
    }
};

// The system's HTTP engine: libcurl on Linux (one easy handle per request), WinHTTP on
// Windows (one session per request). Certificates are always verified. Both give the same
// status text, charset, redirects and error texts for the same exchange.
class SystemHttpTransport final : public IHttpTransport {
public:
    explicit SystemHttpTransport(HttpTransportOptions options = {});
    // Time-outs, reply size limit and CA bundle from the settings (SERVINEK/HTTPTIMEOUT and
    // SERVINEK/HTTPTOTALTIMEOUT seconds, SERVINEK/HTTPMAXREPLYMB megabytes, SERVINEK/CABUNDLE);
    // an unreadable or out-of-range value keeps the default.
    static HttpTransportOptions OptionsFromSettings(const SettingsStore& settings);
    HttpResponse Send(const HttpRequestData& request) override;
    void SetDeadline(Deadline deadline) override { deadline_ = deadline; }
    void SetGiveUp(GiveUp giveUp) override { giveUp_ = std::move(giveUp); }
    const HttpTransportOptions& Options() const { return options_; }

    static constexpr const char* kAborted = "İşlem iptal edildi: program kapanıyor";
    static constexpr const char* kGivenUp = "İşlem yarıda bırakıldı: platformun yanıtı beklenmedi";
    static constexpr const char* kPastDeadline = "Platform sorgusu süre sınırını aştı";
    // The texts of the limits, the same whichever engine noticed them.
    static std::string TooLargeText(std::size_t maxReplyBytes);
    static std::string OverTotalText(std::chrono::milliseconds total);
    static std::string StalledText(std::chrono::milliseconds stall);

private:
    bool GivenUp() const { return giveUp_ && giveUp_->load(); }

    HttpTransportOptions options_;
    Deadline deadline_;
    GiveUp giveUp_;
};

// The charset parameter of a Content-Type value ("application/json; charset=UTF-8" -> "UTF-8").
std::string CharsetOfContentType(std::string_view contentType);

}  // namespace od
