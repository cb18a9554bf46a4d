#include "report/ObjectLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

#include "report/Barcode.h"

namespace od::report {

double TextHeight(const LaidObject& l) {
    if (l.lines.isEmpty()) return 0;
    return l.lines.size() * l.lineHeight - l.obj->lineSpacing + 2 * l.obj->gapY;
}

QStringList WrapText(const QString& text, const QFont& font, double width, std::vector<bool>& ends) {
    QStringList out;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (normalized.endsWith(u'\n')) normalized.chop(1);  // a trailing break adds no line
    if (normalized.isEmpty()) return out;
    for (const QString& para : normalized.split(u'\n')) {
        if (width <= 0 || para.isEmpty()) {
            out << para;
            ends.push_back(true);
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            QString part = para.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
            out << part;
            ends.push_back(false);
        }
        layout.endLayout();
        if (!ends.empty()) ends.back() = true;
    }
    return out;
}

namespace {

QRectF PictureRect(const ReportObject& o, const QRectF& r) {
    QSizeF size = o.image.size();  // one image pixel per 96 dpi pixel when not stretched
    if (o.stretched) {
        size = o.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
    }
    QRectF out(r.topLeft(), size);
    if (o.center || (o.stretched && o.keepAspect)) out.moveCenter(r.center());
    if (!o.center && o.stretched && o.keepAspect) out.moveTopLeft(r.topLeft());
    return out;
}

QPen FramePen(const FrameStyle& f) {
    QPen pen(f.color.isValid() ? f.color : QColor(Qt::black));
    pen.setWidthF(std::max(0.1, f.width));
    pen.setStyle(f.style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

bool EmitJustified(const LaidObject& l, const QRectF& r, const QString& line, double baseline,
                   std::vector<PageItem>& items) {
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2) return false;
    const QFontMetricsF fm(l.font);
    double used = 0;
    for (const QString& w : words) used += fm.horizontalAdvance(w);
    const double gap = (r.width() - 2 * l.obj->gapX - used) / (words.size() - 1);
    double x = r.left() + l.obj->gapX;
    for (const QString& w : words) {
        PageItem it;
        it.kind = PageItem::Kind::Text;
        it.object = l.obj->name;
        it.rect = r;
        it.text = w;
        it.baseline = QPointF(x, baseline);
        it.font = l.font;
        it.color = l.color;
        it.clip = l.obj->clipped;
        items.push_back(std::move(it));
        x += fm.horizontalAdvance(w) + gap;
    }
    return true;
}

void EmitText(const LaidObject& l, const QRectF& r, std::vector<PageItem>& items) {
    const ReportObject& o = *l.obj;
    if (l.lines.isEmpty()) return;
    const QFontMetricsF fm(l.font);
    const double block = l.lines.size() * l.lineHeight - o.lineSpacing;
    double top = r.top() + o.gapY;
    if (o.vAlign == VAlign::Center)
        top = r.top() + (r.height() - block) / 2;
    else if (o.vAlign == VAlign::Bottom)
        top = r.bottom() - o.gapY - block;
    for (int i = 0; i < l.lines.size(); ++i) {
        const QString& line = l.lines[i];
        const double baseline = top + i * l.lineHeight + l.ascent;
        // Justified lines but the last of a paragraph spread their words over the width.
        if (o.hAlign == HAlign::Block && !l.paragraphEnds[static_cast<std::size_t>(i)] &&
            EmitJustified(l, r, line, baseline, items))
            continue;
        const double w = fm.horizontalAdvance(line);
        double x = r.left() + o.gapX;
        if (o.hAlign == HAlign::Right)
            x = r.right() - o.gapX - w;
        else if (o.hAlign == HAlign::Center)
            x = r.left() + (r.width() - w) / 2;
        PageItem it;
        it.kind = PageItem::Kind::Text;
        it.object = o.name;
        it.rect = r;
        it.text = line;
        it.baseline = QPointF(x, baseline);
        it.font = l.font;
        it.color = l.color;
        it.clip = o.clipped;
        items.push_back(std::move(it));
    }
}

// Text laid out in the memo's own frame, then turned onto the page.
void EmitRotatable(const LaidObject& l, const QRectF& r, std::vector<PageItem>& items) {
    const int rotation = l.obj->rotation;
    if (rotation == 0) {
        EmitText(l, r, items);
        return;
    }
    const bool sideways = rotation == 90 || rotation == 270;
    const QRectF local(0, 0, sideways ? r.height() : r.width(), sideways ? r.width() : r.height());
    const QPointF pivot = rotation == 90 ? r.bottomLeft() : rotation == 270 ? r.topRight() : r.bottomRight();
    const std::size_t first = items.size();
    EmitText(l, local, items);
    for (std::size_t i = first; i < items.size(); ++i) {
        items[i].rotation = rotation;
        items[i].pivot = pivot;
    }
}

void EmitBarcode(const LaidObject& l, const QRectF& r, std::vector<PageItem>& items) {
    BarcodeShapes shapes;
    QString error;
    if (!MakeBarcode(l.obj->barType, l.barcodeData, l.obj->showText, r, shapes, error)) {
        // A barcode that cannot be drawn still shows what it carries.
        PageItem it;
        it.kind = PageItem::Kind::Text;
        it.object = l.obj->name;
        it.rect = r;
        it.text = l.barcodeData;
        it.font = l.font;
        it.color = l.color;
        it.baseline = QPointF(r.left() + 2, r.top() + 1 + QFontMetricsF(l.font).ascent());
        it.clip = true;
        items.push_back(std::move(it));
        return;
    }
    for (const QRectF& bar : shapes.bars) {
        PageItem it;
        it.kind = PageItem::Kind::Box;
        it.object = l.obj->name;
        it.rect = bar;
        it.fill = Qt::black;
        items.push_back(std::move(it));
    }
    for (const auto& t : shapes.texts) {
        PageItem it;
        it.kind = PageItem::Kind::Text;
        it.object = l.obj->name;
        it.rect = r;
        it.text = t.text;
        it.font = l.font;
        it.font.setPixelSize(std::max(1, static_cast<int>(std::lround(t.pixelSize))));
        it.color = Qt::black;
        const double w = QFontMetricsF(it.font).horizontalAdvance(t.text);
        it.baseline = QPointF(t.baseline.x() - w / 2, t.baseline.y());
        items.push_back(std::move(it));
    }
}

void EmitFrame(const ReportObject& o, const QRectF& r, std::vector<PageItem>& items) {
    const int s = o.frame.sides;
    if (!s) return;
    const QPen pen = FramePen(o.frame);
    auto add = [&](QLineF line) {
        PageItem it;
        it.kind = PageItem::Kind::Line;
        it.object = o.name;
        it.line = line;
        it.pen = pen;
        items.push_back(std::move(it));
    };
    if (s & 1) add(QLineF(r.topLeft(), r.bottomLeft()));
    if (s & 2) add(QLineF(r.topRight(), r.bottomRight()));
    if (s & 4) add(QLineF(r.topLeft(), r.topRight()));
    if (s & 8) add(QLineF(r.bottomLeft(), r.bottomRight()));
}

}  // namespace

void EmitObject(const LaidObject& l, const QPointF& origin, std::vector<PageItem>& items) {
    const ReportObject& o = *l.obj;
    const QRectF r = l.rect.translated(origin);
    if (o.kind == ObjectKind::Line) {
        PageItem it;
        it.kind = PageItem::Kind::Line;
        it.object = o.name;
        it.line = QLineF(r.topLeft(), QPointF(r.left() + o.rect.width(), r.top() + o.rect.height()));
        it.pen = FramePen(o.frame);
        items.push_back(std::move(it));
        return;
    }
    if (o.kind == ObjectKind::Shape) {
        PageItem it;
        it.kind = PageItem::Kind::Box;
        it.object = o.name;
        it.rect = r;
        it.fill = l.fill;
        it.pen = FramePen(o.frame);
        it.shape = o.shape;
        items.push_back(std::move(it));
        return;
    }
    if (l.fill.isValid()) {
        PageItem it;
        it.kind = PageItem::Kind::Box;
        it.object = o.name;
        it.rect = r;
        it.fill = l.fill;
        items.push_back(std::move(it));
    }
    if (o.kind == ObjectKind::Picture) {
        if (!o.image.isNull()) {
            PageItem it;
            it.kind = PageItem::Kind::Image;
            it.object = o.name;
            it.image = o.image;
            it.rect = PictureRect(o, r);
            items.push_back(std::move(it));
        }
    } else if (o.kind == ObjectKind::Barcode) {
        EmitBarcode(l, r, items);
    } else {
        EmitRotatable(l, r, items);
    }
    EmitFrame(o, r, items);
}

}  // namespace od::report
