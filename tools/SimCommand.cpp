/*
 * Runs the platform simulator against a program folder until SIGINT or SIGTERM. RunSimCommand
 * reads option pairs and blocks the stop signals before any server thread starts. It starts the
 * simulator, points the folder's settings at it and attaches the POS database when that opens.
 * Then it queues the waiting orders, applies the faults and sets the interval, cancel and split
 * shares. Every 250 ms it prints the simulator's events with local times and ticks it, and after
 * each new batch under jitter it draws a fresh gap. A failing step is printed and the run goes on.
 */
#include "tools/SimCommand.h"

#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "app/dmdPrj.h"
#include "settings/untGeneral.h"
#include "tools/sim/PlatformSimulator.h"
#include "tools/sim/SimFaultOption.h"

namespace od {
namespace {

// The reason, when given, comes before the usage text; the exit is always 2.
int Usage(std::ostream& err, const std::string& why = {}) {
    if (!why.empty()) err << "deskctl sim: " << why << "\n";
    err << "usage: deskctl sim DIR [--port N] [--orders K] [--every SECONDS [--jitter SECONDS]] "
           "[--cancel PERCENT] [--split PERCENT] [--fault TARGET=KIND]...\n"
        << "  --cancel PERCENT  that share of the accepted orders is cancelled one to eight minutes\n"
           "                    after acceptance: Getir Yemek by the customer (1500) or Getir (1600)\n"
           "                    with a note, Trendyol Yemek by the customer, Yemeksepeti by the other\n"
           "                    side setting the POS row to 4\n"
        << "  --split PERCENT   that share of the other accepted Trendyol Yemek packages loses a line\n"
           "                    or one unit one to eight minutes later: the package is cancelled and a\n"
           "                    new one with the same order number and the rest takes its place\n"
        << sim::kFaultOptionHelp;
    return 2;
}

// "14:03:07", local time: the person watching compares it with the desk's own log.
std::string ClockText(TimePoint t) {
    // localtime_r fills the caller's tm. The 16-byte buffer holds the 8 characters of HH:MM:SS and
    // the terminator.
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// The whole text must be a non-negative integer: "30" is accepted; "30s" and "-1" are not.
// std::stoi throws on non-digits and overflow, and that counts as false. value may already be
// written when false is returned.
bool ReadCount(const std::string& text, int& value) {
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size() && value >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// SIGINT and SIGTERM are blocked in every thread and taken here, so the server's
// threads are never interrupted and the main thread wakes for them or its timer.
class StopSignals {
public:
    // pthread_sigmask changes the calling thread only. Threads created later inherit the mask, and
    // the destructor restores the earlier one.
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True when a stop signal arrived within the wait.
    bool Wait(std::chrono::milliseconds d) {
        // Milliseconds split into seconds and nanoseconds: 250 ms becomes {0, 250000000}. A
        // timeout or interruption returns -1, which reads as no stop.
        timespec ts{static_cast<time_t>(d.count() / 1000), static_cast<long>(d.count() % 1000) * 1'000'000};
        const int sig = sigtimedwait(&set_, nullptr, &ts);
        return sig == SIGINT || sig == SIGTERM;
    }

private:
    sigset_t set_;
    sigset_t previous_;
};

}  // namespace

int RunSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) return Usage(err);
    int port = 0, orders = 0, every = 0, jitter = 0, cancel = 0, split = 0;
    std::vector<sim::SimFaultOption> faults;
    // Options come in pairs. A flag without a value, an unknown flag or a bad number is a usage
    // error. --fault may repeat; the other flags overwrite their value.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage(err);
        if (args[i] == "--fault") {
            try {
                faults.push_back(sim::ParseFaultOption(args[i + 1]));
            } catch (const std::invalid_argument& e) {
                return Usage(err, e.what());
            }
            continue;
        }
        int* target = args[i] == "--port"     ? &port
                      : args[i] == "--orders" ? &orders
                      : args[i] == "--every"  ? &every
                      : args[i] == "--jitter" ? &jitter
                      : args[i] == "--cancel" ? &cancel
                      : args[i] == "--split"  ? &split
                                              : nullptr;
        if (!target || !ReadCount(args[i + 1], *target)) return Usage(err);
    }
    // jitter ≤ every keeps every - jitter from going negative; every 30 with jitter 10 gives gaps
    // of 20 to 40 s.
    if (port > 65535 || jitter > every || cancel > 100 || split > 100) return Usage(err);
    // A demo feels real when orders do not arrive like clockwork: each gap is every ± jitter.
    std::mt19937 random(std::random_device{}());
    auto nextGap = [&] {
        // Both bounds are included in the distribution.
        return std::chrono::seconds(every + std::uniform_int_distribution<int>(-jitter, jitter)(random));
    };
    const std::filesystem::path dir(args[1]);
    if (!std::filesystem::is_directory(dir)) throw std::runtime_error("program folder not found: " + args[1]);
    SettingsStore settings(std::filesystem::absolute(dir));

    StopSignals signals;  // before any thread starts, so all of them inherit the mask
    SystemClock clock;
    // A seed from the start time: each run hands out fresh order ids.
    sim::PlatformSimulator simulator(clock, {}, static_cast<std::uint32_t>(std::time(nullptr)));
    simulator.Start(port);
    simulator.WriteSettings(settings);

    TdmdPrj dm;
    // A POS database that will not open is not fatal: it is reported and the simulator runs on
    // without it.
    try {
        dm.Connect(settings);
        simulator.AttachPosDatabase(&dm.connDB);
    } catch (const std::exception& e) {
        err << "deskctl sim: POS database not opened (" << e.what()
            << "); Yemeksepeti orders will not reach it\n";
    }

    // Catches std::exception from one step and prints it, so a failing step does not end the run.
    auto guarded = [&](auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            err << "deskctl sim: " << e.what() << "\n";
        }
    };
    guarded([&] { simulator.GenerateOrders(orders); });
    // After the waiting orders, so a malformed one sits among good ones.
    for (const auto& f : faults) guarded([&] { f.ApplyTo(simulator); });
    // The first gap is drawn here. Later gaps are redrawn in the loop only when jitter is set,
    // since without jitter the gap stays at every.
    simulator.SetOrderInterval(every > 0 ? nextGap() : std::chrono::seconds(0));
    // The cancellations get their own seed, taken from the start time.
    simulator.SetCancelPercent(cancel, static_cast<std::uint32_t>(std::time(nullptr)));
    simulator.SetSplitPercent(split);

    out << "platform simulator on " << simulator.BaseUrl() << "\n"
        << "  Getir Yemek relay     " << simulator.GetirRelayUrl() << "/restaurants/\n"
        << "  Yemeksepeti relay     " << simulator.YemekSepetiApiUrl() << "/Login, /YemekSepeti/...\n"
        << "  Trendyol Yemek API    " << simulator.TrendyolApiUrl() << "/mealgw/suppliers/"
        << simulator.Credentials().trendyolSupplierId << "/\n"
        << "settings of " << settings.ProgramFolder().string() << " now point here; " << orders
        << " order(s) waiting per platform";
    if (every > 0) out << ", one more every " << every << " s";
    if (every > 0 && jitter > 0) out << " (± " << jitter << " s)";
    if (cancel > 0) out << "; " << cancel << "% of accepted orders get cancelled";
    if (split > 0) out << "; " << split << "% of accepted Trendyol Yemek packages get split";
    out << "; Ctrl+C stops\n";
    if (!faults.empty()) out << "faults:\n";
    for (const auto& f : faults) out << "  " << f.Describe() << "\n";
    out << std::flush;

    auto printEvents = [&] {
        for (const auto& e : simulator.TakeEvents()) out << ClockText(e.at) << " " << e.Line() << "\n";
        out << std::flush;
    };
    // Wait returns true only on a stop signal. Each 250 ms timeout runs one round, printing events
    // first and then ticking.
    while (!signals.Wait(std::chrono::milliseconds(250))) {
        printEvents();
        guarded([&] {
            if (const int added = simulator.Tick(); added > 0) {
                out << added << " new order(s)\n" << std::flush;
                if (jitter > 0) simulator.SetOrderInterval(nextGap());
            }
        });
    }
    // After Stop, the events recorded since the last round are printed before the request count.
    simulator.Stop();
    printEvents();
    out << "simulator stopped after " << simulator.RequestCount() << " request(s)\n";
    return 0;
}

}  // namespace od
