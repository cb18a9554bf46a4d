/*
 * Maps each store platform to its preparation-time setting, and checks, stores and logs a change
 * of the minutes.
 */
#include "desk/PreparationTime.h"

#include "desk/DeskLog.h"
#include "desk/RestaurantPause.h"

namespace od {

bool TakesPreparationTime(StorePlatform p) {
    // Getir Yemek's relay and Yemeksepeti's relay take no such value with their calls.
    return p == StorePlatform::TrendyolYemek;
}

// Trendyol Yemek leaves the switch to the return below, so any value not listed also reads the
// Trendyol key.
const SettingKey& PreparationTimeKey(StorePlatform p) {
    switch (p) {
        case StorePlatform::GetirYemek:
            return keys::kGetirHazirlikSuresi;
        case StorePlatform::YemekSepeti:
            return keys::kYemekSepetiHazirlikSuresi;
        case StorePlatform::TrendyolYemek:
            break;
    }
    return keys::kTrendyolHazirlikSuresi;
}

int PreparationMinutes(const SettingsStore& settings, StorePlatform p) {
    return ReadPreparationMinutes(settings, PreparationTimeKey(p));
}

std::string SetPreparationMinutes(const SettingsStore& settings, StorePlatform p, int minutes, DeskLog& log) {
    // The range is checked before anything is read or written; a value outside it returns the
    // Turkish message and changes nothing.
    if (minutes < kPreparationMinutesMin || minutes > kPreparationMinutesMax)
        return "Hazırlık süresi " + std::to_string(kPreparationMinutesMin) + " ile " +
               std::to_string(kPreparationMinutesMax) + " dakika arasında olmalı.";
    // The old value is read before the write so that only a real change is logged; an unchanged
    // value is still written but not logged, and success returns an empty string.
    const int before = PreparationMinutes(settings, p);
    try {
        settings.Write(PreparationTimeKey(p), std::to_string(minutes));
    } catch (const SettingsError& e) {
        return std::string("Hazırlık süresi kaydedilemedi: ") + e.what();
    }
    // Words the log file's code page holds: an arrow would reach the day's file as "?".
    if (before != minutes)
        log.Log(std::string(StorePlatformTitle(p)) + " hazırlık süresi " + std::to_string(before) +
                " dk'dan " + std::to_string(minutes) + " dk'ya değiştirildi");
    return {};
}

}  // namespace od
