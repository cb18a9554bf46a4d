// WinHTTP, the engine of the Windows build; the same answers and error texts as libcurl's.
#include <winsock2.h>

#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "integration/HttpTransport.h"
#include "os/WinText.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

using Clock = std::chrono::steady_clock;

enum class Ended { No, Aborted, GivenUp, PastDeadline, OverTotal };

// One exchange, shared by the thread that runs it and the caller that watches it: a closing
// program, a poll's deadline or the total bound end the caller's wait at once, and WinHTTP
// may take until its own time-out to give a blocked receive back.
struct Exchange {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Ended ended = Ended::No;
    HINTERNET request = nullptr;  // closed by whoever ends the exchange first
    HINTERNET connection = nullptr;
    HINTERNET session = nullptr;

    HttpResponse response;
    std::optional<std::string> error;  // set: no answer, with this text

    void CloseHandles() {
        for (HINTERNET* h : {&request, &connection, &session}) {
            if (*h) ::WinHttpCloseHandle(*h);
            *h = nullptr;
        }
    }
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Wine reports a stall with the socket's code instead of WinHTTP's own.
bool IsStall(DWORD code) {
    return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT;
}

std::string LastErrorText(DWORD code) {
    // WinHTTP's own codes have their texts in winhttp.dll, the rest in the system's table.
    std::string text = SystemErrorText(code, ::GetModuleHandleW(L"winhttp.dll"));
    if (text.empty()) text = SystemErrorText(code);
    return text.empty() ? "WinHTTP hatası " + std::to_string(code) : text;
}

std::wstring QueryText(HINTERNET request, DWORD what) {
    DWORD bytes = 0;
    ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(bytes / sizeof(wchar_t));
    return text;
}

// The raw header block: the status line, then "Name: value" lines.
HttpHeaders ParseHeaders(const std::string& raw) {
    HttpHeaders headers;
    std::size_t pos = raw.find('\n');  // past the status line
    while (pos != std::string::npos && pos + 1 < raw.size()) {
        const std::size_t end = raw.find('\n', pos + 1);
        const std::string_view line = Trim(
            std::string_view(raw).substr(pos + 1, (end == std::string::npos ? raw.size() : end) - pos - 1));
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                 std::string(Trim(line.substr(colon + 1))));
        pos = end;
    }
    return headers;
}

struct Request {
    HttpRequestData data;
    HttpTransportOptions options;
};

// Runs on the exchange's own thread. Returns the error text, or nullopt with ex.response set.
std::optional<std::string> Run(const Request& r, Exchange& ex) {
    URL_COMPONENTS url{};
    url.dwStructSize = sizeof url;
    url.dwSchemeLength = url.dwHostNameLength = url.dwUrlPathLength = url.dwExtraInfoLength = DWORD(-1);
    const std::wstring wideUrl = Widen(r.data.url);
    if (!::WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &url))
        return "Geçersiz adres: " + r.data.url;
    const std::wstring host(url.lpszHostName, url.dwHostNameLength);
    std::wstring path(url.lpszUrlPath, url.dwUrlPathLength);
    path.append(url.lpszExtraInfo, url.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    const bool https = url.nScheme == INTERNET_SCHEME_HTTPS;

    // No agent: only the caller's headers go out, as with libcurl.
    {
        std::lock_guard lock(ex.mutex);
        if (ex.ended != Ended::No) return std::string();
        ex.session = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0);
        if (!ex.session) return LastErrorText(::GetLastError());
        // Resolving, connecting, sending and each wait for data: bounded by the stall limit.
        const int stall = static_cast<int>(std::min<long long>(r.options.timeout.count(), INT_MAX));
        ::WinHttpSetTimeouts(ex.session, stall, stall, stall, stall);
        ex.connection = ::WinHttpConnect(ex.session, host.c_str(), url.nPort, 0);
        if (!ex.connection) return LastErrorText(::GetLastError());
        ex.request = ::WinHttpOpenRequest(ex.connection, Widen(r.data.method).c_str(), path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          https ? WINHTTP_FLAG_SECURE : 0);
        if (!ex.request) return LastErrorText(::GetLastError());
    }
    HINTERNET h = ex.request;  // stays valid until this thread or the watcher closes it

    // A redirect is an answer like any other status, as with libcurl; a connection per request.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    ::WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    // The wait for the reply's headers has a bound of its own (90 s by default): the stall limit.
    DWORD headersWait = static_cast<DWORD>(std::min<long long>(r.options.timeout.count(), MAXDWORD));
    ::WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersWait, sizeof headersWait);

    std::wstring headerBlock;
    for (const auto& [name, value] : r.data.headers) headerBlock += Widen(name + ": " + value) + L"\r\n";
    if (!headerBlock.empty() &&
        !::WinHttpAddRequestHeaders(h, headerBlock.c_str(), static_cast<DWORD>(headerBlock.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return "HTTP başlığı eklenemedi";

    auto* body = r.data.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.data.body.data());
    const auto bodySize = static_cast<DWORD>(r.data.body.size());
    if (!::WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize, 0) ||
        !::WinHttpReceiveResponse(h, nullptr)) {
        const DWORD err = ::GetLastError();
        if (IsStall(err)) return SystemHttpTransport::StalledText(r.options.timeout);
        return LastErrorText(err);
    }

    DWORD status = 0, size = sizeof status;
    ::WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    HttpResponse response;
    response.status = static_cast<int>(status);
    response.statusText = std::string(Trim(Narrow(QueryText(h, WINHTTP_QUERY_STATUS_TEXT))));
    response.headers = ParseHeaders(Narrow(QueryText(h, WINHTTP_QUERY_RAW_HEADERS_CRLF)));
    response.charset = CharsetOfContentType(Narrow(QueryText(h, WINHTTP_QUERY_CONTENT_TYPE)));

    // A reply announced larger than the limit is refused before its body is read.
    std::optional<unsigned long long> announced;
    try {
        if (const std::string text = Narrow(QueryText(h, WINHTTP_QUERY_CONTENT_LENGTH)); !text.empty())
            announced = std::stoull(text);
    } catch (const std::exception&) {
    }
    if (announced && *announced > r.options.maxReplyBytes)
        return SystemHttpTransport::TooLargeText(r.options.maxReplyBytes);
    char buffer[16384];
    for (;;) {
        DWORD read = 0;
        if (!::WinHttpReadData(h, buffer, sizeof buffer, &read)) {
            const DWORD err = ::GetLastError();
            if (IsStall(err)) return SystemHttpTransport::StalledText(r.options.timeout);
            return LastErrorText(err);
        }
        if (read == 0) {
            // The connection closed before the announced end: a reply cut short is no answer.
            if (announced && response.body.size() < *announced)
                return "Yanıt eksik geldi (" + std::to_string(response.body.size()) + " / " +
                       std::to_string(*announced) + " bayt)";
            break;
        }
        if (read > r.options.maxReplyBytes - response.body.size())
            return SystemHttpTransport::TooLargeText(r.options.maxReplyBytes);
        response.body.append(buffer, read);
    }
    ex.response = std::move(response);
    return std::nullopt;
}

}  // namespace

SystemHttpTransport::SystemHttpTransport(HttpTransportOptions options) : options_(std::move(options)) {}

HttpResponse SystemHttpTransport::Send(const HttpRequestData& request) {
    if (options_.abort && options_.abort->load()) throw HttpError(kAborted);
    if (GivenUp()) throw HttpError(kGivenUp);
    if (deadline_ && Clock::now() > *deadline_) throw HttpError(kPastDeadline);

    auto ex = std::make_shared<Exchange>();
    const auto started = Clock::now();
    std::thread([ex, r = Request{request, options_}] {
        std::optional<std::string> error;
        try {
            error = Run(r, *ex);
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::lock_guard lock(ex->mutex);
        ex->error = std::move(error);
        ex->CloseHandles();
        ex->finished = true;
        ex->done.notify_all();
    }).detach();

    std::unique_lock lock(ex->mutex);
    while (!ex->finished) {
        // Checked a few times a second: a closing program waits well under a second.
        ex->done.wait_for(lock, std::chrono::milliseconds(50));
        if (ex->finished) break;
        const auto now = Clock::now();
        if (options_.abort && options_.abort->load())
            ex->ended = Ended::Aborted;
        else if (GivenUp())
            ex->ended = Ended::GivenUp;
        else if (deadline_ && now > *deadline_)
            ex->ended = Ended::PastDeadline;
        else if (now - started > options_.totalTimeout)
            ex->ended = Ended::OverTotal;
        if (ex->ended != Ended::No) {
            // Closing the handles cancels what WinHTTP is waiting for; the thread finishes on
            // its own and the exchange is freed with its last owner.
            ex->CloseHandles();
            break;
        }
    }
    switch (ex->ended) {
        case Ended::Aborted:
            throw HttpError(kAborted);
        case Ended::GivenUp:
            throw HttpError(kGivenUp);
        case Ended::PastDeadline:
            throw HttpError(kPastDeadline);
        case Ended::OverTotal:
            throw HttpError(OverTotalText(options_.totalTimeout));
        case Ended::No:
            break;
    }
    if (ex->error) throw HttpError(*ex->error);
    return std::move(ex->response);
}

}  // namespace od
