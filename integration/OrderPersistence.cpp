#include "integration/OrderPersistence.h"

#include <exception>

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
    for (const auto& p : lines.Parameters())
        if (EqualsIgnoreCase(p.name, "@ISPRINT")) lines.SetParam("@ISPRINT", DbValue::Bool(false));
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

private:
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

enum class Answer {
    Accepted,  // also when the platform says it was done before
    Refused,   // the platform answered no: the order stays new there and comes again
    Unknown,   // no answer, a cut one or a server fault: the platform may have accepted it
};

Answer AcceptOnPlatform(TSiparisEntegrasyon& client, const TOrder& order, std::string& error) {
    ResultPtr<std::string> accepted;
    if (OnlyAcknowledged(order)) {
        accepted = client.OrderReceived(order.Id);
    } else {
        const std::string& id = order.PlatformType == kPlatformYemekSepeti ? order.MessageId : order.Id;
        accepted = client.AcceptOrder(id, "", order.isScheduled);
    }
    if (!accepted) {
        error = std::string(PlatformName(order.PlatformType)) + " " + order.Id +
                " siparişi için platform yanıt vermedi";
        return Answer::Unknown;
    }
    if (accepted->ErrorMessage.empty()) return Answer::Accepted;
    error = accepted->ErrorMessage;
    const int status = client.LastReplyStatus();
    return status == 0 || status >= 500 ? Answer::Unknown : Answer::Refused;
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

std::string StoreAndCommit(TConnection& conn, OrderWriter& writer, OrderJournal& journal, const TOrder& order,
                           const std::string& subeId, const SavePointHook& hook, bool printWanted,
                           int& orderRowId) {
    conn.BeginTrans();
    RollbackGuard guard{conn};
    if (std::string error = writer.Write(order, subeId, orderRowId); !error.empty()) return error;
    Reach(hook, SavePoint::AfterHeader);
    try {
        conn.CommitTrans();
    } catch (const std::exception& e) {
        return std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
    }
    guard.armed = false;
    Reach(hook, SavePoint::AfterCommit);
    if (printWanted) NotePrintOwed(journal, orderRowId, order);
    try {
        journal.Remove(order.PlatformType, order.Id);
    } catch (const std::exception&) {
        // The rows are committed; the next recovery finds them stored and removes the entry.
    }
    return {};
}

// An entry whose order is stored already: the crash came after the commit. When its tickets
// were not noted as owed yet, they were never printed either.
void DropStoredEntry(OrderJournal& journal, OrderWriter& writer, const SettingsStore& settings,
                     const TOrder& order, const AutoPrintHook& autoPrint) {
    try {
        if (!journal.Has(order.PlatformType, order.Id)) return;
        if (autoPrint && AutoPrintWanted(settings, order.PlatformType)) {
            const int row = writer.StoredRowId(order);
            if (row > 0 && !journal.HasPrintNote(row)) {
                NotePrintOwed(journal, row, order);
                autoPrint(row, order.Id);
            }
        }
        journal.Remove(order.PlatformType, order.Id);
    } catch (const std::exception&) {
        // Left for the next look: the entry is still there and the order still stored.
    }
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
                                  const AutoPrintHook& autoPrint, const SavePointHook& savePoint) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const TClientContext& ctx = client.Context();
    if (!ctx.connection) throw DbError("SaveOrders: no database connection");
    TConnection& conn = *ctx.connection;
    const SettingsStore& settings = ctx.settings;
    OrderJournal journal(settings.ProgramFolder());
    OrderWriter writer(conn);
    writer.Prepare();

    for (const auto& orderPtr : orders) {
        TOrder& order = *orderPtr;
        if (!writer.Stored(order)) {
            if (order.PlatformType == kPlatformTrendyolYemek && order.orderStatus == 0) order.orderStatus = 1;

            // Nothing is accepted that is not on disk first: once accepted, the platform no
            // longer lists the order, and this record is all that is left of it.
            try {
                journal.Write(order, client.SubeId, OrderJournal::Stage::Fetched);
            } catch (const std::exception& e) {
                result->ErrorMessage =
                    std::string("Sipariş günlüğe yazılamadı, kabul edilmedi. Hata : ") + e.what();
                return result;
            }
            Reach(savePoint, SavePoint::AfterJournal);

            if (!AcceptanceOff(settings)) {
                std::string error;
                switch (AcceptOnPlatform(client, order, error)) {
                    case Answer::Accepted:
                        break;
                    case Answer::Refused:
                        try {
                            journal.Remove(order.PlatformType, order.Id);
                        } catch (const std::exception&) {
                            // A leftover entry is tried again and refused again; nothing is lost.
                        }
                        result->ErrorMessage = error;
                        return result;
                    case Answer::Unknown:
                        // Kept in the journal: the next tick asks again and stores it once accepted.
                        result->ErrorMessage = error;
                        return result;
                }
                NoteAccepted(journal, order, client.SubeId);
            }
            Reach(savePoint, SavePoint::AfterAcceptance);

            const bool printWanted = autoPrint && AutoPrintWanted(settings, order.PlatformType);
            int orderRowId = 0;
            if (std::string error = StoreAndCommit(conn, writer, journal, order, client.SubeId, savePoint,
                                                   printWanted, orderRowId);
                !error.empty()) {
                result->ErrorMessage = error;
                return result;
            }
            // After the commit, so a slow printer never holds the POS database's write lock. A
            // failing print never undoes the order: the platform has it as accepted already.
            if (printWanted) autoPrint(orderRowId, order.Id);
        } else {
            DropStoredEntry(journal, writer, settings, order, autoPrint);
        }
        settings.Write(keys::kIsSiparis.section, keys::kIsSiparis.key, "1");
    }
    return result;
}

RecoveryResult RecoverJournal(TConnection& conn, const SettingsStore& settings,
                              const std::filesystem::path& programFolder, const ClientForPlatform& clientFor,
                              const AutoPrintHook& autoPrint, const SavePointHook& savePoint) {
    RecoveryResult out;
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
        const std::string name = std::string(PlatformName(order.PlatformType)) + " " + order.Id + " siparişi";
        if (writer.Stored(order)) {
            DropStoredEntry(journal, writer, settings, order, autoPrint);
            continue;
        }
        if (entry.stage == OrderJournal::Stage::Fetched && !AcceptanceOff(settings)) {
            std::unique_ptr<TSiparisEntegrasyon> client = clientFor ? clientFor(order.PlatformType) : nullptr;
            if (!client) {
                out.messages.push_back(name + " kabul edilemedi: platform ayarlı değil; günlükte bekliyor");
                continue;
            }
            std::string error;
            const Answer answer = AcceptOnPlatform(*client, order, error);
            if (answer == Answer::Unknown) {
                out.messages.push_back(name +
                                       " için platform yanıtı yine alınamadı; günlükte bekliyor: " + error);
                continue;
            }
            if (answer == Answer::Refused) {
                journal.Remove(order.PlatformType, order.Id);
                out.messages.push_back(name + " platform tarafından kabul edilmedi, kaydedilmedi: " + error);
                continue;
            }
            NoteAccepted(journal, order, entry.subeId);
            Reach(savePoint, SavePoint::AfterAcceptance);
        }
        const bool printWanted = autoPrint && AutoPrintWanted(settings, order.PlatformType);
        int orderRowId = 0;
        if (std::string error = StoreAndCommit(conn, writer, journal, order, entry.subeId, savePoint,
                                               printWanted, orderRowId);
            !error.empty()) {
            out.messages.push_back(name + " kaydedilemedi; günlükte bekliyor: " + error);
            continue;
        }
        ++out.stored;
        out.messages.push_back(name + " günlükten kaydedildi");
        if (printWanted) autoPrint(orderRowId, order.Id);
        settings.Write(keys::kIsSiparis.section, keys::kIsSiparis.key, "1");
    }
    return out;
}

}  // namespace od
