#pragma once
// Settings keys that only the platform clients read: transport limits and the
// platforms' addresses, which default to the built-in values so an existing
// settings file keeps working unchanged.
#include <string_view>

#include "settings/SettingKeys.h"

namespace od::keys {

// Whole seconds for connecting and for each wait on data; the default is the
// engine's historic 500 s, which support can shorten for slow lines.
inline constexpr SettingKey kHttpTimeout{sections::kServinek, "HTTPTIMEOUT", "500"};
// PEM file of trusted roots for HTTPS; empty = the system's store.
inline constexpr SettingKey kHttpCaBundle{sections::kServinek, "CABUNDLE", ""};

// The relay that fronts Getir Yemek: plain HTTP on port 4143, no trailing slash.
inline constexpr SettingKey kGetirRelayUrl{sections::kGetirYemek, "RELAYURL",
                                           "http://relay.kelmora.com.tr:4143"};
// The fixed key the relay expects in "x-api-key".
inline constexpr SettingKey kGetirRelayKey{sections::kGetirYemek, "RELAYKEY",
                                           "Tk4wRbn2QeLzx9VhoPa7MuDs3YcJf8"};

// Base address of the Trendyol Yemek supplier API, without "/mealgw/...".
inline constexpr SettingKey kTrendyolApiUrl{sections::kTrendyolYemek, "APIURL", "https://api.trendyol.com"};
// Optional "User-Agent" for the supplier API (it asks integrators for
// "{supplierId} - SelfIntegration"); empty = none sent.
inline constexpr SettingKey kTrendyolUserAgent{sections::kTrendyolYemek, "USERAGENT", ""};

}  // namespace od::keys

namespace od {
// Sent as "x-executor-user" so the platform can tell who integrates.
inline constexpr std::string_view kTrendyolExecutorUser = "entegrasyon@kelmora.com.tr";
}  // namespace od
