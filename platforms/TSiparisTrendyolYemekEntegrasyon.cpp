/*
 * Speaks to Trendyol Yemek's supplier API directly: it reads packages with the Created status as
 * orders, reads cancelled or unsupplied packages, reads the catalogue, and reports acceptance,
 * shipping, delivery, cancellation and the restaurant's open state. The constructor builds Url
 * once from the base address and supplier id. Send appends each path to Url, and RestaurantId
 * serves as the store id of every package query. GetOrders and GetCancellations share
 * ReadPackagePages, which walks the pages and hands each to a callback; GetOrders maps a page
 * through MapPackages, MapPackage and MapLine, whose modifier helpers recurse through nested
 * choices. ChangeStatus routes each desk state to its request, and a cancellation first reads the
 * package's item ids through ReadPackageItemIds.
 */
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"

#include <cctype>
#include <charconv>
#include <functional>

#include "integration/OrderTexts.h"
#include "platforms/OrderReading.h"
#include "settings/PreparationMinutes.h"
#include "settings/SettingKeys.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// Prefixes the error texts built here and is passed to DirectHttpRequest and MapEachOrder as the
// platform's name.
constexpr std::string_view kLabel = "Trendyol Yemek";
// The POS keeps an order's promotion text in a column of 50 characters.
constexpr std::size_t kPromoCodeChars = 50;

// Every text shown to staff passes through TrendyolJsonToTurkish, the same conversion
// JsonToTurkish exposes.
std::string Repaired(const Json& v) {
    return TrendyolJsonToTurkish(MemberText(v));
}
// The catalogue is read as it always was: any value as its text.
std::string CatalogueText(const Json& o, std::string_view name, std::string_view where) {
    return Repaired(RequiredMember(o, name, where));
}
std::string RequiredRepaired(const Json& o, std::string_view name, std::string_view where) {
    return TrendyolJsonToTurkish(OrderText(o, name, where));
}
// An optional text of an order: filled (not null, not empty) and not an object or a list.
const Json* FilledText(const Json& o, std::string_view name, std::string_view where) {
    const Json* v = FindMember(o, name);
    if (!IsSet(v)) return nullptr;
    // The value ScalarText returns is unused; the call is kept for its check of the member's kind.
    ScalarText(*v, MemberPath(where, name));
    // IsFilled then drops an empty text, so an empty string reads the same as an absent member.
    return IsFilled(v, false) ? v : nullptr;
}
// An optional list: absent or null reads as none; anything but a list is a broken reply.
const Json* OptionalList(const Json& o, std::string_view name, std::string_view where) {
    const Json* v = FindMember(o, name);
    if (!IsSet(v)) return nullptr;
    if (!v->is_array()) throw PlatformReplyError("\"" + MemberPath(where, name) + "\" bir liste değil");
    return v;
}

// Used for the catalogue and package-item reads; unlike OptionalList, an absent member is an error
// here, and the message names the member and its place separately.
const Json& RequiredArray(const Json& o, std::string_view name, std::string_view where) {
    const Json& v = RequiredMember(o, name, where);
    if (!v.is_array())
        throw PlatformReplyError("\"" + std::string(name) + "\" bir liste değil (" + std::string(where) +
                                 ")");
    return v;
}

// The platform's package state as a desk state; comparisons are exact.
TSiparisDurumu StateOfPackage(const std::string& status) {
    // Any status not listed, including Cancelled, UnSupplied or an unknown or misspelt word, falls
    // through to stIptalEdildi; Invoiced and Shipped both read as on the way.
    if (status == "Created") return TSiparisDurumu::stBekliyor;
    if (status == "Picking") return TSiparisDurumu::stHazirlaniyor;
    if (status == "Invoiced" || status == "Shipped") return TSiparisDurumu::stYolaCikti;
    if (status == "Delivered") return TSiparisDurumu::stTeslimEdildi;
    return TSiparisDurumu::stIptalEdildi;
}

// An item the platform took off the package: it is neither made, nor paid, nor cancelled again.
bool IsCancelledItem(const Json& item) {
    const Json* flag = FindMember(item, "isCancelled");
    if (!IsSet(flag)) return false;
    // The flag is compared as lower-cased text, so true, True and TRUE cancel the unit; an absent
    // or null flag or any other value keeps it.
    std::string text = MemberText(*flag);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

// The platform's share of a promotion or coupon ("trendyol"; older replies say "platform").
Currency PlatformShare(const Json& amount, std::string_view where) {
    // The name trendyol is tried before platform, so when both are set only the first counts; with
    // neither, a zero Currency comes back, which AddDiscount then drops.
    for (const char* name : {"trendyol", "platform"})
        if (const Json* share = FindMember(amount, name); IsSet(share))
            return OrderMoney(amount, name, where);
    return {};
}

// What a promotion or coupon is called in the reply, or the given word.
std::string DiscountName(const Json& o, std::string_view where, const char* otherwise) {
    // An empty or null description falls back to the given word, because FilledText treats both as
    // absent.
    if (const Json* d = FilledText(o, "description", where)) return Repaired(*d);
    return otherwise;
}

// Discounts merge by exact name: two units each giving 5 under "Platform indirimi" leave one entry
// of 10, and a zero amount adds no entry.
void AddDiscount(std::vector<OrderDiscount>& discounts, std::string name, Currency amount) {
    if (amount == Currency()) return;
    for (OrderDiscount& d : discounts)
        if (d.name == name) {
            d.amount += amount;
            return;
        }
    discounts.push_back({std::move(name), amount});
}

// " ( r1, r2 olmasın ) " for the removed ingredients of a line or a modifier.
std::string RemovedSuffix(const Json& o, const std::string& where) {
    const Json* removed = OptionalList(o, "removedIngredients", where);
    // An empty list gives no suffix, which also keeps pop_back below from running on an empty
    // string.
    if (!removed || removed->empty()) return {};
    std::string names;
    for (std::size_t r = 0; r < removed->size(); ++r) {
        const std::string at = Where(MemberPath(where, "removedIngredients"), r);
        names += " " + RequiredRepaired(ObjectAt((*removed)[r], at), "name", at) + ",";
    }
    // Drops the comma after the last name: Soğan and Biber build " Soğan, Biber," and become "
    // Soğan, Biber" before the brackets are added.
    names.pop_back();
    return " ( " + names + " olmasın ) ";
}

// Declared ahead because ModifierText and ModifiersSuffix call each other, one call per level of
// nesting in the reply.
std::string ModifiersSuffix(const Json& o, const std::string& where, TOrderProduct& line);

// One chosen modifier product as the line's name holds it: its name, its own choices nested in
// brackets and what it must be made without; its extra ingredients become options of the line
// named after it, so the kitchen sees which product they belong to.
std::string ModifierText(const Json& m, const std::string& at, TOrderProduct& line) {
    const std::string name = RequiredRepaired(m, "name", at);
    // Nested modifiers come before the removed ingredients, and both are read before this
    // modifier's extras are added, so options of deeper modifiers land on the line first.
    std::string text = name + ModifiersSuffix(m, at, line) + RemovedSuffix(m, at);
    if (const Json* extras = OptionalList(m, "extraIngredients", at)) {
        for (std::size_t e = 0; e < extras->size(); ++e) {
            const std::string eat = Where(MemberPath(at, "extraIngredients"), e);
            const Json& extra = ObjectAt((*extras)[e], eat);
            TOrderOption& option = line.AddOption();
            option.Id = OrderText(extra, "id", eat);
            // Example: an extra Cheddar under the modifier Patates becomes the option "Patates:
            // Cheddar"; at any depth, every option hangs on the top-level line.
            option.Name = name + ": " + RequiredRepaired(extra, "name", eat);
            option.ProductOrderId = line.id;
        }
    }
    return text;
}

// " (m1 - m2 )": the modifiers of a line or of a modifier, at every level the reply nests them.
std::string ModifiersSuffix(const Json& o, const std::string& where, TOrderProduct& line) {
    const Json* modifiers = OptionalList(o, "modifierProducts", where);
    if (!modifiers || modifiers->empty()) return {};
    std::string text = " (";
    for (std::size_t m = 0; m < modifiers->size(); ++m) {
        const std::string at = Where(MemberPath(where, "modifierProducts"), m);
        // Example: two modifiers A and B give " (A - B )"; a choice C nested inside A gives " (A
        // (C ) - B )".
        if (m > 0) text += " - ";
        text += ModifierText(ObjectAt((*modifiers)[m], at), at, line);
    }
    return text + " )";
}

void MapLine(const Json& element, const std::string& where, TOrder& order,
             std::vector<OrderDiscount>& discounts) {
    const Json& l = ObjectAt(element, where);
    // One element of "items" per unit; a unit the platform cancelled counts nowhere, and a line
    // whose every unit it cancelled is not made at all.
    const Json* items = OptionalList(l, "items", where);
    // kept holds the indexes of the units still to be made; it stays empty when there is no items
    // list.
    std::vector<std::size_t> kept;
    if (items)
        for (std::size_t i = 0; i < items->size(); ++i) {
            const std::string item = Where(MemberPath(where, "items"), i);
            if (!IsCancelledItem(ObjectAt((*items)[i], item))) kept.push_back(i);
        }
    // A missing or empty items list still yields a line of quantity one; only a non-empty list
    // with every unit cancelled adds nothing.
    if (items && !items->empty() && kept.empty()) return;

    TOrderProduct& line = order.AddProduct();
    // The product id doubles as the line id, so every option's ProductOrderId below is the product
    // id too.
    line.id = OrderText(l, "productId", where);
    line.ProductId = line.id;
    line.Name = RequiredRepaired(l, "name", where);
    line.Price = OrderMoney(l, "unitSellingPrice", where);
    line.ListPrice = line.Price;
    line.Quantity = 1;
    // Counted after AddProduct, so the first line gets 1 and the second gets 2.
    line.OrderIndex = static_cast<int>(order.ProductList.size());

    if (!kept.empty()) {
        const auto n = static_cast<double>(kept.size());
        // The count is checked against kMaxQuantity before the price is multiplied by it.
        if (n > kMaxQuantity)
            throw PlatformReplyError("\"" + MemberPath(where, "items") +
                                     "\" geçersiz miktar: " + std::to_string(kept.size()));
        line.Quantity = n;
        // The unit price times the kept units: 45.50 with three units, one of them cancelled,
        // gives quantity 2 and price 91.00, and the promotions below come off this total.
        line.Price = MoneyTimes(line.Price, n, MemberPath(where, "unitSellingPrice"));
        line.ListPrice = line.Price;
        // Only kept units are read, so the promotions and coupons of a cancelled unit count
        // nowhere.
        for (const std::size_t i : kept) {
            const std::string item = Where(MemberPath(where, "items"), i);
            const Json& unit = ObjectAt((*items)[i], item);
            if (const Json* promotions = OptionalList(unit, "promotions", item)) {
                for (std::size_t p = 0; p < promotions->size(); ++p) {
                    const std::string at = Where(MemberPath(item, "promotions"), p);
                    const std::string amountAt = MemberPath(at, "amount");
                    const Json& promotion = ObjectAt((*promotions)[p], at);
                    const Json& amount = ObjectAt(OrderMember(promotion, "amount", at), amountAt);
                    // The seller's share comes off the line and what the restaurant is paid; the
                    // platform's share is a discount the line does not show.
                    const Currency seller = OrderMoney(amount, "seller", amountAt);
                    const std::string sellerAt = MemberPath(amountAt, "seller");
                    // Each unit's seller share is subtracted once: two units each with seller 10
                    // take 20 off the line and 20 off OrderTotal, which MapPackage set from
                    // totalPrice before reading the lines.
                    line.Price = MoneySum(line.Price, -seller, sellerAt);
                    line.ListPrice = MoneySum(line.ListPrice, -seller, sellerAt);
                    order.OrderTotal = MoneySum(order.OrderTotal, -seller, sellerAt);
                    AddDiscount(discounts, DiscountName(promotion, at, "Platform indirimi"),
                                PlatformShare(amount, amountAt));
                }
            }
            // A coupon comes off what the customer pays, whoever funds it.
            if (const Json* coupon = FindMember(unit, "coupon"); IsSet(coupon)) {
                const std::string at = MemberPath(item, "coupon");
                const std::string amountAt = MemberPath(at, "amount");
                const Json& amount = ObjectAt(OrderMember(ObjectAt(*coupon, at), "amount", at), amountAt);
                // A stated total wins; otherwise the seller and platform shares are added, so
                // seller 5 and trendyol 10 give 15. The coupon only enters the discount list;
                // unlike a promotion, it changes neither Price nor OrderTotal.
                const Currency total = IsSet(FindMember(amount, "total"))
                                           ? OrderMoney(amount, "total", amountAt)
                                           : MoneySum(OrderMoney(amount, "seller", amountAt),
                                                      PlatformShare(amount, amountAt), amountAt);
                AddDiscount(discounts, DiscountName(*coupon, at, "Kupon"), total);
            }
        }
    }

    // Modifiers are appended after the promotions are applied and before the line's own removed
    // ingredients and extras, so the name reads product, choices, then what to leave out.
    line.Name += ModifiersSuffix(l, where, line);
    line.Name += RemovedSuffix(l, where);
    // The line's own extras keep their plain names, without the prefix ModifierText gives a
    // modifier's extras.
    if (const Json* extras = OptionalList(l, "extraIngredients", where)) {
        for (std::size_t e = 0; e < extras->size(); ++e) {
            const std::string at = Where(MemberPath(where, "extraIngredients"), e);
            const Json& extra = ObjectAt((*extras)[e], at);
            TOrderOption& option = line.AddOption();
            option.Id = OrderText(extra, "id", at);
            option.Name = RequiredRepaired(extra, "name", at);
            option.ProductOrderId = line.id;
        }
    }
}

std::unique_ptr<TOrder> MapPackage(const Json& element, const IClock& clock) {
    // Package members are read with an empty place, so error texts name them from the top of the
    // package.
    const Json& p = ObjectAt(element, "");
    auto order = std::make_unique<TOrder>(clock);
    order->PlatformType = kPlatformTrendyolYemek;
    order->Id = OrderId(p, "id", "");
    order->ConfirmationId = OrderText(p, "orderCode", "");
    // Packages of one customer order share it: a split package is found by it.
    if (const Json* number = FilledText(p, "orderNumber", "")) order->OrderNumber = MemberText(*number);
    // The desk state is stored as its ordinal.
    order->orderStatus = Ordinal(StateOfPackage(OrderText(p, "packageStatus", "")));
    order->MessageId = "0";
    order->DeliveryType = OrderText(p, "deliveryType", "");
    order->RestaurantName = OrderText(p, "storeId", "");
    order->OrderTotal = OrderMoney(p, "totalPrice", "");
    order->ChangeInTotal = "0";

    const std::string created = OrderText(p, "packageCreationDate", "");
    // The creation date is a count of milliseconds held as text and must parse whole;
    // 1700000000123 becomes 1700000000 seconds, then 19675.9259… days, before kUnixEpochDays is
    // added.
    const auto ms = ParseInteger(created);
    if (!ms) throw PlatformReplyError("\"packageCreationDate\" tamsayı değil: " + ShownValue(created));
    // Whole seconds since 1970 in UTC; the milliseconds are dropped.
    order->DeliveryTime = CheckedOrderTime(static_cast<double>(*ms / 1000) / 86400.0 + kUnixEpochDays,
                                           "packageCreationDate", created, clock);
    // The creation time also serves as scheduledDate; no separate delivery time is read.
    order->scheduledDate = order->DeliveryTime;

    const Json& customer = ObjectAt(OrderMember(p, "customer", ""), "customer");
    // Both names are required and are joined with one space.
    order->CustomerName = RequiredRepaired(customer, "firstName", "customer") + " " +
                          RequiredRepaired(customer, "lastName", "customer");

    // address is optional; when it is present, address1 is required and the other parts are
    // appended only when filled.
    if (const Json* found = FindMember(p, "address"); IsSet(found)) {
        const Json& address = ObjectAt(*found, "address");
        if (const Json* phone = FilledText(address, "phone", "address"))
            order->CustomerPhone = MemberText(*phone);
        order->Address = RequiredRepaired(address, "address1", "address");
        static constexpr std::pair<std::string_view, std::string_view> kParts[] = {
            {"address2", " "},  {"neighborhood", " "},   {"apartmentNumber", " No : "},
            {"floor", " K : "}, {"doorNumber", " D : "}, {"district", " "}};
        // Example: neighborhood X, apartmentNumber 12 and floor 3 append " X No : 12 K : 3", in
        // the order of kParts rather than the order of the reply.
        for (const auto& [name, separator] : kParts)
            if (const Json* part = FilledText(address, name, "address"))
                order->Address += std::string(separator) + Repaired(*part);
        if (const Json* d = FilledText(address, "addressDescription", "address"))
            order->Address += " (" + Repaired(*d) + ")";
    }
    if (const Json* found = FindMember(p, "payment"); IsSet(found)) {
        const Json& payment = ObjectAt(*found, "payment");
        // How the courier collects: at the door by what, or a meal card paid online.
        std::string atDoor, mealCard;
        if (const Json* d = FindMember(payment, "onDelivery"); IsSet(d))
            if (const Json* kind =
                    FilledText(ObjectAt(*d, "payment.onDelivery"), "paymentType", "payment.onDelivery"))
                atDoor = Repaired(*kind);
        if (const Json* m = FindMember(payment, "mealCard"); IsSet(m))
            if (const Json* kind =
                    FilledText(ObjectAt(*m, "payment.mealCard"), "cardSourceType", "payment.mealCard"))
                mealCard = Repaired(*kind);
        // paymentType is required once payment is present; the at-door kind and the meal-card
        // source stay empty when absent and reach TrendyolPaymentText as they are.
        order->PaymentNote =
            TrendyolPaymentText(RequiredRepaired(payment, "paymentType", "payment"), atDoor, mealCard);
    }
    // Unlike the address and payment parts, customerNote is read as a required member.
    order->OrderNote = RequiredRepaired(p, "customerNote", "");

    const Json& lines = OrderList(p, "lines", "");
    std::vector<OrderDiscount> discounts;
    // discounts gathers entries across all lines and is formatted once, so equal names from
    // different lines merge.
    for (std::size_t i = 0; i < lines.size(); ++i) MapLine(lines[i], Where("lines", i), *order, discounts);
    order->PromoCode = FormatDiscounts(discounts, kPromoCodeChars);
    return order;
}

// Used only to compare the courier name with TRENDYOL whatever its letter case.
std::string AsciiUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Reads the ids, key, secret and user agent once; Url ends with the URL-encoded supplier id, and
// every Send path is appended to it.
TSiparisTrendyolYemekEntegrasyon::TSiparisTrendyolYemekEntegrasyon(TClientContext context, bool ATest)
    : TSiparisEntegrasyon(std::move(context), ATest) {
    const SettingsStore& settings = Context().settings;
    RestaurantId = settings.Read(keys::kTrendyolRestaurantId);
    SupplierId = settings.Read(keys::kTrendyolSupplierId);
    UserName = settings.Read(keys::kTrendyolApiKey);
    PassWord = settings.Read(keys::kTrendyolApiSecret);
    std::string base = settings.Read(keys::kTrendyolApiUrl);
    while (base.ends_with('/')) base.pop_back();
    Url = base + "/mealgw/suppliers/" + UrlEncode(SupplierId);
    userAgent_ = settings.Read(keys::kTrendyolUserAgent);
}

std::optional<Json> TSiparisTrendyolYemekEntegrasyon::HttpRequest(
    const std::string& AUrl, const std::string& Data, const std::string& IslemTipi, const std::string&,
    const std::string&, std::string& ErrorMessage, std::string& ResponseStr, bool) {
    // The token arguments and IsJsonRequest are not forwarded; each request carries the configured
    // user agent and kLabel.
    return DirectHttpRequest(kLabel, AUrl, Data, IslemTipi, userAgent_, ErrorMessage, ResponseStr);
}

std::string TSiparisTrendyolYemekEntegrasyon::JsonToTurkish(const std::string& Value) {
    return TrendyolJsonToTurkish(Value);
}

std::optional<Json> TSiparisTrendyolYemekEntegrasyon::Send(const std::string& path, const std::string& method,
                                                           const std::string& body, std::string& ErrorMessage,
                                                           std::string& ResponseStr) {
    // Every request goes through the virtual HttpRequest, so an override of it also changes what
    // Send does.
    return HttpRequest(Url + path, body, method, TokenType, Token, ErrorMessage, ResponseStr, true);
}

OwnedList<TOrder> TSiparisTrendyolYemekEntegrasyon::MapPackages(const Json& page, const IClock& clock,
                                                                std::vector<std::string>* skipped) {
    // A page without content, or with null content, maps to no orders; a page that is not an
    // object, or content that is not a list, throws for the whole page, while each package goes to
    // MapEachOrder together with skipped.
    if (!page.is_object()) throw PlatformReplyError("paket sayfası bir JSON nesnesi değil");
    const Json* content = FindMember(page, "content");
    if (!IsSet(content)) return {};
    if (!content->is_array()) throw PlatformReplyError("\"content\" bir liste değil");
    return MapEachOrder(*content, kLabel, skipped, [&](const Json& p) { return MapPackage(p, clock); });
}

std::string TSiparisTrendyolYemekEntegrasyon::ReadPackagePages(
    const std::string& query, const std::function<void(const Json& page, const std::string& text)>& each,
    std::string& response) {
    // Pages are numbered from 0 with fifty packages each, and are read until a page's content is
    // absent, null or an empty list.
    for (int page = 0;; ++page) {
        // Once kMaxOrderPages pages have been read and more are still coming, the packages already
        // handed to each stay handed, but an error text is returned and response is cleared.
        if (page >= kMaxOrderPages) {
            response.clear();
            return std::string(kLabel) + "  [ErrorMessage : Sipariş listesi " +
                   std::to_string(kMaxOrderPages) + " sayfada bitmedi, okuma durduruldu]";
        }
        std::string error;
        const auto reply = Send("/packages?storeId=" + UrlEncode(RestaurantId) + query +
                                    "&page=" + std::to_string(page) + "&size=50",
                                "GET", "", error, response);
        // A transport error stops the loop and is returned as text; earlier pages have already
        // been passed to each.
        if (!error.empty()) return error;
        // A body that is not JSON is reported as an exception, not as an error text, with the body
        // masked into its message.
        if (!reply) throw PlatformReplyError(Masked("Trendyol Yemek sipariş sayfası okunamadı: " + response));
        const Json* content = FindMember(*reply, "content");
        if (!IsSet(content) || (content->is_array() && content->empty())) return {};
        each(*reply, response);
    }
}

ResultPtr<TOrder> TSiparisTrendyolYemekEntegrasyon::GetOrders() {
    auto result = std::make_unique<TSiparisResultSet<TOrder>>();
    std::string response;
    const std::string error = ReadPackagePages(
        "&packageStatuses=Created",
        [&](const Json& page, const std::string& text) {
            WriteTraceFile(kTrendyolOrdersTrace, text);
            // Only the texts this page added are masked; earlier pages' entries were masked when
            // those pages were read, so none is masked twice.
            const std::size_t skippedBefore = result->Skipped.size();
            for (auto& order : MapPackages(page, Context().clock, &result->Skipped))
                result->Results().push_back(std::move(order));
            for (std::size_t i = skippedBefore; i < result->Skipped.size(); ++i)
                result->Skipped[i] = Masked(result->Skipped[i]);
        },
        response);
    // An error is recorded through Failed together with the last page's response.
    if (!error.empty()) Failed(*result, error, response);
    return result;
}

std::string TSiparisTrendyolYemekEntegrasyon::CancelReasonText(const Json& package) {
    // The platform's own reasons besides the six a restaurant may send.
    static const std::pair<long long, const char*> kPlatformReasons[] = {
        {69, "Sistem tarafından sahtecilik şüphesi"},
        {601, "Adres yanlış"},
        {602, "Müşteri adreste değil"},
        {603, "Sahtecilik şüphesi"},
        {604, "Müşteri iptal talep etti"},
        {605, "Sipariş gecikti, müşteri istemiyor"},
        {621, "Tedarik problemi"},
        {622, "Mağaza kapalı"},
        {623, "Mağaza siparişi hazırlayamıyor"},
        {624, "Yüksek yoğunluk / Kurye yok"},
        {626, "Alan Dışı"},
        {627, "Sipariş karışıklığı"},
    };
    const Json* id = FindMember(package, "cancelReasonId");
    // A package without cancelReasonId gives an empty reason.
    if (!IsSet(id)) return {};
    const std::string text = MemberText(*id);
    long long value = 0;
    // from_chars must consume the whole text: "621" maps to its table text, while "621 " or "abc"
    // falls to the generic text with the raw value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size())
        for (const auto& [known, reason] : kPlatformReasons)
            if (known == value) return reason;
    // Example: 999 gives "Platform iptal etti (neden 999)".
    return "Platform iptal etti (neden " + text + ")";
}

CancellationList TSiparisTrendyolYemekEntegrasyon::GetCancellations(TimePoint since) {
    CancellationList list;
    // since becomes milliseconds since its clock's epoch, the same unit packageCreationDate uses.
    const auto sinceMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(since.time_since_epoch()).count();
    std::string response;
    const std::string error = ReadPackagePages(
        "&packageStatuses=Cancelled,UnSupplied&startDate=" + std::to_string(sinceMs),
        [&](const Json& page, const std::string&) {
            const Json* content = FindMember(page, "content");
            // content is set here, because ReadPackagePages calls this only after finding it set
            // and not an empty list.
            if (!content->is_array()) throw PlatformReplyError("\"content\" bir liste değil");
            for (const Json& package : *content) {
                const Json* id = FindMember(package, "id");
                // A package without an id names no stored order; the rest of the page still counts.
                if (!IsSet(id) || id->is_object() || id->is_array()) continue;
                // Each remaining package yields its id as text and the reason from
                // CancelReasonText, which may be empty.
                list.cancelled.push_back({MemberText(*id), CancelReasonText(package)});
            }
        },
        response);
    // Packages gathered before the error stay in list.cancelled; the error and the response are
    // masked before they are kept.
    if (!error.empty()) {
        list.ErrorMessage = Masked(error);
        list.Response = Masked(response);
    }
    return list;
}

OwnedList<TSiparisProduct> TSiparisTrendyolYemekEntegrasyon::MapProducts(const Json& reply) {
    OwnedList<TSiparisProduct> products;
    // Both lists are required even when no product refers to an ingredient.
    const Json& list = RequiredArray(reply, "products", "");
    const Json& ingredients = RequiredArray(reply, "ingredients", "");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        const std::string at = Where("products", i);
        const std::string id = RequiredText(item, "id", at);
        const Json* description = FindMember(item, "description");
        auto product = std::make_unique<TSiparisProduct>(
            id, CatalogueText(item, "name", at), IsSet(description) ? Repaired(*description) : std::string(),
            id, RealOf(RequiredMember(item, "sellingPrice", at)));
        if (const Json* own = FindMember(item, "ingredients"); IsSet(own)) {
            if (!own->is_array()) throw PlatformReplyError("\"ingredients\" bir liste değil (" + at + ")");
            for (const Json& ref : *own) {
                // A reference is matched against each top-level ingredient's id as text; the first
                // match ends the search, only an ACTIVE match becomes an option, and a reference
                // with no match adds nothing.
                const std::string wanted = MemberText(ref);
                for (std::size_t k = 0; k < ingredients.size(); ++k) {
                    const Json& entry = ingredients[k];
                    const std::string eat = Where("ingredients", k);
                    // Ids are read from every entry up to the match, not only from the matching
                    // one.
                    if (RequiredText(entry, "id", eat) != wanted) continue;
                    if (RequiredText(entry, "status", eat) == "ACTIVE")
                        product->Options().push_back(
                            std::make_unique<TSiparisOption>(wanted, CatalogueText(entry, "name", eat),
                                                             RealOf(RequiredMember(entry, "price", eat))));
                    break;
                }
            }
        }
        products.push_back(std::move(product));
    }
    return products;
}

ResultPtr<TSiparisProduct> TSiparisTrendyolYemekEntegrasyon::GetProducts() {
    auto result = std::make_unique<TSiparisResultSet<TSiparisProduct>>();
    std::string error, response;
    const auto reply =
        Send("/restaurants/" + UrlEncode(RestaurantId) + "/products", "GET", "", error, response);
    if (!error.empty()) {
        Failed(*result, error, response);
        return result;
    }
    // A body that is not JSON throws rather than returning an error result.
    if (!reply) throw PlatformReplyError(Masked("Trendyol Yemek ürün listesi okunamadı: " + response));
    result->Results() = MapProducts(*reply);
    return result;
}

ResultPtr<std::string> TSiparisTrendyolYemekEntegrasyon::AcceptOrder(const std::string& Id,
                                                                     const std::string&, bool) {
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    Json body = Json::object();
    body["packageId"] = Id;
    // Read at each acceptance, not once per client: a change staff make during service applies
    // to the next order.
    body["preparationTime"] = ReadPreparationMinutes(Context().settings, keys::kTrendyolHazirlikSuresi);
    std::string error, response;
    // The reply body is not parsed here; only the status and the raw response decide the answer.
    Send("/packages/picked", "PUT", PrintedValue(body), error, response);
    const int status = LastReplyStatus();
    // A package the restaurant already took (an earlier answer that never arrived) is accepted:
    // asking again must not lose it.
    const AcceptanceAnswer answer =
        TrendyolAcceptanceAnswer(status, response, [&] { return AlreadyPicked(Id); });
    SettleAcceptance(*result, answer, kLabel, status, error, response);
    return result;
}

std::optional<Json> TSiparisTrendyolYemekEntegrasyon::GetPackage(const std::string& packageId,
                                                                 std::string& error, std::string& response) {
    // Both the package id and the store id are URL-encoded into the path and the query.
    return Send("/packages/" + UrlEncode(packageId) + "?storeId=" + UrlEncode(RestaurantId), "GET", "", error,
                response);
}

bool TSiparisTrendyolYemekEntegrasyon::AlreadyPicked(const std::string& packageId) {
    std::string error, response;
    const auto reply = GetPackage(packageId, error, response);
    // An error, a body that is not JSON, or a missing or non-string packageStatus all count as not
    // picked.
    const Json* status = error.empty() && reply ? FindMember(*reply, "packageStatus") : nullptr;
    if (!status || !status->is_string()) return false;
    const std::string& s = status->get_ref<const std::string&>();
    // Created, a cancelled package, or any status not listed here counts as not picked.
    return s == "Picking" || s == "Invoiced" || s == "Shipped" || s == "Delivered";
}

TSiparisTrendyolYemekEntegrasyon::ItemIds TSiparisTrendyolYemekEntegrasyon::ReadPackageItemIds(
    const std::string& packageId) {
    ItemIds out;
    std::string error, response;
    const auto reply = GetPackage(packageId, error, response);
    if (!error.empty()) {
        // This prefix matches the one the catch below adds, so callers see one form of error.
        out.error = "Hata : " + error;
        return out;
    }
    try {
        // A body that is no package must not pass for a package without items: the
        // cancellation would then be sent naming none.
        if (!reply) throw PlatformReplyError(std::string(kLabel) + " paket yanıtı JSON değil");
        if (!reply->is_object())
            throw PlatformReplyError(std::string(kLabel) + " paket yanıtı bir JSON nesnesi değil");
        const Json* lines = FindMember(*reply, "lines");
        // No lines member at all yields no ids and no error, unlike a lines member that is not a
        // list.
        if (!lines) return out;
        if (!lines->is_array()) throw PlatformReplyError("\"lines\" bir liste değil");
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const std::string at = Where("lines", i);
            const Json& items = RequiredArray((*lines)[i], "items", at);
            for (std::size_t k = 0; k < items.size(); ++k)
                if (!IsCancelledItem(items[k]))
                    out.ids.push_back(RequiredText(items[k], "packageItemId", Where(at + ".items", k)));
        }
    } catch (const std::exception& e) {
        // Ids collected before the fault are dropped, so an error never comes with a partial list.
        out.ids.clear();
        out.error = Masked("Hata : " + std::string(e.what()) + " " + response);
    }
    return out;
}

std::string TSiparisTrendyolYemekEntegrasyon::GetOrderCancelItemList(const std::string& AOrderId) {
    const ItemIds items = ReadPackageItemIds(AOrderId);
    if (!items.error.empty()) return items.error;
    std::string joined;
    for (const std::string& id : items.ids) {
        if (!joined.empty()) joined += ",";
        // Each id is written as a JSON string and joined by commas, so ids a and b give "a","b"
        // with quotes; on failure, the error comes back as its own text instead.
        joined += PrintedValue(Json(id));
    }
    return joined;
}

ResultPtr<std::string> TSiparisTrendyolYemekEntegrasyon::ChangeStatus(
    int PlatformType, const std::string& Id, const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
    const std::string& DeliveryType, const std::string& KuryeAdi, const std::string& IptalId,
    const std::string& IptalNedeni, const std::string& PosFisID) {
    // recordState updates the base's state only after the platform request succeeded, or when no
    // request was needed.
    auto recordState = [&] {
        TSiparisEntegrasyon::ChangeStatus(PlatformType, Id, OrderToken, ASiparisDurumu, DeliveryType,
                                          KuryeAdi, IptalId, IptalNedeni, PosFisID);
    };
    auto result = std::make_unique<TSiparisResultSet<std::string>>();
    std::string error, response;
    switch (ASiparisDurumu) {
        case TSiparisDurumu::stHazirlaniyor:
            // Accepting is the preparing step: AcceptOrder's result is returned as it is, and the
            // state is recorded only when it carries no ErrorMessage.
            result = AcceptOrder(Id, "", false);
            if (result->ErrorMessage.empty()) recordState();
            return result;
        case TSiparisDurumu::stYolaCikti:
            // NOTSEND sends nothing yet still ends with "OK" and the state recorded; the same
            // holds for the next two states.
            if (KuryeAdi == "NOTSEND") break;
            // An empty courier, or trendyol in any letter case, marks the package invoiced; any
            // other name marks it shipped by the restaurant.
            if (KuryeAdi.empty() || AsciiUpper(KuryeAdi) == "TRENDYOL") {
                // The platform's courier collects it: the package is invoiced.
                Json body = Json::object();
                body["packageId"] = Id;
                Send("/packages/invoiced", "PUT", WriteSpacedObject(body, ", "), error, response);
            } else {
                Send("/packages/" + UrlEncode(Id) + "/manual-shipped", "PUT", "", error, response);
            }
            break;
        case TSiparisDurumu::stTeslimEdildi:
            if (KuryeAdi == "NOTSEND") break;
            Send("/packages/" + UrlEncode(Id) + "/manual-delivered", "PUT", "", error, response);
            break;
        case TSiparisDurumu::stIptalEdildi: {
            if (KuryeAdi == "NOTSEND") break;
            // A cancellation names the package's items; without them it is not sent at all.
            const ItemIds items = ReadPackageItemIds(Id);
            // Without the item ids, nothing is sent and the state is not recorded.
            if (!items.error.empty()) {
                result->ErrorMessage = items.error;
                return result;
            }
            // IptalId must be an integer such as "621"; otherwise the request is not sent.
            const auto reason = ParseInteger(IptalId);
            if (!reason) {
                result->ErrorMessage =
                    std::string(kLabel) + "  [ErrorMessage : Geçersiz iptal nedeni: " + IptalId + "]";
                return result;
            }
            Json body = Json::object();
            body["packageId"] = Id;
            body["itemIdList"] = items.ids;
            body["reasonId"] = *reason;
            Send("/packages/unsupplied", "PUT", WriteSpacedObject(body, ", "), error, response);
            break;
        }
        // Other states send nothing and give no "OK", yet are still recorded.
        default:
            recordState();
            return result;
    }
    // A failed request leaves the state unrecorded.
    if (!error.empty()) {
        Failed(*result, error, response);
        return result;
    }
    result->Results().push_back("OK");
    recordState();
    return result;
}

std::string TSiparisTrendyolYemekEntegrasyon::ChangeRestaurantStatus(bool isOpen) {
    Json body = Json::object();
    body["status"] = isOpen ? "OPEN" : "CLOSED";
    std::string error, response;
    Send("/restaurants/" + UrlEncode(RestaurantId) + "/status", "PUT", WriteSpacedObject(body, ", "), error,
         response);
    // Returns "OK" or the error text itself.
    return error.empty() ? "OK" : error;
}

ResultPtr<TCancelReason> TSiparisTrendyolYemekEntegrasyon::CancelReasons(const std::string&) {
    // These six ids, also found in CancelReasonText's table, are the choices offered for every
    // order; the Id argument is unused.
    static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
        {"621", "Tedarik problemi"},
        {"622", "Mağaza kapalı"},
        {"623", "Mağaza siparişi hazırlayamıyor"},
        {"624", "Yüksek yoğunluk / Kurye yok"},
        {"626", "Alan Dışı"},
        {"627", "Sipariş karışıklığı"},
    };
    auto result = std::make_unique<TSiparisResultSet<TCancelReason>>();
    for (const auto& [id, message] : kReasons)
        result->Results().push_back(std::make_unique<TCancelReason>(std::string(id), std::string(message)));
    return result;
}

}  // namespace od
