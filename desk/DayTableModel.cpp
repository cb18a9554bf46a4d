/*
 * Serves one DayTable to Qt views as a flat read-only table: counts come from its rows and
 * columns, and cells give text, alignment and a bold font for the platforms' total row.
 */
#include "desk/DayTableModel.h"

#include <QFont>

namespace od {

void DayTableModel::SetTable(DayTable table) {
    // The table is swapped inside a model reset, so attached views drop their indexes and read
    // everything again.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int DayTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child level, which this flat model does not have.
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int DayTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant DayTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto r = static_cast<std::size_t>(index.row()), c = static_cast<std::size_t>(index.column());
    // Rows past the end give nothing; a short row gives empty text in its missing cells.
    if (r >= table_.rows.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return c < table_.rows[r].size() ? QString::fromStdString(table_.rows[r][c]) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter |
                (c < table_.numeric.size() && table_.numeric[c] ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::FontRole:
            // The platforms' total is the last row and reads as one.
            if (table_.name == "Platformlar" && r + 1 == table_.rows.size()) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default:
            return {};
    }
}

QVariant DayTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers are answered; any other role or orientation gives an empty
    // QVariant.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    const auto c = static_cast<std::size_t>(section);
    return c < table_.columns.size() ? QString::fromStdString(table_.columns[c]) : QVariant();
}

}  // namespace od
