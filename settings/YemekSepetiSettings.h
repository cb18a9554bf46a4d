#pragma once
// What the Yemeksepeti settings window shows and stores: the relay address, whether the
// platform's couriers deliver, and the ticket printer shared by all platforms.
#include <optional>
#include <string>

#include "settings/PrinterChoice.h"

namespace od {

class SettingsStore;

struct YemekSepetiSettings {
    std::string apiUrl;
    bool courier = false;
    PrinterChoice printers;

    static constexpr const char* kSaveQuestion = "Yemek Sepeti Ayarlarını Kaydetmek İstiyor musunuz?";
    static constexpr const char* kSaved = "Ayarlar Kaydedildi";

    // The courier flag is read as a whole number, set when not 0 ("2" counts).
    static YemekSepetiSettings Load(const SettingsStore& settings, IPrinters& printers);
    // printer: the selected entry's text, none when nothing is selected. Nothing is checked: an
    // empty address is stored and switches Yemeksepeti off.
    static void Save(const SettingsStore& settings, const std::string& apiUrl, bool courier,
                     const std::optional<std::string>& printer);
};

}  // namespace od
