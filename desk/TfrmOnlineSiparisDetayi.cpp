/*
 * Shows one online order in a dialog and sends its state changes to the platform. The constructor
 * builds an OrderDetail, lays out and fills the widgets, shows any platform cancellation already
 * known, and listens for new cancellations of this order. Each state button asks OrderDetail to
 * prepare a request, and SendStateChange runs it on the action worker. While an answer is awaited,
 * SetWorking disables the buttons and the dialog cannot be closed. After kGiveUpAfterMs a VAZGEÇ
 * button may be shown: it sets the shared giveUp_ flag and records the send number, so a late
 * answer is handled quietly. With AIsOtomatik, a one-second single-shot timer prints the kitchen
 * groups and closes the dialog.
 */
#include "desk/TfrmOnlineSiparisDetayi.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "integration/StaffWords.h"
#include "lookup/TfrmKuryeTanimlari.h"
#include "ui/DeskLook.h"

namespace od {
namespace {

// Runs a window's platform work on the action worker, its exchanges ended once `giveUp` is set.
template <class F>
void WithGiveUp(WorkerServices& w, const IHttpTransport::GiveUp& giveUp, F&& work) {
    // The flag is set on the worker's client factory before the work starts. Clear's destructor
    // resets it to nullptr even when the work throws, so a later job on the same worker does not
    // see this window's flag.
    w.clients.SetGiveUp(giveUp);
    struct Clear {
        IPlatformClientFactory& clients;
        ~Clear() { clients.SetGiveUp(nullptr); }
    } clear{w.clients};
    work();
}

// All header fields are read-only line edits of one height, each with its own object name.
QLineEdit* ReadOnlyField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMinimumHeight(34);
    return e;
}

// The text is read as UTF-8, so Turkish literals show correctly.
QLabel* Caption(QWidget* parent, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setStyleSheet("font-weight: bold; color: #33434d;");
    return l;
}

}  // namespace

TfrmOnlineSiparisDetayi::TfrmOnlineSiparisDetayi(const DeskWindows& desk, const std::string& ASiparisID,
                                                 const std::string& ASiparisOrderId, bool AIsOtomatik,
                                                 QWidget* parent)
    : QDialog(parent), desk_(desk) {
    detail_ = std::make_unique<OrderDetail>(desk_.Detail(), ASiparisID, ASiparisOrderId);
    BuildWindow();
    FillFields();
    // std::atoi gives 0 for an id that is not a number, and that 0 is then used to look up and
    // match cancellations.
    const int siparisId = std::atoi(ASiparisID.c_str());
    // A cancellation the board already applied to this order is shown as soon as the window opens.
    if (const AppliedCancellation* c = desk_.board.PlatformCancellation(siparisId))
        ShowPlatformCancelled(c->reason);
    // The listener acts only while the window still exists, only for this order's id and only when
    // c.changed is false. Guarded turns an exception into an error box instead of letting it reach
    // the board.
    QPointer<TfrmOnlineSiparisDetayi> self = this;
    cancelListener_ = desk_.board.ListenForCancellations([self, siparisId](const AppliedCancellation& c) {
        if (self && c.siparisId == siparisId && !c.changed)
            self->Guarded([&] { self->ShowPlatformCancelled(c.reason); });
    });
    tmrOtomatik_ = new QTimer(this);
    tmrOtomatik_->setObjectName("tmrOtomatik");
    tmrOtomatik_->setSingleShot(true);
    tmrOtomatik_->setInterval(1000);
    connect(tmrOtomatik_, &QTimer::timeout, this, &TfrmOnlineSiparisDetayi::tmrOtomatikTimer);
    // Only an automatic opening starts the timer; a staff-opened window never prints or closes by
    // itself.
    if (AIsOtomatik) tmrOtomatik_->start();
}

TfrmOnlineSiparisDetayi::~TfrmOnlineSiparisDetayi() {
    // Ending the subscription here keeps the board from calling into a destroyed window.
    desk_.board.StopListening(cancelListener_);
}

void TfrmOnlineSiparisDetayi::ShowPlatformCancelled(const std::string& reason) {
    // The detail is updated first, so ShowOrderState and the notice read the cancelled state.
    detail_->PlatformCancelled(reason);
    ShowOrderState(detail_->FSiparisDurumu);
    lblPlatformIptal_->setText(look::Q(detail_->PlatformCancelNotice()));
    lblPlatformIptal_->show();
}

void TfrmOnlineSiparisDetayi::ShowReadOnly(const std::string& why) {
    // readOnly_ also keeps SetWorking from enabling the state buttons again, and every state click
    // handler returns early on it.
    readOnly_ = true;
    for (auto* b : {btnHazir_, btnYol_, btnTeslim_, btnIptal_, btnAktar_}) b->setEnabled(false);
    if (auto* column = findChild<QWidget*>("pnlButtons")) column->hide();
    pnlCancel_->hide();
    lblSaltOkunur_->setText(look::Q(why));
    lblSaltOkunur_->show();
}

void TfrmOnlineSiparisDetayi::ShowOrderForAutoPrint(const DeskWindows& desk, int SiparisID,
                                                    const std::string& OrderId, QWidget* parent) {
    // A modal window on the stack: exec returns once tmrOtomatikTimer has printed and called
    // accept, and the window is destroyed when the function returns.
    TfrmOnlineSiparisDetayi window(desk, std::to_string(SiparisID), OrderId, true, parent);
    window.exec();
}

void TfrmOnlineSiparisDetayi::BuildWindow() {
    setObjectName("frmOnlineSiparisDetayi");
    setWindowTitle("Sipariş Detayları");
    resize(984, 661);
    setStyleSheet(
        "QLineEdit, QPlainTextEdit { font-size: 15px; background: #f7f9fa; border: 1px solid #c8d0d5;"
        " border-radius: 4px; padding: 2px 6px; }"
        " QLabel { font-size: 14px; }"
        " QTableWidget { font-size: 15px; } QHeaderView::section { font-weight: bold; font-size: 14px;"
        " padding: 6px; background: #e4eaee; border: none; border-right: 1px solid #c8d0d5; }");

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    // Header: badge and the order's fields.
    auto* header = new QWidget(this);
    header->setObjectName("pnlHeader");
    // Tall enough for a whole address of four lines; a longer one scrolls.
    header->setFixedHeight(236);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    sImage1_ = new QLabel(header);
    sImage1_->setObjectName("sImage1");
    sImage1_->setFixedSize(72, 72);
    // The badge spans rows 0 to 2, to the left of the first three rows of fields.
    grid->addWidget(sImage1_, 0, 0, 3, 1, Qt::AlignTop);
    edtAdSoyad_ = ReadOnlyField(header, "edtAdSoyad");
    edtTelefon_ = ReadOnlyField(header, "edtTelefon");
    edtDurum_ = ReadOnlyField(header, "edtDurum");
    edtOdemeSekli_ = ReadOnlyField(header, "edtOdemeSekli");
    edtKuryeAdi_ = ReadOnlyField(header, "edtKuryeAdi");
    edtTarih_ = ReadOnlyField(header, "edtTarih");
    edtAdres_ = new QPlainTextEdit(header);
    edtAdres_->setObjectName("edtAdres");
    edtAdres_->setReadOnly(true);
    edtAdres_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edtAdres_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edtAciklama_ = new QPlainTextEdit(header);
    edtAciklama_->setObjectName("edtAciklama");
    edtAciklama_->setReadOnly(true);
    grid->addWidget(Caption(header, "Müşteri Adı"), 0, 1);
    grid->addWidget(edtAdSoyad_, 0, 2);
    grid->addWidget(Caption(header, "Telefon"), 0, 3);
    grid->addWidget(edtTelefon_, 0, 4);
    grid->addWidget(Caption(header, "Durumu"), 1, 1);
    grid->addWidget(edtDurum_, 1, 2);
    grid->addWidget(Caption(header, "Ödeme Şekli"), 1, 3);
    grid->addWidget(edtOdemeSekli_, 1, 4);
    grid->addWidget(Caption(header, "Kurye Adı "), 2, 1);
    grid->addWidget(edtKuryeAdi_, 2, 2);
    grid->addWidget(Caption(header, "Sipariş Tarihi"), 2, 3);
    grid->addWidget(edtTarih_, 2, 4);
    grid->addWidget(Caption(header, "Müşteri Adresi"), 3, 1, Qt::AlignTop);
    grid->addWidget(edtAdres_, 3, 2);
    grid->addWidget(Caption(header, "Açıklama"), 3, 3, Qt::AlignTop);
    grid->addWidget(edtAciklama_, 3, 4);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);
    QFont bold = edtDurum_->font();
    bold.setBold(true);
    edtDurum_->setFont(bold);
    edtDurum_->setAlignment(Qt::AlignCenter);
    left->addWidget(header);

    lblHata_ = new QLabel(this);
    lblHata_->setObjectName("lblHata");
    lblHata_->setWordWrap(true);
    lblHata_->setTextFormat(Qt::PlainText);
    // An Ignored horizontal policy makes a long message wrap inside the space given, instead of
    // asking for more width.
    lblHata_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // wraps, never widens the window
    lblHata_->setStyleSheet(
        "background: #fdecea; color: #b71c1c; border: 2px solid #d01010; border-radius: 4px;"
        " font-size: 15px; font-weight: bold; padding: 6px 10px;");
    lblHata_->hide();
    left->addWidget(lblHata_);

    lblPlatformIptal_ = new QLabel(this);
    lblPlatformIptal_->setObjectName("lblPlatformIptal");
    lblPlatformIptal_->setWordWrap(true);
    lblPlatformIptal_->setTextFormat(Qt::PlainText);
    lblPlatformIptal_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblPlatformIptal_->setStyleSheet(
        "background: #4a148c; color: white; border-radius: 4px; font-size: 16px; font-weight: bold;"
        " padding: 8px 10px;");
    lblPlatformIptal_->hide();
    left->addWidget(lblPlatformIptal_);

    lblSaltOkunur_ = new QLabel(this);
    lblSaltOkunur_->setObjectName("lblSaltOkunur");
    lblSaltOkunur_->setWordWrap(true);
    lblSaltOkunur_->setTextFormat(Qt::PlainText);
    lblSaltOkunur_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblSaltOkunur_->setStyleSheet(
        "background: #e4eaee; color: #33434d; border-left: 6px solid #3D596D; border-radius: 4px;"
        " font-size: 15px; font-weight: bold; padding: 8px 10px;");
    lblSaltOkunur_->hide();
    left->addWidget(lblSaltOkunur_);

    // Lines.
    grdSiparis_ = new QTableWidget(0, 7, this);
    grdSiparis_->setObjectName("grdSiparis");
    grdSiparis_->setHorizontalHeaderLabels({"No", "Ürün Adı", "Miktar", "Porsiyon", "Fiyat", "Tutar", ""});
    grdSiparis_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSiparis_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSiparis_->verticalHeader()->hide();
    grdSiparis_->verticalHeader()->setDefaultSectionSize(45);
    grdSiparis_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdSiparis_->setColumnWidth(0, 50);
    grdSiparis_->setColumnWidth(2, 80);
    grdSiparis_->setColumnWidth(3, 90);
    grdSiparis_->setColumnWidth(4, 100);
    grdSiparis_->setColumnWidth(5, 100);
    // Column 6 is hidden and holds the product id, set by FillFields.
    grdSiparis_->setColumnHidden(6, true);  // product id
    left->addWidget(grdSiparis_, 1);

    // Total bar.
    auto* total = new QHBoxLayout;
    chkServinek_ = new QCheckBox("Uygulamaya Aktarıldı", this);
    chkServinek_->setObjectName("chkServinek");
    // With no mouse events and no focus, the checkbox cannot be toggled; only FillFields sets it,
    // from HandedOver.
    chkServinek_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkServinek_->setFocusPolicy(Qt::NoFocus);
    chkServinek_->setStyleSheet("font-size: 15px;");
    edtTutar_ = ReadOnlyField(this, "edtTutar");
    edtTutar_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtTutar_->setFixedWidth(160);
    edtTutar_->setStyleSheet("font-size: 18px; font-weight: bold;");
    auto* tutarCaption = Caption(this, "Sipariş Tutarı");
    tutarCaption->setStyleSheet("font-size: 16px; font-weight: bold;");
    lblIndirimler_ = new QLabel(this);
    lblIndirimler_->setObjectName("lblIndirimler");
    lblIndirimler_->setTextFormat(Qt::PlainText);
    lblIndirimler_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblIndirimler_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // never widens the window
    lblIndirimler_->setStyleSheet("font-size: 14px;");
    total->addWidget(chkServinek_);
    total->addWidget(lblIndirimler_, 1);
    total->addWidget(tutarCaption);
    total->addWidget(edtTutar_);
    left->addLayout(total);

    // Bottom bar: print buttons, order number, close.
    bottomBar_ = new QWidget(this);
    bottomBar_->setObjectName("pnlBottom");
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(0, 0, 0, 0);
    // autoDefault false keeps Enter from pressing a focused button in the dialog. The vertical
    // Expanding policy lets the heights set in resizeEvent take effect.
    auto bigButton = [this](const char* name, const char* caption, const QString& colour) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setStyleSheet(look::BigButtonStyle(colour));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        return b;
    };
    btnYazdir_ = bigButton("btnYazdir", "YAZDIR", "#3D596D");
    btnMutfak_ = bigButton("btnMutfak", "MUTFAK (GRUP) YAZDIR", "#3D596D");
    btnClose_ = bigButton("btnClose", "KAPAT", "#5b6b75");
    btnYazdir_->setMinimumWidth(150);
    btnClose_->setMinimumWidth(150);
    lblSiparisNo_ = new QLabel(this);
    lblSiparisNo_->setObjectName("lblSiparisNo");
    lblSiparisNo_->setStyleSheet("font-size: 16px; font-weight: bold; color: #33434d;");
    lblSiparisNo_->setAlignment(Qt::AlignCenter);
    bottom->addWidget(btnYazdir_);
    bottom->addWidget(btnMutfak_);
    btnVazgec_ = bigButton("btnVazgec", "VAZGEÇ", "#b71c1c");
    btnVazgec_->setMinimumWidth(150);
    btnVazgec_->setToolTip(QString::fromUtf8("Platformun yanıtını beklemeden bırak"));
    // Hidden until tmrVazgecTimer shows it while an answer is still awaited.
    btnVazgec_->hide();
    bottom->addWidget(lblSiparisNo_, 1);
    bottom->addWidget(btnVazgec_);
    bottom->addWidget(btnClose_);
    left->addWidget(bottomBar_);

    // Puts a QMenu with one "Yazdırma Dizaynı" action under the button and pops it up at the
    // right-click point. The code below finds this menu again with findChild<QMenu*>.
    auto designerMenu = [this](QPushButton* button, const char* name,
                               void (TfrmOnlineSiparisDetayi::*slot)()) {
        auto* menu = new QMenu(button);
        auto* item = menu->addAction("Yazdırma Dizaynı");
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, slot);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [button, menu](const QPoint& p) { menu->popup(button->mapToGlobal(p)); });
    };
    designerMenu(btnYazdir_, "D1", &TfrmOnlineSiparisDetayi::D1Click);
    designerMenu(btnMutfak_, "MenuItem1", &TfrmOnlineSiparisDetayi::MenuItem1Click);
    // The preview comes first on the print button's menu: it is what most users look for.
    auto* yazdirMenu = btnYazdir_->findChild<QMenu*>();
    auto* preview = new QAction(QStringLiteral("Önizleme"), yazdirMenu);
    preview->setObjectName("mnuOnizleme");
    connect(preview, &QAction::triggered, this, &TfrmOnlineSiparisDetayi::mnuOnizlemeClick);
    // Inserting before the first action puts "Önizleme" above the designer item.
    yazdirMenu->insertAction(yazdirMenu->actions().front(), preview);
    // "MUTFAK (GRUP) YAZDIR" again goes only where a ticket did not print; this sends all.
    auto* reprintAll = btnMutfak_->findChild<QMenu*>()->addAction(QStringLiteral("Tümünü Yeniden Yazdır"));
    reprintAll->setObjectName("mnuTumunuYazdir");
    connect(reprintAll, &QAction::triggered, this, &TfrmOnlineSiparisDetayi::mnuTumunuYazdirClick);
    // A cancellation ticket that failed stays marked until it is printed from here.
    auto* cancelTickets = btnMutfak_->findChild<QMenu*>()->addAction(QStringLiteral("İptal Fişini Yazdır"));
    cancelTickets->setObjectName("mnuIptalFisi");
    connect(cancelTickets, &QAction::triggered, this, &TfrmOnlineSiparisDetayi::mnuIptalFisiClick);

    // State buttons.
    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName("pnlButtons");
    pnlButtons->setFixedWidth(190);
    auto* column = new QVBoxLayout(pnlButtons);
    column->setContentsMargins(0, 0, 0, 0);
    btnHazir_ = bigButton("btnHazir", "HAZIRLANIYOR", "#e07000");
    btnYol_ = bigButton("btnYol", "HAZIRLANDI\n\nYOLA ÇIKTI", "#7000d8");
    btnTeslim_ = bigButton("btnTeslim", "TESLİM EDİLDİ", "#356d6d");
    btnIptal_ = bigButton("btnIptal", "İPTAL EDİLDİ", "#d01010");
    btnAktar_ = bigButton("btnAktar", "SERVINEK'E\nAKTAR", "#1f6fb2");
    for (auto* b : {btnHazir_, btnYol_, btnTeslim_, btnIptal_, btnAktar_}) column->addWidget(b);
    column->addStretch(1);
    outer->addWidget(pnlButtons);
    designerMenu(btnTeslim_, "MenuItem2", &TfrmOnlineSiparisDetayi::MenuItem2Click);
    // The Teslim button's only menu item is renamed. It runs MenuItem2Click, which marks the
    // delivery as a close.
    btnTeslim_->findChild<QMenu*>()->actions().front()->setText("Siparişi Kapat");

    connect(btnHazir_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnHazirClick);
    connect(btnYol_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnYolClick);
    connect(btnTeslim_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnTeslimClick);
    connect(btnIptal_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnIptalClick);
    connect(btnAktar_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnAktarClick);
    connect(btnClose_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnCloseClick);
    connect(btnVazgec_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnVazgecClick);
    tmrVazgec_ = new QTimer(this);
    tmrVazgec_->setObjectName("tmrVazgec");
    tmrVazgec_->setSingleShot(true);
    // Single-shot: started by SetWorking when a send begins and stopped when it ends, so VAZGEÇ is
    // offered at most once per send.
    tmrVazgec_->setInterval(kGiveUpAfterMs);
    connect(tmrVazgec_, &QTimer::timeout, this, &TfrmOnlineSiparisDetayi::tmrVazgecTimer);
    connect(btnYazdir_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnYazdirClick);
    connect(btnMutfak_, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::btnMutfakClick);

    // Cancel panel, over everything while shown.
    pnlCancel_ = new QFrame(this);
    pnlCancel_->setObjectName("pnlCancel");
    pnlCancel_->setStyleSheet(
        "#pnlCancel { background: white; border: 3px solid #d01010; border-radius: 8px; }");
    // The panel is not in a layout; it floats over the other widgets, and ShowCancelReasons and
    // resizeEvent place it with move.
    pnlCancel_->setFixedSize(620, 400);
    auto* cancel = new QVBoxLayout(pnlCancel_);
    grdCancel_ = new QTableWidget(0, 3, pnlCancel_);
    grdCancel_->setObjectName("grdCancel");
    grdCancel_->setHorizontalHeaderLabels({"No", "İPTAL NEDENLERİ", ""});
    grdCancel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCancel_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCancel_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCancel_->verticalHeader()->hide();
    grdCancel_->verticalHeader()->setDefaultSectionSize(40);
    grdCancel_->setColumnWidth(0, 50);
    grdCancel_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The hidden column holds each reason's id, which sBitBtn2Click sends with the cancellation.
    grdCancel_->setColumnHidden(2, true);  // reason id
    cancel->addWidget(grdCancel_, 1);
    auto* cancelButtons = new QHBoxLayout;
    auto* sBitBtn2 = new QPushButton("TAMAM - SİPARİŞİ İPTAL ET", pnlCancel_);
    sBitBtn2->setObjectName("sBitBtn2");
    sBitBtn2->setStyleSheet(look::BigButtonStyle("#d01010"));
    sBitBtn2->setMinimumHeight(56);
    auto* sBitBtn1 = new QPushButton("VAZGEÇ", pnlCancel_);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn1->setStyleSheet(look::BigButtonStyle("#5b6b75"));
    sBitBtn1->setMinimumHeight(56);
    cancelButtons->addWidget(sBitBtn2, 2);
    cancelButtons->addWidget(sBitBtn1, 1);
    cancel->addLayout(cancelButtons);
    connect(sBitBtn2, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::sBitBtn2Click);
    connect(sBitBtn1, &QPushButton::clicked, this, &TfrmOnlineSiparisDetayi::sBitBtn1Click);
    pnlCancel_->hide();
}

void TfrmOnlineSiparisDetayi::FillFields() {
    const OrderDetail& d = *detail_;
    sImage1_->setPixmap(look::PlatformBadge(d.PlatformType, 72));
    edtTarih_->setText(look::Q(d.Tarih));
    edtOdemeSekli_->setText(look::Q(d.OdemeSekli));
    edtAdSoyad_->setText(look::Q(d.AdSoyad));
    edtTelefon_->setText(look::Q(d.Telefon));
    edtAdres_->setPlainText(look::Q(d.Adres));
    edtAciklama_->setPlainText(look::Q(d.Aciklama));
    edtTutar_->setText(look::Q(FormatMoneyTr(d.Tutar)));
    lblSiparisNo_->setText(look::Q(d.SiparisNo));
    edtKuryeAdi_->setText(look::Q(d.KuryeAdiShown()));
    chkServinek_->setChecked(d.HandedOver);
    // Only when something came off: the line sum and each discount, so the total adds up.
    QStringList sums;
    // Shown only when there are discounts. A positive amount is shown after " -"; a zero or
    // negative one is shown after " +" with its sign flipped, for example -5 as "+5". The line sum
    // comes first, so the parts add up to the total.
    if (!d.Sums.discounts.empty()) {
        sums << QString::fromUtf8("Ara Toplam ") + look::Q(FormatMoneyTr(d.Sums.lines));
        for (const OrderDiscount& x : d.Sums.discounts) {
            const bool off = x.amount > Currency();
            sums << look::Q(x.name + (off ? " -" : " +") + FormatMoneyTr(off ? x.amount : -x.amount));
        }
    }
    // Three spaces separate the parts in the label and newlines in the tooltip; the label hides
    // when there are no discounts.
    lblIndirimler_->setText(sums.join(QStringLiteral("   ")));
    lblIndirimler_->setToolTip(sums.join(u'\n'));
    lblIndirimler_->setVisible(!sums.isEmpty());
    ShowOrderState(d.FSiparisDurumu);
    btnYol_->setEnabled(d.YolEnabled);
    if (d.PlatformCourier)
        btnYol_->setToolTip(
            QString::fromUtf8("Platform kuryesi teslim alacak: kurye seçilmeden yola çıktı bildirilir"));

    grdSiparis_->setRowCount(static_cast<int>(d.Lines.size()));
    for (std::size_t i = 0; i < d.Lines.size(); ++i) {
        const OrderDetailLine& l = d.Lines[i];
        const QStringList cells{QString::number(l.no), look::Q(l.name),  look::Q(l.quantity),
                                look::Q(l.portion),    look::Q(l.price), look::Q(l.total),
                                look::Q(l.productId)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 2 to 5 hold the quantity, portion, price and line total, and are
            // right-aligned.
            if (c >= 2 && c <= 5) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdSiparis_->setItem(static_cast<int>(i), c, item);
        }
    }
}

void TfrmOnlineSiparisDetayi::ShowOrderState(int state) {
    // OrderDetail is told first, so Durum holds the right text for a state without a colour.
    detail_->ShowOrderState(state);
    if (!look::HasStateColour(state)) {
        // A state without a colour of its own (5, assigned to a branch): the row's own text.
        edtDurum_->setText(look::Q(detail_->Durum));
        edtDurum_->setStyleSheet("font-weight: bold; font-size: 16px;");
        return;
    }
    edtDurum_->setText(look::Q(std::string(SiparisDurumuText(static_cast<TSiparisDurumu>(state)))));
    edtDurum_->setStyleSheet(QString("background: %1; color: %2; font-weight: bold; font-size: 16px;")
                                 .arg(look::StateBackground(state).name(), look::StateText(state).name()));
}

// Only std::exception is caught; the error box shows its what() text.
void TfrmOnlineSiparisDetayi::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmOnlineSiparisDetayi::ShowLastError() {
    // The window says what went wrong in staff words; the request behind it (address, body)
    // stays in the log file.
    const QString error = look::Q(StaffWords(detail_->LastError()));
    // The text is cut at " Url : " when present, and anything over 300 characters is shortened to
    // 300 plus " …". For example, a 420-character message shows its first 300. Visibility goes by
    // the full error, so an empty error hides the label.
    QString shown = error.left(error.indexOf(" Url : ") >= 0 ? error.indexOf(" Url : ") : error.size());
    if (shown.size() > 300) shown = shown.left(300) + QString::fromUtf8(" …");
    lblHata_->setText(shown);
    lblHata_->setToolTip(shown);
    lblHata_->setVisible(!error.isEmpty());
}

void TfrmOnlineSiparisDetayi::SetWorking(QPushButton* pressed) {
    // The previously pressed button gets its caption back first, so a caption never stays on
    // "İŞLENİYOR..." when another send starts or the work ends.
    if (working_) working_->setText(workingCaption_);
    working_ = pressed;
    const bool idle = pressed == nullptr;
    if (pressed) {
        workingCaption_ = pressed->text();
        pressed->setText(QString::fromUtf8("İŞLENİYOR..."));
    }
    // State buttons come back only when idle and not read-only; btnYol_ then follows YolEnabled
    // instead of being plainly enabled. Close and the cancel panel's buttons follow the idle state
    // alone.
    for (auto* b : {btnHazir_, btnYol_, btnTeslim_, btnIptal_, btnAktar_}) b->setEnabled(idle && !readOnly_);
    btnClose_->setEnabled(idle);
    for (auto* b : pnlCancel_->findChildren<QPushButton*>()) b->setEnabled(idle);
    if (idle && !readOnly_) btnYol_->setEnabled(detail_->YolEnabled);
    // The way out of a platform that does not answer comes after a few seconds; most answers
    // come before it.
    if (idle) {
        tmrVazgec_->stop();
        btnVazgec_->hide();
    } else {
        tmrVazgec_->start();
    }
}

int TfrmOnlineSiparisDetayi::NextWait(bool stateChange) {
    // Each send gets a fresh flag, so giving up on one exchange cannot end the next. The returned
    // number grows by one per send: if send 1 is given up, gaveUpNo_ is 1, and the answer to send
    // 2 is handled normally.
    giveUp_ = std::make_shared<std::atomic<bool>>(false);
    waitingForChange_ = stateChange;
    return ++sendNo_;
}

void TfrmOnlineSiparisDetayi::tmrVazgecTimer() {
    // The button appears only if the answer is still awaited when the timer fires.
    if (Working()) btnVazgec_->show();
}

void TfrmOnlineSiparisDetayi::btnVazgecClick() {
    // Does nothing unless a send is awaited and it has a give-up flag.
    if (!Working() || !giveUp_) return;
    giveUp_->store(true);  // the worker's exchange ends within a second
    gaveUpNo_ = sendNo_;
    // Ends the working state at once, so the user can act or close while the abandoned exchange
    // finishes on the worker.
    SetWorking(nullptr);
    desk_.board.Log("Sipariş " + detail_->ConfirmationId + " : " +
                    (waitingForChange_ ? "durum değişikliği" : "iptal nedenleri") +
                    " platformun yanıtı beklenmeden bırakıldı");
    // The notice depends on what was abandoned: a state change or the fetch of cancel reasons.
    lblHata_->setText(QString::fromUtf8(waitingForChange_ ? kGaveUpNotice : kGaveUpReasonsNotice));
    lblHata_->setToolTip({});
    lblHata_->setVisible(true);
}

void TfrmOnlineSiparisDetayi::SendStateChange(QPushButton* pressed,
                                              const std::optional<StatusRequest>& request,
                                              std::function<void(bool)> after) {
    // No request means OrderDetail refused to prepare one; the reason is in LastError, and nothing
    // is sent.
    if (!request) {
        ShowLastError();
        return;
    }
    SetWorking(pressed);
    // The answer is shared between the worker, which fills it, and the done callback, which reads
    // it.
    auto answer = std::make_shared<StatusAnswer>();
    const int number = NextWait(true);
    QPointer<TfrmOnlineSiparisDetayi> self = this;
    desk_.actions.Post(
        [request = *request, answer, giveUp = giveUp_](WorkerServices& w) {
            WithGiveUp(w, giveUp, [&] { *answer = SendStatus(w.clients, w.settings, request); });
        },
        [self, request = *request, answer, after, number](const std::string& failure) {
            if (!self) return;  // the state is in the order row; the board shows it
            // A worker failure becomes a refusal carrying the failure text, so Apply handles both
            // the same way.
            const StatusAnswer a = failure.empty() ? *answer : StatusAnswer{false, failure};
            bool changed = false;
            // The given-up path does not call SetWorking, because the window is already idle and
            // may be waiting on a newer send. The change is applied anyway; if it took, after gets
            // true. Otherwise the earlier notice is put back over anything Apply left there, and
            // after is not called.
            if (number == self->gaveUpNo_) {
                // Given up: a change the platform took after all was recorded and is shown;
                // otherwise the window keeps saying what it said when the user gave up.
                const QString notice = self->lblHata_->text();
                self->Guarded([&] { changed = self->detail_->Apply(request, a); });
                if (changed) {
                    self->ShowLastError();
                    self->ShowOrderState(self->detail_->FSiparisDurumu);
                    if (after) after(true);
                } else {
                    self->lblHata_->setText(notice);
                }
                return;
            }
            // The normal path ends the working state before applying, so the buttons reflect the
            // new state; after hears whether the change took.
            self->SetWorking(nullptr);
            self->Guarded([&] { changed = self->detail_->Apply(request, a); });
            self->ShowLastError();
            if (changed) self->ShowOrderState(self->detail_->FSiparisDurumu);
            if (after) after(changed);
        });
}

void TfrmOnlineSiparisDetayi::reject() {
    // Esc and the close button stay blocked until the answer comes or the user gives up with
    // VAZGEÇ.
    if (Working()) return;  // the answer is on its way; the window waits for it
    QDialog::reject();
}

void TfrmOnlineSiparisDetayi::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open while an answer is awaited, just as reject does for
    // Esc.
    if (Working()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmOnlineSiparisDetayi::btnHazirClick() {
    if (readOnly_) return;
    Guarded([&] { SendStateChange(btnHazir_, detail_->PrepareHazir()); });
}

void TfrmOnlineSiparisDetayi::btnYolClick() {
    if (readOnly_) return;
    Guarded([&] {
        // A refusal is decided before the courier list opens, so nobody picks a courier for an
        // order that will not move.
        if (detail_->RefusedAsCancelled()) return;  // before the courier list, not after it
        std::string courier;
        // The platform's couriers carry the package: nobody of the restaurant is chosen.
        if (!detail_->PlatformCourier && detail_->CouriersDefined()) {
            // Closing the list is "not now": nothing goes to the platform. Leaving without a
            // courier is the list's first entry.
            TfrmKuryeTanimlari list(desk_.connection, desk_.dialogs, this, /*offerNoCourier=*/true,
                                    desk_.headOffice);
            // Cancelling the list sends nothing; the order stays as it was.
            if (list.exec() != QDialog::Accepted) return;
            courier = list.AktifKuryeAdi;
        }
        // The field is held by a QPointer, because the callback may run after the window has gone.
        // It is written only when the change took, with the platform courier's name or the chosen
        // one.
        QPointer<QLineEdit> field = edtKuryeAdi_;
        const std::string shown = detail_->PlatformCourier ? OrderDetail::kPlatformCourierName : courier;
        SendStateChange(btnYol_, detail_->PrepareYol(courier), [field, shown](bool changed) {
            if (changed && field) field->setText(look::Q(shown));
        });
    });
}

void TfrmOnlineSiparisDetayi::btnTeslimClick() {
    if (readOnly_) return;
    // teslimTag_ is read and reset at once, so only the click that came from the "Siparişi Kapat"
    // item counts as a close.
    const bool viaClose = teslimTag_ == 1;
    teslimTag_ = 0;
    Guarded([&] { SendStateChange(btnTeslim_, detail_->PrepareTeslim(viaClose)); });
}

void TfrmOnlineSiparisDetayi::MenuItem2Click() {
    if (readOnly_) return;
    // Marks this delivery as a close before running the same path as the button.
    teslimTag_ = 1;
    btnTeslimClick();
}

void TfrmOnlineSiparisDetayi::btnIptalClick() {
    if (readOnly_) return;
    // A second press while an answer is awaited is ignored; this handler sets the working state
    // itself, instead of going through SendStateChange.
    if (Working()) return;
    if (detail_->RefusedAsCancelled()) return;
    SetWorking(btnIptal_);
    auto answer = std::make_shared<CancelReasonsAnswer>();
    const int platform = detail_->PlatformType;
    // The platform and ids are copied, so the worker reads no member of the window.
    const std::string subeId = detail_->SubeId, orderId = detail_->SiparisOrderId;
    // false marks this wait as a reasons fetch, so a give-up shows the reasons notice.
    const int number = NextWait(false);
    QPointer<TfrmOnlineSiparisDetayi> self = this;
    desk_.actions.Post(
        [answer, platform, subeId, orderId, giveUp = giveUp_](WorkerServices& w) {
            WithGiveUp(w, giveUp, [&] {
                *answer = FetchCancelReasons(w.clients, w.settings, platform, subeId, orderId);
            });
        },
        [self, answer, number](const std::string& failure) {
            // A given-up fetch is dropped, and the window stays as VAZGEÇ left it.
            if (!self || number == self->gaveUpNo_) return;  // given up: nothing to show
            self->SetWorking(nullptr);
            // A worker failure becomes an answer with no reasons and the failure text.
            if (!failure.empty()) *answer = CancelReasonsAnswer{std::nullopt, failure};
            self->ShowCancelReasons(*answer);
        });
}

void TfrmOnlineSiparisDetayi::ShowCancelReasons(const CancelReasonsAnswer& answer) {
    Guarded([&] {
        const auto reasons = detail_->ApplyCancelReasons(answer);
        ShowLastError();
        // Without reasons, only the error is shown and the panel stays hidden.
        if (!reasons) return;
        grdCancel_->clearSelection();
        grdCancel_->setRowCount(static_cast<int>(reasons->size()));
        for (std::size_t i = 0; i < reasons->size(); ++i) {
            const int row = static_cast<int>(i);
            grdCancel_->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            grdCancel_->setItem(row, 1, new QTableWidgetItem(look::Q((*reasons)[i].Message())));
            grdCancel_->setItem(row, 2, new QTableWidgetItem(look::Q((*reasons)[i].Id())));
        }
        // Clearing the current item leaves no reason chosen; the user must pick one, or
        // sBitBtn2Click asks for it.
        grdCancel_->setCurrentItem(nullptr);
        const int freeHeight = height() - pnlCancel_->height();
        // The panel is centred across the window and a third of the free height down. In a 984×661
        // window with the 620×400 panel, it goes to (182, 87).
        pnlCancel_->move((width() - pnlCancel_->width()) / 2, freeHeight / 3);
        pnlCancel_->raise();
        pnlCancel_->show();
    });
}

void TfrmOnlineSiparisDetayi::sBitBtn2Click() {
    if (readOnly_) return;
    const auto selected = grdCancel_->selectionModel()->selectedRows();
    const int row = selected.isEmpty() ? -1 : selected.front().row();
    // The id comes from the hidden column; no selection or an empty id stops with the
    // choose-a-reason message.
    const std::string id = row < 0 ? std::string() : look::S(grdCancel_->item(row, 2)->text());
    if (id.empty()) {
        desk_.dialogs.Information(OrderDetail::kChooseReason);
        return;
    }
    const std::string text = look::S(grdCancel_->item(row, 1)->text());
    QPointer<TfrmOnlineSiparisDetayi> self = this;
    Guarded([&] {
        // btnIptal_ is the pressed button, so its caption shows the work and comes back
        // afterwards. A cancellation that took closes the window as accepted.
        SendStateChange(btnIptal_, detail_->PrepareCancel(id, text), [self](bool cancelled) {
            if (!self) return;
            // On a refusal the panel goes so the message is seen; "İPTAL EDİLDİ" brings the
            // reasons back.
            self->pnlCancel_->hide();
            if (cancelled) self->accept();
        });
    });
}

void TfrmOnlineSiparisDetayi::sBitBtn1Click() {
    // Only hides the panel; the reasons stay in the grid until the next fetch refills it.
    pnlCancel_->hide();
}

void TfrmOnlineSiparisDetayi::btnAktarClick() {
    if (readOnly_) return;
    Guarded([&] {
        // A successful hand-over closes the window as accepted; a failed one shows why.
        if (detail_->HandOver()) {
            accept();
            return;
        }
        ShowLastError();
    });
}

void TfrmOnlineSiparisDetayi::btnCloseClick() {
    // Goes through reject, so closing is refused while an answer is awaited.
    reject();
}

void TfrmOnlineSiparisDetayi::btnYazdirClick() {
    // Printing and designer actions run on this thread, and their exceptions become error boxes.
    Guarded([&] { detail_->PrintOrder(); });
}

void TfrmOnlineSiparisDetayi::mnuOnizlemeClick() {
    Guarded([&] { detail_->PreviewOrder(); });
}

void TfrmOnlineSiparisDetayi::D1Click() {
    Guarded([&] { detail_->OpenDesigner(TicketTemplate::Order); });
}

void TfrmOnlineSiparisDetayi::btnMutfakClick() {
    Guarded([&] { detail_->PrintKitchenGroups(); });
}

void TfrmOnlineSiparisDetayi::MenuItem1Click() {
    Guarded([&] { detail_->OpenDesigner(TicketTemplate::KitchenGroups); });
}

void TfrmOnlineSiparisDetayi::mnuTumunuYazdirClick() {
    Guarded([&] { detail_->ReprintAllKitchenGroups(); });
}

void TfrmOnlineSiparisDetayi::mnuIptalFisiClick() {
    Guarded([&] { detail_->PrintOwedCancelTickets(); });
}

void TfrmOnlineSiparisDetayi::tmrOtomatikTimer() {
    tmrOtomatik_->stop();
    // Unattended: a failure is logged and marked on the board, never a box nobody answers.
    try {
        // true marks the automatic print. A failure is logged with the order's confirmation id,
        // and the window closes anyway.
        detail_->PrintKitchenGroups(true);
    } catch (const std::exception& e) {
        desk_.board.Log(std::string("Mutfak fişi yazdırılamadı: sipariş no ") + detail_->ConfirmationId +
                        " : " + e.what());
    }
    accept();
}

void TfrmOnlineSiparisDetayi::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Each of the five state buttons gets a fifth of the height less 12, and the bottom bar half a
    // fifth. At 661 pixels high, that is 120 per button and 66 for the bar.
    const int fifth = height() / 5;
    for (auto* b : {btnHazir_, btnYol_, btnTeslim_, btnIptal_, btnAktar_}) b->setFixedHeight(fifth - 12);
    bottomBar_->setFixedHeight(fifth / 2);
    // A visible cancel panel is placed again by the same rule as in ShowCancelReasons.
    if (pnlCancel_->isVisible())
        pnlCancel_->move((width() - pnlCancel_->width()) / 2, (height() - pnlCancel_->height()) / 3);
}

}  // namespace od
