#pragma once
// A business day filled in by hand with figures easy to find on a screen, a ticket or a page:
// three platforms, cancellations of both kinds, meal cards, two couriers (one still out) and
// hours that run past midnight.
#include "desk/DayReport.h"

namespace od::testing {

inline PlatformDayFigures HandFilledPlatform(int type, const char* title, int orders, int delivered, int byUs,
                                             int byThem, std::int64_t gross, std::int64_t discounts) {
    PlatformDayFigures p;
    p.platformType = type;
    p.title = title;
    p.orders = orders;
    p.delivered = delivered;
    p.cancelledByRestaurant = byUs;
    p.cancelledByPlatform = byThem;
    p.gross = Currency::FromUnits(gross);
    p.discounts = Currency::FromUnits(discounts);
    p.net = p.gross - p.discounts;
    p.toOnTheWay = {orders - byUs - byThem, 14, 31};
    p.toDelivered = {delivered, 38, 72};
    return p;
}

// dayTitle names the day; the hours' counts add up to the platforms' orders.
inline DayReport HandFilledDay(const char* dayTitle = "14.12.2026 Pazartesi") {
    DayReport r;
    r.from = 46370.0 + 5.0 / 24;  // 14.12.2026 05:00
    r.to = r.from + 1;
    r.dayTitle = dayTitle;
    r.platforms = {HandFilledPlatform(4, "Getir Yemek", 21, 18, 1, 1, 9876, 432),
                   HandFilledPlatform(5, "Trendyol Yemek", 14, 12, 0, 2, 6543, 210),
                   HandFilledPlatform(0, "Yemeksepeti", 9, 8, 1, 0, 3210, 0)};
    r.platforms[0].cancelReasons = {{"Müşteri vazgeçti", true, 1}, {"Ürün kalmadı", false, 1}};
    r.platforms[1].cancelReasons = {{"", true, 2}};
    r.platforms[2].cancelReasons = {{"Adres bulunamadı", false, 1}};
    r.total = HandFilledPlatform(0, "Toplam", 44, 38, 2, 3, 19629, 642);
    r.total.toOnTheWay = {39, 15, 31};
    r.total.toDelivered = {38, 41, 72};
    r.payments = {{"Online Ödendi", 25, Currency::FromUnits(10543)},
                  {"Kapıda Nakit", 8, Currency::FromRaw(31245000)},  // 3.124,50
                  {"Kapıda Kredi Kartı", 5, Currency::FromUnits(2890)},
                  {"Kapıda Pluxee Kart", 1, Currency::FromUnits(350)}};
    r.couriers = {{"Ahmet Demir", 7, Currency::FromRaw(21245000), Currency::FromUnits(1640), 0},
                  {"Şükrü Öztürk", 4, Currency::FromUnits(1000), Currency::FromUnits(1600), 1}};
    // 11:00 .. 23:00, then 00:00 .. 01:00 of the night: 44 orders.
    const int perHour[][3] = {{1, 0, 0}, {3, 2, 1}, {4, 2, 1}, {1, 1, 0}, {0, 0, 0},
                              {1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {2, 2, 1}, {1, 1, 1},
                              {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 15; ++i)
        r.hours.push_back({(11 + i) % 24, {perHour[i][0], perHour[i][1], perHour[i][2]}});
    return r;
}

}  // namespace od::testing
