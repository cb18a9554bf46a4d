/*
 * Checks that StaffWords rewrites a raw failure line from the log into a short Turkish sentence
 * for staff. Each row gives a raw line and the sentence expected, and every sentence is also
 * searched for technical markers that must not appear in it. A time stamp prefix and the leading
 * caption, up to its first "Hata : ", are kept. The technical rest is replaced by one sentence:
 * nested captions, addresses, error codes and reply bodies all go. That sentence names the
 * platform when the caption does and gives the HTTP status where one is known. Lines without such
 * a rest come back unchanged: the desk's own words, routine lines and printing failures.
 */
#include <gtest/gtest.h>

#include "integration/StaffWords.h"

namespace od {
namespace {

// Each failure as the log has it, and what staff read of it.
TEST(StaffWordsTest, TechnicalFailuresBecomeShortTurkishSentences) {
    struct Case {
        const char* name;
        const char* raw;
        const char* shown;
    } cases[] = {
        {"connection refused",
         "Trendyol Yemek Sipariş Alımında Hata : Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't "
         "connect to server Url : https://api.example/mealgw/suppliers/1/packages",
         "Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek'e bağlanılamadı (bağlantı reddedildi)"},
        {"name not found", "Getir Yemek Sipariş Alımında Hata : Could not resolve host: food.example.invalid",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek sunucusu bulunamadı (DNS: internet bağlantısını "
         "kontrol "
         "edin)"},
        {"certificate",
         "Yemek Sepeti Sipariş Alımında Hata : SSL certificate problem: self-signed certificate",
         "Yemek Sepeti Sipariş Alımında Hata : Yemeksepeti ile güvenli bağlantı kurulamadı (TLS / "
         "sertifika)"},
        {"stalled", "Getir Yemek Sipariş Alımında Hata : İşlem zaman aşımına uğradı (500 ms)",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek zamanında yanıt vermedi (zaman aşımı)"},
        {"past the bound", "Trendyol Yemek Sipariş Alımında Hata : Platform sorgusu süre sınırını aştı",
         "Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek zamanında yanıt vermedi (zaman aşımı)"},
        {"cut short", "Getir Yemek Sipariş Alımında Hata : Empty reply from server",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek bağlantıyı yarıda kesti (yanıt alınamadı)"},
        {"server error with its reply",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorCode : 502] [ErrorMessage : {\"a\":1}] Url "
         ": "
         "https://x.example/orders Data : {}",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek sunucusunda hata var (HTTP 502)"},
        {"refused credentials, nested captions",
         "Getir Yemek Dükkan Açılışında Hata : Token Alımında Hata : Getir Yemek  [ErrorCode : 401] "
         "[ErrorMessage : {code:401,error:Unauthorized}] Url : https://x.example/auth",
         "Getir Yemek Dükkan Açılışında Hata : Getir Yemek giriş bilgilerini kabul etmedi (HTTP 401)"},
        {"too many requests", "Trendyol Yemek Sipariş Alımında Hata : Trendyol  ErrorCode : 429]",
         "Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek çok sık sorgulandı, biraz sonra yeniden "
         "denenecek "
         "(HTTP 429)"},
        {"other refusal", "Yemek Sepeti Sipariş Alımında Hata : Yemek Sepeti  [ErrorCode : 422]",
         "Yemek Sepeti Sipariş Alımında Hata : Yemeksepeti isteği kabul etmedi (HTTP 422)"},
        {"the platform's own words",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorMessage : {message:bakımda}]",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek hata bildirdi: bakımda"},
        {"unreadable reply", "Trendyol Yemek Sipariş Alımında Hata : yanıtta zorunlu alan eksik: \"content\"",
         "Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek yanıtı okunamadı (beklenmeyen biçim)"},
        {"unknown technical rest", "Getir Yemek Sipariş Alımında Hata : Data : {\"x\":[1,2]}",
         "Getir Yemek Sipariş Alımında Hata : Getir Yemek ile işlem yapılamadı (ayrıntı günlük dosyasında)"},
        {"log line keeps its time stamp",
         "13.12.2026 20:01:00 -> Trendyol Yemek Sipariş Alımında Hata : Couldn't connect to server",
         "13.12.2026 20:01:00 -> Trendyol Yemek Sipariş Alımında Hata : Trendyol Yemek'e bağlanılamadı "
         "(bağlantı "
         "reddedildi)"},
        {"no platform named", "Failed to connect to 10.0.0.1 port 443",
         "Platforma bağlanılamadı (bağlantı reddedildi)"},
        {"desk's own words stay", "Getir Yemek Sipariş Alımında Hata : bağlantı yok",
         "Getir Yemek Sipariş Alımında Hata : bağlantı yok"},
        {"routine line stays", "13.12.2026 20:01:00 -> Getir Yemek : 2 yeni sipariş",
         "13.12.2026 20:01:00 -> Getir Yemek : 2 yeni sipariş"},
        {"printing failure stays", "Mutfak fişi yazdırılamadı: yazıcı Mutfak : kağıt yok",
         "Mutfak fişi yazdırılamadı: yazıcı Mutfak : kağıt yok"},
    };
    // Both timeout causes, a stalled transfer and a platform query past its bound, read the same
    // sentence. The 429 row is recognised even though its raw line lacks the bracket before
    // ErrorCode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = StaffWords(c.raw);
        EXPECT_EQ(shown, c.shown);
        // find is case-sensitive, so "http" catches addresses but lets through the upper-case
        // "HTTP 502" that the expected sentences contain.
        for (const char* technical : {"http", "{", "Url :", "ErrorCode", "Couldn't", "Failed"})
            EXPECT_EQ(shown.find(technical), std::string::npos) << technical;
    }
}

}  // namespace
}  // namespace od
