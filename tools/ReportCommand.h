#pragma once
// deskctl report: the end-of-day figures of a program folder's POS database as a plain
// table, JSON or an A4 PDF, for the restaurant's IT and for scripts.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "desk/DayReport.h"

namespace od {

class IClock;

// Writes the report as a PDF at `out`; "" when written, else what went wrong. The report
// engine provides it where the build has one.
using DayReportPdfWriter = std::function<std::string(
    const DayReport&, const std::filesystem::path& programDir, const std::filesystem::path& out)>;

// args: "report", DIR, then [--date YYYY-MM-DD] [--json] [--pdf OUT.pdf]. Without --date the
// business day of now (clock; the system's when null) under the folder's day-end hour.
// Prints DayReportText, or DayReportJson with --json; with --pdf writes the PDF through
// writePdf and prints nothing else. Exit 0; 1 when the database or the PDF fails (a database
// without the report's procedure is told to run sql/day-report.sql); 2 for usage errors, a bad
// date, or --pdf in a build without a writer. A database that cannot be opened throws.
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const DayReportPdfWriter& writePdf, const IClock* clock = nullptr);

}  // namespace od
