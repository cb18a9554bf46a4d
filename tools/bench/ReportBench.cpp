// The end-of-day report on a busy day, run on demand for the README (never by the tests):
//   build/tools/bench/reportbench [--orders N] [--runs N]
// Stores N orders (default 2,000) over one business day in a fresh embedded POS database
// through the desk's procedures, with two lines each and their state changes kept, then
// builds the day's report `runs` times (default 10) and prints the slowest and the median.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/DayReport.h"
#include "os/Clock.h"
#include "pos/Database.h"
#include "pos/embedded/EmbeddedClock.h"
#include "settings/DateTime.h"

namespace fs = std::filesystem;
using namespace od;

namespace {

// Payment notes go to orders by i % 4, so each of the four recurs every fourth order of the day.
constexpr const char* kPayments[] = {"Online Ödendi", "Kapıda Nakit", "Kapıda Kredi Kartı",
                                     "Kapıda Pluxee Kart"};
// Couriers go by i % 5, so the day's report can name at most these five.
constexpr const char* kCouriers[] = {"Ali", "Veli", "Ayşe", "Mehmet", "Zeynep"};
// Platform types go to orders by i % 3, so a backlog splits evenly across the three.
constexpr int kPlatforms[] = {0, 4, 5};

// Parameters are set by name after Refresh, so a call may pass only a subset of them. `ret` gets
// the procedure's return value only when it is non-null.
void Call(TConnection& conn, const char* proc, const std::vector<std::pair<const char*, DbValue>>& params,
          std::int64_t* ret = nullptr) {
    TStoredProc sp(conn, proc);
    sp.Refresh();
    for (const auto& [name, value] : params) sp.SetParam(name, value);
    sp.ExecProc();
    if (ret) *ret = sp.ReturnValue();
}

// Before each procedure call the fake clock is moved to the event's local time, so the procedures
// stamp rows with times inside the business day. The whole day is stored in one transaction.
void StoreDay(TConnection& conn, FakeClock& clock, int orders) {
    const TDateTime start = EncodeDateTime(2026, 3, 9, 10, 0);
    const auto at = [&](TDateTime local) { clock.Set(UtcToTimePoint(LocalToUtc(local))); };
    InTransaction(conn, [&] {
        for (int i = 0; i < orders; ++i) {
            // Spread over 10:00 to 03:00 the next night.
            const TDateTime arrive = start + (17.0 / 24) * i / orders;
            // With 2,000 orders, order 1,000 arrives at 10:00 + 17 h × 1000 / 2000, which is
            // 18:30.
            at(arrive);
            const std::string id = "B" + std::to_string(i);
            const int platform = kPlatforms[i % 3];
            // Every 17th order, starting with order 0, is cancelled: 118 of the default 2,000.
            const bool cancelled = i % 17 == 0;
            std::int64_t row = 0;
            // The first call stores the order in state 1. The row it returns becomes the BELGEID
            // of the lines. The total is always 180: two lines of 90, or on every fifth order two
            // of 100 less the 20 coupon.
            Call(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE",
                 {{"@PLATFORMTYPE", DbValue::Int(platform)},
                  {"@ORDERID", DbValue::Text(id)},
                  {"@CUSTOMERNAME", DbValue::Text("Müşteri " + id)},
                  {"@PAYMENTNOTE", DbValue::Text(kPayments[i % 4])},
                  {"@ORDERTOTAL", DbValue::Money(Currency::FromUnits(180))},
                  {"@PROMOCODE", DbValue::Text(i % 5 == 0 ? "Kupon -20,00" : "")},
                  {"@ORDERSTATE", DbValue::Int(1)}},
                 &row);
            for (int line = 0; line < 2; ++line)
                Call(conn, "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE",
                     {{"@BELGEID", DbValue::Int(row)},
                      {"@NAME", DbValue::Text("Ürün")},
                      {"@LISTPRICE", DbValue::Money(Currency::FromUnits(i % 5 == 0 ? 100 : 90))}});
            // Later state changes call the same procedure keyed by platform and order id. `minutes
            // / 1440` turns minutes into a fraction of a day.
            const auto state = [&](int s, double minutes, const char* courier) {
                at(arrive + minutes / 1440);
                Call(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE",
                     {{"@PLATFORMTYPE", DbValue::Int(platform)},
                      {"@ORDERID", DbValue::Text(id)},
                      {"@ORDERSTATE", DbValue::Int(s)},
                      {"@KURYEADI", DbValue::Text(courier)},
                      {"@CANCELREASON", DbValue::Text(s == 4 ? "Ürün kalmadı" : "")}});
            };
            // A cancelled order gets only state 4, five minutes after arrival, and no courier.
            if (cancelled) {
                state(4, 5, "");
                continue;
            }
            state(2, 10 + i % 20, kCouriers[i % 5]);
            // Every 50th order stays in state 2, unless it was already cancelled (as 0 and 850
            // are).
            if (i % 50 != 0) state(3, 30 + i % 25, kCouriers[i % 5]);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    int orders = 2000, runs = 10;
    // Flags are read in pairs. An unknown flag is skipped with its value, a lone last flag is
    // ignored, and stoi throws on a value that is not a number.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--orders") orders = std::stoi(argv[i + 1]);
        if (arg == "--runs") runs = std::stoi(argv[i + 1]);
    }
    const fs::path dir = fs::temp_directory_path() / ("reportbench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    FakeClock clock;
    // The embedded procedures read this fake clock. It is set before the database opens and
    // cleared at the end, before `clock` goes out of scope.
    SetEmbeddedClock(&clock);
    TConnection conn;
    conn.SetConnectionString("Provider=SQLite;Data Source=" + (dir / "pos.db").string());
    conn.SetCreateMissingDatabase(true);
    conn.Open();
    StoreDay(conn, clock, orders);

    std::vector<double> ms;
    DayReport report;
    for (int run = 0; run < runs; ++run) {
        const auto started = std::chrono::steady_clock::now();
        // Each timed run covers both building the report and rendering its text. The text itself
        // is discarded.
        report = BuildDayReport(conn, "2026-03-09", 5);
        const std::string text = DayReportText(report);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("orders in the day: %d (stored %d), couriers %zu\n", report.total.orders, orders,
                report.couriers.size());
    std::printf("report built and printed as a table: median %.1f ms, slowest %.1f ms over %d runs\n",
                ms[ms.size() / 2], ms.back(), runs);
    conn.Close();
    SetEmbeddedClock(nullptr);
    fs::remove_all(dir);
    // Exit status 0 only when the report counts every stored order, cancelled ones included.
    return report.total.orders == orders ? 0 : 1;
}
