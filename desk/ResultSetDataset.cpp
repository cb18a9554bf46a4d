/*
 * Presents a stored procedure's result set to the report engine. Column names are matched without
 * regard to letter case through an upper-cased index built once. Cells are bounds-checked and
 * converted from database values to report values.
 */
#include "desk/ResultSetDataset.h"

namespace od {

ResultSetDataset::ResultSetDataset(ResultSet rows) : rows_(std::move(rows)) {
    for (std::size_t i = 0; i < rows_.columns.size(); ++i)
        index_.insert(QString::fromStdString(rows_.columns[i]).toUpper(), static_cast<int>(i));
}

report::Value ResultSetDataset::ValueAt(int row, int column) const {
    // Any cell out of range, including one past the end of a row shorter than the column list,
    // gives an empty value.
    if (row < 0 || row >= RowCount() || column < 0) return {};
    const auto& r = rows_.rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= r.size()) return {};
    return ToReportValue(r[static_cast<std::size_t>(column)]);
}

QStringList ResultSetDataset::ColumnNames() const {
    QStringList out;
    for (const auto& c : rows_.columns) out << QString::fromStdString(c);
    return out;
}

report::Value ToReportValue(const DbValue& v) {
    switch (v.kind()) {
        case DbValue::Kind::Null:
            return {};
        case DbValue::Kind::Integer:
            // Integers and money values reach the report as doubles.
            return report::Value::Number(static_cast<double>(v.AsInt()));
        case DbValue::Kind::Float:
            return report::Value::Number(v.AsFloat());
        case DbValue::Kind::Money:
            return report::Value::Number(v.AsCurrency().ToDouble());
        case DbValue::Kind::Boolean:
            return report::Value::Bool(v.AsBool());
        case DbValue::Kind::DateTime:
            return report::Value::Date(report::DaysToDate(v.AsDateTime()));
        case DbValue::Kind::Text:
            return report::Value::Text(QString::fromStdString(v.AsString()));
    }
    // Reached only for a kind the switch does not list; such a value reaches the report empty.
    return {};
}

}  // namespace od
