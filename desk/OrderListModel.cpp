/*
 * A table model over a copied ResultSet of board orders, whose columns and their order are fixed
 * by Columns(). data() answers each role in layers: the ID roles first, then the flash highlight,
 * platform cancellation, print failure, unmatched items, the badge and state colours, and finally
 * the field's formatted text. The first layer to return wins, so an earlier layer hides a later
 * one for that role. GroupText, SumOf, CountOf and RowOfId serve the grouped view.
 */
#include "desk/OrderListModel.h"

#include <QFont>
#include <charconv>

#include "desk/OrderDetail.h"
#include "integration/OrderTexts.h"
#include "ui/DeskLook.h"

namespace od {
namespace {

// Returns 0 unless the whole text is an integer; for example, "42" gives 42, while "12a" and ""
// give 0.
int WholeOrZero(const std::string& text) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc{} && ptr == text.data() + text.size() ? v : 0;
}

}  // namespace

// A column's position in this list is its column number, which the grouped view uses for captions
// and for its footer cell lookups.
const std::vector<OrderListModel::Column>& OrderListModel::Columns() {
    static const std::vector<Column> columns{
        {"TIPIMAGE", ""},
        {"CUSTOMERNAME", "Müşteri Adı"},
        {"DELIVERYTIME", "Sipariş Zamanı"},
        {"STATEDESCRIPTION", "Sipariş Durumu"},
        {"CUSTOMERPHONE", "Telefon"},
        {"ORDERTOTAL", "Tutar"},
        {"VADDRESS", "Adres"},
        {"SUBEADI", "Şube Adı"},
        {"REGION", "İlçe"},
        {"CITY", "İl"},
        {"PAYMENTMETHOD", "Ödeme Şekli"},
        {"KURYEADI", "Kurye"},
        {"VPAYMENTNOTE", "Açıklama"},
        {"CONFIRMATIONID", "Sipariş No"},
    };
    return columns;
}

void OrderListModel::SetRows(const ResultSet& rows) {
    beginResetModel();
    rows_ = rows;
    // ShowOrderTexts works on the model's own copy before the reset ends, so views only ever see
    // the processed rows.
    ShowOrderTexts(rows_);
    endResetModel();
}

QString OrderListModel::Text(int row, const char* field) const {
    // A field missing from the result gives an empty string instead of a failed lookup.
    if (rows_.ColumnIndex(field) < 0) return {};
    return look::Q(rows_.Value(static_cast<std::size_t>(row), field).AsString());
}

// A linear scan comparing each row's ID text; -1 when no row matches.
int OrderListModel::RowOfId(const QString& id) const {
    for (int r = 0; r < rowCount(); ++r)
        if (Text(r, "ID") == id) return r;
    return -1;
}

QString OrderListModel::Sum() const {
    std::vector<int> all(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) all[static_cast<std::size_t>(r)] = r;
    return SumOf(all);
}

int OrderListModel::Count() const {
    std::vector<int> all(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) all[static_cast<std::size_t>(r)] = r;
    return CountOf(all);
}

// Null totals are skipped, and if the ORDERTOTAL column is missing the formatted sum is zero.
QString OrderListModel::SumOf(const std::vector<int>& rows) const {
    Currency sum;
    if (rows_.ColumnIndex("ORDERTOTAL") >= 0)
        for (int r : rows) {
            const DbValue& v = rows_.Value(static_cast<std::size_t>(r), "ORDERTOTAL");
            if (!v.IsNull()) sum += v.AsCurrency();
        }
    return look::Q(FormatMoneyTr(sum));
}

// Counts the rows that have a non-null phone, not all the rows passed in.
int OrderListModel::CountOf(const std::vector<int>& rows) const {
    int n = 0;
    if (rows_.ColumnIndex("CUSTOMERPHONE") >= 0)
        for (int r : rows)
            if (!rows_.Value(static_cast<std::size_t>(r), "CUSTOMERPHONE").IsNull()) ++n;
    return n;
}

// The badge column shows no text, so it groups by the PLATFORM text. Other columns group by the
// displayed text, overlays included, so platform-cancelled rows group under the cancelled state
// text.
QString OrderListModel::GroupText(int row, int column) const {
    const std::string field = Columns()[static_cast<std::size_t>(column)].field;
    if (field == "TIPIMAGE") return Text(row, "PLATFORM");
    const QString text = data(index(row, column), Qt::DisplayRole).toString();
    if (field == "DELIVERYTIME") return text.left(10);  // "dd.MM.yyyy": one group per day
    return text;
}

int OrderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.RowCount());
}

int OrderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const std::string field = Columns()[static_cast<std::size_t>(index.column())].field;
    // The ID roles are answered for every column.
    if (role == kIdRole) return Text(row, "ID");
    if (role == kOrderIdRole) return Text(row, "ORDERID");
    // While the flash set is non-empty, a flashing row's background is amber only when flashLit_
    // is set; otherwise it falls through to the later background layers.
    if (!flashing_.isEmpty() && (role == kFlashRole || role == Qt::BackgroundRole)) {
        const bool flashing = flashing_.contains(Text(row, "ID"));
        if (role == kFlashRole) return flashing;
        if (flashing && flashLit_) return QColor(0xff, 0xc1, 0x07);
    }

    // A platform cancellation comes before the print-failure, unmatched and state-colour layers
    // for every role it answers: the whole row is tinted, and the state cell gets stronger colours
    // and its own text.
    if (!platformCancelled_.empty()) {
        const auto cancelled = platformCancelled_.find(WholeOrZero(Text(row, "ID").toStdString()));
        // Unlike staff's cancellation, nobody here decided it: the row must not pass for a live
        // order, nor for one the staff cancelled themselves.
        if (cancelled != platformCancelled_.end()) {
            const bool stateCell = field == "STATEDESCRIPTION";
            if (role == Qt::ToolTipRole)
                return look::Q("Platform tarafından iptal edildi: " + cancelled->second);
            if (role == Qt::BackgroundRole)
                return stateCell ? look::PlatformCancelledBackground() : look::PlatformCancelledRow();
            if (role == Qt::ForegroundRole) return stateCell ? QColor(Qt::white) : QColor(0x7f, 0x00, 0x00);
            if (stateCell && role == Qt::DisplayRole) return QString::fromUtf8(kPlatformCancelledState);
        }
    }
    // The failure tooltip applies to every cell, but the colours and bold font apply only to the
    // name and order-number cells.
    if (!printFailures_.empty()) {
        const auto failed = printFailures_.find(WholeOrZero(Text(row, "ID").toStdString()));
        if (failed != printFailures_.end()) {
            const bool marked = field == "CUSTOMERNAME" || field == "CONFIRMATIONID";
            if (role == Qt::ToolTipRole) return look::Q(std::string(kPrintFailedTip) + "\n" + failed->second);
            if (marked && role == Qt::BackgroundRole) return look::PrintFailedBackground();
            if (marked && role == Qt::ForegroundRole) return QColor(Qt::white);
            if (marked && role == Qt::FontRole) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        }
    }
    if (field == "VPAYMENTNOTE" && !unmatched_.empty()) {
        const auto it = unmatched_.find(WholeOrZero(Text(row, "ID").toStdString()));
        if (it != unmatched_.end()) {
            // The kitchen got these on the unmatched-items ticket; the matching window fixes them.
            if (role == Qt::ToolTipRole) {
                std::string tip = "Yazıcı grubu olmayan ürünler (eşleşmemiş ürün fişine yazdırıldı):";
                for (const auto& name : it->second) tip += "\n- " + name;
                return look::Q(tip);
            }
            if (role == Qt::BackgroundRole) return QColor(0xff, 0xd8, 0x8a);
            if (role == Qt::DisplayRole) {
                const QString note = Text(row, "VPAYMENTNOTE");
                // The mark is built from the number of unmatched items and goes before any
                // existing note.
                const QString mark = look::Q(UnmatchedMark(it->second.size()));
                return note.isEmpty() ? mark : mark + " / " + note;
            }
        }
    }
    // The badge column never shows text; it answers only with the cached 26-pixel badge.
    if (field == "TIPIMAGE") {
        if (role != Qt::DecorationRole) return {};
        const int type = WholeOrZero(Text(row, "PLATFORMTYPE").toStdString());
        auto it = badges_.find(type);
        if (it == badges_.end()) it = badges_.emplace(type, look::PlatformBadge(type, 26)).first;
        return it->second;
    }
    if (field == "STATEDESCRIPTION" && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const int state = WholeOrZero(Text(row, "ORDERSTATE").toStdString());
        if (!look::HasStateColour(state)) return {};
        return role == Qt::BackgroundRole ? look::StateBackground(state) : look::StateText(state);
    }
    if (role == Qt::TextAlignmentRole && field == "ORDERTOTAL")
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole && field == "STATEDESCRIPTION") return QVariant(Qt::AlignCenter);
    if (role == Qt::FontRole && field == "STATEDESCRIPTION") {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Only the display and tooltip roles reach the raw field, so a cell's tooltip repeats its
    // text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    if (rows_.ColumnIndex(field) < 0) return {};
    const DbValue& v = rows_.Value(static_cast<std::size_t>(row), field);
    // A null value gives an empty string rather than an invalid QVariant.
    if (v.IsNull()) return QString();
    if (field == "ORDERTOTAL") return look::Q(FormatMoneyTr(v.AsCurrency()));
    if (field == "DELIVERYTIME") return look::Q(FormatTurkish(v.AsDateTime()));
    return look::Q(v.AsString());
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(Columns()[static_cast<std::size_t>(section)].caption);
}

}  // namespace od
