// Figures for the README, run on demand (never by the tests):
//   build/tools/bench/deskbench [--seconds N] [--backlog N] [--only loop|ingest|memory]
// 1. The board window's event loop over N seconds of ticks (default 60), with the workers the
//    desk uses, against the simulator answering at once and holding every reply for 5 s: the
//    worst and the 99th-percentile wait between two turns of the loop.
// 2. The ingest rate of a backlog of orders waiting on the platforms (default 3,000).
// 3. The idle memory (resident set) of orderdesk and of deskctl run on a demo folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dmdPrj.h"
#include "desk/Desk.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "desk/TicketReport.h"
#include "integration/HttpTransport.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "os/Clock.h"
#include "os/Fakes.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "pos/EmbeddedProcedures.h"
#include "pos/embedded/DemoData.h"
#include "tools/sim/PlatformSimulator.h"
#include "ui/FakeDialogs.h"

namespace fs = std::filesystem;
using namespace od;

namespace {

// A demo program folder (embedded POS database, settings) pointed at `sim`.
fs::path MakeFolder(const std::string& name, sim::PlatformSimulator& sim) {
    const fs::path dir = fs::temp_directory_path() / ("deskbench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    SettingsStore settings(dir);
    SystemClock clock;
    for (const auto& [section, key, value] : DemoSettings()) settings.Write(section, key, value);
    TdmdPrj dm;
    dm.Connect(settings, true);
    InTransaction(dm.connDB, [&] {
        CreateEmbeddedSchema(dm.connDB.Backend());
        CreateDemoData(dm.connDB.Backend(), clock);
    });
    sim.WriteSettings(settings);
    return dir;
}

std::int64_t StoredOrders(TConnection& conn) {
    return conn.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN").Value(0, "N").AsInt();
}

// The system transport, with the time spent waiting for the platforms' replies summed: the
// ingest's own work is the rest.
class TimedTransport final : public IHttpTransport {
public:
    explicit TimedTransport(HttpTransportOptions options) : inner_(std::move(options)) {}
    HttpResponse Send(const HttpRequestData& request) override {
        const auto started = std::chrono::steady_clock::now();
        struct Add {
            std::chrono::steady_clock::time_point started;
            std::atomic<std::int64_t>& total;
            ~Add() {
                total += std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
            }
        } add{started, waitedUs};
        ++exchanges;
        return inner_.Send(request);
    }
    void SetDeadline(Deadline deadline) override { inner_.SetDeadline(deadline); }
    std::atomic<std::int64_t> waitedUs{0};
    std::atomic<std::int64_t> exchanges{0};

private:
    SystemHttpTransport inner_;
};

// A demo folder with the simulator on it, and what the desk's window thread has over the
// folder's database.
struct Stand {
    explicit Stand(const std::string& name) : sim(clock) {
        sim.Start();
        dir = MakeFolder(name, sim);
        settings = std::make_unique<SettingsStore>(dir);
        simDb.Connect(*settings);  // the Yemeksepeti relay writes its orders into the POS database itself
        sim.AttachPosDatabase(&simDb.connDB);
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
        dm.Connect(*settings);
        log = std::make_unique<DeskLog>(dir, clock);
        transport = std::make_unique<TimedTransport>(SystemHttpTransport::OptionsFromSettings(*settings));
        clients = std::make_unique<PlatformClientFactory>(
            TClientContext{*settings, &dm.connDB, clock, *transport, dir});
    }
    DeskParts Parts(IDialogs* dialogs = nullptr) {
        return DeskParts{*settings, dm.connDB, clock, os, sound, *log, *clients, dialogs};
    }
    ~Stand() {
        sim.Stop();
        dm.connDB.Close();
        simDb.connDB.Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    SystemClock clock;
    sim::PlatformSimulator sim;
    fs::path dir;
    std::unique_ptr<SettingsStore> settings;
    TdmdPrj simDb, dm;
    std::unique_ptr<DeskLog> log;
    std::unique_ptr<TimedTransport> transport;
    std::unique_ptr<PlatformClientFactory> clients;
    FakeProcessApi os;
    FakeSound sound;
};

void EventLoopRun(const char* name, std::chrono::milliseconds hold, int seconds) {
    Stand stand(std::string("loop-") + (hold.count() ? "slow" : "normal"));
    sim::PlatformSimulator& sim = stand.sim;
    TdmdPrj& dm = stand.dm;
    FakeDialogs dialogs;
    // The desk's own printing path; no printer is installed, so no ticket leaves the machine.
    FakePrinters printers;
    report::TemplateCache templates;
    DeskLog& log = *stand.log;
    TicketReportComponent reports(printers, templates, [&log](const std::string& text) { log.Log(text); });
    const WorkerPostBack toWindows = [](std::function<void()> f) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    };
    {
        // The desk as the program assembles it, on its real workers.
        Desk assembled(stand.Parts(&dialogs), OwnThreads{toWindows}, DeskPrinting{&printers, &reports});
        const DeskWindows desk = assembled.Windows();

        TfrmOnlineSiparisler window(desk);
        window.resize(1366, 768);
        window.show();
        QElapsedTimer settle;
        settle.start();
        while (window.TickRunning() && settle.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (hold.count() > 0) sim.FailNext(sim::SimFault::Delay(hold), 1'000'000);

        // New orders keep coming, as in a service (from a thread of their own: the simulator's
        // work is not the desk's); the probe turns every 5 ms.
        std::atomic<bool> stopOrders{false};
        std::thread orders([&] {
            for (int waited = 0; !stopOrders; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (waited % 70 == 69) sim.GenerateOrders(1);
            }
        });
        std::vector<qint64> gaps;
        QElapsedTimer since;
        since.start();
        QTimer probe;
        QElapsedTimer clock0;
        clock0.start();
        const bool verbose = qEnvironmentVariableIsSet("DESKBENCH_VERBOSE");
        QObject::connect(&probe, &QTimer::timeout, [&] {
            gaps.push_back(since.restart());
            if (verbose && gaps.back() > 20)
                std::printf("  stall of %lld ms at %.1f s\n", static_cast<long long>(gaps.back()),
                            clock0.elapsed() / 1000.0);
        });
        probe.start(5);
        int ticks = 0;
        bool wasRunning = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (window.TickRunning() && !wasRunning) ++ticks;
            wasRunning = window.TickRunning();
        });
        watch.start(1);
        QTimer::singleShot(seconds * 1000, [] { QApplication::quit(); });
        QApplication::exec();
        probe.stop();
        stopOrders = true;
        orders.join();
        watch.stop();

        std::sort(gaps.begin(), gaps.end());
        const qint64 worst = gaps.empty() ? 0 : gaps.back();
        const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
        std::printf(
            "event loop, %-28s worst %4lld ms, 99th percentile %3lld ms (probe every 5 ms, %zu turns, "
            "%d ticks started, %lld orders stored)\n",
            name, static_cast<long long>(worst), static_cast<long long>(p99), gaps.size(), ticks,
            static_cast<long long>(StoredOrders(dm.connDB)));
        std::fflush(stdout);
        assembled.Abort();  // the slow run leaves a tick waiting: end it now
    }
    // What the workers handed back after the loop ended never runs: the desk is gone.
    QCoreApplication::sendPostedEvents();
}

void IngestRun(int backlog) {
    Stand stand("ingest");
    TConnection& conn = stand.dm.connDB;
    sim::PlatformSimulator& sim = stand.sim;
    Desk desk(stand.Parts(), SameThread{});

    const std::int64_t before = StoredOrders(conn);
    sim.GenerateOrders(backlog / 3);
    const std::int64_t expected = before + backlog / 3 * 3;
    const auto started = std::chrono::steady_clock::now();
    int ticks = 0;
    std::int64_t stored = before;
    for (; ticks < 50 && stored < expected; ++ticks) {
        desk.Tick();
        stored = StoredOrders(conn);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double count = static_cast<double>(stored - before);
    const double waited = static_cast<double>(stand.transport->waitedUs.load()) / 1e6;
    std::printf(
        "ingest, backlog of %d orders:        %.0f stored in %.1f s over %d tick(s): %.1f orders/s, "
        "%.1f ms per order\n",
        backlog / 3 * 3, count, seconds, ticks, count / seconds, seconds * 1000 / std::max(count, 1.0));
    std::printf(
        "  of which waiting for the platforms: %.1f s in %lld exchanges; the desk's own work %.2f ms per "
        "order\n",
        waited, static_cast<long long>(stand.transport->exchanges.load()),
        (seconds - waited) * 1000 / std::max(count, 1.0));
    std::fflush(stdout);
}

// Resident set of a program started with `args`, after it has been idle for a while.
long IdleResidentKb(const std::vector<std::string>& args, const fs::path& home) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ORDERDESK_HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(15));  // started, a tick or two, then idle
    long kb = -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) kb = std::stol(line.substr(6));
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return kb;
}

void MemoryRun(const fs::path& buildDir) {
    Stand stand("memory");
    const fs::path& dir = stand.dir;
    stand.sim.GenerateOrders(2);
    const fs::path orderdesk = buildDir / "orderdesk";
    const fs::path deskctl = buildDir / "tools" / "deskctl";
    const long desk = IdleResidentKb({orderdesk.string()}, dir);
    const long ctl = IdleResidentKb({deskctl.string(), "run", dir.string()}, dir);
    std::printf("idle memory (resident):               orderdesk %.1f MB, deskctl run %.1f MB\n",
                desk / 1024.0, ctl / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 60;
    int backlog = 3000;
    std::string only;  // one of the runs, for profiling it alone
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seconds") seconds = std::stoi(argv[i + 1]);
        if (flag == "--backlog") backlog = std::stoi(argv[i + 1]);
        if (flag == "--only") only = argv[i + 1];
    }
    const fs::path buildDir = fs::canonical(fs::path(argv[0])).parent_path().parent_path().parent_path();
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelmora");
    QApplication::setApplicationName("OrderDeskBench");
    const auto runs = [&only](const char* run) { return only.empty() || only == run; };
    if (runs("loop")) {
        EventLoopRun("simulator answering at once:", std::chrono::milliseconds(0), seconds);
        EventLoopRun("simulator holding replies 5 s:", std::chrono::milliseconds(5000), seconds);
    }
    if (runs("ingest")) IngestRun(backlog);
    if (runs("memory")) MemoryRun(buildDir);
    return 0;
}
