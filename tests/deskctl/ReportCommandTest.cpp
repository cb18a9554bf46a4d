// deskctl report on a program folder holding the fixture day.
#include "tools/ReportCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "pos/ProgramConnection.h"
#include "pos/embedded/EmbeddedClock.h"
#include "tests/desk/DayFixture.h"
#include "tools/DeskCommands.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using namespace day_fixture;
using ::testing::HasSubstr;

// Runs the report command against a temporary program folder that SetUp creates with db-init and
// fills with the fixture's orders, with the embedded clock pointing at the fixture's fake clock so
// stored times and the business day come from it. Run puts the report verb and the folder in front
// of each argument list, empties the captured streams and passes the same clock. Row cuts one
// printed table line into its cells. The tests check the table, the JSON, the day chosen when no
// date is given, PDF output through an injected writer, and the errors that end with exit code 2.
class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes any folder left by an earlier run with the same process id, so db-init starts
        // from nothing.
        fs::remove_all(dir_);
        std::ostringstream out, err;
        // db-init must succeed before anything else; an ASSERT in SetUp stops the test and prints
        // the error text.
        ASSERT_EQ(RunDeskCommand({"db-init", dir_.string()}, out, err), 0) << err.str();
        // The clock is set before the connection opens and the orders are added, so anything that
        // reads the embedded clock while storing sees the fake time.
        SetEmbeddedClock(&clock_);
        TConnection conn;
        OpenProgramConnection(conn, SettingsStore(dir_), kProgramCommandTimeout);
        // Stores every fixture order; each expected number in the tests below comes from these
        // orders.
        DayBuilder(conn, clock_, dir_).AddAll(Orders());
    }
    void TearDown() override {
        // Detaches the fake clock before clock_ is destroyed with the fixture, so the embedded
        // clock is not left pointing at it.
        SetEmbeddedClock(nullptr);
        fs::remove_all(dir_);
    }

    // The writer is null by default; the --pdf case in RefusesWhatItCannotDo depends on that to
    // get the message that PDF cannot be written.
    int Run(std::vector<std::string> args, const DayReportPdfWriter& writer = nullptr) {
        // Both streams are emptied so each call's output is checked on its own; a test that calls
        // Run twice sees only the second run.
        out_.str("");
        err_.str("");
        args.insert(args.begin(), {"report", dir_.string()});
        return RunReportCommand(args, out_, err_, writer, &clock_);
    }

    // The table's row that starts with `first`, cut at its column gaps.
    std::vector<std::string> Row(const std::string& first) const {
        std::istringstream in(out_.str());
        static const std::regex gap(" {2,}");
        for (std::string line; std::getline(in, line);) {
            // rfind at position 0 is a prefix test; requiring two spaces after the label keeps it
            // from matching a longer label that begins the same way.
            if (line.rfind(first + "  ", 0) != 0) continue;
            // Token index -1 yields the text between runs of two or more spaces, so single spaces
            // inside a cell, as in "16,3 / 25,0", stay in that cell.
            return {std::sregex_token_iterator(line.begin(), line.end(), gap, -1),
                    std::sregex_token_iterator()};
        }
        // No matching line gives an empty row, which fails the comparison with the expected cells.
        return {};
    }

    // The process id in the folder name keeps test processes running at the same time apart.
    const fs::path dir_ = fs::temp_directory_path() / ("od-report-" + std::to_string(::getpid()));
    FakeClock clock_;
    std::ostringstream out_, err_;
};

TEST_F(ReportCommand, PrintsTheDayAsATable) {
    ASSERT_EQ(Run({"--date", kDay}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr(kDayTitle));
    // Each row is the label followed by every cell of that line; money is in the Turkish format
    // with a dot for thousands and a comma for decimals, and dashes stand where a platform has no
    // value.
    const std::vector<std::vector<std::string>> rows = {
        {"Getir Yemek", "5", "3", "1", "0", "665,00", "30,00", "635,00", "16,3 / 25,0", "35,0 / 45,0"},
        {"Yemeksepeti", "4", "1", "1", "1", "320,00", "0,00", "320,00", "— / —", "— / —"},
        {"Toplam", "12", "6", "2", "2", "1.425,00", "50,00", "1.375,00", "15,0 / 25,0", "36,3 / 45,0"},
        {"Kapıda Nakit", "5", "675,00"},
        {"Veli", "2", "175,00", "300,00", "1"},
        {"01:00", "1", "0", "0", "1"},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE names the row label in any failure, and the whole output is printed with
        // it.
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(Row(row[0]), row) << out_.str();
    }
}

TEST_F(ReportCommand, PrintsTheDayAsJson) {
    ASSERT_EQ(Run({"--date", kDay, "--json"}), 0) << err_.str();
    // parse throws if the output is not a single JSON document, which fails the test.
    const auto j = nlohmann::json::parse(out_.str());
    EXPECT_EQ(j["day"], kDay);
    EXPECT_EQ(j["total"]["orders"], 12);
    EXPECT_EQ(j["total"]["net"], 1375.0);
    EXPECT_EQ(j["total"]["cancelledByPlatform"], 2);
    EXPECT_EQ(j["couriers"][1]["courier"], "Veli");
    EXPECT_EQ(j["couriers"][1]["cash"], 175.0);
    EXPECT_EQ(j["couriers"][1]["onTheWay"], 1);
    // A platform with no samples gets JSON null as its average, not zero.
    EXPECT_EQ(j["platforms"][2]["toOnTheWayMinutes"]["average"], nullptr);
    EXPECT_EQ(j["hours"][0]["hour"], 5);
}

// 01:30 on the 10th is still the 9th's business day.
TEST_F(ReportCommand, WithoutADateReportsTheBusinessDayRunningNow) {
    // LocalToUtc turns the local wall time into the instant the fake clock holds.
    clock_.Set(UtcToTimePoint(LocalToUtc(EncodeDateTime(2026, 3, 10, 1, 30))));
    ASSERT_EQ(Run({"--json"}), 0) << err_.str();
    EXPECT_EQ(nlohmann::json::parse(out_.str())["day"], kDay);
}

TEST_F(ReportCommand, PdfGoesThroughTheWriter) {
    int written = 0;
    // Counts its calls, checks it got the day report and the program folder, and returns an error
    // text only for a file named full.pdf; an empty string means success.
    const DayReportPdfWriter writer = [&](const DayReport& r, const fs::path& programDir,
                                          const fs::path& out) {
        ++written;
        EXPECT_EQ(r.total.orders, 12);
        // canonical resolves both paths, so a differently spelled path to the same folder still
        // compares equal.
        EXPECT_EQ(fs::canonical(programDir), fs::canonical(dir_));
        return out.filename() == "full.pdf" ? std::string("disk dolu") : std::string();
    };
    EXPECT_EQ(Run({"--date", kDay, "--pdf", "day.pdf"}, writer), 0) << err_.str();
    // A successful PDF run prints nothing to standard output.
    EXPECT_EQ(out_.str(), "");
    // The writer's error becomes exit code 1 and its text goes to the error stream.
    EXPECT_EQ(Run({"--date", kDay, "--pdf", "full.pdf"}, writer), 1);
    EXPECT_THAT(err_.str(), HasSubstr("disk dolu"));
    EXPECT_EQ(written, 2);
}

TEST_F(ReportCommand, RefusesWhatItCannotDo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case must exit 2 with its message and print nothing: an impossible date, a wrong date
    // format, --date with no value, an unknown option, and --pdf when Run passes no writer.
    const Case cases[] = {
        {{"--date", "2026-02-30"}, "geçersiz tarih"},
        {{"--date", "9.3.2026"}, "YYYY-AA-GG"},
        {{"--date"}, "usage"},
        {{"--week"}, "usage"},
        {{"--pdf", "day.pdf"}, "PDF bu derlemede yazılamıyor"},
    };
    for (const Case& c : cases) {
        // The trace shows the first two arguments; a case with one argument adds an empty second.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_THAT(err_.str(), HasSubstr(c.message));
        EXPECT_EQ(out_.str(), "");
    }
    std::ostringstream out, err;
    // Called directly rather than through Run, to name a folder that db-init never made.
    EXPECT_EQ(RunReportCommand({"report", (dir_ / "missing").string()}, out, err, nullptr), 2);
    EXPECT_THAT(err.str(), HasSubstr("program folder not found"));
}

}  // namespace
}  // namespace od
