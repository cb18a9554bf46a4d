#include "desk/DayReport.h"

#include <stdexcept>

namespace od {

int DayEndHour(const SettingsStore&) {
    return 5;
}

DayReport BuildDayReport(TConnection&, const std::string&, int) {
    return {};
}

std::string BusinessDayOf(double, int) {
    return {};
}

std::string DayReportText(const DayReport&) {
    return {};
}

std::string DayReportJson(const DayReport&) {
    return "{}";
}

}  // namespace od
