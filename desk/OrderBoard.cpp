#include "desk/OrderBoard.h"

#include <charconv>
#include <exception>

#include "integration/HttpTransport.h"
#include "integration/OrderJournal.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"

namespace od {
namespace {

constexpr const char* kGetirPrefix = "Getir Yemek Sipariş Alımında Hata : ";
constexpr const char* kTrendyolPrefix = "Trendyol Yemek Sipariş Alımında Hata : ";
constexpr const char* kJournalPrefix = "Sipariş Günlüğü : ";

// The text form the settings file keeps dates in: whole seconds.
TDateTime ToSecondPrecision(TDateTime value) {
    auto back = ParseLooseDateTime(FormatTurkish(value));
    return back ? *back : value;
}

std::optional<std::int64_t> ParseWhole(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return v;
}

}  // namespace

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::GetirYemek(bool test) {
    return std::make_unique<TSiparisGetirYemekEntegrasyon>(context_, test);
}

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::YemekSepeti(const std::string& url) {
    auto client = std::make_unique<TSiparisYemekSepetNewEntegrasyon>(context_, false);
    client->Url = url;
    return client;
}

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::TrendyolYemek() {
    return std::make_unique<TSiparisTrendyolYemekEntegrasyon>(context_, false);
}

std::unique_ptr<TSiparisEntegrasyon> MakePlatformClient(IPlatformClientFactory& clients,
                                                        const SettingsStore& s, int platformType) {
    switch (platformType) {
        case kPlatformGetirYemek:
            if (!IsGetirYemekConfigured(s)) return nullptr;
            return clients.GetirYemek(s.Read(keys::kGetirTest) == "1");
        case kPlatformTrendyolYemek:
            if (!IsTrendyolYemekConfigured(s)) return nullptr;
            return clients.TrendyolYemek();
        case kPlatformYemekSepeti:
            if (!IsYemekSepetiConfigured(s)) return nullptr;
            return clients.YemekSepeti(s.Read(keys::kYemekSepetiApiUrl));
        default:
            return nullptr;
    }
}

int PlatformTypeOf(StorePlatform p) {
    return p == StorePlatform::GetirYemek    ? kPlatformGetirYemek
           : p == StorePlatform::YemekSepeti ? kPlatformYemekSepeti
                                             : kPlatformTrendyolYemek;
}

std::string ChangeRestaurantStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                                   StorePlatform p, bool open) {
    try {
        const std::unique_ptr<TSiparisEntegrasyon> client = MakePlatformClient(clients, settings, PlatformTypeOf(p));
        return client ? client->ChangeRestaurantStatus(open) : std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

OrderBoard::OrderBoard(BoardServices services)
    : services_(services),
      pos_(services.os, services.settings),
      alert_(services.sound, services.settings.ProgramFolder()) {}

void OrderBoard::LoadRecordCount() {
    const auto count = ParseWhole(Setting(keys::kServinekKayitSayisi));
    recordCount_ = count ? *count : kDefaultRecordCount;
}

void OrderBoard::RecoverAtStart() {
    // Tickets a crash kept from the printer come out first; the journal's stored orders then
    // find their note and are not printed twice. Failed ones wait on the board for staff.
    if (autoPrint) {
        try {
            for (const auto& owed : OrderJournal(services_.settings.ProgramFolder()).OwedPrints()) {
                if (owed.failed) continue;
                Log("Yazdırılmamış mutfak fişi yazdırılıyor: " + std::string(PlatformName(owed.platformType)) +
                    " " + owed.orderId);
                autoPrint(owed.siparisId, owed.orderId);
            }
        } catch (const std::exception& e) {
            Log(std::string(kJournalPrefix) + e.what());
        }
    }
    // What a crash or a failed commit left behind is stored before anything new is fetched.
    try {
        if (RecoverJournalOrders()) StartAlert();
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
    }
}

void OrderBoard::MarkPrint(int siparisId, bool failed, const std::string& error) {
    bool changed = false;
    if (failed) {
        const auto it = printFailures_.find(siparisId);
        changed = it == printFailures_.end() || it->second != error;
        printFailures_[siparisId] = error;
    } else {
        changed = printFailures_.erase(siparisId) > 0;
    }
    if (changed && printMarksChanged) printMarksChanged();
}

void OrderBoard::LoadPrintFailures() {
    try {
        for (const auto& owed : OrderJournal(services_.settings.ProgramFolder()).OwedPrints())
            if (owed.failed) printFailures_[owed.siparisId] = owed.error;
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
    }
}

void OrderBoard::Start() {
    LoadRecordCount();
    RecoverAtStart();
    RefreshList();
    for (StorePlatform p :
         {StorePlatform::GetirYemek, StorePlatform::YemekSepeti, StorePlatform::TrendyolYemek}) {
        if (RestaurantConfigured(p)) RestaurantButtonClick(p);
    }
}

void OrderBoard::Tick() {
    if (!timerEnabled_) return;  // a tick is running (a modal window inside it pumps the timer)
    timerEnabled_ = false;
    struct Reenable {
        bool& flag;
        ~Reenable() { flag = true; }
    } reenable{timerEnabled_};

    LoadLastOrderDates();
    posNotified_ = false;

    // Orders accepted into a database file nobody reads would be lost: no polling without it.
    try {
        services_.connection.CheckStillThere();
    } catch (const std::exception& e) {
        Log(std::string("Veri Tabanı Bağlantı Hatası : ") + e.what());
        return;
    }

    // Every platform runs in every tick. A platform whose poll raises is logged under its
    // own prefix so that one broken reply cannot keep the other platforms from their orders.
    bool anyNew = false;
    // Each platform's poll, with all its exchanges, ends within the exchange bound: a silent
    // platform costs the others at most that long.
    const auto bound = SystemHttpTransport::OptionsFromSettings(services_.settings).totalTimeout;
    auto guarded = [&](const char* prefix, bool (OrderBoard::*poll)(), int platform) {
        polling_ = platform;
        pollFailed_ = false;
        services_.clients.SetPollDeadline(std::chrono::steady_clock::now() + bound);
        struct Clear {
            IPlatformClientFactory& clients;
            ~Clear() { clients.SetPollDeadline(std::nullopt); }
        } clear{services_.clients};
        try {
            anyNew = (this->*poll)() || anyNew;
        } catch (const std::exception& e) {
            Fail(std::string(prefix) + e.what());
        }
        if (platform >= 0 && RestaurantConfigured(static_cast<StorePlatform>(platform))) MarkPolled();
        polling_ = -1;
    };
    guarded(kJournalPrefix, &OrderBoard::RecoverJournalOrders, -1);
    guarded(kGetirPrefix, &OrderBoard::PollGetirYemek, static_cast<int>(StorePlatform::GetirYemek));
    guarded("Yemek Sepeti Sipariş Alımında Hata : ", &OrderBoard::PollYemekSepeti,
            static_cast<int>(StorePlatform::YemekSepeti));
    guarded(kTrendyolPrefix, &OrderBoard::PollTrendyolYemek, static_cast<int>(StorePlatform::TrendyolYemek));

    if (anyNew) {
        SaveLastOrderDates();
        StartAlert();
    }
    RefreshList();
}

void OrderBoard::LoadLastOrderDates() {
    const TDateTime fallback = LocalNow(services_.clock) - kLookBackDays;
    auto parse = [&](const std::string& text) {
        const auto v = ParseLooseDateTime(text);
        return v ? *v : fallback;
    };
    const std::string single = Setting(keys::kSonSiparisTarihi);
    if (!single.empty()) {
        LastOrderDateYemekSepeti = LastOrderDateGetirYemek = LastOrderDateTrendyolYemek = parse(single);
        return;
    }
    LastOrderDateYemekSepeti = parse(Setting(keys::kSonSiparisTarihiYemekSepeti));
    LastOrderDateGetirYemek = parse(Setting(keys::kSonSiparisTarihiGetirYemek));
    LastOrderDateTrendyolYemek = parse(Setting(keys::kSonSiparisTarihiTrendyolYemek));
}

void OrderBoard::SaveLastOrderDates() {
    const SettingsStore& s = services_.settings;
    s.Write(keys::kSonSiparisTarihiYemekSepeti.section, keys::kSonSiparisTarihiYemekSepeti.key,
            FormatTurkish(LastOrderDateYemekSepeti));
    s.Write(keys::kSonSiparisTarihiGetirYemek.section, keys::kSonSiparisTarihiGetirYemek.key,
            FormatTurkish(LastOrderDateGetirYemek));
    s.Write(keys::kSonSiparisTarihiTrendyolYemek.section, keys::kSonSiparisTarihiTrendyolYemek.key,
            FormatTurkish(LastOrderDateTrendyolYemek));
    s.Write(keys::kSonSiparisTarihi.section, keys::kSonSiparisTarihi.key, "");
}

void OrderBoard::Fail(const std::string& text) {
    Log(text);
    if (polling_ < 0) return;
    PlatformHealth& h = health_[static_cast<std::size_t>(polling_)];
    if (!h.failing) h.failingSince = LocalNow(services_.clock);
    h.failing = true;
    h.lastError = DeskLog::Shortened(text);
    pollFailed_ = true;
}

void OrderBoard::MarkPolled() {
    if (polling_ < 0) return;
    PlatformHealth& h = health_[static_cast<std::size_t>(polling_)];
    h.polled = true;
    h.lastPoll = LocalNow(services_.clock);
    if (!pollFailed_) {
        h.failing = false;
        h.lastError.clear();
    }
}

void OrderBoard::NotifyOnce() {
    if (posNotified_) return;
    if (notifyPos)
        notifyPos();
    else
        NotifyPosNow();
    posNotified_ = true;
}

void OrderBoard::StartAlert() {
    if (startAlert)
        startAlert();
    else
        alert_.StartIfIdle();
}

bool OrderBoard::PollGetirYemek() {
    TStoredProc branches(services_.connection, "SP_SUBE_MAIN_LIST;1");
    branches.SetCommandTimeout(kCommandTimeout);
    branches.Refresh();
    const ResultSet rows = branches.Open();
    bool anyNew = false;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        if (Setting(keys::kGetirRestaurantSecretKey).empty()) continue;
        auto client = services_.clients.GetirYemek(Setting(keys::kGetirTest) == "1");
        const auto fetched = client->GetOrders();
        if (!fetched) {
            Fail(std::string(kGetirPrefix) + "platformdan yanıt alınamadı");
            continue;
        }
        if (!fetched->ErrorMessage.empty()) {
            Fail(kGetirPrefix + fetched->ErrorMessage);
            continue;
        }
        for (const std::string& text : fetched->Skipped) Log(kGetirPrefix + text);
        if (fetched->Results().empty()) continue;
        const auto saved = SaveOrders(*client, fetched->Results(), autoPrint, savePoint);
        if (!saved->ErrorMessage.empty()) {
            Fail(kGetirPrefix + saved->ErrorMessage);
            continue;
        }
        for (const auto& order : fetched->Results()) {
            if (order->isScheduled || order->orderStatus >= 1500 ||
                !(order->DeliveryTime > LastOrderDateGetirYemek))
                continue;
            LastOrderDateGetirYemek = order->DeliveryTime;
            NotifyOnce();
            anyNew = true;
        }
    }
    return anyNew;
}

bool OrderBoard::PollYemekSepeti() {
    const std::string url = Setting(keys::kYemekSepetiApiUrl);
    if (url.empty()) return false;

    TStoredProc list(services_.connection, "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST");
    list.SetCommandTimeout(kCommandTimeout);
    list.Refresh();
    list.SetParam("@CREATEDATE", DbValue::Date(LastOrderDateYemekSepeti));
    list.SetParam("@PLATFORMTYPE", DbValue::Int(kPlatformYemekSepeti));
    const ResultSet rows = list.Open();
    const bool noAccept = Setting(keys::kNoAccept) == "1";
    if (!ysAcceptance_)
        ysAcceptance_ =
            std::make_unique<YemekSepetiAcceptance>(services_.settings.ProgramFolder(), services_.clock);

    bool anyNew = false;
    std::set<std::string> seen;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        const TDateTime created = ToSecondPrecision(rows.Value(row, "CREATEDATE").AsDateTime());
        const std::string id = rows.Value(row, "ID").AsString();
        const bool isNew = created > ToSecondPrecision(LastOrderDateYemekSepeti);
        if (isNew) {
            LastOrderDateYemekSepeti = created;
            NotifyOnce();
            anyNew = true;
        }
        // Every listed row not yet accepted is accepted, whatever its date: a row in the same
        // second as the newest one is not new by the date rule, yet the platform drops it
        // unless it is accepted. What was accepted is kept on disk, so a restart does not
        // accept a row again.
        if (noAccept || ysAcceptance_->Accepted(id)) continue;
        seen.insert(id);
        AcceptYemekSepetiRow(url, id, rows.Value(row, "ORDERID").AsString());
    }
    // Rows whose acceptance failed are tried again on every tick until it succeeds, also
    // once newer rows have moved the date past them.
    if (!noAccept) {
        for (const auto& pending : ysAcceptance_->PendingRows()) {
            if (seen.count(pending.rowId) || ysAcceptance_->Accepted(pending.rowId)) continue;
            if (services_.clock.Now() - pending.firstFailure > YemekSepetiAcceptance::kRetryFor) {
                Log(pending.orderId + " Order Id li Sipariş Otomatik Kabul Edilemedi, artık denenmeyecek");
                ysAcceptance_->Forget(pending.rowId);
                continue;
            }
            AcceptYemekSepetiRow(url, pending.rowId, pending.orderId);
        }
    }
    return anyNew;
}

void OrderBoard::AcceptYemekSepetiRow(const std::string& url, const std::string& id,
                                      const std::string& orderId) {
    bool ok = false;
    try {
        auto client = services_.clients.YemekSepeti(url);
        const auto accepted = client->AcceptOrder(id, orderId, false);
        if (accepted && !accepted->ErrorMessage.empty())
            Fail(orderId + " Order Id li Sipariş Otomatik Kabul Edilirken Hata : " + accepted->ErrorMessage);
        // A relay that answers nothing has not accepted the row.
        ok = accepted && accepted->ErrorMessage.empty();
        if (!accepted)
            Fail(orderId + " Order Id li Sipariş Otomatik Kabul Edilirken Hata : platform yanıt vermedi");
    } catch (const std::exception& e) {
        Fail(orderId + " Order Id li Sipariş Otomatik Kabul Edilirken Exception : " + e.what());
    }
    if (ok)
        ysAcceptance_->MarkAccepted(id);
    else
        ysAcceptance_->MarkFailed(id, orderId);
}

std::unique_ptr<TSiparisEntegrasyon> OrderBoard::ClientFor(int platformType) {
    return MakePlatformClient(services_.clients, services_.settings, platformType);
}

bool OrderBoard::RecoverJournalOrders() {
    const RecoveryResult r = RecoverJournal(
        services_.connection, services_.settings, services_.settings.ProgramFolder(),
        [this](int platformType) { return ClientFor(platformType); }, autoPrint, savePoint);
    for (const std::string& message : r.messages) Log(kJournalPrefix + message);
    if (r.stored == 0) return false;
    NotifyOnce();
    return true;
}

bool OrderBoard::PollTrendyolYemek() {
    if (Setting(keys::kTrendyolRestaurantId).empty()) return false;
    auto client = services_.clients.TrendyolYemek();
    const auto fetched = client->GetOrders();
    if (!fetched) {
        Fail(std::string(kTrendyolPrefix) + "platformdan yanıt alınamadı");
        return false;
    }
    if (!fetched->ErrorMessage.empty()) {
        Fail(kTrendyolPrefix + fetched->ErrorMessage);
        return false;
    }
    for (const std::string& text : fetched->Skipped) Log(kTrendyolPrefix + text);
    if (fetched->Results().empty()) return false;
    Log("Trendyol Response : " + fetched->Response);
    const auto saved = SaveOrders(*client, fetched->Results(), autoPrint, savePoint);
    if (!saved->ErrorMessage.empty()) {
        Fail(kTrendyolPrefix + saved->ErrorMessage);
        return false;
    }
    bool anyNew = false;
    for (const auto& order : fetched->Results()) {
        if (!(order->DeliveryTime > LastOrderDateTrendyolYemek)) continue;
        LastOrderDateTrendyolYemek = order->DeliveryTime;
        NotifyOnce();
        anyNew = true;
    }
    return anyNew;
}

std::string OrderBoard::StateList() const {
    std::string list;
    for (int state = 0; state < 5; ++state) {
        if (!stateFilter[state]) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(state);
    }
    return list;
}

void OrderBoard::RefreshList() {
    TStoredProc sp(services_.connection, "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1");
    sp.SetCommandTimeout(kCommandTimeout);
    sp.Refresh();
    const std::string subeId = Setting(keys::kSubeId);
    if (!subeId.empty()) sp.SetParam("@SUBEID", DbValue::Text(subeId));
    const std::string states = StateList();
    if (!states.empty()) sp.SetParam("@ORDERSTATES", DbValue::Text(states));
    sp.SetParam("@RECORDCOUNT", DbValue::Int(recordCount_));
    rows_ = sp.Open();
}

void OrderBoard::EnterRecordCount(std::int64_t value) {
    recordCount_ = value < 1 ? kDefaultRecordCount : value;
    services_.settings.Write(keys::kServinekKayitSayisi.section, keys::kServinekKayitSayisi.key,
                             std::to_string(recordCount_));
    RefreshList();
}

bool OrderBoard::RestaurantConfigured(StorePlatform p) const {
    switch (p) {
        case StorePlatform::GetirYemek:
            return IsGetirYemekConfigured(services_.settings);
        case StorePlatform::YemekSepeti:
            return IsYemekSepetiConfigured(services_.settings);
        case StorePlatform::TrendyolYemek:
            return IsTrendyolYemekConfigured(services_.settings);
    }
    return false;
}

void OrderBoard::RestaurantButtonClick(StorePlatform p) {
    if (!RestaurantConfigured(p)) return;
    const bool open = RestaurantClickOpens(p);
    RestaurantAnswer(p, open, ChangeRestaurantStatus(services_.clients, services_.settings, p, open));
}

void OrderBoard::RestaurantAnswer(StorePlatform p, bool opened, const std::string& result) {
    const char* prefix = p == StorePlatform::GetirYemek    ? "Getir Yemek Dükkan Açılışında Hata : "
                         : p == StorePlatform::YemekSepeti ? "Yemek Sepeti Dükkan Açılışında Hata : "
                                                           : "Trendyol Yemek Dükkan Açılışında Hata : ";
    if (result == "OK") {
        tags_[static_cast<int>(p)] = opened ? 1 : 0;
        return;
    }
    Log(prefix + result);
}

void OrderBoard::CloseOpenRestaurants() {
    for (StorePlatform p :
         {StorePlatform::GetirYemek, StorePlatform::YemekSepeti, StorePlatform::TrendyolYemek}) {
        // One platform's failure (even a log line that cannot be written) must not leave
        // the next platform's restaurant open.
        try {
            if (RestaurantTag(p) == 1) RestaurantButtonClick(p);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace od
