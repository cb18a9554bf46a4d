#pragma once
// Stand-in for the three delivery platforms on loopback: the Getir Yemek relay,
// the Yemeksepeti relay and the Trendyol Yemek supplier API, with their state,
// a log of every request, demo orders over time and faults on demand. Used by
// the client tests (one object per test) and by "deskctl sim" for a demo.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "os/Clock.h"
#include "settings/TextCodec.h"
#include "tools/sim/OrderGenerator.h"
#include "tools/sim/SimHttpServer.h"

namespace od {
class TConnection;
class SettingsStore;
}  // namespace od

namespace od::sim {

using Json = nlohmann::ordered_json;

enum class SimPlatform { YemekSepeti = 0, GetirYemek = 4, TrendyolYemek = 5 };

// What the simulated platforms expect from their callers.
struct SimCredentials {
    std::string getirRelayKey = "Tk4wRbn2QeLzx9VhoPa7MuDs3YcJf8";
    std::string getirSecretKey = "getir-sim-gizli/anahtar+1";  // needs URL-encoding in the query
    std::string getirRestaurantId = "5f8a1c2e9b3d4a0017e6c1a2";
    std::string trendyolSupplierId = "107215";
    std::string trendyolStoreId = "38214";
    std::string trendyolApiKey = "sim-api-key";
    std::string trendyolApiSecret = "sim-api-secret";
};

// A reply the simulator gives instead of (or on top of) the normal one.
struct SimFault {
    enum class Kind {
        Status,        // the given status, body and content type; nothing else happens
        RateLimit,     // the platform's "too many requests" reply
        NotJson,       // an HTML page with the given status
        CutShort,      // the normal reply, announced longer than sent, then the connection closes
        Delay,         // the normal reply after a pause (or once EndDelays is called)
        Charset,       // the normal reply in other bytes or under another declared charset
        TokenRefused,  // the platform's answer to a bad token or bad credentials
        Hang,          // no answer: the connection is held until the client leaves or the server stops
        Trickle,       // the normal reply, one byte every `delay`
        Huge,          // the normal reply made `size` bytes long (see HugeShape)
        DeepNesting,   // a body of arrays and objects nested `depth` levels deep
    };
    // How Huge grows the reply.
    enum class HugeShape {
        Padding,   // whitespace after the JSON: still valid, still the same orders
        LongNote,  // the first order's note grown to fill the size (padding when there is no note)
    };
    Kind kind = Kind::Status;
    int status = 500;
    std::string reason;  // status text; empty = the usual one
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};       // Delay: the pause; Hang: the limit; Trickle: between bytes
    std::string declaredCharset;              // Charset: "" = no charset parameter at all
    TextEncoding bytes = TextEncoding::Utf8;  // Charset: how the body's bytes are written
    std::size_t size = 0;                     // Huge: bytes of the whole body
    HugeShape shape = HugeShape::Padding;
    int depth = 0;  // DeepNesting
    // The request is first handled as usual, its state changes kept, and only then is the reply
    // replaced. CutShort, Charset, Trickle and Huge always work on a handled request.
    bool afterProcessing = false;

    static SimFault Status(int status, std::string body = {},
                           std::string contentType = "application/json; charset=utf-8",
                           std::string reason = {});
    static SimFault RateLimit();
    static SimFault NotJson(int status = 200);
    static SimFault CutShort();
    static SimFault Delay(std::chrono::milliseconds d);
    // Body written in `bytes`, Content-Type declaring `declared` (e.g. UTF-8 bytes declared
    // "ISO-8859-1", or windows-1254 bytes declared "utf-8").
    static SimFault Charset(std::string declared, TextEncoding bytes);
    static SimFault TokenRefused();
    static SimFault Hang(std::chrono::milliseconds limit = std::chrono::minutes(10));
    static SimFault Trickle(std::chrono::milliseconds everyByte = std::chrono::seconds(1));
    static SimFault Huge(std::size_t bytes, HugeShape shape = HugeShape::Padding);
    static SimFault DeepNesting(int depth = 50'000);
    // `reply` given to a request that did what it asked: the platform changed its state, the
    // desk hears a failure.
    static SimFault AfterProcessing(SimFault reply);

    // "500 after processing", "hang", "huge 52428800 bytes (long note)"... for logs.
    std::string Describe() const;
};

// Which requests a fault rule hits; every part left empty matches anything.
struct SimMatch {
    std::string path;  // exactly (query not compared)
    std::string queryContains;
    // A member of the JSON body whose text is one of `bodyValues` (Getir's "orderAction",
    // Yemeksepeti's "Status": several operations share one path).
    std::string bodyMember;
    std::vector<std::string> bodyValues;

    bool Matches(const HttpRequestIn& req) const;
};

// A malformed order served among good ones on an order list.
enum class SimPoison {
    MissingId,     // no "id"
    MissingLines,  // no "products" (Getir Yemek) / "lines" (Trendyol Yemek)
    WrongType,     // the lines as a string
    QuantityText,  // a quantity of "two" (Trendyol Yemek: the line's item list is "two")
    PriceText,     // the total and a line price "abc"
    HugeInteger,   // a quantity (Trendyol Yemek: a product id) beyond 64 bits
    AncientDate,   // created in 1899
    DeepMember,    // the customer's note nested 50,000 levels deep
};

// What the desk asked of a platform, or a fault the simulator gave; the log of "deskctl sim".
struct SimEvent {
    enum class About { Order, Restaurant, Fault };
    TimePoint at;
    SimPlatform platform = SimPlatform::GetirYemek;
    About about = About::Order;
    std::string orderId;   // About::Order
    std::string what;      // "verify", "picked", "opened", "split by the platform"...; the fault
    std::string detail;    // the change ("400 -> 500"), the refusal, or the request the fault hit
    bool refused = false;  // the platform said no and nothing changed

    // "getir order 64b7... verify: 400 -> 500", "trendyol restaurant closed",
    // "yemeksepeti order ys-0001-... order_accepted refused: Order not found: ...",
    // "getir fault 500 after processing: PATCH /restaurants/OrderStatus"
    std::string Line() const;
};

// "getir", "trendyol", "yemeksepeti".
std::string_view PlatformName(SimPlatform platform);

using RecordedRequest = HttpRequestIn;

// A Yemeksepeti order as the simulated relay knows it.
struct YemekSepetiOrderView {
    std::string token;                  // the ORDERID of the POS row
    std::string code;                   // the platform's short order code (MESSAGEID)
    std::int64_t posRowId = 0;          // 0 when no POS database was attached
    std::vector<std::string> statuses;  // every "Status" reported, in order
    std::string reason, message;        // of the last rejection
};

class PlatformSimulator {
public:
    explicit PlatformSimulator(const IClock& clock, SimCredentials credentials = {},
                               std::uint32_t seed = 20260101);
    ~PlatformSimulator();
    PlatformSimulator(const PlatformSimulator&) = delete;
    PlatformSimulator& operator=(const PlatformSimulator&) = delete;

    // Serves on host:port (0 = a free port). Throws std::runtime_error when it cannot.
    void Start(int port = 0, const std::string& host = "127.0.0.1");
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
    // The base addresses the clients take from their settings.
    std::string GetirRelayUrl() const { return BaseUrl(); }
    std::string YemekSepetiApiUrl() const { return BaseUrl(); }
    std::string TrendyolApiUrl() const { return BaseUrl(); }  // the client appends "/mealgw/suppliers/..."
    const SimCredentials& Credentials() const { return credentials_; }

    // Points a program folder's settings at this simulator: addresses and credentials of all
    // three platforms.
    void WriteSettings(const SettingsStore& settings) const;

    // Yemeksepeti orders are written into this POS database as they are created, and cancelled
    // there by Tick (borrowed; used only on the thread that adds or generates orders and calls
    // Tick). Null detaches.
    void AttachPosDatabase(TConnection* conn);

    // Orders. The Add functions take the platform's own JSON as a test wants it served
    // (members the test leaves out stay out); they return the order's id.
    std::string AddGetirOrder(Json order);
    std::string AddTrendyolPackage(Json package);
    std::string AddYemekSepetiOrder(const GeneratedOrder& order);
    // An order served byte for byte as given, for what Json cannot hold or write back the same
    // (nesting deeper than its writer recurses, integers beyond 64 bits). Its id is read from
    // the text when it parses, and its state is kept but not written back into the text.
    std::string AddGetirOrderText(std::string text);
    std::string AddTrendyolPackageText(std::string text);
    // A generated order (Getir Yemek or Trendyol Yemek) broken in one way, added after the
    // orders already there; returns its id ("" when the poison is a missing id).
    // Throws std::invalid_argument for Yemeksepeti, whose orders come through the POS database.
    std::string AddPoisonedOrder(SimPlatform platform, SimPoison poison);
    // A generated order on that platform; returns its id (Yemeksepeti: its token).
    std::string GenerateOrder(SimPlatform platform);
    void GenerateOrders(int perPlatform);
    // The platform JSON a generated order is served as.
    static Json GetirOrderJson(const GeneratedOrder& o, const std::string& restaurantId);
    static Json TrendyolPackageJson(const GeneratedOrder& o, const std::string& storeId);

    // Demo: one new order every `every` on the clock, the platforms in turn; 0 stops it.
    void SetOrderInterval(std::chrono::seconds every);
    // Creates the orders that are due by now; returns how many.
    int Tick();

    // State, as the platforms hold it.
    std::optional<int> GetirStatus(const std::string& id) const;
    bool GetirReceived(const std::string& id) const;  // verified or acknowledged by the desk
    void SetGetirStatus(const std::string& id, int status);
    // The customer (1500) or Getir (1600) cancels an order, with the note the relay passes on
    // (none when empty): false when the order is unknown, delivered or already cancelled.
    bool CancelGetirOrder(const std::string& id, int status = 1500, const std::string& note = {});
    // Without the cancelled-order list the relay answers 404 to it, as a relay from before it.
    void SetGetirCancelledListOffered(bool offered);
    std::optional<std::string> TrendyolStatus(const std::string& id) const;
    // The customer or the platform cancels a package ("Cancelled", with the platform's reason
    // id; none when 0): false when the package is unknown or already delivered or cancelled.
    bool CancelTrendyolPackage(const std::string& id, int reasonId = 604);
    // The customer or the platform cancels `units` units of line `lineIndex` (0-based; all of the
    // line's units or more remove the line). As the platform does it: the package is cancelled
    // (reason 604) and a new package in state Created, with the same orderNumber, orderCode,
    // customer and address, the remaining lines and totals, created now, takes its place.
    // Returns the new package's id. Nothing changes and nullopt comes back when the package is
    // unknown, served as text, delivered or cancelled, the line does not exist or units < 1.
    // When nothing would remain the package is cancelled plainly (reason 604) and nullopt comes back.
    std::optional<std::string> SplitTrendyolPackage(const std::string& id, std::size_t lineIndex,
                                                    int units = 1);
    // Demo: each order the desk accepts, on any platform, is cancelled with this chance
    // (0..100) one to eight minutes after its acceptance, on a later Tick; 0 stops it. Getir
    // Yemek: by the customer (1500) or by Getir (1600), with a note; Trendyol Yemek: by the
    // customer (reason 604); Yemeksepeti: the other side sets the POS row's state to 4 (only
    // before delivery, and only with a POS database attached). The seed starts the sequence
    // of draws this and SetSplitPercent share.
    void SetCancelPercent(int percent, std::uint32_t seed = 20260101);
    // Demo: each Trendyol Yemek package the desk accepts and that is not to be cancelled loses
    // a line or one unit with this chance (0..100) one to eight minutes later, as
    // SplitTrendyolPackage does it; 0 stops it. The draws follow SetCancelPercent's seed.
    void SetSplitPercent(int percent);
    std::optional<YemekSepetiOrderView> YemekSepetiOrder(const std::string& token) const;
    std::vector<std::string> GetirOrderIds() const;
    std::vector<std::string> TrendyolPackageIds() const;
    std::vector<std::string> YemekSepetiTokens() const;
    bool RestaurantOpen(SimPlatform platform) const;
    void SetRestaurantOpen(SimPlatform platform, bool open);
    std::vector<std::string> IssuedTokens(SimPlatform platform) const;
    // Replace the served catalogue / cancel reasons (defaults come from the demo menu).
    void SetGetirCatalogue(Json reply);
    void SetTrendyolCatalogue(Json reply);
    void SetGetirCancelReasons(Json reply);
    Json GetirCatalogue() const;
    Json TrendyolCatalogue() const;

    // Every request received, in order of arrival.
    std::vector<RecordedRequest> Requests() const;
    // Those whose path is exactly `path` (query not compared).
    std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
    std::size_t RequestCount() const;
    void ClearRequests();

    // Faults: the next `times` requests, whatever their path.
    void FailNext(SimFault fault, int times = 1);
    // Requests to exactly `path` (and whose query holds `queryContains`), after letting `skip`
    // of them through; times < 0 = until cleared.
    void FailPath(std::string path, SimFault fault, int times = -1, int skip = 0,
                  std::string queryContains = {});
    void FailWhere(SimMatch match, SimFault fault, int times = -1, int skip = 0);
    void ClearFaults();
    // Replies held by a Delay fault go out now: a test holds a platform's answer for as long
    // as it looks at what the caller does meanwhile.
    void EndDelays();

    // What happened since the last call, oldest first: every order action, acknowledgement and
    // restaurant open/close the platforms received (refused ones too) and every fault given.
    // Safe to call while the server runs.
    std::vector<SimEvent> TakeEvents();

private:
    struct FaultRule {
        SimMatch match;
        SimFault fault;
        int skip = 0;
        int times = 1;
    };
    struct GetirOrder {
        Json json;
        bool received = false;
        std::string text;                // served instead of json when set
        std::int64_t cancelledAtMs = 0;  // when it was cancelled, for the cancelled-order list
    };
    struct TrendyolPackage {
        Json json;
        std::string text;  // served instead of json when set
    };
    struct YsOrder {
        GeneratedOrder order;
        YemekSepetiOrderView view;
    };

    HttpReplyOut Handle(const HttpRequestIn& req);
    std::optional<SimFault> TakeFault(const HttpRequestIn& req);
    HttpReplyOut FaultReply(const SimFault& fault, std::string_view path) const;
    // The fault's reply given the normal one (empty when the request was not handled).
    HttpReplyOut ApplyFault(const SimFault& fault, const HttpRequestIn& req, HttpReplyOut normal);
    HttpReplyOut Route(const HttpRequestIn& req);
    // Events; called with mutex_ held.
    void Note(SimEvent event);
    // A request about an order or the restaurant, refused when `reply` says so.
    void NoteRequest(SimPlatform platform, SimEvent::About about, std::string orderId, std::string what,
                     const HttpReplyOut& reply, std::string change = {});
    // Per platform; called with mutex_ held.
    HttpReplyOut HandleGetir(const HttpRequestIn& req);
    HttpReplyOut GetirOrderAction(GetirOrder* order, const std::string& action, const Json& body);
    HttpReplyOut HandleYemekSepeti(const HttpRequestIn& req);
    HttpReplyOut HandleTrendyol(const HttpRequestIn& req);
    // "/packages/picked", "/packages/invoiced" or "/packages/unsupplied" on a package (null: unknown).
    HttpReplyOut TrendyolPackageAction(const std::string& action, Json* package, const std::string& id,
                                       const Json& body);
    bool GetirTokenValid(const std::string& token) const;
    bool YemekSepetiTokenValid(const std::string& token) const;
    std::string NewToken(std::string_view prefix);
    std::string AddGeneratedLocked(SimPlatform platform, const GeneratedOrder& o);
    // Cancels a package; called with mutex_ held.
    bool CancelTrendyolLocked(const std::string& id, int reasonId);
    std::optional<std::string> SplitTrendyolLocked(const std::string& id, std::size_t lineIndex, int units);
    // A split rolled by SetSplitPercent falls due: `pick` chooses the line and how much of it.
    void SplitDueLocked(const std::string& id, std::uint32_t pick);
    // Rolls whether an order just accepted is to be cancelled (or, on Trendyol Yemek, split)
    // later; called with mutex_ held.
    void MaybeCancelLater(SimPlatform platform, const std::string& id);
    // Called with mutex_ held.
    bool CancelGetirLocked(const std::string& id, int status, const std::string& note);
    // The other side cancels a Yemeksepeti row in the POS database; without mutex_.
    void CancelYemekSepetiRow(const std::string& token);
    std::int64_t WriteYemekSepetiRow(const GeneratedOrder& o, const std::string& token,
                                     const std::string& code);

    const IClock& clock_;
    SimCredentials credentials_;
    OrderGenerator generator_;
    SimHttpServer server_;
    int port_ = 0;
    TConnection* pos_ = nullptr;

    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::deque<FaultRule> faults_;
    std::atomic<std::uint64_t> delaysEnded_{0};
    std::vector<GetirOrder> getirOrders_;
    std::vector<TrendyolPackage> trendyolPackages_;
    std::vector<SimEvent> events_;
    std::vector<YsOrder> ysOrders_;
    std::map<SimPlatform, bool> open_;
    std::map<SimPlatform, std::vector<std::string>> tokens_;
    Json getirCatalogue_, trendyolCatalogue_, getirCancelReasons_;
    std::uint64_t tokenCounter_ = 0;
    std::int64_t splitCounter_ = 0;
    std::chrono::seconds interval_{0};
    TimePoint nextDue_{};
    int rotation_ = 0;
    int cancelPercent_ = 0;
    int splitPercent_ = 0;
    bool getirCancelledList_ = true;
    std::mt19937 cancelRandom_{20260101};
    struct DueCancel {
        SimPlatform platform = SimPlatform::TrendyolYemek;
        std::string id;
        TimePoint at;
        bool split = false;      // Trendyol Yemek: a line or a unit, not the whole package
        std::uint32_t pick = 0;  // split: which line and how much; Getir Yemek: who and why
    };
    std::vector<DueCancel> dueCancels_;
};

}  // namespace od::sim
