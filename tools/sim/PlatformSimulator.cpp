#include "tools/sim/PlatformSimulator.h"

#include <algorithm>
#include <cstdio>

#include "settings/SettingKeys.h"
#include "settings/untGeneral.h"
#include "tools/sim/SimReplies.h"

namespace od::sim {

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

// ---- requests ----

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
    getirOrders_.push_back(GetirOrder{std::move(order), false, {}, 0});
    return id;
}

std::string PlatformSimulator::AddTrendyolPackage(Json package) {
    std::lock_guard lock(mutex_);
    std::string id = MemberText(package, "id");
    trendyolPackages_.push_back(TrendyolPackage{std::move(package), {}});
    return id;
}

std::string PlatformSimulator::AddGetirOrderText(std::string text) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) json = Json::object();
    std::lock_guard lock(mutex_);
    std::string id = MemberText(json, "id");
    getirOrders_.push_back(GetirOrder{std::move(json), false, std::move(text), 0});
    return id;
}

std::string PlatformSimulator::AddTrendyolPackageText(std::string text) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) json = Json::object();
    std::lock_guard lock(mutex_);
    std::string id = MemberText(json, "id");
    trendyolPackages_.push_back(TrendyolPackage{std::move(json), std::move(text)});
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
    std::vector<std::string> ysDue;
    {
        std::lock_guard lock(mutex_);
        const TimePoint now = clock_.Now();
        for (auto it = dueCancels_.begin(); it != dueCancels_.end();) {
            if (it->at > now) {
                ++it;
                continue;
            }
            switch (it->platform) {
                case SimPlatform::TrendyolYemek:
                    if (it->split)
                        SplitDueLocked(it->id, it->pick);
                    else
                        // The customer's own reason is the one seen most.
                        CancelTrendyolLocked(it->id, 604);
                    break;
                case SimPlatform::GetirYemek: {
                    // Customers cancel twice as often as Getir does.
                    static const char* const kCustomer[] = {"Müşteri vazgeçti", "Yanlış adres girdim",
                                                            "Teslimat süresi çok uzun"};
                    static const char* const kGetir[] = {"Ödeme alınamadı", "Kurye bulunamadı",
                                                         "Müşteriye ulaşılamadı"};
                    const bool byGetir = it->pick % 3 == 0;
                    const std::uint32_t reason = it->pick / 3 % 3;
                    CancelGetirLocked(it->id, byGetir ? 1600 : 1500,
                                      byGetir ? kGetir[reason] : kCustomer[reason]);
                    break;
                }
                case SimPlatform::YemekSepeti:
                    ysDue.push_back(it->id);
                    break;
            }
            it = dueCancels_.erase(it);
        }
    }
    // The POS database is written outside the lock, as new rows are.
    for (const auto& token : ysDue) CancelYemekSepetiRow(token);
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

bool PlatformSimulator::CancelTrendyolPackage(const std::string& id, int reasonId) {
    std::lock_guard lock(mutex_);
    return CancelTrendyolLocked(id, reasonId);
}

bool PlatformSimulator::CancelTrendyolLocked(const std::string& id, int reasonId) {
    for (auto& p : trendyolPackages_) {
        if (MemberText(p.json, "id") != id) continue;
        const std::string before = MemberText(p.json, "packageStatus");
        if (before == "Delivered" || before == "Cancelled" || before == "UnSupplied") return false;
        p.json["packageStatus"] = "Cancelled";
        if (reasonId > 0) p.json["cancelReasonId"] = reasonId;
        Note(SimEvent{{},
                      SimPlatform::TrendyolYemek,
                      SimEvent::About::Order,
                      id,
                      "cancelled by the platform",
                      before + " -> Cancelled" +
                          (reasonId > 0 ? " (reason " + std::to_string(reasonId) + ")" : std::string()),
                      false});
        return true;
    }
    return false;
}

std::optional<std::string> PlatformSimulator::SplitTrendyolPackage(const std::string& id,
                                                                   std::size_t lineIndex, int units) {
    std::lock_guard lock(mutex_);
    return SplitTrendyolLocked(id, lineIndex, units);
}

std::optional<std::string> PlatformSimulator::SplitTrendyolLocked(const std::string& id,
                                                                  std::size_t lineIndex, int units) {
    const auto old = std::find_if(trendyolPackages_.begin(), trendyolPackages_.end(),
                                  [&](const TrendyolPackage& p) { return MemberText(p.json, "id") == id; });
    if (old == trendyolPackages_.end() || !old->text.empty() || units < 1) return std::nullopt;
    const std::string status = MemberText(old->json, "packageStatus");
    if (status == "Delivered" || status == "Cancelled" || status == "UnSupplied") return std::nullopt;
    const Json lines = old->json.contains("lines") ? old->json["lines"] : Json();
    if (!lines.is_array() || lineIndex >= lines.size()) return std::nullopt;

    Json package = old->json;
    // The new package holds the remaining units only: those cancelled before go with the old one.
    for (auto& l : package["lines"])
        if (l.contains("items") && l["items"].is_array()) {
            Json kept = Json::array();
            for (const auto& i : l["items"])
                if (!(i.contains("isCancelled") && i["isCancelled"] == true)) kept.push_back(i);
            l["items"] = kept;
        }
    Json& line = package["lines"][lineIndex];
    Json& items = line["items"];
    const std::size_t count = items.is_array() ? items.size() : 0;
    const std::size_t removed = std::min(count, static_cast<std::size_t>(units));
    const Json unit = line.contains("unitSellingPrice") ? line["unitSellingPrice"] : Json();
    // The first item carries the line's promotions, so units go from the end.
    if (removed < count) {
        items.erase(items.end() - static_cast<std::ptrdiff_t>(removed), items.end());
    } else {
        package["lines"].erase(package["lines"].begin() + static_cast<std::ptrdiff_t>(lineIndex));
    }
    std::string what = std::to_string(removed) + " x " + MemberText(lines[lineIndex], "name");
    if (package["lines"].empty()) {
        CancelTrendyolLocked(id, 604);
        return std::nullopt;
    }

    std::string newId;
    do {
        newId = std::to_string(3'900'000'000LL + ++splitCounter_);
    } while (std::any_of(trendyolPackages_.begin(), trendyolPackages_.end(),
                         [&](const TrendyolPackage& p) { return MemberText(p.json, "id") == newId; }));
    const auto nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch()).count();
    package["id"] = newId;
    package["packageStatus"] = "Created";
    package["packageCreationDate"] = nowMs;
    package["lastModifiedDate"] = nowMs;
    package.erase("cancelReasonId");
    package.erase("preparationTime");
    if (package.contains("totalPrice") && package["totalPrice"].is_number() && unit.is_number())
        package["totalPrice"] =
            Money(Currency::FromDouble(package["totalPrice"].get<double>()) -
                  Currency::FromDouble(unit.get<double>()) * static_cast<double>(removed));
    // A new package has items of its own.
    int item = 0;
    for (auto& l : package["lines"])
        if (l.contains("items") && l["items"].is_array())
            for (auto& i : l["items"]) i["packageItemId"] = newId + std::to_string(100 + ++item);

    Note(SimEvent{{},
                  SimPlatform::TrendyolYemek,
                  SimEvent::About::Order,
                  id,
                  "split by the platform",
                  what + " cancelled, the rest is package " + newId + " (order " +
                      MemberText(package, "orderNumber") + ")",
                  false});
    CancelTrendyolLocked(id, 604);
    trendyolPackages_.push_back(TrendyolPackage{std::move(package), {}});
    return newId;
}

void PlatformSimulator::SetCancelPercent(int percent, std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    cancelPercent_ = std::clamp(percent, 0, 100);
    cancelRandom_.seed(seed);
    if (cancelPercent_ == 0)
        dueCancels_.erase(std::remove_if(dueCancels_.begin(), dueCancels_.end(),
                                         [](const DueCancel& d) { return !d.split; }),
                          dueCancels_.end());
}

void PlatformSimulator::SetSplitPercent(int percent) {
    std::lock_guard lock(mutex_);
    splitPercent_ = std::clamp(percent, 0, 100);
    if (splitPercent_ == 0)
        dueCancels_.erase(std::remove_if(dueCancels_.begin(), dueCancels_.end(),
                                         [](const DueCancel& d) { return d.split; }),
                          dueCancels_.end());
}

void PlatformSimulator::MaybeCancelLater(SimPlatform platform, const std::string& id) {
    auto roll = [&](int percent) {
        return percent > 0 && std::uniform_int_distribution<int>(1, 100)(cancelRandom_) <= percent;
    };
    // Customers change their mind while the kitchen cooks: one to eight minutes in.
    auto later = [&] {
        return clock_.Now() +
               std::chrono::seconds(std::uniform_int_distribution<int>(60, 480)(cancelRandom_));
    };
    if (roll(cancelPercent_)) {
        const TimePoint at = later();
        const std::uint32_t pick =
            platform == SimPlatform::GetirYemek ? static_cast<std::uint32_t>(cancelRandom_()) : 0u;
        dueCancels_.push_back({platform, id, at, false, pick});
        return;
    }
    if (platform == SimPlatform::TrendyolYemek && roll(splitPercent_)) {
        const TimePoint at = later();
        dueCancels_.push_back({platform, id, at, true, static_cast<std::uint32_t>(cancelRandom_())});
    }
}

void PlatformSimulator::SplitDueLocked(const std::string& id, std::uint32_t pick) {
    const auto p = std::find_if(trendyolPackages_.begin(), trendyolPackages_.end(),
                                [&](const TrendyolPackage& t) { return MemberText(t.json, "id") == id; });
    if (p == trendyolPackages_.end()) return;
    const Json lines = p->json.value("lines", Json::array());
    if (!lines.is_array() || lines.empty()) return;
    const std::size_t line = pick % lines.size();
    const Json& items = lines[line].contains("items") ? lines[line]["items"] : Json();
    const int units = items.is_array() ? static_cast<int>(items.size()) : 0;
    // One of several units, or the whole line when another line remains.
    const bool wholeLine = lines.size() > 1 && (units <= 1 || pick / lines.size() % 2 == 0);
    SplitTrendyolLocked(id, line, wholeLine ? std::max(units, 1) : 1);
}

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
        if (MemberText(p.json, "id") == id) return MemberText(p.json, "packageStatus");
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
    for (const auto& p : trendyolPackages_) ids.push_back(MemberText(p.json, "id"));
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
