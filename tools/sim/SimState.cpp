// How the simulated platforms write a generated order and the demo menu in
// their own JSON shapes.
#include <cstdio>

#include "settings/DateTime.h"
#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

// The digits of a menu id ("P1001" -> "1001").
std::string Digits(const std::string& id) {
    // Drops the first character and keeps the rest, so the id must have at least one character or
    // substr throws std::out_of_range; the callers then pass the result to std::stoi or
    // std::stoll, which throw when what is left does not start with a number.
    return id.substr(1);
}

// Platform ids look like the platform's own: Getir uses 24 hex digits.
enum GetirKind : unsigned {
    // Each kind fills the four hex digits after the fixed prefix, so an order, a line, a product,
    // an option, a category and a reason with the same number still get different ids.
    kOrder = 0xa1,
    kLine = 0xa2,
    kProduct = 0xb1,
    kOption = 0xb2,
    kCategory = 0xc1,
    kReason = 0xd1
};
// Builds the id from the fixed 14-character prefix, the kind as four hex digits and the number as
// six zero-padded decimal digits, 24 characters in all for numbers up to six digits; for example
// kOrder with "12" gives the prefix, then "00a1", then "000012".
std::string GetirId(GetirKind kind, const std::string& digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "64b7e3f2a9c41d%04x%06d", kind, std::stoi(digits));
    return buf;
}

// "2026-01-01T15:04:05.123+03:00": Turkey keeps UTC+3 all year.
std::string TurkishOffsetTime(TimePoint t) {
    // The offset is added to the Unix milliseconds before decoding, so the decoded fields are the
    // Turkish wall clock; the millisecond part is the same either way because the offset is a
    // whole number of seconds.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const DateTimeParts p = DecodeDateTime(UnixMsToDateTime(ms + 3 * 3600 * 1000));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+03:00", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, static_cast<int>(ms % 1000));
    return buf;
}

}  // namespace

// Builds the order as the Getir Yemek relay sends it: each line's id is the order number times ten
// plus the line's 1-based position, so the second line of order 7 gets line number 72, and each
// option repeats that id in "orderDetailId" to tie it to its line.
Json PlatformSimulator::GetirOrderJson(const GeneratedOrder& o, const std::string& restaurantId) {
    Json products = Json::array();
    int lineNo = 0;
    for (const auto& l : o.lines) {
        const std::string lineId = GetirId(kLine, std::to_string(o.number * 10 + ++lineNo));
        Json options = Json::array();
        for (const auto& opt : l.options)
            options.push_back({{"optionId", GetirId(kOption, Digits(opt.id))},
                               {"name", opt.name},
                               {"price", Money(opt.price)},
                               {"orderDetailId", lineId}});
        std::string note = l.note;
        // Removed ingredients become Turkish "without X" phrases appended to the line's own note
        // with ", "; an empty note and a removal of "soğan" gives "soğan olmasın", and a line with
        // neither note nor removals sends null.
        for (const auto& r : l.removed) note += (note.empty() ? "" : ", ") + r + " olmasın";
        products.push_back({{"id", lineId},
                            {"product", GetirId(kProduct, Digits(l.product->id))},
                            {"name", l.product->name},
                            {"note", note.empty() ? Json(nullptr) : Json(note)},
                            {"price", Money(l.product->price)},
                            {"priceWithOption", Money(l.UnitPrice())},
                            {"totalPriceWithOption", Money(l.LineTotal())},
                            {"count", l.quantity},
                            {"options", options}});
    }
    // Every third order by number gets delivery type 2 and an empty courier name, and the others
    // get type 1 with a courier name; both fields test the same condition, so they always agree.
    // The flags doNotKnock and isEcoFriendly are read from words in the customer's note, and an
    // empty floor or door number goes out as null.
    const std::string id = GetirId(kOrder, std::to_string(o.number));
    return Json{{"id", id},
                {"confirmationId", "G" + std::to_string(4000 + o.number)},
                {"status", 400},
                {"deliveryType", o.number % 3 == 0 ? 2 : 1},
                {"restaurantId", restaurantId},
                {"totalPrice", Money(o.Total())},
                {"totalDiscountedPrice", Money(o.DiscountedTotal())},
                {"checkoutDate", TurkishOffsetTime(o.created)},
                {"isScheduled", false},
                {"scheduledDate", nullptr},
                {"doNotKnock", o.note.find("Zili") != std::string::npos},
                {"isEcoFriendly", o.note.find("Çatal") != std::string::npos},
                {"clientName", o.CustomerName()},
                {"clientPhoneNumber", o.phone},
                {"address", o.neighborhood + " " + o.street},
                {"aptNo", o.aptNo},
                {"floor", o.floor.empty() ? Json(nullptr) : Json(o.floor)},
                {"doorNo", o.doorNo.empty() ? Json(nullptr) : Json(o.doorNo)},
                {"district", o.district},
                {"city", o.city},
                {"description", o.addressDescription},
                {"paymentMethod", o.paymentMethod},
                {"paymentMethodText", o.paymentText},
                {"clientNote", o.note},
                {"courierName", o.number % 3 == 0 ? "" : "Getir Kurye"},
                {"products", products}};
}

namespace {

// A modifier product as Trendyol Yemek nests them: a product with its group, its own choices
// and its own removed and extra ingredients.
Json ModifierJson(const GeneratedModifier& m, int group) {
    // Calls itself for each nested choice with the group one higher, so the group id records
    // nesting depth: top-level modifiers from a line start at 41, their choices get 42, and so on.
    // Removed ingredients carry id 0 since only their names are known, and the modifier's own
    // price is always 0.
    Json choices = Json::array();
    for (const auto& c : m.choices) choices.push_back(ModifierJson(c, group + 1));
    Json removed = Json::array();
    for (const auto& r : m.removed) removed.push_back({{"id", 0}, {"name", r}});
    Json extras = Json::array();
    for (const auto& e : m.extras)
        extras.push_back({{"id", std::stoll(Digits(e.id))}, {"name", e.name}, {"price", Money(e.price)}});
    return Json{{"productId", std::stoll(Digits(m.id))},
                {"name", m.name},
                {"price", 0},
                {"modifierGroupId", group},
                {"modifierProducts", choices},
                {"extraIngredients", extras},
                {"removedIngredients", removed}};
}

// The total is always the sum of the two shares, so a seller-only discount passes an empty
// Currency as the platform share and the other way round.
Json Amount(Currency seller, Currency platform) {
    return Json{
        {"seller", Money(seller)}, {"trendyol", Money(platform)}, {"total", Money(seller + platform)}};
}

}  // namespace

// Package id is 3,100,000,000 plus the order number, so order 7 gives 3100000007; the customer's
// orderId is that minus 100,000,000, giving 3000000007.
Json PlatformSimulator::TrendyolPackageJson(const GeneratedOrder& o, const std::string& storeId) {
    const std::int64_t packageId = 3'100'000'000LL + o.number;
    const auto createdMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(o.created.time_since_epoch()).count();
    Json lines = Json::array();
    int item = 0;
    for (const auto& l : o.lines) {
        Json items = Json::array();
        // One unit per piece, counting the cancelled units as well; "item" runs across every line
        // of the package rather than restarting per line, so packageItemId is unique within it,
        // and order 7's first unit is 310000000701 with lineItemId 1.
        for (int q = 0; q < l.quantity + l.cancelledUnits; ++q) {
            Json promotions = Json::array();
            Json unit = {{"packageItemId", std::to_string(packageId * 100 + ++item)},
                         {"lineItemId", item},
                         // Units the platform took off come last; they are neither made nor paid.
                         {"isCancelled", q >= l.quantity}};
            // The promotions and the coupon of the line sit on its first unit.
            if (q == 0 && l.sellerDiscount.Raw() != 0)
                promotions.push_back({{"promotionId", 7001},
                                      {"description", "Restorana özel %10 indirim"},
                                      {"amount", Amount(l.sellerDiscount, Currency())}});
            // A Currency with Raw() of zero means no discount, so each promotion is only listed
            // when its amount is non-zero and only on the unit where q is 0.
            if (q == 0 && l.platformDiscount.Raw() != 0)
                promotions.push_back({{"promotionId", 7101},
                                      {"description", "Trendyol'dan %10"},
                                      {"amount", Amount(Currency(), l.platformDiscount)}});
            unit["promotions"] = promotions;
            // The coupon is set as a key of the unit only when present, unlike promotions, which
            // are always sent, possibly as an empty array.
            if (q == 0 && l.coupon.Raw() != 0)
                unit["coupon"] = {{"couponId", "CPN-" + std::to_string(o.number)},
                                  {"description", "Hoş geldin kuponu"},
                                  {"amount", Amount(Currency(), l.coupon)}};
            items.push_back(unit);
        }
        Json modifiers = Json::array();
        // Top-level modifiers start at group 41, which ModifierJson raises by one per level of
        // nesting.
        for (const auto& m : l.modifiers) modifiers.push_back(ModifierJson(m, 41));
        Json extras = Json::array();
        for (const auto& opt : l.options)
            extras.push_back(
                {{"id", std::stoll(Digits(opt.id))}, {"name", opt.name}, {"price", Money(opt.price)}});
        Json removed = Json::array();
        for (const auto& r : l.removed) removed.push_back({{"id", 0}, {"name", r}});
        lines.push_back({{"productId", std::stoll(Digits(l.product->id))},
                         {"name", l.product->name},
                         {"price", Money(l.product->price)},
                         {"unitSellingPrice", Money(l.UnitPrice())},
                         {"items", items},
                         {"modifierProducts", modifiers},
                         {"removedIngredients", removed},
                         {"extraIngredients", extras}});
    }
    // The platform's couriers get the address from the platform; the package holds a placeholder.
    const Json address = o.platformCourier ? Json{{"firstName", o.firstName},
                                                  {"lastName", o.lastName},
                                                  {"address1", "Trendyol Go teslimatı"},
                                                  {"address2", ""},
                                                  {"neighborhood", ""},
                                                  {"apartmentNumber", ""},
                                                  {"floor", ""},
                                                  {"doorNumber", ""},
                                                  {"district", ""},
                                                  {"city", ""},
                                                  {"addressDescription", ""},
                                                  {"phone", o.phone}}
                                           : Json{{"firstName", o.firstName},
                                                  {"lastName", o.lastName},
                                                  {"address1", o.street},
                                                  {"address2", ""},
                                                  {"neighborhood", o.neighborhood},
                                                  {"apartmentNumber", o.aptNo},
                                                  {"floor", o.floor},
                                                  {"doorNumber", o.doorNo},
                                                  {"district", o.district},
                                                  {"city", o.city},
                                                  {"addressDescription", o.addressDescription},
                                                  {"phone", o.phone}};
    // onDelivery and mealCard stay null unless the order names a type for them, so an order may
    // carry either, both or neither.
    Json payment = {{"paymentType", o.paymentType}, {"onDelivery", nullptr}, {"mealCard", nullptr}};
    if (!o.onDeliveryType.empty()) payment["onDelivery"] = {{"paymentType", o.onDeliveryType}};
    if (!o.mealCardSource.empty()) payment["mealCard"] = {{"cardSourceType", o.mealCardSource}};
    return Json{
        {"id", std::to_string(packageId)},
        {"orderCode", "TY" + std::to_string(880000 + o.number)},
        // The customer's order; "id" is one package of it and changes when a line is cancelled.
        {"orderNumber", std::to_string(10'450'000'000LL + o.number)},
        {"orderId", std::to_string(packageId - 100'000'000)},
        {"storeId", std::stoll(storeId)},
        {"packageStatus", "Created"},
        {"deliveryType", o.platformCourier ? "GO" : "STORE"},
        // Before the restaurant's promotions, after what the platform pays (its promotions and
        // coupons): the restaurant's share comes off when the package is read.
        {"totalPrice", Money(o.Total() - o.PlatformDiscounts())},
        {"packageCreationDate", createdMs},
        {"lastModifiedDate", createdMs},
        {"customer", {{"id", 500000 + o.number}, {"firstName", o.firstName}, {"lastName", o.lastName}}},
        {"customerNote", o.note},
        {"address", address},
        {"payment", payment},
        {"lines", lines}};
}

namespace {

// Groups the demo menu's products into categories in the order each category first appears, found
// by a linear search on the Turkish name; a new category's id uses its 1-based position in the
// list.
Json DefaultGetirCatalogue() {
    Json categories = Json::array();
    for (const auto& p : CatalogueMenu()) {
        // The pointer is fetched again for every product, either from the search or from back()
        // just after push_back, because a push_back can move the array's elements and leave an
        // older pointer dangling.
        Json* category = nullptr;
        for (auto& c : categories)
            if (c["name"]["tr"] == p.category) category = &c;
        if (!category) {
            categories.push_back({{"id", GetirId(kCategory, std::to_string(categories.size() + 1))},
                                  {"name", {{"tr", p.category}, {"en", p.category}}},
                                  {"products", Json::array()}});
            category = &categories.back();
        }
        Json options = Json::array();
        for (const auto& o : p.options)
            options.push_back({{"id", GetirId(kOption, Digits(o.id))},
                               {"name", {{"tr", o.name}, {"en", o.name}}},
                               {"price", Money(o.price)}});
        Json optionCategories = Json::array();
        // Products without options get an empty optionCategories array; those with options get one
        // "Extras" group whose id reuses the product's digits under the category kind.
        if (!options.empty())
            optionCategories.push_back({{"id", GetirId(kCategory, Digits(p.id))},
                                        {"name", {{"tr", "Ekstralar"}, {"en", "Extras"}}},
                                        {"options", options}});
        (*category)["products"].push_back({{"id", GetirId(kProduct, Digits(p.id))},
                                           {"name", {{"tr", p.name}, {"en", p.name}}},
                                           {"description", {{"tr", p.description}, {"en", ""}}},
                                           {"price", Money(p.price)},
                                           {"optionCategories", optionCategories}});
    }
    return Json{{"productCategories", categories}};
}

// Lists each product with the numeric ids of its options, while the shared ingredient list keeps
// each option id once, taken from the first product that offers it.
Json DefaultTrendyolCatalogue() {
    Json products = Json::array();
    Json ingredients = Json::array();
    std::set<std::string> seen;
    for (const auto& p : CatalogueMenu()) {
        Json ids = Json::array();
        for (const auto& o : p.options) {
            ids.push_back(std::stoll(Digits(o.id)));
            // set::insert reports true only for an id not seen before, which keeps the ingredient
            // list free of duplicates when several products offer the same option.
            if (seen.insert(o.id).second)
                // The large ayran is off the menu for now, so one ingredient is passive.
                ingredients.push_back({{"id", std::stoll(Digits(o.id))},
                                       {"name", o.name},
                                       {"price", Money(o.price)},
                                       {"status", o.id == "O2009" ? "PASSIVE" : "ACTIVE"}});
        }
        products.push_back({{"id", std::stoll(Digits(p.id))},
                            {"name", p.name},
                            {"description", p.description},
                            {"sellingPrice", Money(p.price)},
                            {"status", "ACTIVE"},
                            {"ingredients", ids}});
    }
    return Json{{"products", products}, {"ingredients", ingredients}, {"modifierGroups", Json::array()}};
}

// Reason ids are numbered 1 to 6 in the order of the texts, under the reason kind of GetirId.
Json DefaultGetirCancelReasons() {
    Json reasons = Json::array();
    const char* texts[] = {"Restoran çok yoğun", "Ürün kalmadı", "Adres teslimat alanı dışında",
                           "Müşteri vazgeçti",   "Teknik sorun", "Restoran kapalı"};
    int n = 0;
    for (const char* t : texts)
        reasons.push_back({{"id", GetirId(kReason, std::to_string(++n))}, {"message", t}});
    return Json{{"reasons", reasons}};
}

}  // namespace

void PlatformSimulator::SetGetirCatalogue(Json reply) {
    // Replacements and reads take the same mutex as the request handling, so a test can swap a
    // reply while the server threads serve it.
    std::lock_guard lock(mutex_);
    getirCatalogue_ = std::move(reply);
}
void PlatformSimulator::SetTrendyolCatalogue(Json reply) {
    std::lock_guard lock(mutex_);
    trendyolCatalogue_ = std::move(reply);
}
void PlatformSimulator::SetGetirCancelReasons(Json reply) {
    std::lock_guard lock(mutex_);
    getirCancelReasons_ = std::move(reply);
}
// Returns a copy made under the lock, so the caller can use it after the lock is released even if
// a test replaces the stored reply meanwhile.
Json PlatformSimulator::GetirCatalogue() const {
    std::lock_guard lock(mutex_);
    return getirCatalogue_;
}
Json PlatformSimulator::TrendyolCatalogue() const {
    std::lock_guard lock(mutex_);
    return trendyolCatalogue_;
}

// Defaults for the constructor, which lives with the request handling.
Json DefaultCatalogue(SimPlatform p) {
    // Any platform other than Getir Yemek gets the Trendyol Yemek shape, Yemek Sepeti included.
    return p == SimPlatform::GetirYemek ? DefaultGetirCatalogue() : DefaultTrendyolCatalogue();
}
Json DefaultCancelReasons() {
    return DefaultGetirCancelReasons();
}

}  // namespace od::sim
