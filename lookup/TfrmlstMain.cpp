/*
 * Wraps a LookupList in a dialog with search boxes across the top and the list grid below them. In
 * multi-select mode a second grid holds the chosen rows, filled by double click, Enter, "Tümünü
 * Seç" or dragging rows from the list. Every change goes to the LookupList first, and then
 * ShowRows or subModel_->SetRows pushes its state into the two models. An application-wide event
 * filter tracks whether Escape is held, so a running copy can ask to stop, and it routes keys and
 * drops for the grids and search boxes. In single-select mode, picking a row also accepts the
 * dialog.
 */
#include "lookup/TfrmlstMain.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "lookup/LookupModel.h"
#include "ui/DeskLook.h"

namespace od {

TfrmlstMain::TfrmlstMain(TConnection& connection, IDialogs& dialogs, LookupConfig config, bool AMultiSelect,
                         const std::string& AIndexFieldName, const std::string& ASetFieldName,
                         const std::string& ASetFieldValue, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    // The LookupList is built first, but its Create runs only in FormCreate, once the grids and
    // status labels exist.
    list_ = std::make_unique<LookupList>(connection, dialogs, config, AMultiSelect, AIndexFieldName,
                                         ASetFieldName, ASetFieldValue);
    setObjectName("frmlstMain");
    setWindowTitle(look::Q(config.caption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setStyleSheet(
        "QLineEdit { font-size: 15px; min-height: 34px; } QTableView { font-size: 14px; }"
        " QHeaderView::section { font-weight: bold; padding: 4px; }");
    auto* layout = new QVBoxLayout(this);

    pnlTop_ = new QWidget(this);
    pnlTop_->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop_);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    edtDefault_ = new QLineEdit(pnlTop_);
    edtDefault_->setObjectName("edtDefault");
    // Stays hidden and is never added to the panel's layout; the search boxes are added there in
    // FormCreate.
    edtDefault_->setVisible(false);
    layout->addWidget(pnlTop_);

    listModel_ = new LookupModel(config.columns, this);
    grdList_ = new QTableView(this);
    grdList_->setObjectName("grdList");
    grdList_->setModel(listModel_);
    grdList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList_->setSelectionMode(AMultiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
    grdList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdList_->verticalHeader()->hide();
    grdList_->verticalHeader()->setDefaultSectionSize(34);
    // Key presses on the grid reach eventFilter, which handles Enter and Up.
    grdList_->installEventFilter(this);
    grdList_->setDragEnabled(true);
    grdList_->setDragDropMode(QAbstractItemView::DragOnly);
    // The grid's address is the drag marker, so the sub-list accepts drops only from this window's
    // own list grid.
    listModel_->SetDragSource(reinterpret_cast<quintptr>(grdList_));
    for (int c = 0; c < listModel_->columnCount(); ++c)
        grdList_->setColumnWidth(c, listModel_->VisibleColumns()[static_cast<std::size_t>(c)].width);
    grdList_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdList_, 1);
    // A child of the viewport, so it overlays the empty grid; ShowRows shows and places it.
    emptyText_ = new QLabel(LookupList::kEmptyText, grdList_->viewport());
    emptyText_->setStyleSheet("color: #777; font-size: 15px;");
    // Copies the selection; in single select it also accepts, and btnOkClick then copies nothing
    // more because a row is already chosen.
    connect(grdList_, &QTableView::doubleClicked, this, [this] {
        CopySelectedRows();
        if (!list_->MultiSelect()) btnOkClick();
    });

    subModel_ = new LookupModel(config.columns, this);
    grdSubList_ = new QTableView(this);
    grdSubList_->setObjectName("grdSubList");
    grdSubList_->setModel(subModel_);
    grdSubList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSubList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSubList_->verticalHeader()->hide();
    // The chosen rows grid exists in both modes but is shown only for multi-select.
    grdSubList_->setVisible(AMultiSelect);
    grdSubList_->setAcceptDrops(true);
    grdSubList_->viewport()->setAcceptDrops(true);
    // Drag and drop events arrive at the viewport, so the filter sits there.
    grdSubList_->viewport()->installEventFilter(this);
    connect(grdSubList_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // Double-clicking a chosen row removes it and redraws the sub-list.
        list_->RemoveChosen(static_cast<std::size_t>(i.row()));
        subModel_->SetRows(list_->Chosen());
    });
    layout->addWidget(grdSubList_, 1);

    pnlBottom_ = new QWidget(this);
    pnlBottom_->setObjectName("pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const char* caption, const QString& colour) {
        auto* b = new QPushButton(QString::fromUtf8(caption), pnlBottom_);
        b->setObjectName(name);
        b->setMinimumSize(130, 48);
        b->setAutoDefault(false);
        b->setStyleSheet(look::BigButtonStyle(colour, "white", 15));
        return b;
    };
    auto* btnSelectAll = button("btnSelectAll", "Tümünü Seç", "#5b6b75");
    auto* btnDeleteAll = button("btnDeleteAll", "Tümünü Temizle", "#5b6b75");
    btnSelectAll->setVisible(AMultiSelect);
    btnDeleteAll->setVisible(AMultiSelect);
    pBar_ = new QProgressBar(pnlBottom_);
    pBar_->setObjectName("pBar");
    pBar_->setTextVisible(false);
    // A range of 0..1 at value 0 shows an empty bar until a copy sets the real range.
    pBar_->setRange(0, 1);
    pBar_->setValue(0);
    pBar_->setVisible(AMultiSelect);
    auto* btnOk = button("btnOk", "Tamam", look::kTeal);
    auto* btnCancel = button("btnCancel", "Kapat", "#b03a2e");
    bottom->addWidget(btnSelectAll);
    bottom->addWidget(btnDeleteAll);
    bottom->addWidget(pBar_, 1);
    // Without the multi-select widgets, the stretch pushes the two buttons to the right.
    if (!AMultiSelect) bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addWidget(pnlBottom_);
    connect(btnOk, &QPushButton::clicked, this, &TfrmlstMain::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmlstMain::btnSelectAllClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmlstMain::btnDeleteAllClick);

    auto* sBar = new QHBoxLayout;
    sBarCaption_ = new QLabel(this);
    sBarCaption_->setObjectName("sBarCaption");
    sBarValue_ = new QLabel(this);
    sBarValue_->setObjectName("sBarValue");
    sBar->addWidget(sBarCaption_);
    sBar->addWidget(sBarValue_);
    sBar->addStretch(1);
    layout->addLayout(sBar);

    resize(look::FitSmallestScreen(QSize(760, AMultiSelect ? 700 : 520)));
    // The copy asks about Escape while it runs; a key event is the only way Qt tells.
    escapeHeld = [this] { return escapeDown_; };
    // Installed on the whole application, so Escape is seen whichever widget has focus, including
    // during processEvents in a copy.
    qApp->installEventFilter(this);
    FormCreate();
}

TfrmlstMain::~TfrmlstMain() = default;

void TfrmlstMain::FormCreate() {
    // An error of the first opening is the default handler's: shown, the list stays empty.
    try {
        list_->Create();
    } catch (const std::exception& e) {
        dialogs_.Error(e.what());
    }
    // The panel's layout was created as a QHBoxLayout in the constructor, which is what makes this
    // cast hold.
    auto* top = static_cast<QHBoxLayout*>(pnlTop_->layout());
    for (const std::string& field : list_->SearchFields()) {
        auto* edit = new QLineEdit(pnlTop_);
        // The object name is the field name; Search and SearchField rely on it to map boxes back
        // to fields.
        edit->setObjectName(look::Q(field));
        // Each box takes the width of its column, or 100 when no visible column matches.
        int width = 100;
        for (const auto& c : listModel_->VisibleColumns())
            if (c.field == field) width = c.width;
        edit->setFixedWidth(width);
        edit->setPlaceholderText(look::Q(field));
        edit->setText(look::Q(list_->InitialText(field)));
        edit->installEventFilter(this);
        top->addWidget(edit);
        searchEdits_.push_back(edit);
    }
    top->addStretch(1);
    // With no search fields, the whole top panel is hidden.
    pnlTop_->setVisible(!searchEdits_.empty());
    ShowRows();
}

QLineEdit* TfrmlstMain::SearchField(const std::string& field) const {
    for (auto* e : searchEdits_)
        if (e->objectName() == look::Q(field)) return e;
    return nullptr;
}

// Refreshes both grids and the status bar from the LookupList, then shows the empty text when no
// rows came back, e.g. after a failed search.
void TfrmlstMain::ShowRows() {
    listModel_->SetRows(list_->Rows());
    subModel_->SetRows(list_->Chosen());
    sBarCaption_->setText(look::Q(list_->StatusCaption()));
    sBarValue_->setText(look::Q(list_->StatusValue()));
    emptyText_->setVisible(list_->Rows().Empty());
    emptyText_->adjustSize();
    emptyText_->move(12, 12);
    // Selecting row 0 gives Enter and "Tamam" a row to copy.
    if (listModel_->rowCount() > 0) grdList_->selectRow(0);
}

void TfrmlstMain::Search() {
    std::map<std::string, std::string> texts;
    // Every box is sent, blank ones too; LookupList skips the blank ones.
    for (auto* e : searchEdits_) texts[look::S(e->objectName())] = look::S(e->text());
    // A failed search has already shown its error, and ShowRows then shows the emptied list.
    list_->Search(texts);
    ShowRows();
}

void TfrmlstMain::CopySelectedRows() {
    std::vector<std::size_t> rows;
    // Sorted, so rows are copied in grid order rather than in the order they were selected.
    for (const QModelIndex& i : grdList_->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(i.row()));
    std::sort(rows.begin(), rows.end());

    // A disabled grid marks a copy in progress: eventFilter then keeps Escape from closing the
    // window, and the buttons cannot start a second run during processEvents.
    grdList_->setEnabled(false);
    pnlBottom_->setEnabled(false);
    // Qt draws a 0..0 bar as busy; one row still shows an empty bar.
    const int maximum = std::max(static_cast<int>(rows.size()) - 1, 1);
    // For 5 rows the range is 0..4, and the progress hook clamps positions 1 to 5 at 4; a single
    // row gives 0..1.
    pBar_->setRange(0, maximum);
    pBar_->setValue(0);
    LookupList::CopyHooks hooks;
    // Calls the member set in the constructor, and only if it is set.
    hooks.escapeHeld = [this] { return escapeHeld && escapeHeld(); };
    hooks.progress = [this, maximum](int position) { pBar_->setValue(std::min(position, maximum)); };
    // Lets the bar repaint and a held Escape be seen between rows; the sub-list is shown once
    // at the end, as copying it after every row would grow with the square of the rows.
    hooks.afterRow = [] { QCoreApplication::processEvents(); };
    // On an exception the bar is reset and the widgets are enabled again before rethrowing, so the
    // window does not stay locked.
    try {
        list_->CopyRows(rows, hooks);
    } catch (...) {
        pBar_->setValue(0);
        grdList_->setEnabled(true);
        pnlBottom_->setEnabled(true);
        throw;
    }
    pBar_->setValue(0);
    grdList_->setEnabled(true);
    pnlBottom_->setEnabled(true);
    // The sub-list is redrawn once, after the whole run.
    subModel_->SetRows(list_->Chosen());
    grdList_->setFocus();
}

// "Tamam" with nothing chosen copies the current selection first, so a single pick needs no
// separate step; it accepts even if nothing ends up chosen.
void TfrmlstMain::btnOkClick() {
    if (list_->Chosen().Empty()) CopySelectedRows();
    accept();
}

// The button is shown only in multi-select mode; the single-select branch would accept right after
// copying.
void TfrmlstMain::btnSelectAllClick() {
    grdList_->selectAll();
    CopySelectedRows();
    if (!list_->MultiSelect()) btnOkClick();
}

// Empties the chosen rows only; the list and its selection stay.
void TfrmlstMain::btnDeleteAllClick() {
    list_->ClearChosen();
    subModel_->SetRows(list_->Chosen());
}

// Accepts only drags whose marker is this list grid's address and whose source is that grid or
// unknown; any other drag is ignored but still consumed, so the view's own drop handling never
// runs.
bool TfrmlstMain::SubListDragEvent(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QByteArray marker = drop->mimeData()->data(LookupModel::kDragFormat);
    const bool fromList = (drop->source() == nullptr || drop->source() == grdList_) &&
                          marker == QByteArray::number(reinterpret_cast<quintptr>(grdList_));
    if (!fromList) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move events only accept; the copy of the list's current selection happens on the
    // drop itself.
    if (event->type() == QEvent::Drop) CopySelectedRows();
    return true;
}

// Sees every event in the application because of the qApp filter; Escape tracking comes first and
// applies wherever the key goes.
bool TfrmlstMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A key held down repeats as release-press pairs; only a real release lets go.
        if (type == QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            escapeDown_ = type == QEvent::KeyPress;
        // During a copy Escape answers the stop question only; it does not close the window.
        if (!grdList_->isEnabled()) return true;
    }
    if (type == QEvent::ApplicationDeactivate) escapeDown_ = false;  // its release goes elsewhere
    if (watched == grdSubList_->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop))
        return SubListDragEvent(event);
    // Only key presses on the list grid or a search box go further; everything else gets the
    // default handling.
    if (type != QEvent::KeyPress ||
        (watched != grdList_ &&
         std::find(searchEdits_.begin(), searchEdits_.end(), watched) == searchEdits_.end()))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == grdList_) {
        if (enter) {
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            CopySelectedRows();
            // In single select, Enter copies and accepts; in multi-select it only copies, and the
            // window stays open.
            if (!list_->MultiSelect() || ctrl) {
                if (!list_->MultiSelect()) btnOkClick();
            }
            return true;
        }
        // Up on the first row, or on an empty grid, moves the focus to the first search box.
        if (key->key() == Qt::Key_Up && !searchEdits_.empty() &&
            (listModel_->rowCount() == 0 || grdList_->currentIndex().row() <= 0)) {
            searchEdits_.front()->setFocus();
            return true;
        }
        // Other keys go on to the grid itself.
        return false;
    }
    if (enter) {
        Search();
        return true;  // Enter makes no character and does not press the default button
    }
    // Down moves from a search box into the grid.
    if (key->key() == Qt::Key_Down) {
        grdList_->setFocus();
        return true;
    }
    return false;
}

}  // namespace od
