#include "settings/PreparationMinutes.h"

#include <charconv>
#include <string>

#include "settings/untGeneral.h"

namespace od {

int ReadPreparationMinutes(const SettingsStore& settings, const SettingKey& key) {
    const std::string text = settings.Read(key);
    int minutes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    // A value the platform would refuse must not cost the acceptance: it keeps the default.
    if (error != std::errc() || end != text.data() + text.size() || minutes < kPreparationMinutesMin ||
        minutes > kPreparationMinutesMax)
        return kPreparationMinutesDefault;
    return minutes;
}

}  // namespace od
