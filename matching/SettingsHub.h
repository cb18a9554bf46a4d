#pragma once
// What the settings hub's buttons open: the Yemeksepeti settings and the matching window of
// each platform, over what the program lends them.
#include "matching/MatchingServices.h"
#include "settings/TfrmSettings.h"

namespace od {

TfrmSettings::Openers SettingsHubOpeners(const MatchingServices& services);

}  // namespace od
