#include "report/ReportPainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPolygonF>
#include <algorithm>

namespace od::report {

void PaintPage(QPainter& painter, const PreparedPage& page) {
    painter.save();
    const QPaintDevice* device = painter.device();
    const double sx = device ? device->logicalDpiX() / 96.0 : 1.0;
    const double sy = device ? device->logicalDpiY() / 96.0 : 1.0;
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& it : page.items) {
        switch (it.kind) {
            case PageItem::Kind::Text:
                painter.save();
                if (it.rotation != 0) {
                    painter.translate(it.pivot);
                    painter.rotate(-it.rotation);
                }
                if (it.clip) painter.setClipRect(it.rect, Qt::IntersectClip);
                painter.setFont(it.font);
                painter.setPen(it.color);
                painter.drawText(it.baseline, it.text);
                painter.restore();
                break;
            case PageItem::Kind::Line:
                painter.setPen(it.pen);
                painter.drawLine(it.line);
                break;
            case PageItem::Kind::Box: {
                painter.setPen(it.pen);
                painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
                const QRectF& r = it.rect;
                switch (it.shape) {
                    case ShapeKind::Rectangle:
                        painter.drawRect(r);
                        break;
                    case ShapeKind::RoundRectangle: {
                        const double radius = std::min(r.width(), r.height()) / 4;
                        painter.drawRoundedRect(r, radius, radius);
                        break;
                    }
                    case ShapeKind::Ellipse:
                        painter.drawEllipse(r);
                        break;
                    case ShapeKind::Triangle:
                        painter.drawPolygon(
                            QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
                        break;
                    case ShapeKind::Diagonal1:
                        painter.drawLine(r.bottomLeft(), r.topRight());
                        break;
                    case ShapeKind::Diagonal2:
                        painter.drawLine(r.topLeft(), r.bottomRight());
                        break;
                }
                painter.setBrush(Qt::NoBrush);
                break;
            }
            case PageItem::Kind::Image:
                painter.drawImage(it.rect, it.image);
                break;
        }
    }
    painter.restore();
}

bool PaintReport(QPagedPaintDevice& device, const PreparedReport& report) {
    if (report.pages.empty()) return false;
    auto setSize = [&](const PreparedPage& p) {
        const QPageSize size(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        device.setPageLayout(
            QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    };
    setSize(report.pages.front());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            setSize(report.pages[i]);
            if (!device.newPage()) return false;
        }
        PaintPage(painter, report.pages[i]);
    }
    return painter.end();
}

PreparedReport UprightPages(PreparedReport report) {
    for (PreparedPage& page : report.pages) page.heightMm = std::max(page.heightMm, page.widthMm);
    return report;
}

bool WritePdf(const PreparedReport& report, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Kelmora"));
    const bool ok = PaintReport(writer, report);
    return ok && QFile::exists(path);
}

QImage RenderPageImage(const PreparedPage& page, double dpi) {
    const QSize size(static_cast<int>(std::ceil(page.widthMm / 25.4 * dpi)),
                     static_cast<int>(std::ceil(page.heightMm / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    PaintPage(painter, page);
    return image;
}

}  // namespace od::report
