// The Getir Yemek relay: "/restaurants/..." with the fixed key in "x-api-key",
// the access token inside the JSON bodies and the relay's numeric order states.
#include <algorithm>

#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

// The relay's order states.
constexpr int kScheduled = 325, kScheduledVerified = 350, kWaiting = 400, kVerified = 500, kPrepared = 550,
              kHandedOver = 600, kOnTheWay = 700, kAtDoor = 800, kDelivered = 900, kCancelled = 1500,
              kCancelledByPlatform = 1600;

// One reply object is shared by every successful action.
const HttpReplyOut kOk = JsonReply(200, Json{{"message", "OK"}});

// Both cancel states block further actions and a second cancellation alike.
bool IsCancelled(int s) {
    return s == kCancelled || s == kCancelledByPlatform;
}

// Milliseconds since the simulator clock's epoch. These are stored as cancelDate and compared
// against the "since" of CancelledOrders.
std::int64_t UnixMs(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

HttpReplyOut BadRequest(std::string_view message) {
    return RelayError(400, "BadRequest", message);
}

}  // namespace

// A token counts as valid when this simulator issued it, or when it merely starts with
// "getir-tk-".
bool PlatformSimulator::GetirTokenValid(const std::string& token) const {
    // A token of an earlier simulator in the same test program is honoured too: the desk keeps
    // its token for 45 minutes across client objects, and tests start one simulator each.
    const auto& issued = tokens_.count(SimPlatform::GetirYemek) ? tokens_.at(SimPlatform::GetirYemek)
                                                                : std::vector<std::string>{};
    return std::find(issued.begin(), issued.end(), token) != issued.end() || token.rfind("getir-tk-", 0) == 0;
}

// A missing order gives 404. An order without a status is treated as kWaiting.
HttpReplyOut PlatformSimulator::GetirOrderAction(GetirOrder* order, const std::string& action,
                                                 const Json& body) {
    if (!order) return RelayError(404, "NotFound", "Order not found");
    const int status = order->json.value("status", kWaiting);
    // The checks run in a fixed order: already in a target-like state, then cancelled, then not a
    // permitted source state. Each failure is a 400 that leaves the order unchanged. For example,
    // prepare on 500 sets 550; prepare again reports "already in state 550". On success the order
    // is also marked received, so it leaves the orders list.
    auto move = [&](std::initializer_list<int> from, int to,
                    std::initializer_list<int> already) -> HttpReplyOut {
        if (std::find(already.begin(), already.end(), status) != already.end())
            return BadRequest("Order is already in state " + std::to_string(status) + ", " + action +
                              " ignored");
        if (IsCancelled(status)) return BadRequest("Order is cancelled");
        if (std::find(from.begin(), from.end(), status) == from.end())
            return BadRequest("Order state " + std::to_string(status) + " does not allow " + action);
        order->json["status"] = to;
        order->received = true;
        return kOk;
    };
    // verify takes a scheduled or waiting order to 500. verify_scheduled takes it to 350 and
    // refuses once it is 350 or later.
    if (action == "verify" || action == "verify_scheduled") {
        const HttpReplyOut reply =
            action == "verify" ? move({kScheduled, kScheduledVerified, kWaiting}, kVerified,
                                      {kVerified, kPrepared, kHandedOver, kOnTheWay, kAtDoor, kDelivered})
                               : move({kScheduled, kWaiting}, kScheduledVerified,
                                      {kScheduledVerified, kVerified, kPrepared});
        // A scheduled order verified twice was accepted once.
        if (reply.status == 200 && status != kScheduledVerified)
            MaybeCancelLater(SimPlatform::GetirYemek, MemberText(order->json, "id"));
        return reply;
    }
    if (action == "prepare") return move({kVerified}, kPrepared, {kPrepared});
    // A handover jumps straight to kOnTheWay; kHandedOver is only a state it refuses from.
    if (action == "handover")
        return move({kVerified, kPrepared}, kOnTheWay, {kHandedOver, kOnTheWay, kAtDoor});
    if (action == "deliver")
        return move({kVerified, kPrepared, kHandedOver, kOnTheWay, kAtDoor}, kDelivered, {kDelivered});
    // The reason id is checked first, so an unknown reason on a cancelled order reports the reason
    // and not the state.
    if (action == "cancel") {
        const std::string reasonId = MemberText(body, "cancelReasonId");
        const Json& reasons = getirCancelReasons_.value("reasons", Json::array());
        const bool known = std::any_of(reasons.begin(), reasons.end(),
                                       [&](const Json& r) { return MemberText(r, "id") == reasonId; });
        if (!known) return BadRequest("Unknown cancelReasonId '" + reasonId + "'");
        if (IsCancelled(status)) return BadRequest("Order is already cancelled");
        if (status == kDelivered) return BadRequest("A delivered order cannot be cancelled");
        order->json["status"] = kCancelled;
        order->json["cancelNote"] = MemberText(body, "cancelNote");
        // This time is what lets CancelledOrders include the order.
        order->cancelledAtMs = UnixMs(clock_.Now());
        order->received = true;
        return kOk;
    }
    return BadRequest("Unknown orderAction '" + action + "'");
}

HttpReplyOut PlatformSimulator::HandleGetir(const HttpRequestIn& req) {
    // The key is checked before the path, so a wrong key gives 401 even on an unknown operation.
    if (req.Header("x-api-key") != credentials_.getirRelayKey)
        return RelayError(401, "Unauthorized", "Missing or invalid x-api-key");
    const std::string op = req.path.substr(std::string_view("/restaurants/").size());
    auto wrongMethod = [&](std::string_view want) -> std::optional<HttpReplyOut> {
        if (req.method == want) return std::nullopt;
        return RelayError(405, "MethodNotAllowed", req.method + " is not allowed on " + req.path);
    };

    // GetToken reads the query string, not the body. isTest must be exactly "true" or "false".
    // Each new token is appended, so earlier tokens stay valid.
    if (op == "GetToken") {
        if (auto r = wrongMethod("POST")) return *r;
        const std::string isTest = req.QueryParam("isTest");
        if (isTest != "true" && isTest != "false") return BadRequest("isTest must be true or false");
        if (req.QueryParam("restaurantSecretKey") != credentials_.getirSecretKey)
            return RelayError(401, "Unauthorized", "Restaurant secret key is invalid");
        std::string token = NewToken("getir-tk");
        tokens_[SimPlatform::GetirYemek].push_back(token);
        return JsonReply(200, Json{{"token", token}, {"restaurantId", credentials_.getirRestaurantId}});
    }

    // The body is parsed once. OrderReceived and orders skip the token check, but each requires a
    // JSON object itself.
    const Json body = ParseBody(req.body);
    if (op == "OrderReceived" || op == "orders") {
        // These two carry no token.
    } else if (body.is_discarded() || !body.is_object()) {
        return BadRequest("Request body is not a JSON object");
    } else if (!GetirTokenValid(MemberText(body, "token"))) {
        return RelayError(401, "Unauthorized", "Token is invalid or expired");
    }
    // A linear search by id that returns the first match.
    auto findOrder = [&](const std::string& id) -> GetirOrder* {
        for (auto& o : getirOrders_)
            if (MemberText(o.json, "id") == id) return &o;
        return nullptr;
    };

    // A GET that carries a JSON body. It lists only orders not yet received, using their stored
    // raw text when present instead of a re-serialisation. The array body is spliced in over an
    // empty JSON array reply.
    if (op == "orders") {
        if (auto r = wrongMethod("GET")) return *r;
        if (body.is_discarded() || !body.is_object()) return BadRequest("Request body is not a JSON object");
        if (MemberText(body, "restaurantId") != credentials_.getirRestaurantId)
            return RelayError(404, "NotFound", "Restaurant not found");
        std::vector<std::string> list;
        for (const auto& o : getirOrders_)
            if (!o.received) list.push_back(o.text.empty() ? o.json.dump() : o.text);
        HttpReplyOut reply = JsonReply(200, Json::array());
        reply.body = ArrayText(list);
        return reply;
    }
    if (op == "CancelledOrders") {
        // When the list is not offered, this answers exactly like an unknown operation, before the
        // method is even checked.
        if (!getirCancelledList_) return RelayError(404, "NotFound", "No such relay operation: " + req.path);
        if (auto r = wrongMethod("GET")) return *r;
        if (MemberText(body, "restaurantId") != credentials_.getirRestaurantId)
            return RelayError(404, "NotFound", "Restaurant not found");
        const Json* since = body.contains("since") ? &body["since"] : nullptr;
        if (!since || !since->is_number_integer()) return BadRequest("since must be epoch milliseconds");
        Json list = Json::array();
        for (const auto& o : getirOrders_) {
            const int status = o.json.value("status", kWaiting);
            // An order cancelled at exactly `since` is included. An empty note is sent as JSON
            // null.
            if (!IsCancelled(status) || o.cancelledAtMs < since->get<std::int64_t>()) continue;
            Json entry{{"id", MemberText(o.json, "id")}, {"status", status}, {"cancelDate", o.cancelledAtMs}};
            const std::string note = MemberText(o.json, "cancelNote");
            entry["cancelNote"] = note.empty() ? Json(nullptr) : Json(note);
            list.push_back(std::move(entry));
        }
        return JsonReply(200, list);
    }
    if (op == "products") {
        if (auto r = wrongMethod("GET")) return *r;
        return JsonReply(200, getirCatalogue_);
    }
    if (op == "CancelReasons") {
        if (auto r = wrongMethod("GET")) return *r;
        // The order only has to exist: every order gets the same reason list.
        if (!findOrder(MemberText(body, "foodOrderId")))
            return RelayError(404, "NotFound", "Order not found");
        return JsonReply(200, getirCancelReasons_);
    }
    if (op == "RestaurantStatus") {
        if (auto r = wrongMethod("PATCH")) return *r;
        // A malformed request is still recorded as an event with its 400 reply.
        if (!body.contains("isOpen") || !body["isOpen"].is_boolean()) {
            HttpReplyOut reply = BadRequest("isOpen must be a boolean");
            NoteRequest(SimPlatform::GetirYemek, SimEvent::About::Restaurant, {}, "status", reply);
            return reply;
        }
        const bool open = body["isOpen"].get<bool>();
        open_[SimPlatform::GetirYemek] = open;
        NoteRequest(SimPlatform::GetirYemek, SimEvent::About::Restaurant, {}, open ? "opened" : "closed",
                    kOk);
        return kOk;
    }
    if (op == "OrderReceived") {
        if (auto r = wrongMethod("PATCH")) return *r;
        if (body.is_discarded() || !body.is_object()) return BadRequest("Request body is not a JSON object");
        const std::string id = MemberText(body, "orderId");
        GetirOrder* order = findOrder(id);
        // Marking the order received drops it from later orders lists. The request is recorded
        // whether or not the order exists.
        const HttpReplyOut reply = order ? kOk : RelayError(404, "NotFound", "Order not found");
        if (order) order->received = true;
        NoteRequest(SimPlatform::GetirYemek, SimEvent::About::Order, id, "received", reply);
        return reply;
    }
    if (op == "OrderStatus") {
        if (auto r = wrongMethod("PATCH")) return *r;
        const std::string id = MemberText(body, "orderId");
        const std::string action = MemberText(body, "orderAction");
        GetirOrder* order = findOrder(id);
        // The status is captured before the action, so the event shows "before -> after". A
        // refused action shows the same state on both sides, and an unknown order shows no
        // transition.
        const std::string before = order ? MemberText(order->json, "status") : std::string();
        const HttpReplyOut reply = GetirOrderAction(order, action, body);
        NoteRequest(SimPlatform::GetirYemek, SimEvent::About::Order, id, action, reply,
                    order ? before + " -> " + MemberText(order->json, "status") : std::string());
        return reply;
    }
    return RelayError(404, "NotFound", "No such relay operation: " + req.path);
}

bool PlatformSimulator::CancelGetirOrder(const std::string& id, int status, const std::string& note) {
    // This takes the mutex around the work; CancelGetirLocked does not take it itself.
    std::lock_guard lock(mutex_);
    return CancelGetirLocked(id, status, note);
}

// Returns false for an unknown id, or for an order already cancelled or delivered. The caller
// picks the cancel status, which decides the event label. An empty note keeps any earlier
// cancelNote.
bool PlatformSimulator::CancelGetirLocked(const std::string& id, int status, const std::string& note) {
    for (auto& o : getirOrders_) {
        if (MemberText(o.json, "id") != id) continue;
        const int before = o.json.value("status", kWaiting);
        if (IsCancelled(before) || before == kDelivered) return false;
        o.json["status"] = status;
        if (!note.empty()) o.json["cancelNote"] = note;
        o.cancelledAtMs = UnixMs(clock_.Now());
        Note(SimEvent{{},
                      SimPlatform::GetirYemek,
                      SimEvent::About::Order,
                      id,
                      status == kCancelledByPlatform ? "cancelled by getir" : "cancelled by the customer",
                      std::to_string(before) + " -> " + std::to_string(status) +
                          (note.empty() ? std::string() : " (" + note + ")"),
                      false});
        return true;
    }
    return false;
}

// This switches the CancelledOrders operation on or off for later requests.
void PlatformSimulator::SetGetirCancelledListOffered(bool offered) {
    std::lock_guard lock(mutex_);
    getirCancelledList_ = offered;
}

}  // namespace od::sim
