#pragma once
// Base of the three platform clients: credentials of one platform, the operations
// the desk calls on any platform, the two HTTP transport variants with their error
// texts, and the order-state update in the POS database.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "integration/AcceptanceAnswer.h"
#include "integration/HttpTransport.h"
#include "integration/OrderModel.h"
#include "os/Clock.h"

namespace od {

class SettingsStore;
class TConnection;

using Json = nlohmann::ordered_json;

// What a client works with; tests put a fake clock and a simulator-bound transport here.
// A process-wide value read and written whole under a lock: the platforms' token caches, asked
// by the tick, the staff's actions and the matching windows, each on a thread of its own.
template <class T>
class LockedValue {
public:
    T Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void Set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

struct TClientContext {
    const SettingsStore& settings;
    TConnection* connection;  // the POS database (connDB); null where nothing is stored
    const IClock& clock;
    IHttpTransport& transport;
    std::filesystem::path programFolder;  // where the trace files go
};

// A platform reply that lacks what the order model needs (missing member, unreadable
// number, date or flag). Operations raise it instead of returning part of a reply.
class PlatformReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An order the platform reports as cancelled on its side, with the reason it gives (empty when
// it gives none).
struct PlatformCancellation {
    std::string orderId;
    std::string reason;
};
struct CancellationList {
    std::vector<PlatformCancellation> cancelled;
    std::string ErrorMessage;  // empty when the platform answered
    std::string Response;
};

// Orders this process set to cancelled through ChangeStatus (platform code and the ORDERID of
// the row): a Yemeksepeti row found cancelled is the other side's doing only when it is not
// among them.
bool CancelledByThisDesk(int platformType, const std::string& orderId);
// Tests start each case with none.
void ForgetDeskCancellations();

class TSiparisEntegrasyon {
public:
    TSiparisEntegrasyon(TClientContext context, bool ATest);
    virtual ~TSiparisEntegrasyon() = default;
    TSiparisEntegrasyon(const TSiparisEntegrasyon&) = delete;
    TSiparisEntegrasyon& operator=(const TSiparisEntegrasyon&) = delete;

    std::string Token;      // value of the extra relay header (Getir Yemek: the relay key)
    std::string TokenType;  // its name ("x-api-key")
    bool Test = false;
    std::string PassWord;  // Basic authentication (Trendyol Yemek: API secret)
    std::string UserName;  // Basic authentication (Trendyol Yemek: API key)
    std::string Url;       // base address the operation paths are appended to
    std::string RestaurantId;
    std::string SubeId;  // POS branch passed when orders are stored; empty = not passed
    std::string SupplierId;
    std::string RestaurantSecretKey;

    // One request, classified. ErrorMessage is empty exactly when the call counts as
    // successful, and has the client's secrets masked; ResponseStr holds the decoded reply
    // text as it arrived (pass it through Masked before it leaves the client). The result is
    // the parsed reply, or none (no reply, or a body that is not JSON).
    virtual std::optional<Json> HttpRequest(const std::string& Url, const std::string& Data,
                                            const std::string& IslemTipi, const std::string& ATokenType,
                                            const std::string& AToken, std::string& ErrorMessage,
                                            std::string& ResponseStr, bool IsJsonRequest);
    virtual std::string JsonToTurkish(const std::string& Value);
    virtual std::string GetToken();
    virtual ResultPtr<TSiparisProduct> GetProducts();
    virtual ResultPtr<TOrder> GetOrders();
    virtual ResultPtr<std::string> AcceptOrder(const std::string& Id, const std::string& OrderToken,
                                               bool IsScheduled);
    virtual ResultPtr<std::string> OrderReceived(const std::string& Id);
    // Base version: records the state in the order row and returns none. Database errors
    // are not caught. Client versions report to the platform first.
    virtual ResultPtr<std::string> ChangeStatus(int PlatformType, const std::string& Id,
                                                const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
                                                const std::string& DeliveryType, const std::string& KuryeAdi,
                                                const std::string& IptalId, const std::string& IptalNedeni,
                                                const std::string& PosFisID);
    virtual std::string ChangeRestaurantStatus(bool isOpen);
    virtual ResultPtr<TCancelReason> CancelReasons(const std::string& Id);
    // The orders the platform cancelled on its side since `since`; the base asks nothing.
    virtual CancellationList GetCancellations(TimePoint since);

    const TClientContext& Context() const { return context_; }

    // text with every secret this client holds (keys, passwords, tokens) masked, so that no
    // error text, log line or trace file shows one in clear.
    std::string Masked(std::string_view text) const;

    // Status code of the last exchange's reply; 0 when no complete reply arrived (no
    // connection, time-out, reply cut short). Tells a request the platform refused from one
    // whose outcome is unknown.
    int LastReplyStatus() const { return lastReplyStatus_; }
    // What the platform's answer to the last AcceptOrder or OrderReceived meant, by the
    // platform's rule (integration/AcceptanceAnswer.h); Unknown until one was asked.
    AcceptanceAnswer LastAcceptance() const { return lastAcceptance_; }

protected:
    // The relay variant (Yemeksepeti, Getir Yemek); label goes in front of every error text.
    std::optional<Json> RelayHttpRequest(std::string_view label, const std::string& Url,
                                         const std::string& Data, const std::string& IslemTipi,
                                         const std::string& ATokenType, const std::string& AToken,
                                         std::string& ErrorMessage, std::string& ResponseStr,
                                         bool IsJsonRequest);
    // The direct variant (Trendyol Yemek): Basic authorisation, request trace with the
    // secrets masked; userAgent is sent only when not empty.
    std::optional<Json> DirectHttpRequest(std::string_view label, const std::string& Url,
                                          const std::string& Data, const std::string& IslemTipi,
                                          const std::string& userAgent, std::string& ErrorMessage,
                                          std::string& ResponseStr);
    // Replaces a file of the program folder with text, secrets masked, lines ended by CR LF.
    void WriteTraceFile(std::string_view fileName, std::string_view text) const;
    // A failed call: its error and the reply, masked, into the result.
    template <class T>
    void Failed(TSiparisResultSet<T>& result, const std::string& error, const std::string& response) const {
        result.ErrorMessage = Masked(error);
        result.Response = Masked(response);
    }
    // Tokens the client holds beyond its settings (a cached login).
    virtual std::vector<std::string> HeldTokens() const { return {}; }
    // The member of a relay reply that hands out a token; the token is masked from that
    // reply's own trace on. Empty = the platform hands out none.
    std::string tokenReplyMember_;
    // The token test every caller applies: an error text, or nullopt when the token is usable.
    static std::optional<std::string> TokenProblem(const std::string& token);
    // Sets LastAcceptance and fills the result by it: "OK" only when accepted; otherwise the
    // call's error, or a text naming the reply that raised none (an HTML page with status 200).
    void SettleAcceptance(TSiparisResultSet<std::string>& result, AcceptanceAnswer answer,
                          std::string_view label, int status, const std::string& error,
                          const std::string& response);

private:
    std::vector<std::string> Secrets() const;
    // Basic credentials as the platform receives them.
    std::string BasicCredentials() const;

    TClientContext context_;
    int lastReplyStatus_ = 0;
    AcceptanceAnswer lastAcceptance_ = AcceptanceAnswer::Unknown;
    std::vector<std::string> repliedTokens_;  // handed out in this client's replies
};

// Trace file names in the program folder.
inline constexpr std::string_view kRelayResponseTrace = "GetirResponse.Txt";
inline constexpr std::string_view kTrendyolRequestTrace = "TrendyolRequest.Txt";
inline constexpr std::string_view kTrendyolResponseTrace = "TrendyolResponse.Txt";
inline constexpr std::string_view kTrendyolOrdersTrace = "TrendyolSiparisResponse.Txt";

// Error classification of a reply that arrived, shared by the transport variants. They set
// ErrorMessage (empty = success) and return the parsed body or none.
std::optional<Json> ClassifyRelayReply(std::string_view label, int status, std::string_view statusText,
                                       const std::string& responseStr, const std::string& url,
                                       const std::string& data, std::string& ErrorMessage);
std::optional<Json> ClassifyDirectReply(std::string_view label, int status, std::string_view statusText,
                                        const std::string& responseStr, const std::string& url,
                                        const std::string& data, std::string& ErrorMessage);

// Reply bytes as text, by the declared charset; UTF-8 when none or an unknown one is declared.
std::string DecodeReplyBody(const std::string& body, const std::string& charset);

// Text repairs for Turkish letters whose UTF-8 bytes were read as single-byte characters.
// The seventeen fixed replacements, ignoring letter case.
std::string ReplaceMisdecodedTurkish(std::string_view text);
// Getir Yemek: the seventeen, then "â??" becomes an apostrophe.
std::string GetirJsonToTurkish(std::string_view text);
// Trendyol Yemek: re-decodes text that is UTF-8 held in single characters, then the
// seventeen. Text that is not entirely such a sequence is not re-decoded, so letters
// already written correctly survive.
std::string TrendyolJsonToTurkish(std::string_view text);

// Reading platform replies.
// Deepest nesting of arrays and objects a reply may have.
inline constexpr int kMaxJsonDepth = 64;
// What a value nested deeper than kMaxJsonDepth reads as: the readers refuse the order that
// holds it, the others are read.
inline constexpr std::string_view kTooDeepText = "\x01JSON çok derin (64 düzeyden fazla)";
// A reply body as every client reads it: compacted, then parsed; nullopt when it is not JSON.
// One value never costs the whole reply: numbers beyond double's range and integers beyond
// 64 bits are kept as the text they were written in (ids keep every digit), lone surrogate
// escapes and invalid UTF-8 bytes in strings become U+FFFD, and a value nested deeper than
// kMaxJsonDepth becomes kTooDeepText.
std::optional<Json> ParseReplyJson(const std::string& text);
// The value stands for one nested deeper than kMaxJsonDepth.
bool TooDeep(const Json& v);
// First member of that exact name; null when absent or when v is not an object.
const Json* FindMember(const Json& v, std::string_view name);
// The member, or PlatformReplyError naming it (where says in which part of the reply).
const Json& RequiredMember(const Json& v, std::string_view name, std::string_view where);
// JSON text of a value as the writer prints it (strings with their quotes).
std::string PrintedValue(const Json& v);
// A string's decoded value; any other value's printed form without double quotes.
std::string MemberText(const Json& v);
// Present and not null.
bool IsSet(const Json* v);
// Member text of a required member (PlatformReplyError when it is missing).
std::string RequiredText(const Json& o, std::string_view name, std::string_view where);
// "base[index]", naming an element of a reply in error texts.
std::string Where(std::string_view base, std::size_t index);
// A whole number written in decimal, an optional '+' allowed; nullopt for anything else.
std::optional<long long> ParseInteger(const std::string& text);
// Whole minutes between two instants, the fraction dropped (token lifetimes).
std::chrono::minutes WholeMinutesBetween(TimePoint a, TimePoint b);
// Set and with non-empty member text; trimmed of white space and control characters first
// when trim is true.
bool IsFilled(const Json* v, bool trim);
// Member text as money / as a real (either separator); 0 when it does not convert (the
// catalogue's prices; orders are read strictly, see platforms/OrderReading.h).
Currency MoneyOf(const Json& v);
double RealOf(const Json& v);
// Writes an object with ": " after each name and separator between members; values are
// written compactly. Keeps the layout the platforms have always received while escaping
// every value.
std::string WriteSpacedObject(const Json& object, std::string_view separator);
// Percent-encodes everything but unreserved characters (for query values and path segments).
std::string UrlEncode(std::string_view text);
// Base64 without line breaks.
std::string Base64Encode(std::string_view bytes);
// A secret as it may appear in a trace: never in clear.
std::string MaskSecret(std::string_view secret);
// text with each secret replaced by MaskSecret(secret), also where it is written URL-encoded or
// JSON-escaped. Occurrences that overlap (one secret inside or across another) become one mask.
// Empty secrets are ignored.
std::string MaskSecretsIn(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace od
