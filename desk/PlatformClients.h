#pragma once
// The platform clients a thread makes for its own use: the factory each thread owns (the
// window's, the tick worker's, the action worker's), the client for a stored order's
// platform, and the restaurant open/close request.
#include <memory>
#include <string>

#include "integration/HttpTransport.h"
#include "integration/TSiparisEntegrasyon.h"
#include "settings/untGeneral.h"

namespace od {

// Creates a platform client for one operation.
class IPlatformClientFactory {
public:
    virtual ~IPlatformClientFactory() = default;
    virtual std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool test) = 0;
    virtual std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string& url) = 0;
    virtual std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() = 0;
    // Bounds every exchange of the clients made here until it is cleared (nullopt): one
    // platform's poll must not hold up the others for long.
    virtual void SetPollDeadline(IHttpTransport::Deadline) {}
    // Ends the exchanges of the clients made here once the flag is set, until it is cleared
    // (null): staff gave up waiting for the platform.
    virtual void SetGiveUp(IHttpTransport::GiveUp) {}
};

// The real clients over the given context.
class PlatformClientFactory final : public IPlatformClientFactory {
public:
    explicit PlatformClientFactory(TClientContext context) : context_(std::move(context)) {}
    std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool test) override;
    std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string& url) override;
    std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() override;
    void SetPollDeadline(IHttpTransport::Deadline deadline) override {
        context_.transport.SetDeadline(deadline);
    }
    void SetGiveUp(IHttpTransport::GiveUp giveUp) override {
        context_.transport.SetGiveUp(std::move(giveUp));
    }

private:
    TClientContext context_;
};

// The client for a stored order's platform as the settings configure it; null when the
// platform is not configured or has no client.
std::unique_ptr<TSiparisEntegrasyon> MakePlatformClient(IPlatformClientFactory& clients,
                                                        const SettingsStore& settings, int platformType);

// The platforms with a restaurant button, in the buttons' order.
enum class StorePlatform { GetirYemek = 0, YemekSepeti = 1, TrendyolYemek = 2 };
inline constexpr StorePlatform kStorePlatforms[] = {StorePlatform::GetirYemek, StorePlatform::YemekSepeti,
                                                    StorePlatform::TrendyolYemek};
int PlatformTypeOf(StorePlatform p);
bool RestaurantConfigured(const SettingsStore& settings, StorePlatform p);

// Opens (open = true) or closes a restaurant on its platform: "OK" or the error text. Runs on
// whichever thread owns `clients`.
std::string ChangeRestaurantStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                                   StorePlatform p, bool open);

}  // namespace od
