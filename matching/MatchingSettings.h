#pragma once
// The settings page of a matching window: the platform's keys, its print-on-arrival flag and
// the ticket printer shared by all platforms.
#include <optional>
#include <string>
#include <vector>

#include "matching/MatchingProfile.h"
#include "settings/PrinterChoice.h"

namespace od {

class SettingsStore;

struct MatchingSettings {
    // One per profile field, in its order: the text, or "1" / "0" for a check box.
    std::vector<std::string> values;
    bool print = false;
    PrinterChoice printers;

    static MatchingSettings Load(const MatchingProfile& profile, const SettingsStore& settings,
                                 IPrinters& printers);
    // printer: the selected entry, none when nothing is selected.
    static void Save(const MatchingProfile& profile, const SettingsStore& settings,
                     const std::vector<std::string>& values, bool print,
                     const std::optional<std::string>& printer);
};

}  // namespace od
