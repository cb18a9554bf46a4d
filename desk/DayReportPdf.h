#pragma once
// The day's figures on A4: the tables and the hours' chart as a PDF file, for the window's
// "PDF kaydet" and deskctl report --pdf. Needs a QGuiApplication (fonts).
#include <filesystem>
#include <string>

#include "desk/DayReport.h"

namespace od {

// programDir: the program folder; its branch code heads the page when set. "" when written,
// otherwise why not.
std::string WriteDayReportPdf(const DayReport& r, const std::filesystem::path& programDir,
                              const std::filesystem::path& out);

}  // namespace od
