/*
 * Gives each test a fresh temp folder, a started simulator running on the fixture's fake clock
 * with settings written to reach it, an HTTP transport with a ten-second timeout, and an SQLite
 * POS database built with the embedded schema. TearDown stops and removes these again. SetUp makes
 * the fixture's clock the process-wide embedded clock and clears the process-wide token caches, so
 * no state carries from one test to the next. Context bundles these members for a client. The
 * helpers write and read order rows the way the clients leave them, filter recorded headers, and
 * read files the clients write into the folder.
 */
#pragma once
// A platform client test against the simulator on 127.0.0.1: a temp program folder with
// its settings pointed at the simulator, an embedded POS database, a fake clock and the
// real libcurl transport.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingKeys.h"
#include "integration/HttpTransport.h"
#include "integration/TSiparisEntegrasyon.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "pos/Database.h"
#include "pos/EmbeddedProcedures.h"
#include "pos/embedded/EmbeddedClock.h"
#include "settings/untGeneral.h"
#include "tools/sim/PlatformSimulator.h"

namespace od::testing_clients {

namespace fs = std::filesystem;

class SimClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random_device draws in the name keep repeated or parallel runs from sharing a
        // folder.
        dir = fs::temp_directory_path() / ("od_clients_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        settings = std::make_unique<SettingsStore>(dir, dir / "dev");
        sim = std::make_unique<sim::PlatformSimulator>(clock);
        sim->Start();
        sim->WriteSettings(*settings);
        transport =
            std::make_unique<SystemHttpTransport>(HttpTransportOptions::WithTimeout(std::chrono::seconds(10)));
        // The embedded procedures take their time from this clock; TearDown sets it back to null
        // because the clock dies with the fixture.
        SetEmbeddedClock(&clock);
        conn.SetConnectionString("Provider=SQLite;Data Source=" + (dir / "pos.db").string());
        // Lets Open create pos.db, which does not exist yet in the new folder.
        conn.SetCreateMissingDatabase(true);
        conn.Open();
        // Builds the schema on every fresh database, before any test calls a procedure.
        CreateEmbeddedSchema(conn.Backend());
        // The token caches are process-wide; every test starts without a token.
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
    }
    void TearDown() override {
        // Stops the simulator before the connection closes and before the folder holding pos.db is
        // deleted.
        sim->Stop();
        conn.Close();
        SetEmbeddedClock(nullptr);
        // The error_code overload keeps a failed removal from throwing during TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Valid only after SetUp: it dereferences settings and transport and holds references to
    // fixture members, so the context must not outlive the test.
    TClientContext Context() { return {*settings, &conn, clock, *transport, dir}; }

    // An order row as order persistence leaves it; returns its ID.
    std::int64_t StoreOrderRow(int platform, const std::string& orderId, int state = 1,
                               const std::string& courier = "") {
        TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
        sp.Refresh();
        sp.SetParam("@PLATFORMTYPE", DbValue::Int(platform));
        sp.SetParam("@ORDERID", DbValue::Text(orderId));
        sp.SetParam("@CUSTOMERNAME", DbValue::Text("Ayşe Kaya"));
        sp.SetParam("@ORDERSTATE", DbValue::Int(state));
        sp.SetParam("@KURYEADI", DbValue::Text(courier));
        sp.ExecProc();
        // The procedure's return value is the row's ID.
        return sp.ReturnValue();
    }

    struct Row {
        int state = -1;
        std::string courier, cancelReason, posFisId;
    };
    Row OrderRow(int platform, const std::string& orderId) {
        const ResultSet rs = conn.Query(
            "SELECT ORDERSTATE, KURYEADI, CANCELREASON, POSFISID FROM TBL_SIPARIS_PLATFORM_MAIN "
            "WHERE PLATFORMTYPE = ? AND ORDERID = ?",
            {DbValue::Int(platform), DbValue::Text(orderId)});
        // A missing row gives a default Row whose state is -1, which tests can tell apart from any
        // stored state.
        if (rs.Empty()) return {};
        return {static_cast<int>(rs.Value(0, "ORDERSTATE").AsInt()), rs.Value(0, "KURYEADI").AsString(),
                rs.Value(0, "CANCELREASON").AsString(), rs.Value(0, "POSFISID").AsString()};
    }

    // Headers as the simulator received them, without the ones the HTTP layer itself adds.
    static std::vector<std::pair<std::string, std::string>> ClientHeaders(const sim::RecordedRequest& r) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& h : r.headers) {
            std::string lower = h.first;
            // Header names are compared in lower case, since HTTP header names ignore case.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "host" || lower == "content-length") continue;
            out.push_back(h);
        }
        return out;
    }

    std::string ReadFile(const std::string& name) const {
        std::ifstream f(dir / name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Declared first so it is destroyed last, after the simulator that was built on it.
    FakeClock clock;
    fs::path dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<sim::PlatformSimulator> sim;
    std::unique_ptr<SystemHttpTransport> transport;
    TConnection conn;
};

}  // namespace od::testing_clients
