/*
 * Turns an order, with its products and their options, into JSON and back by walking one member
 * list per record type. Write emits either the Readable or the Exact form. Only the Exact form
 * reads back, through OrderFromExactJson: Read throws std::runtime_error on a non-object, a
 * missing member or a mistyped one, unless the member is marked addedLater. Product and option
 * lists nest, so Write and Read call themselves on each element with that element's own member
 * list.
 */
#include "integration/OrderJson.h"

#include <variant>

#include "settings/untGeneral.h"

namespace od {
namespace {

// A TDateTime member: a double written as a date in the readable form.
template <class Record>
struct DateMember {
    // Wrapping the pointer gives dates a variant alternative of their own, so they are not handled
    // as plain double members even though TDateTime is a double.
    TDateTime Record::*field;
};

// One member of a record, named as the readable form names it. Each record's members are
// listed once, below, in the model's order; both forms and the reader walk that list, so a
// member added there is written and read back everywhere.
template <class Record>
struct Member {
    const char* name;
    // The alternative is picked from the pointer's type when the list is built. Write and Read
    // then branch on it with if constexpr.
    std::variant<std::string Record::*, int Record::*, double Record::*, bool Record::*, Currency Record::*,
                 DateMember<Record>, TProducts Record::*, TOptions Record::*>
        field;
    // Added after journals were first written: a file from before it reads as the default,
    // so an upgrade never sets a waiting order aside.
    bool addedLater = false;
};

// Only declared here, so a record type without one of the specializations below fails to link.
template <class Record>
const std::vector<Member<Record>>& MembersOf();

template <>
const std::vector<Member<TOrderOption>>& MembersOf<TOrderOption>() {
    using R = TOrderOption;
    static const std::vector<Member<R>> members = {
        {"ProductOrderId", &R::ProductOrderId},
        {"Name", &R::Name},
        {"Id", &R::Id},
    };
    return members;
}

template <>
const std::vector<Member<TOrderProduct>>& MembersOf<TOrderProduct>() {
    using R = TOrderProduct;
    static const std::vector<Member<R>> members = {
        {"Name", &R::Name},
        {"ListPrice", &R::ListPrice},
        {"Price", &R::Price},
        {"OptionIds", &R::OptionIds},
        {"id", &R::id},
        {"ProductId", &R::ProductId},
        {"Quantity", &R::Quantity},
        {"ProductOptionId", &R::ProductOptionId},
        {"PromoParentIndex", &R::PromoParentIndex},
        {"ParentIndex", &R::ParentIndex},
        {"Options", &R::Options},
        {"OrderIndex", &R::OrderIndex},
        {"OptionList", &R::OptionList},
        {"Note", &R::Note},
    };
    return members;
}

template <>
const std::vector<Member<TOrder>>& MembersOf<TOrder>() {
    using R = TOrder;
    // Only OrderNumber is marked addedLater, so a file missing any other member is rejected on
    // reading.
    static const std::vector<Member<R>> members = {
        {"CustomerType", &R::CustomerType},
        {"ChangeInTotal", &R::ChangeInTotal},
        {"RestaurantName", &R::RestaurantName},
        {"PromoCode", &R::PromoCode},
        {"DeliveryTime", DateMember<R>{&R::DeliveryTime}},
        {"AddressId", &R::AddressId},
        {"CustomerName", &R::CustomerName},
        {"AddressDescription", &R::AddressDescription},
        {"Id", &R::Id},
        {"CustomerPhone2", &R::CustomerPhone2},
        {"RestaurantCatalog", &R::RestaurantCatalog},
        {"Organization", &R::Organization},
        {"MessageId", &R::MessageId},
        {"Address", &R::Address},
        {"City", &R::City},
        {"CustomerPhone", &R::CustomerPhone},
        {"CustomerId", &R::CustomerId},
        {"RestaurantCategory", &R::RestaurantCategory},
        {"Region", &R::Region},
        {"OrderTotal", &R::OrderTotal},
        {"PaymentMethodId", &R::PaymentMethodId},
        {"PaymentNote", &R::PaymentNote},
        {"OrderNote", &R::OrderNote},
        {"Currency", &R::Currency},
        {"ProductList", &R::ProductList},
        {"ConfirmationId", &R::ConfirmationId},
        {"OrderNumber", &R::OrderNumber, true},
        {"DeliveryType", &R::DeliveryType},
        {"PlatformType", &R::PlatformType},
        {"SubeId", &R::SubeId},
        {"doNotKnock", &R::doNotKnock},
        {"isEcoFriendly", &R::isEcoFriendly},
        {"isScheduled", &R::isScheduled},
        {"scheduledDate", DateMember<R>{&R::scheduledDate}},
        {"orderStatus", &R::orderStatus},
    };
    return members;
}

// Readable: money as text, dates as ISO text. Exact: money as ten-thousandths, dates as day
// counts, so nothing is rounded.
enum class Form { Readable, Exact };

template <class Record>
Json Write(const Record& r, Form form) {
    Json j = Json::object();
    for (const Member<Record>& m : MembersOf<Record>()) {
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, Currency Record::*>) {
                    const Currency& value = r.*field;
                    // Exact writes the raw integer, which Currency::FromRaw restores without
                    // rounding. The Readable text is not read back by this file.
                    j[m.name] = form == Form::Exact ? Json(value.Raw()) : Json(value.ToString());
                } else if constexpr (std::is_same_v<Field, DateMember<Record>>) {
                    const TDateTime value = r.*(field.field);
                    // Exact keeps the day count as a JSON number; Read expects exactly that
                    // number.
                    j[m.name] = form == Form::Exact ? Json(value) : Json(FormatIso(value));
                } else if constexpr (std::is_same_v<Field, TProducts Record::*> ||
                                     std::is_same_v<Field, TOptions Record::*>) {
                    Json list = Json::array();
                    // Each element is written in the same form as its parent, so an Exact order
                    // has Exact products and options.
                    for (const auto& element : r.*field) list.push_back(Write(*element, form));
                    j[m.name] = std::move(list);
                } else {
                    // The remaining alternatives (string, int, double, bool) go into the JSON as
                    // they are.
                    j[m.name] = r.*field;
                }
            },
            m.field);
    }
    return j;
}

template <class T>
T Get(const Json& j, const char* name) {
    const auto it = j.find(name);
    // Names the member and tells a missing one apart from a mistyped one. The library's exception
    // is turned into std::runtime_error below, so callers catch a single type.
    if (it == j.end()) throw std::runtime_error(std::string("sipariş kaydında alan eksik: ") + name);
    try {
        return it->get<T>();
    } catch (const Json::exception&) {
        throw std::runtime_error(std::string("sipariş kaydında alan hatalı: ") + name);
    }
}

template <class Record>
void Read(const Json& j, Record& r) {
    // Also checked for every nested product and option, since Read recurses into them.
    if (!j.is_object()) throw std::runtime_error("sipariş kaydı bir JSON nesnesi değil");
    for (const Member<Record>& m : MembersOf<Record>()) {
        // Such a member keeps the value the record had before Read, instead of failing an older
        // file.
        if (m.addedLater && !j.contains(m.name)) continue;
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, Currency Record::*>) {
                    // A Readable file fails here: its text amount is not an int64, so the member
                    // reads as mistyped.
                    r.*field = Currency::FromRaw(Get<std::int64_t>(j, m.name));
                } else if constexpr (std::is_same_v<Field, DateMember<Record>>) {
                    // Likewise an ISO date text is not a double and throws.
                    r.*(field.field) = Get<double>(j, m.name);
                } else if constexpr (std::is_same_v<Field, TProducts Record::*> ||
                                     std::is_same_v<Field, TOptions Record::*>) {
                    const Json& list = Get<Json>(j, m.name);
                    // Get<Json> accepts any value, so the array shape is checked separately.
                    if (!list.is_array())
                        throw std::runtime_error(std::string("sipariş kaydında alan hatalı: ") + m.name);
                    using Element =
                        typename std::remove_reference_t<decltype(r.*field)>::value_type::element_type;
                    for (const Json& item : list)
                        Read(item, *(r.*field).emplace_back(std::make_unique<Element>()));
                } else {
                    // The member's own type selects the conversion, e.g. a bool member rejects a
                    // JSON string.
                    r.*field = Get<std::remove_reference_t<decltype(r.*field)>>(j, m.name);
                }
            },
            m.field);
    }
}

}  // namespace

Json OrderToJson(const TOrder& o) {
    // Output of this form cannot be read back by OrderFromExactJson.
    return Write(o, Form::Readable);
}

Json OrderToExactJson(const TOrder& o) {
    return Write(o, Form::Exact);
}

std::unique_ptr<TOrder> OrderFromExactJson(const Json& j) {
    // Members skipped by Read keep whatever this constructor gives them.
    auto o = std::make_unique<TOrder>(TDateTime{0});
    Read(j, *o);
    return o;
}

}  // namespace od
