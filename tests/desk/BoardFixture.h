#pragma once
// A demo program folder (embedded POS database, settings) with the platform
// simulator on 127.0.0.1 serving all three platforms, and the desk over both on a
// fake clock, assembled as the program does it (desk/Desk.h) with its workers on the
// test's thread: the desk's pipeline as it runs in a restaurant, minus the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "desk/Desk.h"
#include "integration/HttpTransport.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "os/Fakes.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "pos/embedded/DemoData.h"
#include "pos/embedded/EmbeddedClock.h"
#include "tests/desk/RecordingTicketPrinter.h"
#include "tools/sim/PlatformSimulator.h"

namespace od::testing {

namespace fs = std::filesystem;

class BoardFixture : public ::testing::Test {
protected:
    // 5 March 2026, 12:00 UTC; the machine's zone is UTC for the whole test.
    static TimePoint Start() { return UtcToTimePoint(EncodeDateTime(2026, 3, 5, 12, 0, 0)); }

    BoardFixture()
        : dir_(MakeDir()),
          clock_(Start()),
          settings_(dir_, dir_ / "dev"),
          sim_(clock_),
          transport_(HttpTransportOptions::WithTimeout(std::chrono::seconds(10))),
          log_(dir_, clock_) {}

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
        for (const auto& [section, key, value] : DemoSettings()) settings_.Write(section, key, value);
        SetEmbeddedClock(&clock_);  // CREATEDATE of new rows follows the test's clock
        conn_.SetBaseFolder(dir_);
        conn_.SetConnectionString(settings_.Read("SETTINGS", "CONNSTR"));
        conn_.SetCreateMissingDatabase(true);
        conn_.Open();
        CreateDemoData(conn_.Backend(), clock_);
        sim_.Start();
        sim_.WriteSettings(settings_);
        sim_.AttachPosDatabase(&conn_);
        // Lines may come from worker threads (the desk on its own threads).
        log_.AddListener([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        });
        context_ =
            std::make_unique<TClientContext>(TClientContext{settings_, &conn_, clock_, transport_, dir_});
        factory_ = std::make_unique<PlatformClientFactory>(*context_);
        RenewDesk();
        os_.AddProcess(4242, "Servinek.exe").AddWindow(77, 4242);
    }

    // The desk as a fresh process over the same folder has it. With `printing` the tick notes
    // new orders' kitchen tickets as owed and hands them back, as in the window program;
    // without it nothing is printed, as in deskctl.
    void RenewDesk(bool printing = false) {
        desk_.reset();
        desk_ = std::make_unique<Desk>(DeskParts{settings_, conn_, clock_, os_, sound_, log_, *factory_},
                                       SameThread{},
                                       DeskPrinting{nullptr, nullptr, printing ? &printer_ : nullptr});
        board_ = &desk_->Board();
    }
    // One tick with its result applied to the board; what ended it early is raised.
    void Tick(const OrderBoard::TickPrint& print = {}) { desk_->Tick(print); }

    void TearDown() override {
        board_ = nullptr;
        desk_.reset();
        sim_.Stop();
        conn_.Close();
        SetEmbeddedClock(nullptr);
        fs::remove_all(dir_);
    }

    static fs::path MakeDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::temp_directory_path() / ("board-" + std::to_string(::getpid()) + "-" +
                                                    info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // Only one platform in use; the others' switches cleared.
    void OnlyPlatform(int platform) {
        if (platform != kPlatformGetirYemek) settings_.Write("GETIRYEMEK", "RESTAURANTSECRETKEY", "");
        if (platform != kPlatformYemekSepeti) settings_.Write("YEMEKSEPETI", "APIURL", "");
        if (platform != kPlatformTrendyolYemek) settings_.Write("TRENDYOLYEMEK", "RESTAURANTID", "");
    }

    int CountRows(const std::string& where = "1=1", std::vector<DbValue> params = {}) {
        return static_cast<int>(
            conn_.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE " + where, params)
                .Value(0, "N")
                .AsInt());
    }

    ResultSet OrderRow(int platform, const std::string& orderId) {
        return conn_.Query("SELECT * FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? AND ORDERID = ?",
                           {DbValue::Int(platform), DbValue::Text(orderId)});
    }

    std::size_t CountRequests(const std::string& path, const std::string& bodyContains = {}) {
        std::size_t n = 0;
        for (const auto& r : sim_.RequestsTo(path))
            if (bodyContains.empty() || r.body.find(bodyContains) != std::string::npos) ++n;
        return n;
    }

    bool LogHas(const std::string& text) const {
        std::lock_guard lock(logMutex_);
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::size_t PosMessages() const {
        std::size_t n = 0;
        for (const auto& m : os_.sentMessages)
            if (m.msg == 10900) ++n;
        return n;
    }

    fs::path dir_;
    FakeClock clock_;
    SettingsStore settings_;
    TConnection conn_;
    sim::PlatformSimulator sim_;
    SystemHttpTransport transport_;
    DeskLog log_;
    FakeProcessApi os_;
    FakeSound sound_;
    std::unique_ptr<TClientContext> context_;
    std::unique_ptr<PlatformClientFactory> factory_;
    RecordingTicketPrinter printer_;
    std::unique_ptr<Desk> desk_;
    OrderBoard* board_ = nullptr;
    std::vector<std::string> logLines_;
    mutable std::mutex logMutex_;
};

}  // namespace od::testing
