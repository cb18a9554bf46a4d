/*
 * Shows one business day's report in a window: the constructor lays out one table view per table
 * that DayReportTables yields, then an hourly chart, and loads the current business day. Load
 * hands the building to the BackgroundTask with the Loader, and Show takes the result. If another
 * day was asked for meanwhile, that day is held in pending_, and Show builds it instead of showing
 * the one just finished. Printing and PDF saving need a shown day (shownDay_ not empty), and their
 * buttons stay disabled while a day is being built.
 */
#include "desk/TfrmGunSonu.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desk/BackgroundTask.h"
#include "desk/DayChartView.h"
#include "desk/DayReportPdf.h"
#include "desk/DayTableModel.h"
#include "os/Clock.h"
#include "settings/DateTime.h"
#include "ui/DeskLook.h"

namespace od {
namespace {

// QString::fromStdString reads the bytes as UTF-8, so Turkish text from the report keeps its
// letters.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Gives an invalid QDate when isoDay is not in yyyy-MM-dd form; the constructor checks for that
// before using the business day.
QDate DateOf(const std::string& isoDay) {
    return QDate::fromString(Q(isoDay), Qt::ISODate);
}

}  // namespace

// The default Loader, run on the worker with its own connection and settings; the day-end hour
// comes from the settings each time a day is built.
DayReport TfrmGunSonu::FromDatabase(WorkerServices& s, const std::string& isoDay) {
    return BuildDayReport(s.connection, isoDay, DayEndHour(s.settings));
}

// task_ runs its work on desk.actions, so the database is read off the window's thread.
TfrmGunSonu::TfrmGunSonu(const DeskWindows& desk, Loader load, QWidget* parent)
    : QWidget(parent, Qt::Window),
      desk_(desk),
      load_(std::move(load)),
      task_(std::make_unique<BackgroundTask>(desk.actions)) {
    setObjectName("frmGunSonu");
    setWindowTitle(QStringLiteral("Gün Sonu"));
    resize(look::kMaxWindowWidth, look::kMaxWindowHeight);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Gün:"), this));
    dtGun_ = new QDateEdit(this);
    dtGun_->setObjectName("dtGun");
    dtGun_->setCalendarPopup(true);
    dtGun_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    bar->addWidget(dtGun_);
    lblGun_ = new QLabel(this);
    lblGun_->setObjectName("lblGun");
    lblGun_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    bar->addWidget(lblGun_);
    lblDurum_ = new QLabel(this);
    lblDurum_->setObjectName("lblDurum");
    bar->addWidget(lblDurum_, 1);
    btnYazdir_ = new QPushButton(QStringLiteral("Yazdır"), this);
    btnYazdir_->setObjectName("btnYazdir");
    btnPdf_ = new QPushButton(QStringLiteral("PDF kaydet"), this);
    btnPdf_->setObjectName("btnPdf");
    auto* btnMore = new QPushButton(QStringLiteral("Önizle / Dizayn"), this);
    btnMore->setObjectName("btnYazdirMenu");
    btnMore->setToolTip(QStringLiteral("Önizleme ve fiş dizaynı"));
    auto* menu = new QMenu(btnMore);
    // Both menu items reuse btnYazdirClick with another mode; the plain "Yazdır" button uses its
    // default Print mode.
    menu->addAction(QStringLiteral("Önizleme"), this, [this] { btnYazdirClick(ReportMode::Preview); });
    menu->addAction(QStringLiteral("Fiş dizaynı"), this, [this] { btnYazdirClick(ReportMode::Design); });
    btnMore->setMenu(menu);
    auto* btnKapat = new QPushButton(QStringLiteral("Kapat"), this);
    btnKapat->setObjectName("btnKapat");
    for (QPushButton* b : {btnYazdir_, btnMore, btnPdf_, btnKapat}) {
        b->setMinimumHeight(34);
        bar->addWidget(b);
    }
    btnYazdir_->setMinimumWidth(100);
    btnPdf_->setMinimumWidth(100);
    layout->addLayout(bar);

    // Platforms across the top, the other tables side by side below, the hours' chart last.
    auto* grids = new QGridLayout;
    // The tables are taken from an empty report only to learn how many there are and their titles
    // and names, so every view and model exists before any data arrives. Show later refills these
    // same models by index.
    const DayReport empty;
    const std::vector<DayTable> tables = DayReportTables(empty);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        auto* box = new QVBoxLayout;
        auto* title = new QLabel(Q(tables[i].title), this);
        title->setStyleSheet(QString("font-weight: bold; color: %1;").arg(look::kHeader));
        box->addWidget(title);
        auto* view = new QTableView(this);
        // Each view is named "grd" plus its table's name, so it can be found with findChild.
        view->setObjectName(Q("grd" + tables[i].name));
        // The model is a child of its view and is deleted with it; models_ only keeps pointers to
        // reach the models in Show.
        auto* model = new DayTableModel(view);
        model->SetTable(tables[i]);
        view->setModel(model);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(22);
        view->setAlternatingRowColors(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Names in full; the figures share what is left. Long headers take two lines.
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // Column 0 overrides the stretch set just above: the name column fits its text, and the
        // figure columns share the rest.
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->horizontalHeader()->setMinimumHeight(40);
        view->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) |
                                                      Qt::Alignment(Qt::TextWordWrap));
        // The platforms and their total always show whole; the other tables scroll.
        if (i == 0) view->setMinimumHeight(40 + 22 * 5 + 4);
        box->addWidget(view);
        models_.push_back(model);
        // Table 0 spans all three columns of row 0; table i goes to row 1, column i-1 (table 1 in
        // column 0, table 2 in column 1, and so on).
        if (i == 0)
            grids->addLayout(box, 0, 0, 1, 3);
        else
            grids->addLayout(box, 1, static_cast<int>(i) - 1);
    }
    // Rows share the height 2:3, and the columns of row 1 share the width 3:2:3, so the middle
    // table is narrowest.
    grids->setRowStretch(0, 2);
    grids->setRowStretch(1, 3);
    grids->setColumnStretch(0, 3);
    grids->setColumnStretch(1, 2);
    grids->setColumnStretch(2, 3);
    // The tables get a stretch of 5 against the chart's 4 in the window's height.
    layout->addLayout(grids, 5);

    auto* chartTitle = new QLabel(QStringLiteral("Saatlere göre siparişler"), this);
    chartTitle->setStyleSheet(QString("font-weight: bold; color: %1;").arg(look::kHeader));
    layout->addWidget(chartTitle);
    chart_ = new DayChartView(this);
    chart_->setObjectName("chtSaatler");
    layout->addWidget(chart_, 4);

    connect(btnYazdir_, &QPushButton::clicked, this, [this] { btnYazdirClick(); });
    connect(btnPdf_, &QPushButton::clicked, this, &TfrmGunSonu::btnPdfClick);
    connect(btnKapat, &QPushButton::clicked, this, &QWidget::close);

    // The business day of now: before the day-end hour it is still yesterday's.
    static const SystemClock systemClock;
    // A clock given in desk_ is used when there is one; otherwise the static SystemClock, whose
    // lifetime outlasts the window, so the reference stays valid.
    const IClock& clock = desk_.clock ? *desk_.clock : systemClock;
    std::string today = BusinessDayOf(LocalNow(clock), DayEndHour(desk_.settings));
    // If BusinessDayOf gives something DateOf cannot parse, the calendar date of today is used, so
    // the date edit always gets a valid date.
    if (!DateOf(today).isValid()) today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    dtGun_->setDate(DateOf(today));
    // The dateChanged connection is made after setDate, so setting the first date does not start a
    // second load; Load(today) is the only first load.
    connect(dtGun_, &QDateEdit::dateChanged, this, &TfrmGunSonu::dtGunChange);
    Load(today);
}

TfrmGunSonu::~TfrmGunSonu() = default;

// True from Start until the task is no longer busy, including while a pending day is being
// rebuilt.
bool TfrmGunSonu::Loading() const {
    return task_->Busy();
}

void TfrmGunSonu::dtGunChange() {
    Load(dtGun_->date().toString(Qt::ISODate).toStdString());
}

// While a build runs, only the latest day asked for is kept: asking for three days in a row builds
// the first, then only the third. The worker lambda gets its own copy of the Loader and the day,
// so the work does not reach into the window's members.
void TfrmGunSonu::Load(const std::string& isoDay) {
    if (task_->Busy()) {
        pending_ = isoDay;
        return;
    }
    pending_.clear();
    lblDurum_->setText(QStringLiteral("Hazırlanıyor…"));
    btnYazdir_->setEnabled(false);
    btnPdf_->setEnabled(false);
    Loader load = load_;
    task_->Start<DayReport>(
        [load, isoDay](WorkerServices& s) { return load(s, isoDay); },
        [this, isoDay](DayReport r, std::string failure) { Show(std::move(r), isoDay, failure); });
}

void TfrmGunSonu::Show(DayReport r, const std::string& day, const std::string& failure) {
    // The pending check comes before the failure check, so neither a report nor a failure for a
    // day the staff left behind is shown. The buttons stay disabled, because Load disables them
    // again.
    if (!pending_.empty()) {
        // The staff moved on to another day meanwhile: that one is what they want to see.
        const std::string next = pending_;
        Load(next);
        return;
    }
    // On a failure, report_ and shownDay_ keep the last day shown, but the print and PDF buttons
    // stay disabled from Load until a later build succeeds.
    if (!failure.empty()) {
        lblDurum_->setText(QStringLiteral("Rapor hazırlanamadı: ") + Q(failure));
        lblDurum_->setStyleSheet(QStringLiteral("color: #c62828;"));
        return;
    }
    lblDurum_->setText({});
    lblDurum_->setStyleSheet({});
    report_ = std::move(r);
    shownDay_ = day;
    lblGun_->setText(Q(report_.dayTitle));
    const std::vector<DayTable> tables = DayReportTables(report_);
    // Bounded by both sizes, so a report with more or fewer tables than views fills only the pairs
    // that exist.
    for (std::size_t i = 0; i < tables.size() && i < models_.size(); ++i) models_[i]->SetTable(tables[i]);
    chart_->SetReport(report_);
    btnYazdir_->setEnabled(true);
    btnPdf_->setEnabled(true);
}

// shownDay_ stays empty until the first successful Show, so nothing is printed before any day is
// shown. A printer exception becomes an error box instead of leaving the slot.
void TfrmGunSonu::btnYazdirClick(ReportMode mode) {
    if (shownDay_.empty()) return;
    try {
        desk_.printer.PrintDayReport(report_, mode);
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

// The file name offered carries the shown day, for example "GunSonu-2026-12-14.pdf". SaveFileName
// gives no value when the user cancels, and WriteDayReportPdf returns an empty string on success
// or the error text otherwise.
void TfrmGunSonu::btnPdfClick() {
    if (shownDay_.empty()) return;
    const auto file =
        desk_.dialogs.SaveFileName("PDF kaydet", "GunSonu-" + shownDay_ + ".pdf", "PDF dosyası (*.pdf)");
    if (!file) return;
    const std::string error = WriteDayReportPdf(report_, desk_.settings.ProgramFolder(), *file);
    if (!error.empty()) {
        desk_.dialogs.Error("PDF kaydedilemedi: " + error);
        return;
    }
    lblDurum_->setText(QStringLiteral("PDF kaydedildi: ") + Q(*file));
}

}  // namespace od
