#include "integration/OrderPersistence.h"

#include <exception>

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

bool AutoPrintWanted(const SettingsStore& settings, int platformType) {
    switch (platformType) {
        case kPlatformGetirYemek: return settings.Read(keys::kGetirPrint.section, keys::kGetirPrint.key) == "1";
        case kPlatformTrendyolYemek:
            return settings.Read(keys::kTrendyolPrint.section, keys::kTrendyolPrint.key) == "1";
        case kPlatformYemekSepeti:
            return settings.Read(keys::kYemekSepetiPrint.section, keys::kYemekSepetiPrint.key) == "1";
        default: return false;
    }
}

bool OnlyAcknowledged(const TOrder& order) {
    return order.PlatformType == kPlatformGetirYemek && order.orderStatus != 325 && order.orderStatus != 350 &&
           order.orderStatus != 400;
}

void WriteHeader(TStoredProc& sp, const TSiparisEntegrasyon& client, const TOrder& o) {
    if (!client.SubeId.empty()) sp.SetParam("@SUBEID", DbValue::Text(client.SubeId));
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

int InitialOrderState(int platformType, int orderStatus) {
    if (platformType == kPlatformTrendyolYemek) return orderStatus;
    if (platformType != kPlatformGetirYemek) return 0;
    switch (orderStatus) {
        case 600:
        case 700:
        case 800: return 2;
        case 900: return 3;
        case 1500:
        case 1600: return 4;
        default: return 1;
    }
}

ResultPtr<std::string> SaveOrders(TSiparisEntegrasyon& client, const OwnedList<TOrder>& orders,
                                  const AutoPrintHook& autoPrint) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const TClientContext& ctx = client.Context();
    if (!ctx.connection) throw DbError("SaveOrders: no database connection");
    TConnection& conn = *ctx.connection;
    const SettingsStore& settings = ctx.settings;

    TStoredProc header(conn, kHeaderProc);
    TStoredProc line(conn, kLineProc);
    TStoredProc option(conn, kOptionProc);
    header.Refresh();
    line.Refresh();
    option.Refresh();

    for (const auto& orderPtr : orders) {
        TOrder& order = *orderPtr;
        const ResultSet found =
            conn.Query(kDuplicateCheck, {DbValue::Int(order.PlatformType), DbValue::Text(order.Id)});

        conn.BeginTrans();
        // Whatever leaves this block early (an error text or an exception) must not leave the
        // shared connection inside this order's transaction.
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
        } guard{conn};

        if (found.Empty()) {
            if (order.PlatformType == kPlatformTrendyolYemek && order.orderStatus == 0) order.orderStatus = 1;

            int orderRowId = 0;
            try {
                WriteHeader(header, client, order);
                header.ExecProc();
                orderRowId = static_cast<int>(header.ReturnValue());
            } catch (const std::exception& e) {
                result->ErrorMessage = std::string("Sipariş Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
                return result;
            }

            for (const auto& product : order.ProductList) {
                int lineRowId = 0;
                try {
                    line.SetParam("@BELGEID", DbValue::Int(orderRowId));
                    line.SetParam("@PRODUCTID", DbValue::Text(product->ProductId));
                    line.SetParam("@NAME", DbValue::Text(product->Name));
                    line.SetParam("@PRICE", DbValue::Money(product->Price));
                    line.SetParam("@LISTPRICE", DbValue::Money(product->ListPrice));
                    line.SetParam("@QUANTITY", DbValue::Float(product->Quantity));
                    line.SetParam("@ORDERINDEX", DbValue::Int(product->OrderIndex));
                    line.SetParam("@ISLEMID", DbValue::Text(product->id));
                    line.ExecProc();
                    lineRowId = static_cast<int>(line.ReturnValue());
                } catch (const std::exception& e) {
                    result->ErrorMessage =
                        std::string("Zelvani Sipariş Ürün Bilgileri Veritabanına Yazılamadı. Hata : ") + e.what();
                    return result;
                }
                for (const auto& opt : product->OptionList) {
                    try {
                        option.SetParam("@DETAYID", DbValue::Int(lineRowId));
                        option.SetParam("@OPTIONID", DbValue::Text(opt->Id));
                        option.SetParam("@NAME", DbValue::Text(opt->Name));
                        option.ExecProc();
                    } catch (const std::exception& e) {
                        result->ErrorMessage =
                            std::string("Zelvani Sipariş Option Bilgileri Veritabanına Yazılamadı. Hata : ") +
                            e.what();
                        return result;
                    }
                }
            }

            if (settings.Read(keys::kNoAccept.section, keys::kNoAccept.key) != "1") {
                ResultPtr<std::string> accepted;
                if (OnlyAcknowledged(order)) {
                    accepted = client.OrderReceived(order.Id);
                } else {
                    const std::string& id = order.PlatformType == kPlatformYemekSepeti ? order.MessageId : order.Id;
                    accepted = client.AcceptOrder(id, "", order.isScheduled);
                }
                // A client that answers nothing has not accepted the order: keep it for the next poll.
                if (!accepted) {
                    result->ErrorMessage = std::string(PlatformName(order.PlatformType)) + " " + order.Id +
                                           " siparişi için platform yanıt vermedi";
                    return result;
                }
                if (!accepted->ErrorMessage.empty()) {
                    result->ErrorMessage = accepted->ErrorMessage;
                    return result;
                }
            }

            if (autoPrint && AutoPrintWanted(settings, order.PlatformType)) autoPrint(orderRowId, order.Id);
        }

        if (conn.InTransaction()) conn.CommitTrans();
        guard.armed = false;
        settings.Write(keys::kIsSiparis.section, keys::kIsSiparis.key, "1");
    }
    return result;
}

}  // namespace od
