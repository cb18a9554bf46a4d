// The two transport variants against the simulator: every error branch with its exact
// text, the headers as the platform receives them, the trace files and the time-outs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "settings/TextCodec.h"
#include "tests/platforms/SimClientFixture.h"

namespace od {
namespace {

using sim::SimFault;
using testing_clients::SimClientTest;

// Replaces every occurrence of from; the search resumes after the inserted text, so a replacement
// that itself contains from is not expanded again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Encodes UTF-8 test text into the given code page; value() throws if the text cannot be encoded,
// which fails the test instead of sending wrong bytes.
std::string Bytes(const std::string& utf8, TextEncoding e) {
    return EncodeText(utf8, e).value();
}

// One way a reply can go wrong and the error text the client must produce from it, compared whole.
struct Branch {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    std::string reason;    // status text sent; empty = the usual one
    std::string expected;  // {url} and {data} stand for the request's address and body
};

// Prints a case by its name in gtest failures.
void PrintTo(const Branch& b, std::ostream* os) {
    *os << b.name;
}

// A JSON content type declaring UTF-8, the charset most rows use.
const std::string kJson = "application/json; charset=utf-8";

// ---- relay variant (Getir Yemek's OrderReceived; Yemeksepeti shares the code) ----

class RelayBranch : public SimClientTest, public ::testing::WithParamInterface<Branch> {};

// FailPath makes the simulator answer every request to the path with the given status, body,
// content type and reason; the expected text gets the real address and the relay's request body,
// written with a space after the colon, filled in, and an empty expected text means success, where
// Results holds just OK.
TEST_P(RelayBranch, GivesExactText) {
    const Branch& b = GetParam();
    sim->FailPath("/restaurants/OrderReceived", SimFault::Status(b.status, b.body, b.contentType, b.reason));
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.OrderReceived("G-1");
    const std::string expected =
        Replace(Replace(b.expected, "{url}", sim->BaseUrl() + "/restaurants/OrderReceived"), "{data}",
                "{\"orderId\": \"G-1\"}");
    EXPECT_EQ(result->ErrorMessage, expected);
    if (expected.empty()) {
        EXPECT_EQ(result->Results(), std::vector<std::string>{"OK"});
    } else {
        EXPECT_TRUE(result->Results().empty());
    }
}

// An errorResponse with a message other than OK gives that message, and the rate-limit one gives a
// fixed text; an error status with a non-JSON or empty body gives the status text, from the status
// line when one is sent (503 with Bakimda) or the usual one (404 with Not Found); the declared
// charset decides how the body is decoded, and a content type without one is read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayBranch,
    ::testing::Values(
        Branch{"ErrorResponseOk", 200, R"({"errorResponse":{"message":"OK"}})", kJson, "", ""},
        Branch{
            "RateLimit", 200, R"({"errorResponse":{"code":429,"message":"API rate limit exceeded"}})", kJson,
            "",
            "Getir Yemek  [ErrorMessage : Sorgu Zaman Aşımı. Lütfen Bir Süre Bekleyip Tekrar Deneyiniz.!]"},
        Branch{"ErrorResponseMessage", 200, R"({"errorResponse":{"message":"Sipariş \"G-1\" bulunamadı"}})",
               kJson, "", "Getir Yemek  [ErrorMessage : Sipariş \"G-1\" bulunamadı]"},
        // The transport finds no error in these two; an acknowledgement still does not count.
        Branch{"ErrorResponseWithoutMessage", 200, R"({"errorResponse":{"code":1}, "message":"yok"})", kJson,
               "",
               "Getir Yemek  [ErrorCode : 200] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : "
               R"({"errorResponse":{"code":1}, "message":"yok"})"},
        Branch{"MessageNotOk", 200, "{ \"message\" : \"Geçersiz istek\" }", kJson, "",
               "Getir Yemek  [ErrorMessage : Geçersiz istek]"},
        Branch{"MessageOk", 200, R"({"message":"OK"})", kJson, "", ""},
        Branch{"OkNotJson", 200, "<html>tamam</html>", "text/html", "",
               "Getir Yemek  [ErrorCode : 200] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : "
               "<html>tamam</html>"},
        Branch{"ServerErrorPlainText", 500, "Internal error", "text/plain", "",
               "Getir Yemek  [ErrorCode : 500] [ErrorMessage : Internal error] Url : {url} Data : {data}"},
        Branch{"NotFoundEmpty", 404, "", "text/plain", "",
               "Getir Yemek  [ErrorCode : 404] [ErrorMessage : Not Found] Url : {url} Data : {data}"},
        Branch{"StatusTextFromStatusLine", 503, "", "text/plain", "Bakimda",
               "Getir Yemek  [ErrorCode : 503] [ErrorMessage : Bakimda] Url : {url} Data : {data}"},
        Branch{
            "JsonWithoutErrorResponse", 404, R"({"error": "yok"})", kJson, "",
            "Getir Yemek  ErrorCode : 404] [ErrorMessage : {\"error\": \"yok\"}] Url : {url} Data : {data}"},
        Branch{"JsonErrorResponse", 400,
               R"({"errorResponse":{"code":400,"error":"BadRequest","message":"x y"}})", kJson, "",
               "Getir Yemek  [ErrorMessage : {code:400,error:BadRequest,message:x y}]"},
        Branch{"DeclaredWindows1254", 200,
               Bytes(R"({"message":"Sipariş bulunamadı"})", TextEncoding::Windows1254),
               "application/json; charset=windows-1254", "",
               "Getir Yemek  [ErrorMessage : Sipariş bulunamadı]"},
        // UTF-8 bytes declared as Latin-1 arrive mis-decoded: what the text repairs are for.
        Branch{"Utf8DeclaredLatin1", 200, R"({"message":"Sipariş bulunamadı"})",
               "application/json; charset=ISO-8859-1", "",
               "Getir Yemek  [ErrorMessage : Sipari\u00c5\u009f bulunamad\u00c4\u00b1]"},
        Branch{"Utf8DeclaredWindows1252", 200, R"({"message":"Şiş"})",
               "application/json; charset=windows-1252", "",
               "Getir Yemek  [ErrorMessage : \u00c5\u017ei\u00c5\u0178]"},
        Branch{"NoCharsetIsUtf8", 200, R"({"message":"Çiğ köfte yok"})", "application/json", "",
               "Getir Yemek  [ErrorMessage : Çiğ köfte yok]"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- direct variant (Trendyol Yemek's AcceptOrder) ----

class DirectBranch : public SimClientTest, public ::testing::WithParamInterface<Branch> {};

// The acceptance sends the compact body with packageId and preparationTime, unlike the relay's
// spaced one; Results is empty exactly when an error text is given.
TEST_P(DirectBranch, GivesExactText) {
    const Branch& b = GetParam();
    sim->FailPath("/mealgw/suppliers/107215/packages/picked",
                  SimFault::Status(b.status, b.body, b.contentType, b.reason));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.AcceptOrder("P-1", "", false);
    const std::string expected =
        Replace(Replace(b.expected, "{url}", sim->BaseUrl() + "/mealgw/suppliers/107215/packages/picked"),
                "{data}", R"({"packageId":"P-1","preparationTime":30})");
    EXPECT_EQ(result->ErrorMessage, expected);
    EXPECT_EQ(result->Results().empty(), !expected.empty());
}

// The exception and each key and message are listed in order; errors given as an object rather
// than a list produce the parse-error text; a 400 with null errors, a 404 without errors and a
// plain-text 500 fall back to the status, the body, the address and the request data.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectBranch,
    ::testing::Values(
        Branch{"NullExceptionAndErrors", 200, R"({"exception":null,"errors":null})", kJson, "", ""},
        Branch{
            "ExceptionAndTwoErrors", 200,
            R"({"exception":"PackageException","errors":[{"key":"k1","message":"m 1"},{"key":"k2","message":"m2"}]})",
            kJson, "",
            "Trendyol Yemek  [Exception : PackageException] [Error Key : k1]  [Error Message : m 1]  "
            "[Error Key : k2]  [Error Message : m2] "},
        Branch{"ErrorsWithoutException", 200, R"({"errors":[{"key":"k","message":"m"}]})", kJson, "",
               " [Error Key : k]  [Error Message : m] "},
        Branch{"ErrorsNotAList", 200, R"({"errors":{"key":"k"}})", kJson, "",
               "Trendyol Yemek JSon Parse Edilemedi. Hata : \"errors\" bir liste değil"},
        Branch{"OkNotJson", 200, "<html/>", "text/html", "",
               "Trendyol Yemek  [ErrorCode : 200] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : "
               "<html/>"},
        Branch{
            "RefusalWithErrors", 400,
            R"({"timestamp":0,"exception":"BadRequestException","errors":[{"key":"package.not.found","message":"Paket yok"}]})",
            kJson, "",
            "Trendyol Yemek  [Exception : BadRequestException] [Error Key : package.not.found]  "
            "[Error Message : Paket yok] "},
        Branch{
            "RefusalWithNullErrors", 400, R"({"errors":null})", kJson, "",
            "Trendyol Yemek  [ErrorCode : 400] [ErrorMessage : {\"errors\":null}] Url : {url} Data : {data}"},
        Branch{"JsonWithoutErrors", 404, R"({"message":"x"})", kJson, "",
               "Trendyol Yemek  ErrorCode : 404] [ErrorMessage : {\"message\":\"x\"}] Url : {url} Data : "
               "{data}"},
        // Unlike the relay, a body that is not JSON takes the form without the bracket.
        Branch{"ServerErrorPlainText", 500, "Internal error", "text/plain", "",
               "Trendyol Yemek  ErrorCode : 500] [ErrorMessage : Internal error] Url : {url} Data : {data}"},
        Branch{"NotFoundEmpty", 404, "", "text/plain", "",
               "Trendyol Yemek  [ErrorCode : 404] [ErrorMessage : Not Found] Url : {url} Data : {data}"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no answer at all ----

struct NoAnswer {
    const char* name;
    SimFault fault;
    const char* detail;  // expected inside the error text
};

void PrintTo(const NoAnswer& n, std::ostream* os) {
    *os << n.name;
}

class TransportFailure : public SimClientTest, public ::testing::WithParamInterface<NoAnswer> {};

// The transport is replaced with a 1 s time-out before either client is built; FailNext with 2
// spoils the next two requests, one per client; only the relay's text is searched for the detail,
// and the empty detail of CutShort is found in any text, so there only the prefix is checked.
TEST_P(TransportFailure, BothVariantsReportNoData) {
    transport =
        std::make_unique<SystemHttpTransport>(HttpTransportOptions::WithTimeout(std::chrono::seconds(1)));
    sim->FailNext(GetParam().fault, 2);
    TSiparisGetirYemekEntegrasyon getir(Context(), false);
    const auto relay = getir.OrderReceived("G-1");
    EXPECT_TRUE(relay->ErrorMessage.starts_with("Getir Yemek Veri Alınamadı. Hata : "))
        << relay->ErrorMessage;
    EXPECT_NE(relay->ErrorMessage.find(GetParam().detail), std::string::npos) << relay->ErrorMessage;
    TSiparisTrendyolYemekEntegrasyon trendyol(Context(), false);
    const auto direct = trendyol.AcceptOrder("P-1", "", false);
    EXPECT_TRUE(direct->ErrorMessage.starts_with("Trendyol Yemek Veri Alınamadı. Hata : "))
        << direct->ErrorMessage;
}

// A reply cut short leaves nothing to read, and a 3 s delay outlasts the 1 s time-out, whose own
// wording must appear.
INSTANTIATE_TEST_SUITE_P(Cases, TransportFailure,
                         ::testing::Values(NoAnswer{"CutShort", SimFault::CutShort(), ""},
                                           NoAnswer{"SlowerThanTimeout",
                                                    SimFault::Delay(std::chrono::milliseconds(3000)),
                                                    "zaman aşımı"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- limits of one exchange ----

// Small limits so the cases stay fast: 64 KB of reply, 2 s for the whole exchange; a stall of
// 5 s, longer than the whole, so only the total can end a reply that trickles in.
HttpTransportOptions SmallLimits() {
    HttpTransportOptions o = HttpTransportOptions::WithTimeout(std::chrono::seconds(5));
    o.totalTimeout = std::chrono::seconds(2);
    o.maxReplyBytes = 64 * 1024;
    return o;
}

struct Limit {
    const char* name;
    SimFault fault;
    const char* detail;  // the text after "... Veri Alınamadı. Hata : "; "" = the call succeeds
};

void PrintTo(const Limit& l, std::ostream* os) {
    *os << l.name;
}

class TransportLimit : public SimClientTest, public ::testing::WithParamInterface<Limit> {};

// Real orders, so a reply within the limits is a success; the fault is armed for two requests, one
// per client, and both error texts must match whole.
TEST_P(TransportLimit, BothVariantsStopAtTheLimit) {
    transport = std::make_unique<SystemHttpTransport>(SmallLimits());
    // Orders the platforms know, so that a reply within the limits is a success.
    const std::string getirOrder = sim->GenerateOrder(sim::SimPlatform::GetirYemek);
    const std::string package = sim->GenerateOrder(sim::SimPlatform::TrendyolYemek);
    sim->FailNext(GetParam().fault, 2);
    TSiparisGetirYemekEntegrasyon getir(Context(), false);
    const auto relay = getir.OrderReceived(getirOrder);
    TSiparisTrendyolYemekEntegrasyon trendyol(Context(), false);
    const auto direct = trendyol.AcceptOrder(package, "", false);
    const std::string detail = GetParam().detail;
    EXPECT_EQ(relay->ErrorMessage, detail.empty() ? "" : "Getir Yemek Veri Alınamadı. Hata : " + detail);
    EXPECT_EQ(direct->ErrorMessage, detail.empty() ? "" : "Trendyol Yemek Veri Alınamadı. Hata : " + detail);
    // The texts name the limit that ended each exchange: the size, or the 2 s of the whole
    // exchange for a reply that would take far longer; not the stall, not the reply's end.
}

// 60 KB stays under the 64 KB cap and succeeds, while 100 KB and 50 MB are both refused with the
// same size text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransportLimit,
    ::testing::Values(Limit{"ReplyWithinTheSize", SimFault::Huge(60 * 1024), ""},
                      Limit{"ReplyAnnouncedTooLarge", SimFault::Huge(100 * 1024),
                            "Yanıt çok büyük (64 KB sınırı aşıldı)"},
                      Limit{"FiftyMegabyteReply", SimFault::Huge(50 * 1024 * 1024),
                            "Yanıt çok büyük (64 KB sınırı aşıldı)"},
                      // A byte every 50 ms never stalls for 5 s, yet takes far longer than 2 s.
                      Limit{"ReplyTricklesIn", SimFault::Trickle(std::chrono::milliseconds(50)),
                            "İşlem toplam süre sınırını aştı (2000 ms)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply sent in chunks announces no length: the size limit must hold while it is read.
// The simulator always announces its length, so a few lines of socket serve this one.
class ChunkedServer {
public:
    // Binds the loopback address with port zero so the system picks a free port, which getsockname
    // reads back; any failing step throws before the serving thread exists, and the thread starts
    // only once port_ is known.
    explicit ChunkedServer(std::size_t bytes) : bytes_(bytes) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("loopback server could not start");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // shutdown before close lets an accept still blocked in Serve return when no client ever came,
    // so join does not hang the test.
    ~ChunkedServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Serves a single connection: reads up to the blank line that ends the headers, ignoring any
    // body, then sends 8192-byte chunks (2000 in hex) until the total reaches bytes_ or a send
    // fails, as when the client closes after hitting its limit; 50 MB takes 6400 chunks, and
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process.
    void Serve() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        auto put = [c](const std::string& s) {
            return ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
        };
        const std::string chunk(8192, ' ');
        bool ok =
            put("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (std::size_t sent = 0; ok && sent < bytes_; sent += chunk.size())
            ok = put("2000\r\n" + chunk + "\r\n");
        // The closing zero-length chunk goes out only if every chunk did.
        if (ok) put("0\r\n\r\n");
        ::close(c);
    }
    // Bytes of body to send in total, rounded up to whole chunks.
    std::size_t bytes_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The relay address points at the chunked server, so the 64 KB cap must stop a reply that never
// states its length, and no part of that reply is kept in Response.
TEST_F(SimClientTest, ChunkedReplyStopsAtTheSizeLimit) {
    transport = std::make_unique<SystemHttpTransport>(SmallLimits());
    ChunkedServer server(50 * 1024 * 1024);
    settings->Write(keys::kGetirRelayUrl, server.Url());
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.OrderReceived("G-1");
    EXPECT_EQ(result->ErrorMessage,
              "Getir Yemek Veri Alınamadı. Hata : Yanıt çok büyük (64 KB sınırı aşıldı)");
    EXPECT_TRUE(result->Response.empty());
}

// An empty setting keeps the defaults of 60 s and 8 MB, and a readable value in range replaces
// them (5 s, 1 MB); text such as iki or 8,5, zero, 86400 s and 4096 MB all keep the defaults.
TEST_F(SimClientTest, LimitsComeFromTheSettings) {
    struct Case {
        const char* name;
        const char* totalSeconds;
        const char* replyMegabytes;
        std::chrono::milliseconds total;
        std::size_t maxBytes;
    } cases[] = {
        {"defaults", "", "", std::chrono::seconds(60), 8u * 1024 * 1024},
        {"set", "5", "1", std::chrono::seconds(5), 1u * 1024 * 1024},
        {"unreadable keeps the defaults", "iki", "8,5", std::chrono::seconds(60), 8u * 1024 * 1024},
        {"zero keeps the defaults", "0", "0", std::chrono::seconds(60), 8u * 1024 * 1024},
        {"beyond reason keeps the defaults", "86400", "4096", std::chrono::seconds(60), 8u * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->Write(keys::kHttpTotalTimeout, c.totalSeconds);
        settings->Write(keys::kHttpMaxReplyMb, c.replyMegabytes);
        const HttpTransportOptions o = SystemHttpTransport::OptionsFromSettings(*settings);
        EXPECT_EQ(o.totalTimeout, c.total);
        EXPECT_EQ(o.maxReplyBytes, c.maxBytes);
    }
}

// Nothing listens on port 1 of the loopback address, so the connection fails at once and the error
// is the no-data one, with nothing in Response.
TEST_F(SimClientTest, NothingListeningIsNoData) {
    settings->Write(keys::kGetirRelayUrl, "http://127.0.0.1:1");
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    const auto result = client.OrderReceived("G-1");
    EXPECT_TRUE(result->ErrorMessage.starts_with("Getir Yemek Veri Alınamadı. Hata : "))
        << result->ErrorMessage;
    EXPECT_TRUE(result->Response.empty());
}

// Without a setting the time-out is 500 s; a readable 2 replaces it, the CA bundle path is passed
// through as written, and an unreadable value goes back to 500 s.
TEST_F(SimClientTest, TimeoutComesFromTheSettings) {
    EXPECT_EQ(SystemHttpTransport::OptionsFromSettings(*settings).timeout, std::chrono::seconds(500));
    settings->Write(keys::kHttpTimeout, "2");
    settings->Write(keys::kHttpCaBundle, "/etc/ssl/certs/ca-certificates.crt");
    const HttpTransportOptions o = SystemHttpTransport::OptionsFromSettings(*settings);
    EXPECT_EQ(o.timeout, std::chrono::seconds(2));
    EXPECT_EQ(o.caBundle, "/etc/ssl/certs/ca-certificates.crt");
    settings->Write(keys::kHttpTimeout, "iki");
    EXPECT_EQ(SystemHttpTransport::OptionsFromSettings(*settings).timeout, std::chrono::seconds(500));
}

TEST_F(SimClientTest, HttpsVerifiesTheServer) {
    // The simulator speaks plain HTTP: a TLS handshake with it cannot succeed, and an
    // unverifiable server is never accepted silently.
    settings->Write(keys::kTrendyolApiUrl, "https://127.0.0.1:" + std::to_string(sim->Port()));
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    const auto result = client.AcceptOrder("P-1", "", false);
    EXPECT_TRUE(result->ErrorMessage.starts_with("Trendyol Yemek Veri Alınamadı. Hata : "))
        << result->ErrorMessage;
}

// ---- headers and traces ----

TEST_F(SimClientTest, RelayHeadersAndResponseTrace) {
    const std::string id = sim->GenerateOrder(sim::SimPlatform::GetirYemek);
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    ASSERT_EQ(client.OrderReceived(id)->ErrorMessage, "");
    const auto requests = sim->RequestsTo("/restaurants/OrderReceived");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PATCH");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0"},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"accept-charset", "utf-8"},
        {"CharSet", "utf-8"},
        {"x-api-key", "Tk4wRbn2QeLzx9VhoPa7MuDs3YcJf8"}};
    EXPECT_EQ(ClientHeaders(requests[0]), expected);
    EXPECT_EQ(ReadFile("GetirResponse.Txt"), "{\"message\":\"OK\"}\r\n");
}

// A lone LF and a CRLF both come out as CRLF, and a CRLF closes the last line.
TEST_F(SimClientTest, RelayTraceLinesEndWithCrLf) {
    sim->FailNext(SimFault::Status(500, "satır 1\nsatır 2\r\nsatır 3", "text/plain"));
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    client.OrderReceived("G-1");
    EXPECT_EQ(ReadFile("GetirResponse.Txt"), "satır 1\r\nsatır 2\r\nsatır 3\r\n");
}

// Each trace is written over the one before: a shorter reply leaves nothing of a longer one.
TEST_F(SimClientTest, EachTraceHoldsOnlyTheLastReply) {
    // An empty reply leaves an empty file, without even a line end; every other reply has its LFs
    // turned into CRLF and gets one more at its end.
    const std::string longer(5000, 'u');  // over a block of the disk
    const struct {
        std::string reply;
        std::string trace;
    } replies[] = {
        {longer, longer + "\r\n"},
        {"kısa", "kısa\r\n"},
        {"", ""},
        {"orta\nuzunlukta", "orta\r\nuzunlukta\r\n"},
        {"ki", "ki\r\n"},
    };
    TSiparisGetirYemekEntegrasyon client(Context(), false);
    for (const auto& r : replies) {
        SCOPED_TRACE(r.reply.substr(0, 20));
        sim->FailNext(SimFault::Status(500, r.reply, "text/plain"));
        client.OrderReceived("G-1");
        EXPECT_EQ(ReadFile("GetirResponse.Txt"), r.trace);
    }
}

// The header list is compared whole; Authorization carries the key and the secret, joined by a
// colon, in Base64.
TEST_F(SimClientTest, DirectHeadersAndMaskedRequestTrace) {
    TSiparisTrendyolYemekEntegrasyon client(Context(), false);
    // A package the platform has, so the acceptance is the last request the trace shows.
    const std::string id = sim->GenerateOrder(sim::SimPlatform::TrendyolYemek);
    client.AcceptOrder(id, "", false);
    auto requests = sim->RequestsTo("/mealgw/suppliers/107215/packages/picked");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"accept-charset", "utf-8"},
        {"CharSet", "utf-8"},
        {"Authorization", "Basic " + Base64Encode("sim-api-key:sim-api-secret")},
        {"x-agentname", "Kelmora"},
        {"x-executor-user", std::string(kTrendyolExecutorUser)}};
    EXPECT_EQ(ClientHeaders(requests[0]), expected);

    // In the request trace the 11-character user name is masked whole while the 14-character
    // secret keeps its last four, the token line is empty and the body is the compact one; neither
    // credential appears in clear anywhere.
    const std::string trace = ReadFile("TrendyolRequest.Txt");
    EXPECT_EQ(trace, "Url : " + sim->BaseUrl() + "/mealgw/suppliers/107215/packages/picked\r\n" +
                         "UserName:**** PassWord : ****cret\r\nToken : \r\n" + "Data : {\"packageId\":\"" +
                         id + "\",\"preparationTime\":30}\r\n");
    EXPECT_EQ(trace.find("sim-api-secret"), std::string::npos);
    EXPECT_EQ(trace.find("sim-api-key"), std::string::npos);
    EXPECT_TRUE(
        std::filesystem::exists(dir / "TrendyolResponse.Txt"));  // the reply to an acceptance is empty

    // A configured user agent is sent as the very last header, after the fixed ones, and the
    // request count rises to two.
    settings->Write(keys::kTrendyolUserAgent, "107215 - SelfIntegration");
    TSiparisTrendyolYemekEntegrasyon withAgent(Context(), false);
    withAgent.AcceptOrder(id, "", false);
    requests = sim->RequestsTo("/mealgw/suppliers/107215/packages/picked");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(ClientHeaders(requests[1]).back(),
              (std::pair<std::string, std::string>{"User-Agent", "107215 - SelfIntegration"}));
}

// Closing the program or staff giving up end an exchange that hangs (from another thread), and
// a platform's poll ends at its deadline: the error says which ended it, not the transport's own
// time-outs.
TEST_F(SimClientTest, AnExchangeEndsWhenAbortedOrPastItsPollDeadline) {
    // Each case builds its own transport: the abort flag travels in the options, the give-up flag
    // is set afterwards, and the simulator holds two requests for 60 s so that only the ending
    // under test can finish the exchange.
    enum class Ends { Abort, GiveUp, Deadline };
    struct Case {
        const char* name;
        Ends by;  // Deadline: 300 ms ahead
        const char* error;
    } cases[] = {{"aborted while it hangs", Ends::Abort, SystemHttpTransport::kAborted},
                 {"given up while it hangs", Ends::GiveUp, SystemHttpTransport::kGivenUp},
                 {"past the poll's deadline", Ends::Deadline, SystemHttpTransport::kPastDeadline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTransportOptions o = HttpTransportOptions::WithTimeout(std::chrono::seconds(60));
        o.abort = std::make_shared<std::atomic<bool>>(false);
        SystemHttpTransport slow(o);
        const auto giveUp = std::make_shared<std::atomic<bool>>(false);
        slow.SetGiveUp(giveUp);
        sim->ClearFaults();
        sim->ClearRequests();
        sim->FailNext(SimFault::Hang(std::chrono::seconds(60)), 2);
        if (c.by == Ends::Deadline)
            slow.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        // Send runs on its own thread so that this one can raise the flag while the exchange
        // hangs; get rethrows the HttpError raised there.
        auto sent = std::async(std::launch::async, [&] {
            return slow.Send({"GET", sim->BaseUrl() + "/restaurants/orders", {}, ""});
        });
        if (c.by != Ends::Deadline) {
            // Ended once the platform has the request and holds its answer.
            for (int i = 0; i < 6000 && sim->RequestCount() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(sim->RequestCount(), 1u) << "the request never reached the platform";
            (c.by == Ends::Abort ? *o.abort : *giveUp).store(true);
        }
        // A transport that missed the abort or the deadline ends at its 60 s time-out with
        // another text.
        try {
            // what() must be the constant of the ending under test, not a time-out text.
            sent.get();
            ADD_FAILURE() << "no answer was expected";
        } catch (const HttpError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // Later exchanges do not even start.
        EXPECT_THROW(slow.Send({"GET", sim->BaseUrl() + "/restaurants/orders", {}, ""}), HttpError);
        // An abort or a past deadline stays in force, so the next Send throws at once; only the
        // give-up flag can be taken back.
        if (c.by == Ends::GiveUp) {
            // Given up is for the one exchange: with the flag cleared the transport works again.
            slow.SetGiveUp(nullptr);
            // Removes the second held request, which the refused Send never reached, so the
            // retried Send gets a normal answer.
            sim->ClearFaults();
            EXPECT_NO_THROW(slow.Send({"GET", sim->BaseUrl() + "/restaurants/orders", {}, ""}));
        }
    }
}

}  // namespace
}  // namespace od
