#include "settings/YemekSepetiSettings.h"

#include <charconv>

#include "settings/untGeneral.h"

namespace od {

YemekSepetiSettings YemekSepetiSettings::Load(const SettingsStore& settings, IPrinters& printers) {
    YemekSepetiSettings s;
    s.apiUrl = settings.Read(keys::kYemekSepetiApiUrl.section, keys::kYemekSepetiApiUrl.key);
    const std::string courier =
        settings.Read(keys::kYemekSepetiKuryesi.section, keys::kYemekSepetiKuryesi.key);
    long long n = 0;
    const auto [end, ec] = std::from_chars(courier.data(), courier.data() + courier.size(), n);
    s.courier = ec == std::errc() && end == courier.data() + courier.size() && n != 0;
    s.printers = TicketPrinterChoice(printers, settings);
    return s;
}

void YemekSepetiSettings::Save(const SettingsStore& settings, const std::string& apiUrl, bool courier,
                               const std::optional<std::string>& printer) {
    settings.Write(keys::kYemekSepetiApiUrl, apiUrl);
    settings.Write(keys::kYemekSepetiKuryesi, courier ? kFlagOn : kFlagOff);
    if (printer) settings.Write(keys::kAdisyonPrinter, *printer);
}

}  // namespace od
