#pragma once
// The board's grid: the order list rows in the board's columns, with the state
// colours and the platform badges.
#include <QAbstractTableModel>
#include <QPixmap>
#include <QSet>
#include <map>
#include <string>
#include <vector>

#include "pos/Database.h"

namespace od {

class OrderListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    static constexpr int kOrderIdRole = Qt::UserRole + 2;
    // True on the rows of new orders that flash because the alert sound is silent.
    static constexpr int kFlashRole = Qt::UserRole + 3;

    struct Column {
        const char* field;
        const char* caption;
    };
    static const std::vector<Column>& Columns();

    explicit OrderListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRows(const ResultSet& rows);
    // Order rows whose kitchen tickets could not be printed (row id → why): the customer and
    // order number cells turn red, the row's tooltip says why. Shown at the next paint.
    void SetPrintFailures(std::map<int, std::string> failures) { printFailures_ = std::move(failures); }
    // Order rows the platform cancelled (row id → its reason): the row turns pale red, its state
    // cell reads kPlatformCancelledState in its own colour, the tooltip gives the reason.
    void SetPlatformCancellations(std::map<int, std::string> reasons) {
        platformCancelled_ = std::move(reasons);
    }
    // Order rows with products of no printer group (row id → their names): the note cell
    // starts with "2 ürün eşleşmemiş", its tooltip names them.
    void SetUnmatched(std::map<int, std::vector<std::string>> unmatched) {
        unmatched_ = std::move(unmatched);
    }
    static std::string UnmatchedMark(std::size_t count) { return std::to_string(count) + " ürün eşleşmemiş"; }
    static constexpr const char* kPlatformCancelledState = "PLATFORM İPTALİ";
    static constexpr const char* kPrintFailedTip =
        "Mutfak fişi yazdırılamadı; \"MUTFAK (GRUP) YAZDIR\" ile tekrar yazdırın.";
    // Rows of these order IDs flash: their background takes the alert colour while `lit`.
    void SetFlashing(QSet<QString> ids) { flashing_ = std::move(ids); }
    void SetFlashLit(bool lit) { flashLit_ = lit; }
    // Row of the order with this ID; -1 when it is not listed.
    int RowOfId(const QString& id) const;
    QString Sum() const;  // footer: "0,.#0" of ORDERTOTAL
    int Count() const;    // footer: rows with a phone
    // The same for some rows only (a group's footer).
    QString SumOf(const std::vector<int>& rows) const;
    int CountOf(const std::vector<int>& rows) const;
    // What rows are grouped by in a column: its text, the platform's name for the image
    // column and the day for the order time.
    QString GroupText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Text(int row, const char* field) const;
    ResultSet rows_;
    mutable std::map<int, QPixmap> badges_;
    std::map<int, std::string> printFailures_;
    std::map<int, std::string> platformCancelled_;
    QSet<QString> flashing_;
    bool flashLit_ = false;
    std::map<int, std::vector<std::string>> unmatched_;
};

}  // namespace od
