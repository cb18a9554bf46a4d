#pragma once
// A stored procedure's result as a report dataset: the glue between the POS database
// layer and the report engine, which knows neither orders nor databases.
#include <QHash>
#include <QString>

#include "pos/Database.h"
#include "report/ReportData.h"

namespace od {

class ResultSetDataset final : public report::IReportDataset {
public:
    explicit ResultSetDataset(ResultSet rows);

    int RowCount() const override { return static_cast<int>(rows_.rows.size()); }
    int ColumnIndex(const QString& name) const override { return index_.value(name.toUpper(), -1); }
    report::Value ValueAt(int row, int column) const override;
    QStringList ColumnNames() const override;

private:
    ResultSet rows_;
    QHash<QString, int> index_;
};

// Money becomes a number, a date-time a date, text stays text (UTF-8 in the database layer).
report::Value ToReportValue(const DbValue& v);

}  // namespace od
