/*
 * Turns one "--fault" text into a SimFaultOption and later applies it to a PlatformSimulator.
 * ParseFaultOption splits TARGET=KIND[:ARG] and the optional comma modifiers. It checks the target
 * against kTargets or accepts a raw path, then builds either a poison (one malformed order) or a
 * SimFault through Kind, where Duration and Size turn the argument text into milliseconds or
 * bytes. Every parse error goes through Bad as std::invalid_argument with a message for the person
 * who typed the option. ApplyTo then uses Match to turn the target name into a SimMatch completed
 * with the simulator's credentials, and registers it with FailWhere or adds the poisoned order.
 */
#include "tools/sim/SimFaultOption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "settings/TextCodec.h"

namespace od::sim {
namespace {

// Target names accepted before Match resolves them; each of the 14 names here has its own branch
// in Match, so adding a name here also needs a branch there or it falls through to being matched
// as a literal path.
constexpr std::array<std::string_view, 14> kTargets = {
    "any",          "getir-token", "getir-orders",    "getir-received",  "getir-accept",
    "getir-status", "getir-open",  "trendyol-orders", "trendyol-accept", "trendyol-open",
    "ys-login",     "ys-accept",   "ys-status",       "ys-open"};

// Pairs each word typed after "poison:" with the enum value that AddPoisonedOrder switches on.
struct PoisonName {
    std::string_view name;
    SimPoison poison;
};
constexpr std::array<PoisonName, 8> kPoisons = {{{"no-id", SimPoison::MissingId},
                                                 {"no-lines", SimPoison::MissingLines},
                                                 {"wrong-type", SimPoison::WrongType},
                                                 {"text-quantity", SimPoison::QuantityText},
                                                 {"text-price", SimPoison::PriceText},
                                                 {"huge-int", SimPoison::HugeInteger},
                                                 {"old-date", SimPoison::AncientDate},
                                                 {"deep", SimPoison::DeepMember}}};

// Declared noreturn so Kind can end on a call to Bad without returning a value.
[[noreturn]] void Bad(const std::string& why) {
    throw std::invalid_argument(why);
}

// Caps the length at 12 digits so the later std::stoll and std::stoi calls on these strings never
// see more digits than this; the empty string counts as not digits.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 12 && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Digits and one of `units` ("" = a bare number).
std::optional<long long> Scaled(std::string_view text,
                                std::initializer_list<std::pair<std::string_view, long long>> units) {
    // Counts leading digits, then treats everything after them as the unit, so "200ms" splits into
    // 200 and "ms", while "1.5s" leaves the unit ".5s", which matches nothing and gives nullopt.
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // Rejects text with no leading digit, such as "s" or "", and numbers longer than 12 digits,
    // before std::stoll runs.
    if (!AllDigits(text.substr(0, digits))) return std::nullopt;
    const long long n = std::stoll(std::string(text.substr(0, digits)));
    const std::string_view unit = text.substr(digits);
    // The unit must equal one listed name exactly, so the order of `units` does not matter and a
    // case mismatch such as "S" fails.
    for (const auto& [name, factor] : units)
        if (unit == name) return n * factor;
    return std::nullopt;
}

// A bare number means seconds: "30" gives 30000 ms, "5m" gives 300000 and "200ms" gives 200. Zero
// is rejected as well as bad text, so every delay is positive.
std::chrono::milliseconds Duration(std::string_view arg, std::string_view kind) {
    const auto ms = Scaled(arg, {{"", 1000}, {"s", 1000}, {"ms", 1}, {"m", 60'000}});
    if (!ms || *ms <= 0)
        Bad(std::string(kind) + " wants a time like 30s, 200ms or 5m, not '" + std::string(arg) + "'");
    return std::chrono::milliseconds(*ms);
}

// Sizes use binary multiples: "200k" is 204800 bytes and "50M" is 52428800. The accepted range is
// 1 byte to 4G inclusive.
std::size_t Size(std::string_view arg, std::string_view kind) {
    const auto bytes = Scaled(arg, {{"", 1}, {"k", 1LL << 10}, {"M", 1LL << 20}, {"G", 1LL << 30}});
    if (!bytes || *bytes <= 0 || *bytes > (4LL << 30))
        Bad(std::string(kind) + " wants a size like 50M, 200k or 1000 (up to 4G), not '" + std::string(arg) +
            "'");
    return static_cast<std::size_t>(*bytes);
}

// Maps the kind word and its optional ":ARG" to a SimFault factory. Each kind either forbids an
// argument (noArg), requires one (needArg), or takes an optional one and otherwise uses the
// factory's default.
SimFault Kind(std::string_view kind, std::optional<std::string_view> arg) {
    auto noArg = [&] {
        if (arg) Bad("'" + std::string(kind) + "' takes no ':" + std::string(*arg) + "'");
    };
    auto needArg = [&] {
        if (!arg) Bad("'" + std::string(kind) + "' needs ':' and a value");
        return *arg;
    };
    // A kind made only of digits is an HTTP status: "500" becomes Status(500) with a small JSON
    // message body, and "500:x" is rejected because a status takes no argument.
    if (AllDigits(kind)) {
        noArg();
        const int status = std::stoi(std::string(kind));
        if (status < 100 || status > 599) Bad("a status is 100-599, not " + std::string(kind));
        return SimFault::Status(status, R"({"message":"simulated failure"})");
    }
    // The comma operator runs the noArg check first; it throws if an argument was given and
    // otherwise yields the fault.
    if (kind == "ratelimit") return noArg(), SimFault::RateLimit();
    if (kind == "refuse") return noArg(), SimFault::TokenRefused();
    if (kind == "cut") return noArg(), SimFault::CutShort();
    if (kind == "html") {
        if (!arg) return SimFault::NotJson();
        // "html" alone uses NotJson's default status; "html:502" must be a status from 100 to 599.
        if (!AllDigits(*arg) || std::stoi(std::string(*arg)) < 100 || std::stoi(std::string(*arg)) > 599)
            Bad("html wants a status 100-599, not '" + std::string(*arg) + "'");
        return SimFault::NotJson(std::stoi(std::string(*arg)));
    }
    if (kind == "charset") {
        // DECLARED[/BYTES]: the body in BYTES (default: the declared charset itself), so
        // "ISO-8859-1/utf-8" gives UTF-8 bytes a client reads as Latin-1.
        const std::string_view value = needArg();
        // With no slash, the same charset names both the header and the byte encoding. With
        // "ISO-8859-1/utf-8", the header says ISO-8859-1 while the bytes come from utf-8.
        const std::size_t slash = value.find('/');
        const std::string declared(value.substr(0, slash));
        const auto bytes =
            EncodingFromCharset(slash == std::string_view::npos ? declared : value.substr(slash + 1));
        // An empty declared part, as in "/utf-8", or a name EncodingFromCharset does not know is
        // rejected.
        if (declared.empty() || !bytes)
            Bad("charset wants a known charset like windows-1254 or ISO-8859-1/utf-8, not '" +
                std::string(value) + "'");
        return SimFault::Charset(declared, *bytes);
    }
    if (kind == "delay") return SimFault::Delay(Duration(needArg(), kind));
    // For hang and trickle, the time is optional and the factory default applies without it. For
    // trickle, the time is the gap between single bytes.
    if (kind == "hang") return arg ? SimFault::Hang(Duration(*arg, kind)) : SimFault::Hang();
    if (kind == "trickle") return arg ? SimFault::Trickle(Duration(*arg, kind)) : SimFault::Trickle();
    if (kind == "huge") return SimFault::Huge(Size(needArg(), kind));
    if (kind == "note") return SimFault::Huge(Size(needArg(), kind), SimFault::HugeShape::LongNote);
    if (kind == "deep") {
        if (!arg) return SimFault::DeepNesting();
        // Levels are bounded to 1 to 10,000,000 before std::stoi, so the value always fits in an
        // int.
        if (!AllDigits(*arg) || std::stoll(std::string(*arg)) < 1 ||
            std::stoll(std::string(*arg)) > 10'000'000)
            Bad("deep wants a number of levels 1-10000000, not '" + std::string(*arg) + "'");
        return SimFault::DeepNesting(std::stoi(std::string(*arg)));
    }
    // Reached only by a kind word not matched above; Bad throws, so control never leaves the
    // function here.
    Bad("unknown fault kind '" + std::string(kind) + "'");
}

}  // namespace

// Usage text printed with the tool's help. It repeats the target list and kind words that
// kTargets, kPoisons and Kind accept, so a change to one should be made to the others.
const char* const kFaultOptionHelp =
    "  --fault TARGET=KIND[:ARG][,after][,xN]     (repeatable)\n"
    "    TARGET  getir-token getir-orders getir-received getir-accept getir-status getir-open\n"
    "            trendyol-orders trendyol-accept trendyol-open ys-login ys-accept ys-status ys-open\n"
    "            any, or a path such as /restaurants/products\n"
    "    KIND    500 (any status), ratelimit, html[:STATUS], refuse (token or credentials), cut,\n"
    "            delay:TIME, hang[:TIME], trickle[:TIME a byte], huge:SIZE, note:SIZE, deep[:LEVELS],\n"
    "            charset:DECLARED[/BYTES] (the reply in BYTES under a declared charset),\n"
    "            poison:no-id|no-lines|wrong-type|text-quantity|text-price|huge-int|old-date|deep\n"
    "            (poison adds one malformed order to getir-orders or trendyol-orders)\n"
    "    after   the platform handles the request (its state changes), then the reply fails\n"
    "    xN      only the next N matching requests (default: every one)\n"
    "    TIME    30s, 200ms, 5m (a bare number is seconds); SIZE 50M, 200k, 1000 (bytes)\n";

SimFaultOption ParseFaultOption(std::string_view text) {
    SimFaultOption option;
    // Kept verbatim so Describe can echo the option exactly as it was typed.
    option.text = std::string(text);
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) Bad("'" + option.text + "' is not TARGET=KIND");
    option.target = std::string(text.substr(0, eq));
    // A raw path must be longer than "/" alone. Such a path skips the name check and is later
    // matched exactly against request paths.
    const bool rawPath = option.target.size() > 1 && option.target[0] == '/';
    if (!rawPath && std::find(kTargets.begin(), kTargets.end(), option.target) == kTargets.end())
        Bad("unknown target '" + option.target + "'");

    std::string_view rest = text.substr(eq + 1);
    const std::size_t comma = rest.find(',');
    // Only the text up to the first comma is the fault, so "500,after,x3" gives kind "500" and no
    // argument, and the modifiers are handled below.
    const std::string_view what = rest.substr(0, comma);
    const std::size_t colon = what.find(':');
    const std::string_view kind = what.substr(0, colon);
    const std::optional<std::string_view> arg =
        colon == std::string_view::npos ? std::nullopt : std::optional(what.substr(colon + 1));
    if (kind.empty()) Bad("'" + option.text + "' names no fault kind");

    // A poison adds data instead of failing requests, so it is only valid on the two order-list
    // targets. It needs one of the kPoisons names and returns before any modifier parsing.
    if (kind == "poison") {
        if (option.target != "getir-orders" && option.target != "trendyol-orders")
            Bad("poison goes on getir-orders or trendyol-orders, not " + option.target);
        const auto it = std::find_if(kPoisons.begin(), kPoisons.end(),
                                     [&](const PoisonName& p) { return arg && p.name == *arg; });
        if (it == kPoisons.end()) Bad("unknown poison '" + std::string(arg.value_or("")) + "'");
        if (comma != std::string_view::npos) Bad("poison adds an order; it takes no ',after' or ',xN'");
        option.poison = it->poison;
        return option;
    }
    // Any unknown kind or bad argument throws here, before the modifiers are looked at.
    option.fault = Kind(kind, arg);

    // The loop runs only when a comma followed the kind. Each pass takes one comma-separated word
    // and the break after the last word ends it, so the constant loop condition never ends it.
    for (std::string_view modifiers = comma == std::string_view::npos ? std::string_view()
                                                                      : rest.substr(comma + 1);
         comma != std::string_view::npos;) {
        const std::size_t next = modifiers.find(',');
        const std::string_view word = modifiers.substr(0, next);
        // The word minus its first character; it is used only when the word starts with 'x', so
        // "x3" gives "3".
        const std::string_view count = word.substr(word.empty() ? 0 : 1);
        if (word == "after") {
            option.fault.afterProcessing = true;
        } else if (word.size() > 1 && word[0] == 'x' && AllDigits(count) &&
                   std::stoll(std::string(count)) > 0 && std::stoll(std::string(count)) < 1'000'000) {
            // A later xN replaces an earlier one, so "500,x2,x5" fails five requests.
            option.times = std::stoi(std::string(count));
        } else {
            Bad("unknown option '" + std::string(word) + "' (after, or xN for N times)");
        }
        if (next == std::string_view::npos) break;
        modifiers.remove_prefix(next + 1);
    }
    return option;
}

// Builds the match with fields in order: path, query substring, body member and accepted member
// values. Trendyol targets complete their paths from the supplier and store ids in the
// credentials.
SimMatch SimFaultOption::Match(const SimCredentials& c) const {
    const std::string supplier = "/mealgw/suppliers/" + c.trendyolSupplierId;
    // An empty SimMatch has no path, query or body condition, so it matches every request.
    if (target == "any") return {};
    if (target == "getir-token") return {"/restaurants/GetToken", {}, {}, {}};
    if (target == "getir-orders") return {"/restaurants/orders", {}, {}, {}};
    if (target == "getir-received") return {"/restaurants/OrderReceived", {}, {}, {}};
    // Narrows the shared OrderStatus path to requests whose body "orderAction" is "verify" or
    // "verify_scheduled", while getir-status below catches every OrderStatus call.
    if (target == "getir-accept")
        return {"/restaurants/OrderStatus", {}, "orderAction", {"verify", "verify_scheduled"}};
    if (target == "getir-status") return {"/restaurants/OrderStatus", {}, {}, {}};
    if (target == "getir-open") return {"/restaurants/RestaurantStatus", {}, {}, {}};
    if (target == "trendyol-orders") return {supplier + "/packages", {}, {}, {}};
    if (target == "trendyol-accept") return {supplier + "/packages/picked", {}, {}, {}};
    if (target == "trendyol-open")
        return {supplier + "/restaurants/" + c.trendyolStoreId + "/status", {}, {}, {}};
    if (target == "ys-login") return {"/Login", {}, {}, {}};
    // Same split for Yemeksepeti: ys-accept needs Status "order_accepted" in the body, and
    // ys-status takes every OrderStatusUpdate.
    if (target == "ys-accept") return {"/YemekSepeti/OrderStatusUpdate", {}, "Status", {"order_accepted"}};
    if (target == "ys-status") return {"/YemekSepeti/OrderStatusUpdate", {}, {}, {}};
    if (target == "ys-open") return {"/YemekSepeti/RestaurantsStatusUpdate", {}, {}, {}};
    // Only raw paths reach here, since every kTargets name returns above. The path is compared
    // exactly and the query is ignored.
    return {target, {}, {}, {}};
}

void SimFaultOption::ApplyTo(PlatformSimulator& sim) const {
    // The parser only allows poison on getir-orders or trendyol-orders, so any target other than
    // getir-orders here means Trendyol.
    if (poison)
        sim.AddPoisonedOrder(target == "getir-orders" ? SimPlatform::GetirYemek : SimPlatform::TrendyolYemek,
                             *poison);
    else
        sim.FailWhere(Match(sim.Credentials()), fault, times);
}

std::string SimFaultOption::Describe() const {
    if (poison) return text + ": one malformed order on the list";
    // For example "getir-accept=500,x2: 500, 2 time(s)", or "every time" when no xN was given.
    return text + ": " + fault.Describe() + ", " +
           (times < 0 ? std::string("every time") : std::to_string(times) + " time(s)");
}

}  // namespace od::sim
