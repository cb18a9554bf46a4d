/*
 * Presents a ResultSet to Qt views through the list's visible columns only, looking each cell up
 * by field name so the result's own column order does not matter. AKTIF columns show a check state
 * instead of text, and money columns are right-aligned and formatted with FormatMoneyTr. A drag
 * carries only the number set with SetDragSource, which the receiving window checks before copying
 * its own selection.
 */
#include "lookup/LookupModel.h"

#include <QMimeData>

#include "settings/Currency.h"

namespace od {

// Hidden columns are dropped here, so view column n is columns_[n].
LookupModel::LookupModel(std::vector<LookupColumn> columns, QObject* parent) : QAbstractTableModel(parent) {
    for (auto& c : columns)
        if (c.visible) columns_.push_back(std::move(c));
}

void LookupModel::SetRows(const ResultSet& rows) {
    // A full reset, so attached views lose their selection and current index.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int LookupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.RowCount());
}

int LookupModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant LookupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const LookupColumn& c = columns_[static_cast<std::size_t>(index.column())];
    // A configured field that the result lacks shows as an empty cell.
    if (rows_.ColumnIndex(c.field) < 0) return {};
    const DbValue& v = rows_.Value(static_cast<std::size_t>(index.row()), c.field);
    // AKTIF cells give no display text, only a check state and centred alignment.
    const bool flag = c.field == "AKTIF";
    if (flag && role == Qt::CheckStateRole) {
        if (v.IsNull()) return {};  // a row that is not a record (the list's own first entry)
        return v.AsBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::TextAlignmentRole) {
        if (c.money) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (flag) return QVariant(Qt::AlignCenter);
        return {};
    }
    // Null values display as nothing.
    if (role != Qt::DisplayRole || flag || v.IsNull()) return {};
    if (c.money) return QString::fromStdString(FormatMoneyTr(v.AsCurrency()));
    return QString::fromStdString(v.AsString());
}

QVariant LookupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(columns_[static_cast<std::size_t>(section)].caption);
}

Qt::ItemFlags LookupModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Rows become draggable only after SetDragSource was given a non-zero grid.
    if (index.isValid() && dragSource_ != 0) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList LookupModel::mimeTypes() const {
    return {kDragFormat};
}

QMimeData* LookupModel::mimeData(const QModelIndexList&) const {
    // The drop copies the list's selection, so only where the rows come from travels.
    auto* data = new QMimeData;
    // The payload is the grid number as decimal text, which the drop side compares with its own.
    data->setData(kDragFormat, QByteArray::number(dragSource_));
    return data;
}

}  // namespace od
