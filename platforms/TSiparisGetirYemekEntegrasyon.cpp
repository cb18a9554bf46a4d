/*
 * Connects the desk to Getir Yemek through a relay: it fetches and caches a token, lists orders
 * and cancellations, reads the product catalogue and cancel reasons, and sends order and
 * restaurant state changes. Every request goes through Send, which adds the relay key header to
 * the trimmed relay Url. Nearly every public method first calls GetToken, which also sets
 * RestaurantId from the process-wide TokenCache, and checks the result with TokenProblem;
 * OrderReceived is the one method that skips this. Orders are read strictly through MapOrder and
 * MapLine, so that one bad order is skipped with its member path while the others are kept. The
 * catalogue and cancel reasons use the looser Required* readers.
 */
#include "platforms/TSiparisGetirYemekEntegrasyon.h"

#include <charconv>
#include <chrono>

#include "platforms/OrderReading.h"
#include "settings/SettingKeys.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// Platform name used in error texts, in skipped-order texts via MapEachOrder, and passed to
// RelayHttpRequest and SettleAcceptance.
constexpr std::string_view kLabel = "Getir Yemek";
// GetToken reuses a cached token while fewer than this many whole minutes have passed since it was
// fetched.
constexpr auto kTokenLifetime = std::chrono::minutes(45);

// Not keyed by restaurant or test flag: one desk serves one restaurant.
struct TokenCache {
    // Empty means no token is held, either because none was fetched yet or because ResetTokenCache
    // ran; GetToken then asks the relay.
    std::string token;
    // The restaurant id from the same token reply; it is empty when the reply had none. GetToken
    // copies it into RestaurantId on every call.
    std::string restaurantId;
    // The clock's time when the token was stored; it is compared with Context().clock in GetToken.
    TimePoint fetchedAt{};
};
// Function-local static, so every TSiparisGetirYemekEntegrasyon object in the process shares one
// cache, which is created on first use.
LockedValue<TokenCache>& Cache() {
    static LockedValue<TokenCache> cache;
    return cache;
}

// Same rules as ScalarText: an object or list throws PlatformReplyError naming path. Otherwise the
// text goes through GetirJsonToTurkish.
std::string Repaired(const Json& v, std::string_view path) {
    return GetirJsonToTurkish(ScalarText(v, path));
}
// Required member variant: a missing member fails the order through OrderText before any
// conversion.
std::string RequiredRepaired(const Json& o, std::string_view name, std::string_view where) {
    return GetirJsonToTurkish(OrderText(o, name, where));
}

// The catalogue and the cancel reasons are read as they always were: any value as its text.
std::string CatalogueText(const Json& o, std::string_view name, std::string_view where) {
    // MapProducts calls this with the member object as o and "tr" as name. For "name": {"tr":
    // "Lahmacun"} it reads the "tr" member, using path at + ".name".
    return GetirJsonToTurkish(RequiredText(o, name, where));
}

// Accepts "true" or "false" in any letter case, or a number that fills the whole printed text,
// where non-zero means true. For example "TRUE" gives true, "0" gives false, "1x" and "yes" throw
// with the member path.
bool BoolOf(const Json& o, std::string_view name, std::string_view where) {
    const std::string printed = PrintedValue(OrderMember(o, name, where));
    std::string lower = printed;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") return true;
    if (lower == "false") return false;
    double number = 0;
    const auto [ptr, ec] = std::from_chars(printed.data(), printed.data() + printed.size(), number);
    // The check on ptr rejects trailing characters after the number, and the empty check rejects
    // an empty text.
    if (ec == std::errc{} && ptr == printed.data() + printed.size() && !printed.empty()) return number != 0;
    throw PlatformReplyError("\"" + MemberPath(where, name) +
                             "\" doğru/yanlış değil: " + ShownValue(printed));
}

// The text must parse as an XML date-time and then pass CheckedOrderTime's range check. A text
// that does not parse throws with path and the shown text.
TDateTime DateOf(const Json& v, std::string_view path, const IClock& clock) {
    const std::string text = ScalarText(v, path);
    if (auto d = ParseXmlDateTime(text)) return CheckedOrderTime(*d, path, text, clock);
    throw PlatformReplyError("\"" + std::string(path) + "\" tarih değil: " + ShownValue(text));
}

// The platform's payment method number; a text that is no number at all reads as 0 (the relay
// has sent method names there), but a number beyond int is a broken reply.
int PaymentMethodOf(const Json& o) {
    // paymentMethod must exist, and must be a scalar, even when it later reads as 0.
    const std::string text = OrderText(o, "paymentMethod", "");
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // An optional sign followed by digits only. "3" goes to OrderInt, so a value beyond int such
    // as "99999999999" still fails the order, while "3.0", "Nakit" or a bare "-" give 0.
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    return whole ? OrderInt(o, "paymentMethod", "") : 0;
}

// Fills one order line from products[index]. Any required member that is missing or malformed
// throws with a path such as "products[0].count", which fails the whole order.
void MapLine(const Json& element, std::size_t index, const std::string& where, TOrderProduct& line) {
    const Json& p = ObjectAt(element, where);
    line.id = OrderText(p, "id", where);
    line.ProductId = OrderText(p, "product", where);
    line.Name = RequiredRepaired(p, "name", where);
    // The note is optional. When it is set, it is also appended to the name, so "Pide" with note
    // "acısız" becomes "Pide ( acısız )".
    if (const Json* note = FindMember(p, "note"); IsSet(note)) {
        line.Note = Repaired(*note, MemberPath(where, "note"));
        line.Name += " ( " + line.Note + " )";
    }
    line.Price = OrderMoney(p, "priceWithOption", where);
    line.ListPrice = OrderMoney(p, "totalPriceWithOption", where);
    line.Quantity = OrderQuantity(p, "count", where);
    // The 1-based position of the line in the reply: products[0] gives 1.
    line.OrderIndex = static_cast<int>(index) + 1;
    const Json* options = FindMember(p, "options");
    // When options is absent or unset, the line has no options. When it is present it must be a
    // list, and each element must be an object with optionId, name and orderDetailId.
    if (!IsSet(options)) return;
    if (!options->is_array())
        throw PlatformReplyError("\"" + MemberPath(where, "options") + "\" bir liste değil");
    for (std::size_t k = 0; k < options->size(); ++k) {
        const std::string at = Where(MemberPath(where, "options"), k);
        const Json& o = ObjectAt((*options)[k], at);
        TOrderOption& option = line.AddOption();
        option.Id = OrderText(o, "optionId", at);
        option.Name = RequiredRepaired(o, "name", at);
        option.ProductOrderId = OrderText(o, "orderDetailId", at);
    }
}

// Reads one order element, which must be an object. Each member is read in turn, and the first
// failure throws, which MapEachOrder turns into a skip or a refusal of the whole reply.
std::unique_ptr<TOrder> MapOrder(const Json& element, const IClock& clock) {
    const Json& o = ObjectAt(element, "");
    auto order = std::make_unique<TOrder>(clock);
    order->PlatformType = kPlatformGetirYemek;
    // OrderId refuses an empty or null id, so every stored order has a platform id.
    order->Id = OrderId(o, "id", "");
    order->ConfirmationId = OrderText(o, "confirmationId", "");
    order->orderStatus = OrderInt(o, "status", "");
    order->MessageId = "0";
    order->DeliveryType = OrderText(o, "deliveryType", "");
    order->RestaurantName = OrderText(o, "restaurantId", "");
    order->OrderTotal = OrderMoney(o, "totalDiscountedPrice", "");
    order->ChangeInTotal = "0";
    // checkoutDate is required and becomes DeliveryTime after the range check against clock.
    order->DeliveryTime = DateOf(OrderMember(o, "checkoutDate", ""), "checkoutDate", clock);
    order->isScheduled = BoolOf(o, "isScheduled", "");
    order->doNotKnock = BoolOf(o, "doNotKnock", "");
    order->isEcoFriendly = BoolOf(o, "isEcoFriendly", "");
    // Defaults to DeliveryTime and is replaced only by a set scheduledDate, so it always holds a
    // range-checked time.
    order->scheduledDate = order->DeliveryTime;
    if (const Json* scheduled = FindMember(o, "scheduledDate"); IsSet(scheduled))
        order->scheduledDate = DateOf(*scheduled, "scheduledDate", clock);
    order->CustomerName = RequiredRepaired(o, "clientName", "");
    order->CustomerPhone = RequiredRepaired(o, "clientPhoneNumber", "");

    order->Address = RequiredRepaired(o, "address", "");
    // Parts appended to Address in this order, each after its separator. For example address
    // "Atatürk Cd.", aptNo 5 and floor 2 give "Atatürk Cd. No : 5 K : 2".
    static constexpr std::pair<std::string_view, std::string_view> kParts[] = {
        {"aptNo", " No : "}, {"floor", " K : "}, {"doorNo", " D : "}, {"district", " "}, {"city", " "}};
    for (const auto& [name, separator] : kParts) {
        const Json* part = FindMember(o, name);
        // The result is discarded. The call is there so a part that is an object or list fails the
        // order with its name, even when IsFilled would skip it.
        if (IsSet(part)) ScalarText(*part, name);
        if (IsFilled(part, true)) order->Address += std::string(separator) + Repaired(*part, name);
    }
    // district and city also go into Address above; these lines additionally store them alone in
    // Region and City.
    if (const Json* d = FindMember(o, "district"); IsFilled(d, true))
        order->Region = Repaired(*d, "district");
    if (const Json* c = FindMember(o, "city"); IsFilled(c, true)) order->City = Repaired(*c, "city");
    if (const Json* d = FindMember(o, "description"); IsFilled(d, true))
        order->AddressDescription = Repaired(*d, "description");

    order->PaymentNote = RequiredRepaired(o, "paymentMethodText", "");
    order->PaymentMethodId = PaymentMethodOf(o);
    // Both members are required; the result is clientNote, one space, then courierName.
    order->OrderNote = RequiredRepaired(o, "clientNote", "") + " " + RequiredRepaired(o, "courierName", "");

    // products must be a list. An empty list yields an order with no lines, and each element gets
    // a path such as "products[1]".
    const Json& products = OrderList(o, "products", "");
    for (std::size_t i = 0; i < products.size(); ++i)
        MapLine(products[i], i, Where("products", i), order->AddProduct());
    return order;
}

}  // namespace

// Reads relay address, relay key and restaurant secret from settings. Later calls depend on these
// values.
TSiparisGetirYemekEntegrasyon::TSiparisGetirYemekEntegrasyon(TClientContext context, bool ATest)
    : TSiparisEntegrasyon(std::move(context), ATest) {
    const SettingsStore& settings = Context().settings;
    Url = settings.Read(keys::kGetirRelayUrl);
    while (Url.ends_with('/')) Url.pop_back();
    // Every Send carries the relay key under this header name. The fetched token travels inside
    // request bodies instead.
    TokenType = "x-api-key";
    Token = settings.Read(keys::kGetirRelayKey);
    RestaurantSecretKey = settings.Read(keys::kGetirRestaurantSecretKey);
    tokenReplyMember_ = "token";
}

// A one-element list holding the shared cache's token. The element is empty when nothing was
// fetched or after ResetTokenCache.
std::vector<std::string> TSiparisGetirYemekEntegrasyon::HeldTokens() const {
    return {Cache().Get().token};
}

// Empties the shared cache for every object, so the next GetToken asks the relay again.
void TSiparisGetirYemekEntegrasyon::ResetTokenCache() {
    Cache().Set({});
}

std::optional<Json> TSiparisGetirYemekEntegrasyon::HttpRequest(
    const std::string& AUrl, const std::string& Data, const std::string& IslemTipi,
    const std::string& ATokenType, const std::string& AToken, std::string& ErrorMessage,
    std::string& ResponseStr, bool IsJsonRequest) {
    // All requests go through the relay helper with this platform's label.
    return RelayHttpRequest(kLabel, AUrl, Data, IslemTipi, ATokenType, AToken, ErrorMessage, ResponseStr,
                            IsJsonRequest);
}

std::string TSiparisGetirYemekEntegrasyon::JsonToTurkish(const std::string& Value) {
    return GetirJsonToTurkish(Value);
}

// Joins the trimmed Url with path and sends body as a JSON request under the relay key header.
std::optional<Json> TSiparisGetirYemekEntegrasyon::Send(const std::string& path, const std::string& method,
                                                        const std::string& body, std::string& ErrorMessage,
                                                        std::string& ResponseStr) {
    return HttpRequest(Url + path, body, method, TokenType, Token, ErrorMessage, ResponseStr, true);
}

// Returns the cached token if one is held and still young. Otherwise it POSTs to the relay with
// the test flag and the URL-encoded secret key. Callers pass the result to TokenProblem before
// using it as a token.
std::string TSiparisGetirYemekEntegrasyon::GetToken() {
    const TokenCache cache = Cache().Get();
    const TimePoint now = Context().clock.Now();
    if (!cache.token.empty() && WholeMinutesBetween(cache.fetchedAt, now) < kTokenLifetime) {
        // RestaurantId is per object while the cache is shared, so it must be set on a cache hit
        // as well.
        RestaurantId = cache.restaurantId;
        return cache.token;
    }
    std::string error, response;
    const auto reply = Send("/restaurants/GetToken?isTest=" + std::string(Test ? "true" : "false") +
                                "&restaurantSecretKey=" + UrlEncode(RestaurantSecretKey),
                            "POST", "", error, response);
    // A transport error comes back in place of a token, with the response masked, and nothing is
    // cached.
    if (!error.empty()) return "Hata : " + error + " Response : " + Masked(response);
    const Json* token = reply ? FindMember(*reply, "token") : nullptr;
    // A reply without "token" returns empty text and leaves the cache unchanged, so the next call
    // tries again.
    if (!token) return {};
    const Json* restaurant = FindMember(*reply, "restaurantId");
    TokenCache fresh{MemberText(*token), restaurant ? MemberText(*restaurant) : std::string(), now};
    Cache().Set(fresh);
    RestaurantId = fresh.restaurantId;
    return fresh.token;
}

OwnedList<TOrder> TSiparisGetirYemekEntegrasyon::MapOrders(const Json& reply, const IClock& clock,
                                                           std::vector<std::string>* skipped) {
    // A top-level value that is not a list refuses the whole reply. Failures inside single orders
    // are handled per element by MapEachOrder.
    if (!reply.is_array()) throw PlatformReplyError("sipariş yanıtı bir liste değil");
    return MapEachOrder(reply, kLabel, skipped, [&](const Json& o) { return MapOrder(o, clock); });
}

// Fetches the order list for RestaurantId. The restaurant id is sent as a JSON body on a GET
// request.
ResultPtr<TOrder> TSiparisGetirYemekEntegrasyon::GetOrders() {
    auto result = std::make_unique<TSiparisResultSet<TOrder>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        result->ErrorMessage = *problem;
        return result;
    }
    Json body = Json::object();
    body["restaurantId"] = RestaurantId;
    std::string error, response;
    const auto reply = Send("/restaurants/orders", "GET", WriteSpacedObject(body, ", "), error, response);
    if (!error.empty()) {
        Failed(*result, error, response);
        return result;
    }
    if (!reply) {
        // An empty body is the relay's "no orders"; anything else that is not JSON (an error
        // page, a list cut short) may hide orders and must reach the log.
        if (response.find_first_not_of(" \t\r\n") == std::string::npos) return result;
        // Masked before it is shortened: a cut would leave part of a secret unrecognised.
        Failed(*result,
               std::string(kLabel) +
                   " sipariş listesi okunamadı, yanıt JSON değil: " + ShownValue(Masked(response)),
               response);
        return result;
    }
    // Bad orders land in result->Skipped while readable orders are kept.
    result->Results() = MapOrders(*reply, Context().clock, &result->Skipped);
    // Skipped texts can quote reply values, so each one is masked before leaving this method.
    for (std::string& text : result->Skipped) text = Masked(text);
    return result;
}

// Lists orders cancelled since the given time, which is sent as milliseconds since the clock's
// epoch.
CancellationList TSiparisGetirYemekEntegrasyon::GetCancellations(TimePoint since) {
    CancellationList list;
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        list.ErrorMessage = *problem;
        return list;
    }
    Json body = Json::object();
    body["token"] = token;
    body["restaurantId"] = RestaurantId;
    body["since"] = std::chrono::duration_cast<std::chrono::milliseconds>(since.time_since_epoch()).count();
    std::string error, response;
    const auto reply =
        Send("/restaurants/CancelledOrders", "GET", WriteSpacedObject(body, ", "), error, response);
    if (!error.empty()) {
        // Masked here directly, where GetOrders hands error and response to Failed.
        list.ErrorMessage = Masked(error);
        list.Response = Masked(response);
        return list;
    }
    // An empty body is the relay's "none", as for the order list.
    if (!reply) {
        if (response.find_first_not_of(" \t\r\n") == std::string::npos) return list;
        list.ErrorMessage = std::string(kLabel) +
                            " iptal listesi okunamadı, yanıt JSON değil: " + ShownValue(Masked(response));
        list.Response = Masked(response);
        return list;
    }
    // A reply that is not a list throws PlatformReplyError out of this method; only an unparsable
    // body is turned into ErrorMessage.
    list.cancelled = MapCancelledOrders(*reply);
    return list;
}

// Looser than order reading. An entry whose id is unset, an object or a list is passed over. A
// cancelNote that is unset, an object or a list gives an empty reason rather than an error.
std::vector<PlatformCancellation> TSiparisGetirYemekEntegrasyon::MapCancelledOrders(const Json& reply) {
    if (!reply.is_array()) throw PlatformReplyError("iptal listesi bir liste değil");
    std::vector<PlatformCancellation> cancelled;
    for (const Json& order : reply) {
        const Json* id = FindMember(order, "id");
        // An entry without an id names no stored order; the others still count.
        if (!IsSet(id) || id->is_object() || id->is_array()) continue;
        const Json* note = FindMember(order, "cancelNote");
        std::string reason = IsSet(note) && !note->is_object() && !note->is_array()
                                 ? GetirJsonToTurkish(MemberText(*note))
                                 : std::string();
        cancelled.push_back({MemberText(*id), std::move(reason)});
    }
    return cancelled;
}

// Walks productCategories, then products, then optional optionCategories, then options. Paths grow
// to e.g. "productCategories[0].products[1].optionCategories[0].options[2]", and any missing
// required member or non-list throws for the whole catalogue.
OwnedList<TSiparisProduct> TSiparisGetirYemekEntegrasyon::MapProducts(const Json& reply) {
    OwnedList<TSiparisProduct> products;
    const Json& categories = RequiredMember(reply, "productCategories", "");
    if (!categories.is_array()) throw PlatformReplyError("\"productCategories\" bir liste değil");
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const std::string cat = Where("productCategories", c);
        const Json& list = RequiredMember(categories[c], "products", cat);
        if (!list.is_array()) throw PlatformReplyError("\"products\" bir liste değil (" + cat + ")");
        for (std::size_t p = 0; p < list.size(); ++p) {
            const Json& item = list[p];
            const std::string at = Where(cat + ".products", p);
            // The product id fills both id arguments of TSiparisProduct.
            const std::string id = RequiredText(item, "id", at);
            auto product = std::make_unique<TSiparisProduct>(
                id, CatalogueText(RequiredMember(item, "name", at), "tr", at + ".name"),
                CatalogueText(RequiredMember(item, "description", at), "tr", at + ".description"), id,
                RealOf(RequiredMember(item, "price", at)));
            // optionCategories is optional. Inside it, a group without options is passed over, but
            // options that are present must form a list.
            if (const Json* groups = FindMember(item, "optionCategories"); IsSet(groups)) {
                if (!groups->is_array())
                    throw PlatformReplyError("\"optionCategories\" bir liste değil (" + at + ")");
                for (std::size_t g = 0; g < groups->size(); ++g) {
                    const Json* options = FindMember((*groups)[g], "options");
                    if (!IsSet(options)) continue;
                    const std::string og = Where(at + ".optionCategories", g);
                    if (!options->is_array())
                        throw PlatformReplyError("\"options\" bir liste değil (" + og + ")");
                    for (std::size_t k = 0; k < options->size(); ++k) {
                        const Json& o = (*options)[k];
                        const std::string oat = Where(og + ".options", k);
                        product->Options().push_back(std::make_unique<TSiparisOption>(
                            RequiredText(o, "id", oat),
                            CatalogueText(RequiredMember(o, "name", oat), "tr", oat + ".name"),
                            RealOf(RequiredMember(o, "price", oat))));
                    }
                }
            }
            products.push_back(std::move(product));
        }
    }
    return products;
}

// Unlike the order and cancellation lists, a reply that is not JSON, including an empty body,
// throws here with the masked response.
ResultPtr<TSiparisProduct> TSiparisGetirYemekEntegrasyon::GetProducts() {
    auto result = std::make_unique<TSiparisResultSet<TSiparisProduct>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        result->ErrorMessage = *problem;
        return result;
    }
    Json body = Json::object();
    body["isTest"] = Test;
    body["token"] = token;
    std::string error, response;
    const auto reply = Send("/restaurants/products", "GET", WriteSpacedObject(body, ", "), error, response);
    if (!error.empty()) {
        Failed(*result, error, response);
        return result;
    }
    if (!reply) throw PlatformReplyError(Masked("Getir Yemek ürün listesi okunamadı: " + response));
    result->Results() = MapProducts(*reply);
    return result;
}

// All six members are always written; calls other than a cancel pass empty cancel fields.
Json TSiparisGetirYemekEntegrasyon::OrderStateBody(const std::string& token, const std::string& orderId,
                                                   std::string_view action, const std::string& cancelReasonId,
                                                   const std::string& cancelNote) const {
    Json body = Json::object();
    body["isTest"] = Test;
    body["token"] = token;
    body["orderId"] = orderId;
    body["orderAction"] = action;
    body["cancelReasonId"] = cancelReasonId;
    body["cancelNote"] = cancelNote;
    return body;
}

// A scheduled order is confirmed with "verify_scheduled", any other with "verify".
// GetirAcceptanceAnswer judges the result from the HTTP status read right after Send, together
// with the response.
ResultPtr<std::string> TSiparisGetirYemekEntegrasyon::AcceptOrder(const std::string& Id, const std::string&,
                                                                  bool IsScheduled) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        // Without a usable token, the answer is Unknown with status 0 and the token problem as
        // text.
        SettleAcceptance(*result, AcceptanceAnswer::Unknown, kLabel, 0, *problem, {});
        return result;
    }
    const std::string_view action = IsScheduled ? "verify_scheduled" : "verify";
    std::string error, response;
    Send("/restaurants/OrderStatus", "PATCH", PrintedValue(OrderStateBody(token, Id, action, "", "")), error,
         response);
    // Read immediately after Send, so it belongs to this request.
    const int status = LastReplyStatus();
    SettleAcceptance(*result, GetirAcceptanceAnswer(status, response, IsScheduled), kLabel, status, error,
                     response);
    return result;
}

// Sends only the order id, with no token fetch, and judges the reply as a non-scheduled
// acceptance.
ResultPtr<std::string> TSiparisGetirYemekEntegrasyon::OrderReceived(const std::string& Id) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    Json body = Json::object();
    body["orderId"] = Id;
    std::string error, response;
    Send("/restaurants/OrderReceived", "PATCH", WriteSpacedObject(body, ", "), error, response);
    const int status = LastReplyStatus();
    SettleAcceptance(*result, GetirAcceptanceAnswer(status, response, false), kLabel, status, error,
                     response);
    return result;
}

// Maps the desk state to a relay action and records the state through the base ChangeStatus only
// after the relay accepted it.
ResultPtr<std::string> TSiparisGetirYemekEntegrasyon::ChangeStatus(
    int PlatformType, const std::string& Id, const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
    const std::string& DeliveryType, const std::string& KuryeAdi, const std::string& IptalId,
    const std::string& IptalNedeni, const std::string& PosFisID) {
    // Deferred so each branch decides whether the state is recorded.
    auto recordState = [&] {
        TSiparisEntegrasyon::ChangeStatus(PlatformType, Id, OrderToken, ASiparisDurumu, DeliveryType,
                                          KuryeAdi, IptalId, IptalNedeni, PosFisID);
    };
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        result->ErrorMessage = *problem;
        return result;
    }
    std::string_view action;
    std::string cancelReasonId, cancelNote;
    switch (ASiparisDurumu) {
        case TSiparisDurumu::stHazirlaniyor: {
            // Preparing means accepting: the state is recorded only when AcceptOrder left no
            // error.
            result = AcceptOrder(Id, "", false);
            if (result->ErrorMessage.empty()) recordState();
            return result;
        }
        case TSiparisDurumu::stYolaCikti:
            // Delivery type "1" is handed over; any other type is marked as prepared.
            action = DeliveryType == "1" ? "handover" : "prepare";
            break;
        case TSiparisDurumu::stTeslimEdildi:
            action = "deliver";
            break;
        case TSiparisDurumu::stIptalEdildi:
            action = "cancel";
            cancelReasonId = IptalId;
            cancelNote = IptalNedeni;
            break;
        default:
            // States with no relay action are recorded at once, with an empty result.
            recordState();
            return result;
    }
    const Json body = OrderStateBody(token, Id, action, cancelReasonId, cancelNote);
    std::string error, response;
    // With courier name "NOTSEND" nothing is sent, error stays empty, and the state is recorded
    // with "OK".
    if (KuryeAdi != "NOTSEND") Send("/restaurants/OrderStatus", "PATCH", PrintedValue(body), error, response);
    if (error.empty()) {
        result->Results().push_back("OK");
        recordState();
        return result;
    }
    std::string lower = error;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matched without regard to letter case, so "Already delivered" also counts. The result reads
    // OK, but recordState is not called.
    if (lower.find("already") != std::string::npos) {
        // The relay has this state already; the row keeps what it had.
        result->Results().push_back("OK");
        return result;
    }
    // An error containing "BadRequest" is replaced by a fixed ask-to-retry text; any other error
    // is passed on as it is.
    Failed(*result,
           error.find("BadRequest") != std::string::npos ? "Lütfen Bir Süre Sonra Tekrar Deneyin" : error,
           response);
    return result;
}

// Returns "OK", the relay error, or the token problem text.
std::string TSiparisGetirYemekEntegrasyon::ChangeRestaurantStatus(bool isOpen) {
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) return *problem;
    Json body = Json::object();
    body["isTest"] = Test;
    body["token"] = token;
    body["isOpen"] = isOpen;
    std::string error, response;
    Send("/restaurants/RestaurantStatus", "PATCH", PrintedValue(body), error, response);
    return error.empty() ? "OK" : error;
}

// Fetches cancel reasons for one order. A reply without reasons, or an unparsable reply, gives an
// empty result with no error.
ResultPtr<TCancelReason> TSiparisGetirYemekEntegrasyon::CancelReasons(const std::string& Id) {
    auto result = std::make_unique<TSiparisResultSet<TCancelReason>>();
    const std::string token = GetToken();
    if (auto problem = TokenProblem(token)) {
        result->ErrorMessage = *problem;
        return result;
    }
    Json body = Json::object();
    body["isTest"] = Test;
    body["token"] = token;
    body["foodOrderId"] = Id;
    std::string error, response;
    const auto reply =
        Send("/restaurants/CancelReasons", "GET", WriteSpacedObject(body, ",  "), error, response);
    if (!error.empty()) {
        Failed(*result, error, response);
        return result;
    }
    const Json* reasons = reply ? FindMember(*reply, "reasons") : nullptr;
    if (!IsSet(reasons)) return result;
    // reasons must be a list when present. Each element's id and message are read with
    // RequiredText, so a missing one throws with a path like "reasons[2]".
    if (!reasons->is_array()) throw PlatformReplyError("\"reasons\" bir liste değil");
    for (std::size_t i = 0; i < reasons->size(); ++i) {
        const Json& r = (*reasons)[i];
        const std::string at = Where("reasons", i);
        result->Results().push_back(
            std::make_unique<TCancelReason>(CatalogueText(r, "id", at), CatalogueText(r, "message", at)));
    }
    return result;
}

}  // namespace od
