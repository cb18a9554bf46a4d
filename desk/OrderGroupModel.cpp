/*
 * Shows the order list's rows either flat or as a two-level tree: one top-level row per distinct
 * display text of a chosen column, each holding its orders followed by one footer row. The
 * internal id of an index encodes its place: 0 for top-level rows, and group number + 1 for a
 * group's children. Rebuild recomputes groups_ between a beginResetModel and endResetModel pair,
 * both when the source resets and when the group column changes, so views never hold indexes into
 * stale groups. Order rows forward their data to the source through OrderRow; group and footer
 * rows are drawn here from the cached group value, sum and count.
 */
#include "desk/OrderGroupModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSize>

#include "desk/OrderListModel.h"

namespace od {
namespace {

// Group rows carry their group's number + 1 in the internal id of their children;
// top-level rows carry 0.
constexpr quintptr kTopLevel = 0;

// Linear search of OrderListModel::Columns by field name. It returns -1 when the field is absent,
// so the footer column checks in data() then simply never match.
int ColumnOf(const char* field) {
    const auto& cols = OrderListModel::Columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (std::string(cols[i].field) == field) return static_cast<int>(i);
    return -1;
}

}  // namespace

OrderGroupModel::OrderGroupModel(OrderListModel& orders, QObject* parent)
    : QAbstractItemModel(parent), orders_(orders) {
    // Our reset begins when the source's begins, so views drop their indexes into groups_ before
    // the source rows behind them change.
    connect(&orders_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The rebuild must run after the source holds its new rows and before our reset ends.
    connect(&orders_, &QAbstractItemModel::modelReset, this, [this] {
        Rebuild();
        endResetModel();
    });
}

void OrderGroupModel::SetGroupColumn(int column) {
    // Anything outside -1..columnCount()-1 falls back to no grouping rather than indexing Columns
    // out of range; with 14 columns, 14 becomes -1.
    if (column < -1 || column >= orders_.columnCount()) column = -1;
    beginResetModel();
    groupColumn_ = column;
    Rebuild();
    endResetModel();
}

// Groups keep the order in which values first appear, and each lookup is linear, so the cost is
// rows × groups. For example, values A, B, A give group A with rows {0, 2} and group B with row
// {1}.
void OrderGroupModel::Rebuild() {
    groups_.clear();
    // Without grouping, groups_ stays empty and every other method takes its flat path.
    if (groupColumn_ < 0) return;
    for (int r = 0; r < orders_.rowCount(); ++r) {
        const QString value = orders_.GroupText(r, groupColumn_);
        auto it =
            std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.value == value; });
        if (it == groups_.end()) it = groups_.insert(groups_.end(), Group{value, {}, {}, 0});
        it->rows.push_back(r);
    }
    for (Group& g : groups_) {
        // Sum and count are computed once per rebuild; the footer cells only read these cached
        // values.
        g.sum = orders_.SumOf(g.rows);
        g.count = orders_.CountOf(g.rows);
    }
}

// Top-level rows carry internal id 0 in both modes; only grouped mode has children.
QModelIndex OrderGroupModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!parent.isValid()) {
        const int rows = groupColumn_ < 0 ? orders_.rowCount() : GroupCount();
        return row < rows ? createIndex(row, column, kTopLevel) : QModelIndex();
    }
    // Only column-0 group rows have children; order and footer rows, and every row in flat mode,
    // have none.
    if (groupColumn_ < 0 || parent.internalId() != kTopLevel || parent.row() >= GroupCount()) return {};
    const Group& g = groups_[static_cast<std::size_t>(parent.row())];
    // A group with 3 orders has valid child rows 0..3: rows 0–2 are orders and row 3 is the
    // footer.
    if (row > static_cast<int>(g.rows.size())) return {};  // the last child is the footer
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex OrderGroupModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) return {};
    // The group's row is recovered from the child's internal id minus one, always at column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int OrderGroupModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return groupColumn_ < 0 ? orders_.rowCount() : GroupCount();
    // This matches index(): only column-0 group cells report children, namely the orders plus one
    // footer.
    if (Kind(parent) != RowKind::Group || parent.column() != 0) return 0;
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].rows.size()) + 1;
}

int OrderGroupModel::columnCount(const QModelIndex&) const {
    return orders_.columnCount();
}

// Expects an index from this model; in grouped mode, internal id 0 marks a group row, and a child
// row past its group's orders is the footer.
OrderGroupModel::RowKind OrderGroupModel::Kind(const QModelIndex& index) const {
    if (groupColumn_ < 0) return RowKind::Order;
    if (index.internalId() == kTopLevel) return RowKind::Group;
    const Group& g = groups_[static_cast<std::size_t>(index.internalId() - 1)];
    return index.row() < static_cast<int>(g.rows.size()) ? RowKind::Order : RowKind::GroupFooter;
}

// Valid only for Order rows, because the child row is used directly as a position in the group's
// row list.
int OrderGroupModel::OrderRow(const QModelIndex& index) const {
    if (groupColumn_ < 0) return index.row();
    return groups_[static_cast<std::size_t>(index.internalId() - 1)]
        .rows[static_cast<std::size_t>(index.row())];
}

// An empty ID returns an invalid index without scanning. In grouped mode, the order's source row
// is searched for in each group, and its position there becomes the child row under that group.
QModelIndex OrderGroupModel::IndexOfId(const QString& id, int column) const {
    const int row = id.isEmpty() ? -1 : orders_.RowOfId(id);
    if (row < 0) return {};
    if (groupColumn_ < 0) return index(row, column);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const auto& rows = groups_[g].rows;
        const auto it = std::find(rows.begin(), rows.end(), row);
        if (it != rows.end())
            return index(static_cast<int>(it - rows.begin()), column, index(static_cast<int>(g), 0));
    }
    return {};
}

QString OrderGroupModel::GroupValue(const QModelIndex& index) const {
    if (!index.isValid() || Kind(index) != RowKind::Group) return {};
    return groups_[static_cast<std::size_t>(index.row())].value;
}

QVariant OrderGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RowKind kind = Kind(index);
    // The kind role is answered for every row before any forwarding, so delegates can always tell
    // group, footer and order rows apart.
    if (role == kRowKindRole) return static_cast<int>(kind);
    if (role == Qt::SizeHintRole) return QSize(40, 31);  // the board's row height
    // Order rows take every other role from the source cell at the mapped source row and the same
    // column.
    if (kind == RowKind::Order) return orders_.data(orders_.index(OrderRow(index), index.column()), role);

    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Group rows get the darker tint and footer rows the lighter one.
    if (role == Qt::BackgroundRole) return QBrush(QColor(kind == RowKind::Group ? "#dfe7ec" : "#f1f4f6"));
    if (kind == RowKind::Group) {
        // The view spans the group row's first visible cell over the row, whichever column that is.
        if (role != Qt::DisplayRole) return {};
        // The badge column's caption is empty, so grouping by it shows the value alone; otherwise
        // the text reads "caption : value".
        const char* caption = OrderListModel::Columns()[static_cast<std::size_t>(groupColumn_)].caption;
        const Group& g = groups_[static_cast<std::size_t>(index.row())];
        const QString value = g.value.isEmpty() ? QStringLiteral("(boş)") : g.value;
        return *caption ? QString::fromUtf8(caption) + " : " + value : value;
    }
    // Footer cells show the cached sum under ORDERTOTAL and the count under CUSTOMERPHONE, where
    // CountOf counts rows with a non-null phone. Every other footer cell is empty.
    const Group& g = groups_[static_cast<std::size_t>(index.internalId() - 1)];
    if (index.column() == ColumnOf("ORDERTOTAL")) {
        if (role == Qt::DisplayRole) return g.sum;
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (index.column() == ColumnOf("CUSTOMERPHONE")) {
        if (role == Qt::DisplayRole) return QString::number(g.count);
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant OrderGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Headers are the source's, so grouping never changes the column captions.
    return orders_.headerData(section, orientation, role);
}

}  // namespace od
