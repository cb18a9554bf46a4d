#pragma once
// Every section and key of the settings file the desk reads or writes, with the
// value a reader takes when the key is missing or empty. Code names keys only
// through these constants.
#include <string_view>

namespace od {

// A key of the settings file and what a reader takes when it is missing or empty.
struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue;
};

namespace sections {
inline constexpr std::string_view kSettings = "SETTINGS";
inline constexpr std::string_view kSiparis = "SIPARIS";
inline constexpr std::string_view kDb = "DB";
inline constexpr std::string_view kServinek = "SERVINEK";
inline constexpr std::string_view kYemekSepeti = "YEMEKSEPETI";
inline constexpr std::string_view kGetirYemek = "GETIRYEMEK";
inline constexpr std::string_view kTrendyolYemek = "TRENDYOLYEMEK";
// One key per printer group id, value = printer name; written by the POS.
inline constexpr std::string_view kPrinters = "PRINTERS";
inline constexpr std::string_view kCopyPrinters = "COPYPRINTERS";
// Named after the order board window, which keeps its grid layout version here.
inline constexpr std::string_view kOrderBoardLayout = "frmOnlineSiparisler";
}  // namespace sections

namespace keys {
// Written by the POS.
inline constexpr SettingKey kConnStr{sections::kSettings, "CONNSTR", ""};
inline constexpr SettingKey kUserCode{sections::kSettings, "USERCODE", ""};
// "1" = development machine. Always read from the local file.
inline constexpr SettingKey kTest{sections::kSettings, "TEST", ""};
// The settings windows offer kNoTicketPrinter first so that no installed printer is chosen.
inline constexpr SettingKey kAdisyonPrinter{sections::kSettings, "ADISYONPRINTER", ""};
inline constexpr std::string_view kNoTicketPrinter = "Yazıcıya Gönderilmesin";
// Where the lines of no printer group (products nobody matched) print; empty = ADISYONPRINTER,
// else the order's first kitchen printer.
inline constexpr SettingKey kEslesmeyenPrinter{sections::kSettings, "ESLESMEYENPRINTER", ""};

// Older single last-order time; when non-empty it stands for all three platforms.
inline constexpr SettingKey kSonSiparisTarihi{sections::kSettings, "SONSIPARISTARIHI", ""};
// Empty means kLastOrderLookBackDays before now, which the reader computes.
inline constexpr SettingKey kSonSiparisTarihiYemekSepeti{sections::kSettings, "SONSIPARISTARIHIYEMEKSEPETI",
                                                         ""};
inline constexpr SettingKey kSonSiparisTarihiGetirYemek{sections::kSettings, "SONSIPARISTARIHIGETIRYEMEK",
                                                        ""};
inline constexpr SettingKey kSonSiparisTarihiTrendyolYemek{sections::kSettings,
                                                           "SONSIPARISTARIHITRENDYOLYEMEK", ""};
inline constexpr int kLastOrderLookBackDays = 365;

// The hour (0-23) the business day ends: orders before it belong to the day before. Anything
// else reads as the default.
inline constexpr SettingKey kGunSonuSaati{sections::kSettings, "GUNSONUSAATI", "5"};

// Empty branch code = head office.
inline constexpr SettingKey kSubeKodu{sections::kSiparis, "SUBEKODU", ""};
// Shared with the POS: new-order marker, order to take over.
inline constexpr SettingKey kYeniSiparis{sections::kSiparis, "YENISIPARIS", ""};
inline constexpr SettingKey kSiparisId{sections::kSiparis, "SIPARISID", ""};

// Empty = no branch filter on the order list.
inline constexpr SettingKey kSubeId{sections::kDb, "SUBEID", ""};
inline constexpr SettingKey kServinekKayitSayisi{sections::kDb, "SERVINEKKAYITSAYISI", "100"};

// "1" = store new orders without accepting them on the platform.
inline constexpr SettingKey kNoAccept{sections::kServinek, "NOACCEPT", ""};
// Set to "1" as a signal to the POS after new orders were stored.
inline constexpr SettingKey kIsSiparis{sections::kServinek, "ISSIPARIS", ""};

// Non-empty = Yemeksepeti in use.
inline constexpr SettingKey kYemekSepetiApiUrl{sections::kYemekSepeti, "APIURL", ""};
// Read as a whole number, set when not 0.
inline constexpr SettingKey kYemekSepetiKuryesi{sections::kYemekSepeti, "YEMEKSEPETIKURYESI", "0"};
inline constexpr SettingKey kYemekSepetiPrint{sections::kYemekSepeti, "PRINT", ""};

// Non-empty = Getir Yemek in use.
inline constexpr SettingKey kGetirRestaurantSecretKey{sections::kGetirYemek, "RESTAURANTSECRETKEY", ""};
// The platform's test mode; unrelated to SETTINGS/TEST.
inline constexpr SettingKey kGetirTest{sections::kGetirYemek, "TEST", "0"};
inline constexpr SettingKey kGetirPrint{sections::kGetirYemek, "PRINT", "0"};

// Non-empty = Trendyol Yemek in use.
inline constexpr SettingKey kTrendyolRestaurantId{sections::kTrendyolYemek, "RESTAURANTID", ""};
inline constexpr SettingKey kTrendyolSupplierId{sections::kTrendyolYemek, "SUPPLIERID", ""};
// API user name and password of the supplier API.
inline constexpr SettingKey kTrendyolApiKey{sections::kTrendyolYemek, "APIKEY", ""};
inline constexpr SettingKey kTrendyolApiSecret{sections::kTrendyolYemek, "APISECRET", ""};
inline constexpr SettingKey kTrendyolPrint{sections::kTrendyolYemek, "PRINT", "0"};

// What the settings button asks for before it opens the settings; never shown on screen.
inline constexpr SettingKey kSettingsAccessCode{sections::kSettings, "AYARSIFRE", "50946203"};

// Transport and platform addresses, read by the platform clients only; the defaults are the
// built-in values so an existing settings file keeps working unchanged.
// Whole seconds for connecting and for each wait on data; the default is the
// engine's historic 500 s, which support can shorten for slow lines.
inline constexpr SettingKey kHttpTimeout{sections::kServinek, "HTTPTIMEOUT", "500"};
// Whole seconds one exchange may take from connecting to the last byte: a reply that trickles
// in never stalls, yet must not hold the board's tick for ever.
inline constexpr SettingKey kHttpTotalTimeout{sections::kServinek, "HTTPTOTALTIMEOUT", "60"};
// Largest reply body in whole megabytes; a larger one is refused.
inline constexpr SettingKey kHttpMaxReplyMb{sections::kServinek, "HTTPMAXREPLYMB", "8"};
// Whole seconds the print system has to print a kitchen ticket it took; after that the
// ticket counts as failed (and still clears itself if it comes out later).
inline constexpr SettingKey kPrintTimeout{sections::kServinek, "PRINTTIMEOUT", "60"};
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

// Empty = the board's grid layout is not restored.
inline constexpr SettingKey kOrderBoardLayoutVersion{sections::kOrderBoardLayout, "Version", ""};
}  // namespace keys

// Sent as "x-executor-user" so the platform can tell who integrates.
inline constexpr std::string_view kTrendyolExecutorUser = "entegrasyon@kelmora.com.tr";

// Flags are written as "1" / "0" and read by comparing with "1".
inline constexpr std::string_view kFlagOn = "1";
inline constexpr std::string_view kFlagOff = "0";

}  // namespace od
