#pragma once
// The order history: stored orders found by what a calling customer can tell (phone, name,
// order number) or by platform, state and days, through the POS's search procedure; and
// whether an order found there may still be acted on or only looked at and reprinted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pos/Database.h"
#include "settings/Currency.h"
#include "settings/DateTime.h"

namespace od {

inline constexpr const char* kOrderHistoryProcedure = "SP_SIPARIS_PLATFORM_MAIN_HISTORY_LIST";

struct OrderQuery {
    std::string phone;    // as typed; the procedure tries the forms the platforms store
    std::string name;     // part of the customer's name, Turkish case-insensitive
    std::string orderNo;  // the number staff read out (CONFIRMATIONID) or the platform's order id
    std::optional<int> platformType;
    std::optional<int> state;
    std::optional<TDateTime> fromDay;  // local days, both included
    std::optional<TDateTime> toDay;
    int limit = 200;

    // Nothing to search by: the whole order table is no answer to a call.
    bool Empty() const;
};

struct OrderHistoryRow {
    std::string id;       // the order row (the order window's SiparisID)
    std::string orderId;  // the platform's order id
    std::string confirmationId;
    int platformType = 0;
    std::string platform;
    std::string customer;
    std::string phone;
    int state = 0;
    std::string stateText;
    Currency total;
    std::string courier;
    TDateTime created = 0;
    TDateTime changed = 0;  // the last state change; the creation when there was none
};

std::vector<OrderHistoryRow> SearchOrders(TConnection& conn, const OrderQuery& query);

// Delivered or cancelled more than a day ago: the platform has closed the order, so the
// state buttons would only fail or confuse; the window opens it read-only.
bool ActingMakesSense(int state, TDateTime changeDate, TDateTime now);
// The line the read-only order window shows; empty when acting makes sense.
std::string ReadOnlyReason(int state, TDateTime changeDate, TDateTime now);

// "getir", "trendyol", "yemeksepeti" (any case) as PLATFORMTYPE.
std::optional<int> PlatformTypeByName(std::string_view name);
// A state code 0..5 or its staff word ("bekliyor", "hazırlanıyor", "yolda", "teslim", "iptal").
std::optional<int> StateByName(std::string_view name);
// "YYYY-MM-DD" as a day at midnight; nullopt for anything else or a day that does not exist.
std::optional<TDateTime> ParseDay(std::string_view text);

}  // namespace od
