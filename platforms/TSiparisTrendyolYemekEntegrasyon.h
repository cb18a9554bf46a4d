#pragma once
// Trendyol Yemek client: talks to the supplier API directly (HTTPS, Basic
// authorisation), pages through waiting packages and maps desk states to package actions.
#include <functional>
#include <vector>

#include "integration/TSiparisEntegrasyon.h"

namespace od {

class TSiparisTrendyolYemekEntegrasyon : public TSiparisEntegrasyon {
public:
    // Reads store id, supplier id, API key and secret (and the optional User-Agent) once.
    TSiparisTrendyolYemekEntegrasyon(TClientContext context, bool ATest);

    std::optional<Json> HttpRequest(const std::string& Url, const std::string& Data,
                                    const std::string& IslemTipi, const std::string& ATokenType,
                                    const std::string& AToken, std::string& ErrorMessage,
                                    std::string& ResponseStr, bool IsJsonRequest) override;
    std::string JsonToTurkish(const std::string& Value) override;
    ResultPtr<TSiparisProduct> GetProducts() override;
    // Pages of 50 from page 0 until an empty page; stops with an error after kMaxOrderPages.
    // Packages that cannot be read are left out and named in Skipped.
    ResultPtr<TOrder> GetOrders() override;
    // "OK" only on what TrendyolAcceptanceAnswer counts as accepted, which includes a refusal
    // for a package already past "Created"; LastAcceptance says more.
    ResultPtr<std::string> AcceptOrder(const std::string& Id, const std::string& OrderToken,
                                       bool IsScheduled) override;
    ResultPtr<std::string> ChangeStatus(int PlatformType, const std::string& Id,
                                        const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
                                        const std::string& DeliveryType, const std::string& KuryeAdi,
                                        const std::string& IptalId, const std::string& IptalNedeni,
                                        const std::string& PosFisID) override;
    std::string ChangeRestaurantStatus(bool isOpen) override;
    ResultPtr<TCancelReason> CancelReasons(const std::string& Id) override;
    // Packages cancelled by the customer or the platform ("Cancelled") or unsupplied, created
    // since `since`, paged as the waiting ones are.
    CancellationList GetCancellations(TimePoint since) override;
    // The reason a cancelled package gives, as text; empty when it gives none.
    static std::string CancelReasonText(const Json& package);

    // The inside of a JSON array of the package's item ids ("\"11\",\"12\""), or an error
    // text beginning with "Hata : ".
    std::string GetOrderCancelItemList(const std::string& AOrderId);

    // The orders of one packages page (its "content"). A package that lacks a member the model
    // needs, or holds one of the wrong type or out of range, is left out with one text in
    // *skipped; with skipped null it throws PlatformReplyError and nothing is returned. A page
    // that is not an object, or whose "content" is not a list, always throws.
    static OwnedList<TOrder> MapPackages(const Json& page, const IClock& clock,
                                         std::vector<std::string>* skipped = nullptr);
    static OwnedList<TSiparisProduct> MapProducts(const Json& reply);

    // A store never has this many waiting packages; more means the API keeps answering.
    static constexpr int kMaxOrderPages = 200;

private:
    // Pages through the package list with `query` from page 0 until an empty page, handing
    // each page that has content to `each`. The error text (and the reply in `response`), or
    // empty.
    std::string ReadPackagePages(const std::string& query,
                                 const std::function<void(const Json& page, const std::string& text)>& each,
                                 std::string& response);
    // One package as the platform holds it.
    std::optional<Json> GetPackage(const std::string& packageId, std::string& error, std::string& response);
    // The package is known to the platform as taken by the restaurant (or later).
    bool AlreadyPicked(const std::string& packageId);
    struct ItemIds {
        std::vector<std::string> ids;
        std::string error;  // "Hata : ..." when the package could not be read
    };
    ItemIds ReadPackageItemIds(const std::string& packageId);
    std::optional<Json> Send(const std::string& path, const std::string& method, const std::string& body,
                             std::string& ErrorMessage, std::string& ResponseStr);

    std::string userAgent_;
};

}  // namespace od
