/*
 * Rewrites a logged platform failure as one sentence staff can read. A leading stamp up to " -> "
 * and a caption before " : " are kept as written. The rest is classified in order: an HTTP status
 * first, then the kFailures marks, then, if kTechnical markers appear, the platform's own message
 * or a generic line. The platform is found by searching for marks in the whole text, and its name
 * fills %P and %D. When nothing technical is found, the text comes back unchanged.
 */
#include "integration/StaffWords.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace od {
namespace {

// Marks are matched case-sensitively against the original text; the first platform in kPlatforms
// with a matching mark wins.
struct PlatformName {
    std::initializer_list<std::string_view> marks;
    const char* name;    // "Trendyol Yemek"
    const char* dative;  // "Trendyol Yemek'e"
};

const PlatformName kPlatforms[] = {
    {{"Getir"}, "Getir Yemek", "Getir Yemek'e"},
    {{"Trendyol"}, "Trendyol Yemek", "Trendyol Yemek'e"},
    {{"Yemek Sepeti", "Yemeksepeti", "YemekSepeti"}, "Yemeksepeti", "Yemeksepeti'ne"}};
// The fallback when no mark matches, so %P and %D always have a filler.
const PlatformName kAnyPlatform{{}, "Platform", "Platforma"};

// How the exchange failed, by what the HTTP engines (libcurl, WinHTTP) and the desk's own
// transport texts say; first match wins. "%P" is the platform's name, "%D" its dative.
struct Failure {
    // Only ASCII letters fold (Lower works byte by byte), so the Turkish marks match only as
    // written, in lower case.
    std::initializer_list<std::string_view> marks;  // compared without case
    const char* sentence;
};
// First match wins, so the order decides: "SSL connection timed out" gives the TLS sentence, not
// the timeout one.
const Failure kFailures[] = {
    {{"could not resolve", "couldn't resolve", "name or service not known", "name not resolved",
      "sunucu adı çözülemedi"},
     "%P sunucusu bulunamadı (DNS: internet bağlantısını kontrol edin)"},
    {{"connection refused", "couldn't connect", "failed to connect", "cannot connect", "bağlantı reddedildi"},
     "%D bağlanılamadı (bağlantı reddedildi)"},
    {{"ssl", "tls", "certificate", "sertifika"}, "%P ile güvenli bağlantı kurulamadı (TLS / sertifika)"},
    {{"timed out", "timeout", "zaman aşımı", "süre sınırını aştı"},
     "%P zamanında yanıt vermedi (zaman aşımı)"},
    {{"empty reply", "recv failure", "send failure", "connection reset", "transfer closed", "partial file",
      "connection was reset", "connection terminated"},
     "%P bağlantıyı yarıda kesti (yanıt alınamadı)"},
    {{"yanıt çok büyük"}, "%P çok büyük bir yanıt gönderdi"},
    {{"json", "yanıtta zorunlu alan eksik", "bir liste değil", "parse error", "syntax error"},
     "%P yanıtı okunamadı (beklenmeyen biçim)"},
};

// What a staff member should not have to read.
constexpr std::string_view kTechnical[] = {
    "http://",     "https://", "{",       "[ErrorCode", "[ErrorMessage",
    "ErrorCode :", "Url : ",   "Data : ", "Exception"};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char cast matters because passing a negative char, such as a UTF-8 byte, to
    // std::tolower is undefined behaviour.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The whole text is searched, caption included, so a caption such as "Getir Yemek Sipariş Alımında
// Hata" names the platform.
const PlatformName& PlatformOf(std::string_view text) {
    for (const PlatformName& p : kPlatforms)
        for (std::string_view mark : p.marks)
            if (Has(text, mark)) return p;
    return kAnyPlatform;
}

// Only %P and %D are replaced; any other '%' is copied. For example, "%D bağlanılamadı" with
// Yemeksepeti becomes "Yemeksepeti'ne bağlanılamadı".
std::string Fill(std::string_view sentence, const PlatformName& p) {
    std::string out;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if (sentence[i] == '%' && i + 1 < sentence.size() &&
            (sentence[i + 1] == 'P' || sentence[i + 1] == 'D')) {
            out += sentence[i + 1] == 'P' ? p.name : p.dative;
            ++i;
        } else {
            out += sentence[i];
        }
    }
    return out;
}

// The status after "ErrorCode : " or "HTTP "; 0 when there is none.
int StatusIn(std::string_view text) {
    // Only the first occurrence of each mark is checked, and "ErrorCode : " is tried before "HTTP
    // ". "ErrorCode : 503" gives 503, while "HTTP 1.1" fails the three-digit test.
    for (std::string_view mark : {std::string_view("ErrorCode : "), std::string_view("HTTP ")}) {
        const std::size_t at = text.find(mark);
        if (at == std::string_view::npos) continue;
        const std::string_view digits = text.substr(at + mark.size(), 3);
        if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::stoi(std::string(digits));
    }
    return 0;
}

// The order of checks decides overlaps: 504 reads as a timeout before the ≥500 rule applies, and
// anything below 400 is "unexpected". Example: 502 gives "… sunucusunda hata var (HTTP 502)".
std::string StatusSentence(int status, const PlatformName& p) {
    const std::string code = " (HTTP " + std::to_string(status) + ")";
    if (status == 401 || status == 403) return Fill("%P giriş bilgilerini kabul etmedi", p) + code;
    if (status == 404) return Fill("%P adresi bulunamadı", p) + code;
    if (status == 408 || status == 504) return Fill("%P zamanında yanıt vermedi", p) + code;
    if (status == 429) return Fill("%P çok sık sorgulandı, biraz sonra yeniden denenecek", p) + code;
    if (status >= 500) return Fill("%P sunucusunda hata var", p) + code;
    if (status >= 400) return Fill("%P isteği kabul etmedi", p) + code;
    return Fill("%P beklenmeyen bir yanıt verdi", p) + code;
}

// The plain words of "[ErrorMessage : ...]" when they are words ("bakımda"), without the
// reply's braces and keys; empty otherwise.
std::string PlatformMessage(std::string_view text) {
    const std::size_t at = text.find("[ErrorMessage : ");
    if (at == std::string_view::npos) return {};
    // 16 is the length of "[ErrorMessage : ", so the search starts right after that marker.
    std::string_view rest = text.substr(at + 16);
    rest = rest.substr(0, rest.find(']'));
    // For a JSON body, only the part after the last colon is kept: {"message":"bakımda"} becomes
    // "bakımda" once braces and quotes are removed.
    if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos && Has(rest, "{"))
        rest = rest.substr(colon + 1);
    std::string words;
    for (char c : rest)
        if (c != '{' && c != '}' && c != '"') words += c;
    while (!words.empty() && words.back() == ' ') words.pop_back();
    while (!words.empty() && words.front() == ' ') words.erase(words.begin());
    // Rejects empty text, text over 120 bytes, a link, or a comma, since a comma suggests more
    // keys than plain words.
    if (words.empty() || words.size() > 120 || Has(words, "http") || Has(words, ",")) return {};
    return words;
}

// The technical rest of a failure as one sentence; empty when nothing in it is technical.
std::string Sentence(std::string_view rest, const PlatformName& p) {
    // A status code takes precedence over every text mark.
    if (const int status = StatusIn(rest)) return StatusSentence(status, p);
    const std::string lower = Lower(rest);
    for (const Failure& f : kFailures)
        for (std::string_view mark : f.marks)
            if (Has(lower, Lower(mark))) return Fill(f.sentence, p);
    const bool technical = std::any_of(std::begin(kTechnical), std::end(kTechnical),
                                       [&](std::string_view m) { return Has(rest, m); });
    // An empty result tells StaffWords to return the input unchanged.
    if (!technical) return {};
    if (const std::string said = PlatformMessage(rest); !said.empty())
        return Fill("%P hata bildirdi: ", p) + said;
    return Fill("%P ile işlem yapılamadı (ayrıntı günlük dosyasında)", p);
}

}  // namespace

std::string StaffWords(std::string_view text) {
    std::string stamp;
    // A " -> " within the first 19 characters counts as a stamp; the stamp is kept with its arrow.
    if (const std::size_t arrow = text.find(" -> "); arrow != std::string_view::npos && arrow <= 19) {
        stamp = std::string(text.substr(0, arrow + 4));
        text = text.substr(arrow + 4);
    }
    // The desk's caption ("Getir Yemek Sipariş Alımında Hata : ") stays as staff know it.
    const std::size_t colon = text.find(" : ");
    // A " : " preceded by '[', '{' or "http" is part of the technical text, not a caption, so
    // "[ErrorCode : 500" is not taken as one.
    const bool captioned = colon != std::string_view::npos && !Has(text.substr(0, colon), "[") &&
                           !Has(text.substr(0, colon), "{") && !Has(text.substr(0, colon), "http");
    const std::string_view caption = captioned ? text.substr(0, colon + 3) : std::string_view{};
    const std::string_view rest = captioned ? text.substr(colon + 3) : text;
    const std::string sentence = Sentence(rest, PlatformOf(text));
    if (sentence.empty()) return stamp + std::string(text);
    return stamp + std::string(caption) + sentence;
}

}  // namespace od
