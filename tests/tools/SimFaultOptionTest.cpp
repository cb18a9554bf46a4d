// "--fault" options of "deskctl sim": what each one sets up, what is refused, and
// that the named targets hit the operation they name and no other.
#include "tests/tools/SimTestSupport.h"
#include "tools/sim/SimFaultOption.h"

namespace od::simtest {
namespace {

using sim::ParseFaultOption;
using sim::SimFaultOption;
using sim::SimPoison;
using Kind = SimFault::Kind;
using std::chrono::milliseconds;

// One row per accepted option; a times of -1 is what every row without ",xN" expects, and the last
// column is compared through Number below.
struct GoodOption {
    const char* text;
    const char* path;       // of the match, with the simulator's default credentials
    const char* bodyValue;  // "" = the match looks at no body member
    Kind kind;
    bool after;
    int times;
    long long number;  // status, delay in ms, size or depth, as the kind has it
};

// Folds whichever field the kind fills into one int so a single column checks every row; kinds
// with no such field give 0. For example "getir-orders=huge:50M" fills size with 50 << 20 =
// 52428800, which comes back unchanged, and "ys-login=delay:3" fills delay with 3000 ms, so a bare
// delay number reads as seconds.
int Number(const SimFault& f) {
    switch (f.kind) {
        case Kind::Status:
        case Kind::NotJson:
            return f.status;
        case Kind::Delay:
        case Kind::Hang:
        case Kind::Trickle:
            return static_cast<int>(f.delay.count());
        case Kind::Huge:
            return static_cast<int>(f.size);
        case Kind::DeepNesting:
            return f.depth;
        default:
            return 0;
    }
}

// Defaults the table pins down: a bare hang holds 600'000 ms, a bare trickle uses 1000 ms, and a
// bare deep nests 50'000 levels; "hang:5m" gives 300'000 ms. The rows "x3" after ",after" and
// ",after" after "x2" show the trailing options may come in either order.
TEST(SimFaultOption, GoodOptionsSetUpTheirFault) {
    const GoodOption cases[] = {
        {"getir-accept=500,after", "/restaurants/OrderStatus", "verify", Kind::Status, true, -1, 500},
        {"trendyol-accept=cut,after", "/mealgw/suppliers/107215/packages/picked", "", Kind::CutShort, true,
         -1, 0},
        {"getir-orders=hang", "/restaurants/orders", "", Kind::Hang, false, -1, 600'000},
        {"trendyol-orders=trickle", "/mealgw/suppliers/107215/packages", "", Kind::Trickle, false, -1, 1000},
        {"trendyol-orders=trickle:200ms", "/mealgw/suppliers/107215/packages", "", Kind::Trickle, false, -1,
         200},
        {"getir-orders=huge:50M", "/restaurants/orders", "", Kind::Huge, false, -1, 50 << 20},
        {"ys-accept=500", "/YemekSepeti/OrderStatusUpdate", "order_accepted", Kind::Status, false, -1, 500},
        {"any=deep", "", "", Kind::DeepNesting, false, -1, 50'000},
        {"any=deep:300", "", "", Kind::DeepNesting, false, -1, 300},
        {"/restaurants/products=html:502,x2", "/restaurants/products", "", Kind::NotJson, false, 2, 502},
        {"getir-token=refuse,x1", "/restaurants/GetToken", "", Kind::TokenRefused, false, 1, 0},
        {"ys-login=delay:3", "/Login", "", Kind::Delay, false, -1, 3000},
        {"getir-status=hang:5m,after,x3", "/restaurants/OrderStatus", "", Kind::Hang, true, 3, 300'000},
        {"trendyol-open=ratelimit", "/mealgw/suppliers/107215/restaurants/38214/status", "", Kind::RateLimit,
         false, -1, 0},
        {"getir-received=429,x2,after", "/restaurants/OrderReceived", "", Kind::Status, true, 2, 429},
    };
    // Match turns a target into a path with these credentials, so the supplier and store ids
    // written into the expected paths must agree with a default-constructed SimCredentials.
    const sim::SimCredentials credentials;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimFaultOption option = ParseFaultOption(c.text);
        EXPECT_FALSE(option.poison);
        EXPECT_EQ(option.fault.kind, c.kind);
        EXPECT_EQ(option.fault.afterProcessing, c.after);
        EXPECT_EQ(option.times, c.times);
        EXPECT_EQ(Number(option.fault), c.number);
        const sim::SimMatch match = option.Match(credentials);
        EXPECT_EQ(match.path, c.path);
        // A non-empty bodyValue only has to be one of the values the match accepts, since a match
        // may list several; an empty one requires that the fault is not narrowed by any body
        // member.
        if (*c.bodyValue) {
            EXPECT_NE(std::find(match.bodyValues.begin(), match.bodyValues.end(), c.bodyValue),
                      match.bodyValues.end());
        } else {
            EXPECT_TRUE(match.bodyMember.empty());
        }
    }
}

// The argument is DECLARED or DECLARED/BYTES: "windows-1254" alone both declares and writes
// windows-1254, while "ISO-8859-1/utf-8" declares ISO-8859-1 but writes UTF-8 bytes.
TEST(SimFaultOption, CharsetDeclaresOneCharsetAndWritesAnother) {
    const struct {
        const char* text;
        const char* declared;
        TextEncoding bytes;
    } cases[] = {{"getir-orders=charset:windows-1254", "windows-1254", TextEncoding::Windows1254},
                 {"trendyol-orders=charset:ISO-8859-1/utf-8", "ISO-8859-1", TextEncoding::Utf8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimFaultOption option = ParseFaultOption(c.text);
        EXPECT_EQ(option.fault.kind, Kind::Charset);
        EXPECT_EQ(option.fault.declaredCharset, c.declared);
        EXPECT_EQ(option.fault.bytes, c.bytes);
    }
    // Refused: no argument, an unknown name on either side of the slash, and an empty declared
    // name before the slash.
    for (const char* bad : {"any=charset", "any=charset:klingon", "any=charset:utf-8/klingon", "any=charset:/utf-8"})
        EXPECT_THROW(ParseFaultOption(bad), std::invalid_argument) << bad;
}

TEST(SimFaultOption, NoteGrowsTheFirstOrdersNote) {
    // "note" is a Huge fault with the LongNote shape rather than a kind of its own; 2k is 2 * 1024
    // = 2048, so size suffixes count in powers of two.
    const SimFaultOption option = ParseFaultOption("getir-orders=note:2k");
    EXPECT_EQ(option.fault.kind, Kind::Huge);
    EXPECT_EQ(option.fault.shape, SimFault::HugeShape::LongNote);
    EXPECT_EQ(option.fault.size, 2048u);
}

// Each poison word maps to exactly one SimPoison value; every case uses an orders target, the only
// kind the refusals below accept for poison.
TEST(SimFaultOption, PoisonNamesOneMalformedOrder) {
    const struct {
        const char* text;
        SimPoison poison;
    } cases[] = {
        {"getir-orders=poison:no-id", SimPoison::MissingId},
        {"trendyol-orders=poison:no-lines", SimPoison::MissingLines},
        {"getir-orders=poison:wrong-type", SimPoison::WrongType},
        {"getir-orders=poison:text-quantity", SimPoison::QuantityText},
        {"trendyol-orders=poison:text-price", SimPoison::PriceText},
        {"getir-orders=poison:huge-int", SimPoison::HugeInteger},
        {"trendyol-orders=poison:old-date", SimPoison::AncientDate},
        {"trendyol-orders=poison:deep", SimPoison::DeepMember},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFaultOption(c.text).poison, c.poison);
    }
}

// A refusal must throw std::invalid_argument whose message contains the fragment, so the message
// may carry more text around it. The rows fix the ranges: statuses 100 to 599 inclusive, counts
// from 1 (x0 and a bare x are unknown options), no zero time, size or depth, and 8G or 5h as too
// large.
TEST(SimFaultOption, BadOptionsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "is not TARGET=KIND"},
        {"getir-accept", "is not TARGET=KIND"},
        {"=500", "unknown target ''"},
        {"nowhere=500", "unknown target 'nowhere'"},
        {"/=500", "unknown target '/'"},
        {"getir-accept=", "names no fault kind"},
        {"getir-accept=,after", "names no fault kind"},
        {"getir-accept=600", "100-599"},
        {"getir-accept=99", "100-599"},
        {"getir-accept=teapot", "unknown fault kind 'teapot'"},
        {"getir-accept=500:x", "takes no"},
        {"getir-accept=cut:3", "takes no"},
        {"getir-accept=500,later", "unknown option 'later'"},
        {"getir-accept=500,", "unknown option ''"},
        {"getir-accept=500,x0", "unknown option 'x0'"},
        {"getir-accept=500,x", "unknown option 'x'"},
        {"getir-accept=500,xtwo", "unknown option 'xtwo'"},
        {"getir-accept=hang:soon", "wants a time"},
        {"getir-accept=hang:0s", "wants a time"},
        {"getir-accept=delay", "needs ':'"},
        {"getir-accept=trickle:5h", "wants a time"},
        {"getir-orders=huge", "needs ':'"},
        {"getir-orders=huge:5T", "wants a size"},
        {"getir-orders=huge:0", "wants a size"},
        {"getir-orders=huge:8G", "wants a size"},
        {"getir-orders=deep:0", "levels"},
        {"getir-orders=html:abc", "status 100-599"},
        {"ys-accept=poison:no-id", "getir-orders or trendyol-orders"},
        {"getir-orders=poison:rotten", "unknown poison 'rotten'"},
        {"getir-orders=poison", "unknown poison ''"},
        {"getir-orders=poison:no-id,after", "takes no ',after'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseFaultOption(c.text);
            // ADD_FAILURE rather than FAIL, so one accepted option does not stop the loop from
            // checking the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST_F(SimTest, AcceptTargetsHitTheAcceptanceAndNotTheOtherActionsOnItsPath) {
    const std::string getir = sim.GenerateOrder(SimPlatform::GetirYemek);
    const std::string ys = sim.GenerateOrder(SimPlatform::YemekSepeti);
    const std::string getirToken = GetirToken();
    const std::string ysToken = YemekSepetiToken();
    // The getir fault has no count and so fires on every matching request; the ys fault fires on
    // one request only.
    ParseFaultOption("getir-accept=503").ApplyTo(sim);
    ParseFaultOption("ys-accept=503,x1").ApplyTo(sim);

    // The same path with a different action is not matched, because the accept target also matches
    // a body value; the relay's own 400 answers it.
    EXPECT_EQ(GetirOrderAction(getirToken, getir, "prepare").status, 400)
        << "refused by the relay, not the fault";
    EXPECT_EQ(GetirOrderAction(getirToken, getir, "verify").status, 503);
    EXPECT_EQ(GetirOrderAction(getirToken, getir, "verify").status, 503) << "every time";
    // Neither faulted verify was processed, since the option has no ",after", so the order's
    // status still reads 400.
    EXPECT_EQ(sim.GetirStatus(getir), 400);

    EXPECT_EQ(YemekSepetiOrderStatus(ysToken, ys, "order_picked_up").status, 200);
    EXPECT_EQ(YemekSepetiOrderStatus(ysToken, ys, "order_accepted").status, 503);
    EXPECT_EQ(YemekSepetiOrderStatus(ysToken, ys, "order_accepted").status, 200) << "once only";
    // The order keeps the untouched picked-up status and exactly one acceptance, the one sent
    // after the single-use fault was spent.
    EXPECT_EQ(sim.YemekSepetiOrder(ys)->statuses,
              (std::vector<std::string>{"order_picked_up", "order_accepted"}));
}

// A poison option appends one malformed order next to the generated one, so two come back and the
// second lacks "id"; no fault is armed, which the empty event list confirms.
TEST_F(SimTest, APoisonOptionAddsTheOrderAndNoFault) {
    sim.GenerateOrder(SimPlatform::GetirYemek);
    ParseFaultOption("getir-orders=poison:no-id").ApplyTo(sim);
    const Json orders =
        Getir("GET", "orders", Json{{"restaurantId", Cred().getirRestaurantId}}.dump()).Parsed();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_FALSE(orders[1].contains("id"));
    EXPECT_TRUE(sim.TakeEvents().empty());
}

}  // namespace
}  // namespace od::simtest
