#include "report/ReportData.h"

namespace od::report {

TableDataset::TableDataset(QStringList columns) : columns_(std::move(columns)) {
    for (int i = 0; i < columns_.size(); ++i) index_.insert(columns_[i].toUpper(), i);
}

void TableDataset::AddRow(std::vector<Value> row) {
    row.resize(static_cast<std::size_t>(columns_.size()));
    rows_.push_back(std::move(row));
}

int TableDataset::ColumnIndex(const QString& name) const {
    return index_.value(name.toUpper(), -1);
}

Value TableDataset::ValueAt(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_.size()) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ReportData::AddDataset(const QString& name, std::shared_ptr<const IReportDataset> data) {
    if (!datasets_.contains(name.toLower())) names_ << name;
    datasets_.insert(name.toLower(), std::move(data));
}

const IReportDataset* ReportData::Dataset(const QString& name) const {
    const auto it = datasets_.constFind(name.toLower());
    return it == datasets_.constEnd() ? nullptr : it->get();
}

const DetailLink* ReportData::LinkFor(const QString& detail) const {
    for (const auto& l : links_)
        if (l.detail.compare(detail, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

const Value* ReportData::Variable(const QString& name) const {
    const auto it = variables_.constFind(name.toLower());
    return it == variables_.constEnd() ? nullptr : &*it;
}

}  // namespace od::report
