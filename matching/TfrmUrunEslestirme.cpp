#include "matching/TfrmUrunEslestirme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "desk/BackgroundTask.h"
#include "desk/PreparationTime.h"
#include "lookup/TfrmlstMain.h"
#include "matching/MatchTableModel.h"
#include "matching/MatchingSettings.h"
#include "ui/DeskLook.h"

namespace od {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

StorePlatform StoreOf(MatchingPlatform p) {
    return p == MatchingPlatform::GetirYemek ? StorePlatform::GetirYemek : StorePlatform::TrendyolYemek;
}

// A cell with a small pick button at its right edge ("Barkod", "Özellik Adı"). F10 picks while a
// barcode is being typed too, as it does on the grid: the pick takes the typed text's place.
class PickButtonDelegate final : public QStyledItemDelegate {
public:
    // clicked: the cell (of the view's model) whose button was pressed or where F10 was typed.
    PickButtonDelegate(std::function<void(const QModelIndex&)> clicked, QAbstractItemView* view)
        : QStyledItemDelegate(view), clicked_(std::move(clicked)), view_(view) {}

    static QRect ButtonRect(const QRect& cell) {
        return QRect(cell.right() - 23, cell.top() + 1, 22, cell.height() - 2);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect);
        button.text = QString::fromUtf8("…");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (ButtonRect(option.rect).contains(mouse->position().toPoint())) {
                clicked_(index);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // The view makes this delegate the filter of the editors it opens.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F10) {
            const QModelIndex cell = view_->currentIndex();
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            if (cell.isValid()) clicked_(cell);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(const QModelIndex&)> clicked_;
    QAbstractItemView* view_;
};

// The suggestion cell of a product row with close stock items: a list of them, the closest first.
class CandidateDelegate final : public QStyledItemDelegate {
public:
    CandidateDelegate(const MatchTableModel* model, const QSortFilterProxyModel* filter, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), filter_(filter) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName("cbxAday");
        for (const auto& name : model_->Candidates(filter_->mapToSource(index))) box->addItem(Q(name));
        // Choosing an item is the match; nothing else to confirm.
        auto* self = const_cast<CandidateDelegate*>(this);
        connect(box, &QComboBox::activated, self, [self, box] {
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override {
        static_cast<QComboBox*>(editor)->setCurrentIndex(0);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex(), Qt::EditRole);
    }

private:
    const MatchTableModel* model_;
    const QSortFilterProxyModel* filter_;
};

void ApplyColumns(QTableView* view, const MatchTableModel* model) {
    for (int c = 0; c < model->columnCount(); ++c) {
        view->setColumnHidden(c, model->Column(c).hidden);
        if (!model->Column(c).hidden) view->setColumnWidth(c, model->Column(c).width);
    }
}

}  // namespace

TfrmUrunEslestirme::TfrmUrunEslestirme(const MatchingProfile& profile, MatchingServices services,
                                       QWidget* parent)
    : QDialog(parent),
      profile_(profile),
      services_(std::move(services)),
      log_(services_.settings.ProgramFolder(), services_.clock, profile.logPrefix),
      task_(std::make_unique<BackgroundTask>(services_.worker)) {
    setObjectName(Q(profile_.windowName));
    setWindowTitle(Q(profile_.caption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(look::FitSmallestScreen(QSize(876, 765)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* band = new QLabel(Q(profile_.title), this);
    band->setObjectName("lblBaslik");
    band->setAlignment(Qt::AlignCenter);
    band->setFixedHeight(48);
    band->setStyleSheet(
        QString("background: %1; color: white; font-size: 20px; font-weight: bold;").arg(Q(profile_.colour)));
    layout->addWidget(band);

    pgMain_ = new QTabWidget(this);
    pgMain_->setObjectName("pgMain");
    pgMain_->addTab(BuildProductPage(), "Ürün Eşleştirme");
    pgMain_->addTab(BuildOptionPage(), "Özellik Eşleştirme");
    pgMain_->addTab(BuildSettingsPage(), "Ayarlar");
    layout->addWidget(pgMain_, 1);

    // The counts stay in sight on every page, and so does the work in progress.
    auto* status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 8, 0);
    lblEslesmeyen_ = new QLabel(this);
    lblEslesmeyen_->setObjectName("lblEslesmeyen");
    lblEslesmeyen_->setStyleSheet("font-weight: bold;");
    status->addWidget(lblEslesmeyen_);
    status->addStretch(1);
    lblDurum_ = new QLabel(this);
    lblDurum_->setObjectName("lblDurum");
    status->addWidget(lblDurum_);
    pBar_ = new QProgressBar(this);
    pBar_->setObjectName("pBar");
    pBar_->setFixedWidth(220);
    pBar_->setVisible(false);
    status->addWidget(pBar_);
    layout->addLayout(status);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    auto button = [&](const char* name, const QString& caption, void (TfrmUrunEslestirme::*slot)(),
                      const QString& colour) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumHeight(56);
        b->setStyleSheet(look::BigButtonStyle(colour, "white", 13));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b, 1);
        return b;
    };
    // Two lines, as the other buttons have, so four of them fit the window's width.
    QString importCaption = Q(profile_.importButton);
    importCaption.replace(" ÜRÜN VE ", " ÜRÜN VE\n");
    actions_.push_back(
        button("btnImport", importCaption, &TfrmUrunEslestirme::btnImportClick, Q(profile_.colour)));
    auto* oneri = button("btnOneriler", "ÖNERİLERİ" + QString("\n") + "KABUL ET (Shift+F8)",
                         &TfrmUrunEslestirme::btnOnerilerClick, "#1b7a3a");
    oneri->setToolTip("Bir satırın önerisi için F8, hepsi için Shift+F8. Kaydetmeden hiçbir şey yazılmaz.");
    actions_.push_back(oneri);
    actions_.push_back(button("btnUrun", "EŞLEŞTİRİLEN ÜRÜNLERİ\nKAYDET", &TfrmUrunEslestirme::btnUrunClick,
                              Q(profile_.colour)));
    auto* close = new QPushButton("EŞLEŞTİRME İŞLEMİNİ\nKAPAT", this);
    close->setObjectName("btnClose");
    close->setMinimumHeight(56);
    close->setStyleSheet(look::BigButtonStyle("#7a1f1f", "white", 13));
    connect(close, &QPushButton::clicked, this, &TfrmUrunEslestirme::reject);
    buttons->addWidget(close, 1);
    actions_.push_back(close);
    layout->addLayout(buttons);

    log_.AddListener([this](const std::string& line) {
        mmoLog_->appendPlainText(Q(line));
        mmoLog_->verticalScrollBar()->setValue(mmoLog_->verticalScrollBar()->maximum());
    });

    // FormCreate
    pgMain_->setCurrentIndex(0);
    LoadSettings();
    LoadCatalogue();
}

TfrmUrunEslestirme::~TfrmUrunEslestirme() = default;

bool TfrmUrunEslestirme::Busy() const {
    return task_->Busy();
}

QTableView* TfrmUrunEslestirme::BuildGrid(MatchTableModel* model, MatchFilterModel* filter,
                                          const char* name) {
    filter->setSourceModel(model);
    auto* view = new QTableView(this);
    view->setObjectName(name);
    view->setModel(filter);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(26);
    view->setAlternatingRowColors(true);
    view->installEventFilter(this);
    const bool products = model->Kind() == MatchGridKind::Products;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!model->Column(c).button) continue;
        view->setItemDelegateForColumn(c, new PickButtonDelegate(
                                              [this, filter, products](const QModelIndex& index) {
                                                  const int row = filter->mapToSource(index).row();
                                                  if (products)
                                                      grdMainEllipsClick(row);
                                                  else
                                                      grdOzellikEllipsClick(row);
                                              },
                                              view));
    }
    if (products) {
        const int oneri = model->ColumnNamed("Oneri");
        if (oneri >= 0) view->setItemDelegateForColumn(oneri, new CandidateDelegate(model, filter, view));
    }
    ApplyColumns(view, model);
    return view;
}

QWidget* TfrmUrunEslestirme::BuildProductPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tbsUrun");
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* search = new QLineEdit(page);
    search->setObjectName("edtUrunAra");
    search->setPlaceholderText("Ürün ara (Türkçe harf ve büyük/küçük harf fark etmez)");
    auto* only = new QCheckBox("Sadece eşleşmeyenler", page);
    only->setObjectName("chkUrunEslesmeyen");
    bar->addWidget(search, 1);
    bar->addWidget(only);
    layout->addLayout(bar);

    productModel_ = new MatchTableModel(grids_, MatchGridKind::Products, ProductColumns(profile_), this);
    productModel_->onEdit = [this](int row, const std::string& text) { grdMainCellValidate(row, text); };
    productModel_->onCandidate = [this](int row, std::size_t place) {
        if (Busy() || row < 0) return;
        grids_.AcceptProductCandidate(static_cast<std::size_t>(row), place);
        Changed();
    };
    productFilter_ = new MatchFilterModel(this);
    grdMain_ = BuildGrid(productModel_, productFilter_, "grdMain");
    connect(search, &QLineEdit::textChanged, this,
            [this](const QString& t) { productFilter_->SetSearch(t); });
    connect(only, &QCheckBox::toggled, this, [this](bool on) { productFilter_->SetOnlyUnmatched(on); });
    layout->addWidget(grdMain_, 3);

    mmoLog_ = new QPlainTextEdit(page);
    mmoLog_->setObjectName("mmoLog");
    mmoLog_->setReadOnly(true);
    mmoLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mmoLog_, 1);
    return page;
}

QWidget* TfrmUrunEslestirme::BuildOptionPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tbsOzellik");
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* search = new QLineEdit(page);
    search->setObjectName("edtOzellikAra");
    search->setPlaceholderText("Ürün veya özellik ara");
    auto* only = new QCheckBox("Sadece eşleşmeyenler", page);
    only->setObjectName("chkOzellikEslesmeyen");
    bar->addWidget(search, 1);
    bar->addWidget(only);
    layout->addLayout(bar);

    optionModel_ = new MatchTableModel(grids_, MatchGridKind::Options, OptionColumns(profile_), this);
    optionFilter_ = new MatchFilterModel(this);
    grdOzellik_ = BuildGrid(optionModel_, optionFilter_, "grdOzellik");
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { optionFilter_->SetSearch(t); });
    connect(only, &QCheckBox::toggled, this, [this](bool on) { optionFilter_->SetOnlyUnmatched(on); });
    layout->addWidget(grdOzellik_, 1);
    return page;
}

QWidget* TfrmUrunEslestirme::BuildSettingsPage() {
    auto* page = new QWidget(this);
    page->setObjectName("tbsAyarlar");
    auto* form = new QFormLayout(page);
    for (const auto& f : profile_.settingFields) {
        if (f.flag) {
            auto* box = new QCheckBox(Q(f.label), page);
            box->setObjectName(Q(f.objectName));
            form->addRow(box);
            settingEdits_.push_back(box);
        } else {
            auto* edit = new QLineEdit(page);
            edit->setObjectName(Q(f.objectName));
            // Keys are never shown in clear on screen.
            if (f.secret) edit->setEchoMode(QLineEdit::Password);
            form->addRow(Q(f.label), edit);
            settingEdits_.push_back(edit);
        }
    }
    if (TakesPreparationTime(StoreOf(profile_.platform))) {
        spnHazirlikSuresi_ = new QSpinBox(page);
        spnHazirlikSuresi_->setObjectName("spnHazirlikSuresi");
        spnHazirlikSuresi_->setRange(kPreparationMinutesMin, kPreparationMinutesMax);
        spnHazirlikSuresi_->setSuffix(" dk");
        form->addRow("Hazırlık Süresi", spnHazirlikSuresi_);
    }
    cbxAdisyonPrinter_ = new QComboBox(page);
    cbxAdisyonPrinter_->setObjectName("cbxAdisyonPrinter");
    form->addRow("Yazıcı Seçimi", cbxAdisyonPrinter_);
    chkPrint_ = new QCheckBox(matching_text::kPrintBox, page);
    chkPrint_->setObjectName("chkPrint");
    form->addRow(chkPrint_);
    auto* save = new QPushButton("Ayarları Kaydet", page);
    save->setObjectName("btnAyarKayit");
    save->setMinimumHeight(44);
    save->setStyleSheet(look::BigButtonStyle(Q(profile_.colour), "white", 14));
    connect(save, &QPushButton::clicked, this, &TfrmUrunEslestirme::btnAyarKayitClick);
    form->addRow(save);
    actions_.push_back(save);
    return page;
}

QLineEdit* TfrmUrunEslestirme::Field(const std::string& objectName) const {
    return findChild<QLineEdit*>(Q(objectName));
}

std::string TfrmUrunEslestirme::TypedKey() const {
    if (!profile_.clientTakesTypedKey) return {};
    const QLineEdit* key = Field(profile_.catalogueNeeds);
    return key ? key->text().toStdString() : std::string();
}

void TfrmUrunEslestirme::LoadSettings() {
    try {
        const MatchingSettings m = MatchingSettings::Load(profile_, services_.settings, services_.printers);
        for (std::size_t i = 0; i < settingEdits_.size() && i < m.values.size(); ++i) {
            if (auto* box = qobject_cast<QCheckBox*>(settingEdits_[i]))
                box->setChecked(m.values[i] == kFlagOn);
            else if (auto* edit = qobject_cast<QLineEdit*>(settingEdits_[i]))
                edit->setText(Q(m.values[i]));
        }
        chkPrint_->setChecked(m.print);
        if (spnHazirlikSuresi_)
            spnHazirlikSuresi_->setValue(PreparationMinutes(services_.settings, StoreOf(profile_.platform)));
        mmoLog_->clear();
        for (const auto& line : log_.ReadToday()) mmoLog_->appendPlainText(Q(line));
        mmoLog_->verticalScrollBar()->setValue(mmoLog_->verticalScrollBar()->maximum());
        cbxAdisyonPrinter_->clear();
        for (const auto& e : m.printers.entries) cbxAdisyonPrinter_->addItem(Q(e));
        cbxAdisyonPrinter_->setCurrentIndex(m.printers.selected);
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
    }
}

void TfrmUrunEslestirme::LoadCatalogue() {
    const QLineEdit* needed = Field(profile_.catalogueNeeds);
    if (!needed || needed->text().isEmpty() || Busy()) return;
    pgMain_->setCurrentIndex(0);
    SetBusy(true, "Ürün ve özellikler platformdan alınıyor…");
    const MatchingServices services = services_;
    const MatchingProfile& profile = profile_;
    const std::string key = TypedKey();
    task_->Start<CatalogueLoad>(
        [services, &profile, key](WorkerServices& worker) {
            auto transport = services.makeTransport();
            return ::od::LoadCatalogue(profile,
                                       {services.settings, worker.connection, services.clock, *transport,
                                        services.settings.ProgramFolder()},
                                       key);
        },
        [this](CatalogueLoad load, std::string failure) {
            SetBusy(false, {});
            if (!failure.empty()) {
                services_.dialogs.Error(failure);
                return;
            }
            TakeLoad(std::move(load));
        });
}

void TfrmUrunEslestirme::TakeLoad(CatalogueLoad load) {
    if (!load.platformError.empty()) {
        AddLog(load.platformError);
        return;
    }
    // Matches not saved yet survive a reload (after the settings are saved, say).
    const bool carried = grids_.Unsaved();
    if (carried) load.grids.CarryEdits(grids_);
    grids_ = std::move(load.grids);
    productModel_->Refresh();
    optionModel_->Refresh();
    ApplyColumns(grdMain_, productModel_);
    ApplyColumns(grdOzellik_, optionModel_);
    ShowCounts();
    if (profile_.logAfterLoad) AddLog(matching_text::kLoaded);
    if (!load.suggestionsError.empty()) AddLog(load.suggestionsError);
    if (carried) AddLog(kUnsavedKept);
}

void TfrmUrunEslestirme::btnImportClick() {
    if (Busy() || !services_.dialogs.Confirm(profile_.importQuestion)) return;
    SetBusy(true, "Ürün ve özellikler içeri alınıyor…");
    const MatchingServices services = services_;
    const MatchingProfile& profile = profile_;
    const MatchGrids rows = grids_;
    const QLineEdit* needed = Field(profile_.catalogueNeeds);
    const bool reload = needed && !needed->text().isEmpty();
    const std::string key = TypedKey();
    BackgroundTask* task = task_.get();
    task_->Start<std::optional<CatalogueLoad>>(
        [this, task, services, &profile, rows, reload, key](WorkerServices& worker) {
            ImportCatalogue(worker.connection, profile, rows,
                            [this, task](std::size_t done, std::size_t total) {
                                task->Post([this, done, total] { Progress(done, total); });
                            });
            if (!reload) return std::optional<CatalogueLoad>();
            auto transport = services.makeTransport();
            return std::optional<CatalogueLoad>(
                ::od::LoadCatalogue(profile,
                                    {services.settings, worker.connection, services.clock, *transport,
                                     services.settings.ProgramFolder()},
                                    key));
        },
        [this](std::optional<CatalogueLoad> load, std::string failure) {
            SetBusy(false, {});
            if (!failure.empty()) {
                services_.dialogs.Error(failure);
                return;
            }
            if (load) TakeLoad(std::move(*load));
            AddLog(profile_.importDoneLog);
        });
}

void TfrmUrunEslestirme::btnUrunClick() {
    if (Busy() || !services_.dialogs.Confirm(matching_text::kSaveQuestion)) return;
    SaveMatchesThen({});
}

void TfrmUrunEslestirme::SaveMatchesThen(std::function<void()> saved) {
    SetBusy(true, "Eşleştirmeler kaydediliyor…");
    const MatchGrids rows = grids_;
    BackgroundTask* task = task_.get();
    task_->Start<bool>(
        [this, task, rows](WorkerServices& worker) {
            SaveMatches(worker.connection, rows, [this, task](std::size_t done, std::size_t total) {
                task->Post([this, done, total] { Progress(done, total); });
            });
            return true;
        },
        [this, saved](bool, std::string failure) {
            SetBusy(false, {});
            if (!failure.empty()) {
                services_.dialogs.Error(failure);
                return;
            }
            grids_.MarkSaved();
            AddLog(matching_text::kSaved);
            if (saved) saved();
        });
}

void TfrmUrunEslestirme::btnAyarKayitClick() {
    if (Busy() || !services_.dialogs.AskYesNo(profile_.settingsQuestion)) return;
    std::vector<std::string> values;
    for (QWidget* w : settingEdits_) {
        if (auto* box = qobject_cast<QCheckBox*>(w))
            values.emplace_back(box->isChecked() ? kFlagOn : kFlagOff);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            values.push_back(edit->text().toStdString());
    }
    std::optional<std::string> printer;
    if (cbxAdisyonPrinter_->currentIndex() >= 0) printer = cbxAdisyonPrinter_->currentText().toStdString();
    try {
        MatchingSettings::Save(profile_, services_.settings, values, chkPrint_->isChecked(), printer);
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
        return;
    }
    // Written only when staff changed it, so the key stays out of a file that never had it.
    const StorePlatform store = StoreOf(profile_.platform);
    if (spnHazirlikSuresi_ && spnHazirlikSuresi_->value() != PreparationMinutes(services_.settings, store)) {
        std::string error;
        try {
            error = SetPreparationMinutes(services_.settings, store, spnHazirlikSuresi_->value(), log_);
        } catch (const std::exception& e) {  // saved, but the log line could not be written
            services_.dialogs.Error(e.what());
        }
        if (!error.empty()) {
            services_.dialogs.Error(error);
            return;
        }
    }
    AddLog(matching_text::kSettingsSaved);
    LoadCatalogue();
    pgMain_->setCurrentIndex(0);
}

void TfrmUrunEslestirme::btnOnerilerClick() {
    if (Busy()) return;
    const std::size_t n = grids_.AcceptAllSuggestions();
    Changed();
    lblDurum_->setText(QString("%1 öneri eşleştirildi; kaydetmek için \"KAYDET\"").arg(n));
}

void TfrmUrunEslestirme::AddLog(const std::string& text) {
    try {
        log_.Log(text);
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
    }
}

void TfrmUrunEslestirme::grdMainEllipsClick(int row) {
    if (Busy() || row < 0 || static_cast<std::size_t>(row) >= grids_.products.size()) return;
    try {
        TfrmlstStok list(services_.connection, services_.dialogs, false, this);
        if (list.exec() != QDialog::Accepted) return;
        grids_.SetProductMatch(static_cast<std::size_t>(row), list.List().ChosenValue("BARKOD"),
                               list.List().ChosenValue("STOKADI"));
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
    }
    Changed();
}

void TfrmUrunEslestirme::grdOzellikEllipsClick(int row) {
    if (Busy() || row < 0 || static_cast<std::size_t>(row) >= grids_.options.size()) return;
    try {
        TfrmlstOzellik list(services_.connection, services_.dialogs, false, this);
        if (list.exec() != QDialog::Accepted) return;
        // A feature of another stock item would put the wrong extra on the kitchen's ticket.
        const std::string refusal =
            grids_.FeatureRefusal(static_cast<std::size_t>(row), list.List().ChosenValue("STOKADI"));
        if (!refusal.empty()) {
            services_.dialogs.Error(refusal);
            return;
        }
        grids_.SetOptionMatch(static_cast<std::size_t>(row), list.List().ChosenValue("OZELLIKID"),
                              list.List().ChosenValue("ACIKLAMA"));
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
    }
    Changed();
}

void TfrmUrunEslestirme::grdMainCellValidate(int row, const std::string& barcode) {
    if (row < 0 || static_cast<std::size_t>(row) >= grids_.products.size()) return;
    try {
        std::optional<std::string> name = std::string();
        if (!barcode.empty()) name = FindStockName(services_.connection, barcode);
        // A barcode no stock item has would take the product's lines off every kitchen ticket.
        if (!name)
            services_.dialogs.Error(UnknownBarcodeText(barcode));
        else
            grids_.SetProductMatch(static_cast<std::size_t>(row), barcode, *name);
    } catch (const std::exception& e) {
        services_.dialogs.Error(e.what());
    }
    Changed();
}

int TfrmUrunEslestirme::CurrentRow(QTableView* view, MatchFilterModel* filter) const {
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? filter->mapToSource(index).row() : -1;
}

bool TfrmUrunEslestirme::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == grdMain_ || watched == grdOzellik_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool products = watched == grdMain_;
        const int row =
            products ? CurrentRow(grdMain_, productFilter_) : CurrentRow(grdOzellik_, optionFilter_);
        if (key->key() == Qt::Key_F10) {
            if (row >= 0) products ? grdMainEllipsClick(row) : grdOzellikEllipsClick(row);
            return true;
        }
        if (key->key() == Qt::Key_F8 && !Busy()) {
            if (key->modifiers() & Qt::ShiftModifier) {
                btnOnerilerClick();
            } else if (row >= 0) {
                const auto r = static_cast<std::size_t>(row);
                products ? grids_.AcceptProductSuggestion(r) : grids_.AcceptOptionSuggestion(r);
                Changed();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUrunEslestirme::reject() {
    // The worker holds its own connection and client; closing waits for it instead.
    if (Busy()) {
        lblDurum_->setText("İşlem sürüyor, bitince kapatabilirsiniz");
        return;
    }
    if (grids_.Unsaved()) {
        switch (services_.dialogs.AskYesNoCancel(kUnsavedQuestion)) {
            case DialogAnswer::Cancel:
                return;
            case DialogAnswer::Yes:
                // Closed once they are written; a failed save keeps the window open.
                SaveMatchesThen([this] { QDialog::reject(); });
                return;
            case DialogAnswer::No:
                break;
        }
    }
    QDialog::reject();
}

void TfrmUrunEslestirme::Changed() {
    productModel_->Changed();
    optionModel_->Changed();
    ShowCounts();
}

void TfrmUrunEslestirme::ShowCounts() {
    lblEslesmeyen_->setText(QString("Eşleşmeyen: %1 / %2 ürün, %3 / %4 özellik")
                                .arg(grids_.UnmatchedProducts())
                                .arg(grids_.products.size())
                                .arg(grids_.UnmatchedOptions())
                                .arg(grids_.options.size()));
}

void TfrmUrunEslestirme::SetBusy(bool busy, const QString& what) {
    for (QPushButton* b : actions_) b->setEnabled(!busy);
    productModel_->SetReadOnly(busy);
    optionModel_->SetReadOnly(busy);
    pBar_->setVisible(busy);
    pBar_->setRange(0, 0);  // moving until the work reports how far it is
    lblDurum_->setText(what);
}

void TfrmUrunEslestirme::Progress(std::size_t done, std::size_t total) {
    if (!Busy()) return;
    pBar_->setRange(0, static_cast<int>(total));
    pBar_->setValue(static_cast<int>(done));
    lblDurum_->setText(QString("%1 / %2").arg(done).arg(total));
}

}  // namespace od
