/*
 * Turns settings into platform clients. Each factory method wraps the factory's context in a new
 * concrete client on every call. MakePlatformClient checks the settings before choosing a factory
 * method for a platform code. ChangeRestaurantStatus combines the two and turns any exception into
 * its text.
 */
#include "desk/PlatformClients.h"

#include <exception>

#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"

namespace od {

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::GetirYemek(bool test) {
    return std::make_unique<TSiparisGetirYemekEntegrasyon>(context_, test);
}

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::YemekSepeti(const std::string& url) {
    // The URL is passed in by the caller and set after construction; MakePlatformClient reads it
    // from the settings.
    auto client = std::make_unique<TSiparisYemekSepetNewEntegrasyon>(context_, false);
    client->Url = url;
    return client;
}

std::unique_ptr<TSiparisEntegrasyon> PlatformClientFactory::TrendyolYemek() {
    return std::make_unique<TSiparisTrendyolYemekEntegrasyon>(context_, false);
}

std::unique_ptr<TSiparisEntegrasyon> MakePlatformClient(IPlatformClientFactory& clients,
                                                        const SettingsStore& s, int platformType) {
    switch (platformType) {
        case kPlatformGetirYemek:
            if (!IsGetirYemekConfigured(s)) return nullptr;
            // Test mode only when the setting reads exactly "1"; any other text, empty included,
            // is live.
            return clients.GetirYemek(s.Read(keys::kGetirTest) == "1");
        case kPlatformTrendyolYemek:
            if (!IsTrendyolYemekConfigured(s)) return nullptr;
            return clients.TrendyolYemek();
        case kPlatformYemekSepeti:
            if (!IsYemekSepetiConfigured(s)) return nullptr;
            return clients.YemekSepeti(s.Read(keys::kYemekSepetiApiUrl));
        // An unknown code gives null just as an unconfigured platform does, so callers cannot tell
        // the two apart.
        default:
            return nullptr;
    }
}

int PlatformTypeOf(StorePlatform p) {
    // Any value other than GetirYemek or YemekSepeti maps to the Trendyol Yemek code.
    return p == StorePlatform::GetirYemek    ? kPlatformGetirYemek
           : p == StorePlatform::YemekSepeti ? kPlatformYemekSepeti
                                             : kPlatformTrendyolYemek;
}

bool RestaurantConfigured(const SettingsStore& settings, StorePlatform p) {
    switch (p) {
        case StorePlatform::GetirYemek:
            return IsGetirYemekConfigured(settings);
        case StorePlatform::YemekSepeti:
            return IsYemekSepetiConfigured(settings);
        case StorePlatform::TrendyolYemek:
            return IsTrendyolYemekConfigured(settings);
    }
    // Reached only for a value outside the enum's three.
    return false;
}

std::string ChangeRestaurantStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                                   StorePlatform p, bool open) {
    try {
        const std::unique_ptr<TSiparisEntegrasyon> client =
            MakePlatformClient(clients, settings, PlatformTypeOf(p));
        // An unconfigured platform gives an empty string, which is neither "OK" nor error text.
        return client ? client->ChangeRestaurantStatus(open) : std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace od
