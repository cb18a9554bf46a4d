/*
 * Shows a prepared report one page at a time in a modal dialog: a toolbar with previous and next
 * buttons, a page label, a zoom choice, an optional print button and a close button sits above a
 * scroll area holding one rendered page image. Every navigation or zoom change only updates page_
 * or zoom_ and calls ShowPage. ShowPage clamps the index, sets which buttons are enabled, updates
 * the label and re-renders the page. Printing hands the stored report to the host's print
 * function.
 */
#include "report/designer/PreviewDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "report/ReportPainter.h"

namespace od::report {

PreviewDialog::PreviewDialog(PreparedReport report, PrintFn print, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), print_(std::move(print)) {
    setObjectName(QStringLiteral("preview"));
    setWindowTitle(QStringLiteral("Önizleme"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("◀ Önceki"));
    next_ = new QPushButton(QStringLiteral("Sonraki ▶"));
    pageLabel_ = new QLabel;
    auto* zoom = new QComboBox;
    // Each item keeps its zoom factor as data, so the 150 entry carries 1.5.
    for (int z : {75, 100, 150, 200}) zoom->addItem(QStringLiteral("%%1").arg(z), z / 100.0);
    // Index 2 is the 150 entry, matching zoom_'s default of 1.5; the zoom signal is connected
    // further down, so this selection does not render anything.
    zoom->setCurrentIndex(2);
    bar->addWidget(prev_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
    bar->addWidget(zoom);
    bar->addStretch();
    if (print_) {
        auto* printButton = new QPushButton(QStringLiteral("Yazdır"));
        printButton->setObjectName(QStringLiteral("print"));
        connect(printButton, &QPushButton::clicked, this, [this] {
            // The dialog closes only when printing reports success, so a failed or cancelled print
            // leaves the preview open.
            if (print_(report_, this)) accept();
        });
        bar->addWidget(printButton);
    }
    auto* close = new QPushButton(QStringLiteral("Kapat"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    image_ = new QLabel;
    scroll->setWidget(image_);
    layout->addWidget(scroll, 1);

    connect(prev_, &QPushButton::clicked, this, [this] {
        // page_ may step out of range here; ShowPage clamps it back.
        --page_;
        ShowPage();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        ++page_;
        ShowPage();
    });
    connect(zoom, &QComboBox::currentIndexChanged, this, [this, zoom] {
        zoom_ = zoom->currentData().toDouble();
        ShowPage();
    });
    // Within a 1366 x 768 screen less its taskbar and the window's frame.
    resize(620, 696);
    // This runs last because ShowPage touches prev_, next_, pageLabel_ and image_, which all exist
    // by now.
    ShowPage();
}

void PreviewDialog::ShowPage() {
    const int count = static_cast<int>(report_.pages.size());
    // With no pages, max(0, -1) is 0, so page_ stays 0; with 3 pages, an index of 5 becomes 2.
    page_ = std::clamp(page_, 0, std::max(0, count - 1));
    prev_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    pageLabel_->setText(count ? QStringLiteral("Sayfa %1 / %2").arg(page_ + 1).arg(count)
                              : QStringLiteral("Basılacak sayfa yok"));
    if (!count) {
        image_->clear();
        return;
    }
    image_->setPixmap(
        QPixmap::fromImage(RenderPageImage(report_.pages[static_cast<std::size_t>(page_)], 96 * zoom_)));
    // The label is resized to the new pixmap, so the scroll area scrolls over the whole page at
    // each zoom.
    image_->adjustSize();
}

}  // namespace od::report
