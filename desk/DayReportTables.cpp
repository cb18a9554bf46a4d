/*
 * Turns a DayReport into the four DayTables that every view shows, each with an object name,
 * title, headers, numeric flags and rows already formatted as text. Counts come out as plain
 * numbers, money through FormatMoneyTr, and minutes as rounded average and worst.
 */
#include "desk/DayReportTables.h"

#include <cmath>

namespace od {
namespace {

std::string Count(int n) {
    return std::to_string(n);
}

std::string Minutes(double m) {
    // lround rounds halves away from zero: 12.5 gives "13".
    return std::to_string(std::lround(m));
}

std::vector<std::string> PlatformRow(const PlatformDayFigures& p) {
    return {p.title,
            Count(p.orders),
            Count(p.delivered),
            Count(p.cancelledByRestaurant),
            Count(p.cancelledByPlatform),
            FormatMoneyTr(p.gross),
            FormatMoneyTr(p.discounts),
            FormatMoneyTr(p.net),
            MinutesText(p.toOnTheWay),
            MinutesText(p.toDelivered)};
}

}  // namespace

std::string MinutesText(const MinutesFigure& m) {
    // With no known value the average and worst are not shown, whatever they hold.
    if (m.known <= 0) return "—";
    return Minutes(m.average) + " / " + Minutes(m.worst);
}

std::string CancelReasonText(const std::string& reason) {
    return reason.empty() ? "(sebep yok)" : reason;
}

std::vector<DayTable> DayReportTables(const DayReport& r) {
    std::vector<DayTable> tables;

    // name is what the PDF and the grid model compare with to make the last row bold. The ten
    // numeric flags line up with the ten columns.
    DayTable platforms{"Platformlar",
                       "Platformlar",
                       {"Platform", "Sipariş", "Teslim", "İptal (restoran)", "İptal (platform)", "Brüt",
                        "İndirim", "Net", "Yola çıkış dk (ort / en uzun)", "Teslim dk (ort / en uzun)"},
                       {},
                       {false, true, true, true, true, true, true, true, true, true}};
    for (const auto& p : r.platforms) platforms.rows.push_back(PlatformRow(p));
    // A copy, so the default title can be set without changing the report. The total row is always
    // added last, so this table has at least one row even with no platforms.
    PlatformDayFigures total = r.total;
    if (total.title.empty()) total.title = "Toplam";
    platforms.rows.push_back(PlatformRow(total));
    tables.push_back(std::move(platforms));

    // The name has a dotted-less "I" and the title does not; name and title are separate fields.
    DayTable cancels{"Iptaller",
                     "İptal sebepleri",
                     {"Platform", "İptal eden", "Sebep", "Sipariş"},
                     {},
                     {false, false, false, true}};
    // Cancel rows are grouped by platform, in the report's platform order.
    for (const auto& p : r.platforms)
        for (const auto& c : p.cancelReasons)
            cancels.rows.push_back({p.title, c.byPlatform ? "Platform" : "Restoran",
                                    CancelReasonText(c.reason), Count(c.orders)});
    tables.push_back(std::move(cancels));

    DayTable payments{"Odemeler", "Ödemeler", {"Ödeme", "Sipariş", "Tutar"}, {}, {false, true, true}};
    for (const auto& p : r.payments)
        payments.rows.push_back({p.kind, Count(p.orders), FormatMoneyTr(p.amount)});
    tables.push_back(std::move(payments));

    DayTable couriers{"Kuryeler",
                      "Kuryeler",
                      {"Kurye", "Teslimat", "Teslim edilecek nakit", "Kart", "Yolda"},
                      {},
                      {false, true, true, true, true}};
    for (const auto& c : r.couriers)
        couriers.rows.push_back({c.courier, Count(c.deliveries), FormatMoneyTr(c.cash), FormatMoneyTr(c.card),
                                 Count(c.onTheWay)});
    tables.push_back(std::move(couriers));
    return tables;
}

}  // namespace od
