#pragma once
// The order history window: staff search stored orders by what a calling customer says
// (phone, name, order number) or by platform, state and days, and open one in the order
// window, read-only once the platform has closed it long ago. The search runs on the desk's
// action worker; the window never waits on the database.
#include <QDialog>
#include <memory>

#include "desk/BackgroundTask.h"
#include "desk/DeskWindows.h"
#include "desk/OrderHistory.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace od {

class OrderHistoryModel;

class TfrmSiparisGecmisi final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSiparisGecmisi(const DeskWindows& desk, QWidget* parent = nullptr);
    ~TfrmSiparisGecmisi() override;

    // What the fields ask for.
    OrderQuery Query() const;
    const OrderHistoryModel& Results() const { return *model_; }
    bool Searching() const { return task_->Busy(); }

    void btnAraClick();
    void grdSonucDblClick(const QModelIndex& index);
    // Opens the found order of this grid row in the order window.
    void OpenOrder(int row);

private:
    void BuildWindow();
    void ShowStatus(const QString& text, bool error = false);

    DeskWindows desk_;
    std::unique_ptr<BackgroundTask> task_;
    OrderHistoryModel* model_{};
    QLineEdit *edtTelefon_{}, *edtAdSoyad_{}, *edtSiparisNo_{};
    QComboBox *cbxPlatform_{}, *cbxDurum_{};
    QCheckBox* chkTarih_{};
    QDateEdit *dtBaslangic_{}, *dtBitis_{};
    QPushButton *btnAra_{}, *btnKapat_{};
    QTableView* grdSonuc_{};
    QLabel* lblSonuc_{};
};

}  // namespace od
