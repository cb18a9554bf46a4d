#pragma once
// One stored platform order as the detail window works on it: header and lines
// read from the POS database; its state changes and cancel reasons, prepared here and
// sent to the platform by whichever thread owns a client factory (the window's action
// worker; this object's own client for callers without one); its tickets; and the
// hand-over to the POS. The window shows the fields and forwards its buttons here.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/OrderBoard.h"
#include "desk/TicketPrinter.h"
#include "integration/OrderTexts.h"
#include "ui/Dialogs.h"

namespace od {

struct DetailServices {
    const SettingsStore& settings;
    TConnection& connection;
    IProcessApi& os;
    IPlatformClientFactory& clients;
    IDialogs& dialogs;
    std::function<void(const std::string&)> log;  // the board's Log
    ITicketPrinter& printer;
};

// A row of the lines grid (options follow their line as rows of their own).
struct OrderDetailLine {
    int no = 0;
    std::string name, quantity, portion, price, total, productId;
};

// One state change of a stored order, as it goes to the platform (and, through the client,
// into the order row). Made on the window's thread; sent on whichever thread owns a client
// factory and its connection.
struct StatusRequest {
    int platformType = -1;
    std::string id, token;  // what ChangeStatus is addressed with
    TSiparisDurumu state = TSiparisDurumu::stBekliyor;
    std::string deliveryType, kuryeAdi, iptalId, iptalNedeni;
    std::string subeId;        // Getir Yemek's branch
    std::string logPrefix;     // the failure's log text starts with it
    bool platformCall = true;  // false: the state is only shown (the platform's own couriers)
};
struct StatusAnswer {
    bool ok = false;
    std::string error;  // empty when ok
};
// The order's client for this thread's factory, set up as the platform needs it.
std::unique_ptr<TSiparisEntegrasyon> MakeOrderClient(IPlatformClientFactory& clients,
                                                     const SettingsStore& settings, int platformType,
                                                     const std::string& subeId);
StatusAnswer SendStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                        const StatusRequest& r);

struct CancelReasonsAnswer {
    std::optional<std::vector<TCancelReason>> reasons;  // nullopt when the platform gave none
    std::string error;
};
CancelReasonsAnswer FetchCancelReasons(IPlatformClientFactory& clients, const SettingsStore& settings,
                                       int platformType, const std::string& subeId,
                                       const std::string& orderId);

class OrderDetail {
public:
    static constexpr const char* kOnlyWaiting =
        "Sadece Bekliyor Durumundaki Siparişler Hazırlanıyor Durumuna Alınabilirler.!";
    static constexpr const char* kCloseQuestion =
        "Sipariş Servinek Tarafında Teslim Edildi Duruma Getirilecektir.\r\n\r\nDevam Etmek İstiyor musunuz?";
    static constexpr const char* kAlreadyHandedOver = "Evrak Servineke Aktarılmış. Tekrar Aktarılamaz.!";
    static constexpr const char* kNotSend = "NOTSEND";
    static constexpr const char* kChooseReason = "Lütfen Bir İptal Nedeni Seçiniz.!";

    // Reads the order row, its lines and creates the platform client. Database errors are raised.
    OrderDetail(DetailServices services, std::string siparisId, std::string siparisOrderId);
    ~OrderDetail();
    OrderDetail(const OrderDetail&) = delete;
    OrderDetail& operator=(const OrderDetail&) = delete;

    // Fields as the window shows them.
    std::string SiparisID, SiparisOrderId, DeliveryType;
    int PlatformType = -1;
    int FSiparisDurumu = 0;
    std::string Tarih, OdemeSekli, AdSoyad, Telefon, Adres, Aciklama, Durum, KuryeAdi, SiparisNo, SubeId;
    std::string ConfirmationId;  // the order number as the platform and the staff know it
    Currency Tutar;
    bool HandedOver = false;  // POSFISID set
    std::vector<OrderDetailLine> Lines;
    std::string OrderProductIds;  // "\"a\",\"b\"" in line order
    bool YolEnabled = true;       // off for a Yemeksepeti order delivered by the platform
    // The platform's couriers carry it (Trendyol Yemek "GO"): on the way needs no courier.
    bool PlatformCourier = false;
    static constexpr const char* kPlatformCourierName = "Platform kuryesi";
    // The courier as the window shows it: the platform's couriers by that name.
    std::string KuryeAdiShown() const;
    // Lines, each discount and the total; lines − discounts = Tutar.
    OrderSums Sums;

    // The platform cancelled this order (a tick applied it, or it had before the window opened):
    // state 4 is shown, and every state change and the hand-over are refused with the notice.
    void PlatformCancelled(const std::string& reason);
    bool CancelledByPlatform() const { return cancelledByPlatform_; }
    // What staff are told: the platform's reason, and for an order already handed over that
    // its POS receipt must be voided by hand (the desk cannot void POS receipts).
    std::string PlatformCancelNotice() const;
    // Shows the notice when the platform cancelled the order: true then (nothing is sent).
    bool RefusedAsCancelled();

    // Null for platforms without a client.
    TSiparisEntegrasyon* OrderClient() { return client_.get(); }
    void ShowOrderState(int state) { FSiparisDurumu = state; }

    // The state actions; true when the new state was recorded (the window then repaints).
    bool Hazir();
    bool CouriersDefined();
    bool Yol(const std::string& courierName);
    // viaCloseMenu: "Siparişi Kapat", which asks first and records the state without the platform.
    bool Teslim(bool viaCloseMenu);
    // nullopt when the platform could not give them (logged).
    std::optional<std::vector<TCancelReason>> CancelReasons();
    // Empty reason id: nothing happens.
    bool Cancel(const std::string& reasonId, const std::string& reasonText);

    // The same actions in two halves, for a window that sends on another thread: the request
    // (nullopt when nothing is to be sent: a refusal already shown, a question answered no),
    // then the answer applied here. Apply returns true when the new state was recorded.
    std::optional<StatusRequest> PrepareHazir();
    std::optional<StatusRequest> PrepareYol(const std::string& courierName);
    std::optional<StatusRequest> PrepareTeslim(bool viaCloseMenu);
    std::optional<StatusRequest> PrepareCancel(const std::string& reasonId, const std::string& reasonText);
    bool Apply(const StatusRequest& request, const StatusAnswer& answer);
    // Cancel reasons fetched elsewhere: nullopt when there were none to show (logged).
    std::optional<std::vector<TCancelReason>> ApplyCancelReasons(const CancelReasonsAnswer& answer);
    // SIPARISID for the POS, then the POS forward or started. False when it was already handed
    // over, or when the POS program was neither running nor could be started (then SIPARISID
    // is put back, the failure logged and shown, and the order stays as it was).
    bool HandOver();
    // The message for a POS that could not be found or started, naming the program looked for.
    static std::string PosNotStartedMessage(const std::string& program);

    // Why the last state action, cancel-reason fetch or hand-over failed; empty after a success.
    // The window shows it inside itself so the user can try again.
    const std::string& LastError() const { return lastError_; }

    void PrintOrder() { services_.printer.PrintOrder(SiparisID, ConfirmationId); }
    void PrintKitchenGroups(bool automatic = false) {
        services_.printer.PrintKitchenGroups(SiparisID, ConfirmationId, automatic);
    }
    void PreviewOrder() { services_.printer.PreviewOrder(SiparisID, ConfirmationId); }
    void ReprintAllKitchenGroups() { services_.printer.ReprintAllKitchenGroups(SiparisID, ConfirmationId); }
    void PrintOwedCancelTickets() { services_.printer.PrintOwedCancelTickets(SiparisID, ConfirmationId); }
    void OpenDesigner(TicketTemplate t) { services_.printer.OpenDesigner(t, SiparisID, ConfirmationId); }

private:
    StatusRequest Request(TSiparisDurumu state, const std::string& kuryeAdi, const std::string& iptalId,
                          const std::string& iptalNedeni, const char* logPrefix) const;
    bool SendHere(const std::optional<StatusRequest>& request);
    void Load();

    void Failed(std::string text);

    DetailServices services_;
    std::unique_ptr<TSiparisEntegrasyon> client_;
    std::string lastError_;
    bool cancelledByPlatform_ = false;
    std::string platformReason_;
};

}  // namespace od
