#pragma once
// The generic lookup list window over LookupList, and its stock and feature
// configurations. Shown modally; after OK the caller reads the chosen rows.
#include <QDialog>
#include <functional>
#include <memory>

#include "lookup/LookupList.h"

class QLineEdit;
class QTableView;
class QLabel;
class QPushButton;
class QProgressBar;
class QWidget;

namespace od {

class LookupModel;

class TfrmlstMain : public QDialog {
    Q_OBJECT
public:
    TfrmlstMain(TConnection& connection, IDialogs& dialogs, LookupConfig config, bool AMultiSelect = false,
                const std::string& AIndexFieldName = {}, const std::string& ASetFieldName = {},
                const std::string& ASetFieldValue = {}, QWidget* parent = nullptr);
    ~TfrmlstMain() override;

    LookupList& List() { return *list_; }
    // The search box of a field; null when the procedure has no parameter for it.
    QLineEdit* SearchField(const std::string& field) const;

    void Search();            // Enter in a search field
    void CopySelectedRows();  // the chosen rows to the sub-list
    // Asked before each copied row; by default whether Escape is down in this application.
    std::function<bool()> escapeHeld;
    void btnOkClick();
    void btnSelectAllClick();
    void btnDeleteAllClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // Drops on the sub-list: only rows dragged out of this window's list grid.
    bool SubListDragEvent(QEvent* event);
    void ShowRows();
    std::unique_ptr<LookupList> list_;
    IDialogs& dialogs_;
    QWidget* pnlTop_ = nullptr;
    QLineEdit* edtDefault_ = nullptr;
    std::vector<QLineEdit*> searchEdits_;
    QTableView* grdList_ = nullptr;
    QTableView* grdSubList_ = nullptr;
    LookupModel* listModel_ = nullptr;
    LookupModel* subModel_ = nullptr;
    QLabel* sBarCaption_ = nullptr;
    QLabel* sBarValue_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QProgressBar* pBar_ = nullptr;
    QWidget* pnlBottom_ = nullptr;
    bool escapeDown_ = false;
};

// "Stok Listesi"
class TfrmlstStok final : public TfrmlstMain {
public:
    TfrmlstStok(TConnection& c, IDialogs& d, bool multi = false, QWidget* parent = nullptr)
        : TfrmlstMain(c, d, StockListConfig(), multi, {}, {}, {}, parent) {}
};

// "Özellik Listesi"
class TfrmlstOzellik final : public TfrmlstMain {
public:
    TfrmlstOzellik(TConnection& c, IDialogs& d, bool multi = false, QWidget* parent = nullptr)
        : TfrmlstMain(c, d, FeatureListConfig(), multi, {}, {}, {}, parent) {}
};

}  // namespace od
