#pragma once
// The product grid and the option grid of a matching window over the window's MatchGrids:
// one model, its columns given as data, and a filter for the search box and "only unmatched".
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <functional>
#include <string>
#include <vector>

#include "matching/CatalogueMatching.h"

namespace od {

struct MatchColumn {
    QString header;
    QString name;  // the column's name (headerData with Qt::UserRole)
    int width = 100;
    bool hidden = false;
    bool editable = false;    // typed into (the barcode)
    bool button = false;      // has a pick button
    bool money = false;       // right-aligned
    bool suggestion = false;  // drawn as a proposal, not a match
    std::function<std::string(const MatchGrids&, std::size_t row)> text;
};

enum class MatchGridKind { Products, Options };

// Columns of both grids; headers that name the platform come from the profile.
std::vector<MatchColumn> ProductColumns(const MatchingProfile& profile);
std::vector<MatchColumn> OptionColumns(const MatchingProfile& profile);

class MatchTableModel final : public QAbstractTableModel {
public:
    MatchTableModel(MatchGrids& grids, MatchGridKind kind, std::vector<MatchColumn> columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const MatchColumn& Column(int c) const { return columns_.at(static_cast<std::size_t>(c)); }
    int ColumnNamed(const QString& name) const;
    MatchGridKind Kind() const { return kind_; }
    bool Unmatched(int row) const;
    // Whether a row shows with this folded search text and filter.
    bool Shows(int row, const std::string& search, bool onlyUnmatched) const;

    // A typed cell (row, text) when editing ends.
    std::function<void(int row, const std::string& text)> onEdit;
    // The product grid's suggestion cell lists the row's closest stock items ("STOKADI (BARKOD)");
    // empty where there is nothing to choose. Choosing one: (row, its place in the list).
    std::vector<std::string> Candidates(const QModelIndex& index) const;
    std::function<void(int row, std::size_t place)> onCandidate;
    // No edits while work on the grids runs elsewhere.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // The grids were replaced.
    void Refresh();
    // Cells changed (a match, the suggestions it moved); rows and selection stay.
    void Changed();

private:
    MatchGrids& grids_;
    MatchGridKind kind_;
    std::vector<MatchColumn> columns_;
    bool readOnly_ = false;
};

class MatchFilterModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetSearch(const QString& text);
    void SetOnlyUnmatched(bool on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::string search_;
    bool onlyUnmatched_ = false;
};

}  // namespace od
