#pragma once
// What sets the Getir Yemek and the Trendyol Yemek matching windows apart, as data: one
// window serves both platforms from one of these.
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingKeys.h"

namespace od {

enum class MatchingPlatform { GetirYemek, TrendyolYemek };

// One control of a platform's settings page and the key it shows.
struct MatchingSettingField {
    std::string objectName;  // "edtRestaurantSecretKey", "chkTest"
    std::string label;
    SettingKey key;
    bool flag = false;    // a check box ("1" / "0") instead of an edit box
    bool secret = false;  // typed characters are not shown
};

struct MatchingProfile {
    MatchingPlatform platform;
    int platformType;          // 4 / 5
    std::string windowName;    // object name of the window
    std::string caption;       // window title
    std::string title;         // header band
    std::string colour;        // header band and buttons
    std::string platformName;  // "Getir Yemek", in questions and log lines
    std::string importButton;
    std::string productNameHeader;  // "Getir Stok Adı"
    std::string optionNameHeader;   // "Getir Özellik Adı"
    std::string descriptionColumn;  // object name of the product grid's column 2
    // The settings page's edit boxes and check boxes above the printer list, in order; the
    // "print on arrival" box and the printer list follow on every platform.
    std::vector<MatchingSettingField> settingFields;
    SettingKey printKey;
    // The field that must be filled before the catalogue is asked for.
    std::string catalogueNeeds;
    // Getir Yemek asks with the key typed in the window and its own test flag from the file;
    // Trendyol Yemek's client reads everything from the settings file.
    bool clientTakesTypedKey = false;
    std::optional<SettingKey> clientTestKey;
    bool logAfterLoad = false;
    // @TITLE of an imported product: this text, or the product's description when unset.
    std::optional<std::string> importTitle;
    std::string importQuestion;
    std::string settingsQuestion;
    std::string importDoneLog;
    std::string logPrefix;  // daily log file name before the date
};

const MatchingProfile& GetirYemekMatching();
const MatchingProfile& TrendyolYemekMatching();

// Texts both windows share.
namespace matching_text {
inline constexpr const char* kLoaded = "Ürün ve Özellik Bilgileri Alındı.";
inline constexpr const char* kSaveQuestion = "Eşleştirme İşlemini Kaydetmek İstiyor musunuz?";
inline constexpr const char* kSaved = "Eşleştirme İşlemi Tamamlandı";
inline constexpr const char* kSettingsSaved = "Ayarlar Kaydedildi.";
inline constexpr const char* kPrintBox = "Sipariş Geldiğinde Mutfaktan Otomatik Yazdır";
// Said once per load when the stock or feature list for suggestions could not be read.
inline constexpr const char* kNoSuggestions = "Öneriler alınamadı, eşleştirme önerisiz yapılabilir: ";
}  // namespace matching_text

}  // namespace od
