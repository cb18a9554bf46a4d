#pragma once
// Strict reading of one order of a platform reply, shared by the Getir Yemek and Trendyol
// Yemek mappers: every member the order model needs is checked for presence, type and
// range, and a failure names the member's path inside the order ("products[0].count"), so
// that an unreadable order can be left out with a reason while the others are stored.
#include <string>
#include <string_view>
#include <vector>

#include "integration/TSiparisEntegrasyon.h"

namespace od {

// More of one product than any kitchen prepares for one order means a broken reply.
inline constexpr double kMaxQuantity = 10'000;

// "where.name"; name alone at the order's own level (where empty).
std::string MemberPath(std::string_view where, std::string_view name);

// v itself when it is an object; otherwise PlatformReplyError naming where.
const Json& ObjectAt(const Json& v, std::string_view where);
// The member, or PlatformReplyError naming its path when it is missing.
const Json& OrderMember(const Json& o, std::string_view name, std::string_view where);
// The member when it is a list; PlatformReplyError when it is missing or anything else.
const Json& OrderList(const Json& o, std::string_view name, std::string_view where);
// Member text of a value that is text, a number or a flag (null reads "null", as always);
// an object or a list is not text: PlatformReplyError naming path.
std::string ScalarText(const Json& v, std::string_view path);
// ScalarText of a required member.
std::string OrderText(const Json& o, std::string_view name, std::string_view where);
// The platform's id of an order, as the text it sent whatever its size; empty or null is a
// broken order (PlatformReplyError).
std::string OrderId(const Json& o, std::string_view name, std::string_view where);
// Money: a number or numeric text (either separator) within the range of Currency, not negative.
Currency OrderMoney(const Json& o, std::string_view name, std::string_view where);
// A count of a product: money-like, above 0 and at most kMaxQuantity; may be fractional.
double OrderQuantity(const Json& o, std::string_view name, std::string_view where);
// A whole number written in decimal (a number or numeric text) within the range of int.
int OrderInt(const Json& o, std::string_view name, std::string_view where);
// utc when it lies between 2000-01-01 and one year after the clock's now; otherwise
// PlatformReplyError naming path and shown (the member as the reply wrote it). An order time
// outside that is a broken reply, not an order.
TDateTime CheckedOrderTime(TDateTime utc, std::string_view path, std::string_view shown, const IClock& clock);
// a + b and a * factor, PlatformReplyError naming path when the result leaves Currency's range.
Currency MoneySum(Currency a, Currency b, std::string_view path);
Currency MoneyTimes(Currency a, double factor, std::string_view path);

// A value as it may appear in an error text: at most a few dozen characters.
std::string ShownValue(std::string_view text);

// Maps every element of a reply list with mapOne(element, clock). An element that cannot be
// read is left out with one text in *skipped naming the platform, the order (its id when
// that can be read, otherwise its position) and the reason; with skipped null the first such
// element throws PlatformReplyError instead, and nothing is returned.
template <class MapOne>
OwnedList<TOrder> MapEachOrder(const Json& list, std::string_view platform, std::vector<std::string>* skipped,
                               MapOne mapOne);

// The text of one order left out (or, with leftOut false, the error that refuses the reply).
std::string UnreadOrderText(std::string_view platform, const Json& element, std::size_t index,
                            std::string_view reason, bool leftOut);

template <class MapOne>
OwnedList<TOrder> MapEachOrder(const Json& list, std::string_view platform, std::vector<std::string>* skipped,
                               MapOne mapOne) {
    OwnedList<TOrder> orders;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string reason;
        try {
            orders.push_back(mapOne(list[i]));
            continue;
        } catch (const PlatformReplyError& e) {
            reason = e.what();
        } catch (const Json::exception& e) {
            reason = e.what();
        }
        if (!skipped) throw PlatformReplyError(UnreadOrderText(platform, list[i], i, reason, false));
        skipped->push_back(UnreadOrderText(platform, list[i], i, reason, true));
    }
    return orders;
}

}  // namespace od
