// Memo text through the whole engine: fields in both styles, system and report variables,
// operators, functions and formats, each as a template writes it (XML-escaped).
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/ReportEngine.h"

namespace od::report::test {
namespace {

ReportData MainData() {
    ReportData data;
    data.AddDataset(
        QStringLiteral("MainData"),
        Table({"ORDERID", "KURYE", "TOTAL", "NAME", "ORDERDATE", "ZERO", "NOTE", "PRICE"},
              {{N(12345), T("Veli"), N(1234.5), T("  Adana Dürüm  "),
                Value::Date(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9))), N(0), Value(), T("95,5")}}));
    data.SetVariable(QStringLiteral("ADISYON"), T("Masa 4"));
    data.SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(21, 7, 3)); });
    return data;
}

QString PrintMemo(const QString& memoAttributes, const ReportData& data, QColor* color = nullptr) {
    const auto tmpl = ReadTemplate(OneMemoTemplate(memoAttributes), QStringLiteral("case.fr3"));
    const PreparedReport r = PrepareReport(*tmpl, data);
    const auto texts = TextsOf(r.pages.at(0), QStringLiteral("mm"));
    if (color && !texts.empty()) *color = texts.front()->color;
    QStringList lines;
    for (const auto* t : texts) lines << t->text;
    return lines.join(u'\n');
}

struct Case {
    const char* name;
    const char* memo;  // attributes of the memo
    const char* expected;
};

const Case kCases[] = {
    {"bracket_field", R"(Text="No: [MainData.&#34;ORDERID&#34;]")", "No: 12345"},
    {"angle_field_in_expression", R"(Text="[&#60;MainData.&#34;ORDERID&#34;&#62; + 1]")", "12346"},
    {"several_expressions", R"(Text="[MainData.&#34;ORDERID&#34;]/[MainData.&#34;KURYE&#34;]")",
     "12345/Veli"},
    {"concatenation", R"(Text="[&#39;Kurye: &#39; + &#60;MainData.&#34;KURYE&#34;&#62;]")", "Kurye: Veli"},
    {"precedence", R"(Text="[2 + 3 * 4] [(2 + 3) * 4] [7 / 2] [7 div 2] [7 mod 2]")", "14 20 3,5 3 1"},
    {"text_field_used_as_number", R"(Text="[&#60;MainData.&#34;PRICE&#34;&#62; * 2]")", "191"},
    {"iif_comparison",
     R"(Text="[IIF(&#60;MainData.&#34;TOTAL&#34;&#62; &gt; 1000, &#39;büyük&#39;, &#39;küçük&#39;)]")",
     "büyük"},
    {"iif_and_or", R"(Text="[IIF((1 = 1) and (2 &lt; 1) or (3 &lt;&gt; 4), &#39;e&#39;, &#39;h&#39;)]")",
     "e"},
    {"number_equals_text",
     R"(Text="[IIF(&#60;MainData.&#34;ORDERID&#34;&#62; = &#39;12345&#39;, &#39;eş&#39;, &#39;farklı&#39;)]")",
     "eş"},
    {"formatfloat", R"(Text="[FormatFloat(&#39;#,##0.00&#39;, &#60;MainData.&#34;TOTAL&#34;&#62;)]")",
     "1.234,50"},
    {"formatfloat_printf", R"(Text="[FormatFloat(&#39;%2.2n&#39;, 1234567.891)]")", "1.234.567,89"},
    {"format_with_value_list", R"(Text="[Format(&#39;%2.2f TL / %d adet / %%5&#39;, [12.5, 3])]")",
     "12,50 TL / 3 adet / %5"},
    {"formatdatetime",
     R"(Text="[FormatDateTime(&#39;dd.mm.yyyy hh:nn&#39;, &#60;MainData.&#34;ORDERDATE&#34;&#62;)]")",
     "13.12.2026 14:05"},
    {"formatdatetime_names",
     R"(Text="[FormatDateTime(&#39;d mmmm yyyy, dddd&#39;, &#60;MainData.&#34;ORDERDATE&#34;&#62;)]")",
     "13 Aralık 2026, Pazar"},
    {"trim", R"(Text="&#60;[Trim(&#60;MainData.&#34;NAME&#34;&#62;)]&#62;")", "<Adana Dürüm>"},
    {"copy", R"(Text="[Copy(&#39;Merhaba&#39;, 2, 3)]|[Copy(&#39;abc&#39;, 5, 1)]")", "erh|"},
    {"string_replace",
     R"(Text="[StringReplace(&#39;a-b-c&#39;, &#39;-&#39;, &#39; / &#39;, [rfReplaceAll])]|[StringReplace(&#39;a-b&#39;, &#39;-&#39;, &#39;+&#39;, [])]")",
     "a / b / c|a+b"},
    {"left_right_chr", R"(Text="[LeftStr(&#39;Merhaba&#39;, 3)][Chr(45)][RightStr(&#39;Merhaba&#39;, 2)]")",
     "Mer-ba"},
    {"round_half_to_even", R"(Text="[Round(2.5)] [Round(3.5)] [Round(-2.6)]")", "2 4 -3"},
    {"inttostr", R"(Text="[IntToStr(&#60;MainData.&#34;ORDERID&#34;&#62; div 100)]")", "123"},
    {"missing_field_and_dataset", R"(Text="a[MainData.&#34;NOPE&#34;]b[Nothing.&#34;X&#34;]c")", "abc"},
    {"null_in_arithmetic_and_text",
     R"(Text="[&#60;MainData.&#34;NOTE&#34;&#62; + 1] [&#39;x&#39; + &#60;MainData.&#34;NOTE&#34;&#62;]")",
     "1 x"},
    {"unknown_function_prints_empty", R"(Text="a[Foo(1)]b")", "ab"},
    {"date_time_now", R"(Text="[Date] [Time]")", "13.12.2026 21:07:03"},
    {"page_line", R"(Text="[Page#]/[TotalPages#] [Line#]")", "1/1 1"},
    {"report_variable_is_expression", R"(Text="[Courier]")", "Ali Veli"},
    {"host_variable", R"(Text="[ADISYON]")", "Masa 4"},
    {"bracket_inside_quotes", R"(Text="[&#39;[x]&#39; + &#39;y&#39;]")", "[x]y"},
    {"no_expression_when_disallowed", R"(AllowExpressions="False" Text="[MainData.&#34;ORDERID&#34;]")",
     "[MainData.\"ORDERID\"]"},
    {"other_delimiters",
     R"(ExpressionDelimiters="&#60;%,%&#62;" Text="&#60;%MainData.&#34;ORDERID&#34;%&#62; [x]")",
     "12345 [x]"},
    {"inline_numeric_format", R"(Text="[&#60;MainData.&#34;TOTAL&#34;&#62; #n%2,2f] TL")", "1234,50 TL"},
    {"inline_date_format", R"(Text="[&#60;MainData.&#34;ORDERDATE&#34;&#62; #ddd.mm.yyyy]")", "13.12.2026"},
    {"display_format_picture",
     R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="#,##0.00" DisplayFormat.DecimalSeparator="," DisplayFormat.ThousandSeparator="." Text="[MainData.&#34;TOTAL&#34;]")",
     "1.234,50"},
    {"display_format_printf_point",
     R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f" DisplayFormat.DecimalSeparator="." Text="[MainData.&#34;TOTAL&#34;]")",
     "1234.50"},
    {"display_format_currency",
     R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2m" Text="[MainData.&#34;TOTAL&#34;]")",
     "1.234,50 ₺"},
    {"display_format_whole_number",
     R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.0n" Text="[1234.5]")", "1.235"},
    {"display_format_date",
     R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="hh:nn" Text="[MainData.&#34;ORDERDATE&#34;]")",
     "14:05"},
    {"display_format_leaves_text_alone",
     R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f" Text="[MainData.&#34;KURYE&#34;]")",
     "Veli"},
    {"date_without_format", R"(Text="[MainData.&#34;ORDERDATE&#34;]")", "13.12.2026 14:05:09"},
    {"hide_zeros", R"(HideZeros="True" Text="[MainData.&#34;ZERO&#34;]|[MainData.&#34;TOTAL&#34;]")",
     "|1234,5"},
    {"data_field", R"(DataSet="frxMain" DataSetName="MainData" DataField="KURYE" Text="ignored")", "Veli"},
    {"multi_line_text", R"(Text="Satır 1&#13;&#10;Satır 2")", "Satır 1\nSatır 2"},
};

class MemoExpression : public ::testing::TestWithParam<Case> {};

TEST_P(MemoExpression, PrintsAsExpected) {
    const Case& c = GetParam();
    EXPECT_EQ(PrintMemo(QString::fromUtf8(c.memo), MainData()), QString::fromUtf8(c.expected)) << c.memo;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoExpression, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoExpressionTest, PerExpressionFormatsApplyInOrder) {
    const QString memo = QStringLiteral(
        R"(Text="[MainData.&#34;TOTAL&#34;] / [MainData.&#34;ORDERDATE&#34;]"><Formats><item DecimalSeparator="," FormatStr="%2.2f" Kind="fkNumeric"/><item FormatStr="dd.mm.yy" Kind="fkDateTime"/></Formats></TfrxMemoView>)");
    EXPECT_EQ(PrintMemo(memo, MainData()), QStringLiteral("1234,50 / 13.12.26"));
}

TEST(MemoExpressionTest, HighlightChangesColourWhenItsConditionHolds) {
    const QString memo = QStringLiteral(
        R"(Highlight.Condition="Value &gt; 1000" Highlight.Font.Color="255" Text="[MainData.&#34;TOTAL&#34;]")");
    QColor color;
    EXPECT_EQ(PrintMemo(memo, MainData(), &color), QStringLiteral("1234,5"));
    EXPECT_EQ(color, QColor(255, 0, 0));

    // Newer designers write highlights as child items.
    const QString items = QStringLiteral(
        R"(Text="[MainData.&#34;TOTAL&#34;]"><Highlights><item Font.Color="32768" Condition="Value &lt; 0"/><item Font.Color="16711680" Font.Style="1" Condition="Value &gt; 1000"/></Highlights></TfrxMemoView>)");
    EXPECT_EQ(PrintMemo(items, MainData(), &color), QStringLiteral("1234,5"));
    EXPECT_EQ(color, QColor(0, 0, 255));

    ReportData small;
    small.AddDataset(QStringLiteral("MainData"), Table({"TOTAL"}, {{N(10)}}));
    EXPECT_EQ(PrintMemo(memo, small, &color), QStringLiteral("10"));
    EXPECT_EQ(color, QColor(Qt::black));
}

}  // namespace
}  // namespace od::report::test
