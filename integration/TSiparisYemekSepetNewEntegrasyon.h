#pragma once
// Yemeksepeti client: reports acceptance, state changes and opening hours through the
// Yemeksepeti relay. Its orders reach the POS database from outside, so it fetches none.
#include "integration/TSiparisEntegrasyon.h"

namespace od {

class TSiparisYemekSepetNewEntegrasyon : public TSiparisEntegrasyon {
public:
    // Url starts as YEMEKSEPETI/APIURL.
    TSiparisYemekSepetNewEntegrasyon(TClientContext context, bool ATest);

    std::optional<Json> HttpRequest(const std::string& Url, const std::string& Data,
                                    const std::string& IslemTipi, const std::string& ATokenType,
                                    const std::string& AToken, std::string& ErrorMessage,
                                    std::string& ResponseStr, bool IsJsonRequest) override;
    // Reuses a login for 25 whole minutes on the context's clock.
    std::string GetToken() override;
    // "OK" only on what YemekSepetiAcceptanceAnswer counts as accepted; LastAcceptance says more.
    ResultPtr<std::string> AcceptOrder(const std::string& Id, const std::string& OrderToken,
                                       bool IsScheduled) override;
    ResultPtr<std::string> ChangeStatus(int PlatformType, const std::string& Id,
                                        const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
                                        const std::string& DeliveryType, const std::string& KuryeAdi,
                                        const std::string& IptalId, const std::string& IptalNedeni,
                                        const std::string& PosFisID) override;
    std::string ChangeRestaurantStatus(bool isOpen) override;
    ResultPtr<TCancelReason> CancelReasons(const std::string& Id) override;

    // The login cache is shared by every instance of the process; tests start from empty.
    static void ResetTokenCache();

protected:
    std::vector<std::string> HeldTokens() const override;

private:
    std::optional<Json> PostOrderStatus(const Json& body, std::string& ErrorMessage,
                                        std::string& ResponseStr);
};

}  // namespace od
