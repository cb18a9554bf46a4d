/*
 * Drives the simulator only over HTTP: Send performs one libcurl request and collects the status,
 * reason phrase, content type and body into a Reply, and the platform helpers on SimTest add each
 * platform's path prefix and credentials before calling it. SimTest owns a fake clock and one
 * simulator started in SetUp, so each test begins with fresh state and a clock that moves only
 * when the test advances it. SimPosTest also opens an SQLite database in a new temporary
 * directory, attaches it to the simulator, and undoes both in TearDown.
 */
#pragma once
// A plain libcurl caller and a fixture with one simulator per test, so the
// simulator's tests see exactly what travels over the loopback socket.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os/Clock.h"
#include "pos/Database.h"
#include "pos/embedded/EmbeddedClock.h"
#include "tools/sim/PlatformSimulator.h"

namespace od::simtest {

using sim::Json;
using sim::PlatformSimulator;
using sim::SimFault;
using sim::SimPlatform;

// code is libcurl's transfer result; status stays 0 when no response arrived at all.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string statusText;  // reason phrase of the status line
    std::string contentType;
    std::string body;
    // Passing false as the third argument makes a non-JSON body parse to a discarded value instead
    // of throwing, so a test that expects JSON fails on its comparison rather than crashing.
    Json Parsed() const { return Json::parse(body, nullptr, false); }
};

// Defaults to GET with a five-second limit; headers are whole "Name: value" lines.
struct Call {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    long timeoutMs = 5000;
};

inline Reply Send(const Call& call) {
    Reply reply;
    // The handle and the header list are both released by unique_ptr on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* list = nullptr;
    for (const auto& h : call.headers) list = curl_slist_append(list, h.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    // The unary plus turns the captureless lambdas into plain function pointers, which libcurl's
    // variadic setopt needs; returning size * n tells libcurl that every byte was taken.
    auto write = +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    };
    auto header = +[](char* data, size_t size, size_t n, void* out) {
        std::string line(data, size * n);
        auto* r = static_cast<Reply*>(out);
        // For "HTTP/1.1 401 Unauthorized\r\n", the spaces are at 8 and 12 and the last non-CR/LF
        // character is at 24, so substr(13, 12) yields "Unauthorized"; "HTTP/2 200\r\n" has no
        // second space and gives "". A later status line overwrites an earlier one.
        if (line.rfind("HTTP/", 0) == 0) {
            const auto sp1 = line.find(' ');
            const auto sp2 = line.find(' ', sp1 + 1);
            r->statusText =
                sp2 == std::string::npos ? "" : line.substr(sp2 + 1, line.find_last_not_of("\r\n") - sp2);
        }
        return size * n;
    };
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, call.url.c_str());
    // CUSTOMREQUEST sets the verb text whatever the body is, so a GET can carry a JSON body, as
    // the Getir helpers need.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    if (!call.body.empty()) {
        // The size is given explicitly so libcurl sends exactly the string's bytes; libcurl uses
        // the buffer without copying it, which holds because call outlives the perform.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, call.body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, call.timeoutMs);
    // Stops libcurl from using signals to enforce the timeout.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    reply.code = curl_easy_perform(c);
    // Read even after a failed transfer, in which case the status stays 0.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    // The content-type pointer belongs to the handle, so it is copied into the reply before the
    // handle is cleaned up; a reply without that header leaves the field empty.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
    return reply;
}

// Standard Base64 with '=' padding: each group of three input bytes becomes a 24-bit value split
// into four 6-bit indexes. For example, "ab" gives v = 0x616200, indexes 24, 22 and 8, then one
// pad, so "YWI=".
inline std::string Base64(const std::string& in) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // Bytes go through unsigned char so that values above 127 do not sign-extend into the high
        // bits.
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        out += a[v >> 18 & 63];
        out += a[v >> 12 & 63];
        out += i + 1 < in.size() ? a[v >> 6 & 63] : '=';
        out += i + 2 < in.size() ? a[v & 63] : '=';
    }
    return out;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim.Start(); }

    std::string Url(const std::string& path) const { return sim.BaseUrl() + path; }
    const sim::SimCredentials& Cred() const { return sim.Credentials(); }

    // Getir Yemek relay: every call carries the relay key.
    Reply Getir(const std::string& method, const std::string& path, const std::string& body = {}) {
        return Send({method,
                     Url("/restaurants/" + path),
                     body,
                     {"Content-Type: application/json", "x-api-key: " + Cred().getirRelayKey}});
    }
    // Uses isTest=false and the URL-encoded secret; value() yields an empty string when the reply
    // carries no token.
    std::string GetirToken() {
        char* escaped = curl_easy_escape(nullptr, Cred().getirSecretKey.c_str(), 0);
        const std::string query = std::string("GetToken?isTest=false&restaurantSecretKey=") + escaped;
        curl_free(escaped);
        return Getir("POST", query).Parsed().value("token", "");
    }

    Reply YemekSepeti(const std::string& path, const std::string& body = {}) {
        return Send({"POST", Url(path), body, {"Content-Type: application/json"}});
    }
    // The login posts no body and returns access_token, or an empty string when it is absent.
    std::string YemekSepetiToken() { return YemekSepeti("/Login").Parsed().value("access_token", ""); }

    // Trendyol Yemek: paths below the supplier, Basic credentials of the simulator.
    Reply Trendyol(const std::string& method, const std::string& path, const std::string& body = {}) {
        // Always uses the simulator's own key and secret; TrendyolAs lets a test send any
        // "key:secret" pair under the same supplier path.
        return TrendyolAs(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret, method, path, body);
    }
    Reply TrendyolAs(const std::string& userPass, const std::string& method, const std::string& path,
                     const std::string& body = {}) {
        return Send({method,
                     Url("/mealgw/suppliers/" + Cred().trendyolSupplierId + path),
                     body,
                     {"Content-Type: application/json", "Authorization: Basic " + Base64(userPass)}});
    }
    // Only the query fragment, so callers add the '?' or '&' themselves.
    std::string StoreQuery() const { return "storeId=" + Cred().trendyolStoreId; }

    // What the desk sends when it acts on an order.
    Reply GetirOrderAction(const std::string& token, const std::string& orderId, const std::string& action,
                           const std::string& reasonId = {}, long timeoutMs = 5000) {
        // Differs from SimGetirTest::Action only in its empty cancel note and in the timeout,
        // which a caller can shorten.
        const Json body{{"isTest", false},
                        {"token", token},
                        {"orderId", orderId},
                        {"orderAction", action},
                        {"cancelReasonId", reasonId},
                        {"cancelNote", ""}};
        return Send({"PATCH",
                     Url("/restaurants/OrderStatus"),
                     body.dump(),
                     {"Content-Type: application/json", "x-api-key: " + Cred().getirRelayKey},
                     timeoutMs});
    }
    Reply YemekSepetiOrderStatus(const std::string& token, const std::string& orderToken,
                                 const std::string& status, const std::string& reason = {},
                                 long timeoutMs = 5000) {
        const Json body{{"BearerToken", token}, {"Status", status}, {"OrderToken", orderToken},
                        {"OrderId", "17"},      {"Reason", reason}, {"Message", ""}};
        return Send({"POST",
                     Url("/YemekSepeti/OrderStatusUpdate"),
                     body.dump(),
                     {"Content-Type: application/json"},
                     timeoutMs});
    }
    Reply TrendyolPicked(const std::string& packageId, long timeoutMs = 5000) {
        // Reports a preparation time of 20 and, unlike Trendyol, lets the caller set the timeout.
        return Send(
            {"PUT",
             Url("/mealgw/suppliers/" + Cred().trendyolSupplierId + "/packages/picked"),
             Json{{"packageId", packageId}, {"preparationTime", 20}}.dump(),
             {"Content-Type: application/json",
              "Authorization: Basic " + Base64(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret)},
             timeoutMs});
    }

    // clock is declared before sim because sim is constructed with it; members are built in
    // declaration order, so swapping the two would hand the simulator an unconstructed clock.
    FakeClock clock;
    PlatformSimulator sim{clock};
};

// With a real embedded POS database attached, where Yemeksepeti orders are written.
class SimPosTest : public SimTest {
protected:
    void SetUp() override {
        // The simulator is started before the database is attached to it.
        SimTest::SetUp();
        std::random_device rd;
        // A random_device number in the directory name keeps separate runs from sharing a database
        // file.
        dir_ = std::filesystem::temp_directory_path() / ("od_sim_pos_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        // The embedded clock points at the fixture's fake clock before the connection opens and is
        // cleared again in TearDown.
        SetEmbeddedClock(&clock);
        conn.SetConnectionString("Provider=SQLite;Data Source=" + (dir_ / "pos.db").string());
        // pos.db does not yet exist in the new directory, so the connection is allowed to create
        // it.
        conn.SetCreateMissingDatabase(true);
        conn.Open();
        sim.AttachPosDatabase(&conn);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the simulator lets go of the connection before it closes, and
        // the clock pointer is cleared before the files are removed.
        sim.AttachPosDatabase(nullptr);
        conn.Close();
        SetEmbeddedClock(nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    TConnection conn;
};

// The simulator's log lines, as "deskctl sim" prints them.
inline std::vector<std::string> Lines(const std::vector<sim::SimEvent>& events) {
    std::vector<std::string> lines;
    for (const auto& e : events) lines.push_back(e.Line());
    return lines;
}

}  // namespace od::simtest
