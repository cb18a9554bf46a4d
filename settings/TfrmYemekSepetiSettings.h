#pragma once
// Yemeksepeti's settings: the relay address, its couriers and the ticket printer.
#include <QDialog>

#include "settings/YemekSepetiSettings.h"
#include "ui/Dialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace od {

class TfrmYemekSepetiSettings final : public QDialog {
    Q_OBJECT
public:
    TfrmYemekSepetiSettings(const SettingsStore& settings, IPrinters& printers, IDialogs& dialogs,
                            QWidget* parent = nullptr);

    void btnSaveClick();
    void btnCloseClick() { reject(); }

private:
    void FormCreate();
    const SettingsStore& settings_;
    IPrinters& printers_;
    IDialogs& dialogs_;
    QTabWidget* pgMain_ = nullptr;
    QLineEdit* edtUrl_ = nullptr;
    QComboBox* cbxAdisyonPrinter_ = nullptr;
    QCheckBox* chkYemekSepetiKuryesi_ = nullptr;
};

}  // namespace od
