#include "matching/MatchTableModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "matching/NameMatcher.h"

namespace od {

std::vector<MatchColumn> ProductColumns(const MatchingProfile& profile) {
    using G = const MatchGrids&;
    auto p = [](G g, std::size_t r) -> const ProductRow& { return g.products[r]; };
    return {
        {"No", "No", 34, false, false, false, false, false, [p](G g, std::size_t r) { return p(g, r).no; }},
        {QString::fromStdString(profile.productNameHeader), "StokAdi", 185, false, false, false, false, false,
         [p](G g, std::size_t r) { return p(g, r).name; }},
        {"Açıklama", QString::fromStdString(profile.descriptionColumn), 115, false, false, false, false,
         false, [p](G g, std::size_t r) { return p(g, r).description; }},
        {"Fiyat", "Fiyati", 72, false, false, false, true, false,
         [p](G g, std::size_t r) { return FormatPrice(p(g, r).price); }},
        {"Barkod", "Barkod", 128, false, true, true, false, false,
         [p](G g, std::size_t r) { return p(g, r).barcode; }},
        {"Stok Adı", "Stok Adı", 135, false, false, false, false, false,
         [p](G g, std::size_t r) { return p(g, r).stockName; }},
        {"YSStokID", "YSStokID", 0, true, false, false, false, false,
         [p](G g, std::size_t r) { return p(g, r).productId; }},
        // Without a clear winner the cell says how many close items its list offers.
        {"Önerilen Stok", "Oneri", 160, false, false, false, false, true,
         [p](G g, std::size_t r) {
             const ProductRow& row = p(g, r);
             if (!row.barcode.empty()) return std::string();
             if (row.suggestedName.empty() && !row.candidates.empty())
                 return std::to_string(row.candidates.size()) + " benzer stok: seçin";
             return row.suggestedName;
         }},
    };
}

std::vector<MatchColumn> OptionColumns(const MatchingProfile& profile) {
    using G = const MatchGrids&;
    auto o = [](G g, std::size_t r) -> const OptionRow& { return g.options[r]; };
    return {
        {"No", "No", 34, false, false, false, false, false, [o](G g, std::size_t r) { return o(g, r).no; }},
        {QString::fromStdString(profile.productNameHeader), "StokAdi", 190, false, false, false, false, false,
         [o](G g, std::size_t r) { return o(g, r).productName; }},
        {QString::fromStdString(profile.optionNameHeader), "OzellikAdi", 170, false, false, false, false,
         false, [o](G g, std::size_t r) { return o(g, r).optionName; }},
        {"Fiyat", "Fiyati", 80, false, false, false, true, false,
         [o](G g, std::size_t r) { return FormatPrice(o(g, r).price); }},
        {"Özellik Adı", "Özellik Adı", 170, false, false, true, false, false,
         [o](G g, std::size_t r) { return o(g, r).featureName; }},
        {"YSStokID", "YSStokID", 0, true, false, false, false, false,
         [o](G g, std::size_t r) { return o(g, r).optionId; }},
        {"OzellikID", "OzellikID", 0, true, false, false, false, false,
         [o](G g, std::size_t r) { return o(g, r).featureId; }},
        {"", "ProductId", 0, true, false, false, false, false,
         [o](G g, std::size_t r) { return o(g, r).productId; }},
        {"Önerilen Özellik", "Oneri", 170, false, false, false, false, true,
         [o](G g, std::size_t r) {
             return o(g, r).featureId.empty() ? o(g, r).suggestedFeatureName : std::string();
         }},
    };
}

MatchTableModel::MatchTableModel(MatchGrids& grids, MatchGridKind kind, std::vector<MatchColumn> columns,
                                 QObject* parent)
    : QAbstractTableModel(parent), grids_(grids), kind_(kind), columns_(std::move(columns)) {}

int MatchTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(kind_ == MatchGridKind::Products ? grids_.products.size()
                                                             : grids_.options.size());
}

int MatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MatchTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MatchColumn& c = Column(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(c.text(grids_, static_cast<std::size_t>(index.row())));
        case Qt::TextAlignmentRole:
            return c.money ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::ForegroundRole:
            return c.suggestion ? QVariant(QBrush(QColor("#1b7a3a"))) : QVariant();
        case Qt::FontRole:
            if (c.suggestion) {
                QFont f;
                f.setItalic(true);
                return f;
            }
            return {};
        case Qt::BackgroundRole:
            // Rows nobody matched yet stand out.
            return Unmatched(index.row()) && !c.suggestion ? QVariant(QBrush(QColor("#fff4e5"))) : QVariant();
        default:
            return {};
    }
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return Column(section).header;
    if (role == Qt::UserRole) return Column(section).name;
    return {};
}

Qt::ItemFlags MatchTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && (Column(index.column()).editable || !Candidates(index).empty()) && !readOnly_)
        f |= Qt::ItemIsEditable;
    return f;
}

std::vector<std::string> MatchTableModel::Candidates(const QModelIndex& index) const {
    std::vector<std::string> names;
    if (!index.isValid() || kind_ != MatchGridKind::Products || !Column(index.column()).suggestion ||
        index.row() >= rowCount())
        return names;
    const ProductRow& p = grids_.products[static_cast<std::size_t>(index.row())];
    if (!p.barcode.empty()) return names;
    for (std::size_t i : p.candidates)
        if (i < grids_.stock.size())
            names.push_back(grids_.stock[i].name + " (" + grids_.stock[i].barcode + ")");
    return names;
}

bool MatchTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || readOnly_) return false;
    if (!Candidates(index).empty()) {
        // The suggestion cell's list: the place of the chosen item.
        bool ok = false;
        const int place = value.toInt(&ok);
        if (!ok || place < 0 || !onCandidate) return false;
        onCandidate(index.row(), static_cast<std::size_t>(place));
        return true;
    }
    if (!Column(index.column()).editable) return false;
    if (onEdit) onEdit(index.row(), value.toString().trimmed().toStdString());
    return true;
}

int MatchTableModel::ColumnNamed(const QString& name) const {
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].name == name) return static_cast<int>(c);
    return -1;
}

bool MatchTableModel::Unmatched(int row) const {
    const auto r = static_cast<std::size_t>(row);
    return kind_ == MatchGridKind::Products ? grids_.products.at(r).barcode.empty()
                                            : grids_.options.at(r).featureId.empty();
}

bool MatchTableModel::Shows(int row, const std::string& search, bool onlyUnmatched) const {
    if (onlyUnmatched && !Unmatched(row)) return false;
    if (search.empty()) return true;
    for (const MatchColumn& c : columns_) {
        if (c.hidden) continue;
        if (NameContains(c.text(grids_, static_cast<std::size_t>(row)), search)) return true;
    }
    return false;
}

void MatchTableModel::Refresh() {
    beginResetModel();
    endResetModel();
}

void MatchTableModel::Changed() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MatchFilterModel::SetSearch(const QString& text) {
    search_ = text.toStdString();
    invalidateFilter();
}

void MatchFilterModel::SetOnlyUnmatched(bool on) {
    onlyUnmatched_ = on;
    invalidateFilter();
}

bool MatchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* m = static_cast<const MatchTableModel*>(sourceModel());
    return m->Shows(sourceRow, search_, onlyUnmatched_);
}

}  // namespace od
