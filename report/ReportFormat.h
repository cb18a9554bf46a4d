#pragma once
// Number and date formats as templates write them: picture formats ("#,##0.00"),
// printf-like formats ("%2.2f", "%2.2n", "%2.2m") and date patterns ("dd.mm.yyyy hh:nn").
#include <QDateTime>
#include <QString>

#include "report/ReportValue.h"

namespace od::report {

enum class FormatKind { Text, Numeric, DateTime, Boolean };

// One display format; empty separators mean the machine's.
struct DisplayFormat {
    FormatKind kind = FormatKind::Text;
    QString formatStr;
    QString decimalSeparator;
    QString thousandSeparator;
};

// A number without a format: as few digits as it needs ("12,5", "3").
QString FormatGeneral(double n, const ReportLocale& locale);
// "#,##0.00", "0.0;-0.0;'sıfır'" with the given separators.
QString FormatFloatPicture(double n, const QString& pattern, QChar decimalSep, QChar thousandSep);
// "%2.2f", "%.0n", "%2.2m", "%d", "%g", "%s" with text around the specifier kept.
QString FormatPrintf(const Value& v, const QString& pattern, QChar decimalSep, QChar thousandSep,
                     const ReportLocale& locale);
// "dd.mm.yyyy hh:nn:ss", "d mmmm yyyy dddd", quoted literals.
QString FormatDateTime(const QDateTime& d, const QString& pattern, const ReportLocale& locale);
// A value printed through a memo's display format; a value of the wrong kind prints as it is.
QString ApplyFormat(const Value& v, const DisplayFormat& format, const ReportLocale& locale);
// An inline format written after the expression: "n%2,2f", "d dd.mm.yyyy", "bHayır,Evet".
DisplayFormat ParseInlineFormat(const QString& text);

}  // namespace od::report
