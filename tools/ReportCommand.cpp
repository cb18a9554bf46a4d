/*
 * Runs the end-of-day report. The code reads the options after DIR and picks the business day,
 * either given or derived from now under the folder's day-end hour. It builds the DayReport from
 * the POS database and writes it as text or JSON on out, or as a PDF through the injected writer.
 */
#include "tools/ReportCommand.h"

#include <stdexcept>

#include "app/dmdPrj.h"
#include "os/Clock.h"
#include "settings/DateTime.h"
#include "settings/untGeneral.h"

namespace od {

namespace {
constexpr const char* kUsage = "usage: deskctl report DIR [--date YYYY-MM-DD] [--json] [--pdf OUT.pdf]\n";
}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const DayReportPdfWriter& writePdf, const IClock* clock) {
    if (args.size() < 2) {
        err << kUsage;
        return 2;
    }
    std::string day;
    std::filesystem::path pdf;
    bool json = false;
    // Options start after DIR. --date and --pdf need a following value, or the word falls to the
    // usage error. A repeated option overwrites the earlier one.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--date" && hasValue) {
            day = args[++i];
        } else if (args[i] == "--pdf" && hasValue) {
            pdf = args[++i];
        } else if (args[i] == "--json") {
            json = true;
        } else {
            err << kUsage;
            return 2;
        }
    }
    const std::filesystem::path dir(args[1]);
    if (!std::filesystem::is_directory(dir)) {
        err << "deskctl report: program folder not found: " << args[1] << "\n";
        return 2;
    }
    // Checked before the database is opened, so a build without a writer fails fast.
    if (!pdf.empty() && !writePdf) {
        err << "deskctl report: PDF bu derlemede yazılamıyor\n";
        return 2;
    }
    SettingsStore settings(std::filesystem::absolute(dir));
    const int dayEndHour = DayEndHour(settings);
    if (day.empty()) {
        const SystemClock system;
        // An injected clock takes the place of the system clock.
        day = BusinessDayOf(LocalNow(clock ? *clock : system), dayEndHour);
    }

    TdmdPrj dm;
    dm.Connect(settings);
    DayReport report;
    try {
        report = BuildDayReport(dm.connDB, day, dayEndHour);
    } catch (const std::invalid_argument& e) {
        err << "deskctl report: " << e.what() << "\n";
        return 2;
    } catch (const DbError& e) {
        // A POS server its IT has not given the report's procedures yet.
        const bool missing = std::string(e.what()).find(kDayOrdersProc) != std::string::npos;
        err << "deskctl report: " << e.what()
            << (missing ? " (SQL Server'da sql/day-report.sql bir kez çalıştırılmalı)" : "") << "\n";
        return 1;
    }
    // With --pdf nothing goes to out, and the writer's non-empty message makes the exit 1.
    if (!pdf.empty()) {
        const std::string error = writePdf(report, settings.ProgramFolder(), pdf);
        if (!error.empty()) {
            err << "deskctl report: " << error << "\n";
            return 1;
        }
        return 0;
    }
    out << (json ? DayReportJson(report) : DayReportText(report));
    return 0;
}

}  // namespace od
