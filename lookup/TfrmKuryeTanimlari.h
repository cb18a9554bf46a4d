#pragma once
// The courier list: picks the name of the courier who takes an order out.
#include <QDialog>
#include <string>

#include "app/Dialogs.h"
#include "pos/Database.h"

class QTableView;

namespace od {

class LookupModel;

class TfrmKuryeTanimlari final : public QDialog {
    Q_OBJECT
public:
    TfrmKuryeTanimlari(TConnection& connection, IDialogs& dialogs, QWidget* parent = nullptr);

    // The focused row's KURYEADI after "Seç" or a double click.
    std::string AktifKuryeAdi;

    QTableView* Grid() const { return grdList_; }
    void btnSecClick();

private:
    QTableView* grdList_ = nullptr;
    LookupModel* model_ = nullptr;
};

}  // namespace od
