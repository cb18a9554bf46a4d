#pragma once
// What a host hands the engine for one report: named datasets (columns and rows of
// values), the links between master and detail datasets, and report variables.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "report/ReportValue.h"

namespace od::report {

class IReportDataset {
public:
    virtual ~IReportDataset() = default;
    virtual int RowCount() const = 0;
    // Column position by name (case-insensitive), -1 when the dataset has no such column.
    virtual int ColumnIndex(const QString& name) const = 0;
    virtual Value ValueAt(int row, int column) const = 0;
    // The columns in their order, as named by the source; what the designer's field picker lists.
    virtual QStringList ColumnNames() const { return {}; }
};

// Rows held in memory: what the desk fills from a stored procedure's result, and what tests build.
class TableDataset final : public IReportDataset {
public:
    explicit TableDataset(QStringList columns);
    void AddRow(std::vector<Value> row);

    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int ColumnIndex(const QString& name) const override;
    Value ValueAt(int row, int column) const override;
    QStringList ColumnNames() const override { return columns_; }

private:
    QStringList columns_;
    QHash<QString, int> index_;
    std::vector<std::vector<Value>> rows_;
};

// Detail rows of a master row are those whose detailField equals the master's masterField.
struct DetailLink {
    QString detail, detailField, master, masterField;
};

class ReportData {
public:
    void AddDataset(const QString& name, std::shared_ptr<const IReportDataset> data);
    void LinkDetail(DetailLink link) { links_.push_back(std::move(link)); }
    void SetVariable(const QString& name, Value v) { variables_.insert(name.toLower(), std::move(v)); }
    // The clock behind [Date] and [Time]; the current time unless set.
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    const IReportDataset* Dataset(const QString& name) const;
    // The datasets' names as they were added, in that order.
    const QStringList& DatasetNames() const { return names_; }
    const DetailLink* LinkFor(const QString& detail) const;
    const Value* Variable(const QString& name) const;
    QDateTime Now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

private:
    QHash<QString, std::shared_ptr<const IReportDataset>> datasets_;  // key: lower-case name
    QStringList names_;
    std::vector<DetailLink> links_;
    QHash<QString, Value> variables_;
    std::function<QDateTime()> now_;
};

}  // namespace od::report
