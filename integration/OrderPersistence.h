#pragma once
// SaveOrders: the one place where fetched platform orders enter the POS
// database, each order once, in one transaction with its lines and options, after
// its platform accepted or acknowledged it; the order journal keeps it in between.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/OrderJournal.h"
#include "integration/TSiparisEntegrasyon.h"

namespace od {

// Prints the kitchen tickets of a row just committed (the desk opens the order detail window
// in automatic mode). Empty = no automatic printing. When set, the tickets are noted as owed
// in the order journal first; the desk clears the note once they are printed.
using AutoPrintHook = std::function<void(int siparisId, const std::string& orderId)>;

// Named points of the save path, where a test makes the process die to show that an
// order survives a crash there.
enum class SavePoint { AfterJournal, AfterAcceptance, AfterHeader, AfterCommit };
const char* SavePointName(SavePoint point);
using SavePointHook = std::function<void(SavePoint)>;

// A new package of a customer order whose earlier package is stored and still open: the
// platform took lines off the order and replaced the package. The stored row was rewritten
// to the new package; `removed` is what the kitchen no longer makes.
struct PackageSplit {
    int siparisId = 0;
    std::string earlierOrderId;  // the package replaced
    std::string orderId;         // the package now stored in the row
    std::string orderNo;         // the number staff know the order by
    std::string customer;
    std::vector<OrderJournal::CancelTicket::Line> removed;
    std::optional<OrderJournal::CancelTicket> ticket;  // noted for the kitchen (a printing desk)
};
using SplitHook = std::function<void(const PackageSplit&)>;

// The reason a change ticket gives.
inline constexpr const char* kPackageChangedText = "Platformda siparişten ürün çıkarıldı";

// Called on the client that fetched the orders: its SubeId is stored and its AcceptOrder /
// OrderReceived are called. The caller keeps the orders; a Trendyol Yemek order in state 0
// is set to 1. ErrorMessage holds the first failure; the orders after it are not looked at.
// A database error in the duplicate check is raised to the caller.
//
// Each new order is written to the order journal before the platform is asked to accept it,
// and its rows are written and committed in a short transaction after the answer, so the
// database's write lock is never held while a platform answers. An order whose acceptance
// got no clear answer stays in the journal for RecoverJournal; a refused one is dropped
// and fetched again later. Automatic printing follows the commit.
//
// A package that replaces the stored package of the same customer order (a split) is accepted
// as usual and rewrites that row (lines and options in one transaction); `split` hears of it.
ResultPtr<std::string> SaveOrders(TSiparisEntegrasyon& client, const OwnedList<TOrder>& orders,
                                  const AutoPrintHook& autoPrint = {}, const SavePointHook& savePoint = {},
                                  const SplitHook& split = {});

// A client for one platform code, or null when that platform is not configured.
using ClientForPlatform = std::function<std::unique_ptr<TSiparisEntegrasyon>(int platformType)>;

struct RecoveryResult {
    int stored = 0;                     // orders written to the database from the journal
    std::vector<std::string> messages;  // one line each for the log
    bool outOfTime = false;             // acceptances were left for later: the poll's time was up
};

// Which entries one recovery takes (by platform code), and when the platforms may no longer be
// asked: acceptances still owed then wait in the journal without a line each, the caller
// reports the bound once. Empty functions: every entry, no bound.
struct RecoveryScope {
    std::function<bool(int platformType)> takes;
    std::function<bool()> outOfTime;
};

// Stores the journal's orders that the database does not hold yet: an entry whose
// acceptance is not known is accepted again first (a platform's "already accepted" counts
// as accepted; a clear refusal drops the entry). Entries already stored are removed. Runs at
// start-up and at the start of every tick; database errors in the look-up are raised.
RecoveryResult RecoverJournal(TConnection& conn, const SettingsStore& settings,
                              const std::filesystem::path& programFolder, const ClientForPlatform& clientFor,
                              const AutoPrintHook& autoPrint = {}, const SavePointHook& savePoint = {},
                              const SplitHook& split = {}, const IClock* clock = nullptr,
                              const RecoveryScope& scope = {});

// The platform's PRINT setting: its new orders' kitchen tickets print by themselves.
bool AutoPrintWanted(const SettingsStore& settings, int platformType);

// The order row's lines as its kitchen tickets print them: name, quantity, options and
// printer group, in ticket order. Read before a cancellation or a split changes the row, for
// the ticket that tells the kitchen.
std::vector<OrderJournal::CancelTicket::Line> ReadTicketLines(TConnection& conn, int siparisId);

// ORDERSTATE of a new order row from the platform's status.
int InitialOrderState(int platformType, int orderStatus);

}  // namespace od
