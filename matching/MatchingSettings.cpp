#include "matching/MatchingSettings.h"

#include "settings/untGeneral.h"

namespace od {

MatchingSettings MatchingSettings::Load(const MatchingProfile& profile, const SettingsStore& settings,
                                        IPrinters& printers) {
    MatchingSettings m;
    for (const auto& f : profile.settingFields) {
        const std::string v = settings.Read(f.key.section, f.key.key);
        m.values.push_back(f.flag ? std::string(v == kFlagOn ? kFlagOn : kFlagOff) : v);
    }
    m.print = settings.Read(profile.printKey.section, profile.printKey.key) == kFlagOn;
    m.printers = TicketPrinterChoice(printers, settings);
    return m;
}

void MatchingSettings::Save(const MatchingProfile& profile, const SettingsStore& settings,
                            const std::vector<std::string>& values, bool print,
                            const std::optional<std::string>& printer) {
    for (std::size_t i = 0; i < profile.settingFields.size() && i < values.size(); ++i) {
        const auto& f = profile.settingFields[i];
        settings.Write(f.key,
                       f.flag ? (values[i] == kFlagOn ? kFlagOn : kFlagOff) : std::string_view(values[i]));
    }
    settings.Write(profile.printKey, print ? kFlagOn : kFlagOff);
    if (printer) settings.Write(keys::kAdisyonPrinter, *printer);
}

}  // namespace od
