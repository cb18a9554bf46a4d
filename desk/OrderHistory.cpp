/*
 * Searches stored orders by running the history stored procedure, setting only the parameters the
 * query actually fills. Each result row is mapped into an OrderHistoryRow, with the change date
 * falling back to the creation date. The remaining functions decide whether an old order is still
 * actionable and turn typed words or days into the platform type, state and date values the query
 * uses.
 */
#include "desk/OrderHistory.h"

#include <charconv>
#include <cmath>

#include "settings/TextCodec.h"

namespace od {

namespace {

// An empty string, or one of only spaces and tabs, counts as blank, so "  " is never sent as a
// filter.
bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

bool OrderQuery::Empty() const {
    return Blank(phone) && Blank(name) && Blank(orderNo) && !platformType && !state && !fromDay && !toDay;
}

std::vector<OrderHistoryRow> SearchOrders(TConnection& conn, const OrderQuery& query) {
    TStoredProc sp(conn, kOrderHistoryProcedure);
    sp.Refresh();
    if (!Blank(query.phone)) sp.SetParam("@CUSTOMERPHONE", DbValue::Text(query.phone));
    if (!Blank(query.name)) sp.SetParam("@CUSTOMERNAME", DbValue::Text(query.name));
    if (!Blank(query.orderNo)) sp.SetParam("@ORDERNO", DbValue::Text(query.orderNo));
    if (query.platformType) sp.SetParam("@PLATFORMTYPE", DbValue::Int(*query.platformType));
    if (query.state) sp.SetParam("@ORDERSTATE", DbValue::Int(*query.state));
    // floor drops any time of day, so the range starts at midnight of the asked-for day.
    if (query.fromDay) sp.SetParam("@BEGINDATE", DbValue::Date(std::floor(*query.fromDay)));
    // The procedure's end is exclusive: the day after the last one asked for.
    if (query.toDay) sp.SetParam("@ENDDATE", DbValue::Date(std::floor(*query.toDay) + 1));
    // A limit of zero or less leaves @RECORDCOUNT unset.
    if (query.limit > 0) sp.SetParam("@RECORDCOUNT", DbValue::Int(query.limit));
    const ResultSet rs = sp.Open();

    std::vector<OrderHistoryRow> rows;
    rows.reserve(rs.RowCount());
    for (std::size_t i = 0; i < rs.RowCount(); ++i) {
        OrderHistoryRow r;
        r.id = rs.Value(i, "ID").AsString();
        r.orderId = rs.Value(i, "ORDERID").AsString();
        r.confirmationId = rs.Value(i, "CONFIRMATIONID").AsString();
        r.platformType = static_cast<int>(rs.Value(i, "PLATFORMTYPE").AsInt());
        r.platform = rs.Value(i, "PLATFORM").AsString();
        r.customer = rs.Value(i, "CUSTOMERNAME").AsString();
        r.phone = rs.Value(i, "CUSTOMERPHONE").AsString();
        r.state = static_cast<int>(rs.Value(i, "ORDERSTATE").AsInt());
        r.stateText = rs.Value(i, "STATEDESCRIPTION").AsString();
        r.total = rs.Value(i, "ORDERTOTAL").AsCurrency();
        r.courier = rs.Value(i, "KURYEADI").AsString();
        r.created = rs.Value(i, "CREATEDATE").AsDateTime();
        // A null CHANGEDATE means no state change has happened yet, so the creation time stands in
        // for the last change.
        const DbValue& changed = rs.Value(i, "CHANGEDATE");
        r.changed = changed.IsNull() ? r.created : changed.AsDateTime();
        rows.push_back(std::move(r));
    }
    return rows;
}

// States other than 3 and 4 are always actionable. Delivered or cancelled orders stay actionable
// up to exactly 1.0 day after the change: a change at 100.25 still allows acting at 101.25, but
// not at 101.3.
bool ActingMakesSense(int state, TDateTime changeDate, TDateTime now) {
    constexpr int kDelivered = 3, kCancelled = 4;
    if (state != kDelivered && state != kCancelled) return true;
    return now - changeDate <= 1.0;
}

// Any state that is not 3 gets the cancelled wording, which only occurs here for state 4 because
// ActingMakesSense returns true for other states.
std::string ReadOnlyReason(int state, TDateTime changeDate, TDateTime now) {
    if (ActingMakesSense(state, changeDate, now)) return {};
    return std::string("Bu sipariş ") + (state == 3 ? "teslim edileli" : "iptal edileli") +
           " bir günden fazla oldu: yalnızca görüntülenir ve fişleri yeniden yazdırılabilir.";
}

// Names are compared without case; an unknown name returns nullopt, so no platform filter is built
// from it.
std::optional<int> PlatformTypeByName(std::string_view name) {
    if (EqualsIgnoreCase(name, "getir")) return 4;
    if (EqualsIgnoreCase(name, "trendyol")) return 5;
    if (EqualsIgnoreCase(name, "yemeksepeti")) return 0;
    return std::nullopt;
}

std::optional<int> StateByName(std::string_view name) {
    // A single digit 0–5 is taken as the code itself; "6" or "05" fall through to the word table
    // and fail. Both spellings of the preparing word map to 1, and state 5 has no word.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '5') return name[0] - '0';
    static constexpr std::pair<std::string_view, int> kWords[] = {
        {"bekliyor", 0},   {"hazirlaniyor", 1}, {"hazırlanıyor", 1}, {"yolda", 2},
        {"yola-cikti", 2}, {"teslim", 3},       {"iptal", 4}};
    for (const auto& [word, state] : kWords)
        if (EqualsIgnoreCase(name, word)) return state;
    return std::nullopt;
}

std::optional<TDateTime> ParseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // The parse fails unless every one of the len characters is consumed as a number.
    auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
        int v = 0;
        const char* b = text.data() + at;
        const auto [end, ec] = std::from_chars(b, b + len, v);
        if (ec != std::errc() || end != b + len) return std::nullopt;
        return v;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    // The day's upper bound is not checked here; the round trip below rejects days past the end of
    // the month.
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
    const TDateTime day = EncodeDateTime(*y, *m, *d);
    // 2026-02-30 must not quietly become 2 March.
    const DateTimeParts back = DecodeDateTime(day);
    if (back.year != *y || back.month != *m || back.day != *d) return std::nullopt;
    return day;
}

}  // namespace od
