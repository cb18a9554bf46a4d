#include "desk/OrderTick.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "integration/HttpTransport.h"
#include "integration/OrderJournal.h"

namespace od {
namespace {

constexpr const char* kGetirPrefix = "Getir Yemek Sipariş Alımında Hata : ";
constexpr const char* kYemekSepetiPrefix = "Yemek Sepeti Sipariş Alımında Hata : ";
constexpr const char* kTrendyolPrefix = "Trendyol Yemek Sipariş Alımında Hata : ";
constexpr const char* kJournalPrefix = "Sipariş Günlüğü : ";

// The platforms the tick polls, by platform code, with the prefix of their log lines.
constexpr std::pair<int, const char*> kRecoveries[] = {{kPlatformGetirYemek, kGetirPrefix},
                                                       {kPlatformYemekSepeti, kYemekSepetiPrefix},
                                                       {kPlatformTrendyolYemek, kTrendyolPrefix}};

// The text form the settings file keeps dates in: whole seconds.
TDateTime ToSecondPrecision(TDateTime value) {
    auto back = ParseLooseDateTime(FormatTurkish(value));
    return back ? *back : value;
}

}  // namespace

std::string ListShape::StateList() const {
    std::string list;
    for (int state = 0; state < 5; ++state) {
        if (!states[static_cast<std::size_t>(state)]) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(state);
    }
    return list;
}

ResultSet ListOrders(TConnection& connection, const SettingsStore& settings, const ListShape& shape) {
    TStoredProc sp(connection, "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1");
    sp.SetCommandTimeout(OrderTick::kCommandTimeout);
    sp.Refresh();
    const std::string subeId = settings.Read(keys::kSubeId.section, keys::kSubeId.key);
    if (!subeId.empty()) sp.SetParam("@SUBEID", DbValue::Text(subeId));
    const std::string states = shape.StateList();
    if (!states.empty()) sp.SetParam("@ORDERSTATES", DbValue::Text(states));
    sp.SetParam("@RECORDCOUNT", DbValue::Int(shape.recordCount));
    // A procedure without the parameter cuts active orders too, as before it.
    if (sp.HasParam("@ALLACTIVE")) sp.SetParam("@ALLACTIVE", DbValue::Int(1));
    return sp.Open();
}

ListCut ListCutOf(const ResultSet& rows) {
    ListCut cut{rows.RowCount(), rows.RowCount()};
    if (rows.RowCount() > 0 && rows.ColumnIndex("LISTTOTAL") >= 0) {
        const DbValue total = rows.Value(0, "LISTTOTAL");
        if (!total.IsNull()) cut.matched = std::max(cut.shown, static_cast<std::size_t>(total.AsInt()));
    }
    return cut;
}

OrderTick::OrderTick(TickServices services, bool printing, bool pollersOwnPlatforms)
    : services_(services), printing_(printing), pollersOwnPlatforms_(pollersOwnPlatforms) {
    split_ = [this](const PackageSplit& split) {
        AppliedCancellation changed{
            kPlatformTrendyolYemek,          split.siparisId,           split.orderId, split.customer,
            RemovedLinesText(split.removed), LocalNow(services_.clock), true,          split.orderNo};
        Log(changed.Line() + " (paket " + split.earlierOrderId + " yerine " + split.orderId + ")");
        cancellations_.push_back(std::move(changed));
        if (split.ticket) cancelTickets_.push_back(*split.ticket);
    };
    if (printing_)
        owed_ = [this](int siparisId, const std::string& orderId) {
            prints_.push_back({siparisId, orderId});
        };
}

TickResult OrderTick::Run(const TickRequest& request) {
    TickResult result;
    result.only = request.only;
    result.list = request.list;
    prints_.clear();
    cancellations_.clear();
    cancelTickets_.clear();
    newOrders_ = false;
    try {
        const bool list = request.atStart ? Start(result) : Poll(result, request.only);
        if (list) {
            result.rows = ListOrders(services_.connection, services_.settings, request.list);
            result.listed = true;
        }
    } catch (...) {
        result.error = std::current_exception();
    }
    result.newOrders = newOrders_;
    result.prints = std::move(prints_);
    prints_.clear();
    // Kept for a restarted desk's board: the row's mark and, until acknowledged, the banner.
    for (const AppliedCancellation& applied : cancellations_) {
        try {
            KeepApplied(services_.settings.ProgramFolder(), applied);
        } catch (const std::exception& e) {
            Log(std::string(kJournalPrefix) + e.what());
        }
    }
    result.cancellations = std::move(cancellations_);
    cancellations_.clear();
    result.cancelTickets = std::move(cancelTickets_);
    cancelTickets_.clear();
    result.health = health_;
    return result;
}

bool OrderTick::Start(TickResult& result) {
    // Tickets a crash kept from the printer come out first; the journal's stored orders then
    // find their note and are not printed twice. Failed ones wait on the board for staff.
    if (printing_) {
        try {
            OrderJournal notes(services_.settings.ProgramFolder());
            const auto owedPrints = notes.OwedPrints();
            // A Yemeksepeti row owed before it was recorded as met is met: it prints only here.
            if (auto met = notes.RowsMetOf(kPlatformYemekSepeti)) {
                bool added = false;
                for (const auto& owed : owedPrints)
                    if (owed.platformType == kPlatformYemekSepeti)
                        added = met->emplace(owed.siparisId, LocalNow(services_.clock)).second || added;
                if (added) notes.KeepRowsMet(kPlatformYemekSepeti, *met);
            }
            for (const auto& owed : owedPrints) {
                // Sent ones are with the print system already; the printer follows them.
                if (owed.failed || owed.sent) continue;
                Log("Yazdırılmamış mutfak fişi yazdırılıyor: " +
                    std::string(PlatformName(owed.platformType)) + " " + owed.orderId);
                prints_.push_back({owed.siparisId, owed.orderId});
            }
            OrderJournal journal(services_.settings.ProgramFolder());
            journal.DropOldRecords();
            for (auto& owed : journal.OwedCancelTickets()) {
                // Failed ones wait for staff; sent ones are with the print system, followed.
                if (owed.state == OrderJournal::CancelTicket::State::Failed ||
                    owed.state == OrderJournal::CancelTicket::State::Sent)
                    continue;
                Log("Yazdırılmamış iptal fişi yazdırılıyor: " + std::string(PlatformName(owed.platformType)) +
                    " " + owed.orderId);
                cancelTickets_.push_back(std::move(owed));
            }
        } catch (const std::exception& e) {
            Log(std::string(kJournalPrefix) + e.what());
        }
    }
    // What a crash or a failed commit left behind is stored before anything new is fetched,
    // each platform's part within that platform's bound.
    bool stored = RecoverJournalOrders(-1, kJournalPrefix);
    if (!pollersOwnPlatforms_)
        for (const auto& [platformType, prefix] : kRecoveries)
            Bounded([&] { stored = RecoverJournalOrders(platformType, prefix) || stored; });
    if (stored) result.alert = true;
    return true;
}

template <class Step>
void OrderTick::Bounded(Step&& step) {
    const auto bound = SystemHttpTransport::OptionsFromSettings(services_.settings).totalTimeout;
    deadline_ = std::chrono::steady_clock::now() + bound;
    services_.clients.SetPollDeadline(deadline_);
    boundReported_ = false;
    struct Clear {
        OrderTick& tick;
        ~Clear() {
            tick.services_.clients.SetPollDeadline(std::nullopt);
            tick.deadline_.reset();
        }
    } clear{*this};
    step();
}

bool OrderTick::Poll(TickResult& result, std::optional<StorePlatform> only) {
    LoadLastOrderDates();

    // Orders accepted into a database file nobody reads would be lost: no polling without it.
    try {
        if (auto reopened = services_.connection.CheckStillThere()) Log("Veri Tabanı : " + *reopened);
    } catch (const std::exception& e) {
        Log(std::string("Veri Tabanı Bağlantı Hatası : ") + e.what());
        return false;
    }

    // Every platform runs in every tick. A platform whose poll raises is logged under its
    // own prefix so that one broken reply cannot keep the other platforms from their orders.
    bool anyNew = false;
    // Each platform's poll, with all its exchanges (token, list, acceptances, and first what
    // the journal still owes it), ends within one exchange bound: a silent platform costs the
    // others at most that long.
    // Polled one platform per worker, the codes no platform's poll covers go with Getir Yemek's.
    if (!only || *only == StorePlatform::GetirYemek)
        anyNew = RecoverJournalOrders(-1, kJournalPrefix) || anyNew;
    auto guarded = [&](const char* prefix, bool (OrderTick::*poll)(), StorePlatform platform) {
        if (only && *only != platform) return;
        polling_ = static_cast<int>(platform);
        pollFailed_ = false;
        Bounded([&] {
            anyNew = RecoverJournalOrders(PlatformTypeOf(platform), prefix) || anyNew;
            if (boundReported_) return;
            try {
                anyNew = (this->*poll)() || anyNew;
            } catch (const std::exception& e) {
                Fail(std::string(prefix) + e.what());
            }
        });
        if (RestaurantConfigured(services_.settings, platform)) MarkPolled();
        polling_ = -1;
    };
    guarded(kGetirPrefix, &OrderTick::PollGetirYemek, StorePlatform::GetirYemek);
    guarded(kYemekSepetiPrefix, &OrderTick::PollYemekSepeti, StorePlatform::YemekSepeti);
    guarded(kTrendyolPrefix, &OrderTick::PollTrendyolYemek, StorePlatform::TrendyolYemek);

    if (anyNew) {
        SaveLastOrderDates(only);
        result.alert = true;
    }
    return true;
}

void OrderTick::LoadLastOrderDates() {
    const TDateTime fallback = LocalNow(services_.clock) - kLookBackDays;
    auto parse = [&](const std::string& text) {
        const auto v = ParseLooseDateTime(text);
        return v ? *v : fallback;
    };
    const std::string single = Setting(keys::kSonSiparisTarihi);
    singleDate_ = !single.empty();
    if (!single.empty()) {
        lastYemekSepeti_ = lastGetirYemek_ = lastTrendyolYemek_ = parse(single);
        return;
    }
    lastYemekSepeti_ = parse(Setting(keys::kSonSiparisTarihiYemekSepeti));
    lastGetirYemek_ = parse(Setting(keys::kSonSiparisTarihiGetirYemek));
    lastTrendyolYemek_ = parse(Setting(keys::kSonSiparisTarihiTrendyolYemek));
}

void OrderTick::SaveLastOrderDates(std::optional<StorePlatform> only) {
    const SettingsStore& s = services_.settings;
    // The other platforms' dates are theirs to write, unless they still live in the single key
    // that is emptied below.
    auto mine = [&](StorePlatform p) { return !only || *only == p || singleDate_; };
    if (mine(StorePlatform::YemekSepeti))
        s.Write(keys::kSonSiparisTarihiYemekSepeti.section, keys::kSonSiparisTarihiYemekSepeti.key,
                FormatTurkish(lastYemekSepeti_));
    if (mine(StorePlatform::GetirYemek))
        s.Write(keys::kSonSiparisTarihiGetirYemek.section, keys::kSonSiparisTarihiGetirYemek.key,
                FormatTurkish(lastGetirYemek_));
    if (mine(StorePlatform::TrendyolYemek))
        s.Write(keys::kSonSiparisTarihiTrendyolYemek.section, keys::kSonSiparisTarihiTrendyolYemek.key,
                FormatTurkish(lastTrendyolYemek_));
    s.Write(keys::kSonSiparisTarihi.section, keys::kSonSiparisTarihi.key, "");
}

void OrderTick::Fail(const std::string& text) {
    if (text.find(SystemHttpTransport::kPastDeadline) != std::string::npos) {
        if (boundReported_) return;
        boundReported_ = true;
    }
    Log(text);
    if (polling_ < 0) return;
    PlatformHealth& h = health_[static_cast<std::size_t>(polling_)];
    if (!h.failing) h.failingSince = LocalNow(services_.clock);
    h.failing = true;
    h.lastError = DeskLog::Shortened(text);
    pollFailed_ = true;
}

void OrderTick::MarkPolled() {
    if (polling_ < 0) return;
    PlatformHealth& h = health_[static_cast<std::size_t>(polling_)];
    h.polled = true;
    h.lastPoll = LocalNow(services_.clock);
    if (!pollFailed_) {
        h.failing = false;
        h.lastError.clear();
    }
}

bool OrderTick::PollGetirYemek() {
    // Without branch rows Getir Yemek is not polled. With them it is asked once a tick: the
    // relay answers for the restaurant's credentials, not a branch, and no column of a branch
    // row is read, so asking once per row only repeated the same question (and every log line).
    TStoredProc branches(services_.connection, "SP_SUBE_MAIN_LIST;1");
    branches.SetCommandTimeout(kCommandTimeout);
    branches.Refresh();
    if (branches.Open().RowCount() == 0) return false;
    if (Setting(keys::kGetirRestaurantSecretKey).empty()) return false;

    auto client = services_.clients.GetirYemek(Setting(keys::kGetirTest) == "1");
    const auto fetched = client->GetOrders();
    if (!fetched) {
        Fail(std::string(kGetirPrefix) + "platformdan yanıt alınamadı");
        return false;
    }
    if (!fetched->ErrorMessage.empty()) {
        Fail(kGetirPrefix + fetched->ErrorMessage);
        return false;
    }
    for (const std::string& text : fetched->Skipped) Log(kGetirPrefix + text);
    bool anyNew = false;
    if (!fetched->Results().empty()) {
        const auto saved = SaveOrders(*client, fetched->Results(), owed_, savePoint);
        if (!saved->ErrorMessage.empty()) {
            Fail(kGetirPrefix + saved->ErrorMessage);
        } else {
            for (const auto& order : fetched->Results()) {
                if (order->isScheduled || order->orderStatus >= 1500 ||
                    !(order->DeliveryTime > lastGetirYemek_))
                    continue;
                lastGetirYemek_ = order->DeliveryTime;
                newOrders_ = true;
                anyNew = true;
            }
        }
    }
    if (!getirCancelledMissing_) ApplyCancellations(*client, kPlatformGetirYemek, kGetirPrefix);
    return anyNew;
}

bool OrderTick::PollYemekSepeti() {
    const std::string url = Setting(keys::kYemekSepetiApiUrl);
    if (url.empty()) return false;
    WatchYemekSepetiRows();

    TStoredProc list(services_.connection, "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST");
    list.SetCommandTimeout(kCommandTimeout);
    list.Refresh();
    list.SetParam("@CREATEDATE", DbValue::Date(lastYemekSepeti_));
    list.SetParam("@PLATFORMTYPE", DbValue::Int(kPlatformYemekSepeti));
    const ResultSet rows = list.Open();
    const bool noAccept = Setting(keys::kNoAccept) == "1";
    if (!ysAcceptance_)
        ysAcceptance_ =
            std::make_unique<YemekSepetiAcceptance>(services_.settings.ProgramFolder(), services_.clock);

    // The poll's acceptances are remembered with one write at its end.
    ysAcceptance_->Defer();
    struct Flush {
        OrderTick& tick;
        ~Flush() {
            try {
                tick.ysAcceptance_->Flush();
            } catch (const std::exception& e) {
                tick.Fail(std::string(kYemekSepetiPrefix) + "kabul kaydı yazılamadı: " + e.what());
            }
        }
    } flush{*this};
    bool anyNew = false;
    std::set<std::string> seen;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        const TDateTime created = ToSecondPrecision(rows.Value(row, "CREATEDATE").AsDateTime());
        const std::string id = rows.Value(row, "ID").AsString();
        const bool isNew = created > ToSecondPrecision(lastYemekSepeti_);
        if (isNew) {
            lastYemekSepeti_ = created;
            newOrders_ = true;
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

void OrderTick::WatchYemekSepetiRows() {
    std::map<int, int> states;
    const std::vector<StoredOrderState> recent = RecentStoredOrders(
        services_.connection, kPlatformYemekSepeti, LocalNow(services_.clock) - kCancelLookBackDays);
    MeetYemekSepetiRows(recent);
    for (const StoredOrderState& row : recent) {
        states[row.siparisId] = row.state;
        const auto seen = ysStates_.find(row.siparisId);
        if (!ysWatched_ || seen == ysStates_.end() || seen->second < 0 ||
            seen->second > Ordinal(TSiparisDurumu::stTeslimEdildi) ||
            row.state != Ordinal(TSiparisDurumu::stIptalEdildi) ||
            CancelledByThisDesk(kPlatformYemekSepeti, row.orderId))
            continue;
        AppliedCancellation cancelled{
            kPlatformYemekSepeti,      row.siparisId, row.orderId, row.customer, kPlatformCancelledText,
            LocalNow(services_.clock), false,         row.orderNo};
        Log(cancelled.Line());
        // The other side changed the state only: the row gets the text a platform's
        // cancellation carries, unless it wrote one of its own.
        services_.connection.Execute(
            "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CANCELREASON = ? WHERE ID = ? AND "
            "(CANCELREASON IS NULL OR CANCELREASON = '')",
            {DbValue::Text(kPlatformCancelledText), DbValue::Int(row.siparisId)});
        NoteCancelledByPlatform(services_.connection, row.siparisId);
        TellKitchen(row, kPlatformCancelledText);
        cancellations_.push_back(std::move(cancelled));
    }
    ysStates_ = std::move(states);
    ysWatched_ = true;
}

void OrderTick::MeetYemekSepetiRows(const std::vector<StoredOrderState>& recent) {
    try {
        OrderJournal journal(services_.settings.ProgramFolder());
        const auto known = journal.RowsMetOf(kPlatformYemekSepeti);
        OrderJournal::RowsMet met = known.value_or(OrderJournal::RowsMet{});
        const TDateTime now = LocalNow(services_.clock);
        bool changed = !known;
        // Rows leave the listing after a day; a record twice that old is never met again.
        for (auto it = met.begin(); it != met.end();) {
            if (it->second < now - 2 * kCancelLookBackDays) {
                it = met.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        const bool print = known && printing_ && AutoPrintWanted(services_.settings, kPlatformYemekSepeti);
        for (const StoredOrderState& row : recent) {
            if (met.count(row.siparisId)) continue;
            // Owed before the row counts as met: a crash in between prints it at the start.
            if (print && row.state != Ordinal(TSiparisDurumu::stIptalEdildi)) {
                TOrder order;
                order.PlatformType = kPlatformYemekSepeti;
                order.Id = row.orderId;
                journal.NotePrintOwed(row.siparisId, order);
                prints_.push_back({row.siparisId, row.orderId});
            }
            met[row.siparisId] = now;
            changed = true;
        }
        if (changed) journal.KeepRowsMet(kPlatformYemekSepeti, met);
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
    }
}

void OrderTick::AcceptYemekSepetiRow(const std::string& url, const std::string& id,
                                     const std::string& orderId) {
    bool ok = false;
    try {
        auto client = services_.clients.YemekSepeti(url);
        const auto accepted = client->AcceptOrder(id, orderId, false);
        if (accepted && !accepted->ErrorMessage.empty())
            Fail(orderId + " Order Id li Sipariş Otomatik Kabul Edilirken Hata : " + accepted->ErrorMessage);
        // Only the relay's positive answer marks the row; anything unclear is tried again.
        ok = accepted && accepted->ErrorMessage.empty() &&
             client->LastAcceptance() == AcceptanceAnswer::Accepted;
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

bool OrderTick::RecoverJournalOrders(int platformType, const char* prefix) {
    IPlatformClientFactory& clients = services_.clients;
    const SettingsStore& settings = services_.settings;
    RecoveryScope scope;
    scope.takes = [platformType](int type) {
        if (platformType >= 0) return type == platformType;
        for (const auto& [polled, unused] : kRecoveries)
            if (type == polled) return false;
        return true;
    };
    scope.outOfTime = [this] { return OutOfTime(); };
    RecoveryResult r;
    try {
        r = RecoverJournal(
            services_.connection, settings, settings.ProgramFolder(),
            [&clients, &settings](int type) { return MakePlatformClient(clients, settings, type); }, owed_,
            savePoint, split_, &services_.clock, scope);
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + e.what());
    }
    for (const std::string& message : r.messages) Log(kJournalPrefix + message);
    if (r.outOfTime) Fail(std::string(prefix) + SystemHttpTransport::kPastDeadline);
    if (r.stored == 0) return false;
    newOrders_ = true;
    return true;
}

bool OrderTick::PollTrendyolYemek() {
    if (Setting(keys::kTrendyolRestaurantId).empty()) return false;
    auto client = services_.clients.TrendyolYemek();
    bool reached = false;
    const bool anyNew = FetchTrendyolOrders(*client, reached);
    // Every tick: a cancelled order found ten seconds later is a meal not cooked, and the
    // request is made only while stored orders are still open to it.
    if (reached) ApplyCancellations(*client, kPlatformTrendyolYemek, kTrendyolPrefix);
    return anyNew;
}

bool OrderTick::FetchTrendyolOrders(TSiparisEntegrasyon& client, bool& reached) {
    const auto fetched = client.GetOrders();
    if (!fetched) {
        Fail(std::string(kTrendyolPrefix) + "platformdan yanıt alınamadı");
        return false;
    }
    if (!fetched->ErrorMessage.empty()) {
        Fail(kTrendyolPrefix + fetched->ErrorMessage);
        return false;
    }
    reached = true;
    for (const std::string& text : fetched->Skipped) Log(kTrendyolPrefix + text);
    if (fetched->Results().empty()) return false;
    Log("Trendyol Response : " + fetched->Response);
    const auto saved = SaveOrders(client, fetched->Results(), owed_, savePoint, split_);
    if (!saved->ErrorMessage.empty()) {
        Fail(kTrendyolPrefix + saved->ErrorMessage);
        return false;
    }
    bool anyNew = false;
    for (const auto& order : fetched->Results()) {
        if (!(order->DeliveryTime > lastTrendyolYemek_)) continue;
        lastTrendyolYemek_ = order->DeliveryTime;
        newOrders_ = true;
        anyNew = true;
    }
    return anyNew;
}

void OrderTick::ApplyCancellations(TSiparisEntegrasyon& client, int platformType, const char* prefix) {
    std::vector<StoredOrderState> open;
    for (auto& order : RecentStoredOrders(services_.connection, platformType,
                                          LocalNow(services_.clock) - kCancelLookBackDays))
        if (OpenForPlatformCancel(order.state)) open.push_back(std::move(order));
    if (open.empty()) return;
    const CancellationList list =
        client.GetCancellations(services_.clock.Now() - std::chrono::hours(24 * kCancelLookBackDays));
    if (!list.ErrorMessage.empty()) {
        // A relay from before the cancelled-order list: asking it every tick would fill the log.
        if (platformType == kPlatformGetirYemek && client.LastReplyStatus() == 404) {
            getirCancelledMissing_ = true;
            Log(std::string(prefix) +
                "aktarıcı iptal edilen siparişler listesini sunmuyor (404); program yeniden başlayana kadar "
                "sorulmayacak");
            return;
        }
        Fail(prefix + ("İptaller okunamadı : " + list.ErrorMessage));
        return;
    }
    for (const PlatformCancellation& cancelled : list.cancelled) {
        for (const StoredOrderState& order : open) {
            if (order.orderId != cancelled.orderId) continue;
            const std::string reason = cancelled.reason.empty() ? kPlatformCancelledText : cancelled.reason;
            if (!ApplyPlatformCancellation(client, services_.connection, order, reason,
                                           [&] { TellKitchen(order, reason); }))
                break;
            AppliedCancellation applied{platformType,   order.siparisId, order.orderId,
                                        order.customer, reason,          LocalNow(services_.clock),
                                        false,          order.orderNo};
            Log(applied.Line());
            cancellations_.push_back(std::move(applied));
            break;
        }
    }
}

void OrderTick::TellKitchen(const StoredOrderState& order, const std::string& reason) {
    if (!printing_ || !AutoPrintWanted(services_.settings, order.platformType)) return;
    try {
        OrderJournal journal(services_.settings.ProgramFolder());
        // Tickets never printed: the kitchen knows nothing to cancel.
        if (!journal.KitchenPrinted(order.siparisId)) return;
        OrderJournal::CancelTicket ticket;
        ticket.kind = OrderJournal::CancelTicket::Kind::Cancelled;
        ticket.siparisId = order.siparisId;
        ticket.platformType = order.platformType;
        ticket.orderId = order.orderId;
        ticket.customer = order.customer;
        ticket.reason = reason;
        ticket.at = LocalNow(services_.clock);
        ticket.lines = ReadTicketLines(services_.connection, order.siparisId);
        if (journal.NoteCancelTicket(ticket)) cancelTickets_.push_back(std::move(ticket));
    } catch (const std::exception& e) {
        Log(std::string(kJournalPrefix) + "iptal fişi not edilemedi (" +
            std::string(PlatformName(order.platformType)) + " " + order.orderId + "): " + e.what());
    }
}

}  // namespace od
