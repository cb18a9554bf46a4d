#pragma once
// How long the kitchen needs for an order, per platform: staff change it during service and
// the platform hears it with the next acceptance, where its call carries such a value.
#include <string>

#include "desk/PlatformClients.h"
#include "settings/PreparationMinutes.h"
#include "settings/untGeneral.h"

namespace od {

class DeskLog;

// The limits and the default sit beside the keys, where the platform client that sends the
// value reads them too: kPreparationMinutesMin = 10, kPreparationMinutesMax = 90,
// kPreparationMinutesDefault = 30 (settings/PreparationMinutes.h).

// Whether the platform's acceptance carries a preparation time (only Trendyol Yemek's does);
// staff are offered the setting only there.
bool TakesPreparationTime(StorePlatform p);
// The platform's key in the shared settings file ("HAZIRLIKSURESI" in its section).
const SettingKey& PreparationTimeKey(StorePlatform p);
// The platform's minutes; the default when the value is missing, unreadable or out of range.
int PreparationMinutes(const SettingsStore& settings, StorePlatform p);
// Saves the platform's minutes and logs a change ("Trendyol Yemek hazırlık süresi 30 dk'dan
// 45 dk'ya değiştirildi"): "" when saved, else the text for staff (out of range, or the
// settings file refused the write).
std::string SetPreparationMinutes(const SettingsStore& settings, StorePlatform p, int minutes, DeskLog& log);

}  // namespace od
