/*
 * Gives each matching test a fresh temporary program folder. SetUp writes the demo settings,
 * starts the platform simulator and points the settings at it, then opens the POS database in that
 * folder with the demo restaurant. TearDown stops the simulator, closes the connection, removes
 * the clock and deletes the folder. The fake clock is installed for the embedded database before
 * the demo data is created. Services bundles the settings, connection, clock, transport and folder
 * for LoadCatalogue, while Product and Option find grid rows by name and return null when none
 * matches.
 */
#pragma once
// A demo program folder for the matching code without windows: settings pointed at the
// platform simulator, the embedded POS database with the demo restaurant, a fake clock and
// the real transport.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "integration/HttpTransport.h"
#include "matching/CatalogueMatching.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "pos/Database.h"
#include "pos/embedded/DemoData.h"
#include "pos/embedded/EmbeddedClock.h"
#include "settings/DateTime.h"
#include "settings/untGeneral.h"
#include "tools/sim/PlatformSimulator.h"

namespace od::testing_matching {

namespace fs = std::filesystem;

class MatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep separate runs, and any leftovers, from sharing a
        // folder.
        dir = fs::temp_directory_path() / ("od_matching_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        settings = std::make_unique<SettingsStore>(dir, dir / "dev");
        for (const auto& [section, key, value] : DemoSettings()) settings->Write(section, key, value);
        sim = std::make_unique<sim::PlatformSimulator>(clock);
        sim->Start();
        sim->WriteSettings(*settings);
        transport = std::make_unique<SystemHttpTransport>(
            HttpTransportOptions::WithTimeout(std::chrono::seconds(10)));
        SetEmbeddedClock(&clock);
        conn.SetBaseFolder(dir);
        conn.SetConnectionString(settings->Read("SETTINGS", "CONNSTR"));
        // The database file is created on first open, and CreateDemoData then fills it with the
        // demo restaurant.
        conn.SetCreateMissingDatabase(true);
        conn.Open();
        CreateDemoData(conn.Backend(), clock);
        // The token cache is static, so it is cleared so that each test starts without one.
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
    }
    void TearDown() override {
        sim->Stop();
        conn.Close();
        SetEmbeddedClock(nullptr);
        // The error_code overload means a folder that cannot be removed does not throw from
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    CatalogueServices Services() { return {*settings, conn, clock, *transport, dir}; }
    std::string SavedKey() { return settings->Read(keys::kGetirRestaurantSecretKey); }
    CatalogueLoad Load(const MatchingProfile& profile) {
        return LoadCatalogue(profile, Services(), SavedKey());
    }

    static const ProductRow* Product(const MatchGrids& g, const std::string& name) {
        for (const auto& p : g.products)
            if (p.name == name) return &p;
        return nullptr;
    }
    static const OptionRow* Option(const MatchGrids& g, const std::string& product,
                                   const std::string& option) {
        for (const auto& o : g.options)
            if (o.productName == product && o.optionName == option) return &o;
        return nullptr;
    }

    fs::path dir;
    FakeClock clock{UtcToTimePoint(EncodeDateTime(2026, 3, 5, 12, 0, 0))};
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<sim::PlatformSimulator> sim;
    std::unique_ptr<SystemHttpTransport> transport;
    TConnection conn;
};

// Both platforms run every case.
class BothPlatforms : public MatchingTest, public ::testing::WithParamInterface<const MatchingProfile*> {};

inline std::string PlatformName(const ::testing::TestParamInfo<const MatchingProfile*>& info) {
    return info.param->platform == MatchingPlatform::GetirYemek ? "GetirYemek" : "TrendyolYemek";
}

}  // namespace od::testing_matching
