#pragma once
// The day's figures as the tables staff read them (the window's grids and the A4 page): the
// same titles, columns and texts wherever the day is shown.
#include <string>
#include <vector>

#include "desk/DayReport.h"

namespace od {

struct DayTable {
    std::string name;   // object-name part: "Platformlar" -> grdPlatformlar
    std::string title;  // heading above the table
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: right-aligned
};

// Platforms with the total last; cancel reasons; payments; couriers.
std::vector<DayTable> DayReportTables(const DayReport& r);

// "12 / 31" (average / worst, whole minutes); "—" when nothing is known.
std::string MinutesText(const MinutesFigure& m);
// A cancel reason as stored, "(sebep yok)" when empty.
std::string CancelReasonText(const std::string& reason);

}  // namespace od
