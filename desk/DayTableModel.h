/*
 * Declares a grid model that owns one DayTable by value and serves it to views until SetTable
 * replaces it whole.
 */
#pragma once
// One of the day's tables (desk/DayReportTables.h) as a read-only grid model.
#include <QAbstractTableModel>

#include "desk/DayReportTables.h"

namespace od {

class DayTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the table by value and moves it in.
    void SetTable(DayTable table);
    const DayTable& Table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DayTable table_;
};

}  // namespace od
