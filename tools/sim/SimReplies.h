#pragma once
// Reply shapes shared by the simulated platforms (internal to the simulator).
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/PlatformSimulator.h"

namespace od::sim {

inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";

inline SimPlatform PlatformOfPath(std::string_view path) {
    if (path.substr(0, 13) == "/restaurants/") return SimPlatform::GetirYemek;
    if (path.substr(0, 8) == "/mealgw/") return SimPlatform::TrendyolYemek;
    return SimPlatform::YemekSepeti;
}

// A JSON array of items already written as text.
inline std::string ArrayText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

inline HttpReplyOut JsonReply(int status, const Json& body) {
    HttpReplyOut r;
    r.status = status;
    r.headers = {{"Content-Type", std::string(kJsonType)}};
    r.body = body.dump();
    return r;
}

inline HttpReplyOut TextReply(int status, std::string body,
                              std::string_view type = "text/plain; charset=utf-8") {
    HttpReplyOut r;
    r.status = status;
    r.headers = {{"Content-Type", std::string(type)}};
    r.body = std::move(body);
    return r;
}

// The relays pass the platform's refusal on inside "errorResponse".
inline HttpReplyOut RelayError(int status, std::string_view error, std::string_view message) {
    return JsonReply(status,
                     Json{{"errorResponse", {{"code", status}, {"error", error}, {"message", message}}}});
}

// The supplier API's refusal: an exception name and a list of keyed errors.
inline HttpReplyOut SupplierError(int status, std::string_view exception, std::string_view key,
                                  std::string_view message) {
    return JsonReply(status, Json{{"timestamp", 0},
                                  {"exception", exception},
                                  {"errors", Json::array({{{"key", key}, {"message", message}}})}});
}

inline Json Money(Currency c) {
    return c.ToDouble();
}

// The served catalogue (Getir Yemek or Trendyol Yemek) and Getir Yemek's cancel reasons
// before a test replaces them; built from the demo menu.
Json DefaultCatalogue(SimPlatform platform);
Json DefaultCancelReasons();

// Body of a request as JSON; a discarded value when it is empty or not JSON.
inline Json ParseBody(const std::string& body) {
    return Json::parse(body, nullptr, false);
}

// A member's value as text: strings as they are, anything else as JSON (numbers stay digits).
inline std::string MemberText(const Json& obj, std::string_view name) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace od::sim
