#include "desk/TfrmOnlineSiparisler.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "desk/BoardPauses.h"
#include "desk/OrderGroupModel.h"
#include "desk/OrderListModel.h"
#include "desk/PreparationTime.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "integration/StaffWords.h"
#include "os/Clock.h"
#include "settings/DateTime.h"
#include "ui/DeskLook.h"

namespace od {
namespace {

constexpr const char* kStateCaptions[5] = {"BEKLİYOR", "HAZIRLANIYOR", "YOLA ÇIKTI", "TESLİM EDİLDİ",
                                           "İPTAL EDİLDİ"};
constexpr int kStorePlatformType[3] = {kPlatformGetirYemek, kPlatformYemekSepeti, kPlatformTrendyolYemek};
constexpr const char* kStoreButtonNames[3] = {"btnGetirDukkan", "btnYemekSepetiDukkan", "btnTrendyolDukkan"};
constexpr const char* kUnmatchedButtonNames[3] = {"btnGetirEslesmeyen", "btnYemekSepetiEslesmeyen",
                                                  "btnTrendyolEslesmeyen"};
constexpr const char* kStoreNames[3] = {"Getir Yemek", "Yemeksepeti", "Trendyol Yemek"};
constexpr int kArrowRoom = 16;  // indentation of a grouped grid, where the group arrows sit

// Grid lines as the table had them; a style sheet rule for items would hide the state colours.
// The selected row keeps its cells' own colours (the state colour above all) and is marked
// by a frame around the whole row instead.
class GridLineDelegate final : public QStyledItemDelegate {
public:
    explicit GridLineDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem own(option);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected && index.data(Qt::BackgroundRole).isValid()) own.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, own, index);
        painter->save();
        painter->setPen(QColor(0xd5, 0xdd, 0xe2));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        if (selected) {
            const QRect r = option.rect.adjusted(0, 0, -1, -1);
            painter->setPen(QPen(QColor(0x1f, 0x6f, 0xb2), 2));
            painter->drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            const QHeaderView* header = view_->header();
            int first = -1, last = -1;
            for (int v = 0; v < header->count(); ++v) {
                if (header->isSectionHidden(header->logicalIndex(v))) continue;
                if (first < 0) first = v;
                last = v;
            }
            const int at = header->visualIndex(index.column());
            if (at == first) painter->drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
            if (at == last) painter->drawLine(r.topRight(), r.bottomRight());
        }
        painter->restore();
    }

private:
    QTreeView* view_;
};

// The header's caption gives up its first words when the restaurant buttons and their counts
// need the room; the record count's name stays.
class HeaderCaption final : public QLabel {
public:
    HeaderCaption(const QString& full, const QString& brief, QWidget* parent)
        : QLabel(full, parent), full_(full), brief_(brief) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // the short form stays by the count
    }
    QSize sizeHint() const override { return Measure(full_); }
    QSize minimumSizeHint() const override { return Measure(brief_); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString& fits = width() >= Measure(full_).width() ? full_ : brief_;
        if (text() != fits) setText(fits);
    }

private:
    QSize Measure(const QString& caption) const {
        ensurePolished();  // the style sheet's font
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(caption) + m.left() + m.right(),
                fontMetrics().height() + m.top() + m.bottom()};
    }
    QString full_, brief_;
};

// "HH:mm" of a local day-count time.
QString ClockTime(TDateTime when) {
    return look::Q(FormatTurkish(when)).mid(11, 5);
}

}  // namespace

TfrmOnlineSiparisler::TfrmOnlineSiparisler(const DeskWindows& desk, QWidget* parent)
    : QWidget(parent), desk_(desk) {
    setObjectName("frmOnlineSiparisler");
    setWindowTitle("Siparişler");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header bar.
    auto* header = new QWidget(this);
    header->setObjectName("AdvSmoothPanel1");
    header->setFixedHeight(54);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(
        QString("#AdvSmoothPanel1 { background: %1; } QLabel, QCheckBox { color: white; }"
                " QCheckBox { font-weight: bold; font-size: 12px; spacing: 5px; }"
                " QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid white;"
                " border-radius: 3px; background: transparent; }"
                " QCheckBox::indicator:checked { background: #2ecc71; }")
            .arg(look::kHeader));
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(20, 0, 0, 0);
    bar->setSpacing(4);
    auto* caption = new HeaderCaption("SİPARİŞLER  -> KAYIT SAYISI : ", "KAYIT SAYISI : ", header);
    caption->setObjectName("lblKayitSayisi");
    caption->setStyleSheet("font-weight: bold; font-size: 18px;");
    bar->addWidget(caption);
    edtRecordCount_ = new QSpinBox(header);
    edtRecordCount_->setObjectName("edtRecordCount");
    edtRecordCount_->setRange(-999999, 999999);
    edtRecordCount_->setValue(OrderBoard::kDefaultRecordCount);
    edtRecordCount_->setFixedSize(90, 38);
    edtRecordCount_->setStyleSheet("font-weight: bold; font-size: 19px;");
    edtRecordCount_->installEventFilter(this);
    bar->addWidget(edtRecordCount_);
    bar->addStretch(1);
    // Two rows of state filters leave the header's width to the restaurant buttons.
    auto* filters = new QGridLayout;
    filters->setContentsMargins(0, 4, 8, 4);
    filters->setHorizontalSpacing(10);
    filters->setVerticalSpacing(2);
    bar->addLayout(filters);
    for (int i = 0; i < 5; ++i) {
        chk_[i] = new QCheckBox(QString::fromUtf8(kStateCaptions[i]), header);
        chk_[i]->setObjectName(QString("chk%1").arg(i));
        chk_[i]->setProperty("tag", i);
        chk_[i]->setChecked(desk_.board.stateFilter[static_cast<std::size_t>(i)]);
        connect(chk_[i], &QCheckBox::clicked, this, &TfrmOnlineSiparisler::chk2Click);
        filters->addWidget(chk_[i], i / 3, i % 3);
    }
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(header);
        b->setObjectName(kStoreButtonNames[i]);
        // Widened once for a longer text (ShowRestaurantButton), never narrowed: the header
        // does not shift as a pause counts down.
        b->setFixedSize(80, 54);
        b->setIconSize(QSize(30, 30));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        // The click opens or closes as ever; the arrow (or a right click) offers the pauses.
        const auto p = static_cast<StorePlatform>(i);
        auto* m = new QMenu(b);
        m->setObjectName(QString("mnu%1").arg(QString(kStoreButtonNames[i]).mid(3)));
        for (int minutes : kPauseMinutes) {
            auto* a = m->addAction(QString("%1 dk durdur").arg(minutes), this,
                                   [this, p, minutes] { PauseRestaurant(p, std::chrono::minutes(minutes)); });
            a->setObjectName(QString("mnuDurdur%1").arg(minutes));
        }
        m->addAction(QString::fromUtf8("Kapat (süresiz)"), this, [this, p] {
             CloseRestaurantWithoutEnd(p);
         })->setObjectName("mnuKapat");
        if (TakesPreparationTime(p)) {
            // Changed during service: the next acceptance carries it.
            QMenu* prep = m->addMenu(QString());
            prep->setObjectName("mnuHazirlik");
            for (int minutes = kPreparationMinutesMin; minutes <= kPreparationMinutesMax; minutes += 5) {
                auto* a = prep->addAction(QString("%1 dk").arg(minutes), this,
                                          [this, p, minutes] { SetPreparation(p, minutes); });
                a->setObjectName(QString("mnuHazirlik%1").arg(minutes));
                a->setCheckable(true);
            }
            mnuHazirlik_[i] = prep;
            ShowPreparation(p);
        }
        m->addSeparator();
        mnuSimdiAc_[i] =
            m->addAction(QString::fromUtf8("Şimdi aç"), this, [this, p] { OpenRestaurantNow(p); });
        mnuSimdiAc_[i]->setObjectName("mnuSimdiAc");
        connect(m, &QMenu::aboutToShow, this, [this, p] {
            ShowRestaurantButton(p);
            ShowPreparation(p);
        });
        mnuDukkan_[i] = m;
        b->setMenu(m);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [b, m](const QPoint& at) { m->popup(b->mapToGlobal(at)); });
        btnDukkan_[i] = b;
        bar->addWidget(b);
        // The owner's cue to match what the kitchen only got on the unmatched-items ticket.
        auto* u = new QToolButton(header);
        u->setObjectName(kUnmatchedButtonNames[i]);
        u->setFixedSize(54, 54);  // widened to its text when it shows (ShowUnmatched)
        u->setVisible(false);
        u->setStyleSheet(
            "QToolButton { background: #f9a825; color: #3e2723; font-weight: bold; font-size: 11px;"
            " border: none; padding: 0px 3px; }");
        connect(u, &QToolButton::clicked, this, [this, i] {
            if (openMatching) openMatching(static_cast<StorePlatform>(i));
            ShowUnmatched(true);
        });
        btnEslesmeyen_[i] = u;
        bar->addWidget(u);
    }
    connect(btnDukkan_[0], &QToolButton::clicked, this, &TfrmOnlineSiparisler::btnGetirDukkanClick);
    connect(btnDukkan_[1], &QToolButton::clicked, this, &TfrmOnlineSiparisler::btnYemekSepetiDukkanClick);
    connect(btnDukkan_[2], &QToolButton::clicked, this, &TfrmOnlineSiparisler::btnTrendyolDukkanClick);
    layout->addWidget(header);

    // Platform cancellations: above everything else on the grid until staff acknowledge them.
    pnlIptal_ = new QWidget(this);
    pnlIptal_->setObjectName("pnlIptal");
    pnlIptal_->setAttribute(Qt::WA_StyledBackground);
    pnlIptal_->setStyleSheet(
        "#pnlIptal { background: #b71c1c; border-bottom: 3px solid #ff8a80; }"
        " QLabel { color: white; font-weight: bold; font-size: 15px; }"
        " QToolButton { background: white; color: #b71c1c; font-weight: bold; font-size: 13px;"
        " border: none; border-radius: 3px; padding: 4px 12px; }");
    auto* banner = new QVBoxLayout(pnlIptal_);
    banner->setContentsMargins(12, 4, 8, 4);
    banner->setSpacing(3);
    pnlIptal_->setVisible(false);
    layout->addWidget(pnlIptal_);

    // Grouping strip: shown while the grid is grouped.
    pnlGroupBy_ = new QWidget(this);
    pnlGroupBy_->setObjectName("pnlGroupBy");
    pnlGroupBy_->setAttribute(Qt::WA_StyledBackground);
    pnlGroupBy_->setStyleSheet("#pnlGroupBy { background: #eef2f4; border-bottom: 1px solid #c8d0d5; }");
    auto* strip = new QHBoxLayout(pnlGroupBy_);
    strip->setContentsMargins(12, 3, 6, 3);
    lblGroupBy_ = new QLabel(pnlGroupBy_);
    lblGroupBy_->setObjectName("lblGroupBy");
    lblGroupBy_->setStyleSheet("font-size: 14px; font-weight: bold; color: #3D596D;");
    strip->addWidget(lblGroupBy_);
    strip->addStretch(1);
    auto* btnUngroup = new QToolButton(pnlGroupBy_);
    btnUngroup->setObjectName("btnGruplamayiKaldir");
    btnUngroup->setText("Gruplamayı Kaldır");
    btnUngroup->setMinimumHeight(30);
    btnUngroup->setStyleSheet(
        "QToolButton { background: #5b6b75; color: white; font-weight: bold; font-size: 13px;"
        " border: none; border-radius: 3px; padding: 4px 12px; }");
    connect(btnUngroup, &QToolButton::clicked, this, [this] { GroupBy(-1); });
    strip->addWidget(btnUngroup);
    pnlGroupBy_->setVisible(false);
    layout->addWidget(pnlGroupBy_);

    // Grid.
    model_ = new OrderListModel(this);
    groups_ = new OrderGroupModel(*model_, this);
    grdSiparis_ = new QTreeView(this);
    grdSiparis_->setObjectName("grdSiparis");
    grdSiparis_->setModel(groups_);
    grdSiparis_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSiparis_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSiparis_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSiparis_->setAlternatingRowColors(true);
    grdSiparis_->setWordWrap(false);
    grdSiparis_->setUniformRowHeights(true);
    grdSiparis_->setAllColumnsShowFocus(true);
    grdSiparis_->setRootIsDecorated(false);
    grdSiparis_->setIndentation(0);
    grdSiparis_->setExpandsOnDoubleClick(true);
    auto* columns = grdSiparis_->header();
    columns->setFixedHeight(40);
    columns->setSectionsMovable(true);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(columns, &QWidget::customContextMenuRequested, this, &TfrmOnlineSiparisler::HeaderMenu);
    grdSiparis_->setColumnWidth(0, 31);
    grdSiparis_->setItemDelegate(new GridLineDelegate(grdSiparis_));
    grdSiparis_->installEventFilter(this);
    grdSiparis_->viewport()->installEventFilter(this);
    grdSiparis_->setStyleSheet(
        "QTreeView { font-size: 14px; selection-background-color: #cfe3ef;"
        " selection-color: black; }"
        " QHeaderView::section { background: #e4eaee; font-weight: bold; font-size: 14px;"
        " border: none; border-right: 1px solid #c8d0d5; padding: 4px; }");
    connect(grdSiparis_, &QTreeView::doubleClicked, this, &TfrmOnlineSiparisler::mnuSiparisDetayClick);
    connect(grdSiparis_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (const QString v = groups_->GroupValue(i); !closedGroups_.contains(v)) closedGroups_.append(v);
    });
    connect(grdSiparis_, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { closedGroups_.removeAll(groups_->GroupValue(i)); });
    layout->addWidget(grdSiparis_, 1);
    emptyText_ = new QLabel("<Gösterilecek Veri Bulunamadı>", grdSiparis_->viewport());
    emptyText_->setObjectName("lblEmpty");
    emptyText_->setStyleSheet("color: #777; font-size: 15px;");
    emptyText_->setTextFormat(Qt::PlainText);

    auto* popSiparis = new QMenu(this);
    popSiparis->setObjectName("popSiparis");
    popSiparis_ = popSiparis;
    auto* mnuSiparisDetay = popSiparis->addAction("Sipariş Detayı");
    mnuSiparisDetay->setObjectName("mnuSiparisDetay");
    mnuSiparisDetay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuSiparisDetay->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(mnuSiparisDetay);
    connect(mnuSiparisDetay, &QAction::triggered, this, &TfrmOnlineSiparisler::mnuSiparisDetayClick);
    grdSiparis_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdSiparis_, &QWidget::customContextMenuRequested, this, [this, popSiparis](const QPoint& p) {
        popSiparis->popup(grdSiparis_->viewport()->mapToGlobal(p));
    });

    lblFooter_ = new QLabel(this);
    lblFooter_->setObjectName("lblFooter");
    lblFooter_->setStyleSheet("background: #e4eaee; font-weight: bold; font-size: 15px; padding: 6px 12px;");
    layout->addWidget(lblFooter_);

    mmoLog_ = new QPlainTextEdit(this);
    mmoLog_->setObjectName("mmoLog");
    mmoLog_->setReadOnly(true);
    mmoLog_->setFixedHeight(109);
    mmoLog_->setStyleSheet("background: white; font-family: monospace; font-size: 12px;");
    layout->addWidget(mmoLog_);
    // The log follows its new lines while the user is at its end; scrolled up, the user reads
    // in peace and the button says that more came in below.
    btnNewLines_ = new QToolButton(mmoLog_);
    btnNewLines_->setObjectName("btnYeniSatirlar");
    btnNewLines_->setText(QString::fromUtf8("yeni satırlar ↓"));
    btnNewLines_->setCursor(Qt::PointingHandCursor);
    btnNewLines_->setStyleSheet(
        "QToolButton { background: #1f6fb2; color: white; font-weight: bold; font-size: 12px;"
        " border: none; border-radius: 3px; padding: 3px 10px; }");
    btnNewLines_->hide();
    QScrollBar* logBar = mmoLog_->verticalScrollBar();
    connect(btnNewLines_, &QToolButton::clicked, this, [this, logBar] {
        followLog_ = true;
        logBar->setValue(logBar->maximum());
    });
    connect(logBar, &QScrollBar::valueChanged, this, [this, logBar](int value) {
        followLog_ = value >= logBar->maximum();
        if (followLog_) btnNewLines_->hide();
    });
    // New lines, and a memo laid out anew, move the end: a follower stays on it.
    connect(logBar, &QScrollBar::rangeChanged, this, [this, logBar](int, int maximum) {
        if (followLog_) logBar->setValue(maximum);
    });

    tmrRefresh_ = new QTimer(this);
    tmrRefresh_->setObjectName("tmrRefresh");
    tmrRefresh_->setInterval(static_cast<int>(PollSchedule::kPeriod.count()));
    connect(tmrRefresh_, &QTimer::timeout, this, &TfrmOnlineSiparisler::tmrRefreshTimer);
    lastClick_ = std::make_unique<QElapsedTimer>();
    tmrHeldReload_ = new QTimer(this);
    tmrHeldReload_->setSingleShot(true);
    connect(tmrHeldReload_, &QTimer::timeout, this, &TfrmOnlineSiparisler::ApplyHeldReload);

    // The desk's clock: the fake one of the tests moves the pauses' ends too.
    static const SystemClock systemClock;
    pauses_ = std::make_unique<BoardPauses>(
        desk_.board, desk_.actions, desk_.settings.ProgramFolder(),
        desk_.clock ? *desk_.clock : static_cast<const IClock&>(systemClock), desk_.log);
    pauses_->OnReopenFailed([this](StorePlatform) {
        // Once per failure, not on each retry: the red button stays until it opens.
        desk_.board.Alert().StartIfIdle();
        ShowVisualAlert();
    });
    tmrPause_ = new QTimer(this);
    tmrPause_->setObjectName("tmrPause");
    tmrPause_->setInterval(1000);
    connect(tmrPause_, &QTimer::timeout, this, &TfrmOnlineSiparisler::tmrPauseTimer);

    tmrFlash_ = new QTimer(this);
    tmrFlash_->setObjectName("tmrFlash");
    tmrFlash_->setInterval(600);
    connect(tmrFlash_, &QTimer::timeout, this, [this] {
        flashLit_ = !flashLit_;
        model_->SetFlashLit(flashLit_);
        grdSiparis_->viewport()->update();
    });

    // Set to the moment the next poll is due; a coarse timer would let the beat drift.
    tmrRefresh_->setSingleShot(true);
    tmrRefresh_->setTimerType(Qt::PreciseTimer);
    FormCreate();
}

TfrmOnlineSiparisler::~TfrmOnlineSiparisler() {
    desk_.board.Alert().StopListening(silenceListener_);
    desk_.board.printMarksChanged = nullptr;
    desk_.board.cancellationsChanged = nullptr;
}

void TfrmOnlineSiparisler::FormCreate() {
    QPointer<TfrmOnlineSiparisler> board = this;
    for (const std::string& line : desk_.log.ReadToday()) AppendLogLine(line);
    // Lines logged on a worker thread reach the memo through the event loop.
    QObject* ui = QCoreApplication::instance();
    desk_.log.AddListener([board, ui](const std::string& line) {
        if (QThread::currentThread() == ui->thread()) {
            if (board) board->AppendLogLine(line);
            return;
        }
        QMetaObject::invokeMethod(
            ui,
            [board, line] {
                if (board) board->AppendLogLine(line);
            },
            Qt::QueuedConnection);
    });
    mmoLog_->verticalScrollBar()->setValue(mmoLog_->verticalScrollBar()->maximum());

    QPointer<TfrmOnlineSiparisler> self = this;
    // The alert falls silent on its playing thread; the window shows it on its own.
    silenceListener_ = desk_.board.Alert().ListenForSilence([self, ui](const std::string&) {
        QMetaObject::invokeMethod(
            ui,
            [self] {
                if (self) self->ShowVisualAlert();
            },
            Qt::QueuedConnection);
    });
    // Orders whose kitchen tickets did not come out stay marked until they are printed.
    desk_.board.LoadPrintFailures();
    desk_.board.LoadCancellations();
    model_->SetPrintFailures(desk_.board.PrintFailures());
    desk_.board.printMarksChanged = [self] {
        if (!self) return;
        self->model_->SetPrintFailures(self->desk_.board.PrintFailures());
        self->model_->SetUnmatched(self->desk_.board.UnmatchedProducts());
        self->grdSiparis_->viewport()->update();
    };
    desk_.board.cancellationsChanged = [self] {
        if (self) self->ShowCancellations();
    };
    ShowCancellations();

    // The list at once from this thread's connection; the journal recovery and the platforms
    // (restaurants opened) on the workers, so a slow platform cannot keep the window from
    // opening.
    desk_.board.LoadRecordCount();
    edtRecordCount_->setValue(static_cast<int>(desk_.board.RecordCount()));
    try {
        desk_.board.RefreshList();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
    ShowRows();
    UpdateRestaurantButtons();
    PostTick(true);
    // The pauses first: a paused restaurant stays closed (its pause opens it at the end), one
    // whose end passed while the desk was off is opened by its pause.
    pauses_->Start([self](const std::string& answer) {
        if (!self) return;
        if (answer != "OK") self->desk_.board.Log("Restoran durdurmaları okunamadı : " + answer);
        self->nextPauseCheck_ = self->Now() + kPauseCheckEvery;
        if (!self->stopped_) self->tmrPause_->start();
        for (StorePlatform p : kStorePlatforms)
            if (!self->pauses_->Holds(p) && self->desk_.board.RestaurantClickOpens(p))
                self->RestaurantClick(p);
        self->UpdateRestaurantButtons();
    });
}

OrderBoard::TickPrint TfrmOnlineSiparisler::AutoPrinter() {
    DeskWindows desk = desk_;
    QPointer<TfrmOnlineSiparisler> self = this;
    return [desk, self](const AutoPrint& print) {
        // The order window prints its kitchen tickets by itself and closes. Nothing may
        // escape into the event loop; the tickets stay owed in the journal, also when the
        // board is gone (they print at the next start).
        if (!self) return;
        try {
            TfrmOnlineSiparisDetayi::ShowOrderForAutoPrint(desk, print.siparisId, print.orderId,
                                                           self->window());
        } catch (const std::exception& e) {
            const std::string error =
                "Mutfak fişi yazdırılamadı: sipariş " + print.orderId + " açılamadı : " + e.what();
            desk.board.Log(error);
            desk.board.MarkPrint(print.siparisId, true, error);
        }
    };
}

OrderBoard::CancelPrint TfrmOnlineSiparisler::CancelPrinter() {
    DeskWindows desk = desk_;
    return [desk](const OrderJournal::CancelTicket& ticket) {
        // Unattended like the tick itself; a ticket that did not print stays in the journal.
        try {
            desk.printer.PrintCancelTicket(ticket);
        } catch (const std::exception& e) {
            desk.board.Log("İptal fişi yazdırılamadı: sipariş " + ticket.orderId + " : " + e.what());
        }
    };
}

void TfrmOnlineSiparisler::PostTick(bool atStart) {
    QPointer<TfrmOnlineSiparisler> self = this;
    if (!atStart) schedule_.Started(0, Now());
    const bool posted = desk_.board.PostTick(
        desk_.ticker, atStart, AutoPrinter(),
        [self, atStart](std::exception_ptr error) {
            if (!self) return;
            if (atStart) {
                // The first polls run as soon as the start's journal work is done, before a
                // failure of it is shown: the box must not hold them back.
                self->started_ = true;
                self->StartDuePolls();
                self->ArmRefresh();
                self->TickDone(error);
            } else {
                self->PollDone(0, error);
            }
        },
        CancelPrinter());
    if (!posted && !atStart) schedule_.Finished(0);
}

TimePoint TfrmOnlineSiparisler::Now() const {
    static const SystemClock system;
    return (desk_.clock ? *desk_.clock : static_cast<const IClock&>(system)).Now();
}

void TfrmOnlineSiparisler::StopPolling() {
    stopped_ = true;
    tmrRefresh_->stop();
    tmrPause_->stop();
}

void TfrmOnlineSiparisler::StartDuePolls() {
    if (!started_ || stopped_) return;
    for (std::size_t lane = 0; lane < Lanes(); ++lane)
        if (schedule_.Due(lane, Now())) PostPoll(lane);
}

void TfrmOnlineSiparisler::PostPoll(std::size_t lane) {
    if (!desk_.pollers[0]) {
        PostTick(false);
        return;
    }
    QPointer<TfrmOnlineSiparisler> self = this;
    schedule_.Started(lane, Now());
    const bool posted = desk_.board.PostPoll(
        *desk_.pollers[lane], static_cast<StorePlatform>(lane), AutoPrinter(),
        [self, lane](std::exception_ptr error) {
            if (self) self->PollDone(lane, error);
        },
        CancelPrinter());
    if (!posted) schedule_.Finished(lane);
}

void TfrmOnlineSiparisler::PollDone(std::size_t lane, std::exception_ptr failure) {
    schedule_.Finished(lane);
    // A poll that ran past its next start is followed at once; the next ones are set before a
    // failure's box can hold this turn of the event loop.
    if (!stopped_ && schedule_.Due(lane, Now())) PostPoll(lane);
    ArmRefresh();
    TickDone(failure);
}

void TfrmOnlineSiparisler::ArmRefresh() {
    if (!started_ || stopped_) return;
    const auto wait = schedule_.UntilNextDue(Now(), Lanes());
    if (!wait) {
        tmrRefresh_->stop();  // every lane is running; the first to end sets the timer
        return;
    }
    // A lane due now that could not start is asked again shortly, not in a busy loop.
    tmrRefresh_->start(static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(wait->count(), 50, PollSchedule::kPeriod.count())));
}

void TfrmOnlineSiparisler::TickDone(std::exception_ptr failure) {
    // The kitchen tickets still with the print system: asked once per tick, never waited for.
    try {
        desk_.printer.FollowPrints();
    } catch (const std::exception& e) {
        desk_.board.Log(std::string("Mutfak fişi takibinde hata : ") + e.what());
    }
    std::string error;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "bilinmeyen hata";
    } catch (...) {
        error = "bilinmeyen hata";
    }
    if (ReloadHeld()) {
        // The grid keeps the rows the user is clicking on; the new ones follow right after.
        reloadPending_ = true;
        const qint64 left =
            lastClick_->isValid() ? QApplication::doubleClickInterval() - lastClick_->elapsed() : 0;
        tmrHeldReload_->start(static_cast<int>(std::clamp<qint64>(left + 10, 10, 1000)));
    } else {
        ShowRowsKeepingView(FocusedId(), std::max(grdSiparis_->currentIndex().column(), 1));
    }
    UpdateRestaurantButtons();
    ShowUnmatched();
    if (error.empty()) return;
    // The platforms' polls end apart: while one failure is on screen, the others' go to the log
    // instead of stacking boxes on top of it.
    if (errorShown_) {
        desk_.board.Log(error);
        return;
    }
    errorShown_ = true;
    desk_.dialogs.Error(StaffWords(error));
    errorShown_ = false;
}

void TfrmOnlineSiparisler::ShowUnmatched(bool again) {
    try {
        if (again) desk_.board.ForgetUnmatched();
        // Today starts at midnight, local time, as the orders' CREATEDATE counts it.
        const SystemClock clock;
        desk_.board.RefreshUnmatched(std::floor(LocalNow(clock)));
    } catch (const std::exception& e) {
        desk_.board.Log(std::string("Eşleşmemiş ürünler okunamadı : ") + e.what());
    }
    for (int i = 0; i < 3; ++i) {
        const auto p = static_cast<StorePlatform>(i);
        const std::vector<std::string> names = desk_.board.UnmatchedToday(kStorePlatformType[i]);
        QToolButton* u = btnEslesmeyen_[i];
        u->setVisible(!names.empty() && desk_.board.RestaurantConfigured(p));
        u->setText(QString("%1\neşleşmemiş").arg(names.size()));
        u->ensurePolished();  // the style sheet's font and padding
        u->setFixedWidth(std::max(54, u->sizeHint().width()));
        QString tip = QString("%1: bugünkü siparişlerde yazıcı grubu olmayan %2 ürün")
                          .arg(QString::fromUtf8(kStoreNames[i]))
                          .arg(names.size());
        for (const auto& name : names) tip += "\n- " + look::Q(name);
        tip += "\nEşleştirmek için tıklayın (erişim kodu sorulur).";
        u->setToolTip(tip);
    }
}

void TfrmOnlineSiparisler::AppendLogLine(const std::string& line) {
    // Failures in red, so a platform that keeps failing stands out from the routine lines.
    const bool failure = DeskLog::IsFailureLine(line);
    QTextCharFormat format;
    format.setForeground(failure ? QColor(0xc6, 0x28, 0x28) : QColor(Qt::black));
    format.setFontWeight(failure ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(mmoLog_->document());
    cursor.movePosition(QTextCursor::End);
    if (!mmoLog_->document()->isEmpty()) cursor.insertBlock();
    // Staff read a failure in their words; the file keeps what the platform said.
    cursor.insertText(look::Q(failure ? StaffWords(line) : line), format);
    QScrollBar* bar = mmoLog_->verticalScrollBar();
    if (followLog_) {
        bar->setValue(bar->maximum());
    } else if (btnNewLines_->isHidden()) {
        PlaceNewLinesButton();
        btnNewLines_->show();
        btnNewLines_->raise();
    }
}

void TfrmOnlineSiparisler::PlaceNewLinesButton() {
    btnNewLines_->adjustSize();
    const QWidget* view = mmoLog_->viewport();
    const QPoint corner = view->geometry().bottomRight();
    btnNewLines_->move(corner.x() - btnNewLines_->width() - 6, corner.y() - btnNewLines_->height() - 4);
}

void TfrmOnlineSiparisler::ShowCancellations() {
    std::map<int, std::string> reasons;
    for (const AppliedCancellation& c : desk_.board.Cancellations())
        if (!c.changed) reasons[c.siparisId] = c.reason;
    model_->SetPlatformCancellations(std::move(reasons));
    grdSiparis_->viewport()->update();

    auto* lines = static_cast<QVBoxLayout*>(pnlIptal_->layout());
    while (QLayoutItem* item = lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<AppliedCancellation> open = desk_.board.Unacknowledged();
    for (const AppliedCancellation& c : open) {
        auto* line = new QWidget(pnlIptal_);
        line->setObjectName("pnlIptalSatir");
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(look::Q(c.BannerText()), line);
        text->setObjectName("lblIptal");
        text->setTextFormat(Qt::PlainText);
        text->setProperty("siparisId", c.siparisId);
        row->addWidget(text, 1);
        auto* ok = new QToolButton(line);
        ok->setObjectName("btnIptalOnay");
        ok->setText(QString::fromUtf8("GÖRDÜM"));
        ok->setProperty("siparisId", c.siparisId);
        ok->setToolTip(QString::fromUtf8("İptali gördüm: bu satır kalkar, siparişin işareti listede kalır."));
        const int id = c.siparisId;
        // Queued: the button is deleted when the banner is rebuilt.
        connect(
            ok, &QToolButton::clicked, this, [this, id] { desk_.board.Acknowledge(id); },
            Qt::QueuedConnection);
        row->addWidget(ok);
        lines->addWidget(line);
    }
    pnlIptal_->setVisible(!open.empty());
}

void TfrmOnlineSiparisler::NoteNewOrders() {
    const ResultSet& rows = desk_.board.Rows();
    QSet<QString> waiting;
    if (rows.ColumnIndex("ORDERSTATE") >= 0 && rows.ColumnIndex("ID") >= 0)
        for (std::size_t r = 0; r < rows.RowCount(); ++r)
            if (rows.Value(r, "ORDERSTATE").AsInt() == 0)
                waiting.insert(look::Q(rows.Value(r, "ID").AsString()));
    // What the board listed when it opened was seen; what comes later is new until staff open
    // an order, as the alert sound stops then.
    if (listedOnce_)
        for (const QString& id : waiting)
            if (!listedWaiting_.contains(id)) unseen_.insert(id);
    // An order that moved on is no longer new; one a filter hid and shows again is not new either.
    unseen_.intersect(waiting);
    listedWaiting_.unite(waiting);
    listedOnce_ = true;
}

void TfrmOnlineSiparisler::ShowVisualAlert() {
    const bool silent = desk_.board.Alert().Silent();
    const bool on = silent && !unseen_.isEmpty();
    model_->SetFlashing(on ? unseen_ : QSet<QString>{});
    if (on && !tmrFlash_->isActive()) {
        tmrFlash_->start();
    } else if (!on && tmrFlash_->isActive()) {
        tmrFlash_->stop();
        model_->SetFlashLit(false);
    }
    grdSiparis_->viewport()->update();
    QWidget* top = window();
    if (top != titleWindow_) {
        if (titleWindow_) titleWindow_->setWindowTitle(baseTitle_);
        titleWindow_ = top;
        baseTitle_ = top->windowTitle();
    }
    // A silent desk says in its title what the sound would have: new orders, a restaurant that
    // does not open again.
    QStringList says;
    if (on) says << QString::fromUtf8("%1 yeni sipariş").arg(unseen_.size());
    if (silent)
        for (StorePlatform p : kStorePlatforms)
            if (pauses_->StatusOf(p).state == RestaurantPauseKeeper::State::ReopenFailing)
                says << QString::fromUtf8("%1 AÇILAMADI")
                            .arg(QString::fromUtf8(kStoreNames[static_cast<int>(p)]));
    const QString title = says.isEmpty() ? baseTitle_ : QString("(%1) %2").arg(says.join(", "), baseTitle_);
    if (top->windowTitle() != title) top->setWindowTitle(title);
}

void TfrmOnlineSiparisler::ShowRows() {
    reloadPending_ = false;
    NoteNewOrders();
    model_->SetRows(desk_.board.Rows());
    ShowGroups();
    emptyText_->setVisible(model_->rowCount() == 0);
    emptyText_->adjustSize();
    emptyText_->move((grdSiparis_->viewport()->width() - emptyText_->width()) / 2, 20);
    QString footer =
        QString("Toplam Tutar : %1        Sipariş Sayısı : %2").arg(model_->Sum()).arg(model_->Count());
    // The record count cut finished orders: staff see that the list is not all there is.
    if (const ListCut cut = ListCutOf(desk_.board.Rows()); cut.shown < cut.matched)
        footer += QString::fromUtf8("        %1 / %2 gösteriliyor").arg(cut.shown).arg(cut.matched);
    lblFooter_->setText(footer);
    ShowVisualAlert();
}

void TfrmOnlineSiparisler::ShowGroups() {
    const bool grouped = groups_->GroupColumn() >= 0;
    // The tree's arrows only make sense with groups; a flat list starts at the left edge.
    grdSiparis_->setRootIsDecorated(grouped);
    grdSiparis_->setIndentation(grouped ? kArrowRoom : 0);
    pnlGroupBy_->setVisible(grouped);
    if (!grouped) return;
    lblGroupBy_->setText(
        QString("Gruplama : %1")
            .arg(QString::fromUtf8(
                OrderListModel::Columns()[static_cast<std::size_t>(groups_->GroupColumn())].caption)));
    // Expanding notes nothing while the list of closed groups is applied.
    const QStringList closed = closedGroups_;
    for (int g = 0; g < groups_->GroupCount(); ++g) {
        const QModelIndex group = groups_->index(g, 0);
        grdSiparis_->setFirstColumnSpanned(g, {}, true);
        grdSiparis_->setExpanded(group, !closed.contains(groups_->GroupValue(group)));
    }
    closedGroups_ = closed;
}

void TfrmOnlineSiparisler::GroupBy(int column) {
    const QString focused = FocusedId();
    const int current = std::max(grdSiparis_->currentIndex().column(), 1);
    const bool wasGrouped = groups_->GroupColumn() >= 0;
    closedGroups_.clear();
    groups_->SetGroupColumn(column);
    ShowGroups();
    // The arrows and the orders' indentation under them take room from the leftmost column.
    if (const bool grouped = groups_->GroupColumn() >= 0; grouped != wasGrouped) {
        const int first = grdSiparis_->header()->logicalIndex(0);
        grdSiparis_->setColumnWidth(
            first, grdSiparis_->columnWidth(first) + (grouped ? 2 * kArrowRoom : -2 * kArrowRoom));
    }
    FocusOrder(focused, current);
}

int TfrmOnlineSiparisler::GroupColumn() const {
    return groups_->GroupColumn();
}

void TfrmOnlineSiparisler::HeaderMenu(const QPoint& at) {
    auto* header = grdSiparis_->header();
    const int column = header->logicalIndexAt(at);
    QMenu menu(this);
    auto* group = menu.addAction("Bu Sütuna Göre Grupla", this, [this, column] { GroupBy(column); });
    group->setEnabled(column >= 0 && column != groups_->GroupColumn());
    auto* ungroup = menu.addAction("Gruplamayı Kaldır", this, [this] { GroupBy(-1); });
    ungroup->setEnabled(groups_->GroupColumn() >= 0);
    menu.addSeparator();
    QMenu* shown = menu.addMenu("Sütunlar");
    for (int c = 0; c < groups_->columnCount(); ++c) {
        const QString caption = groups_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        auto* a = shown->addAction(caption.isEmpty() ? QString("Platform") : caption);
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        // The last visible column stays: a grid without columns cannot be brought back.
        a->setEnabled(header->isSectionHidden(c) || header->count() - header->hiddenSectionCount() > 1);
        connect(a, &QAction::toggled, this, [this, c](bool on) { grdSiparis_->setColumnHidden(c, !on); });
    }
    menu.exec(header->mapToGlobal(at));
}

QString TfrmOnlineSiparisler::FocusedId() const {
    const QModelIndex current = grdSiparis_->currentIndex();
    return current.isValid() ? current.data(OrderListModel::kIdRole).toString() : QString();
}

void TfrmOnlineSiparisler::FocusOrder(const QString& id, int column) {
    if (const QModelIndex at = groups_->IndexOfId(id, column); at.isValid()) {
        grdSiparis_->expand(at.parent());
        grdSiparis_->setCurrentIndex(at);
    }
}

void TfrmOnlineSiparisler::ShowRowsKeepingView(const QString& focused, int column) {
    QScrollBar* vertical = grdSiparis_->verticalScrollBar();
    const int across = grdSiparis_->horizontalScrollBar()->value();
    const bool atTop = vertical->value() <= vertical->minimum();
    // What the user sees at the top of the view: an order, or a group row.
    const QModelIndex top = grdSiparis_->indexAt(QPoint(1, 1));
    const QString topId = top.isValid() ? top.data(OrderListModel::kIdRole).toString() : QString();
    const QString topGroup = top.isValid() ? groups_->GroupValue(top) : QString();
    const int before = vertical->value();

    grdSiparis_->setUpdatesEnabled(false);
    ShowRows();
    FocusOrder(focused, column);  // focusing scrolls to the order; the view is put back below
    grdSiparis_->doItemsLayout();
    QModelIndex anchor;
    if (!atTop && !topId.isEmpty()) anchor = groups_->IndexOfId(topId, 0);
    if (!atTop && !anchor.isValid() && !topGroup.isEmpty())
        for (int g = 0; g < groups_->GroupCount() && !anchor.isValid(); ++g)
            if (groups_->GroupValue(groups_->index(g, 0)) == topGroup) anchor = groups_->index(g, 0);
    if (atTop)
        vertical->setValue(vertical->minimum());
    else if (anchor.isValid())
        grdSiparis_->scrollTo(anchor, QAbstractItemView::PositionAtTop);
    else
        vertical->setValue(before);
    grdSiparis_->horizontalScrollBar()->setValue(across);
    grdSiparis_->setUpdatesEnabled(true);
}

void TfrmOnlineSiparisler::ReloadKeepingFocus() {
    const QString focused = FocusedId();
    const int column = std::max(grdSiparis_->currentIndex().column(), 1);
    try {
        desk_.board.RefreshList();
    } catch (...) {
        ShowRowsKeepingView(focused, column);
        throw;
    }
    ShowRowsKeepingView(focused, column);
}

bool TfrmOnlineSiparisler::ReloadHeld() const {
    if (QApplication::activePopupWidget() != nullptr) return true;
    // A release that never came (a window opened by the press took it) holds for a while only.
    if (mouseDown_ && lastClick_->isValid() && lastClick_->elapsed() < 5000) return true;
    if (popSiparis_ && popSiparis_->isVisible()) return true;
    return lastClick_->isValid() && lastClick_->elapsed() < QApplication::doubleClickInterval();
}

void TfrmOnlineSiparisler::ApplyHeldReload() {
    if (!reloadPending_) return;
    if (ReloadHeld()) {
        tmrHeldReload_->start(50);
        return;
    }
    ShowRowsKeepingView(FocusedId(), std::max(grdSiparis_->currentIndex().column(), 1));
}

void TfrmOnlineSiparisler::tmrRefreshTimer() {
    // The timer fired: every lane due by the clock starts. A lane's polls never overlap: a
    // lane still running starts again when it ends, if it is due by then.
    StartDuePolls();
    ArmRefresh();
}

void TfrmOnlineSiparisler::chk2Click() {
    for (int i = 0; i < 5; ++i) desk_.board.stateFilter[static_cast<std::size_t>(i)] = chk_[i]->isChecked();
    try {
        ReloadKeepingFocus();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmOnlineSiparisler::edtRecordCountEnter() {
    try {
        desk_.board.EnterRecordCount(edtRecordCount_->value());
        edtRecordCount_->setValue(static_cast<int>(desk_.board.RecordCount()));
        ReloadKeepingFocus();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

void TfrmOnlineSiparisler::mnuSiparisDetayClick() {
    desk_.board.Alert().StopCurrent();
    unseen_.clear();
    ShowVisualAlert();
    const QModelIndex current = grdSiparis_->currentIndex();
    if (!current.isValid()) return;
    // Group and footer rows have no ID and open nothing.
    const std::string id = look::S(current.data(OrderListModel::kIdRole).toString());
    const std::string orderId = look::S(current.data(OrderListModel::kOrderIdRole).toString());
    if (id.empty()) return;
    try {
        TfrmOnlineSiparisDetayi detail(desk_, id, orderId, false, window());
        detail.exec();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
    mouseDown_ = false;  // the release of the double click went to the detail window
    desk_.board.Alert().ClearReference();
    try {
        ReloadKeepingFocus();
    } catch (const std::exception& e) {
        desk_.dialogs.Error(e.what());
    }
}

QToolButton* TfrmOnlineSiparisler::RestaurantButton(StorePlatform p) const {
    return btnDukkan_[static_cast<int>(p)];
}

void TfrmOnlineSiparisler::RestaurantClick(StorePlatform p) {
    QPointer<TfrmOnlineSiparisler> self = this;
    desk_.board.PostRestaurantClick(desk_.actions, p, [self](const std::string& error) {
        if (!self) return;
        if (!error.empty()) self->desk_.dialogs.Error(StaffWords(error));
        self->UpdateRestaurantButtons();
    });
    UpdateRestaurantButtons();
}

std::string TfrmOnlineSiparisler::CloseRestaurantQuestion(StorePlatform p) {
    return std::string(kStoreNames[static_cast<int>(p)]) +
           " restoranınız kapatılsın mı? Kapalıyken bu platformdan sipariş gelmez.";
}

void TfrmOnlineSiparisler::RestaurantButtonClick(StorePlatform p) {
    // A paused restaurant opens now, its pause forgotten.
    if (pauses_->Holds(p) && !RestaurantBusy(p) && !pauses_->Busy(p)) {
        OpenRestaurantNow(p);
        return;
    }
    // One click too many must not stop a platform's orders: closing is asked first.
    if (!RestaurantBusy(p) && !desk_.board.RestaurantClickOpens(p) &&
        !desk_.dialogs.AskYesNo(CloseRestaurantQuestion(p))) {
        UpdateRestaurantButtons();  // the checkable button took the click; it shows the state again
        return;
    }
    RestaurantClick(p);
}

void TfrmOnlineSiparisler::PauseDone(const std::string& answer) {
    UpdateRestaurantButtons();
    ShowVisualAlert();
    if (answer != "OK") desk_.dialogs.Error(StaffWords(answer));
}

void TfrmOnlineSiparisler::PauseRestaurant(StorePlatform p, std::chrono::minutes minutes) {
    if (!desk_.board.RestaurantConfigured(p)) return;
    QPointer<TfrmOnlineSiparisler> self = this;
    pauses_->Pause(p, minutes, [self](const std::string& answer) {
        if (self) self->PauseDone(answer);
    });
    UpdateRestaurantButtons();
}

void TfrmOnlineSiparisler::CloseRestaurantWithoutEnd(StorePlatform p) {
    if (!desk_.board.RestaurantConfigured(p) || !desk_.dialogs.AskYesNo(CloseRestaurantQuestion(p))) return;
    PauseRestaurant(p, std::chrono::minutes(0));
}

void TfrmOnlineSiparisler::OpenRestaurantNow(StorePlatform p) {
    if (!desk_.board.RestaurantConfigured(p)) return;
    QPointer<TfrmOnlineSiparisler> self = this;
    pauses_->OpenNow(p, [self](const std::string& answer) {
        if (self) self->PauseDone(answer);
    });
    UpdateRestaurantButtons();
}

void TfrmOnlineSiparisler::PauseAll(std::chrono::minutes minutes) {
    struct Round {
        int pending = 0;
        QStringList refused;
    };
    auto round = std::make_shared<Round>();
    for (StorePlatform p : kStorePlatforms)
        if (desk_.board.RestaurantConfigured(p)) ++round->pending;
    QPointer<TfrmOnlineSiparisler> self = this;
    for (StorePlatform p : kStorePlatforms) {
        if (!desk_.board.RestaurantConfigured(p)) continue;
        pauses_->Pause(p, minutes, [self, round, p](const std::string& answer) {
            if (answer != "OK")
                round->refused << QString("%1: %2").arg(StorePlatformTitle(p), look::Q(StaffWords(answer)));
            if (--round->pending > 0 || !self) return;
            self->UpdateRestaurantButtons();
            if (!round->refused.isEmpty()) self->desk_.dialogs.Error(look::S(round->refused.join("\n")));
        });
    }
    UpdateRestaurantButtons();
}

void TfrmOnlineSiparisler::tmrPauseTimer() {
    if (nextPauseCheck_ && !stopped_ && Now() >= *nextPauseCheck_) {
        QPointer<TfrmOnlineSiparisler> self = this;
        // While one still waits on the worker (a platform slow to answer), the next second asks again.
        const bool posted = pauses_->Check([self](const std::string& answer) {
            if (!self) return;
            if (answer != "OK") self->desk_.board.Log("Restoran durdurmaları denetlenemedi : " + answer);
            self->UpdateRestaurantButtons();
            self->ShowVisualAlert();
        });
        if (posted) nextPauseCheck_ = Now() + kPauseCheckEvery;
    }
    UpdateRestaurantButtons();  // the countdown
}

void TfrmOnlineSiparisler::SetPreparation(StorePlatform p, int minutes) {
    const std::string error = SetPreparationMinutes(desk_.settings, p, minutes, desk_.log);
    ShowPreparation(p);
    if (!error.empty()) desk_.dialogs.Error(error);
}

void TfrmOnlineSiparisler::ShowPreparation(StorePlatform p) {
    QMenu* prep = mnuHazirlik_[static_cast<int>(p)];
    if (!prep) return;
    const int now = PreparationMinutes(desk_.settings, p);
    prep->setTitle(QString::fromUtf8("Hazırlık süresi: %1 dk").arg(now));
    for (QAction* a : prep->actions()) a->setChecked(a->objectName() == QString("mnuHazirlik%1").arg(now));
}

bool TfrmOnlineSiparisler::HasPauses() const {
    return pauses_->Any();
}

void TfrmOnlineSiparisler::ForgetPauses() {
    pauses_->Forget();
}

void TfrmOnlineSiparisler::CloseOpenRestaurants() {
    // An opening still under way (cut short by closing's abort) ends first, so that its
    // request cannot reach the platform after the close; the close then includes it.
    desk_.actions.WaitIdle(std::chrono::seconds(5));
    desk_.board.CloseOpenRestaurants();
    UpdateRestaurantButtons();
}

void TfrmOnlineSiparisler::UpdateRestaurantButtons() {
    for (StorePlatform p : kStorePlatforms) ShowRestaurantButton(p);
}

void TfrmOnlineSiparisler::ShowRestaurantButton(StorePlatform p) {
    using PauseState = RestaurantPauseKeeper::State;
    const int i = static_cast<int>(p);
    QToolButton* b = btnDukkan_[i];
    const bool open = desk_.board.RestaurantTag(p) == 1;
    const PlatformHealth& health = desk_.board.Health(p);
    const BoardPauses::Status pause = pauses_->StatusOf(p);
    const bool busy = RestaurantBusy(p) || pauses_->Busy(p);
    b->setVisible(desk_.board.RestaurantConfigured(p));
    b->setEnabled(!busy);
    b->setChecked(open);
    b->setProperty("tag", open ? 1 : 0);
    b->setProperty("failing", health.failing);
    b->setProperty("reopenFailing", pause.state == PauseState::ReopenFailing);
    mnuSimdiAc_[i]->setVisible(!open || pause.state != PauseState::Open);
    // Restyling and new icons cost the event loop several milliseconds: only on a change.
    if (b->property("badgeOpen") != QVariant(open)) {
        b->setIcon(look::PlatformBadge(kStorePlatformType[i], 30, !open));
        b->setProperty("badgeOpen", open);
    }
    QString tip = QString("%1 : %2").arg(QString::fromUtf8(kStoreNames[i]), open ? "Açık" : "Kapalı");
    enum class Look { Open, Closed, Failing, Paused } shade = open ? Look::Open : Look::Closed;
    if (busy) {
        // The platform is being asked; the button shows it and takes no second press.
        b->setText("...");
    } else if (pause.state == PauseState::ReopenFailing) {
        // A restaurant must never stay closed by accident: red until it opens.
        b->setText(QString::fromUtf8("AÇILAMADI"));
        tip = QString::fromUtf8("%1 açılamadı: %2\nHer dakika yeniden deneniyor.")
                  .arg(QString::fromUtf8(kStoreNames[i]), look::Q(StaffWords(pause.error)));
        shade = Look::Failing;
    } else if (pause.state == PauseState::Paused && pause.until) {
        const auto left = std::max<std::chrono::seconds::rep>(
            0, std::chrono::ceil<std::chrono::seconds>(*pause.until - Now()).count());
        b->setText(
            QString("DURDU %1:%2").arg(left / 60, 2, 10, QChar('0')).arg(left % 60, 2, 10, QChar('0')));
        tip =
            QString::fromUtf8("%1 : Durduruldu, %2'de kendiliğinden açılacak.\nŞimdi açmak için tıklayın.")
                .arg(QString::fromUtf8(kStoreNames[i]), ClockTime(UtcToLocal(TimePointToUtc(*pause.until))));
        shade = Look::Paused;
    } else if (health.failing) {
        // The button itself says that orders are not coming in, and since when.
        b->setText(QString("HATA %1").arg(ClockTime(health.failingSince)));
        tip += QString("\nSiparişler %1'den beri alınamıyor.\nSon hata (%2): %3")
                   .arg(ClockTime(health.failingSince), ClockTime(health.lastPoll),
                        look::Q(StaffWords(health.lastError)));
        shade = Look::Failing;
    } else {
        b->setText(open ? "AÇIK" : "KAPALI");
        if (pause.state == PauseState::Closed) tip += QString::fromUtf8(" (süresiz kapatıldı)");
        if (health.polled) tip += QString("\nSon sorgu %1: çalışıyor").arg(ClockTime(health.lastPoll));
    }
    b->setToolTip(tip);
    // The menu's arrow stays narrow: the button keeps room for "DURDU 12:41".
    static const QString kArrow =
        " QToolButton::menu-button { width: 12px; border: none; background: rgba(0,0,0,40); }";
    static const QString kLooks[] = {
        "QToolButton { background: #2e7d32; color: white; font-weight: bold; padding: 0px;"
        " font-size: 11px; border: none; border-bottom: 4px solid #a5d6a7; }" +
            kArrow,
        "QToolButton { background: #4a5e6b; color: #d0d6da; font-weight: bold; padding: 0px;"
        " font-size: 11px; border: none; }" +
            kArrow,
        "QToolButton { background: #b71c1c; color: white; font-weight: bold; padding: 0px;"
        " font-size: 10px; border: none; border-bottom: 4px solid #ff8a80; }" +
            kArrow,
        "QToolButton { background: #ef6c00; color: white; font-weight: bold; padding: 0px;"
        " font-size: 10px; border: none; border-bottom: 4px solid #ffcc80; }" +
            kArrow};
    const QString& sheet = kLooks[static_cast<int>(shade)];
    if (b->styleSheet() != sheet) b->setStyleSheet(sheet);
    if (const int wanted = b->sizeHint().width(); wanted > b->minimumWidth()) b->setFixedWidth(wanted);
}

void TfrmOnlineSiparisler::SaveReg() {
    desk_.settings.Write(keys::kOrderBoardLayoutVersion, kLayoutVersion);
    QSettings store;
    store.setValue("frmOnlineSiparisler/header", grdSiparis_->header()->saveState());
    // By field name, so a grid with other columns does not group by the wrong one.
    const int group = groups_->GroupColumn();
    store.setValue(
        "frmOnlineSiparisler/groupBy",
        group < 0 ? QString() : QString(OrderListModel::Columns()[static_cast<std::size_t>(group)].field));
}

bool TfrmOnlineSiparisler::RestoreReg() {
    if (desk_.settings.Read(keys::kOrderBoardLayoutVersion) != kLayoutVersion) return false;
    QSettings store;
    const QByteArray state = store.value("frmOnlineSiparisler/header").toByteArray();
    if (state.isEmpty() || !grdSiparis_->header()->restoreState(state)) return false;
    const QString field = store.value("frmOnlineSiparisler/groupBy").toString();
    const auto& columns = OrderListModel::Columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!field.isEmpty() && field == columns[c].field) groups_->SetGroupColumn(static_cast<int>(c));
    ShowGroups();  // the stored widths already make room for the arrows
    return true;
}

void TfrmOnlineSiparisler::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!restoreTried_) {
        restoreTried_ = true;
        layoutRestored_ = RestoreReg();
    }
}

void TfrmOnlineSiparisler::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!btnNewLines_->isHidden()) PlaceNewLinesButton();
    // Shares of the grid's width, as the staff are used to them.
    // The grid spans the board; its viewport may not have its new size yet.
    const int w = event->size().width() - grdSiparis_->verticalScrollBar()->sizeHint().width() - 4;
    emptyText_->move((w - emptyText_->width()) / 2, 20);
    if (layoutRestored_) return;  // the user's own widths win
    // Every column at least as wide as its caption and a typical value, so that a 1366 pixel
    // screen shows all of them (the courier and the order number too) without scrolling
    // sideways; what is left goes to the columns with long texts.
    const QFontMetrics plain(grdSiparis_->font());
    QFont boldFont = grdSiparis_->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    // Values that must be read whole; longer texts (names, addresses) may end in "...".
    const std::pair<int, const char*> samples[] = {
        {2, "05.03.2026 12:00:00"}, {4, "05404303686"}, {5, "1.234,50"}, {13, "1234567890"}};
    const int count = grdSiparis_->header()->count();
    std::vector<int> widths(static_cast<std::size_t>(count), 0);
    for (int c = 1; c < count; ++c) widths[c] = grdSiparis_->header()->sectionSizeHint(c) + 6;
    for (const auto& [column, text] : samples)
        if (column < count)
            widths[column] = std::max(widths[column], plain.horizontalAdvance(QString::fromUtf8(text)) + 14);
    if (count > 3)
        widths[3] = std::max(widths[3], bold.horizontalAdvance(QString::fromUtf8("TESLİM EDİLDİ")) + 16);
    int used = grdSiparis_->columnWidth(0);
    for (int c = 1; c < count; ++c) used += widths[c];
    const int spare = w - used;
    if (spare > 0) {
        const std::pair<int, int> shares[] = {{1, 30}, {6, 45}, {12, 15}, {7, 10}};
        for (const auto& [column, percent] : shares)
            if (column < count) widths[column] += spare * percent / 100;
    }
    for (int c = 1; c < count; ++c) grdSiparis_->setColumnWidth(c, widths[c]);
}

bool TfrmOnlineSiparisler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdSiparis_->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                mouseDown_ = true;
                lastClick_->start();
                break;
            case QEvent::MouseButtonRelease:
                mouseDown_ = false;
                lastClick_->start();
                break;
            default:
                break;
        }
    }
    if (watched == grdSiparis_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            mnuSiparisDetayClick();
            return true;
        }
    }
    if (watched == edtRecordCount_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtRecordCountEnter();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace od
