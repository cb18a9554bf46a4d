#pragma once
// The preparation time's keys in the shared settings file, one per platform next to that
// platform's other keys, and how a value is read: both the desk's setting and the platform
// client that sends it read it here.
#include "settings/SettingKeys.h"

namespace od {

class SettingsStore;

// Whole minutes an order takes the kitchen. A value outside the limits, or none, reads as the
// default: what the desk always told the platform.
inline constexpr int kPreparationMinutesMin = 10, kPreparationMinutesMax = 90,
                     kPreparationMinutesDefault = 30;

namespace keys {
inline constexpr SettingKey kGetirHazirlikSuresi{sections::kGetirYemek, "HAZIRLIKSURESI", "30"};
inline constexpr SettingKey kYemekSepetiHazirlikSuresi{sections::kYemekSepeti, "HAZIRLIKSURESI", "30"};
inline constexpr SettingKey kTrendyolHazirlikSuresi{sections::kTrendyolYemek, "HAZIRLIKSURESI", "30"};
}  // namespace keys

// The key's whole minutes; kPreparationMinutesDefault when the value is missing, not a whole
// number or outside kPreparationMinutesMin..kPreparationMinutesMax.
int ReadPreparationMinutes(const SettingsStore& settings, const SettingKey& key);

}  // namespace od
