/*
 * A flat table over one search's rows, replaced as a whole by SetRows inside a model reset. data()
 * turns each row into cell text and colours by ColumnId. Platform badges are drawn once per
 * platform type and kept in a mutable cache that survives later SetRows calls.
 */
#include "desk/OrderHistoryModel.h"

#include <QBrush>

#include "ui/DeskLook.h"

namespace od {

void OrderHistoryModel::SetRows(std::vector<OrderHistoryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int OrderHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OrderHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant OrderHistoryModel::data(const QModelIndex& index, int role) const {
    // The row bound is checked because Row() uses at(), which throws on a stale index.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OrderHistoryRow& r = Row(index.row());
    const int column = index.column();
    if (role == Qt::DecorationRole && column == kBadge) {
        // The first request for a platform type draws its 24-pixel badge, and later rows reuse it;
        // the cache is never cleared.
        auto [it, added] = badges_.try_emplace(r.platformType);
        if (added) it->second = look::PlatformBadge(r.platformType, 24);
        return it->second;
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
            case kDate:
                return look::Q(FormatTurkish(r.created)).left(16);  // no seconds
            case kPlatform:
                return look::Q(r.platform);
            case kNo:
                // The confirmation number is preferred, with the platform's order ID shown only
                // when it is empty.
                return look::Q(r.confirmationId.empty() ? r.orderId : r.confirmationId);
            case kCustomer:
                return look::Q(r.customer);
            case kPhone:
                return look::Q(r.phone);
            case kState:
                return look::Q(r.stateText);
            case kTotal:
                return look::Q(FormatMoneyTr(r.total));
            case kCourier:
                return look::Q(r.courier);
            default:
                return {};
        }
    }
    if (role == Qt::TextAlignmentRole && column == kTotal) return int(Qt::AlignRight | Qt::AlignVCenter);
    // Only states that the look has colours for are tinted; other states keep the view's default
    // colours.
    if (column == kState && look::HasStateColour(r.state)) {
        if (role == Qt::BackgroundRole) return QBrush(look::StateBackground(r.state));
        if (role == Qt::ForegroundRole) return QBrush(look::StateText(r.state));
    }
    return {};
}

QVariant OrderHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // One caption per ColumnId, in enum order; the badge column has no title.
    static const char* const kCaptions[kColumnCount] = {
        "", "Tarih", "Platform", "Sipariş No", "Müşteri", "Telefon", "Durum", "Tutar", "Kurye"};
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromUtf8(kCaptions[section]);
}

}  // namespace od
