// The parts of the transport both engines share: options, the limits' texts, charsets.
#include "integration/HttpTransport.h"

#include <cctype>
#include <optional>

#include "settings/SettingKeys.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "8 MB", "64 KB" or "1000 bayt": the limit as support set it.
std::string SizeText(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bayt";
}

// A whole number of the settings within [low, high]; nullopt for anything else.
std::optional<long long> SettingNumber(const std::string& text, long long low, long long high) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used == text.size() && v >= low && v <= high) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

std::string SystemHttpTransport::TooLargeText(std::size_t maxReplyBytes) {
    return "Yanıt çok büyük (" + SizeText(maxReplyBytes) + " sınırı aşıldı)";
}

std::string SystemHttpTransport::OverTotalText(std::chrono::milliseconds total) {
    return "İşlem toplam süre sınırını aştı (" + std::to_string(total.count()) + " ms)";
}

std::string SystemHttpTransport::StalledText(std::chrono::milliseconds stall) {
    return "İşlem zaman aşımına uğradı (" + std::to_string(stall.count()) + " ms)";
}

std::string CharsetOfContentType(std::string_view contentType) {
    std::size_t pos = 0;
    while (pos < contentType.size()) {
        auto semi = contentType.find(';', pos);
        if (semi == std::string_view::npos) semi = contentType.size();
        std::string_view param = Trim(contentType.substr(pos, semi - pos));
        pos = semi + 1;
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || !EqualsIgnoreCase(Trim(param.substr(0, eq)), "charset")) continue;
        std::string_view value = Trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

HttpTransportOptions SystemHttpTransport::OptionsFromSettings(const SettingsStore& settings) {
    // An unreadable value keeps the default rather than refuse to talk to the platforms.
    HttpTransportOptions o;
    if (const auto s = SettingNumber(settings.Read(keys::kHttpTimeout), 1, 500))
        o.timeout = std::chrono::seconds(*s);
    if (const auto s = SettingNumber(settings.Read(keys::kHttpTotalTimeout), 1, 3600))
        o.totalTimeout = std::chrono::seconds(*s);
    if (const auto mb = SettingNumber(settings.Read(keys::kHttpMaxReplyMb), 1, 1024))
        o.maxReplyBytes = static_cast<std::size_t>(*mb) * 1024 * 1024;
    o.caBundle = settings.Read(keys::kHttpCaBundle);
    return o;
}

}  // namespace od
