#pragma once
// What each platform's answer to an acceptance (or Getir Yemek's acknowledgement) means: the
// one rule per platform that decides whether an order counts as accepted, clearly refused, or
// unknown. Only a positive answer the platform defines counts; an order with an unknown answer
// may be accepted there already, so the desk keeps it and asks again.
#include <functional>
#include <string>
#include <string_view>

namespace od {

enum class AcceptanceAnswer {
    Accepted,  // the platform's positive answer, or its word that it was done before
    Refused,   // a clear no for this order: it stays new on the platform and is listed again
    Unknown,   // anything else: no reply, a rate limit, "not found", an HTML page, a server fault
};

const char* AcceptanceAnswerName(AcceptanceAnswer answer);

// The relay's answer to "verify" / "verify_scheduled" (scheduled) or "OrderReceived".
// Accepted: status 200 and a JSON object whose message (in "errorResponse" or at the top) is
// absent or "OK"; or the relay's refusal saying "already"; or any clear refusal of a scheduled
// order, which the relay verifies later. Refused: the relay's JSON refusal with status 200 or a
// 4xx status other than 401, 403, 404, 408 and 429. A message that speaks of a rate limit or of
// "not found" is unknown, whatever the status.
AcceptanceAnswer GetirAcceptanceAnswer(int status, const std::string& body, bool scheduled);

// The supplier API's answer to "packages/picked". Accepted: a 2xx status with an empty body or
// a JSON object without errors; or, after any 4xx answer, a package that `taken` reports past
// "Created" (an earlier acceptance whose answer was lost). Refused: a 4xx status other than 401,
// 403, 404, 408 and 429 whose JSON object lists its errors. `taken` is asked only after a 4xx.
AcceptanceAnswer TrendyolAcceptanceAnswer(int status, const std::string& body,
                                          const std::function<bool()>& taken);

// The relay's answer to "order_accepted". Accepted: status 200 and a JSON object whose message
// is absent or "OK"; or an "Error" text saying the order is already accepted. Refused: the
// relay's JSON refusal with a 4xx status other than 401, 403, 404, 408 and 429. Any other
// "Error : ..." text is unknown: the relay words "not found" and its own faults that way too.
AcceptanceAnswer YemekSepetiAcceptanceAnswer(int status, const std::string& body);

// The error text for an answer whose reply raised no error of its own (an HTML page with status
// 200): the label, the status and the start of the reply.
std::string UnclearAcceptanceText(std::string_view label, int status, const std::string& body);

}  // namespace od
