#pragma once
// The board's grid as the user grouped it: without a group column the order rows
// as listed; with one, a group row per value of that column (in the order the
// values first appear) holding its orders and a footer row with their sum and count.
#include <QAbstractItemModel>
#include <QString>
#include <vector>

namespace od {

class OrderListModel;

class OrderGroupModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { Order, Group, GroupFooter };
    static constexpr int kRowKindRole = Qt::UserRole + 10;

    // Follows `orders`, which outlives it.
    explicit OrderGroupModel(OrderListModel& orders, QObject* parent = nullptr);

    // -1: no grouping.
    void SetGroupColumn(int column);
    int GroupColumn() const { return groupColumn_; }
    // The row of the order with this ID in the given column; invalid when it is not listed.
    QModelIndex IndexOfId(const QString& id, int column) const;
    // The value a group row stands for; empty for other rows.
    QString GroupValue(const QModelIndex& index) const;
    int GroupCount() const { return static_cast<int>(groups_.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Group {
        QString value;
        std::vector<int> rows;  // rows of the order list
        QString sum;
        int count = 0;
    };
    void Rebuild();
    RowKind Kind(const QModelIndex& index) const;
    // The order list's row behind an order row.
    int OrderRow(const QModelIndex& index) const;

    OrderListModel& orders_;
    int groupColumn_ = -1;
    std::vector<Group> groups_;
};

}  // namespace od
