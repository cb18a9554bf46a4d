#pragma once
// Orders the platform (or its customer) cancelled after the desk stored them: finding the
// stored orders a platform's word may still change, and recording its cancellation in the
// order row the way staff's cancellation is recorded, without calling the platform back.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "integration/OrderJournal.h"
#include "integration/TSiparisEntegrasyon.h"
#include "pos/Database.h"

namespace od {

// A stored order as the cancellation check needs it.
struct StoredOrderState {
    int siparisId = 0;
    int platformType = 0;
    std::string orderId;
    std::string customer;
    int state = 0;
    std::string orderNo;  // the number the board shows ("Sipariş No"); may be empty
};

// A cancellation the tick applied, for the board and deskctl.
struct AppliedCancellation {
    int platformType = 0;
    int siparisId = 0;
    std::string orderId;
    std::string customer;
    std::string reason;
    TDateTime at = 0;  // when the tick applied it (local time)
    // A split package: the order stays, `reason` names the lines the platform took off it.
    bool changed = false;
    std::string orderNo;  // the number the board shows; the platform's id when empty
    // "Trendyol Yemek siparişi 3100000001 – Ayşe K. – platform iptal etti: Müşteri iptal talep etti"
    std::string Line() const;
    // The banner's words, with the board's order number, the customer's first name and initial,
    // and the time it was applied: "Trendyol Yemek siparişi TY880106 – Mustafa Ö. – …, 12:41".
    std::string BannerText() const;
    bool operator==(const AppliedCancellation&) const = default;
};

// What the platforms said and the desk applied is kept in the journal folder for two days
// (one file per order row), so a restarted desk still marks the rows and shows staff what
// they have not acknowledged. Each change is durable on return, made under the folder's lock;
// std::runtime_error when it cannot be written.
struct KeptCancellation {
    AppliedCancellation applied;
    bool acknowledged = false;
};
void KeepApplied(const std::filesystem::path& programFolder, const AppliedCancellation& applied);
void KeepAcknowledged(const std::filesystem::path& programFolder, int siparisId);
// Oldest first; unreadable files are skipped.
std::vector<KeptCancellation> KeptCancellations(const std::filesystem::path& programFolder);

// "1 × Adana Kebap, 2 × Ayran çıkarıldı": the lines a split package lost.
std::string RemovedLinesText(const std::vector<OrderJournal::CancelTicket::Line>& removed);

// The reason stored when the platform gives none.
inline constexpr const char* kPlatformCancelledText = "Platform iptal etti";

// A platform's stored orders created after `since` (local time), oldest first, under the
// connection's own command time-out.
std::vector<StoredOrderState> RecentStoredOrders(TConnection& connection, int platformType, TDateTime since);

// Notes on a cancelled order row that the platform cancelled it, so the day report counts it
// apart from the restaurant's cancellations. Never throws for the database: the cancellation
// stands without the note.
void NoteCancelledByPlatform(TConnection& connection, int siparisId);

// Delivered and cancelled orders are past anything the platform may still say.
inline bool OpenForPlatformCancel(int state) {
    return state != Ordinal(TSiparisDurumu::stTeslimEdildi) &&
           state != Ordinal(TSiparisDurumu::stIptalEdildi);
}

// Records the platform's cancellation of a stored order: state 4 with the reason, courier
// unchanged, through the client's own database update. Nothing is written when the row is no
// longer open for it (read again here: staff may have delivered or cancelled it meanwhile).
// True when the row was changed.
// beforeChange runs once the row is known to be open, before it is written: the kitchen's
// ticket is noted there, so a crash between the two cannot lose it.
bool ApplyPlatformCancellation(TSiparisEntegrasyon& client, TConnection& connection,
                               const StoredOrderState& order, const std::string& reason,
                               const std::function<void()>& beforeChange = {});

}  // namespace od
