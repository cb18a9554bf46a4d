#include "tools/sim/PlatformSimulator.h"

#include <algorithm>
#include <cstdio>

#include "settings/SettingKeys.h"
#include "settings/untGeneral.h"
#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

SimPlatform PlatformOfPath(std::string_view path) {
    if (StartsWith(path, "/restaurants/")) return SimPlatform::GetirYemek;
    if (StartsWith(path, "/mealgw/")) return SimPlatform::TrendyolYemek;
    return SimPlatform::YemekSepeti;
}

constexpr const char* kNotJsonPage =
    "<html><head><title>503 Service Temporarily Unavailable</title></head>"
    "<body><h1>Service Temporarily Unavailable</h1></body></html>";

}  // namespace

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

PlatformSimulator::PlatformSimulator(const IClock& clock, SimCredentials credentials, std::uint32_t seed)
    : clock_(clock),
      credentials_(std::move(credentials)),
      generator_(clock, seed),
      server_([this](const HttpRequestIn& req) { return Handle(req); }),
      getirCatalogue_(DefaultCatalogue(SimPlatform::GetirYemek)),
      trendyolCatalogue_(DefaultCatalogue(SimPlatform::TrendyolYemek)),
      getirCancelReasons_(DefaultCancelReasons()) {
    for (SimPlatform p : {SimPlatform::YemekSepeti, SimPlatform::GetirYemek, SimPlatform::TrendyolYemek})
        open_[p] = false;
}

PlatformSimulator::~PlatformSimulator() {
    Stop();
}

void PlatformSimulator::Start(int port, const std::string& host) {
    port_ = server_.Listen(host, port);
}

void PlatformSimulator::Stop() {
    server_.Stop();
}

std::string PlatformSimulator::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void PlatformSimulator::WriteSettings(const SettingsStore& settings) const {
    settings.Write(keys::kYemekSepetiApiUrl, YemekSepetiApiUrl());
    settings.Write(keys::kGetirRelayUrl, GetirRelayUrl());
    settings.Write(keys::kGetirRelayKey, credentials_.getirRelayKey);
    settings.Write(keys::kGetirRestaurantSecretKey, credentials_.getirSecretKey);
    settings.Write(keys::kTrendyolApiUrl, TrendyolApiUrl());
    settings.Write(keys::kTrendyolRestaurantId, credentials_.trendyolStoreId);
    settings.Write(keys::kTrendyolSupplierId, credentials_.trendyolSupplierId);
    settings.Write(keys::kTrendyolApiKey, credentials_.trendyolApiKey);
    settings.Write(keys::kTrendyolApiSecret, credentials_.trendyolApiSecret);
}

void PlatformSimulator::AttachPosDatabase(TConnection* conn) {
    pos_ = conn;
}

// ---- requests and faults ----

HttpReplyOut PlatformSimulator::Handle(const HttpRequestIn& req) {
    std::optional<SimFault> fault;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        fault = TakeFault(req);
    }
    if (fault && fault->kind == SimFault::Kind::Delay) {
        if (!server_.SleepFor(fault->delay)) return TextReply(503, "stopping");
    } else if (fault && fault->kind != SimFault::Kind::CutShort && fault->kind != SimFault::Kind::Charset) {
        return FaultReply(*fault, req.path);
    }

    HttpReplyOut reply;
    {
        std::lock_guard lock(mutex_);
        reply = Route(req);
    }
    if (fault && fault->kind == SimFault::Kind::CutShort) {
        // Half of the reply, announced whole and then some.
        reply.announcedLength = reply.body.size() + 64;
        reply.body.resize(reply.body.size() / 2);
        reply.cutShort = true;
    } else if (fault && fault->kind == SimFault::Kind::Charset) {
        if (auto bytes = EncodeText(reply.body, fault->bytes)) reply.body = std::move(*bytes);
        std::string type = "application/json";
        if (!fault->declaredCharset.empty()) type += "; charset=" + fault->declaredCharset;
        for (auto& [name, value] : reply.headers)
            if (name == "Content-Type") value = type;
    }
    return reply;
}

std::optional<SimFault> PlatformSimulator::TakeFault(const HttpRequestIn& req) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->path.empty() && it->path != req.path) continue;
        if (!it->queryContains.empty() && req.query.find(it->queryContains) == std::string::npos) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        SimFault f = it->fault;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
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
        case SimFault::Kind::CutShort:
        case SimFault::Kind::Delay:
        case SimFault::Kind::Charset:
            break;
    }
    return TextReply(500, "unhandled fault");
}

HttpReplyOut PlatformSimulator::Route(const HttpRequestIn& req) {
    switch (PlatformOfPath(req.path)) {
        case SimPlatform::GetirYemek:
            return HandleGetir(req);
        case SimPlatform::TrendyolYemek:
            return HandleTrendyol(req);
        case SimPlatform::YemekSepeti:
            return HandleYemekSepeti(req);
    }
    return TextReply(404, "");
}

std::vector<RecordedRequest> PlatformSimulator::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> PlatformSimulator::RequestsTo(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

std::size_t PlatformSimulator::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void PlatformSimulator::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void PlatformSimulator::FailNext(SimFault fault, int times) {
    std::lock_guard lock(mutex_);
    // Ahead of path rules, so "the next request" means exactly that.
    faults_.push_front(FaultRule{{}, {}, std::move(fault), 0, times});
}

void PlatformSimulator::FailPath(std::string path, SimFault fault, int times, int skip,
                                 std::string queryContains) {
    std::lock_guard lock(mutex_);
    faults_.push_back(FaultRule{std::move(path), std::move(queryContains), std::move(fault), skip, times});
}

void PlatformSimulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// ---- tokens ----

std::string PlatformSimulator::NewToken(std::string_view prefix) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llx",
                  static_cast<unsigned long long>(++tokenCounter_ * 2654435761ULL));
    return std::string(prefix) + "-" + std::to_string(port_) + "-" + buf;
}

// ---- orders ----

std::string PlatformSimulator::AddGetirOrder(Json order) {
    std::lock_guard lock(mutex_);
    std::string id = MemberText(order, "id");
    getirOrders_.push_back(GetirOrder{std::move(order), false});
    return id;
}

std::string PlatformSimulator::AddTrendyolPackage(Json package) {
    std::lock_guard lock(mutex_);
    std::string id = MemberText(package, "id");
    trendyolPackages_.push_back(std::move(package));
    return id;
}

std::string PlatformSimulator::AddYemekSepetiOrder(const GeneratedOrder& order) {
    char token[48];
    std::snprintf(token, sizeof token, "ys-%04d-%08x", order.number,
                  static_cast<unsigned>(order.number * 2246822519U + static_cast<unsigned>(port_)));
    const std::string code = "YS" + std::to_string(700000 + order.number);
    // The row comes first: an order the POS never got is no order for the desk.
    const std::int64_t rowId = pos_ ? WriteYemekSepetiRow(order, token, code) : 0;
    std::lock_guard lock(mutex_);
    YsOrder o;
    o.order = order;
    o.view.token = token;
    o.view.code = code;
    o.view.posRowId = rowId;
    ysOrders_.push_back(std::move(o));
    return token;
}

std::string PlatformSimulator::GenerateOrder(SimPlatform platform) {
    GeneratedOrder o;
    {
        std::lock_guard lock(mutex_);
        o = generator_.Next();
    }
    switch (platform) {
        case SimPlatform::GetirYemek:
            return AddGetirOrder(GetirOrderJson(o, credentials_.getirRestaurantId));
        case SimPlatform::TrendyolYemek:
            return AddTrendyolPackage(TrendyolPackageJson(o, credentials_.trendyolStoreId));
        case SimPlatform::YemekSepeti:
            return AddYemekSepetiOrder(o);
    }
    return {};
}

void PlatformSimulator::GenerateOrders(int perPlatform) {
    for (int i = 0; i < perPlatform; ++i)
        for (SimPlatform p : {SimPlatform::GetirYemek, SimPlatform::YemekSepeti, SimPlatform::TrendyolYemek})
            GenerateOrder(p);
}

void PlatformSimulator::SetOrderInterval(std::chrono::seconds every) {
    interval_ = every;
    nextDue_ = clock_.Now() + every;
}

int PlatformSimulator::Tick() {
    if (interval_.count() <= 0) return 0;
    static constexpr SimPlatform kTurns[] = {SimPlatform::GetirYemek, SimPlatform::YemekSepeti,
                                             SimPlatform::TrendyolYemek};
    // A clock that jumps hours ahead (a suspended laptop) should not flood the desk.
    constexpr int kMaxCatchUp = 10;
    int added = 0;
    const TimePoint now = clock_.Now();
    while (now >= nextDue_ && added < kMaxCatchUp) {
        GenerateOrder(kTurns[rotation_++ % 3]);
        nextDue_ += interval_;
        ++added;
    }
    if (now >= nextDue_) nextDue_ = now + interval_;
    return added;
}

// ---- state ----

std::optional<int> PlatformSimulator::GetirStatus(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& o : getirOrders_)
        if (MemberText(o.json, "id") == id && o.json.contains("status") &&
            o.json["status"].is_number_integer())
            return o.json["status"].get<int>();
    return std::nullopt;
}

bool PlatformSimulator::GetirReceived(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& o : getirOrders_)
        if (MemberText(o.json, "id") == id) return o.received;
    return false;
}

void PlatformSimulator::SetGetirStatus(const std::string& id, int status) {
    std::lock_guard lock(mutex_);
    for (auto& o : getirOrders_)
        if (MemberText(o.json, "id") == id) o.json["status"] = status;
}

std::optional<std::string> PlatformSimulator::TrendyolStatus(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : trendyolPackages_)
        if (MemberText(p, "id") == id) return MemberText(p, "packageStatus");
    return std::nullopt;
}

std::optional<YemekSepetiOrderView> PlatformSimulator::YemekSepetiOrder(const std::string& token) const {
    std::lock_guard lock(mutex_);
    for (const auto& o : ysOrders_)
        if (o.view.token == token) return o.view;
    return std::nullopt;
}

std::vector<std::string> PlatformSimulator::GetirOrderIds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& o : getirOrders_) ids.push_back(MemberText(o.json, "id"));
    return ids;
}

std::vector<std::string> PlatformSimulator::TrendyolPackageIds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& p : trendyolPackages_) ids.push_back(MemberText(p, "id"));
    return ids;
}

std::vector<std::string> PlatformSimulator::YemekSepetiTokens() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& o : ysOrders_) ids.push_back(o.view.token);
    return ids;
}

bool PlatformSimulator::RestaurantOpen(SimPlatform platform) const {
    std::lock_guard lock(mutex_);
    return open_.at(platform);
}

void PlatformSimulator::SetRestaurantOpen(SimPlatform platform, bool open) {
    std::lock_guard lock(mutex_);
    open_[platform] = open;
}

std::vector<std::string> PlatformSimulator::IssuedTokens(SimPlatform platform) const {
    std::lock_guard lock(mutex_);
    const auto it = tokens_.find(platform);
    return it == tokens_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace od::sim
