// The end-of-day figures built from the embedded POS database on a known day.
#include "desk/DayReport.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "pos/embedded/EmbeddedClock.h"
#include "settings/SettingKeys.h"
#include "tests/desk/DayFixture.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using namespace day_fixture;

// Converts a plain amount the same way the fixture stores totals, so the report's Currency fields
// can be compared exactly with EXPECT_EQ.
Currency Tl(double amount) {
    return Currency::FromDouble(amount);
}

// Each test gets a new SQLite file in a folder of its own, with the embedded clock pointed at
// clock_, so every moment DayBuilder sets is the time the database keeps.
class DayReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random draws are joined so that runs happening at the same time are unlikely to
        // share a folder.
        dir_ = fs::temp_directory_path() / ("od_dayreport_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
        // The clock is installed before the connection opens and before any order is stored.
        SetEmbeddedClock(&clock_);
        conn_.SetConnectionString("Provider=SQLite;Data Source=" + (dir_ / "pos.db").string());
        // The folder is new, so pos.db does not exist yet and the connection is told to create it.
        conn_.SetCreateMissingDatabase(true);
        conn_.Open();
        ForgetDeskCancellations();
    }
    // Undoes SetUp in reverse. The error_code overload of remove_all keeps a leftover file from
    // throwing out of TearDown.
    void TearDown() override {
        conn_.Close();
        SetEmbeddedClock(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The 5 is the day-end hour. With it, G0 at 04:50 on kDay belongs to the day before and T4 at
    // 05:10 the next morning to the day after, leaving 12 of the 14 orders.
    DayReport BuildFixtureDay(const char* day = kDay) {
        DayBuilder(conn_, clock_, dir_).AddAll(Orders());
        return BuildDayReport(conn_, day, 5);
    }

    FakeClock clock_;
    TConnection conn_;
    fs::path dir_;
};

// Looks at the total row first, then the platforms. It returns null when no title matches, and the
// tests assert on that before dereferencing.
const PlatformDayFigures* FindTitle(const DayReport& r, const std::string& title) {
    if (title == r.total.title) return &r.total;
    for (const auto& p : r.platforms)
        if (p.title == title) return &p;
    return nullptr;
}

// Worked out by hand from the fixture table: cancelled orders count as orders but bring no
// money; minutes only over the orders whose times were kept.
TEST_F(DayReportTest, PlatformsAndTotal) {
    struct Case {
        const char* title;
        int orders, delivered, byRestaurant, byPlatform;
        double gross, discounts, net;
        int wayKnown;
        double wayAverage, wayWorst;
        int deliveredKnown;
        double deliveredAverage, deliveredWorst;
    };
    // Getir from the table: G1, G2, G5, G3 and G4 make 5 orders, with G5 cancelled and bringing no
    // money. Gross is 230+150+110+175 = 665, less G1's 30 discount gives 635. The way minutes are
    // 15, 25, 20 and 5, so (65)/4 = 16.25, expected as 16.3. Averages are therefore compared after
    // rounding to one decimal, and the total's 145/4 = 36.25 appears as 36.3 in the same way.
    const Case cases[] = {
        {"Getir Yemek", 5, 3, 1, 0, 665, 30, 635, 4, 16.3, 25, 3, 35, 45},
        {"Trendyol Yemek", 3, 2, 0, 1, 440, 20, 420, 1, 10, 10, 1, 40, 40},
        {"Yemeksepeti", 4, 1, 1, 1, 320, 0, 320, 0, 0, 0, 0, 0, 0},
        {"Toplam", 12, 6, 2, 2, 1425, 50, 1375, 5, 15, 25, 4, 36.3, 45},
    };
    const DayReport r = BuildFixtureDay();
    ASSERT_EQ(r.platforms.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const PlatformDayFigures* p = FindTitle(r, c.title);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->orders, c.orders);
        EXPECT_EQ(p->delivered, c.delivered);
        EXPECT_EQ(p->cancelledByRestaurant, c.byRestaurant);
        EXPECT_EQ(p->cancelledByPlatform, c.byPlatform);
        EXPECT_EQ(p->gross, Tl(c.gross));
        EXPECT_EQ(p->discounts, Tl(c.discounts));
        EXPECT_EQ(p->net, Tl(c.net));
        EXPECT_EQ(p->toOnTheWay.known, c.wayKnown);
        EXPECT_NEAR(p->toOnTheWay.average, c.wayAverage, 1e-9);
        EXPECT_NEAR(p->toOnTheWay.worst, c.wayWorst, 1e-9);
        EXPECT_EQ(p->toDelivered.known, c.deliveredKnown);
        EXPECT_NEAR(p->toDelivered.average, c.deliveredAverage, 1e-9);
        EXPECT_NEAR(p->toDelivered.worst, c.deliveredWorst, 1e-9);
    }
    EXPECT_EQ(r.platforms[0].platformType, kPlatformGetirYemek);
    EXPECT_EQ(r.dayTitle, kDayTitle);
}

TEST_F(DayReportTest, CancellationsOfBothKindsWithTheirReasons) {
    const DayReport r = BuildFixtureDay();
    // G5 and Y2 share the restaurant's reason, giving a count of 2. T3 has its own platform
    // reason. Y3 was cancelled by the platform with an empty reason and is listed under
    // kPlatformCancelledText.
    const std::vector<std::tuple<std::string, bool, int>> expected = {
        {"Ürün kalmadı", false, 2},
        {"Müşteri iptal talep etti", true, 1},
        {kPlatformCancelledText, true, 1},
    };
    std::vector<std::tuple<std::string, bool, int>> got;
    // The entry with the highest count comes first, so the restaurant's reason at 2 leads.
    for (const CancelCount& c : r.total.cancelReasons) got.emplace_back(c.reason, c.byPlatform, c.orders);
    // The two platform reasons are equally frequent: either order is right.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_TRUE((got[1] == expected[1] && got[2] == expected[2]) ||
                (got[1] == expected[2] && got[2] == expected[1]));

    // On Yemeksepeti, Y2 (restaurant) and Y3 (platform) tie at one order each, and the
    // restaurant's entry is expected first.
    const PlatformDayFigures* ys = FindTitle(r, "Yemeksepeti");
    ASSERT_NE(ys, nullptr);
    ASSERT_EQ(ys->cancelReasons.size(), 2u);
    EXPECT_FALSE(ys->cancelReasons[0].byPlatform);
    EXPECT_TRUE(ys->cancelReasons[1].byPlatform);
}

TEST_F(DayReportTest, PaymentsByKindWithoutCancelledOrders) {
    struct Case {
        const char* kind;
        int orders;
        double amount;
    };
    // Cash at the door is G1 200 + T2 120 + G3 110 + G4 175 + Y4 70 = 675. It takes the net 200
    // for G1, not 230, and counts orders still preparing or on the way, while G5 and Y2 are left
    // out as cancelled.
    const Case expected[] = {
        {"Online Ödendi", 1, 150},
        {"Kapıda Nakit", 5, 675},
        {"Kapıda Kredi Kartı", 1, 300},
        {"Kapıda Pluxee Kart", 1, 250},
    };
    const DayReport r = BuildFixtureDay();
    ASSERT_EQ(r.payments.size(), std::size(expected));
    for (std::size_t i = 0; i < r.payments.size(); ++i) {
        SCOPED_TRACE(expected[i].kind);
        EXPECT_EQ(r.payments[i].kind, expected[i].kind);
        EXPECT_EQ(r.payments[i].orders, expected[i].orders);
        EXPECT_EQ(r.payments[i].amount, Tl(expected[i].amount));
    }
}

// Cash is what a courier took at the door for delivered orders; a GO package is the
// platform's courier's; an order still on the way is counted, its cash not yet.
TEST_F(DayReportTest, CourierCashAndCard) {
    struct Case {
        const char* courier;
        int deliveries;
        double cash, card;
        int onTheWay;
    };
    // Ali has G1 (200 cash), G2 (paid online, neither cash nor card) and Y1 (Pluxee counted as
    // card 250). Veli has T1 (card 300) and G4 (cash 175). G3 is on the way, so its 110 is not yet
    // cash. T2 is a GO package and is not Veli's, and G0 and T4 fall on other business days.
    const Case expected[] = {
        {"Ali", 3, 200, 250, 0},
        {"Veli", 2, 175, 300, 1},
    };
    const DayReport r = BuildFixtureDay();
    ASSERT_EQ(r.couriers.size(), std::size(expected));
    for (std::size_t i = 0; i < r.couriers.size(); ++i) {
        SCOPED_TRACE(expected[i].courier);
        EXPECT_EQ(r.couriers[i].courier, expected[i].courier);
        EXPECT_EQ(r.couriers[i].deliveries, expected[i].deliveries);
        EXPECT_EQ(r.couriers[i].cash, Tl(expected[i].cash));
        EXPECT_EQ(r.couriers[i].card, Tl(expected[i].card));
        EXPECT_EQ(r.couriers[i].onTheWay, expected[i].onTheWay);
    }
}

TEST_F(DayReportTest, HoursInBusinessDayOrderPerPlatform) {
    struct Case {
        std::size_t position;
        int hour;
        std::vector<int> perPlatform;  // Getir, Trendyol, Yemeksepeti
    };
    // The 24 hours start at the day-end hour, so hour h sits at position (h - 5 + 24) % 24: hour 0
    // is at 19 and 04:40 (Y4) at 23. Cancelled orders are included, since the sum must equal the
    // total order count.
    const Case cases[] = {
        {0, 5, {0, 0, 0}},   {6, 11, {1, 0, 0}}, {7, 12, {1, 1, 0}}, {8, 13, {0, 1, 0}},
        {18, 23, {1, 0, 0}}, {19, 0, {0, 0, 0}}, {20, 1, {1, 0, 0}}, {23, 4, {0, 0, 1}},
    };
    const DayReport r = BuildFixtureDay();
    ASSERT_EQ(r.hours.size(), 24u);
    int sum = 0;
    for (const auto& h : r.hours)
        for (int n : h.perPlatform) sum += n;
    EXPECT_EQ(sum, r.total.orders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(r.hours[c.position].hour, c.hour);
        EXPECT_EQ(r.hours[c.position].perPlatform, c.perPlatform);
    }
}

// The neighbouring business days take the orders of either side of 05:00.
TEST_F(DayReportTest, NeighbouringDaysSplitAtTheDayEndHour) {
    // The orders are stored once here because several days are reported from the same database.
    DayBuilder(conn_, clock_, dir_).AddAll(Orders());
    struct Case {
        const char* day;
        int orders;
        double net;
    };
    // 2026-03-08 gets only G0 (04:50 on the 9th, before 05:00). 2026-03-10 gets only T4 (05:10).
    // The 11th has nothing, and a day with no orders is reported as zeros, not refused.
    const Case cases[] = {
        {"2026-03-08", 1, 888}, {kDay, 12, 1375}, {"2026-03-10", 1, 999}, {"2026-03-11", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        const DayReport r = BuildDayReport(conn_, c.day, 5);
        EXPECT_EQ(r.total.orders, c.orders);
        EXPECT_EQ(r.total.net, Tl(c.net));
    }
    // With the day ending at midnight, 01:30 and 04:40 belong to the calendar date.
    EXPECT_EQ(BuildDayReport(conn_, "2026-03-10", 0).total.orders, 3);
}

TEST(BusinessDay, DateOfAMoment) {
    struct Case {
        int hour, minute, endHour;
        const char* day;
    };
    // A moment before endHour belongs to the date before, so 04:59 gives the 9th and 05:00 the
    // 10th. With endHour 0 every moment is its own date, and with endHour 23, 22:00 still belongs
    // to the 9th.
    const Case cases[] = {
        {1, 30, 5, "2026-03-09"},  {4, 59, 5, "2026-03-09"},  {5, 0, 5, "2026-03-10"},
        {5, 10, 5, "2026-03-10"},  {23, 59, 5, "2026-03-10"}, {0, 0, 0, "2026-03-10"},
        {23, 59, 0, "2026-03-10"}, {22, 0, 23, "2026-03-09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " end " +
                     std::to_string(c.endHour));
        EXPECT_EQ(BusinessDayOf(EncodeDateTime(2026, 3, 10, c.hour, c.minute), c.endHour), c.day);
    }
}

TEST(BusinessDay, DayEndHourSetting) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("od_dayend_" + std::to_string(rd()));
    fs::create_directories(dir);
    const SettingsStore settings(dir);
    struct Case {
        const char* value;
        int hour;
    };
    // Only whole numbers 0 to 23 are taken, with surrounding spaces trimmed. Empty, out of range,
    // non-numeric or fractional values all give 5.
    const Case cases[] = {{"", 5},   {"3", 3},  {"0", 0},   {"23", 23}, {" 6 ", 6},
                          {"24", 5}, {"-1", 5}, {"beş", 5}, {"4.5", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        settings.Write(keys::kGunSonuSaati, c.value);
        EXPECT_EQ(DayEndHour(settings), c.hour);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(DayReportTest, BadDatesAreRefused) {
    // Only an exact yyyy-mm-dd of a real calendar date is accepted. Missing zero padding, another
    // layout, a 30 February, a 13th month or trailing text all throw.
    for (const char* day : {"", "2026-3-9", "2026-02-30", "09.03.2026", "2026-13-01", "2026-03-09x"}) {
        SCOPED_TRACE(day);
        EXPECT_THROW(BuildDayReport(conn_, day, 5), std::invalid_argument);
    }
}

// An order cancelled before its states were kept still gets its canceller noted.
TEST_F(DayReportTest, CancellerNotedWithoutKeptStates) {
    // The order is stored straight as state 4 with a reason and no status change, so nothing
    // records who cancelled it. The report then counts it as the restaurant's.
    TStoredProc head(conn_, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    head.Refresh();
    head.SetParam("@PLATFORMTYPE", DbValue::Int(G));
    head.SetParam("@ORDERID", DbValue::Text("old"));
    head.SetParam("@CUSTOMERNAME", DbValue::Text("Eski"));
    head.SetParam("@ORDERSTATE", DbValue::Int(4));
    head.SetParam("@CANCELREASON", DbValue::Text("Adres bulunamadı"));
    // Set before ExecProc, so the stored time is 12:00 on kDay and the order falls inside the
    // reported day.
    clock_.Set(UtcToTimePoint(LocalToUtc(EncodeDateTime(2026, 3, 9, 12, 0))));
    head.ExecProc();
    const auto id = head.ReturnValue();
    // Each call rebuilds the report, so it reads the database as it is after the mark below.
    auto report = [&] { return BuildDayReport(conn_, kDay, 5).total; };
    EXPECT_EQ(report().cancelledByRestaurant, 1);

    TStoredProc mark(conn_, kMarkCancellerProc);
    mark.Refresh();
    mark.SetParam("@ID", DbValue::Int(id));
    mark.SetParam("@IPTALEDEN", DbValue::Int(kCancelledByPlatform));
    mark.ExecProc();
    EXPECT_EQ(report().cancelledByPlatform, 1);
    EXPECT_EQ(report().cancelledByRestaurant, 0);
}

}  // namespace
}  // namespace od
