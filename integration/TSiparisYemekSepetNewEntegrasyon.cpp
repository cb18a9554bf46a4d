/*
 * Yemeksepeti client that talks to the platform through the relay. It logs in at the relay's
 * /Login and keeps the access token in a process-wide cache for 25 whole minutes. AcceptOrder and
 * ChangeStatus both get a token through GetToken, then post a JSON status body through
 * PostOrderStatus. ChangeStatus writes the state to the order row through the base only when
 * nothing failed. Cancel reasons come from a fixed table, and the open/closed switch goes to its
 * own relay path.
 */
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"

#include <charconv>
#include <chrono>

#include "settings/untGeneral.h"

namespace od {
namespace {

constexpr std::string_view kLabel = "Yemek Sepeti";
// Compared in whole minutes: a token obtained at 10:00:00 is reused at 10:24:59 (24 minutes), and
// at 10:25:00 (25, not less) a new login is made.
constexpr auto kTokenLifetime = std::chrono::minutes(25);

struct TokenCache {
    std::string token;
    TimePoint obtainedAt{};
};
// A function-local static shared by every instance of this client in the process; Get returns a
// copy taken under the lock.
LockedValue<TokenCache>& Cache() {
    static LockedValue<TokenCache> cache;
    return cache;
}

// The order-status body; members in the order the relay documents them.
Json OrderStatusBody(const std::string& token, std::string_view status, const std::string& orderToken,
                     const std::string& orderId, const std::string& reason, const std::string& message) {
    Json body = Json::object();
    body["BearerToken"] = token;
    body["Status"] = status;
    body["OrderToken"] = orderToken;
    body["OrderId"] = orderId;
    body["Reason"] = reason;
    body["Message"] = message;
    return body;
}

// A whole number as the settings hold it; anything else counts as 0.
int SettingAsInt(const std::string& text) {
    // "+3" reads as 3. "3x" leaves ptr short of the end, and "" or a lone "+" fails to parse, so
    // each gives 0. A value out of int's range sets ec and also gives 0.
    int value = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return (ec == std::errc{} && ptr == text.data() + text.size() && !text.empty()) ? value : 0;
}

}  // namespace

TSiparisYemekSepetNewEntegrasyon::TSiparisYemekSepetNewEntegrasyon(TClientContext context, bool ATest)
    : TSiparisEntegrasyon(std::move(context), ATest) {
    Url = Context().settings.Read(keys::kYemekSepetiApiUrl);
    // From the login reply's own trace onward, the base masks the token this member hands out.
    tokenReplyMember_ = "access_token";
}

std::vector<std::string> TSiparisYemekSepetNewEntegrasyon::HeldTokens() const {
    // Adds the cached token to the secrets masked from traces and error texts; while nothing is
    // cached the token is empty and is ignored by the masking.
    return {Cache().Get().token};
}

// Clears the cache for all instances, so the next GetToken logs in again.
void TSiparisYemekSepetNewEntegrasyon::ResetTokenCache() {
    Cache().Set({});
}

std::optional<Json> TSiparisYemekSepetNewEntegrasyon::HttpRequest(
    const std::string& AUrl, const std::string& Data, const std::string& IslemTipi,
    const std::string& ATokenType, const std::string& AToken, std::string& ErrorMessage,
    std::string& ResponseStr, bool IsJsonRequest) {
    return RelayHttpRequest(kLabel, AUrl, Data, IslemTipi, ATokenType, AToken, ErrorMessage, ResponseStr,
                            IsJsonRequest);
}

std::string TSiparisYemekSepetNewEntegrasyon::GetToken() {
    const TokenCache cache = Cache().Get();
    const TimePoint now = Context().clock.Now();
    if (!cache.token.empty() && WholeMinutesBetween(cache.obtainedAt, now) < kTokenLifetime)
        return cache.token;

    std::string error, response;
    // Login posts an empty body and carries only the relay header (TokenType/Token).
    const auto reply = HttpRequest(Url + "/Login", "", "POST", TokenType, Token, error, response, true);
    // On a transport error, an "Hata : ..." text is returned in the token's place and nothing is
    // cached; callers tell it apart through TokenProblem.
    if (!error.empty()) return "Hata : " + error + " Response : " + Masked(response);
    const Json* token = reply ? FindMember(*reply, "access_token") : nullptr;
    // No parsed reply, or no access_token member: an empty string is returned and the cache is
    // left as it was.
    if (!token) return {};
    // Stamped with the time read before the request, so the lifetime counts from the start of the
    // login.
    const TokenCache fresh{MemberText(*token), now};
    Cache().Set(fresh);
    return fresh.token;
}

std::optional<Json> TSiparisYemekSepetNewEntegrasyon::PostOrderStatus(const Json& body,
                                                                      std::string& ErrorMessage,
                                                                      std::string& ResponseStr) {
    // The body goes as compact JSON text; the relay header is sent with every status post.
    return HttpRequest(Url + "/YemekSepeti/OrderStatusUpdate", PrintedValue(body), "POST", TokenType, Token,
                       ErrorMessage, ResponseStr, true);
}

ResultPtr<std::string> TSiparisYemekSepetNewEntegrasyon::AcceptOrder(const std::string& Id,
                                                                     const std::string& OrderToken, bool) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        // No request was made, so the answer stays Unknown with status 0.
        SettleAcceptance(*result, AcceptanceAnswer::Unknown, kLabel, 0, *problem, {});
        return result;
    }
    std::string error, response;
    PostOrderStatus(OrderStatusBody(token, "order_accepted", OrderToken, Id, "", ""), error, response);
    const int status = LastReplyStatus();
    // The relay's "Error : ..." texts come with status 200 and raise no error of their own.
    const std::string text = RemoveQuotes(response);
    // The acceptance is classified from the raw reply and status. The error passed on is the
    // transport error, or else the unquoted "Error..." text.
    SettleAcceptance(*result, YemekSepetiAcceptanceAnswer(status, response), kLabel, status,
                     error.empty() && text.starts_with("Error") ? text : error, response);
    return result;
}

ResultPtr<std::string> TSiparisYemekSepetNewEntegrasyon::ChangeStatus(
    int PlatformType, const std::string& Id, const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
    const std::string& DeliveryType, const std::string& KuryeAdi, const std::string& IptalId,
    const std::string& IptalNedeni, const std::string& PosFisID) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const int state = Ordinal(ASiparisDurumu);
    // This branch asks for no token, so the state is still recorded even when a login would fail.
    if (KuryeAdi == "NOTSEND" || state < 1 || state > 4) {
        // Nothing to tell the relay: the desk only records the state.
        result->Results().push_back("OK");
    } else {
        const std::string token = GetToken();
        if (auto problem = TokenProblem(token)) {
            // Returning here skips the base call, so the order row keeps its old state.
            result->ErrorMessage = *problem;
            return result;
        }
        std::string status;
        switch (ASiparisDurumu) {
            case TSiparisDurumu::stHazirlaniyor:
                status = "order_accepted";
                break;
            case TSiparisDurumu::stYolaCikti:
                // With the platform's couriers the restaurant only reports the food ready;
                // delivery type 2 is reported as picked up all the same.
                status = SettingAsInt(Context().settings.Read(keys::kYemekSepetiKuryesi)) != 0 &&
                                 DeliveryType != "2"
                             ? "preparation-completed"
                             : "order_picked_up";
                break;
            case TSiparisDurumu::stTeslimEdildi:
                status = "order_picked_up";
                break;
            default:
                // Any other state in range is reported as a rejection; IptalId and IptalNedeni go
                // out as Reason and Message.
                status = "order_rejected";
                break;
        }
        std::string error, response;
        PostOrderStatus(OrderStatusBody(token, status, OrderToken, Id, IptalId, IptalNedeni), error,
                        response);
        if (!error.empty()) {
            Failed(*result, error, response);
        } else {
            const std::string text = RemoveQuotes(response);
            if (text.starts_with("Error")) {
                // The relay's "Error..." text serves as both the error and the response.
                Failed(*result, text, text);
            } else {
                result->Results().push_back("OK");
            }
        }
    }
    // Only a call that raised no error is recorded. Database errors from the base call propagate
    // to the caller.
    if (result->ErrorMessage.empty())
        TSiparisEntegrasyon::ChangeStatus(PlatformType, Id, OrderToken, ASiparisDurumu, DeliveryType,
                                          KuryeAdi, IptalId, IptalNedeni, PosFisID);
    return result;
}

std::string TSiparisYemekSepetNewEntegrasyon::ChangeRestaurantStatus(bool isOpen) {
    const std::string token = GetToken();
    // An empty token gets its own message before the general token test.
    if (token.empty()) return "Hata : Token Alınamadı";
    if (auto problem = TokenProblem(token)) return *problem;
    Json body = Json::object();
    body["BearerToken"] = token;
    body["isOpen"] = isOpen;
    std::string error, response;
    HttpRequest(Url + "/YemekSepeti/RestaurantsStatusUpdate", PrintedValue(body), "POST", TokenType, Token,
                error, response, true);
    // Only transport errors count; the reply's content is not examined.
    return error.empty() ? "OK" : error;
}

ResultPtr<TCancelReason> TSiparisYemekSepetNewEntegrasyon::CancelReasons(const std::string&) {
    // The order is not asked for: every call returns this table, in this order.
    static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
        {"ADDRESS_INCOMPLETE_MISSTATED", "ADRES EKSİK VEYA HATALI"},
        {"BAD_WEATHER", "KÖTÜ HAVA KOŞULLARI"},
        {"BLACKLISTED", "KARA LİSTEYE ALINDI"},
        {"CARD_READER_NOT_AVAILABLE", "KART OKUYUCU YOK"},
        {"CLOSED", "KAPALI"},
        {"CONTENT_WRONG_MISLEADING", "İÇERİK YANLIŞ VEYA YANILTICI"},
        {"FOOD_QUALITY_SPILLAGE", "YEMEK KALİTESİ VEYA DÖKÜLME"},
        {"FRAUD_PRANK", "DOLANDIRICILIK VEYA ŞAKA"},
        {"ITEM_UNAVAILABLE", "ÜRÜN KALMADI"},
        {"LATE_DELIVERY", "GEÇ TESLİMAT"},
        {"MENU_ACCOUNT_SETTINGS", "MENÜ VEYA HESAP AYARLARI"},
        {"MOV_NOT_REACHED", "MİNİMUM SİPARİŞ TUTARINA ULAŞILAMADI"},
        {"NO_COURIER", "KURYE YOK"},
        {"NO_PICKER", "DAĞITICI YOK"},
        {"NO_RESPONSE", "YANIT YOK"},
        {"OUTSIDE_DELIVERY_AREA", "TESLİMAT ALANI DIŞI"},
        {"TECHNICAL_PROBLEM", "TEKNİK SORUN"},
        {"TEST_ORDER", "TEST SİPARİŞİ"},
        {"TOO_BUSY", "ÇOK MEŞGUL"},
        {"UNABLE_TO_FIND", "BULUNAMADI"},
        {"UNABLE_TO_PAY", "ÖDEME YAPILAMADI"},
        {"UNPROFESSIONAL_BEHAVIOUR", "PROFESYONEL OLMAYAN DAVRANIŞ"},
        {"WILL_NOT_WORK_WITH", "ÇALIŞMAYACAK"},
        {"WRONG_ORDER_ITEMS_DELIVERED", "YANLIŞ ÜRÜN TESLİM EDİLDİ"},
    };
    auto result = std::make_unique<TSiparisResultSet<TCancelReason>>();
    for (const auto& [id, message] : kReasons)
        result->Results().push_back(std::make_unique<TCancelReason>(std::string(id), std::string(message)));
    return result;
}

}  // namespace od
