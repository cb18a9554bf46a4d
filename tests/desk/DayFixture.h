#pragma once
// A known business day in the embedded POS database: orders stored, moved through their
// states and cancelled the way the desk does it, with the embedded clock set to each moment.
#include <filesystem>
#include <string>
#include <vector>

#include "desk/PlatformCancellations.h"
#include "integration/HttpTransport.h"
#include "integration/OrderModel.h"
#include "integration/TSiparisEntegrasyon.h"
#include "os/Clock.h"
#include "pos/Database.h"
#include "settings/DateTime.h"
#include "settings/untGeneral.h"

namespace od::day_fixture {

enum class Cancel { None, ByRestaurant, ByPlatform };

struct FixtureOrder {
    int platform;
    const char* orderId;
    int arrive;  // minutes after 00:00 of kDay; past 1440 is the next calendar date
    int state;   // where the order ends: 1 preparing, 2 on the way, 3 delivered, 4 cancelled
    const char* payment;
    const char* courier;
    const char* deliveryType;
    double total;
    double lines;
    const char* promo;
    int toOnTheWay;   // minutes after arrival; -1: stored in its state, no time kept
    int toDelivered;  // likewise
    Cancel cancel = Cancel::None;
    const char* reason = "";
};

inline constexpr const char* kDay = "2026-03-09";  // a Monday
inline constexpr const char* kDayTitle = "09.03.2026 Pazartesi";
inline constexpr int G = kPlatformGetirYemek, T = kPlatformTrendyolYemek, Y = kPlatformYemekSepeti;
inline constexpr int kNextDay = 24 * 60;

// The day's figures are worked out by hand from this table in the tests that use it.
inline const std::vector<FixtureOrder>& Orders() {
    static const std::vector<FixtureOrder> orders = {
        // 04:50 belongs to the business day before.
        {G, "G0", 4 * 60 + 50, 3, "Kapıda Nakit", "Ali", "1", 888, 888, "", 10, 30},
        {G, "G1", 11 * 60 + 5, 3, "Kapıda Nakit", "Ali", "1", 200, 230, "Getir indirimi -30,00", 15, 35},
        {G, "G2", 12 * 60 + 40, 3, "Online Ödendi", "Ali", "1", 150, 150, "", 25, 45},
        {T, "T1", 12 * 60 + 10, 3, "Kapıda Kredi Kartı", "Veli", "", 300, 320, "", 10, 40},
        // A Trendyol GO package: the platform's courier takes the cash, whatever name is stored.
        {T, "T2", 13 * 60, 3, "Kapıda Nakit", "Veli", "GO", 120, 120, "", -1, -1},
        {G, "G5", 14 * 60, 4, "Kapıda Nakit", "", "1", 60, 60, "", -1, -1, Cancel::ByRestaurant,
         "Ürün kalmadı"},
        {Y, "Y3", 18 * 60, 4, "Online Ödendi", "", "", 95, 95, "", -1, -1, Cancel::ByPlatform, ""},
        {T, "T3", 19 * 60 + 30, 4, "Kapıda Nakit", "", "", 80, 80, "", -1, -1, Cancel::ByPlatform,
         "Müşteri iptal talep etti"},
        // Delivered before its times were kept: left out of the minutes.
        {Y, "Y1", 20 * 60 + 15, 3, "Kapıda Pluxee Kart", "Ali", "", 250, 250, "", -1, -1},
        {Y, "Y2", 21 * 60, 4, "Kapıda Nakit", "Ali", "", 90, 90, "", -1, -1, Cancel::ByRestaurant,
         "Ürün kalmadı"},
        {G, "G3", 23 * 60 + 50, 2, "Kapıda Nakit", "Veli", "1", 110, 110, "", 20, -1},
        // After midnight, still the day before's business day.
        {G, "G4", kNextDay + 90, 3, "Kapıda Nakit", "Veli", "1", 175, 175, "", 5, 25},
        {Y, "Y4", kNextDay + 4 * 60 + 40, 1, "Kapıda Nakit", "", "", 70, 70, "", -1, -1},
        // 05:10 opens the next business day.
        {T, "T4", kNextDay + 5 * 60 + 10, 3, "Kapıda Nakit", "Ali", "", 999, 999, "", 5, 20},
    };
    return orders;
}

// No platform is called back: the desk's own database update is all the fixture needs.
class NoNetwork final : public IHttpTransport {
public:
    HttpResponse Send(const HttpRequestData&) override { throw HttpError("no network in this fixture"); }
};

// Stores orders into `conn` as the desk does, moving `clock` (the embedded database's) to
// each moment. `folder` holds the settings the platform client is made with.
class DayBuilder {
public:
    DayBuilder(TConnection& conn, FakeClock& clock, const std::filesystem::path& folder)
        : conn_(conn),
          clock_(clock),
          settings_(folder),
          client_(TClientContext{settings_, &conn, clock, net_, folder}, false) {}

    void Add(const FixtureOrder& o) {
        const TDateTime arrive = EncodeDateTime(2026, 3, 9) + o.arrive / 1440.0;
        At(arrive);
        const bool kept = o.toOnTheWay >= 0 || o.cancel != Cancel::None;
        TStoredProc head(conn_, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
        head.Refresh();
        head.SetParam("@PLATFORMTYPE", DbValue::Int(o.platform));
        head.SetParam("@ORDERID", DbValue::Text(o.orderId));
        head.SetParam("@CUSTOMERNAME", DbValue::Text(std::string("Müşteri ") + o.orderId));
        head.SetParam("@PAYMENTNOTE", DbValue::Text(o.payment));
        head.SetParam("@ORDERTOTAL", DbValue::Money(Currency::FromDouble(o.total)));
        head.SetParam("@PROMOCODE", DbValue::Text(o.promo));
        head.SetParam("@DELIVERYTYPE", DbValue::Text(o.deliveryType));
        head.SetParam("@KURYEADI", DbValue::Text(kept ? "" : o.courier));
        head.SetParam("@ORDERSTATE", DbValue::Int(kept ? 1 : o.state));
        head.ExecProc();
        const int id = static_cast<int>(head.ReturnValue());

        TStoredProc line(conn_, "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1");
        line.Refresh();
        line.SetParam("@BELGEID", DbValue::Int(id));
        line.SetParam("@NAME", DbValue::Text("Menü"));
        line.SetParam("@PRICE", DbValue::Money(Currency::FromDouble(o.lines)));
        line.SetParam("@LISTPRICE", DbValue::Money(Currency::FromDouble(o.lines)));
        line.ExecProc();

        if (o.toOnTheWay >= 0) Change(o, arrive + o.toOnTheWay / 1440.0, TSiparisDurumu::stYolaCikti);
        if (o.toDelivered >= 0) Change(o, arrive + o.toDelivered / 1440.0, TSiparisDurumu::stTeslimEdildi);
        if (o.cancel == Cancel::ByRestaurant) {
            At(arrive + 10 / 1440.0);
            client_.TSiparisEntegrasyon::ChangeStatus(
                o.platform, o.orderId, o.orderId, TSiparisDurumu::stIptalEdildi, "", "", "12", o.reason, "");
        }
        if (o.cancel == Cancel::ByPlatform) {
            At(arrive + 10 / 1440.0);
            ApplyPlatformCancellation(client_, conn_, StoredOrderState{id, o.platform, o.orderId, "", 1, ""},
                                      o.reason);
        }
    }
    void AddAll(const std::vector<FixtureOrder>& orders) {
        for (const FixtureOrder& o : orders) Add(o);
    }

private:
    void At(TDateTime local) { clock_.Set(UtcToTimePoint(LocalToUtc(local))); }
    void Change(const FixtureOrder& o, TDateTime when, TSiparisDurumu state) {
        At(when);
        client_.TSiparisEntegrasyon::ChangeStatus(o.platform, o.orderId, o.orderId, state, o.deliveryType,
                                                  o.courier, "", "", "");
    }

    TConnection& conn_;
    FakeClock& clock_;
    SettingsStore settings_;
    NoNetwork net_;
    TSiparisEntegrasyon client_;
};

}  // namespace od::day_fixture
