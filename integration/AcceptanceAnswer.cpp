#include "integration/AcceptanceAnswer.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "integration/TSiparisEntegrasyon.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Says(const std::string& lowerText, std::string_view part) {
    return lowerText.find(part) != std::string::npos;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The body as a JSON object; none for anything else (HTML, plain text, a cut or empty body,
// a bare JSON value).
std::optional<Json> ReplyObject(const std::string& body) {
    try {
        std::optional<Json> reply = ParseReplyJson(body);
        if (reply && reply->is_object()) return reply;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A relay's reply read for its word on the request: "OK" (also when it says nothing), its
// message, or none for a shape it does not use (an "errorResponse" object without a message).
std::optional<std::string> RelayMessage(const Json& reply) {
    const Json* message = FindMember(reply, "message");
    if (const Json* error = FindMember(reply, "errorResponse"); IsSet(error)) {
        if (error->is_string()) return error->get<std::string>();
        const Json* inner = FindMember(*error, "message");
        if (!IsSet(inner)) return std::nullopt;
        const std::string said = MemberText(*inner);
        if (said != "OK" || !IsSet(message)) return said;
    }
    return IsSet(message) ? MemberText(*message) : std::string("OK");
}

// A 4xx status that refuses this request for what it asks. Credentials (401, 403), a missing
// order (404), a time-out (408) and a rate limit (429) say nothing about the order itself.
bool ClearRefusalStatus(int status) {
    return status >= 400 && status < 500 && status != 401 && status != 403 && status != 404 &&
           status != 408 && status != 429;
}

// Words in a relay's message that leave the order's fate open.
bool Unclear(const std::string& lowerMessage) {
    return Says(lowerMessage, "rate limit") || Says(lowerMessage, "too many") ||
           Says(lowerMessage, "not found");
}

}  // namespace

const char* AcceptanceAnswerName(AcceptanceAnswer answer) {
    switch (answer) {
        case AcceptanceAnswer::Accepted:
            return "accepted";
        case AcceptanceAnswer::Refused:
            return "refused";
        case AcceptanceAnswer::Unknown:
            return "unknown";
    }
    return "";
}

namespace {

// A relay's JSON answer: its "OK" accepts; an unclear message, or a status that is no clear
// refusal, leaves the order open; a message saying `already` (or, with refusalAccepts, any
// clear refusal) means the platform has it accepted; the rest is a refusal.
AcceptanceAnswer RelayJsonAnswer(int status, const std::string& body, std::string_view already,
                                 bool refusalAccepts) {
    const std::optional<Json> reply = status != 0 ? ReplyObject(body) : std::nullopt;
    if (!reply) return AcceptanceAnswer::Unknown;
    const std::optional<std::string> message = RelayMessage(*reply);
    if (!message) return AcceptanceAnswer::Unknown;
    if (status == 200 && *message == "OK") return AcceptanceAnswer::Accepted;
    const std::string said = Lower(*message);
    if (Unclear(said) || (status != 200 && !ClearRefusalStatus(status))) return AcceptanceAnswer::Unknown;
    if (Says(said, already) || refusalAccepts) return AcceptanceAnswer::Accepted;
    return AcceptanceAnswer::Refused;
}

}  // namespace

AcceptanceAnswer GetirAcceptanceAnswer(int status, const std::string& body, bool scheduled) {
    return RelayJsonAnswer(status, body, "already", scheduled);
}

AcceptanceAnswer TrendyolAcceptanceAnswer(int status, const std::string& body,
                                          const std::function<bool()>& taken) {
    if (status >= 200 && status < 300) {
        if (Trimmed(body).empty()) return AcceptanceAnswer::Accepted;
        const std::optional<Json> reply = ReplyObject(body);
        if (!reply) return AcceptanceAnswer::Unknown;
        const Json* errors = FindMember(*reply, "errors");
        const bool listsErrors = IsSet(errors) && !(errors->is_array() && errors->empty());
        return listsErrors || IsSet(FindMember(*reply, "exception")) ? AcceptanceAnswer::Unknown
                                                                     : AcceptanceAnswer::Accepted;
    }
    if (status < 400 || status >= 500) return AcceptanceAnswer::Unknown;
    if (taken && taken()) return AcceptanceAnswer::Accepted;
    if (!ClearRefusalStatus(status)) return AcceptanceAnswer::Unknown;
    const std::optional<Json> reply = ReplyObject(body);
    const Json* errors = reply ? FindMember(*reply, "errors") : nullptr;
    return errors && errors->is_array() && !errors->empty() ? AcceptanceAnswer::Refused
                                                            : AcceptanceAnswer::Unknown;
}

AcceptanceAnswer YemekSepetiAcceptanceAnswer(int status, const std::string& body) {
    if (status == 0) return AcceptanceAnswer::Unknown;
    // The relay's business answers are texts, sometimes written as a JSON string.
    if (const std::string text = Trimmed(RemoveQuotes(body)); text.starts_with("Error"))
        return Says(Lower(text), "already accepted") ? AcceptanceAnswer::Accepted : AcceptanceAnswer::Unknown;
    return RelayJsonAnswer(status, body, "already accepted", false);
}

std::string UnclearAcceptanceText(std::string_view label, int status, const std::string& body) {
    constexpr std::size_t kShown = 120;
    std::string shown = body.substr(0, kShown);
    if (body.size() > kShown) {
        // Never half a character: drop a cut sequence's continuation bytes and its lead byte.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80)) shown.pop_back();
    }
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    if (body.size() > kShown) shown += "...";
    return std::string(label) + "  [ErrorCode : " + std::to_string(status) +
           "] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : " + shown;
}

}  // namespace od
