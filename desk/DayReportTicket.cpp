/*
 * Turns a DayReport into six named ResultSets for the roll template and runs the report component
 * on them. DayReportDatasets builds the sets in a fixed order: day, platforms, cancels, payments,
 * couriers, hours. The day row and every platform row share their figures through Figures and
 * kFigureColumns. PrintDayReportTicket resolves the template, the datasets and the receipt printer
 * into a ReportRequest. It runs the request and folds the outcome into a PrintedTicket.
 */
#include "desk/DayReportTicket.h"

#include <algorithm>
#include <filesystem>

#include "desk/DayReportTables.h"

namespace od {
namespace {

constexpr int kLongestBar = 12;  // blocks: fits the roll beside the hour and its count

DbValue I(int n) {
    return DbValue::Int(n);
}

// The figures a platform row and the day's row share.
std::vector<DbValue> Figures(const PlatformDayFigures& p) {
    // Nine values, in the same order as kFigureColumns; a change to one must be made to the other.
    return {I(p.orders),
            I(p.delivered),
            I(p.cancelledByRestaurant),
            I(p.cancelledByPlatform),
            DbValue::Money(p.gross),
            DbValue::Money(p.discounts),
            DbValue::Money(p.net),
            DbValue::Text(MinutesText(p.toOnTheWay)),
            DbValue::Text(MinutesText(p.toDelivered))};
}

const std::vector<std::string> kFigureColumns = {
    "SIPARIS", "TESLIM", "IPTALRESTORAN", "IPTALPLATFORM", "BRUT", "INDIRIM", "NET", "YOLADK", "TESLIMDK"};

std::string Hour(int h) {
    // 5 gives "05:00" and 14 gives "14:00".
    return (h < 10 ? "0" : "") + std::to_string(h) + ":00";
}

std::string Bar(int orders, int most) {
    // An hour without orders, or a day without any, gets an empty bar.
    if (orders <= 0 || most <= 0) return {};
    // The busiest hour gets 12 blocks and the rest get a share by integer division. Example: with
    // most 30, 7 orders give 84/30 = 2 blocks. 1 order gives 12/30 = 0, which is raised to 1, so
    // any hour with orders shows a block.
    const int blocks = std::max(1, orders * kLongestBar / most);
    std::string bar;
    for (int i = 0; i < blocks; ++i) bar += "█";
    return bar;
}

int Sum(const std::vector<int>& v) {
    int n = 0;
    for (int x : v) n += x;
    return n;
}

}  // namespace

std::vector<std::pair<std::string, ResultSet>> DayReportDatasets(const DayReport& r) {
    std::vector<std::pair<std::string, ResultSet>> sets;

    ResultSet day;
    day.columns = {"GUN", "BASLANGIC", "BITIS"};
    day.columns.insert(day.columns.end(), kFigureColumns.begin(), kFigureColumns.end());
    day.columns.insert(day.columns.end(), {"NAKIT", "KART", "YOLDA"});
    // Columns GUN, BASLANGIC and BITIS, then the nine figures, then NAKIT, KART and YOLDA; the
    // values follow the same order.
    std::vector<DbValue> row = {DbValue::Text(r.dayTitle), DbValue::Date(r.from), DbValue::Date(r.to)};
    for (auto& v : Figures(r.total)) row.push_back(std::move(v));
    Currency cash, card;
    int onTheWay = 0;
    // The day's cash, card and on-the-way counts are sums over all couriers.
    for (const auto& c : r.couriers) {
        cash += c.cash;
        card += c.card;
        onTheWay += c.onTheWay;
    }
    row.insert(row.end(), {DbValue::Money(cash), DbValue::Money(card), I(onTheWay)});
    day.rows.push_back(std::move(row));
    sets.emplace_back("DayData", std::move(day));

    ResultSet platforms;
    platforms.columns = {"PLATFORM", "PLATFORMTYPE"};
    platforms.columns.insert(platforms.columns.end(), kFigureColumns.begin(), kFigureColumns.end());
    ResultSet cancels;
    cancels.columns = {"PLATFORM", "IPTALEDEN", "SEBEP", "ADET"};
    // Platform rows and cancel rows are built in one pass, so both follow the report's platform
    // order.
    for (const auto& p : r.platforms) {
        std::vector<DbValue> prow = {DbValue::Text(p.title), I(p.platformType)};
        for (auto& v : Figures(p)) prow.push_back(std::move(v));
        platforms.rows.push_back(std::move(prow));
        for (const auto& c : p.cancelReasons)
            cancels.rows.push_back({DbValue::Text(p.title),
                                    DbValue::Text(c.byPlatform ? "Platform" : "Restoran"),
                                    DbValue::Text(CancelReasonText(c.reason)), I(c.orders)});
    }
    sets.emplace_back("PlatformData", std::move(platforms));
    sets.emplace_back("CancelData", std::move(cancels));

    ResultSet payments;
    payments.columns = {"ODEME", "ADET", "TUTAR"};
    for (const auto& p : r.payments)
        payments.rows.push_back({DbValue::Text(p.kind), I(p.orders), DbValue::Money(p.amount)});
    sets.emplace_back("PaymentData", std::move(payments));

    ResultSet couriers;
    couriers.columns = {"KURYE", "TESLIM", "NAKIT", "KART", "YOLDA"};
    for (const auto& c : r.couriers)
        couriers.rows.push_back({DbValue::Text(c.courier), I(c.deliveries), DbValue::Money(c.cash),
                                 DbValue::Money(c.card), I(c.onTheWay)});
    sets.emplace_back("CourierData", std::move(couriers));

    ResultSet hours;
    hours.columns = {"SAAT", "ADET", "CUBUK"};
    // The busiest hour is found in a first pass, so every bar in the second pass is scaled against
    // it.
    int most = 0;
    for (const auto& h : r.hours) most = std::max(most, Sum(h.perPlatform));
    for (const auto& h : r.hours) {
        // An hour's count is the sum over its per-platform counts.
        const int n = Sum(h.perPlatform);
        hours.rows.push_back({DbValue::Text(Hour(h.hour)), I(n), DbValue::Text(Bar(n, most))});
    }
    sets.emplace_back("HourData", std::move(hours));
    return sets;
}

PrintedTicket PrintDayReportTicket(PrintServices& s, const DayReport& r, ReportMode mode) {
    ReportRequest q;
    q.templateFile = TemplatePath(s.settings.ProgramFolder(), kDayReportTemplate);
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be checked counts as missing.
    q.templateExists = std::filesystem::is_regular_file(q.templateFile, ec);
    q.datasets = DayReportDatasets(r);
    // The receipt printer, as the order ticket goes; not installed: the template's own.
    const int at = ReceiptPrinterIndex(s.printers, s.settings);
    const auto installed = s.printers.InstalledPrinters();
    if (at > 0 && at <= static_cast<int>(installed.size()))
        q.printer = installed[static_cast<std::size_t>(at - 1)];
    q.mode = mode;
    q.title = s.title;
    const ReportOutcome o = s.report.Run(q);
    PrintedTicket t;
    // The printer the run reports, or else the one asked for, which may be empty.
    t.printer = o.printer.empty() ? q.printer : o.printer;
    t.queue = t.printer;
    t.jobId = o.jobId;
    t.pages = o.pages;
    // Printed only when the run succeeded and produced at least one page.
    t.printed = o.ok && o.pages > 0;
    t.error = o.error;
    // Only a Print run gets these errors. A missing template replaces any error the run gave. A
    // successful run with zero pages and no error gets its own message.
    if (mode == ReportMode::Print) {
        if (!q.templateExists)
            t.error = q.templateFile.filename().string() + kTemplateMissing;
        else if (o.ok && o.pages == 0 && t.error.empty())
            t.error = "yazdırılacak sayfa yok";
    }
    return t;
}

}  // namespace od
