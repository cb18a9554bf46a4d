// The Yemeksepeti relay ("/Login", "/YemekSepeti/...") and the outside system
// that puts Yemeksepeti orders into the POS database.
#include <algorithm>
#include <array>

#include "pos/Database.h"
#include "settings/DateTime.h"
#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

// The only Status values an order update accepts. Any other value is refused with a 200 error
// text.
const std::array<std::string_view, 4> kStatusWords = {"order_accepted", "preparation-completed",
                                                      "order_picked_up", "order_rejected"};
// Rejection reasons accepted with order_rejected, compared exactly, case included.
const std::array<std::string_view, 24> kReasonCodes = {"ADDRESS_INCOMPLETE_MISSTATED",
                                                       "BAD_WEATHER",
                                                       "BLACKLISTED",
                                                       "CARD_READER_NOT_AVAILABLE",
                                                       "CLOSED",
                                                       "CONTENT_WRONG_MISLEADING",
                                                       "FOOD_QUALITY_SPILLAGE",
                                                       "FRAUD_PRANK",
                                                       "ITEM_UNAVAILABLE",
                                                       "LATE_DELIVERY",
                                                       "MENU_ACCOUNT_SETTINGS",
                                                       "MOV_NOT_REACHED",
                                                       "NO_COURIER",
                                                       "NO_PICKER",
                                                       "NO_RESPONSE",
                                                       "OUTSIDE_DELIVERY_AREA",
                                                       "TECHNICAL_PROBLEM",
                                                       "TEST_ORDER",
                                                       "TOO_BUSY",
                                                       "UNABLE_TO_FIND",
                                                       "UNABLE_TO_PAY",
                                                       "UNPROFESSIONAL_BEHAVIOUR",
                                                       "WILL_NOT_WORK_WITH",
                                                       "WRONG_ORDER_ITEMS_DELIVERED"};

// Serves both the fixed arrays and the string history vector, comparing each element with the
// string_view.
template <class List>
bool Contains(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Business refusals come back as 200 with a plain text that starts with "Error".
HttpReplyOut Refusal(std::string text) {
    // Refusal("x") sends "Error : x" with status 200.
    return TextReply(200, "Error : " + std::move(text));
}

}  // namespace

// A token counts if this simulator issued it for this platform, or if it simply starts with
// "ys-tk-", whatever follows.
bool PlatformSimulator::YemekSepetiTokenValid(const std::string& token) const {
    // As for Getir Yemek: tokens cached by the desk from an earlier simulator still count.
    const auto it = tokens_.find(SimPlatform::YemekSepeti);
    return (it != tokens_.end() &&
            std::find(it->second.begin(), it->second.end(), token) != it->second.end()) ||
           token.rfind("ys-tk-", 0) == 0;
}

HttpReplyOut PlatformSimulator::HandleYemekSepeti(const HttpRequestIn& req) {
    // Unknown paths get 404 before the method is checked, so a GET to an unknown path is 404, not
    // 405.
    const bool known = req.path == "/Login" || req.path == "/YemekSepeti/OrderStatusUpdate" ||
                       req.path == "/YemekSepeti/RestaurantsStatusUpdate";
    if (!known) return RelayError(404, "NotFound", "No such relay operation: " + req.path);
    if (req.method != "POST")
        return RelayError(405, "MethodNotAllowed", req.method + " is not allowed on " + req.path);

    if (req.path == "/Login") {
        // Login reads nothing from the request. Each POST appends a new token, so earlier tokens
        // stay valid.
        std::string token = NewToken("ys-tk");
        tokens_[SimPlatform::YemekSepeti].push_back(token);
        return JsonReply(200, Json{{"access_token", token}, {"token_type", "Bearer"}, {"expires_in", 1800}});
    }

    const Json body = ParseBody(req.body);
    if (body.is_discarded() || !body.is_object())
        return RelayError(400, "BadRequest", "Request body is not a JSON object");
    // The token comes from the body's BearerToken member, not from a header. It is checked for
    // both status operations.
    if (!YemekSepetiTokenValid(MemberText(body, "BearerToken")))
        return RelayError(401, "Unauthorized", "Bearer token is invalid or expired");

    if (req.path == "/YemekSepeti/RestaurantsStatusUpdate") {
        // isOpen must be a real JSON boolean; the string "true" or the number 1 gets a 400. That
        // refusal is still noted.
        if (!body.contains("isOpen") || !body["isOpen"].is_boolean()) {
            HttpReplyOut reply = RelayError(400, "BadRequest", "isOpen must be a boolean");
            NoteRequest(SimPlatform::YemekSepeti, SimEvent::About::Restaurant, {}, "status", reply);
            return reply;
        }
        const bool open = body["isOpen"].get<bool>();
        open_[SimPlatform::YemekSepeti] = open;
        const HttpReplyOut reply = JsonReply(200, Json{{"message", "OK"}});
        NoteRequest(SimPlatform::YemekSepeti, SimEvent::About::Restaurant, {}, open ? "opened" : "closed",
                    reply);
        return reply;
    }

    // Order updates report business refusals as 200 text through Refusal, not as relay errors.
    const std::string status = MemberText(body, "Status");
    const std::string token = MemberText(body, "OrderToken");
    // Checks run in order: a known status word, a known order token, not already rejected, and for
    // a rejection also not yet picked up and a listed reason. Nothing else about order is
    // enforced, so a status may repeat or arrive out of sequence. Each accepted status is appended
    // to history.
    const HttpReplyOut reply = [&] {
        if (!Contains(kStatusWords, status)) return Refusal("Unknown status '" + status + "'");
        auto it = std::find_if(ysOrders_.begin(), ysOrders_.end(),
                               [&](const YsOrder& o) { return o.view.token == token; });
        if (it == ysOrders_.end()) return Refusal("Order not found: " + token);
        auto& history = it->view.statuses;
        if (Contains(history, "order_rejected")) return Refusal("Order " + token + " is already rejected");
        if (status == "order_rejected") {
            if (Contains(history, "order_picked_up"))
                return Refusal("Order " + token + " is already picked up");
            const std::string reason = MemberText(body, "Reason");
            if (!Contains(kReasonCodes, reason)) return Refusal("Invalid rejection reason '" + reason + "'");
            // Reason and Message are stored only on a rejection that passed its checks.
            it->view.reason = reason;
            it->view.message = MemberText(body, "Message");
        }
        // Only the first order_accepted can schedule a cancellation; a repeated acceptance is
        // still recorded.
        if (status == "order_accepted" && !Contains(history, status))
            MaybeCancelLater(SimPlatform::YemekSepeti, token);
        history.push_back(status);
        return JsonReply(200, Json{{"message", "OK"}});
    }();
    // The reason is noted for every order_rejected request, even when the refusal came before the
    // reason was checked.
    const std::string reason = MemberText(body, "Reason");
    NoteRequest(SimPlatform::YemekSepeti, SimEvent::About::Order, token, status, reply,
                status == "order_rejected" ? reason : std::string());
    return reply;
}

// Sets ORDERSTATE 4 on the order's row only while its state is 0, 1 or 2. refused stays true when
// there is no database, when the update throws, or when Execute returns zero. An exception's
// message becomes the detail.
void PlatformSimulator::CancelYemekSepetiRow(const std::string& token) {
    std::string detail;
    bool refused = true;
    if (!pos_) {
        detail = "no POS database";
    } else {
        try {
            // Before delivery only: the other side does not cancel what was handed over.
            refused = pos_->Execute(
                          "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 4 "
                          "WHERE PLATFORMTYPE = 0 AND ORDERID = ? AND ORDERSTATE IN (0, 1, 2)",
                          {DbValue::Text(token)}) == 0;
            detail = refused ? "the row is delivered, cancelled or gone" : "POS row state -> 4";
        } catch (const std::exception& e) {
            detail = e.what();
        }
    }
    // The database work runs without the lock; mutex_ is held only while the event is noted.
    std::lock_guard lock(mutex_);
    Note(SimEvent{{},
                  SimPlatform::YemekSepeti,
                  SimEvent::About::Order,
                  token,
                  "cancelled by the other side",
                  detail,
                  refused});
}

// Needs pos_ to be set. Writes one header row, then one detail row for each line and one option
// row for each option, and returns the header's row id.
std::int64_t PlatformSimulator::WriteYemekSepetiRow(const GeneratedOrder& o, const std::string& token,
                                                    const std::string& code) {
    TConnection& db = *pos_;
    std::int64_t rowId = 0;
    auto write = [&] {
        TStoredProc header(db, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
        header.Refresh();
        const TDateTime created = TimePointToUtc(o.created);
        // With neighborhood "N", street "S", aptNo "5" and floor "2" this gives "N S No : 5 K :
        // 2". The floor and door parts appear only when not empty.
        std::string address = o.neighborhood + " " + o.street + " No : " + o.aptNo;
        if (!o.floor.empty()) address += " K : " + o.floor;
        if (!o.doorNo.empty()) address += " D : " + o.doorNo;
        // PLATFORMTYPE 0 is the value CancelYemekSepetiRow filters on.
        header.SetParam("@PLATFORMTYPE", DbValue::Int(0));
        header.SetParam("@ORDERID", DbValue::Text(token));
        header.SetParam("@MESSAGEID", DbValue::Text(code));
        header.SetParam("@RESTAURANTNAME", DbValue::Text("Yemeksepeti"));
        header.SetParam("@CUSTOMERNAME", DbValue::Text(o.CustomerName()));
        header.SetParam("@PAYMENTNOTE", DbValue::Text(o.paymentText));
        header.SetParam("@ORDERTOTAL", DbValue::Money(o.DiscountedTotal()));
        header.SetParam("@CUSTOMERPHONE", DbValue::Text(o.phone));
        header.SetParam("@CITY", DbValue::Text(o.city));
        header.SetParam("@REGION", DbValue::Text(o.district));
        header.SetParam("@ADDRESS", DbValue::Text(address));
        header.SetParam("@ADDRESSDESCIPTION", DbValue::Text(o.addressDescription));
        header.SetParam("@PAYMENTMETHODID", DbValue::Int(o.paymentMethod));
        header.SetParam("@DELIVERYTIME", DbValue::Date(created));
        header.SetParam("@CHANGEINTOTAL", DbValue::Text("0"));
        header.SetParam("@ORDERNOTE", DbValue::Text(o.note));
        // New rows start at state 0, one of the states CancelYemekSepetiRow may still change.
        header.SetParam("@ORDERSTATE", DbValue::Int(0));
        header.SetParam("@DELIVERYTYPE", DbValue::Text("1"));
        header.SetParam("@CONFIRMATIONID", DbValue::Text(code));
        header.SetParam("@ISSCHEDULED", DbValue::Bool(false));
        header.SetParam("@SCHEDULEDDATE", DbValue::Date(created));
        header.ExecProc();
        // This return value is the row id that every detail row refers to through @BELGEID.
        rowId = header.ReturnValue();

        TStoredProc line(db, "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1");
        // Both procedures are made once and reused; every parameter is set again before each
        // ExecProc.
        TStoredProc option(db, "SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1");
        line.Refresh();
        option.Refresh();
        int index = 0;
        for (const auto& l : o.lines) {
            std::string name = l.product->name;
            // Removed ingredients go in parentheses: removed {"a", "b"} turns "Name" into "Name (
            // a, b olmasın )".
            if (!l.removed.empty()) {
                name += " (";
                for (std::size_t i = 0; i < l.removed.size(); ++i) name += (i ? ", " : " ") + l.removed[i];
                name += " olmasın )";
            }
            // index counts from 1 across all lines, giving @ORDERINDEX 1, 2, … and @ISLEMID
            // "code-1", "code-2", ….
            ++index;
            line.SetParam("@BELGEID", DbValue::Int(rowId));
            line.SetParam("@PRODUCTID", DbValue::Text(l.product->id));
            line.SetParam("@NAME", DbValue::Text(name));
            // @PRICE takes the unit price and @LISTPRICE the line total.
            line.SetParam("@PRICE", DbValue::Money(l.UnitPrice()));
            line.SetParam("@LISTPRICE", DbValue::Money(l.LineTotal()));
            line.SetParam("@QUANTITY", DbValue::Float(l.quantity));
            line.SetParam("@ORDERINDEX", DbValue::Int(index));
            line.SetParam("@ISLEMID", DbValue::Text(code + "-" + std::to_string(index)));
            line.ExecProc();
            // Each option row is tied to the detail row just written, through that row's returned
            // id.
            const std::int64_t lineId = line.ReturnValue();
            for (const auto& opt : l.options) {
                option.SetParam("@DETAYID", DbValue::Int(lineId));
                option.SetParam("@OPTIONID", DbValue::Text(opt.id));
                option.SetParam("@NAME", DbValue::Text(opt.name));
                option.ExecProc();
            }
        }
    };
    // Joins a transaction the caller already has open; otherwise the whole write runs inside its
    // own.
    if (db.InTransaction())
        write();
    else
        InTransaction(db, write);
    return rowId;
}

}  // namespace od::sim
