/*
 * Builds the designer dialog around one TemplateEditor: a toolbar of actions, the scrolled design
 * canvas under its ruler, and a side splitter with the object inspector above a tree of datasets
 * and their columns. Widgets never change the template themselves; they call the editor, and the
 * editor's changed hook runs Refresh, which redraws the canvas and inspector and sets each
 * action's enabled state from the selection, current band, undo state and modified flag. Copy and
 * paste move the editor's serialized selection through the clipboard under a private MIME type.
 * Preview and print prepare the editor's current bytes with the host's data. Closing goes through
 * reject, which asks about unsaved edits, and host services replace the default error box, save
 * question, logging and printing when set.
 */
#include "report/designer/DesignerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "report/ReportEngine.h"
#include "report/TemplateReader.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PreviewDialog.h"

namespace od::report {

namespace {

// The clipboard format for copied objects; PasteFromClipboard reads only this format, so plain
// text or other clipboard content is ignored.
const QString kObjectsMime = QStringLiteral("application/x-orderdesk-report-objects");

}  // namespace

DesignerWindow::DesignerWindow(const QString& templatePath, DesignerServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    // The template is opened before any widget is built, so the canvas, inspector, field list and
    // action states created below all start from the loaded template.
    ed_.Open(templatePath);
    setObjectName(QStringLiteral("templateDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("designerTools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal);
    auto* designArea = new QWidget;
    auto* dl = new QVBoxLayout(designArea);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);  // the canvas fills the view and scrolls past its minimum
    canvas_ = new DesignCanvas(ed_);
    scroll_->setWidget(canvas_);
    // The ruler sits above the scroll area, not inside it, so it stays in view when the canvas
    // scrolls vertically; it gets the canvas and scroll area to follow the paper edge and
    // horizontal scrolling.
    auto* ruler = new HorizontalRuler(*canvas_, *scroll_, ed_);
    dl->addWidget(ruler);
    dl->addWidget(scroll_, 1);
    split->addWidget(designArea);

    auto* side = new QSplitter(Qt::Vertical);
    auto* inspectorScroll = new QScrollArea;
    inspectorScroll->setWidgetResizable(true);
    inspector_ = new ObjectInspector(ed_);
    inspectorScroll->setWidget(inspector_);
    side->addWidget(inspectorScroll);
    auto* fieldBox = new QWidget;
    auto* fl = new QVBoxLayout(fieldBox);
    fl->setContentsMargins(4, 4, 4, 4);
    auto* fieldHint = new QLabel(QStringLiteral("<b>Alanlar</b> — çift tıklayın: seçili metne eklenir"));
    fl->addWidget(fieldHint);
    fields_ = new QTreeWidget;
    fields_->setObjectName(QStringLiteral("fields"));
    fields_->setHeaderHidden(true);
    fields_->setColumnCount(2);
    fields_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fl->addWidget(fields_);
    side->addWidget(fieldBox);
    // The inspector gets three parts and the field list two of the side column's height; only the
    // design area has a stretch factor, so it alone takes extra width when the window grows.
    side->setStretchFactor(0, 3);
    side->setStretchFactor(1, 2);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    split->setSizes({900, 420});
    layout->addWidget(split, 1);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(status_);
    const QString hint = QStringLiteral(
        "Sürükleyin: taşı · Shift+tık: çoklu seçim · Oklar: ızgara adımı (Shift: 1 piksel, Ctrl: boyut) · "
        "Del: sil · Ctrl+Z: geri al");
    status_->setText(hint);

    // BuildToolBar needs canvas_ (the zoom combo reads its zoom) and must come before Refresh,
    // which dereferences the action pointers it stores; FillFieldList needs inspector_ for
    // SetDataSets.
    BuildToolBar(bar);
    FillFieldList();

    connect(canvas_, &DesignCanvas::EditText, this, [this] { inspector_->TextEditor()->setFocus(); });
    connect(canvas_, &DesignCanvas::CursorAt, status_, &QLabel::setText);
    // The blocker stops the new combo text from firing currentIndexChanged, which would call
    // SetZoom back into the canvas; a zoom of 2.0 shows as "%200".
    connect(canvas_, &DesignCanvas::ZoomChanged, this, [this](double z) {
        const QSignalBlocker block(zoom_);
        zoom_->setCurrentText(QStringLiteral("%%1").arg(qRound(z * 100)));
    });
    // Only column rows have a parent and a field name in UserRole, so double-clicks on dataset
    // rows do nothing; the field is inserted under its parent row's dataset name.
    connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent() && !item->data(0, Qt::UserRole).toString().isEmpty())
            InsertField(item->parent()->text(0), item->data(0, Qt::UserRole).toString());
    });
    // After every edit the window redraws from the model through this hook rather than each widget
    // updating itself.
    ed_.SetChangedHook([this] { Refresh(); });
    // Within a 1366 x 768 screen less its taskbar and the window's frame.
    resize(1350, 696);
    // The hook was set after Open, so this first call gives the title and action states for the
    // freshly opened template.
    Refresh();
    canvas_->setFocus();
}

void DesignerWindow::BuildToolBar(QToolBar* bar) {
    // Each action gets an object name; a non-empty key becomes its shortcut and is appended to the
    // tooltip in parentheses as native text, and the returned pointer lets Refresh enable or
    // disable it later.
    auto add = [&](const QString& name, const QString& text, const QKeySequence& key, auto&& slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    save_ =
        add(QStringLiteral("save"), QStringLiteral("Kaydet"), QKeySequence::Save, [this] { SaveTemplate(); });
    undo_ =
        add(QStringLiteral("undo"), QStringLiteral("Geri al"), QKeySequence::Undo, [this] { ed_.Undo(); });
    redo_ = add(QStringLiteral("redo"), QStringLiteral("Yinele"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                [this] { ed_.Redo(); });
    bar->addSeparator();
    // Copying before deleting puts the objects on the clipboard while they are still selected.
    cut_ = add(QStringLiteral("cut"), QStringLiteral("Kes"), QKeySequence::Cut, [this] {
        CopyToClipboard();
        ed_.DeleteSelection();
    });
    copy_ = add(QStringLiteral("copy"), QStringLiteral("Kopyala"), QKeySequence::Copy,
                [this] { CopyToClipboard(); });
    add(QStringLiteral("paste"), QStringLiteral("Yapıştır"), QKeySequence::Paste,
        [this] { PasteFromClipboard(); });
    delete_ = add(QStringLiteral("delete"), QStringLiteral("Sil"), QKeySequence(),
                  [this] { ed_.DeleteSelection(); });
    bar->addSeparator();
    add(QStringLiteral("addMemo"), QStringLiteral("+ Metin"), QKeySequence(),
        [this] { ed_.AddObject(ObjectKind::Memo); });
    add(QStringLiteral("addLine"), QStringLiteral("+ Çizgi"), QKeySequence(),
        [this] { ed_.AddObject(ObjectKind::Line); });
    add(QStringLiteral("addShape"), QStringLiteral("+ Çerçeve"), QKeySequence(),
        [this] { ed_.AddObject(ObjectKind::Shape); });
    add(QStringLiteral("addPicture"), QStringLiteral("+ Resim..."), QKeySequence(), [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Resim seç"), QString(),
                                         QStringLiteral("Resimler (*.png *.jpg *.jpeg *.bmp *.gif)"));
        // A cancelled file dialog returns an empty name and nothing happens; an empty result from
        // AddPicture is reported as an unreadable file.
        if (!file.isEmpty() && ed_.AddPicture(file).isEmpty())
            ShowError(QStringLiteral("Resim okunamadı: %1").arg(file));
    });
    bar->addSeparator();
    auto* bandMenu = new QMenu(this);
    // One menu entry per band type; each lambda captures its own tag so the chosen type is the one
    // added.
    for (const BandType& t : BandTypes()) {
        const QString tag = QString::fromLatin1(t.tag);
        bandMenu->addAction(t.label, this, [this, tag] { ed_.AddBand(tag); });
    }
    auto* bandButton = new QToolButton;
    bandButton->setObjectName(QStringLiteral("addBand"));
    bandButton->setText(QStringLiteral("+ Bant"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    // The three band actions work on the editor's current band; Refresh disables them while no
    // band is current.
    removeBand_ = add(QStringLiteral("removeBand"), QStringLiteral("Bandı sil"), QKeySequence(),
                      [this] { ed_.RemoveBand(ed_.CurrentBand()); });
    bandUp_ = add(QStringLiteral("bandUp"), QStringLiteral("Bant ▲"), QKeySequence(),
                  [this] { ed_.MoveBand(ed_.CurrentBand(), -1); });
    bandDown_ = add(QStringLiteral("bandDown"), QStringLiteral("Bant ▼"), QKeySequence(),
                    [this] { ed_.MoveBand(ed_.CurrentBand(), 1); });
    bar->addSeparator();
    QAction* grid = add(QStringLiteral("grid"), QStringLiteral("Izgara"), QKeySequence(), [this](bool on) {
        ed_.SetSnap(on);
        // The canvas is refreshed here because snapping only changes how the canvas draws and
        // drags.
        canvas_->Refresh();
    });
    grid->setCheckable(true);
    grid->setChecked(ed_.SnapOn());
    grid->setToolTip(QStringLiteral("Izgaraya yasla (sürüklerken Alt: serbest)"));
    auto* gridSize = new QComboBox;
    gridSize->setObjectName(QStringLiteral("gridSize"));
    for (double mm : {0.5, 1.0, 2.0, 5.0}) gridSize->addItem(QStringLiteral("%1 mm").arg(mm), mm);
    // Index 1 is 1 mm; it is selected before the connect below, so it sends nothing to the editor
    // at start.
    gridSize->setCurrentIndex(1);
    connect(gridSize, &QComboBox::currentIndexChanged, this, [this, gridSize] {
        ed_.SetGridMm(gridSize->currentData().toDouble());
        canvas_->Refresh();
    });
    bar->addWidget(gridSize);
    zoom_ = new QComboBox;
    zoom_->setObjectName(QStringLiteral("zoom"));
    // Each item carries its factor as data, for example "%150" carries 1.5; the current text is
    // matched from the canvas zoom, 1.5 → 150 → "%150", before the signal is connected.
    for (int z : {50, 75, 100, 150, 200, 300, 400}) zoom_->addItem(QStringLiteral("%%1").arg(z), z / 100.0);
    zoom_->setCurrentText(QStringLiteral("%%1").arg(qRound(canvas_->Zoom() * 100)));
    connect(zoom_, &QComboBox::currentIndexChanged, this,
            [this] { canvas_->SetZoom(zoom_->currentData().toDouble()); });
    bar->addWidget(zoom_);
    bar->addSeparator();
    add(QStringLiteral("preview"), QStringLiteral("Önizleme"), QKeySequence(Qt::Key_F5), [this] {
        // Preview and print both stop quietly on nullopt, because Prepare has already shown and
        // logged the error.
        if (auto report = Prepare()) PreviewDialog(std::move(*report), services_.print, this).exec();
    });
    QAction* print = add(QStringLiteral("print"), QStringLiteral("Yazdır"), QKeySequence::Print, [this] {
        auto report = Prepare();
        if (!report) return;
        const bool ok = services_.print(*report, this);
        Log(ok ? QStringLiteral("Dizayndan yazdırıldı: %1").arg(QFileInfo(ed_.Path()).fileName())
               : QStringLiteral("Dizayndan yazdırılamadı: %1").arg(QFileInfo(ed_.Path()).fileName()));
    });
    // Without a print service the print action stays disabled.
    print->setEnabled(static_cast<bool>(services_.print));
    // Closing goes through reject so unsaved edits are asked about here as well.
    add(QStringLiteral("close"), QStringLiteral("Kapat"), QKeySequence(), [this] { reject(); });
}

void DesignerWindow::FillFieldList() {
    fields_->clear();
    QStringList names;
    // Adds a bold, unselectable dataset row with a grey note in column 1 and one child per column;
    // names collects every dataset listed, for the inspector's band dataset choice.
    auto addSet = [&](const QString& name, const QStringList& columns, const QString& note) {
        auto* top = new QTreeWidgetItem(fields_, {name, note});
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        top->setForeground(1, Qt::gray);
        for (const QString& c : columns) {
            auto* item = new QTreeWidgetItem(top, {c});
            item->setData(0, Qt::UserRole, c);
            // The tooltip shows the reference as it appears in text, e.g. dataset Orders, column
            // Total gives [Orders."Total"].
            item->setToolTip(0, QStringLiteral("[%1.\"%2\"]").arg(name, c));
        }
        names << name;
    };
    if (services_.data)
        for (const QString& name : services_.data->DatasetNames()) {
            const IReportDataset* ds = services_.data->Dataset(name);
            // A name the host lists but returns no dataset for still gets a row, with no columns
            // and no note.
            addSet(name, ds ? ds->ColumnNames() : QStringList(),
                   ds ? QStringLiteral("%1 satır").arg(ds->RowCount()) : QString());
        }
    // Names the template uses that this order's data does not have: still bindable.
    for (const QString& name : ed_.TemplateDatasets())
        if (!names.contains(name, Qt::CaseInsensitive))
            addSet(name, {}, QStringLiteral("bu açılışta veri yok"));
    // Template names were matched case-insensitively above, so "orders" in the template and
    // "Orders" in the data give one row.
    fields_->expandAll();
    // The list includes template-only names, so a band can keep a dataset this data lacks.
    inspector_->SetDataSets(names);
}

void DesignerWindow::Refresh() {
    canvas_->Refresh();
    inspector_->Refresh();
    const bool selected = !ed_.Selection().isEmpty();
    const bool band = !ed_.CurrentBand().isEmpty();
    undo_->setEnabled(ed_.CanUndo());
    redo_->setEnabled(ed_.CanRedo());
    cut_->setEnabled(selected);
    copy_->setEnabled(selected);
    delete_->setEnabled(selected);
    removeBand_->setEnabled(band);
    bandUp_->setEnabled(band);
    bandDown_->setEnabled(band);
    const bool modified = ed_.Modified();
    // Save stays available for an unmodified template whose file does not exist yet, so a new
    // template can be written without editing it first.
    save_->setEnabled(modified || !QFileInfo::exists(ed_.Path()));
    // The title gets " *" while the template has unsaved edits.
    setWindowTitle(QStringLiteral("Yazdırma Dizaynı - %1%2")
                       .arg(QFileInfo(ed_.Path()).fileName(), modified ? QStringLiteral(" *") : QString()));
}

void DesignerWindow::InsertField(const QString& dataSet, const QString& field) {
    QPlainTextEdit* text = inspector_->TextEditor();
    // Text is inserted at the inspector's cursor only when exactly one object is selected and it
    // is a memo; otherwise -1 is passed and the editor chooses.
    const bool intoText =
        ed_.Selection().size() == 1 && ed_.Object(ed_.Selection().front())->kind == ObjectKind::Memo;
    const int at = intoText ? text->textCursor().position() : -1;
    ed_.InsertField(dataSet, field, at);
    if (intoText) {  // the cursor goes after what was inserted, ready for the next field
        QTextCursor c = text->textCursor();
        // The new position is the old cursor plus the length of the reference text, clamped to the
        // text's end; cursor 5 with Orders and Total ([Orders."Total"], 16 characters) moves to
        // 21.
        c.setPosition(
            std::min(static_cast<int>(text->toPlainText().size()),
                     at + static_cast<int>(QStringLiteral("[%1.\"%2\"]").arg(dataSet, field).size())));
        text->setTextCursor(c);
    }
}

void DesignerWindow::CopyToClipboard() {
    const QByteArray copied = ed_.CopySelection();
    // An empty copy leaves the clipboard as it was.
    if (copied.isEmpty()) return;
    auto* mime = new QMimeData;
    mime->setData(kObjectsMime, copied);
    // The clipboard takes ownership of the QMimeData.
    QApplication::clipboard()->setMimeData(mime);
}

void DesignerWindow::PasteFromClipboard() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Anything other than copied objects on the clipboard is ignored.
    if (mime && mime->hasFormat(kObjectsMime)) ed_.Paste(mime->data(kObjectsMime));
}

bool DesignerWindow::SaveTemplate() {
    // Save returns an error message, empty on success; a failure is both shown and logged, a
    // success only logged with the full path.
    const QString error = ed_.Save();
    if (!error.isEmpty()) {
        ShowError(error);
        Log(error);
        return false;
    }
    Log(QStringLiteral("Şablon kaydedildi: %1").arg(ed_.Path()));
    return true;
}

std::optional<PreparedReport> DesignerWindow::Prepare() {
    try {
        // The template is read from the editor's current bytes, not the file, so preview and print
        // include unsaved edits; with no data service an empty ReportData is used.
        const auto t = ReadTemplate(ed_.Bytes(), QFileInfo(ed_.Path()).fileName());
        return PrepareReport(*t, services_.data ? *services_.data : ReportData());
    } catch (const ReportError& e) {
        ShowError(e.message());
        Log(e.message());
        return std::nullopt;
    }
}

void DesignerWindow::reject() {
    // Without unsaved edits the dialog closes at once.
    if (ed_.Modified()) {
        const QString file = QFileInfo(ed_.Path()).fileName();
        SaveAnswer answer = SaveAnswer::Cancel;
        // A host question replaces the message box; both lead to the same three answers.
        if (services_.askSave) {
            answer = services_.askSave(this, file);
        } else {
            const auto button = QMessageBox::question(
                this, QStringLiteral("Kelmora"),
                QStringLiteral("%1 şablonundaki değişiklikler kaydedilsin mi?").arg(file),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
            // Any other result, including closing the box, counts as Cancel.
            answer = button == QMessageBox::Save      ? SaveAnswer::Save
                     : button == QMessageBox::Discard ? SaveAnswer::Discard
                                                      : SaveAnswer::Cancel;
        }
        if (answer == SaveAnswer::Cancel) return;
        // A failed save keeps the window open so the edits are not lost.
        if (answer == SaveAnswer::Save && !SaveTemplate()) return;
    }
    QDialog::reject();
}

// A host error service replaces the warning box.
void DesignerWindow::ShowError(const QString& text) {
    if (services_.showError)
        services_.showError(this, text);
    else
        QMessageBox::warning(this, QStringLiteral("Kelmora"), text);
}

void DesignerWindow::Log(const QString& text) const {
    // Without a log service nothing is recorded.
    if (services_.log) services_.log(text);
}

}  // namespace od::report
