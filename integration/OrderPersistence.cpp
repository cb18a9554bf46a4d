#include "integration/OrderPersistence.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "integration/HttpTransport.h"
#include "integration/OrderJournal.h"

#include "pos/Database.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

constexpr const char* kHeaderProc = "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1";
constexpr const char* kLineProc = "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1";
constexpr const char* kOptionProc = "SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1";

// Written so that it runs on SQL Server and on the embedded database alike, with the id
// bound as a parameter: a quote in a platform's order id cannot change the query.
constexpr const char* kDuplicateCheck =
    "SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? AND ORDERID = ?";

bool OnlyAcknowledged(const TOrder& order) {
    return order.PlatformType == kPlatformGetirYemek && order.orderStatus != 325 &&
           order.orderStatus != 350 && order.orderStatus != 400;
}

void WriteHeader(TStoredProc& sp, const std::string& subeId, const TOrder& o) {
    if (!subeId.empty()) sp.SetParam("@SUBEID", DbValue::Text(subeId));
    sp.SetParam("@PLATFORMTYPE", DbValue::Int(o.PlatformType));
    sp.SetParam("@ORDERID", DbValue::Text(o.Id));
    sp.SetParam("@MESSAGEID", DbValue::Text(o.MessageId));
    sp.SetParam("@RESTAURANTNAME", DbValue::Text(o.RestaurantName));
    sp.SetParam("@CUSTOMERNAME", DbValue::Text(o.CustomerName));
    sp.SetParam("@PAYMENTNOTE", DbValue::Text(o.PaymentNote));
    sp.SetParam("@ORDERTOTAL", DbValue::Money(o.OrderTotal));
    sp.SetParam("@CUSTOMERPHONE", DbValue::Text(o.CustomerPhone));
    sp.SetParam("@CUSTOMERPHONE2", DbValue::Text(o.CustomerPhone2));
    sp.SetParam("@PROMOCODE", DbValue::Text(o.PromoCode));
    sp.SetParam("@CITY", DbValue::Text(o.City));
    sp.SetParam("@REGION", DbValue::Text(o.Region));
    sp.SetParam("@ORGANIZATION", DbValue::Text(o.Organization));
    sp.SetParam("@ADDRESS", DbValue::Text(o.Address));
    sp.SetParam("@ADDRESSDESCIPTION", DbValue::Text(o.AddressDescription));
    sp.SetParam("@PAYMENTMETHODID", DbValue::Int(o.PaymentMethodId));
    sp.SetParam("@DELIVERYTIME", DbValue::Date(o.DeliveryTime));
    sp.SetParam("@CHANGEINTOTAL", DbValue::Text(o.ChangeInTotal));
    sp.SetParam("@ORDERNOTE", DbValue::Text(o.OrderNote));
    sp.SetParam("@ORDERSTATE", DbValue::Int(InitialOrderState(o.PlatformType, o.orderStatus)));
    sp.SetParam("@KURYEADI", DbValue::Text(""));
    sp.SetParam("@DELIVERYTYPE", DbValue::Text(o.DeliveryType));
    sp.SetParam("@CONFIRMATIONID", DbValue::Text(o.ConfirmationId));
    sp.SetParam("@ISECOFRIENDLY", DbValue::Bool(o.isEcoFriendly));
    sp.SetParam("@DONOTKNOCK", DbValue::Bool(o.doNotKnock));
    sp.SetParam("@ISSCHEDULED", DbValue::Bool(o.isScheduled));
    sp.SetParam("@SCHEDULEDDATE", DbValue::Date(o.scheduledDate));
}

}  // namespace

bool AutoPrintWanted(const SettingsStore& settings, int platformType) {
    switch (platformType) {
        case kPlatformGetirYemek:
            return settings.Read(keys::kGetirPrint.section, keys::kGetirPrint.key) == "1";
        case kPlatformTrendyolYemek:
            return settings.Read(keys::kTrendyolPrint.section, keys::kTrendyolPrint.key) == "1";
        case kPlatformYemekSepeti:
            return settings.Read(keys::kYemekSepetiPrint.section, keys::kYemekSepetiPrint.key) == "1";
        default:
            return false;
    }
}

std::vector<OrderJournal::CancelTicket::Line> ReadTicketLines(TConnection& conn, int siparisId) {
    TStoredProc lines(conn, "PR_SIPARIS_PLATFORM_DETAY;1");
    lines.Refresh();
    lines.SetParam("@ID", DbValue::Int(siparisId));
    if (lines.HasParam("@ISPRINT")) lines.SetParam("@ISPRINT", DbValue::Bool(false));
    const ResultSet rows = lines.Open();
    TStoredProc options(conn, "PR_SIPARIS_PLATFORM_OPTION");
    options.Refresh();
    options.SetParam("@ID", DbValue::Int(siparisId));
    const ResultSet optionRows = options.Open();

    std::vector<OrderJournal::CancelTicket::Line> out;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        OrderJournal::CancelTicket::Line line;
        line.name = rows.Value(row, "NAME").AsString();
        line.quantity = rows.Value(row, "QUANTITY").AsFloat();
        const DbValue& group = rows.Value(row, "GRUPID");
        if (!group.IsNull()) line.grupId = group.AsString();
        const auto lineId = rows.Value(row, "ID").AsInt();
        for (std::size_t o = 0; o < optionRows.RowCount(); ++o) {
            if (optionRows.Value(o, "DETAYID").AsInt() != lineId) continue;
            if (!line.options.empty()) line.options += ", ";
            line.options += optionRows.Value(o, "NAME").AsString();
        }
        out.push_back(std::move(line));
    }
    return out;
}

int InitialOrderState(int platformType, int orderStatus) {
    if (platformType == kPlatformTrendyolYemek) return orderStatus;
    if (platformType != kPlatformGetirYemek) return 0;
    switch (orderStatus) {
        case 600:
        case 700:
        case 800:
            return 2;
        case 900:
            return 3;
        case 1500:
        case 1600:
            return 4;
        default:
            return 1;
    }
}

namespace {

// The POS's sign that new orders are there. The POS empties it once it has looked; while it
// still says "1", rewriting the whole settings file for each order only costs a flush.
void SignalPos(const SettingsStore& settings) {
    if (settings.Read(keys::kIsSiparis.section, keys::kIsSiparis.key) == "1") return;
    settings.Write(keys::kIsSiparis.section, keys::kIsSiparis.key, "1");
}

// The three procedures, their parameter lists fetched once per call.
class OrderWriter {
public:
    explicit OrderWriter(TConnection& conn)
        : conn_(conn), header_(conn, kHeaderProc), line_(conn, kLineProc), option_(conn, kOptionProc) {}

    void Prepare() {
        if (prepared_) return;
        header_.Refresh();
        line_.Refresh();
        option_.Refresh();
        prepared_ = true;
    }

    bool Stored(const TOrder& order) { return StoredRowId(order) != 0; }
    // The order's row, 0 when the database does not hold it.
    int StoredRowId(const TOrder& order) {
        const ResultSet rows =
            conn_.Query(kDuplicateCheck, {DbValue::Int(order.PlatformType), DbValue::Text(order.Id)});
        if (rows.Empty()) return 0;
        const int id = static_cast<int>(rows.rows[0][0].AsInt());
        return id != 0 ? id : -1;
    }

    // Header, lines and options inside the caller's transaction. Returns the error text, or
    // an empty text with the order row id set.
    std::string Write(const TOrder& order, const std::string& subeId, int& orderRowId) {
        Prepare();
        try {
            WriteHeader(header_, subeId, order);
            header_.ExecProc();
            orderRowId = static_cast<int>(header_.ReturnValue());
        } catch (const std::exception& e) {
            return std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
        }
        return WriteLines(order, orderRowId);
    }

    // A package that replaced the stored package of the same customer order, inside the
    // caller's transaction: the row keeps its id, state, courier and print marks; its platform
    // id and total become the new package's, its lines and options are written anew.
    std::string Replace(const TOrder& order, int orderRowId) {
        Prepare();
        try {
            conn_.Execute(
                "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERID = ?, ORDERTOTAL = ? WHERE ID = ?",
                {DbValue::Text(order.Id), DbValue::Money(order.OrderTotal), DbValue::Int(orderRowId)});
            conn_.Execute(
                "DELETE FROM TBL_SIPARIS_PLATFORM_OPTION WHERE DETAYID IN "
                "(SELECT ID FROM TBL_SIPARIS_PLATFORM_DETAY WHERE BELGEID = ?)",
                {DbValue::Int(orderRowId)});
            conn_.Execute("DELETE FROM TBL_SIPARIS_PLATFORM_DETAY WHERE BELGEID = ?",
                          {DbValue::Int(orderRowId)});
        } catch (const std::exception& e) {
            return std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
        }
        return WriteLines(order, orderRowId);
    }

    // The stored, still open row of an earlier package of the order's customer order (the
    // newest such package first); 0 when there is none.
    int EarlierPackageRow(const OrderJournal& journal, const TOrder& order, std::string& earlierId) {
        if (order.PlatformType != kPlatformTrendyolYemek || order.OrderNumber.empty()) return 0;
        const std::vector<std::string> ids = journal.PackagesOf(order.PlatformType, order.OrderNumber);
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
            if (*id == order.Id) continue;
            const ResultSet rows = conn_.Query(
                "SELECT ID, ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? AND ORDERID = ?",
                {DbValue::Int(order.PlatformType), DbValue::Text(*id)});
            if (rows.Empty()) continue;
            const auto state = rows.Value(0, "ORDERSTATE").AsInt();
            // A package cancelled or delivered here is past replacing: the new one is an order.
            if (state == Ordinal(TSiparisDurumu::stIptalEdildi) ||
                state == Ordinal(TSiparisDurumu::stTeslimEdildi))
                return 0;
            earlierId = *id;
            return static_cast<int>(rows.Value(0, "ID").AsInt());
        }
        return 0;
    }

private:
    std::string WriteLines(const TOrder& order, int orderRowId) {
        for (const auto& product : order.ProductList) {
            int lineRowId = 0;
            try {
                line_.SetParam("@BELGEID", DbValue::Int(orderRowId));
                line_.SetParam("@PRODUCTID", DbValue::Text(product->ProductId));
                line_.SetParam("@NAME", DbValue::Text(product->Name));
                line_.SetParam("@PRICE", DbValue::Money(product->Price));
                line_.SetParam("@LISTPRICE", DbValue::Money(product->ListPrice));
                line_.SetParam("@QUANTITY", DbValue::Float(product->Quantity));
                line_.SetParam("@ORDERINDEX", DbValue::Int(product->OrderIndex));
                line_.SetParam("@ISLEMID", DbValue::Text(product->id));
                line_.ExecProc();
                lineRowId = static_cast<int>(line_.ReturnValue());
            } catch (const std::exception& e) {
                return std::string("Zelvani Sipariş Ürün Bilgileri Veritabanına Yazılamadı. Hata : ") +
                       e.what();
            }
            for (const auto& opt : product->OptionList) {
                try {
                    option_.SetParam("@DETAYID", DbValue::Int(lineRowId));
                    option_.SetParam("@OPTIONID", DbValue::Text(opt->Id));
                    option_.SetParam("@NAME", DbValue::Text(opt->Name));
                    option_.ExecProc();
                } catch (const std::exception& e) {
                    return std::string("Zelvani Sipariş Option Bilgileri Veritabanına Yazılamadı. Hata : ") +
                           e.what();
                }
            }
        }
        return {};
    }

    TConnection& conn_;
    TStoredProc header_, line_, option_;
    bool prepared_ = false;
};

// Rolls back whatever leaves a write early, so the shared connection never stays inside
// an order's transaction.
struct RollbackGuard {
    TConnection& conn;
    bool armed = true;
    ~RollbackGuard() {
        if (armed && conn.InTransaction()) {
            try {
                conn.RollbackTrans();
            } catch (...) {
            }
        }
    }
};

// Asks the order's platform to accept (or acknowledge) it; what the answer means is the
// platform's rule, read by its client. error: the client's text when not accepted.
AcceptanceAnswer AcceptOnPlatform(TSiparisEntegrasyon& client, const TOrder& order, std::string& error) {
    ResultPtr<std::string> accepted;
    if (OnlyAcknowledged(order)) {
        accepted = client.OrderReceived(order.Id);
    } else {
        const std::string& id = order.PlatformType == kPlatformYemekSepeti ? order.MessageId : order.Id;
        accepted = client.AcceptOrder(id, "", order.isScheduled);
    }
    if (!accepted) {
        error = "platform yanıt vermedi";
        return AcceptanceAnswer::Unknown;
    }
    const AcceptanceAnswer answer = client.LastAcceptance();
    if (answer == AcceptanceAnswer::Accepted && accepted->ErrorMessage.empty()) return answer;
    error = accepted->ErrorMessage;
    return answer == AcceptanceAnswer::Refused ? answer : AcceptanceAnswer::Unknown;
}

std::string OrderName(const TOrder& order) {
    return std::string(PlatformName(order.PlatformType)) + " " + order.Id + " siparişi";
}

bool AcceptanceOff(const SettingsStore& settings) {
    return settings.Read(keys::kNoAccept.section, keys::kNoAccept.key) == "1";
}

// Spares a second acceptance after a crash; when it cannot be written, the fetched entry
// still stands and recovery asks the platform again ("already accepted" counts as accepted).
void NoteAccepted(OrderJournal& journal, const TOrder& order, const std::string& subeId) {
    try {
        journal.Write(order, subeId, OrderJournal::Stage::Accepted);
    } catch (const std::exception&) {
    }
}

void Reach(const SavePointHook& hook, SavePoint point) {
    if (hook) hook(point);
}

// Writes an accepted (or not to be accepted) order and commits; the journal entry goes
// once the rows are committed. Returns the error text; the entry stays on failure.
// The order's kitchen tickets are noted as owed before its own entry goes, so that no crash
// between the commit and the printer loses them.
void NotePrintOwed(OrderJournal& journal, int orderRowId, const TOrder& order) {
    try {
        journal.NotePrintOwed(orderRowId, order);
    } catch (const std::exception&) {
        // The print follows at once all the same; only a crash before it would now lose it.
    }
}

// The lines of `before` that the new package no longer has, with the quantity it lost: lines
// are the same when name and options are, so one of three burgers shows as one burger.
std::vector<OrderJournal::CancelTicket::Line> RemovedLines(
    const std::vector<OrderJournal::CancelTicket::Line>& before, const TOrder& now) {
    std::map<std::pair<std::string, std::string>, double> left;
    for (const auto& product : now.ProductList) {
        std::string options;
        for (const auto& option : product->OptionList)
            options += (options.empty() ? "" : ", ") + option->Name;
        left[{product->Name, options}] += product->Quantity;
    }
    std::vector<OrderJournal::CancelTicket::Line> removed;
    for (const auto& line : before) {
        double& kept = left[{line.name, line.options}];
        const double taken = std::min(kept, line.quantity);
        kept -= taken;
        if (line.quantity - taken <= 0) continue;
        removed.push_back(line);
        removed.back().quantity = line.quantity - taken;
    }
    return removed;
}

struct StoreOutcome {
    int orderRowId = 0;
    std::optional<PackageSplit> split;  // the order replaced a stored package of its order
};

// Writes an accepted (or not to be accepted) order and commits; the journal entry goes
// once the rows are committed. Returns the error text; the entry stays on failure.
// The order's kitchen tickets are noted as owed before its own entry goes, so that no crash
// between the commit and the printer loses them. A package that replaced a stored one
// rewrites that row instead; the kitchen's change ticket is noted before the commit, when
// the row's kitchen tickets were printed.
std::string StoreAndCommit(TConnection& conn, OrderWriter& writer, OrderJournal& journal, const TOrder& order,
                           const std::string& subeId, const SavePointHook& hook, bool printWanted,
                           TDateTime now, StoreOutcome& out) {
    std::string earlierId;
    const int earlierRow = writer.EarlierPackageRow(journal, order, earlierId);
    if (earlierRow > 0) {
        PackageSplit split;
        split.siparisId = earlierRow;
        split.earlierOrderId = earlierId;
        split.orderId = order.Id;
        split.orderNo = order.ConfirmationId;
        split.customer = order.CustomerName;
        try {
            split.removed = RemovedLines(ReadTicketLines(conn, earlierRow), order);
        } catch (const std::exception& e) {
            return std::string("Sipariş Bilgileri Veritabanından Okunamadı. Hata : ") + e.what();
        }
        if (printWanted && !split.removed.empty() && journal.KitchenPrinted(earlierRow)) {
            OrderJournal::CancelTicket ticket;
            ticket.kind = OrderJournal::CancelTicket::Kind::Changed;
            ticket.siparisId = earlierRow;
            ticket.platformType = order.PlatformType;
            ticket.orderId = order.Id;
            ticket.customer = order.CustomerName;
            ticket.reason = kPackageChangedText;
            ticket.at = now;
            ticket.lines = split.removed;
            try {
                if (journal.NoteCancelTicket(ticket)) split.ticket = std::move(ticket);
            } catch (const std::exception& e) {
                return std::string("Değişiklik fişi günlüğe yazılamadı. Hata : ") + e.what();
            }
        }
        out.split = std::move(split);
    }
    conn.BeginTrans();
    RollbackGuard guard{conn};
    out.orderRowId = earlierRow;
    if (std::string error =
            earlierRow > 0 ? writer.Replace(order, earlierRow) : writer.Write(order, subeId, out.orderRowId);
        !error.empty())
        return error;
    Reach(hook, SavePoint::AfterHeader);
    try {
        conn.CommitTrans();
    } catch (const std::exception& e) {
        return std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
    }
    guard.armed = false;
    Reach(hook, SavePoint::AfterCommit);
    // The kitchen has the replaced package's tickets: only the change ticket is owed.
    if (printWanted && !out.split) NotePrintOwed(journal, out.orderRowId, order);
    try {
        journal.Remove(order.PlatformType, order.Id);
    } catch (const std::exception&) {
        // The rows are committed; the next recovery finds them stored and removes the entry.
    }
    return {};
}

// Every package of a customer order is listed before it is accepted, so that one replacing
// it is known for what it is also after a crash.
void NotePackage(OrderJournal& journal, const TOrder& order) {
    if (order.OrderNumber.empty()) return;
    try {
        journal.NotePackage(order.PlatformType, order.OrderNumber, order.Id);
    } catch (const std::exception&) {
        // Unnoted, a later replacement is stored as an order of its own: doubled, not lost.
    }
}

// An entry whose order is stored already: the crash came after the commit. When its tickets
// were not noted as owed yet, they were never printed either.
void DropStoredEntry(OrderJournal& journal, OrderWriter& writer, const SettingsStore& settings,
                     const TOrder& order, const AutoPrintHook& autoPrint) {
    try {
        if (!journal.Has(order.PlatformType, order.Id)) return;
        if (autoPrint && AutoPrintWanted(settings, order.PlatformType)) {
            const int row = writer.StoredRowId(order);
            if (row > 0 && !journal.HasPrintNote(row) && !journal.KitchenPrinted(row)) {
                NotePrintOwed(journal, row, order);
                autoPrint(row, order.Id);
            }
        }
        journal.Remove(order.PlatformType, order.Id);
    } catch (const std::exception&) {
        // Left for the next look: the entry is still there and the order still stored.
    }
}

// The accepted orders of one poll, written in one transaction so that one flush of the
// database covers them all, their journal entries removed together once it is committed. A
// package replacing a stored one is written on its own (its change ticket is noted first);
// when one order's rows cannot be written, the others are written one by one, so that a bad
// order costs only itself. Returns the first error; the orders it concerns stay in the journal.
std::string StoreAccepted(TConnection& conn, OrderWriter& writer, OrderJournal& journal,
                          const SettingsStore& settings, const std::vector<TOrder*>& accepted,
                          const std::string& subeId, const SavePointHook& hook,
                          const AutoPrintHook& autoPrint, const SplitHook& splitHook, TDateTime now,
                          int& stored) {
    std::string firstError;
    auto printWanted = [&](const TOrder& order) {
        return autoPrint && AutoPrintWanted(settings, order.PlatformType);
    };
    auto single = [&](TOrder& order) {
        StoreOutcome out;
        if (std::string error =
                StoreAndCommit(conn, writer, journal, order, subeId, hook, printWanted(order), now, out);
            !error.empty()) {
            if (firstError.empty()) firstError = error;
            return;
        }
        ++stored;
        // After the commit, so a slow printer never holds the POS database's write lock. A
        // failing print never undoes the order: the platform has it as accepted already.
        if (out.split) {
            if (splitHook) splitHook(*out.split);
        } else if (printWanted(order)) {
            autoPrint(out.orderRowId, order.Id);
        }
    };

    RollbackGuard guard{conn};
    std::vector<std::pair<TOrder*, int>> batch;  // written in the open transaction, with their rows
    auto oneByOne = [&] {
        if (conn.InTransaction()) conn.RollbackTrans();
        auto again = std::move(batch);
        batch.clear();
        for (auto& [order, row] : again) single(*order);
    };
    auto commitBatch = [&] {
        if (batch.empty()) return;
        try {
            conn.CommitTrans();
        } catch (const std::exception& e) {
            // A failing commit (a full disk, say) fails for each order alike: all of them wait
            // in the journal.
            if (conn.InTransaction()) conn.RollbackTrans();
            batch.clear();
            if (firstError.empty())
                firstError = std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
            return;
        }
        Reach(hook, SavePoint::AfterCommit);
        auto written = std::move(batch);
        batch.clear();
        // The kitchen tickets are noted as owed before the orders' own entries go, so that no
        // crash between the commit and the printer loses them.
        try {
            OrderJournal::Batch notes(journal);
            for (auto& [order, row] : written)
                if (printWanted(*order)) notes.NotePrintOwed(row, *order);
            for (auto& [order, row] : written) notes.Remove(order->PlatformType, order->Id);
            notes.Commit();
        } catch (const std::exception&) {
            for (auto& [order, row] : written) {
                if (printWanted(*order)) NotePrintOwed(journal, row, *order);
                try {
                    journal.Remove(order->PlatformType, order->Id);
                } catch (const std::exception&) {
                    // The rows are committed; the next recovery finds them stored and removes the entry.
                }
            }
        }
        for (auto& [order, row] : written) {
            ++stored;
            if (printWanted(*order)) autoPrint(row, order->Id);
        }
    };

    for (TOrder* order : accepted) {
        std::string earlierId;
        if (writer.EarlierPackageRow(journal, *order, earlierId) > 0) {
            commitBatch();
            single(*order);
            continue;
        }
        if (!conn.InTransaction()) conn.BeginTrans();
        int row = 0;
        if (std::string error = writer.Write(*order, subeId, row); !error.empty()) {
            oneByOne();
            single(*order);
            continue;
        }
        Reach(hook, SavePoint::AfterHeader);
        batch.emplace_back(order, row);
    }
    commitBatch();
    return firstError;
}

}  // namespace

const char* SavePointName(SavePoint point) {
    switch (point) {
        case SavePoint::AfterJournal:
            return "after-journal";
        case SavePoint::AfterAcceptance:
            return "after-acceptance";
        case SavePoint::AfterHeader:
            return "after-header";
        case SavePoint::AfterCommit:
            return "after-commit";
    }
    return "";
}

ResultPtr<std::string> SaveOrders(TSiparisEntegrasyon& client, const OwnedList<TOrder>& orders,
                                  const AutoPrintHook& autoPrint, const SavePointHook& savePoint,
                                  const SplitHook& splitHook) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const TClientContext& ctx = client.Context();
    if (!ctx.connection) throw DbError("SaveOrders: no database connection");
    TConnection& conn = *ctx.connection;
    const SettingsStore& settings = ctx.settings;
    OrderJournal journal(settings.ProgramFolder());
    OrderWriter writer(conn);
    writer.Prepare();

    std::vector<TOrder*> fresh;
    std::set<std::pair<int, std::string>> met;
    for (const auto& orderPtr : orders) {
        TOrder& order = *orderPtr;
        // A reply listing an order twice (pages that overlap while orders come in) stores it once.
        if (!met.emplace(order.PlatformType, order.Id).second) continue;
        if (writer.Stored(order)) {
            DropStoredEntry(journal, writer, settings, order, autoPrint);
            continue;
        }
        if (order.PlatformType == kPlatformTrendyolYemek && order.orderStatus == 0) order.orderStatus = 1;
        fresh.push_back(&order);
    }
    if (fresh.empty()) {
        if (!orders.empty()) SignalPos(settings);
        return result;
    }

    // Nothing is accepted that is not on disk first: once accepted, the platform no longer
    // lists the order, and this record is all that is left of it. The poll's orders share
    // one flush.
    try {
        OrderJournal::Batch batch(journal);
        for (TOrder* order : fresh) {
            batch.Write(*order, client.SubeId, OrderJournal::Stage::Fetched);
            // Every package of a customer order is listed before it is accepted, so that one
            // replacing it is known for what it is also after a crash.
            if (!order->OrderNumber.empty())
                batch.NotePackage(order->PlatformType, order->OrderNumber, order->Id);
        }
        batch.Commit();
    } catch (const std::exception& e) {
        result->ErrorMessage = std::string("Sipariş günlüğe yazılamadı, kabul edilmedi. Hata : ") + e.what();
        return result;
    }
    Reach(savePoint, SavePoint::AfterJournal);

    // The first answer that is not an acceptance ends the poll's acceptances; the orders after
    // it wait in the journal, which the next tick takes up first.
    std::vector<TOrder*> accepted;
    std::string acceptanceError;
    if (AcceptanceOff(settings)) {
        accepted = fresh;
    } else {
        for (TOrder* order : fresh) {
            std::string error;
            const AcceptanceAnswer answer = AcceptOnPlatform(client, *order, error);
            if (answer == AcceptanceAnswer::Refused) {
                try {
                    journal.Remove(order->PlatformType, order->Id);
                } catch (const std::exception&) {
                    // A leftover entry is tried again and refused again; nothing is lost.
                }
                acceptanceError = error;
                break;
            }
            if (answer == AcceptanceAnswer::Unknown) {
                // Kept in the journal: the next tick asks again and stores it once accepted.
                acceptanceError =
                    OrderName(*order) + " için kabul yanıtı belirsiz; günlükte bekliyor: " + error;
                break;
            }
            accepted.push_back(order);
            Reach(savePoint, SavePoint::AfterAcceptance);
        }
        // Spares a second acceptance after a crash; when it cannot be written, the fetched
        // entries still stand and recovery asks again ("already accepted" counts as accepted).
        try {
            OrderJournal::Batch batch(journal);
            for (TOrder* order : accepted) batch.MarkAccepted(order->PlatformType, order->Id);
            batch.Commit();
        } catch (const std::exception&) {
        }
    }

    int stored = 0;
    const std::string storeError =
        StoreAccepted(conn, writer, journal, settings, accepted, client.SubeId, savePoint, autoPrint,
                      splitHook, LocalNow(ctx.clock), stored);
    if (stored > 0 || fresh.size() < orders.size()) SignalPos(settings);
    if (!acceptanceError.empty() && !storeError.empty())
        result->ErrorMessage = acceptanceError + "; " + storeError;
    else
        result->ErrorMessage = acceptanceError.empty() ? storeError : acceptanceError;
    return result;
}

RecoveryResult RecoverJournal(TConnection& conn, const SettingsStore& settings,
                              const std::filesystem::path& programFolder, const ClientForPlatform& clientFor,
                              const AutoPrintHook& autoPrint, const SavePointHook& savePoint,
                              const SplitHook& splitHook, const IClock* clock, const RecoveryScope& scope) {
    RecoveryResult out;
    auto outOfTime = [&] { return scope.outOfTime && scope.outOfTime(); };
    OrderJournal journal(programFolder);
    std::vector<OrderJournal::Unreadable> bad;
    std::vector<OrderJournal::Entry> entries = journal.Entries(&bad);
    for (const auto& b : bad)
        out.messages.push_back("Sipariş günlüğündeki kayıt okunamadı (" + b.file.filename().string() +
                               ".bad olarak ayrıldı): " + b.reason);
    if (entries.empty()) return out;

    OrderWriter writer(conn);
    for (OrderJournal::Entry& entry : entries) {
        const TOrder& order = *entry.order;
        if (scope.takes && !scope.takes(order.PlatformType)) continue;
        const std::string name = OrderName(order);
        if (writer.Stored(order)) {
            DropStoredEntry(journal, writer, settings, order, autoPrint);
            continue;
        }
        if (entry.stage == OrderJournal::Stage::Fetched && !AcceptanceOff(settings)) {
            if (out.outOfTime || outOfTime()) {
                out.outOfTime = true;
                continue;
            }
            std::unique_ptr<TSiparisEntegrasyon> client = clientFor ? clientFor(order.PlatformType) : nullptr;
            if (!client) {
                out.messages.push_back(name + " kabul edilemedi: platform ayarlı değil; günlükte bekliyor");
                continue;
            }
            std::string error;
            const AcceptanceAnswer answer = AcceptOnPlatform(*client, order, error);
            if (answer == AcceptanceAnswer::Unknown) {
                // The engine's own time-out may fire a hair before the poll's deadline.
                if (outOfTime() || error.find(SystemHttpTransport::kPastDeadline) != std::string::npos) {
                    out.outOfTime = true;
                    continue;
                }
                out.messages.push_back(name +
                                       " için kabul yanıtı yine belirsiz; günlükte bekliyor: " + error);
                continue;
            }
            if (answer == AcceptanceAnswer::Refused) {
                journal.Remove(order.PlatformType, order.Id);
                out.messages.push_back(name + " platform tarafından kabul edilmedi, kaydedilmedi: " + error);
                continue;
            }
            NoteAccepted(journal, order, entry.subeId);
            Reach(savePoint, SavePoint::AfterAcceptance);
        }
        NotePackage(journal, order);
        const bool printWanted = autoPrint && AutoPrintWanted(settings, order.PlatformType);
        StoreOutcome stored;
        if (std::string error =
                StoreAndCommit(conn, writer, journal, order, entry.subeId, savePoint, printWanted,
                               clock ? LocalNow(*clock) : order.DeliveryTime, stored);
            !error.empty()) {
            out.messages.push_back(name + " kaydedilemedi; günlükte bekliyor: " + error);
            continue;
        }
        ++out.stored;
        out.messages.push_back(name + " günlükten kaydedildi");
        if (stored.split) {
            if (splitHook) splitHook(*stored.split);
        } else if (printWanted) {
            autoPrint(stored.orderRowId, order.Id);
        }
        SignalPos(settings);
    }
    return out;
}

}  // namespace od
