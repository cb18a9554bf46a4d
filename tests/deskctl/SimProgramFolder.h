#pragma once
// A program folder made by db-init, its settings pointing at a running simulator: what the
// commands that talk to the platforms run on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "os/Fakes.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"
#include "tools/sim/PlatformSimulator.h"

namespace od {

class SimProgramFolder : public ::testing::Test {
protected:
    explicit SimProgramFolder(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}

    void SetUp() override {
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
        std::filesystem::remove_all(dir_);
        std::ostringstream out, err;
        ASSERT_EQ(RunDeskCommand({"db-init", dir_.string()}, out, err), 0) << err.str();
        sim_.Start();
        sim_.WriteSettings(SettingsStore(dir_));
    }
    void TearDown() override {
        sim_.Stop();
        std::filesystem::remove_all(dir_);
    }

    const std::filesystem::path dir_;
    SystemClock clock_;
    sim::PlatformSimulator sim_{clock_};
};

}  // namespace od
