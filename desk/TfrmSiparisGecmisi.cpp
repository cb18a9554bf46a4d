/*
 * Provides the order history search window: a grid of criteria fields over a results table backed
 * by OrderHistoryModel, with a status line and a close button. Pressing ARA turns the fields into
 * an OrderQuery and checks it. It then hands SearchOrders to the BackgroundTask; the completion
 * callback re-enables the button, fills the model and writes the count or the failure to the
 * status line. Double-clicking a row opens that order in TfrmOnlineSiparisDetayi, read-only when
 * ReadOnlyReason gives a reason, and repeats the same search once the window closes.
 */
#include "desk/TfrmSiparisGecmisi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desk/OrderHistoryModel.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "integration/OrderModel.h"
#include "integration/StaffWords.h"
#include "ui/DeskLook.h"

namespace od {

namespace {

// Bold caption used for every criteria label; it is parented to the window, so Qt deletes it with
// the window.
QLabel* Caption(QWidget* parent, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setStyleSheet("font-weight: bold; color: #33434d;");
    return l;
}

// The picked day as a TDateTime built from its year, month and day only; Query uses it for both
// ends of the range.
TDateTime DayOf(const QDate& d) {
    return EncodeDateTime(d.year(), d.month(), d.day());
}

// Uses the desk's clock when one is set, otherwise one function-local SystemClock shared by every
// call; BuildWindow and OpenOrder both read the time through here.
TDateTime Now(const DeskWindows& desk) {
    static const SystemClock system;
    return LocalNow(desk.clock ? *desk.clock : static_cast<const IClock&>(system));
}

}  // namespace

// task_ is built on desk.actions, which runs the searches. BuildWindow must run here because Query
// and every handler dereference the widget pointers it sets.
TfrmSiparisGecmisi::TfrmSiparisGecmisi(const DeskWindows& desk, QWidget* parent)
    : QDialog(parent), desk_(desk), task_(std::make_unique<BackgroundTask>(desk.actions)) {
    BuildWindow();
}

TfrmSiparisGecmisi::~TfrmSiparisGecmisi() = default;

void TfrmSiparisGecmisi::BuildWindow() {
    setObjectName("frmSiparisGecmisi");
    setWindowTitle(QString::fromUtf8("Sipariş Geçmişi"));
    // The preferred size is fitted to the smallest screen.
    resize(look::FitSmallestScreen(QSize(1200, 660)));
    setStyleSheet(
        "QLineEdit, QComboBox, QDateEdit { font-size: 15px; min-height: 30px; padding: 0 6px; }"
        " QLabel, QCheckBox { font-size: 14px; } QTableView { font-size: 14px; }"
        " QHeaderView::section { font-weight: bold; font-size: 14px; padding: 6px; background: #e4eaee;"
        " border: none; border-right: 1px solid #c8d0d5; }");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto* criteria = new QGridLayout;
    edtTelefon_ = new QLineEdit(this);
    edtTelefon_->setObjectName("edtTelefon");
    edtTelefon_->setPlaceholderText(QString::fromUtf8("0555 111 22 33"));
    edtAdSoyad_ = new QLineEdit(this);
    edtAdSoyad_->setObjectName("edtAdSoyad");
    edtAdSoyad_->setPlaceholderText(QString::fromUtf8("adın bir kısmı yeter"));
    edtSiparisNo_ = new QLineEdit(this);
    edtSiparisNo_->setObjectName("edtSiparisNo");
    cbxPlatform_ = new QComboBox(this);
    cbxPlatform_->setObjectName("cbxPlatform");
    // Each item's data is what Query reads, not the row index. -1 means no platform filter; the
    // other values are passed on as the platform type.
    cbxPlatform_->addItem(QString::fromUtf8("Tümü"), -1);
    cbxPlatform_->addItem("Getir Yemek", 4);
    cbxPlatform_->addItem("Trendyol Yemek", 5);
    cbxPlatform_->addItem("Yemeksepeti", 0);
    cbxDurum_ = new QComboBox(this);
    cbxDurum_->setObjectName("cbxDurum");
    cbxDurum_->addItem(QString::fromUtf8("Tümü"), -1);
    // One item per state from 0 to 4, named by SiparisDurumuText. The data is the state number
    // that Query passes on.
    for (int s = 0; s <= 4; ++s)
        cbxDurum_->addItem(look::Q(std::string(SiparisDurumuText(static_cast<TSiparisDurumu>(s)))), s);
    chkTarih_ = new QCheckBox(QString::fromUtf8("Tarih Aralığı"), this);
    chkTarih_->setObjectName("chkTarih");
    // Today comes from the desk clock, so the default range runs from seven days before today to
    // today.
    const DateTimeParts now = DecodeDateTime(Now(desk_));
    const QDate today(now.year, now.month, now.day);
    auto dateEdit = [this](const char* name, const QDate& day) {
        auto* d = new QDateEdit(day, this);
        d->setObjectName(name);
        d->setDisplayFormat("dd.MM.yyyy");
        d->setCalendarPopup(true);
        // The date edits start disabled. Query ignores them unless chkTarih_ is checked, whatever
        // their enabled state.
        d->setEnabled(false);
        return d;
    };
    dtBaslangic_ = dateEdit("dtBaslangic", today.addDays(-7));
    dtBitis_ = dateEdit("dtBitis", today);
    // Ticking the box only enables the two date edits; reading them is decided in Query.
    connect(chkTarih_, &QCheckBox::toggled, this, [this](bool on) {
        dtBaslangic_->setEnabled(on);
        dtBitis_->setEnabled(on);
    });
    btnAra_ = new QPushButton("ARA", this);
    btnAra_->setObjectName("btnAra");
    btnAra_->setStyleSheet(look::BigButtonStyle(look::kHeader));
    btnAra_->setMinimumSize(150, 72);
    btnAra_->setDefault(true);  // Enter in any field searches

    criteria->addWidget(Caption(this, "Telefon"), 0, 0);
    criteria->addWidget(edtTelefon_, 0, 1);
    criteria->addWidget(Caption(this, "Müşteri Adı"), 0, 2);
    criteria->addWidget(edtAdSoyad_, 0, 3);
    criteria->addWidget(Caption(this, "Sipariş No"), 0, 4);
    criteria->addWidget(edtSiparisNo_, 0, 5);
    criteria->addWidget(Caption(this, "Platform"), 1, 0);
    criteria->addWidget(cbxPlatform_, 1, 1);
    criteria->addWidget(Caption(this, "Durum"), 1, 2);
    criteria->addWidget(cbxDurum_, 1, 3);
    auto* days = new QHBoxLayout;
    days->addWidget(dtBaslangic_, 1);
    days->addWidget(new QLabel("-", this));
    days->addWidget(dtBitis_, 1);
    criteria->addWidget(chkTarih_, 1, 4);
    criteria->addLayout(days, 1, 5);
    // The search button spans both criteria rows in the last column.
    criteria->addWidget(btnAra_, 0, 6, 2, 1);
    // Only the three input columns stretch, so the captions keep their natural width.
    criteria->setColumnStretch(1, 1);
    criteria->setColumnStretch(3, 1);
    criteria->setColumnStretch(5, 1);
    outer->addLayout(criteria);

    model_ = new OrderHistoryModel(this);
    grdSonuc_ = new QTableView(this);
    grdSonuc_->setObjectName("grdSonuc");
    grdSonuc_->setModel(model_);
    // The grid is read-only, with one whole row selected at a time; OpenOrder works from the row
    // index.
    grdSonuc_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSonuc_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSonuc_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSonuc_->verticalHeader()->hide();
    grdSonuc_->verticalHeader()->setDefaultSectionSize(31);
    // The customer column takes whatever width the fixed columns leave.
    grdSonuc_->horizontalHeader()->setSectionResizeMode(OrderHistoryModel::kCustomer, QHeaderView::Stretch);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kBadge, 34);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kDate, 140);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kPlatform, 110);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kNo, 120);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kPhone, 150);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kState, 130);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kTotal, 90);
    grdSonuc_->setColumnWidth(OrderHistoryModel::kCourier, 130);
    outer->addWidget(grdSonuc_, 1);

    auto* bottom = new QHBoxLayout;
    lblSonuc_ = new QLabel(this);
    lblSonuc_->setObjectName("lblSonuc");
    // Plain text, so failure wording from StaffWords is never read as markup.
    lblSonuc_->setTextFormat(Qt::PlainText);
    lblSonuc_->setWordWrap(true);
    // The ignored horizontal policy lets a long message wrap instead of widening the window.
    lblSonuc_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblSonuc_->setText(
        QString::fromUtf8("Telefon, ad, sipariş no, platform, durum ya da tarih aralığı girip "
                          "ARA'ya basın; açmak için siparişe çift tıklayın."));
    btnKapat_ = new QPushButton("KAPAT", this);
    btnKapat_->setObjectName("btnKapat");
    // Without autoDefault, Enter keeps going to ARA rather than KAPAT.
    btnKapat_->setAutoDefault(false);
    btnKapat_->setStyleSheet(look::BigButtonStyle("#5b6b75"));
    btnKapat_->setMinimumSize(150, 56);
    bottom->addWidget(lblSonuc_, 1);
    bottom->addWidget(btnKapat_);
    outer->addLayout(bottom);

    connect(btnAra_, &QPushButton::clicked, this, &TfrmSiparisGecmisi::btnAraClick);
    connect(btnKapat_, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdSonuc_, &QTableView::doubleClicked, this, &TfrmSiparisGecmisi::grdSonucDblClick);
}

// Empty text fields go through as empty strings. A combo data value of -1 leaves that field as
// OrderQuery constructs it. The days are set only when the box is checked. Example: with only
// "Trendyol Yemek" picked, just platformType is set, to 5.
OrderQuery TfrmSiparisGecmisi::Query() const {
    OrderQuery q;
    q.phone = look::S(edtTelefon_->text());
    q.name = look::S(edtAdSoyad_->text());
    q.orderNo = look::S(edtSiparisNo_->text());
    if (const int p = cbxPlatform_->currentData().toInt(); p >= 0) q.platformType = p;
    if (const int s = cbxDurum_->currentData().toInt(); s >= 0) q.state = s;
    if (chkTarih_->isChecked()) {
        q.fromDay = DayOf(dtBaslangic_->date());
        q.toDay = DayOf(dtBitis_->date());
    }
    return q;
}

// A non-error message clears the style sheet, so a red error does not stay red on the next
// message.
void TfrmSiparisGecmisi::ShowStatus(const QString& text, bool error) {
    lblSonuc_->setText(text);
    lblSonuc_->setStyleSheet(error ? "color: #b71c1c; font-weight: bold;" : "");
}

void TfrmSiparisGecmisi::btnAraClick() {
    const OrderQuery q = Query();
    // A query with no criterion is refused before any search starts.
    if (q.Empty()) {
        ShowStatus(QString::fromUtf8(
                       "Aramak için telefon, ad, sipariş no, platform, durum ya da tarih aralığı girin."),
                   true);
        return;
    }
    // Both days exist only when the box is checked. An end day before the start day is refused;
    // the same day on both ends is allowed.
    if (q.fromDay && q.toDay && *q.toDay < *q.fromDay) {
        ShowStatus(QString::fromUtf8("Tarih aralığının sonu başından önce olamaz."), true);
        return;
    }
    // Start runs the first lambda on the worker with its connection and the second back on the
    // window with the rows or a failure text. q.limit is captured so the callback can tell a full
    // page from a complete answer.
    const bool started = task_->Start<std::vector<OrderHistoryRow>>(
        [q](WorkerServices& w) { return SearchOrders(w.connection, q); },
        [this, limit = q.limit](std::vector<OrderHistoryRow> rows, std::string failure) {
            // The button is re-enabled on every outcome, before any early return.
            btnAra_->setEnabled(true);
            if (!failure.empty()) {
                ShowStatus(QString::fromUtf8("Arama yapılamadı: ") + look::Q(StaffWords(failure)), true);
                return;
            }
            // The count is taken before the rows are moved into the model. For example, with a
            // limit of 100, exactly 100 rows reads as "En yeni 100 sipariş" rather than "100
            // sipariş bulundu".
            const auto count = static_cast<int>(rows.size());
            model_->SetRows(std::move(rows));
            if (count == 0)
                ShowStatus(QString::fromUtf8("Aranan ölçütlere uyan sipariş bulunamadı."));
            else if (count >= limit)
                ShowStatus(
                    QString::fromUtf8("En yeni %1 sipariş gösteriliyor; daha eskiler için aramayı daraltın.")
                        .arg(count));
            else
                ShowStatus(QString::fromUtf8("%1 sipariş bulundu.").arg(count));
        });
    if (!started) return;  // the search before is still running
    // An inline worker has already answered; a threaded one answers later.
    if (task_->Busy()) {
        btnAra_->setEnabled(false);
        ShowStatus(QString::fromUtf8("Aranıyor..."));
    }
}

void TfrmSiparisGecmisi::grdSonucDblClick(const QModelIndex& index) {
    // A double-click that hits no row gives an invalid index and is ignored.
    if (index.isValid()) OpenOrder(index.row());
}

// Rows outside the model are ignored. The row is copied before the modal window opens. An
// exception from building or running the order window is shown as an error and skips the refresh.
void TfrmSiparisGecmisi::OpenOrder(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const OrderHistoryRow order = model_->Row(row);
    try {
        TfrmOnlineSiparisDetayi detail(desk_, order.id, order.orderId, false, this);
        // A non-empty reason from the order's state, its last change and the current time opens
        // the window read-only with that text.
        if (const std::string why = ReadOnlyReason(order.state, order.changed, Now(desk_)); !why.empty())
            detail.ShowReadOnly(why);
        detail.exec();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
        return;
    }
    // The refresh goes through btnAraClick, so it re-reads the fields as they stand now. If a
    // search is still running, Start refuses and nothing changes.
    btnAraClick();  // the order may have moved on while it was open
}

}  // namespace od
