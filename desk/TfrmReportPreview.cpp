/*
 * Shows a prepared report in a modal preview, one page at a time, as an image inside a scroll area
 * under a toolbar of page, zoom, fit, print and close buttons. ShowPage, SetZoom and FitWidth each
 * clamp their value into page_ or zoom_ and then call Render, which rebuilds the labels, the
 * arrows' enabled state and the page image from those two fields. The dialog closes as accepted
 * only when the print callback reports success. AskPrinter asks for a printer and a copy count,
 * and WindowReportHooks bundles it with the preview and the template designer, each opened over
 * the active modal widget.
 */
#include "desk/TfrmReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "report/ReportPainter.h"
#include "ui/DeskLook.h"

namespace od {

TfrmReportPreview::TfrmReportPreview(report::PreparedReport report, const std::string& title,
                                     std::function<bool(const report::PreparedReport&)> print,
                                     QWidget* parent)
    : QDialog(parent), report_(std::move(report)), print_(std::move(print)) {
    setObjectName("frmReportPreview");
    setWindowTitle(QStringLiteral("Önizleme - ") + look::Q(title));
    resize(look::FitSmallestScreen(QSize(720, 700)));

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Buttons join the bar in the order they are created, so the order of these calls is their
    // left-to-right order.
    auto button = [&](const char* name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setMinimumHeight(34);
        b->setAutoDefault(false);  // Enter in the preview prints nothing by accident
        bar->addWidget(b);
        return b;
    };
    btnPrev_ = button("btnPrev", QStringLiteral("◀"), QStringLiteral("Önceki sayfa"));
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName("lblPage");
    lblPage_->setMinimumWidth(110);
    lblPage_->setAlignment(Qt::AlignCenter);
    bar->addWidget(lblPage_);
    btnNext_ = button("btnNext", QStringLiteral("▶"), QStringLiteral("Sonraki sayfa"));
    bar->addSpacing(16);
    auto* zoomOut = button("btnZoomOut", QStringLiteral("−"), QStringLiteral("Uzaklaştır"));
    lblZoom_ = new QLabel(this);
    lblZoom_->setObjectName("lblZoom");
    lblZoom_->setMinimumWidth(56);
    lblZoom_->setAlignment(Qt::AlignCenter);
    bar->addWidget(lblZoom_);
    auto* zoomIn = button("btnZoomIn", QStringLiteral("+"), QStringLiteral("Yakınlaştır"));
    auto* fit =
        button("btnFit", QStringLiteral("Sığdır"), QStringLiteral("Sayfayı pencere genişliğine sığdır"));
    bar->addStretch();
    auto* printButton = button("btnPrint", QStringLiteral("YAZDIR"), QStringLiteral("Yazıcı seçip yazdır"));
    auto* close = button("btnClose", QStringLiteral("KAPAT"), QString());
    // Print stays disabled without a callback or without pages, so this button never prints an
    // empty report.
    printButton->setEnabled(static_cast<bool>(print_) && !report_.pages.empty());
    layout->addLayout(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scrPage");
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setStyleSheet("QScrollArea { background: #6b7780; }");
    imgPage_ = new QLabel;
    imgPage_->setObjectName("imgPage");
    scroll_->setWidget(imgPage_);
    layout->addWidget(scroll_, 1);

    connect(btnPrev_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    // Each zoom step multiplies or divides by 1.25, for example 1.0 to 1.25 to 1.5625; SetZoom
    // clamps the result to kMinZoom..kMaxZoom.
    connect(zoomIn, &QPushButton::clicked, this, [this] { SetZoom(zoom_ * 1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { SetZoom(zoom_ / 1.25); });
    connect(fit, &QPushButton::clicked, this, &TfrmReportPreview::FitWidth);
    connect(printButton, &QPushButton::clicked, this, [this] {
        // A failed or cancelled print returns false and leaves the preview open.
        if (print_ && print_(report_)) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the labels and the page image before the dialog is first shown.
    Render();
}

void TfrmReportPreview::ShowPage(int page) {
    const int last = static_cast<int>(report_.pages.size()) - 1;
    // With no pages, last is -1 and the range becomes 0..0, so page_ stays 0; with 3 pages, a
    // request for 5 gives page 2.
    page_ = std::clamp(page, 0, std::max(last, 0));
    Render();
    // Each page change starts at the top of the new page.
    scroll_->verticalScrollBar()->setValue(0);
}

void TfrmReportPreview::SetZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    Render();
}

void TfrmReportPreview::FitWidth() {
    if (report_.pages.empty()) return;
    // The page width in pixels at zoom 1 is its millimetres times kPxPerMm; the viewport width
    // less a 24 px margin divided by it gives the zoom, for example a 600 px room and a 400 px
    // page give 1.5 before clamping.
    const double pageWidth = report_.pages[static_cast<std::size_t>(page_)].widthMm * report::kPxPerMm;
    const int room = scroll_->viewport()->width() - 24;
    if (pageWidth > 0 && room > 0) SetZoom(room / pageWidth);
}

void TfrmReportPreview::Render() {
    const int count = static_cast<int>(report_.pages.size());
    lblPage_->setText(count == 0 ? QStringLiteral("Sayfa yok")
                                 : QStringLiteral("Sayfa %1 / %2").arg(page_ + 1).arg(count));
    // Puts the percent sign first and rounds the zoom, so 1.25 shows as "%125".
    lblZoom_->setText(QStringLiteral("%%1").arg(qRound(zoom_ * 100)));
    btnPrev_->setEnabled(page_ > 0);
    // Both arrows end up disabled when there are no pages, because page_ is then 0 and count is 0.
    btnNext_->setEnabled(page_ + 1 < count);
    if (count == 0) {
        imgPage_->clear();
        return;
    }
    // The resolution passed is 96 times the zoom, so a zoom of 1.25 renders at 120; the label then
    // takes the image's size, so the scroll area can scroll over the whole page.
    const QImage image = report::RenderPageImage(report_.pages[static_cast<std::size_t>(page_)], 96 * zoom_);
    imgPage_->setPixmap(QPixmap::fromImage(image));
    imgPage_->resize(image.size());
}

// Writes printer and copies only when the user confirms and at least one printer is installed;
// otherwise both keep their values and the result is false. The given printer is preselected when
// a name matches it exactly, ignoring case.
bool AskPrinter(IPrinters& printers, QWidget* parent, std::string& printer, int& copies) {
    QDialog dialog(parent);
    dialog.setObjectName("frmPrintDialog");
    dialog.setWindowTitle(QStringLiteral("Yazdır"));
    auto* form = new QFormLayout(&dialog);
    auto* list = new QComboBox(&dialog);
    list->setObjectName("cbxPrinter");
    for (const auto& name : printers.InstalledPrinters()) list->addItem(look::Q(name));
    if (const int at = list->findText(look::Q(printer), Qt::MatchFixedString); at >= 0)
        list->setCurrentIndex(at);
    auto* count = new QSpinBox(&dialog);
    count->setObjectName("edtCopies");
    count->setRange(1, 99);
    count->setValue(std::max(copies, 1));
    form->addRow(QStringLiteral("Yazıcı"), list);
    form->addRow(QStringLiteral("Kopya sayısı"), count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Yazdır"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(list->count() > 0);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The empty-list check repeats the disabled OK button's rule for the case where the dialog is
    // accepted some other way.
    if (dialog.exec() != QDialog::Accepted || list->count() == 0) return false;
    printer = look::S(list->currentText());
    copies = count->value();
    return true;
}

// The hooks keep a pointer to printers, so printers must outlive every call of the returned hooks.
TicketReportHooks WindowReportHooks(IPrinters& printers, std::function<void(const std::string&)> log,
                                    std::function<report::SaveAnswer(QWidget*, const QString&)> askSave) {
    TicketReportHooks hooks;
    IPrinters* p = &printers;
    hooks.printDialog = [p](std::string& printer, int& copies) {
        return AskPrinter(*p, QApplication::activeModalWidget(), printer, copies);
    };
    hooks.preview = [](const report::PreparedReport& prepared, const std::string& title,
                       std::function<bool(const report::PreparedReport&)> print) {
        TfrmReportPreview window(prepared, title, std::move(print), QApplication::activeModalWidget());
        // Blocks until the preview is closed, whether by printing or by closing.
        window.exec();
    };
    hooks.design = [log, askSave](const QString& file, std::shared_ptr<const report::ReportData> data,
                                  std::function<bool(const report::PreparedReport&)> print) {
        report::DesignerServices services;
        services.data = std::move(data);
        // The designer's print ignores the widget it is given and passes only the pages on to the
        // caller's print.
        services.print = [print](const report::PreparedReport& pages, QWidget*) { return print(pages); };
        services.log = [log](const QString& line) { log(line.toStdString()); };
        services.askSave = askSave;
        report::OpenTemplateDesigner(QApplication::activeModalWidget(), file, std::move(services));
    };
    return hooks;
}

}  // namespace od
