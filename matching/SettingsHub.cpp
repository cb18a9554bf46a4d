#include "matching/SettingsHub.h"

#include "matching/TfrmGetirYemekUrunEslestirme.h"
#include "matching/TfrmTrendyolYemekUrunEslestirme.h"
#include "settings/TfrmYemekSepetiSettings.h"

namespace od {

TfrmSettings::Openers SettingsHubOpeners(const MatchingServices& services) {
    return {
        [services](QWidget* parent) {
            TfrmYemekSepetiSettings w(services.settings, services.printers, services.dialogs, parent);
            w.exec();
        },
        [services](QWidget* parent) {
            TfrmTrendyolYemekUrunEslestirme w(services, parent);
            w.exec();
        },
        [services](QWidget* parent) {
            TfrmGetirYemekUrunEslestirme w(services, parent);
            w.exec();
        },
    };
}

}  // namespace od
