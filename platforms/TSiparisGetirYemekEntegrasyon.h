#pragma once
// Getir Yemek client: talks to the relay that fronts Getir Yemek, turns its orders and
// catalogue into the order model and reports the desk's state changes back.
#include <string>
#include <vector>

#include "integration/TSiparisEntegrasyon.h"

namespace od {

class TSiparisGetirYemekEntegrasyon : public TSiparisEntegrasyon {
public:
    // Url, the relay key and RestaurantSecretKey start from the settings; callers may
    // replace RestaurantSecretKey (the matching window takes it from its edit box).
    TSiparisGetirYemekEntegrasyon(TClientContext context, bool ATest);

    std::optional<Json> HttpRequest(const std::string& Url, const std::string& Data,
                                    const std::string& IslemTipi, const std::string& ATokenType,
                                    const std::string& AToken, std::string& ErrorMessage,
                                    std::string& ResponseStr, bool IsJsonRequest) override;
    std::string JsonToTurkish(const std::string& Value) override;
    // Reuses a token for 45 whole minutes on the context's clock; sets RestaurantId.
    std::string GetToken() override;
    ResultPtr<TSiparisProduct> GetProducts() override;
    // Orders that cannot be read are left out and named in Skipped; a reply that is not JSON
    // (other than an empty body) is an ErrorMessage.
    ResultPtr<TOrder> GetOrders() override;
    // Both "OK" only on what GetirAcceptanceAnswer counts as accepted; LastAcceptance says more.
    ResultPtr<std::string> AcceptOrder(const std::string& Id, const std::string& OrderToken,
                                       bool IsScheduled) override;
    ResultPtr<std::string> OrderReceived(const std::string& Id) override;
    ResultPtr<std::string> ChangeStatus(int PlatformType, const std::string& Id,
                                        const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
                                        const std::string& DeliveryType, const std::string& KuryeAdi,
                                        const std::string& IptalId, const std::string& IptalNedeni,
                                        const std::string& PosFisID) override;
    std::string ChangeRestaurantStatus(bool isOpen) override;
    ResultPtr<TCancelReason> CancelReasons(const std::string& Id) override;
    // The relay's list of orders cancelled by the customer (1500) or by Getir (1600) since
    // `since`: GET "/restaurants/CancelledOrders". A relay without it answers 404.
    CancellationList GetCancellations(TimePoint since) override;
    static std::vector<PlatformCancellation> MapCancelledOrders(const Json& reply);

    // The relay's "/restaurants/orders" reply (an array) as orders. An order that lacks a member
    // the model needs, or holds one of the wrong type or out of range, is left out with one
    // text in *skipped; with skipped null it throws PlatformReplyError and nothing is returned.
    // A reply that is not a list always throws.
    static OwnedList<TOrder> MapOrders(const Json& reply, const IClock& clock,
                                       std::vector<std::string>* skipped = nullptr);
    // The "/restaurants/products" reply as catalogue products. Throws PlatformReplyError.
    static OwnedList<TSiparisProduct> MapProducts(const Json& reply);

    // The token cache is shared by every instance of the process; tests start from empty.
    static void ResetTokenCache();

protected:
    std::vector<std::string> HeldTokens() const override;

private:
    std::optional<Json> Send(const std::string& path, const std::string& method, const std::string& body,
                             std::string& ErrorMessage, std::string& ResponseStr);
    Json OrderStateBody(const std::string& token, const std::string& orderId, std::string_view action,
                        const std::string& cancelReasonId, const std::string& cancelNote) const;
};

}  // namespace od
