// The Trendyol Yemek supplier API: "/mealgw/suppliers/{supplierId}/..." with
// Basic authorisation, packages paged by page and size, and package actions.
#include <algorithm>
#include <array>
#include <optional>

#include "tools/sim/SimReplies.h"

namespace od::sim {
namespace {

// Strict standard-alphabet Base64: padding required, no line breaks or other characters.
std::optional<std::string> DecodeBase64(std::string_view text) {
    // Each group of four characters yields up to three bytes. '=' is accepted only in the third or
    // fourth place of the final group, and a letter after a '=' is refused. So "QQ==" gives one
    // byte, and "QQ=A" fails.
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Empty text passes this test and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            unsigned digit = 0;
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else {
                const auto pos = kAlphabet.find(c);
                if (pos == std::string_view::npos || pad > 0) return std::nullopt;
                digit = static_cast<unsigned>(pos);
            }
            // The four 6-bit digits build 24 bits. Padded places add zero bits, so the byte shifts
            // below stay aligned.
            value = value << 6 | digit;
        }
        out += static_cast<char>(value >> 16 & 0xFF);
        // One pad drops the last byte; two pads drop the last two.
        if (pad < 2) out += static_cast<char>(value >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(value & 0xFF);
    }
    return out;
}

// Accepts only 1 to 12 digits, so the value fits in long long and is never negative. "" and "-1"
// both give nullopt.
std::optional<long long> WholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    return std::stoll(text);
}

// Business error for an action that the package's current status does not allow. The message names
// the status and the action.
HttpReplyOut InvalidStatus(const std::string& status, std::string_view action) {
    return SupplierError(400, "InvalidPackageStatusException", "package.status.invalid",
                         "Paket durumu " + status + ", " + std::string(action) + " yapılamaz");
}

HttpReplyOut PackageNotFound(const std::string& id) {
    return SupplierError(404, "PackageNotFoundException", "package.not.found", "Paket bulunamadı: " + id);
}

// Empty 200 reply, returned by every successful package action.
HttpReplyOut Done() {
    HttpReplyOut r;
    r.status = 200;
    return r;
}

}  // namespace

// Checks run in order: unreadable body, then a missing package (404), then the checks of the
// action. The package is changed only after all checks of its action pass. Picked needs Created,
// invoiced needs Picking, and any other action is handled as unsupplied.
HttpReplyOut PlatformSimulator::TrendyolPackageAction(const std::string& action, Json* package,
                                                      const std::string& id, const Json& body) {
    if (body.is_discarded() || !body.is_object())
        return SupplierError(400, "BadRequestException", "request.body.invalid", "İstek gövdesi okunamadı");
    if (!package) return PackageNotFound(id);
    const std::string status = MemberText(*package, "packageStatus");
    if (action == "/packages/picked") {
        // preparationTime is checked before the status, so a bad time on a package in another
        // status gets the preparation error, not the status error.
        if (!body.contains("preparationTime") || !body["preparationTime"].is_number_integer())
            return SupplierError(400, "BadRequestException", "preparation.time.invalid",
                                 "preparationTime bir tam sayı olmalı");
        if (status != "Created") return InvalidStatus(status, "picked");
        (*package)["packageStatus"] = "Picking";
        (*package)["preparationTime"] = body["preparationTime"];
        // Only a successful pick hands the package id to MaybeCancelLater.
        MaybeCancelLater(SimPlatform::TrendyolYemek, id);
        return Done();
    }
    if (action == "/packages/invoiced") {
        if (status != "Picking") return InvalidStatus(status, "invoiced");
        (*package)["packageStatus"] = "Invoiced";
        return Done();
    }
    // unsupplied: every item of the package, a known reason.
    static const std::array<long long, 6> kReasons = {621, 622, 623, 624, 626, 627};
    // reasonId must be an integer and one of kReasons. So 625 is refused, and so is the string
    // "621".
    if (!body.contains("reasonId") || !body["reasonId"].is_number_integer() ||
        std::find(kReasons.begin(), kReasons.end(), body["reasonId"].get<long long>()) == kReasons.end())
        return SupplierError(400, "BadRequestException", "reason.invalid", "Geçersiz iptal nedeni");
    // Gathers the packageItemId of every item on every line, to check the sent list against.
    std::vector<std::string> items;
    for (const auto& line : package->value("lines", Json::array()))
        for (const auto& item : line.value("items", Json::array()))
            items.push_back(MemberText(item, "packageItemId"));
    // A missing itemIdList becomes a null Json, which fails the array test below just as an empty
    // list does.
    const Json& sent = body.contains("itemIdList") ? body["itemIdList"] : Json();
    if (!sent.is_array() || sent.empty())
        return SupplierError(400, "BadRequestException", "item.list.invalid", "itemIdList boş olamaz");
    for (const auto& s : sent) {
        // A non-string id is compared as its JSON text, so the number 5 is looked up as "5".
        const std::string text = s.is_string() ? s.get<std::string>() : s.dump();
        if (std::find(items.begin(), items.end(), text) == items.end())
            return SupplierError(400, "BadRequestException", "item.not.found",
                                 "Pakette olmayan ürün: " + text);
    }
    // Status is checked last, so a bad reason or item list is reported first even on a finished
    // package. Unsupplied is allowed from every status except these three.
    if (status == "Delivered" || status == "UnSupplied" || status == "Cancelled")
        return InvalidStatus(status, "unsupplied");
    (*package)["packageStatus"] = "UnSupplied";
    (*package)["cancelReasonId"] = body["reasonId"];
    return Done();
}

HttpReplyOut PlatformSimulator::HandleTrendyol(const HttpRequestIn& req) {
    // The header must be "Basic " followed by the Base64 of apiKey:apiSecret. Another scheme, bad
    // Base64 or a wrong pair all end in the same 401.
    const std::string auth = req.Header("Authorization");
    const std::optional<std::string> pair =
        auth.rfind("Basic ", 0) == 0 ? DecodeBase64(std::string_view(auth).substr(6)) : std::nullopt;
    if (!pair || *pair != credentials_.trendyolApiKey + ":" + credentials_.trendyolApiSecret)
        return SupplierError(401, "UnauthorizedException", "unauthorized",
                             "Kimlik doğrulama başarısız: API anahtarı veya şifre hatalı");

    const std::string prefix = "/mealgw/suppliers/" + credentials_.trendyolSupplierId;
    // A path under another supplier id gets 403, and a path outside /mealgw/suppliers/ gets 404.
    // The bare prefix with no trailing slash also counts as another supplier.
    if (req.path.rfind("/mealgw/suppliers/", 0) == 0 && req.path.rfind(prefix + "/", 0) != 0)
        return SupplierError(403, "ForbiddenException", "supplier.forbidden",
                             "Bu tedarikçi için yetkiniz yok");
    if (req.path.rfind(prefix + "/", 0) != 0)
        return SupplierError(404, "NotFoundException", "path.not.found", "Bulunamadı: " + req.path);
    // rest keeps its leading slash, e.g. "/packages" or "/restaurants/{storeId}/status".
    const std::string rest = req.path.substr(prefix.size());
    const std::string storePath = "/restaurants/" + credentials_.trendyolStoreId;
    auto notFound = [&] {
        return SupplierError(404, "NotFoundException", "path.not.found", "Bulunamadı: " + req.path);
    };
    auto needMethod = [&](std::string_view m) -> std::optional<HttpReplyOut> {
        if (req.method == m) return std::nullopt;
        return SupplierError(405, "MethodNotAllowedException", "method.not.allowed",
                             req.method + " bu adreste desteklenmiyor");
    };
    // Linear search on each package's "id" member. The pointer refers to the stored package, so
    // actions change it in place.
    auto findPackage = [&](const std::string& id) -> Json* {
        for (auto& p : trendyolPackages_)
            if (MemberText(p.json, "id") == id) return &p.json;
        return nullptr;
    };

    if (rest == "/packages") {
        if (auto r = needMethod("GET")) return *r;
        if (req.QueryParam("storeId") != credentials_.trendyolStoreId)
            return SupplierError(400, "StoreNotFoundException", "store.not.found",
                                 "Mağaza bulunamadı: " + req.QueryParam("storeId"));
        const std::string pageText = req.QueryParam("page"), sizeText = req.QueryParam("size");
        // Defaults are page 0 and size 50. Non-digit text or a size outside 1..200 is refused.
        const auto page = pageText.empty() ? std::optional<long long>(0) : WholeNumber(pageText);
        const auto size = sizeText.empty() ? std::optional<long long>(50) : WholeNumber(sizeText);
        if (!page || !size || *size < 1 || *size > 200)
            return SupplierError(400, "BadRequestException", "paging.invalid", "page ve size geçersiz");
        const std::string statuses = req.QueryParam("packageStatuses");
        std::vector<std::string> wanted;
        // Splits on commas and keeps empty pieces: "Created,Picking" gives two names, and
        // "Created," gives "Created" plus an empty name. With no parameter, wanted stays empty and
        // every status matches.
        for (std::size_t start = 0; !statuses.empty() && start <= statuses.size();) {
            const std::size_t comma = std::min(statuses.find(',', start), statuses.size());
            wanted.push_back(statuses.substr(start, comma - start));
            start = comma + 1;
        }
        const std::string startText = req.QueryParam("startDate");
        // Epoch milliseconds: thirteen digits.
        const bool startOk =
            startText.size() <= 15 && std::all_of(startText.begin(), startText.end(), ::isdigit);
        // An empty startDate becomes 0, which createdSince treats as no lower bound.
        const auto start = startText.empty() ? std::optional<long long>(0)
                           : startOk         ? std::optional<long long>(std::stoll(startText))
                                             : std::nullopt;
        if (!start) return SupplierError(400, "BadRequestException", "date.invalid", "startDate geçersiz");
        // A package passes if there is no bound, or if its packageCreationDate is missing or not
        // an integer. Only integer dates are compared with the bound.
        auto createdSince = [&](const Json& p) {
            const Json* created =
                p.is_object() && p.contains("packageCreationDate") ? &p["packageCreationDate"] : nullptr;
            return *start == 0 || !created || !created->is_number_integer() ||
                   created->get<long long>() >= *start;
        };
        std::vector<const TrendyolPackage*> matching;
        for (const auto& p : trendyolPackages_)
            if ((wanted.empty() || std::find(wanted.begin(), wanted.end(),
                                             MemberText(p.json, "packageStatus")) != wanted.end()) &&
                createdSince(p.json))
                matching.push_back(&p);
        std::vector<std::string> content;
        // page is zero-based: page 2 at size 50 takes matching[100..149]. A page past the end
        // gives empty content with the same totals.
        const std::size_t first = static_cast<std::size_t>(*page * *size);
        for (std::size_t i = first; i < matching.size() && i < first + static_cast<std::size_t>(*size); ++i)
            content.push_back(matching[i]->text.empty() ? matching[i]->json.dump() : matching[i]->text);
        const long long total = static_cast<long long>(matching.size());
        // totalPages rounds up: 101 packages at size 50 gives (101+49)/50 = 3, and no packages
        // gives 0.
        HttpReplyOut reply = JsonReply(200, Json{{"page", *page},
                                                 {"size", *size},
                                                 {"totalPages", (total + *size - 1) / *size},
                                                 {"totalCount", total}});
        // Packages given as text go out as they are, so the list is joined as text.
        reply.body.pop_back();
        // pop_back drops the closing brace of the dumped object. Then content is appended as raw
        // text and the object is closed again.
        reply.body += ",\"content\":" + ArrayText(content) + "}";
        return reply;
    }
    if (rest == storePath + "/products") {
        if (auto r = needMethod("GET")) return *r;
        return JsonReply(200, trendyolCatalogue_);
    }
    if (rest == storePath + "/status") {
        if (auto r = needMethod("PUT")) return *r;
        const Json body = ParseBody(req.body);
        const std::string status = MemberText(body, "status");
        // Only exact upper-case OPEN or CLOSED is accepted. A refused request is still noted, as
        // "status".
        if (status != "OPEN" && status != "CLOSED") {
            HttpReplyOut reply =
                SupplierError(400, "BadRequestException", "status.invalid", "status OPEN veya CLOSED olmalı");
            NoteRequest(SimPlatform::TrendyolYemek, SimEvent::About::Restaurant, {}, "status", reply);
            return reply;
        }
        // The open flag changes only on a valid request.
        open_[SimPlatform::TrendyolYemek] = status == "OPEN";
        NoteRequest(SimPlatform::TrendyolYemek, SimEvent::About::Restaurant, {},
                    status == "OPEN" ? "opened" : "closed", Done());
        return Done();
    }
    if (rest.rfind("/restaurants/", 0) == 0)
        return SupplierError(404, "StoreNotFoundException", "store.not.found", "Mağaza bulunamadı");

    // Package actions with the id in the body.
    static const std::array<std::string_view, 3> kBodyActions = {"/packages/picked", "/packages/invoiced",
                                                                 "/packages/unsupplied"};
    // These three actions take the package id from the body's packageId, not from the path.
    if (std::find(kBodyActions.begin(), kBodyActions.end(), rest) != kBodyActions.end()) {
        if (auto r = needMethod("PUT")) return *r;
        const Json body = ParseBody(req.body);
        const std::string id = MemberText(body, "packageId");
        Json* package = findPackage(id);
        // The status is read before the action so the noted event can show the change, e.g.
        // "Created -> Picking". On a refused action both sides are equal.
        const std::string before = package ? MemberText(*package, "packageStatus") : std::string();
        const HttpReplyOut reply = TrendyolPackageAction(rest, package, id, body);
        // substr(10) strips "/packages/", leaving "picked", "invoiced" or "unsupplied".
        NoteRequest(SimPlatform::TrendyolYemek, SimEvent::About::Order, id, rest.substr(10), reply,
                    package ? before + " -> " + MemberText(*package, "packageStatus") : std::string());
        return reply;
    }

    // "/packages/{id}", "/packages/{id}/manual-shipped", "/packages/{id}/manual-delivered"
    if (rest.rfind("/packages/", 0) != 0) return notFound();
    const std::string tail = rest.substr(std::string_view("/packages/").size());
    const std::size_t slash = tail.find('/');
    const std::string id = tail.substr(0, slash);
    // action keeps its leading slash: "/packages/7/manual-shipped" gives id "7" and action
    // "/manual-shipped".
    const std::string action = slash == std::string::npos ? std::string() : tail.substr(slash);
    Json* package = findPackage(id);
    if (action.empty()) {
        if (auto r = needMethod("GET")) return *r;
        // The store check comes before the package lookup, so a wrong storeId hides a missing
        // package.
        if (req.QueryParam("storeId") != credentials_.trendyolStoreId)
            return SupplierError(400, "StoreNotFoundException", "store.not.found", "Mağaza bulunamadı");
        if (!package) return PackageNotFound(id);
        // Finds the entry that owns this JSON, so a package kept as text is returned verbatim.
        for (const auto& p : trendyolPackages_)
            if (&p.json == package && !p.text.empty()) return TextReply(200, p.text, kJsonType);
        return JsonReply(200, *package);
    }
    if (action != "/manual-shipped" && action != "/manual-delivered") return notFound();
    // The method is checked after the action name, so an unknown action gives 404 whatever the
    // method.
    if (auto r = needMethod("PUT")) return *r;
    const std::string before = package ? MemberText(*package, "packageStatus") : std::string();
    // Invoked at once so that every early return still reaches the NoteRequest below. Shipped
    // needs Picking or Invoiced; delivered also accepts Shipped.
    const HttpReplyOut reply = [&] {
        if (!package) return PackageNotFound(id);
        if (action == "/manual-shipped") {
            if (before != "Picking" && before != "Invoiced") return InvalidStatus(before, "manual-shipped");
            (*package)["packageStatus"] = "Shipped";
        } else {
            if (before != "Picking" && before != "Invoiced" && before != "Shipped")
                return InvalidStatus(before, "manual-delivered");
            (*package)["packageStatus"] = "Delivered";
        }
        return Done();
    }();
    // substr(1) drops the leading slash, so the event reads "manual-shipped" or
    // "manual-delivered".
    NoteRequest(SimPlatform::TrendyolYemek, SimEvent::About::Order, id, action.substr(1), reply,
                package ? before + " -> " + MemberText(*package, "packageStatus") : std::string());
    return reply;
}

}  // namespace od::sim
