#pragma once
// Helpers for the report tests: fixtures, small datasets and finding printed text.
#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/TemplateReader.h"

namespace od::report::test {

inline QString Fixture(const char* name) {
    return QStringLiteral(OD_REPORT_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

inline std::shared_ptr<TableDataset> Table(QStringList columns,
                                           std::initializer_list<std::vector<Value>> rows) {
    auto t = std::make_shared<TableDataset>(std::move(columns));
    for (const auto& r : rows) t->AddRow(r);
    return t;
}

inline Value T(const char* s) {
    return Value::Text(QString::fromUtf8(s));
}
inline Value N(double n) {
    return Value::Number(n);
}

// The text lines one object printed on a page, in order.
inline std::vector<const PageItem*> TextsOf(const PreparedPage& page, const QString& object) {
    std::vector<const PageItem*> out;
    for (const auto& it : page.items)
        if (it.kind == PageItem::Kind::Text && it.object == object) out.push_back(&it);
    return out;
}

inline QStringList LinesOf(const PreparedPage& page, const QString& object) {
    QStringList out;
    for (const PageItem* it : TextsOf(page, object)) out << it->text;
    return out;
}

// All text of a page, top to bottom, one entry per printed line.
inline QStringList PageText(const PreparedPage& page) {
    std::vector<const PageItem*> texts;
    for (const auto& it : page.items)
        if (it.kind == PageItem::Kind::Text) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        return a->baseline.y() < b->baseline.y() - 0.01 ||
               (std::abs(a->baseline.y() - b->baseline.y()) <= 0.01 && a->baseline.x() < b->baseline.x());
    });
    QStringList out;
    for (const PageItem* t : texts) out << t->text;
    return out;
}

// A template with one band printed once and one memo on it, for expression and format cases.
// memoAttributes may close the element itself to add children (Formats).
inline QByteArray OneMemoTemplate(QString memoAttributes) {
    if (!memoAttributes.contains(QStringLiteral("</TfrxMemoView>"))) memoAttributes += QStringLiteral("/>");
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.0">
  <Variables>
    <item Name=" Ticket"/>
    <item Name="Courier" Value="'Ali ' + &#60;MainData.&#34;KURYE&#34;&#62;"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="Band1" Top="0" Width="302" Height="20" RowCount="1">
      <TfrxMemoView Name="mm" Width="302" Height="20" WordWrap="False" %1
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(memoAttributes)
        .toUtf8();
}

}  // namespace od::report::test
