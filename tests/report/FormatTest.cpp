// Number and date formats as templates write them, with the Turkish separators a
// restaurant's machine has unless the format names its own.
#include <gtest/gtest.h>

#include "report/ReportFormat.h"

namespace od::report {
namespace {

struct NumberCase {
    const char* name;
    const char* format;
    double value;
    const char* expected;
};

const NumberCase kNumbers[] = {
    {"picture_grouped", "#,##0.00", 1234567.891, "1.234.567,89"},
    {"picture_negative", "#,##0.00", -1234.5, "-1.234,50"},
    {"picture_rounds_half_away", "0.00", 2.675, "2,68"},
    {"picture_small_negative_rounds_to_zero", "0.00", -0.001, "0,00"},
    {"picture_optional_decimals", "0.##", 1.5, "1,5"},
    {"picture_whole", "0.##", 2, "2"},
    {"picture_literal_suffix", "#,##0.00 'TL'", 45, "45,00 TL"},
    {"picture_negative_section", "0.00;(0.00)", -3.5, "(3,50)"},
    {"picture_zero_section", "0.00;-0.00;'-'", 0, "-"},
    {"picture_leading_zeros", "000", 7, "007"},
    {"printf_fixed", "%2.2f", 1234.5, "1234,50"},
    {"printf_grouped", "%2.2n", 1234.5, "1.234,50"},
    {"printf_whole_grouped", "%.0n", 999999.5, "1.000.000"},
    {"printf_currency", "%2.2m", 12, "12,00 ₺"},
    {"printf_integer", "%d", 41.6, "42"},
    {"printf_text_around", "Tutar: %2.2f TL", 9.9, "Tutar: 9,90 TL"},
    {"printf_width_pads", "%8.2f", 1.5, "    1,50"},
};

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormat, PrintsAsExpected) {
    const NumberCase& c = GetParam();
    DisplayFormat f;
    f.kind = FormatKind::Numeric;
    f.formatStr = QString::fromUtf8(c.format);
    EXPECT_EQ(ApplyFormat(Value::Number(c.value), f, ReportLocale{}), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFormat, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberFormatTest, FormatSeparatorsOverrideTheMachines) {
    DisplayFormat f{FormatKind::Numeric, QStringLiteral("%2.2n"), QStringLiteral("."), QStringLiteral(",")};
    EXPECT_EQ(ApplyFormat(Value::Number(1234.5), f, ReportLocale{}), QStringLiteral("1,234.50"));
    f.formatStr = QStringLiteral("#,##0.00");
    EXPECT_EQ(ApplyFormat(Value::Number(1234.5), f, ReportLocale{}), QStringLiteral("1,234.50"));
}

struct DateCase {
    const char* name;
    const char* format;
    const char* expected;
};

const DateCase kDates[] = {
    {"numeric", "dd.mm.yyyy hh:nn:ss", "05.03.2026 09:07:04"},
    {"short_parts", "d.m.yy h:n", "5.3.26 9:7"},
    {"minutes_after_hours", "hh:mm", "09:07"},
    {"names", "dddd d mmmm", "Perşembe 5 Mart"},
    {"short_names", "ddd d mmm", "Per 5 Mar"},
    {"quoted_literal", "'Saat' hh:nn", "Saat 09:07"},
    {"slash_is_date_separator", "dd/mm/yyyy", "05.03.2026"},
};

class DateFormat : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormat, PrintsAsExpected) {
    const DateCase& c = GetParam();
    const QDateTime d(QDate(2026, 3, 5), QTime(9, 7, 4));
    EXPECT_EQ(FormatDateTime(d, QString::fromUtf8(c.format), ReportLocale{}), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DateFormat, ::testing::ValuesIn(kDates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace od::report
