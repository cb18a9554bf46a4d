/*
 * Builds one business day's report from the day-orders procedure and renders it as a plain text
 * table and as JSON. BuildDayReport parses the ISO day, asks the procedure for orders in [day plus
 * the day-end hour, one day later), and reads each row into a DayOrder. It fixes the platform
 * order (the three known ones first, others sorted by type). Then it feeds every order to a
 * per-platform and a total PlatformSum, an hour bucket, a payment kind and, when it qualifies, a
 * courier. Finish turns each sum into figures; DayReportText and DayReportJson only read the
 * finished report.
 */
#include "desk/DayReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "desk/PlatformCancellations.h"
#include "integration/OrderModel.h"
#include "integration/OrderTexts.h"
#include "settings/DateTime.h"
#include "settings/SettingKeys.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {

namespace {

// ORDERSTATE values the sums tell apart; any other state counts as neither on the way, delivered
// nor cancelled.
constexpr int kStateOnTheWay = 2;
constexpr int kStateDelivered = 3;
constexpr int kStateCancelled = 4;

// Shown even on a day without their orders, so the chart's colours stay put.
constexpr int kKnownPlatforms[] = {kPlatformGetirYemek, kPlatformTrendyolYemek, kPlatformYemekSepeti};

// Given to an order whose payment note is blank, and its "Online" start puts it in the first
// payment rank.
constexpr std::string_view kOnlineKind = "Online Ödendi";
constexpr std::string_view kAtDoorPrefix = "Kapıda";
constexpr std::string_view kCashWord = "Nakit";
constexpr std::string_view kUnknownAtDoor = "Kapıda Ödeme";

// One order as the report procedure gives it.
struct DayOrder {
    int platformType = 0;
    int state = 0;
    Currency total;
    Currency lines;
    std::string promo;
    std::string payment;  // staff words
    std::string courier;
    bool platformCourier = false;
    std::string cancelReason;
    bool cancelledByPlatform = false;
    TDateTime created = 0;
    std::optional<TDateTime> onTheWay;
    std::optional<TDateTime> delivered;
};

std::string TextAt(const ResultSet& rs, std::size_t row, const char* column) {
    const DbValue& v = rs.Value(row, column);
    // NULL reads as an empty string.
    return v.IsNull() ? std::string() : v.AsString();
}

std::optional<TDateTime> DateAt(const ResultSet& rs, std::size_t row, const char* column) {
    const DbValue& v = rs.Value(row, column);
    // NULL gives no time, so MinutesSum leaves that order out of its figure.
    if (v.IsNull()) return std::nullopt;
    return v.AsFloat();
}

Currency MoneyAt(const ResultSet& rs, std::size_t row, const char* column) {
    const DbValue& v = rs.Value(row, column);
    // NULL money reads as a zero Currency.
    return v.IsNull() ? Currency() : Currency::FromDouble(v.AsFloat());
}

DayOrder ReadOrder(const ResultSet& rs, std::size_t i) {
    DayOrder o;
    o.platformType = static_cast<int>(rs.Value(i, "PLATFORMTYPE").AsInt());
    o.state = static_cast<int>(rs.Value(i, "ORDERSTATE").AsInt());
    o.total = MoneyAt(rs, i, "ORDERTOTAL");
    o.lines = MoneyAt(rs, i, "LINETOTAL");
    // An order kept without its lines: the total is all that is known of it.
    if (o.lines == Currency()) o.lines = o.total;
    o.promo = TextAt(rs, i, "PROMOCODE");
    const std::string payment = Trimmed(PaymentText(TextAt(rs, i, "PAYMENTNOTE")));
    // A blank payment note counts as paid online.
    o.payment = payment.empty() ? std::string(kOnlineKind) : payment;
    o.courier = Trimmed(TextAt(rs, i, "KURYEADI"));
    o.platformCourier = PlatformCourierCarries(o.platformType, TextAt(rs, i, "DELIVERYTYPE"));
    o.cancelReason = TextAt(rs, i, "CANCELREASON");
    const DbValue& who = rs.Value(i, "IPTALEDEN");
    o.cancelledByPlatform =
        who.IsNull() ? o.cancelReason == kPlatformCancelledText : who.AsInt() == kCancelledByPlatform;
    o.created = rs.Value(i, "CREATEDATE").AsFloat();
    o.onTheWay = DateAt(rs, i, "YOLATARIHI");
    o.delivered = DateAt(rs, i, "TESLIMTARIHI");
    return o;
}

bool AtDoor(std::string_view kind) {
    return kind.starts_with(kAtDoorPrefix);
}
// A payment at the door of an unknown kind counts as cash: the courier is asked for it
// rather than it going missing.
bool CashAtDoor(std::string_view kind) {
    // "Kapıda Nakit" and "Kapıda Ödeme" count as cash; "Kapıda Kredi Kartı" does not.
    return AtDoor(kind) && (kind.find(kCashWord) != std::string_view::npos || kind == kUnknownAtDoor);
}

// Online first, then cash at the door, card at the door, meal cards, anything else.
int PaymentRank(std::string_view kind) {
    // Only a stable-sort key, so kinds of equal rank keep the payment map's alphabetical order.
    if (kind.starts_with("Online")) return 0;
    if (CashAtDoor(kind)) return 1;
    if (kind == "Kapıda Kredi Kartı") return 2;
    if (AtDoor(kind)) return 3;
    return 4;
}

struct MinutesSum {
    int known = 0;
    double sum = 0;
    double worst = 0;
    void Add(TDateTime from, std::optional<TDateTime> to) {
        if (!to) return;
        // Whole seconds first: day-count fractions are never exact minutes.
        const double minutes = std::max(0.0, std::round((*to - from) * 86400) / 60);
        ++known;
        sum += minutes;
        worst = std::max(worst, minutes);
    }
    MinutesFigure Figure() const {
        MinutesFigure f;
        f.known = known;
        if (known == 0) return f;
        // To a tenth of a minute, so sums read back as they print.
        f.average = std::round(sum / known * 10) / 10;
        f.worst = std::round(worst * 10) / 10;
        return f;
    }
};

struct PlatformSum {
    PlatformDayFigures figures;
    std::map<std::pair<bool, std::string>, int> reasons;
    MinutesSum toOnTheWay, toDelivered;

    void Add(const DayOrder& o) {
        PlatformDayFigures& f = figures;
        ++f.orders;
        // Cancelled orders still count as orders and in the times below, but add no money; reasons
        // are keyed by canceller and text, so the same text is counted apart per canceller.
        if (o.state == kStateCancelled) {
            (o.cancelledByPlatform ? f.cancelledByPlatform : f.cancelledByRestaurant) += 1;
            ++reasons[{o.cancelledByPlatform, o.cancelReason}];
        } else {
            if (o.state == kStateDelivered) ++f.delivered;
            // Gross takes SumUp's lines, net its total, discounts the sum of its discount amounts.
            const OrderSums sums = SumUp(o.lines, o.promo, o.total);
            f.gross += sums.lines;
            for (const OrderDiscount& d : sums.discounts) f.discounts += d.amount;
            f.net += sums.total;
        }
        toOnTheWay.Add(o.created, o.onTheWay);
        toDelivered.Add(o.created, o.delivered);
    }

    PlatformDayFigures Finish() {
        PlatformDayFigures f = figures;
        // The map yields the restaurant's reasons before the platform's, each alphabetically; the
        // stable sort keeps that order among equal counts.
        for (const auto& [key, orders] : reasons) f.cancelReasons.push_back({key.second, key.first, orders});
        // The restaurant's first, then the most frequent.
        std::stable_sort(f.cancelReasons.begin(), f.cancelReasons.end(),
                         [](const CancelCount& a, const CancelCount& b) {
                             if (a.byPlatform != b.byPlatform) return !a.byPlatform;
                             return a.orders > b.orders;
                         });
        f.toOnTheWay = toOnTheWay.Figure();
        f.toDelivered = toDelivered.Figure();
        return f;
    }
};

std::string PlatformTitle(int platformType) {
    const std::string_view name = PlatformName(platformType);
    // A type with no known name is titled by its number, e.g. "Platform 7".
    return name.empty() ? "Platform " + std::to_string(platformType) : std::string(name);
}

std::string DayTitle(TDateTime day) {
    // Day 0 (30.12.1899) was a Saturday.
    static const char* const kDays[] = {"Cumartesi", "Pazar",    "Pazartesi", "Salı",
                                        "Çarşamba",  "Perşembe", "Cuma"};
    // Floored so any time of a day gives that day's weekday; the double modulo keeps days before
    // day 0 non-negative.
    const auto whole = static_cast<long long>(std::floor(day));
    const DateTimeParts p = DecodeDateTime(day);
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", p.day, p.month, p.year);
    return std::string(date) + " " + kDays[((whole % 7) + 7) % 7];
}

TDateTime ParseIsoDay(const std::string& isoDay) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // Exactly ten characters with dashes in place, and sscanf must fill just the three numbers.
    const bool shaped = isoDay.size() == 10 && isoDay[4] == '-' && isoDay[7] == '-' &&
                        std::sscanf(isoDay.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3;
    if (shaped && y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
        const TDateTime day = EncodeDateTime(y, m, d);
        const DateTimeParts back = DecodeDateTime(day);
        // Encoding and decoding back must give the same parts, which rejects dates such as day 31
        // of a 30-day month.
        if (back.year == y && back.month == m && back.day == d) return day;
    }
    throw std::invalid_argument("geçersiz tarih: \"" + isoDay + "\" (YYYY-AA-GG bekleniyor, ör. 2026-12-14)");
}

}  // namespace

int DayEndHour(const SettingsStore& settings) {
    const std::string text = Trimmed(settings.Read(keys::kGunSonuSaati));
    const int fallback = std::stoi(std::string(keys::kGunSonuSaati.defaultValue));
    // Only one or two digits are taken; blank, signed or other text falls back to the key's
    // default, as does a value above 23.
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    const int hour = std::stoi(text);
    return hour <= 23 ? hour : fallback;
}

std::string BusinessDayOf(double now, int dayEndHour) {
    // Moving the moment back by the end hour puts early hours in the previous day: with end hour
    // 5, 03:00 decodes as 22:00 the day before.
    const DateTimeParts p = DecodeDateTime(now - dayEndHour / 24.0);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    return text;
}

DayReport BuildDayReport(TConnection& db, const std::string& isoDay, int dayEndHour) {
    const TDateTime day = ParseIsoDay(isoDay);
    DayReport r;
    // E.g. end hour 5 starts the day at day + 5/24, 05:00, and ends it at 05:00 the next day.
    r.from = day + dayEndHour / 24.0;
    r.to = r.from + 1;
    r.dayTitle = DayTitle(day);

    TStoredProc sp(db, kDayOrdersProc);
    sp.Refresh();
    sp.SetParam("@BASTARIH", DbValue::Date(r.from));
    sp.SetParam("@BITTARIH", DbValue::Date(r.to));
    const ResultSet rows = sp.Open();

    // The known platforms come first so they always have a row and a fixed index, even without
    // orders; other types are appended as they first appear.
    std::vector<int> order(std::begin(kKnownPlatforms), std::end(kKnownPlatforms));
    std::vector<DayOrder> orders;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) {
        orders.push_back(ReadOrder(rows, i));
        if (std::find(order.begin(), order.end(), orders.back().platformType) == order.end())
            order.push_back(orders.back().platformType);
    }
    // Only the appended types are sorted; the known three keep their order.
    std::sort(order.begin() + std::size(kKnownPlatforms), order.end());
    const auto platformIndex = [&](int type) {
        // Every order's type was added to `order` above, so the find always hits.
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), type) - order.begin());
    };

    std::vector<PlatformSum> platforms(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        platforms[i].figures.platformType = order[i];
        platforms[i].figures.title = PlatformTitle(order[i]);
    }
    PlatformSum total;
    total.figures.title = "Toplam";

    std::map<std::string, PaymentFigure> payments;
    std::map<std::string, CourierFigure> couriers;
    for (int i = 0; i < 24; ++i)
        r.hours.push_back({(dayEndHour + i) % 24, std::vector<int>(order.size(), 0)});

    for (const DayOrder& o : orders) {
        const std::size_t at = platformIndex(o.platformType);
        platforms[at].Add(o);
        total.Add(o);
        const int hour = DecodeDateTime(o.created).hour;
        // Clock hour shifted to its bucket: end hour 5, an order at 02 goes to (2-5+24)%24 = 21,
        // the bucket labelled 02.
        ++r.hours[static_cast<std::size_t>((hour - dayEndHour + 24) % 24)].perPlatform[at];
        // Cancelled orders stay in the platform and hour counts, but not in payments or couriers.
        if (o.state == kStateCancelled) continue;

        PaymentFigure& pay = payments[o.payment];
        pay.kind = o.payment;
        ++pay.orders;
        pay.amount += o.total;

        // Packages a platform courier carries, or with no courier named, are no courier's; only
        // on-the-way and delivered orders are counted for one.
        if (o.platformCourier || o.courier.empty()) continue;
        if (o.state != kStateDelivered && o.state != kStateOnTheWay) continue;
        CourierFigure& c = couriers[o.courier];
        c.courier = o.courier;
        if (o.state == kStateOnTheWay) {
            // Still on the way: counted, but the money is not yet with the courier.
            ++c.onTheWay;
            continue;
        }
        ++c.deliveries;
        // A delivered order's total goes to cash or card by how it was paid at the door; one paid
        // online counts only as a delivery.
        if (CashAtDoor(o.payment))
            c.cash += o.total;
        else if (AtDoor(o.payment))
            c.card += o.total;
    }

    for (PlatformSum& p : platforms) r.platforms.push_back(p.Finish());
    r.total = total.Finish();
    for (auto& [kind, figure] : payments) r.payments.push_back(figure);
    std::stable_sort(r.payments.begin(), r.payments.end(),
                     [](const PaymentFigure& a, const PaymentFigure& b) {
                         return PaymentRank(a.kind) < PaymentRank(b.kind);
                     });
    // Couriers come out in name order, as the map holds them.
    for (auto& [name, figure] : couriers) r.couriers.push_back(figure);
    return r;
}

namespace {

// Left-aligned first column, the rest right-aligned, each as wide as its widest cell.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            // Widths count UTF-8 characters, so multi-byte letters do not widen a column; rows may
            // have different numbers of cells.
            widths[c] = std::max(widths[c], Utf8Length(row[c]));
        }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - Utf8Length(row[c]), ' ');
            if (c > 0) line += "  ";
            line += c == 0 ? row[c] + pad : pad + row[c];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string Minutes(const MinutesFigure& m, double value) {
    // Nothing known shows "—"; otherwise one decimal with a comma.
    if (m.known == 0) return "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '.', ',');  // as staff write decimals
    return shown;
}

std::string CancelText(const CancelCount& c) {
    return std::string(c.byPlatform ? "platform" : "restoran") + ": " +
           (c.reason.empty() ? "(sebep yok)" : c.reason) + " × " + std::to_string(c.orders);
}

double Amount(Currency c) {
    // The raw value divided by 10000, as a plain number for JSON.
    return static_cast<double>(c.Raw()) / 10000.0;
}

nlohmann::ordered_json MinutesJson(const MinutesFigure& m) {
    nlohmann::ordered_json j{{"known", m.known}};
    // Null, not 0, when no order had the time.
    j["average"] = m.known ? nlohmann::ordered_json(m.average) : nlohmann::ordered_json(nullptr);
    j["worst"] = m.known ? nlohmann::ordered_json(m.worst) : nlohmann::ordered_json(nullptr);
    return j;
}

nlohmann::ordered_json PlatformJson(const PlatformDayFigures& p) {
    nlohmann::ordered_json reasons = nlohmann::ordered_json::array();
    for (const CancelCount& c : p.cancelReasons)
        reasons.push_back({{"reason", c.reason}, {"byPlatform", c.byPlatform}, {"orders", c.orders}});
    return {{"platformType", p.platformType},
            {"title", p.title},
            {"orders", p.orders},
            {"delivered", p.delivered},
            {"cancelledByRestaurant", p.cancelledByRestaurant},
            {"cancelledByPlatform", p.cancelledByPlatform},
            {"cancelReasons", reasons},
            {"gross", Amount(p.gross)},
            {"discounts", Amount(p.discounts)},
            {"net", Amount(p.net)},
            {"toOnTheWayMinutes", MinutesJson(p.toOnTheWay)},
            {"toDeliveredMinutes", MinutesJson(p.toDelivered)}};
}

}  // namespace

std::string DayReportText(const DayReport& r) {
    std::string out = "Gün Sonu " + r.dayTitle + " (" + FormatTurkish(r.from).substr(0, 16) + " - " +
                      FormatTurkish(r.to).substr(0, 16) + ")\n\n";

    std::vector<std::vector<std::string>> rows{{"Platform", "Sipariş", "Teslim", "İptal (restoran)",
                                                "İptal (platform)", "Brüt", "İndirim", "Net",
                                                "Yola çıkış dk ort/en", "Teslim dk ort/en"}};
    auto platformRow = [&](const PlatformDayFigures& p) {
        rows.push_back(
            {p.title, std::to_string(p.orders), std::to_string(p.delivered),
             std::to_string(p.cancelledByRestaurant), std::to_string(p.cancelledByPlatform),
             FormatMoneyTr(p.gross), FormatMoneyTr(p.discounts), FormatMoneyTr(p.net),
             Minutes(p.toOnTheWay, p.toOnTheWay.average) + " / " + Minutes(p.toOnTheWay, p.toOnTheWay.worst),
             Minutes(p.toDelivered, p.toDelivered.average) + " / " +
                 Minutes(p.toDelivered, p.toDelivered.worst)});
    };
    for (const auto& p : r.platforms) platformRow(p);
    // The total row comes last, in the same columns.
    platformRow(r.total);
    out += Table(rows);

    // The cancellations listed are the total's, already sorted, and only when there are any.
    if (!r.total.cancelReasons.empty()) {
        out += "\nİptaller\n";
        for (const CancelCount& c : r.total.cancelReasons) out += "  " + CancelText(c) + "\n";
    }

    rows = {{"Ödeme", "Sipariş", "Tutar"}};
    for (const auto& p : r.payments)
        rows.push_back({p.kind, std::to_string(p.orders), FormatMoneyTr(p.amount)});
    out += "\n" + Table(rows);

    rows = {{"Kurye", "Teslim", "Nakit (teslim edilecek)", "Kart", "Yolda"}};
    for (const auto& c : r.couriers)
        rows.push_back({c.courier, std::to_string(c.deliveries), FormatMoneyTr(c.cash), FormatMoneyTr(c.card),
                        std::to_string(c.onTheWay)});
    out += "\n" + Table(rows);

    rows = {{"Saat"}};
    // One column per report platform in its order, then the hour's sum.
    for (const auto& p : r.platforms) rows[0].push_back(p.title);
    rows[0].push_back("Toplam");
    for (const auto& h : r.hours) {
        char hour[8];
        std::snprintf(hour, sizeof hour, "%02d:00", h.hour);
        std::vector<std::string> row{hour};
        int sum = 0;
        for (int n : h.perPlatform) {
            row.push_back(std::to_string(n));
            sum += n;
        }
        row.push_back(std::to_string(sum));
        rows.push_back(std::move(row));
    }
    out += "\n" + Table(rows);
    return out;
}

std::string DayReportJson(const DayReport& r) {
    nlohmann::ordered_json j;
    j["day"] = BusinessDayOf(r.from, 0);  // the calendar date the day starts on
    j["title"] = r.dayTitle;
    j["from"] = FormatIso(r.from);
    j["to"] = FormatIso(r.to);
    j["platforms"] = nlohmann::ordered_json::array();
    for (const auto& p : r.platforms) j["platforms"].push_back(PlatformJson(p));
    j["total"] = PlatformJson(r.total);
    j["payments"] = nlohmann::ordered_json::array();
    for (const auto& p : r.payments)
        j["payments"].push_back({{"kind", p.kind}, {"orders", p.orders}, {"amount", Amount(p.amount)}});
    j["couriers"] = nlohmann::ordered_json::array();
    for (const auto& c : r.couriers)
        j["couriers"].push_back({{"courier", c.courier},
                                 {"deliveries", c.deliveries},
                                 {"cash", Amount(c.cash)},
                                 {"card", Amount(c.card)},
                                 {"onTheWay", c.onTheWay}});
    j["hours"] = nlohmann::ordered_json::array();
    for (const auto& h : r.hours) j["hours"].push_back({{"hour", h.hour}, {"perPlatform", h.perPlatform}});
    // Indented by two, with a closing newline.
    return j.dump(2) + "\n";
}

}  // namespace od
