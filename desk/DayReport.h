#pragma once
// The day in numbers: what each platform, each payment kind and each courier did in one
// business day. Built in the core from the POS database's procedures; the window, the roll
// ticket, the PDF and deskctl only present it.
#include <optional>
#include <string>
#include <vector>

#include "pos/Database.h"
#include "settings/Currency.h"

namespace od {

class SettingsStore;

// Who cancelled an order, as the state history keeps it (IPTALEDEN). An order with no note
// counts as the restaurant's unless it carries the platform's stored reason.
inline constexpr int kCancelledByRestaurant = 1;
inline constexpr int kCancelledByPlatform = 2;
inline constexpr const char* kDayOrdersProc = "SP_SIPARIS_PLATFORM_GUNSONU_LIST";
inline constexpr const char* kMarkCancellerProc = "SP_SIPARIS_PLATFORM_IPTALEDEN_UPDATE";

// Minutes from an order's arrival to a later state, over the orders where that time is known.
struct MinutesFigure {
    int known = 0;       // orders the figure is made of; 0 = nothing known (show "—")
    double average = 0;  // minutes
    double worst = 0;    // minutes
};

struct CancelCount {
    std::string reason;       // as stored; "" shows as "(sebep yok)"
    bool byPlatform = false;  // false: the restaurant cancelled
    int orders = 0;
};

// One platform's day, or the day's total (platformType == 0, title "Toplam").
struct PlatformDayFigures {
    int platformType = 0;  // PLATFORMTYPE of the orders; 0 for the total row
    std::string title;     // "Getir Yemek", "Trendyol Yemek", "Yemeksepeti", "Toplam"
    int orders = 0;
    int delivered = 0;
    int cancelledByRestaurant = 0;
    int cancelledByPlatform = 0;
    std::vector<CancelCount> cancelReasons;
    Currency gross;      // lines before discounts, cancelled orders left out
    Currency discounts;  // what came off (positive)
    Currency net;        // gross - discounts = what the orders total
    MinutesFigure toOnTheWay;
    MinutesFigure toDelivered;
};

// One payment kind in staff words ("Online Ödendi", "Kapıda Nakit", "Kapıda Kredi Kartı",
// "Kapıda Pluxee Kart", ...), cancelled orders left out.
struct PaymentFigure {
    std::string kind;
    int orders = 0;
    Currency amount;
};

struct CourierFigure {
    std::string courier;  // KURYEADI; platform couriers' packages are not a courier's
    int deliveries = 0;   // delivered orders they carried
    Currency cash;        // cash taken at the door: to hand in
    Currency card;        // card (and meal card) payments taken at the door
    int onTheWay = 0;     // orders still on the way with them
};

// Orders that arrived in one hour of the business day, per platform (same order as
// `platforms`, without the total).
struct HourFigure {
    int hour = 0;  // 0..23, the clock hour the orders arrived in
    std::vector<int> perPlatform;
};

struct DayReport {
    double from = 0;                            // business day start (day-count double, local time)
    double to = 0;                              // its end (exclusive)
    std::string dayTitle;                       // "14.12.2026 Pazartesi"
    std::vector<PlatformDayFigures> platforms;  // one per platform that has orders or is configured
    PlatformDayFigures total;
    std::vector<PaymentFigure> payments;
    std::vector<CourierFigure> couriers;
    std::vector<HourFigure> hours;  // in business-day order (e.g. 05..23, 00..04)
};

// The business day that `day` (a calendar date, yyyy-mm-dd) names: from the day-end hour
// setting on that date to the same hour the next day.
// The hour the business day ends (setting; default 5, i.e. 05:00).
int DayEndHour(const SettingsStore& settings);
// The business day that `isoDay` ("2026-12-14") names: from dayEndHour on that date to the
// same hour the next day. Throws DbError (or std::invalid_argument for a bad date).
DayReport BuildDayReport(TConnection& db, const std::string& isoDay, int dayEndHour);
// The business day the moment `now` (day-count double) belongs to, as "yyyy-mm-dd".
std::string BusinessDayOf(double now, int dayEndHour);
// deskctl's plain table and its --json.
std::string DayReportText(const DayReport& r);
std::string DayReportJson(const DayReport& r);

}  // namespace od
