#pragma once
// The courier list: picks the name of the courier who takes an order out.
#include <QDialog>
#include <string>

#include "pos/Database.h"
#include "ui/Dialogs.h"

class QTableView;

namespace od {

class LookupModel;

class TfrmKuryeTanimlari final : public QDialog {
    Q_OBJECT
public:
    // The first row, when offered: the order goes out without a courier of the restaurant.
    static constexpr const char* kNoCourierEntry = "Kurye Seçmeden Gönder";

    // offerNoCourier: the list starts with kNoCourierEntry, so that leaving without a courier
    // is a choice of its own and "Kapat" can mean "do nothing".
    // headOffice: the branch is the head office, which alone edits couriers (the opener knows).
    TfrmKuryeTanimlari(TConnection& connection, IDialogs& dialogs, QWidget* parent = nullptr,
                       bool offerNoCourier = false, bool headOffice = false);

    // The focused row's KURYEADI after "Seç" or a double click; empty for kNoCourierEntry.
    std::string AktifKuryeAdi;

    QTableView* Grid() const { return grdList_; }
    void btnSecClick();

private:
    QTableView* grdList_ = nullptr;
    LookupModel* model_ = nullptr;
    bool offerNoCourier_ = false;
};

}  // namespace od
