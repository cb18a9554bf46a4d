// deskctl matches on a demo program folder served by the simulator.
#include <sstream>

#include "MatchingFixture.h"
#include "os/Clock.h"
#include "settings/DateTime.h"
#include "tools/MatchesCommand.h"

namespace od::testing_matching {
namespace {

// Runs the matches command in process on the fixture's demo folder, then checks its exit code and
// its tab-separated output. CommandRun keeps the exit code together with the text written to the
// output and error streams, which Matches collects from RunMatchesCommand. Lines splits that
// output so the tests can check line prefixes. Product lines start with "ürün", option lines with
// "özellik", and lines for products of recent orders with "sipariş". The tests expect exit 0 on
// success, 1 on a platform failure with no output, 2 on a usage error, and 3 when recent orders
// list unmatched products.
struct CommandRun {
    int rc;
    std::string out, err;
};

class MatchesCommandTest : public MatchingTest {
protected:
    CommandRun Matches(const std::vector<std::string>& args) {
        // The output and error go to string streams, so the test reads what the command printed
        // without a console.
        std::ostringstream out, err;
        const int rc = RunMatchesCommand(args, out, err);
        return {rc, out.str(), err.str()};
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // getline drops each newline, so every entry is one line without its ending.
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(MatchesCommandTest, PrintsTheUnmatchedRowsOfEachPlatform) {
    for (const char* platform : {"getir", "trendyol"}) {
        SCOPED_TRACE(platform);
        // The arguments are the command name, the program folder and the platform word.
        const CommandRun r = Matches({"matches", dir.string(), platform});
        EXPECT_EQ(r.rc, 0) << r.err;
        const auto lines = Lines(r.out);
        const auto has = [&](const std::string& prefix) {
            for (const auto& l : lines)
                if (l.rfind(prefix, 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(has("ürün\t")) << r.out;
        bool salgam = false, adana = false, kahve = false;
        for (const auto& l : lines) {
            // The unmatched Şalgam Suyu row carries its price as 25,00 and then its suggestion.
            salgam |= l.find("\tŞalgam Suyu\t25,00\töneri: Şalgam") != std::string::npos;
            adana |= l.rfind("ürün\t", 0) == 0 && l.find("\tAdana Kebap\t") != std::string::npos;
            kahve |=
                l.rfind("özellik\t", 0) == 0 && l.find("\tTürk Kahvesi\tSade\t0,00") != std::string::npos;
        }
        EXPECT_TRUE(salgam) << r.out;
        EXPECT_FALSE(adana) << "a matched product is not listed";
        EXPECT_TRUE(kahve) << r.out;
    }
}

// Products of the platform's orders of the last seven days that reach no kitchen printer by
// their group are listed after the catalogue's rows, and make the exit 3.
TEST_F(MatchesCommandTest, UnmatchedProductsOfRecentOrdersAreListedAndExitThree) {
    const TDateTime now = LocalNow(SystemClock());
    // Numbering the orders keeps each ORDERID unique.
    int orderNo = 0;
    const auto order = [&](int platform, TDateTime created,
                           std::vector<std::pair<const char*, const char*>> lines) {
        conn.Execute(
            "INSERT INTO TBL_SIPARIS_PLATFORM_MAIN (PLATFORMTYPE, ORDERID, CREATEDATE) VALUES (?, ?, ?)",
            {DbValue::Int(platform), DbValue::Text("M" + std::to_string(++orderNo)), DbValue::Date(created)});
        // The largest ID is taken as the order row just inserted, and its detail lines point to it
        // through BELGEID.
        const std::int64_t id =
            conn.Query("SELECT MAX(ID) FROM TBL_SIPARIS_PLATFORM_MAIN").rows.at(0).at(0).AsInt();
        for (const auto& [product, name] : lines)
            conn.Execute("INSERT INTO TBL_SIPARIS_PLATFORM_DETAY (BELGEID, PRODUCTID, NAME) VALUES (?, ?, ?)",
                         {DbValue::Int(id), DbValue::Text(product), DbValue::Text(name)});
    };
    // Type 5 orders show in the trendyol run and type 4 in the getir run, as the cases below
    // expect. Adana Kebap is not listed, so Şalgam Suyu appears alone, counted from this order and
    // from the one two days old: "2 sipariş".
    order(5, now - 0.1, {{"1011", "Şalgam Suyu"}, {"1001", "Adana Kebap"}});
    order(5, now - 2, {{"1011", "Şalgam Suyu"}});
    order(5, now - 8, {{"1016", "Patlıcan Kebabı"}});  // too long ago
    order(4, now - 1, {{"64b7e3f2a9c41d00b1001015", "Ali Nazik"}});

    struct Case {
        const char* platform;
        std::vector<std::string> ordered;  // the "sipariş" lines
    } cases[] = {
        {"trendyol", {"sipariş\t1011\tŞalgam Suyu\t2 sipariş"}},
        {"getir", {"sipariş\t64b7e3f2a9c41d00b1001015\tAli Nazik\t1 sipariş"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        const CommandRun r = Matches({"matches", dir.string(), c.platform});
        // Exit 3 signals that the listing found products of recent orders.
        EXPECT_EQ(r.rc, 3) << r.err;
        std::vector<std::string> ordered;
        for (const auto& l : Lines(r.out))
            if (l.rfind("sipariş\t", 0) == 0) ordered.push_back(l);
        EXPECT_EQ(ordered, c.ordered) << r.out;
    }
}

TEST_F(MatchesCommandTest, FailureAndUsage) {
    // A server fault makes the platform call fail: exit 1, an error text and no output.
    sim->FailNext(sim::SimFault::Status(500), 5);
    const CommandRun failed = Matches({"matches", dir.string(), "trendyol"});
    EXPECT_EQ(failed.rc, 1);
    EXPECT_NE(failed.err, "");
    EXPECT_EQ(failed.out, "");
    // Exit 2 for an unknown platform word, for a missing platform argument and for a folder that
    // does not exist.
    EXPECT_EQ(Matches({"matches", dir.string(), "yemeksepeti"}).rc, 2);
    EXPECT_EQ(Matches({"matches", dir.string()}).rc, 2);
    EXPECT_EQ(Matches({"matches", (dir / "missing").string(), "getir"}).rc, 2);
}

}  // namespace
}  // namespace od::testing_matching
