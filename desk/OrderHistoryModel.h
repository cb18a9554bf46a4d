#pragma once
// The history window's result grid: the found orders in staff words, the state cell in the
// board's colours, the platform badge first.
#include <QAbstractTableModel>
#include <QPixmap>
#include <map>
#include <vector>

#include "desk/OrderHistory.h"

namespace od {

class OrderHistoryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnId {
        kBadge,
        kDate,
        kPlatform,
        kNo,
        kCustomer,
        kPhone,
        kState,
        kTotal,
        kCourier,
        kColumnCount
    };

    explicit OrderHistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRows(std::vector<OrderHistoryRow> rows);
    const OrderHistoryRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<OrderHistoryRow> rows_;
    mutable std::map<int, QPixmap> badges_;
};

}  // namespace od
