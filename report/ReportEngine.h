#pragma once
// Prepares a template with a host's data: bands stacked per page, data bands repeated
// per row, memos evaluated, wrapped and stretched, pages broken or cut to their content.
#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/ReportError.h"
#include "report/Template.h"

namespace od::report {

struct PrepareOptions {
    ReportLocale locale;
};

PreparedReport PrepareReport(const Template& t, const ReportData& data, const PrepareOptions& options = {});

// The font a template asks for, in 96 dpi pixels.
QFont MakeFont(const FontStyle& font);

}  // namespace od::report
