// Faults on demand: which request gets one, the reply it becomes, malformed
// orders, and the event log of what the platforms were asked.
#include <algorithm>
#include <stdexcept>

#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

// The same HTML page goes out whatever status the NotJson fault carries; only the status line and
// Content-Type change.
constexpr const char* kNotJsonPage =
    "<html><head><title>503 Service Temporarily Unavailable</title></head>"
    "<body><h1>Service Temporarily Unavailable</h1></body></html>";

// Arrays and objects in turn, `depth` of them, around a 0.
std::string NestedText(int depth) {
    // Builds the open and close runs together and reverses the closers, so depth 3 yields
    // [{"a":[0]}]. The reserve of 5 per level covers the longest opener, {"a":.
    std::string open, close;
    open.reserve(static_cast<std::size_t>(depth) * 5);
    close.reserve(static_cast<std::size_t>(depth));
    for (int i = 0; i < depth; ++i) {
        open += i % 2 == 0 ? "[" : "{\"a\":";
        close += i % 2 == 0 ? ']' : '}';
    }
    return open + "0" + std::string(close.rbegin(), close.rend());
}

// The reply made `size` bytes long without holding the added bytes.
void Grow(HttpReplyOut& reply, const SimFault& fault) {
    // A reply already as large as the target, or larger, is left unchanged.
    if (reply.body.size() >= fault.size) return;
    // Only the missing length is recorded: a 1000-byte body with size 50M gets fillLength
    // 52427800, and the writer produces those bytes without them ever being held in memory.
    const std::size_t extra = fault.size - reply.body.size();
    if (fault.shape == SimFault::HugeShape::LongNote) {
        // LongNote splits the body just after the opening quote of the first note member found.
        // The writer then sends the body, the 'x' fill and the tail, so the padding ends up inside
        // that string value.
        for (std::string_view member : {"\"clientNote\":\"", "\"customerNote\":\""}) {
            const std::size_t at = reply.body.find(member);
            if (at == std::string::npos) continue;
            const std::size_t cut = at + member.size();
            reply.tail = reply.body.substr(cut);
            reply.body.resize(cut);
            reply.fill = 'x';
            reply.fillLength = extra;
            return;
        }
    }
    // Without a note member, or for the plain shape, spaces are appended after the body, where
    // they are only trailing whitespace to a JSON parser.
    reply.fill = ' ';
    reply.fillLength = extra;
}

bool Refused(const HttpReplyOut& r) {
    // The Yemeksepeti relay refuses with a 200 and a text that starts with "Error".
    return r.status >= 300 || r.body.rfind("Error", 0) == 0;
}

// Uses errorResponse.message, then errors[0].message, and otherwise the first 200 bytes of the raw
// body.
std::string RefusalText(const HttpReplyOut& r) {
    const Json j = ParseBody(r.body);
    if (j.is_object() && j.contains("errorResponse")) return MemberText(j["errorResponse"], "message");
    if (j.is_object() && j.contains("errors") && j["errors"].is_array() && !j["errors"].empty())
        return MemberText(j["errors"][0], "message");
    return r.body.substr(0, 200);
}

}  // namespace

std::string_view PlatformName(SimPlatform platform) {
    switch (platform) {
        case SimPlatform::GetirYemek:
            return "getir";
        case SimPlatform::TrendyolYemek:
            return "trendyol";
        case SimPlatform::YemekSepeti:
            return "yemeksepeti";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// ---- faults ----

SimFault SimFault::Status(int status, std::string body, std::string contentType, std::string reason) {
    SimFault f;
    f.kind = Kind::Status;
    f.status = status;
    f.body = std::move(body);
    f.contentType = std::move(contentType);
    f.reason = std::move(reason);
    return f;
}
SimFault SimFault::RateLimit() {
    SimFault f;
    f.kind = Kind::RateLimit;
    return f;
}
SimFault SimFault::NotJson(int status) {
    SimFault f;
    f.kind = Kind::NotJson;
    f.status = status;
    return f;
}
SimFault SimFault::CutShort() {
    SimFault f;
    f.kind = Kind::CutShort;
    return f;
}
SimFault SimFault::Delay(std::chrono::milliseconds d) {
    SimFault f;
    f.kind = Kind::Delay;
    f.delay = d;
    return f;
}
SimFault SimFault::Charset(std::string declared, TextEncoding bytes) {
    SimFault f;
    f.kind = Kind::Charset;
    f.declaredCharset = std::move(declared);
    f.bytes = bytes;
    return f;
}
SimFault SimFault::TokenRefused() {
    SimFault f;
    f.kind = Kind::TokenRefused;
    return f;
}
// Hang and Trickle reuse the `delay` field: for Hang it is how long the connection is held silent,
// for Trickle the gap between single bytes.
SimFault SimFault::Hang(std::chrono::milliseconds limit) {
    SimFault f;
    f.kind = Kind::Hang;
    f.delay = limit;
    return f;
}
SimFault SimFault::Trickle(std::chrono::milliseconds everyByte) {
    SimFault f;
    f.kind = Kind::Trickle;
    f.delay = everyByte;
    return f;
}
SimFault SimFault::Huge(std::size_t bytes, HugeShape shape) {
    SimFault f;
    f.kind = Kind::Huge;
    f.size = bytes;
    f.shape = shape;
    return f;
}
SimFault SimFault::DeepNesting(int depth) {
    SimFault f;
    f.kind = Kind::DeepNesting;
    f.depth = depth;
    return f;
}
// Marks any fault to run after the normal handler, so the platform's state changes before the
// failing reply goes out.
SimFault SimFault::AfterProcessing(SimFault reply) {
    reply.afterProcessing = true;
    return reply;
}

// Short text for the event log and option summaries; durations are shown in milliseconds whatever
// unit was typed.
std::string SimFault::Describe() const {
    std::string text;
    switch (kind) {
        case Kind::Status:
            text = std::to_string(status);
            break;
        case Kind::RateLimit:
            text = "rate limit";
            break;
        case Kind::NotJson:
            text = "html page " + std::to_string(status);
            break;
        case Kind::CutShort:
            text = "cut short";
            break;
        case Kind::Delay:
            text = "delay " + std::to_string(delay.count()) + " ms";
            break;
        case Kind::Charset:
            text = "charset \"" + declaredCharset + "\"";
            break;
        case Kind::TokenRefused:
            text = "token refused";
            break;
        case Kind::Hang:
            text = "hang";
            break;
        case Kind::Trickle:
            text = "trickle, a byte every " + std::to_string(delay.count()) + " ms";
            break;
        case Kind::Huge:
            text = "huge " + std::to_string(size) + " bytes";
            if (shape == HugeShape::LongNote) text += " (long note)";
            break;
        case Kind::DeepNesting:
            text = "nested " + std::to_string(depth) + " deep";
            break;
    }
    if (afterProcessing) text += " after processing";
    return text;
}

// Each non-empty condition must hold: an exact path, a substring of the raw query, and a body
// member whose text equals one of bodyValues. The body is only parsed when a member condition
// exists.
bool SimMatch::Matches(const HttpRequestIn& req) const {
    if (!path.empty() && path != req.path) return false;
    if (!queryContains.empty() && req.query.find(queryContains) == std::string::npos) return false;
    if (bodyMember.empty()) return true;
    const std::string value = MemberText(ParseBody(req.body), bodyMember);
    return std::find(bodyValues.begin(), bodyValues.end(), value) != bodyValues.end();
}

// An empty match with no skip catches whatever request comes next, whatever its path.
void PlatformSimulator::FailNext(SimFault fault, int times) {
    std::lock_guard lock(mutex_);
    // Ahead of path rules, so "the next request" means exactly that.
    faults_.push_front(FaultRule{{}, std::move(fault), 0, times});
}

void PlatformSimulator::FailPath(std::string path, SimFault fault, int times, int skip,
                                 std::string queryContains) {
    FailWhere(SimMatch{std::move(path), std::move(queryContains), {}, {}}, std::move(fault), times, skip);
}

// Rules are tried front to back, so among path rules the one added first wins for a request that
// several match.
void PlatformSimulator::FailWhere(SimMatch match, SimFault fault, int times, int skip) {
    std::lock_guard lock(mutex_);
    faults_.push_back(FaultRule{std::move(match), std::move(fault), skip, times});
}

void PlatformSimulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Only bumps the counter, without the lock; Handle compares it with the value it read on arrival,
// so any call after a request arrived releases that request's delay.
void PlatformSimulator::EndDelays() {
    ++delaysEnded_;
}

// Runs under mutex_ from Handle. The first matching rule with skip left only uses up one skip and
// lets later rules try. Example: skip 1 with times 2 lets one match through, fails the next two,
// then removes the rule. Rules with times -1 stay.
std::optional<SimFault> PlatformSimulator::TakeFault(const HttpRequestIn& req) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->match.Matches(req)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied before erase, because erase invalidates the iterator the fault is read through.
        SimFault f = it->fault;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

HttpReplyOut PlatformSimulator::Handle(const HttpRequestIn& req) {
    std::optional<SimFault> fault;
    // Read before the request is seen: EndDelays after that releases this one.
    std::uint64_t delaysEnded = 0;
    {
        std::lock_guard lock(mutex_);
        delaysEnded = delaysEnded_.load();
        // Every request is recorded, faulty or not, before the rules are consulted.
        requests_.push_back(req);
        fault = TakeFault(req);
        // Without a fault, the normal handler runs while the lock is still held, and its reply
        // goes back unchanged.
        if (!fault) return Route(req);
    }
    using Kind = SimFault::Kind;
    // These kinds alter the reply the platform would have sent, so they need the normal handler to
    // run first.
    const bool onNormalReply = fault->kind == Kind::CutShort || fault->kind == Kind::Charset ||
                               fault->kind == Kind::Trickle || fault->kind == Kind::Huge;
    // When the normal handler runs here its side effects happen too. Status, rate-limit, HTML,
    // refusal, hang and deep-nesting faults without "after" leave the platform state untouched.
    const bool handled = onNormalReply || fault->afterProcessing;
    HttpReplyOut normal;
    {
        std::lock_guard lock(mutex_);
        if (handled) normal = Route(req);
        Note(SimEvent{{},
                      PlatformOfPath(req.path),
                      SimEvent::About::Fault,
                      {},
                      fault->Describe(),
                      req.method + " " + req.path,
                      false});
    }
    if (fault->kind == Kind::Delay) {
        const auto until = std::chrono::steady_clock::now() + fault->delay;
        // Waits in steps of at most 10 ms until the deadline, until EndDelays is called, or until
        // the server stops. A stop ends the wait with a 503 "stopping" reply.
        for (auto now = std::chrono::steady_clock::now(); now < until && delaysEnded_.load() == delaysEnded;
             now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            if (!server_.SleepFor(std::min(left, std::chrono::milliseconds(10))))
                return TextReply(503, "stopping");
        }
        // A delayed request that was not yet handled is handled only now, so its state change
        // follows the delay.
        if (handled) return normal;
        std::lock_guard lock(mutex_);
        return Route(req);
    }
    return ApplyFault(*fault, req, std::move(normal));
}

HttpReplyOut PlatformSimulator::ApplyFault(const SimFault& fault, const HttpRequestIn& req,
                                           HttpReplyOut normal) {
    switch (fault.kind) {
        case SimFault::Kind::CutShort:
            // Half of the reply, announced whole and then some.
            normal.announcedLength = normal.body.size() + 64;
            normal.body.resize(normal.body.size() / 2);
            normal.cutShort = true;
            return normal;
        case SimFault::Kind::Charset: {
            // When the body cannot be encoded in the chosen encoding it keeps its original bytes,
            // and only the header changes.
            if (auto bytes = EncodeText(normal.body, fault.bytes)) normal.body = std::move(*bytes);
            std::string type = "application/json";
            if (!fault.declaredCharset.empty()) type += "; charset=" + fault.declaredCharset;
            // Only a header named exactly "Content-Type" is rewritten; a reply without one gets no
            // charset header.
            for (auto& [name, value] : normal.headers)
                if (name == "Content-Type") value = type;
            return normal;
        }
        case SimFault::Kind::Trickle:
            normal.trickle = fault.delay;
            return normal;
        case SimFault::Kind::Huge:
            Grow(normal, fault);
            return normal;
        case SimFault::Kind::Hang: {
            HttpReplyOut r;
            r.silent = true;
            r.holdFor = fault.delay;
            return r;
        }
        case SimFault::Kind::DeepNesting:
            // The nested body replaces the normal reply entirely, which is why this kind is not
            // among those that run the handler first.
            return TextReply(200, NestedText(fault.depth), kJsonType);
        default:
            // Status, rate-limit, HTML and refusal faults end up here. Delay never does, because
            // Handle returns for it earlier.
            return FaultReply(fault, req.path);
    }
}

HttpReplyOut PlatformSimulator::FaultReply(const SimFault& fault, std::string_view path) const {
    const SimPlatform platform = PlatformOfPath(path);
    switch (fault.kind) {
        case SimFault::Kind::Status: {
            HttpReplyOut r = TextReply(fault.status, fault.body, fault.contentType);
            r.reason = fault.reason;
            return r;
        }
        case SimFault::Kind::RateLimit:
            // The relays wrap the platform's limit in a 200 reply; the supplier API says 429.
            if (platform == SimPlatform::TrendyolYemek) {
                HttpReplyOut r = SupplierError(429, "TooManyRequestsException", "rate.limit.exceeded",
                                               "Too many requests, rate limit exceeded");
                r.headers.emplace_back("Retry-After", "60");
                return r;
            }
            return RelayError(200, "TooManyRequests", "API rate limit exceeded, please retry later");
        case SimFault::Kind::NotJson:
            return TextReply(fault.status, kNotJsonPage, "text/html; charset=utf-8");
        case SimFault::Kind::TokenRefused:
            if (platform == SimPlatform::TrendyolYemek)
                return SupplierError(401, "UnauthorizedException", "unauthorized",
                                     "Kimlik doğrulama başarısız: API anahtarı veya şifre hatalı");
            return RelayError(401, "Unauthorized", "Token is invalid or expired");
        default:
            break;
    }
    // Fallback for kinds FaultReply does not build itself.
    return TextReply(500, "unhandled fault");
}

// ---- events ----

std::string SimEvent::Line() const {
    std::string line(PlatformName(platform));
    switch (about) {
        case About::Order:
            line += " order " + (orderId.empty() ? std::string("(no id)") : orderId) + " " + what;
            break;
        case About::Restaurant:
            line += " restaurant " + what;
            break;
        case About::Fault:
            line += " fault " + what;
            break;
    }
    if (refused) line += " refused";
    if (!detail.empty()) line += ": " + detail;
    return line;
}

// Takes no lock itself; Handle calls it with mutex_ held, and the event is timestamped with the
// simulator clock here.
void PlatformSimulator::Note(SimEvent event) {
    event.at = clock_.Now();
    events_.push_back(std::move(event));
}

void PlatformSimulator::NoteRequest(SimPlatform platform, SimEvent::About about, std::string orderId,
                                    std::string what, const HttpReplyOut& reply, std::string change) {
    // When the platform refused the request, the refusal message replaces the described change as
    // the event detail.
    const bool refused = Refused(reply);
    Note(SimEvent{{},
                  platform,
                  about,
                  std::move(orderId),
                  std::move(what),
                  refused ? RefusalText(reply) : std::move(change),
                  refused});
}

// Drains the log: each event is returned once and the list starts empty again.
std::vector<SimEvent> PlatformSimulator::TakeEvents() {
    std::lock_guard lock(mutex_);
    std::vector<SimEvent> out;
    out.swap(events_);
    return out;
}

// ---- malformed orders ----

std::string PlatformSimulator::AddPoisonedOrder(SimPlatform platform, SimPoison poison) {
    // Only Getir and Trendyol serve order lists that can carry a poisoned order; Yemeksepeti is
    // rejected with an exception.
    if (platform == SimPlatform::YemekSepeti)
        throw std::invalid_argument("Yemeksepeti orders reach the desk through the POS database");
    const bool getir = platform == SimPlatform::GetirYemek;
    GeneratedOrder o;
    {
        std::lock_guard lock(mutex_);
        // Only drawing the next generated order needs the lock; the JSON is built and altered
        // outside it.
        o = generator_.Next();
    }
    Json order = getir ? GetirOrderJson(o, credentials_.getirRestaurantId)
                       : TrendyolPackageJson(o, credentials_.trendyolStoreId);
    Json& firstLine = order[getir ? "products" : "lines"][0];
    // What Json would not write as wanted goes in as a marker and is swapped in the text.
    const std::string marker = "@@poison@@";
    std::string swapIn;
    switch (poison) {
        case SimPoison::MissingId:
            order.erase("id");
            break;
        case SimPoison::MissingLines:
            order.erase(getir ? "products" : "lines");
            break;
        case SimPoison::WrongType:
            // Replaces the line array with a plain string, so a reader that expects an array finds
            // the wrong type.
            order[getir ? "products" : "lines"] = "1 x Adana Kebap";
            break;
        case SimPoison::QuantityText:
            firstLine[getir ? "count" : "items"] = "two";
            break;
        case SimPoison::PriceText:
            order["totalPrice"] = "abc";
            firstLine[getir ? "priceWithOption" : "unitSellingPrice"] = "abc";
            break;
        case SimPoison::HugeInteger:
            firstLine[getir ? "count" : "productId"] = marker;
            swapIn = "99999999999999999999999";
            break;
        case SimPoison::AncientDate:
            if (getir)
                order["checkoutDate"] = "1899-12-31T12:00:00.000+03:00";
            else
                order["packageCreationDate"] = -2'209'042'800'000LL;  // 1899-12-31 12:00 in Turkey
            break;
        case SimPoison::DeepMember:
            order[getir ? "clientNote" : "customerNote"] = marker;
            swapIn = NestedText(50'000);
            break;
    }
    // Defects that are valid JSON values go in as a Json object; only the marker cases go in as
    // text.
    if (swapIn.empty()) return getir ? AddGetirOrder(std::move(order)) : AddTrendyolPackage(std::move(order));
    std::string text = order.dump();
    const std::string quoted = "\"" + marker + "\"";
    // The marker was set just above in both marker cases, so exactly one quoted occurrence exists
    // to replace.
    text.replace(text.find(quoted), quoted.size(), swapIn);
    return getir ? AddGetirOrderText(std::move(text)) : AddTrendyolPackageText(std::move(text));
}

}  // namespace od::sim
