/*
 * Shows the courier procedure's rows in a single-select grid and returns the picked courier name
 * in AktifKuryeAdi when the dialog is accepted. The rows are loaded once in the constructor. When
 * offerNoCourier is set, an extra first row holding only kNoCourierEntry in KURYEADI is inserted,
 * and btnSecClick maps that row to an empty name. A loading error is shown and leaves the grid
 * empty.
 */
#include "lookup/TfrmKuryeTanimlari.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "lookup/LookupModel.h"
#include "ui/DeskLook.h"

namespace od {

TfrmKuryeTanimlari::TfrmKuryeTanimlari(TConnection& connection, IDialogs& dialogs, QWidget* parent,
                                       bool offerNoCourier, bool headOffice)
    : QDialog(parent), offerNoCourier_(offerNoCourier) {
    setObjectName("frmKuryeTanimlari");
    const LookupConfig config = CourierListConfig();
    setWindowTitle(look::Q(config.caption));
    auto* layout = new QVBoxLayout(this);
    model_ = new LookupModel(config.columns, this);
    grdList_ = new QTableView(this);
    grdList_->setObjectName("grdList");
    grdList_->setModel(model_);
    grdList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList_->verticalHeader()->hide();
    grdList_->verticalHeader()->setDefaultSectionSize(45);
    grdList_->horizontalHeader()->setFixedHeight(45);
    grdList_->setStyleSheet("QTableView { font-size: 16px; } QHeaderView::section { font-weight: bold; }");
    // Widths go by view column: the model drops the hidden ID and TELEFON, so column 0 is AKTIF
    // and column 1 is KURYEADI.
    grdList_->setColumnWidth(0, 80);
    grdList_->setColumnWidth(1, 295);
    grdList_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdList_, 1);
    // A double click picks the same way as "Seç".
    connect(grdList_, &QTableView::doubleClicked, this, &TfrmKuryeTanimlari::btnSecClick);

    // Only the head office edits couriers; the entries have no action of their own yet.
    if (headOffice) {
        auto* menu = new QMenu(this);
        menu->addAction("Düzenle");
        menu->addSeparator();
        menu->addAction("Kayıt Sil");
        grdList_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grdList_, &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint& p) { menu->popup(grdList_->viewport()->mapToGlobal(p)); });
    }

    auto* buttons = new QHBoxLayout;
    auto* btnSec = new QPushButton("Seç", this);
    btnSec->setObjectName("btnSec");
    btnSec->setStyleSheet(look::BigButtonStyle(look::kTeal));
    btnSec->setMinimumSize(150, 54);
    auto* btnKapat = new QPushButton("Kapat", this);
    btnKapat->setObjectName("btnKapat");
    btnKapat->setStyleSheet(look::BigButtonStyle("#b03a2e"));
    btnKapat->setMinimumSize(150, 54);
    buttons->addWidget(btnSec);
    buttons->addStretch(1);
    buttons->addWidget(btnKapat);
    layout->addLayout(buttons);
    connect(btnSec, &QPushButton::clicked, this, &TfrmKuryeTanimlari::btnSecClick);
    // Kapat also leaves AktifKuryeAdi empty, so the caller must tell it from the no-courier choice
    // by the dialog result.
    connect(btnKapat, &QPushButton::clicked, this, &QDialog::reject);

    try {
        TStoredProc proc(connection, config.procedure);
        proc.Refresh();
        ResultSet rows = proc.Open();
        if (offerNoCourier_) {
            // The extra row has one null value per column, so its AKTIF cell shows no check box
            // and its other cells are blank.
            std::vector<DbValue> first(rows.columns.size());
            // Without a KURYEADI column the row stays all null but is still inserted.
            if (const int name = rows.ColumnIndex("KURYEADI"); name >= 0)
                first[static_cast<std::size_t>(name)] = DbValue::Text(kNoCourierEntry);
            rows.rows.insert(rows.rows.begin(), std::move(first));
        }
        model_->SetRows(rows);
    } catch (const std::exception& e) {
        dialogs.Error(e.what());
    }
    // Selecting row 0 makes it current, so "Seç" works without a click; with the extra row, this
    // preselects sending without a courier.
    if (model_->rowCount() > 0) grdList_->selectRow(0);
    resize(480, 460);
}

void TfrmKuryeTanimlari::btnSecClick() {
    const QModelIndex current = grdList_->currentIndex();
    if (!current.isValid()) return;
    const ResultSet& rows = model_->Rows();
    // Row 0 means "no courier" only when the extra row was inserted; otherwise the name is read
    // from the model's rows by field.
    AktifKuryeAdi = offerNoCourier_ && current.row() == 0
                        ? std::string()
                        : rows.Value(static_cast<std::size_t>(current.row()), "KURYEADI").AsString();
    accept();
}

}  // namespace od
