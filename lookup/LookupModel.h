#pragma once
// A lookup list's rows in the list's visible columns; money columns in "0,.#0",
// boolean "AKTIF" columns as check marks.
#include <QAbstractTableModel>

#include "lookup/LookupList.h"

namespace od {

class LookupModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows dragged out of a list carry this format with the number of the grid they came from.
    static constexpr const char* kDragFormat = "application/x-orderdesk-lookup-rows";

    explicit LookupModel(std::vector<LookupColumn> columns, QObject* parent = nullptr);
    void SetDragSource(quintptr grid) { dragSource_ = grid; }

    void SetRows(const ResultSet& rows);
    const ResultSet& Rows() const { return rows_; }
    const std::vector<LookupColumn>& VisibleColumns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    std::vector<LookupColumn> columns_;
    ResultSet rows_;
    quintptr dragSource_ = 0;
};

}  // namespace od
