// deskctl matches on a demo program folder served by the simulator.
#include <sstream>

#include "MatchingFixture.h"
#include "tools/MatchesCommand.h"

namespace od::testing_matching {
namespace {

struct CommandRun {
    int rc;
    std::string out, err;
};

class MatchesCommandTest : public MatchingTest {
protected:
    CommandRun Matches(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int rc = RunMatchesCommand(args, out, err);
        return {rc, out.str(), err.str()};
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(MatchesCommandTest, PrintsTheUnmatchedRowsOfEachPlatform) {
    for (const char* platform : {"getir", "trendyol"}) {
        SCOPED_TRACE(platform);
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

TEST_F(MatchesCommandTest, FailureAndUsage) {
    sim->FailNext(sim::SimFault::Status(500), 5);
    const CommandRun failed = Matches({"matches", dir.string(), "trendyol"});
    EXPECT_EQ(failed.rc, 1);
    EXPECT_NE(failed.err, "");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(Matches({"matches", dir.string(), "yemeksepeti"}).rc, 2);
    EXPECT_EQ(Matches({"matches", dir.string()}).rc, 2);
    EXPECT_EQ(Matches({"matches", (dir / "missing").string(), "getir"}).rc, 2);
}

}  // namespace
}  // namespace od::testing_matching
