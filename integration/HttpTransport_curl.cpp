// libcurl, the engine of the Linux build.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include "integration/HttpTransport.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

struct Exchange {
    HttpResponse response;
    std::chrono::milliseconds idleLimit{0};
    std::chrono::milliseconds totalLimit{0};
    std::size_t maxBytes = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastActivity = started;
    curl_off_t lastBytes = 0;
    bool timedOut = false;
    bool overTotal = false;
    bool tooLarge = false;
    const std::atomic<bool>* abort = nullptr;
    const std::atomic<bool>* giveUp = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool aborted = false;
    bool givenUp = false;
    bool pastDeadline = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    if (size * count > ex->maxBytes - ex->response.body.size()) {
        ex->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    ex->response.body.append(data, size * count);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new status line (after "100 Continue" or a redirect) starts a new answer.
        ex->response.headers.clear();
        ex->response.statusText.clear();
        const auto code = line.find(' ');
        if (code != std::string_view::npos) {
            const auto text = line.find(' ', code + 1);
            if (text != std::string_view::npos)
                ex->response.statusText = std::string(Trim(line.substr(text + 1)));
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos)
        ex->response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                          std::string(Trim(line.substr(colon + 1))));
    return size * count;
}

// The old engine bounded each wait for data, not the whole exchange; a stall of
// idleLimit without a byte moving in either direction ends the request.
// A reply that trickles in keeps the stall time-out from firing; the total bounds it.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* ex = static_cast<Exchange*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (ex->abort && ex->abort->load()) {
        ex->aborted = true;
        return 1;
    }
    if (ex->giveUp && ex->giveUp->load()) {
        ex->givenUp = true;
        return 1;
    }
    if (ex->deadline && now > *ex->deadline) {
        ex->pastDeadline = true;
        return 1;
    }
    if (now - ex->started > ex->totalLimit) {
        ex->overTotal = true;
        return 1;
    }
    if (dlnow + ulnow != ex->lastBytes) {
        ex->lastBytes = dlnow + ulnow;
        ex->lastActivity = now;
        return 0;
    }
    if (now - ex->lastActivity > ex->idleLimit) {
        ex->timedOut = true;
        return 1;
    }
    return 0;
}

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs the transfer, looking at the abort flag and the deadline a few times a second: the
// progress callback alone runs only about once a second while a platform holds the request.
CURLcode Perform(CURL* c, Exchange& ex) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return curl_easy_perform(c);
    CURLcode rc = CURLE_OK;
    for (int running = 1; running;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (!running) break;
        if (ex.abort && ex.abort->load()) ex.aborted = true;
        if (ex.giveUp && ex.giveUp->load()) ex.givenUp = true;
        if (ex.deadline && std::chrono::steady_clock::now() > *ex.deadline) ex.pastDeadline = true;
        if (ex.aborted || ex.givenUp || ex.pastDeadline) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) rc = msg->data.result;
    curl_multi_remove_handle(multi.get(), c);
    return rc;
}

bool HasHeader(const HttpHeaders& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

}  // namespace

SystemHttpTransport::SystemHttpTransport(HttpTransportOptions options) : options_(std::move(options)) {
    GlobalInit();
}

HttpResponse SystemHttpTransport::Send(const HttpRequestData& request) {
    EasyHandle h(curl_easy_init());
    if (!h) throw HttpError("HTTP istemcisi başlatılamadı");
    CURL* c = h.get();

    if (options_.abort && options_.abort->load()) throw HttpError(kAborted);
    if (GivenUp()) throw HttpError(kGivenUp);
    if (deadline_ && std::chrono::steady_clock::now() > *deadline_) throw HttpError(kPastDeadline);
    Exchange ex;
    ex.abort = options_.abort.get();
    ex.giveUp = giveUp_.get();
    ex.deadline = deadline_;
    ex.idleLimit = options_.timeout;
    ex.totalLimit = options_.totalTimeout;
    ex.maxBytes = options_.maxReplyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_slist* raw = nullptr;
    auto add = [&raw](const std::string& line) {
        curl_slist* next = curl_slist_append(raw, line.c_str());
        if (!next) throw HttpError("HTTP başlığı eklenemedi");
        raw = next;
    };
    HeaderList headerList;
    try {
        for (const auto& [name, value] : request.headers)
            add(value.empty() ? name + ";" : name + ": " + value);
        // Only the caller's headers go out: switch off the engine's own defaults.
        add("Expect:");
        if (!HasHeader(request.headers, "Accept")) add("Accept:");
        if (!HasHeader(request.headers, "Content-Type")) add("Content-Type:");
    } catch (...) {
        curl_slist_free_all(raw);
        throw;
    }
    headerList.reset(raw);

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    // The poll's deadline caps the engine's own limits too: it also ends waits (name resolution,
    // connecting) during which the progress check may not run. Rounded up, so that the engine's
    // time-out never comes before the deadline its caller then finds passed.
    const auto left =
        deadline_ ? std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(
                                                               *deadline_ - std::chrono::steady_clock::now()))
                  : std::chrono::milliseconds::max();
    auto capped = [left](std::chrono::milliseconds limit) { return std::min(limit, left); };
    // Then every time-out of the engine is the deadline's.
    const bool deadlineFirst = left <= std::min(options_.timeout, options_.totalTimeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(capped(options_.timeout).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(capped(options_.totalTimeout).count()));
    // A reply announced larger than the limit is refused before its body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxReplyBytes));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caBundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caBundle.c_str());
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);

    if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // Bodies go out for every method, GET included: the relay reads its GET bodies.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode rc = Perform(c, ex);
    if (rc != CURLE_OK) {
        if (ex.aborted) throw HttpError(kAborted);
        if (ex.givenUp) throw HttpError(kGivenUp);
        if (ex.pastDeadline ||
            (rc == CURLE_OPERATION_TIMEDOUT &&
             (deadlineFirst || (deadline_ && std::chrono::steady_clock::now() >= *deadline_))))
            throw HttpError(kPastDeadline);
        if (ex.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw HttpError(TooLargeText(options_.maxReplyBytes));
        // The engine's own time-out is the connect limit or the total; once connected, or when the
        // total is the shorter, it can only be the total.
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        if (ex.overTotal || (rc == CURLE_OPERATION_TIMEDOUT && !ex.timedOut &&
                             (connected > 0 || options_.totalTimeout <= options_.timeout)))
            throw HttpError(OverTotalText(options_.totalTimeout));
        if (ex.timedOut || rc == CURLE_OPERATION_TIMEDOUT) throw HttpError(StalledText(options_.timeout));
        throw HttpError(errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc)));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    ex.response.status = static_cast<int>(status);
    char* contentType = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        ex.response.charset = CharsetOfContentType(contentType);
    return std::move(ex.response);
}

}  // namespace od
