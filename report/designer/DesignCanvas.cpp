#include "report/designer/DesignCanvas.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "report/ObjectLayout.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"

namespace od::report {

namespace {

constexpr double kRuler = 30;    // the vertical ruler's width, screen pixels
constexpr double kPad = 16;      // around the paper
constexpr double kCaption = 20;  // a band's name strip above it
constexpr double kSpacing = 6;   // between one band and the next one's name
constexpr double kHandle = 7;
const QColor kSelection(0, 102, 204);

QString BandCaption(const DesignBand& b) {
    QString text = QStringLiteral("%1: %2").arg(BandLabel(b.tag), b.name);
    if (!b.dataSet.isEmpty()) text += QStringLiteral("  ·  ") + b.dataSet;
    return text;
}

// A design-time stand-in for the barcode's value, so its kind and size show.
QString SampleBarcode(const ReportObject& o) {
    return o.barType.contains(QStringLiteral("EAN"), Qt::CaseInsensitive) ? QStringLiteral("869000000001")
                                                                          : QStringLiteral("12345678");
}

}  // namespace

DesignCanvas::DesignCanvas(TemplateEditor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    Refresh();
}

void DesignCanvas::SetZoom(double zoom) {
    zoom = std::clamp(zoom, 0.5, 4.0);
    if (std::abs(zoom - zoom_) < 1e-9) return;
    zoom_ = zoom;
    Refresh();
    emit ZoomChanged(zoom_);
}

void DesignCanvas::Refresh() {
    Layout();
    update();
}

void DesignCanvas::Layout() {
    const double mm = kPxPerMm * zoom_;
    const double paperW = ed_.Property(Prop::PaperWidth).toDouble();
    const double left = ed_.Property(Prop::LeftMargin).toDouble();
    const double top = ed_.Property(Prop::TopMargin).toDouble();
    const double bottom = ed_.Property(Prop::BottomMargin).toDouble();
    // The paper sits in the middle of what the view shows, never under the ruler.
    paperLeft_ = std::max(kRuler + kPad, (width() - paperW * mm) / 2);
    const double x = paperLeft_ + left * mm;
    const double bandWidth = ed_.BandWidth() * zoom_;
    double y = kPad + top * mm;

    std::shared_ptr<const Template> parsed;
    try {
        parsed = ed_.Parsed();
    } catch (const ReportError&) {
    }
    QHash<QString, const ReportObject*> byName;
    if (parsed)
        for (const auto& page : parsed->pages)
            for (const auto& band : page.bands)
                for (const auto& o : band.objects) byName.insert(o.name, &o);

    bands_.clear();
    for (const DesignBand& b : ed_.Bands()) {
        BandGeometry g;
        g.band = b;
        g.caption = QRectF(x, y, bandWidth, kCaption);
        y += kCaption;
        g.area = QRectF(x, y, bandWidth, std::max(1.0, b.height * zoom_));
        y += g.area.height() + kSpacing;
        for (const DesignObject& d : ed_.Objects(b.name)) {
            const ReportObject* o = byName.value(d.name);
            if (!o) continue;
            LaidObject l;
            l.obj = o;
            l.rect = o->rect;
            l.fill = o->fill;
            l.font = MakeFont(o->font);
            l.color = o->font.color;
            if (o->kind == ObjectKind::Memo) {
                const QFontMetricsF fm(l.font);
                l.lineHeight = fm.height() + o->lineSpacing;
                l.ascent = fm.ascent();
                const double across =
                    o->rotation == 90 || o->rotation == 270 ? o->rect.height() : o->rect.width();
                l.lines = WrapText(ed_.Text(d.name), l.font, o->wordWrap ? across - 2 * o->gapX : -1,
                                   l.paragraphEnds);
            } else if (o->kind == ObjectKind::Barcode) {
                l.barcodeData = SampleBarcode(*o);
            }
            EmitObject(l, QPointF(), g.items);
        }
        bands_.push_back(std::move(g));
    }
    if (bands_.empty()) y += 40 * mm;  // room for the hint on an empty page
    paper_ = QRectF(paperLeft_, kPad, paperW * mm, y - kPad + bottom * mm);
    setMinimumSize(static_cast<int>(kRuler + kPad * 2 + paperW * mm),
                   static_cast<int>(paper_.bottom() + kPad * 2));
}

void DesignCanvas::resizeEvent(QResizeEvent*) {
    Layout();
}

QRectF DesignCanvas::BandArea(const QString& band) const {
    for (const auto& g : bands_)
        if (g.band.name == band) return g.area;
    return {};
}

QPointF DesignCanvas::ToScreen(const QString& band, QPointF inBand) const {
    return BandArea(band).topLeft() + inBand * zoom_;
}

const DesignCanvas::BandGeometry* DesignCanvas::BandAt(QPointF p) const {
    for (const auto& g : bands_)
        if (g.caption.united(g.area).adjusted(-kPad, 0, kPad, kSpacing).contains(p)) return &g;
    return nullptr;
}

QRectF DesignCanvas::ObjectRect(const DesignObject& o) const {
    const QRectF area = BandArea(o.band);
    return QRectF(area.topLeft() + o.rect.topLeft() * zoom_, o.rect.size() * zoom_).normalized();
}

QString DesignCanvas::ObjectAt(QPointF p) const {
    // The selection first, so a selected object under another stays grabbable.
    for (const QString& name : ed_.Selection())
        if (const auto o = ed_.Object(name); o && ObjectRect(*o).adjusted(-3, -3, 3, 3).contains(p))
            return name;
    for (auto g = bands_.rbegin(); g != bands_.rend(); ++g) {
        const auto objects = ed_.Objects(g->band.name);
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            if (ObjectRect(*o).adjusted(-3, -3, 3, 3).contains(p)) return o->name;
    }
    return {};
}

std::vector<QPointF> DesignCanvas::Handles(const QRectF& r) {
    const QPointF c = r.center();
    return {r.topLeft(),     QPointF(c.x(), r.top()),    r.topRight(),   QPointF(r.right(), c.y()),
            r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

int DesignCanvas::HandleAt(QPointF p, QString* object) const {
    for (const QString& name : ed_.Selection()) {
        const auto o = ed_.Object(name);
        if (!o) continue;
        const auto handles = Handles(ObjectRect(*o));
        for (std::size_t i = 0; i < handles.size(); ++i) {
            if (QRectF(handles[i] - QPointF(kHandle, kHandle) / 2, QSizeF(kHandle, kHandle))
                    .adjusted(-2, -2, 2, 2)
                    .contains(p)) {
                *object = name;
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

QPointF DesignCanvas::SnappedMove(QPointF screenDelta) const {
    if (ed_.Selection().isEmpty()) return {};
    const auto primary = ed_.Object(ed_.Selection().front());
    if (!primary) return {};
    const QPointF start = ToScreen(primary->band, primary->rect.topLeft());
    const BandGeometry* target = BandAt(dragAt_);
    const QRectF area = target ? target->area : BandArea(primary->band);
    QPointF topLeft = (start + screenDelta - area.topLeft()) / zoom_;
    // Only the way it was dragged snaps: an object moved sideways keeps its height in the band.
    if (ed_.SnapOn() && !(QGuiApplication::keyboardModifiers() & Qt::AltModifier)) {
        const bool otherBand = target && target->band.name != primary->band;
        if (screenDelta.x() != 0) topLeft.setX(ed_.Snap(topLeft.x()));
        if (screenDelta.y() != 0 || otherBand) topLeft.setY(ed_.Snap(topLeft.y()));
    }
    return topLeft - primary->rect.topLeft();
}

QRectF DesignCanvas::ResizedRect(QPointF screenPos) const {
    const QPointF d = (screenPos - pressAt_) / zoom_;
    double l = resizeStart_.left(), t = resizeStart_.top(), r = resizeStart_.right(),
           b = resizeStart_.bottom();
    const int h = resizeHandle_;
    if (h == 0 || h == 6 || h == 7) l += d.x();
    if (h == 2 || h == 3 || h == 4) r += d.x();
    if (h == 0 || h == 1 || h == 2) t += d.y();
    if (h == 4 || h == 5 || h == 6) b += d.y();
    return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE4, 0xE6, 0xEA));
    p.fillRect(paper_.translated(3, 3), QColor(0, 0, 0, 40));
    p.fillRect(paper_, Qt::white);
    const double mm = kPxPerMm * zoom_;
    // Margins
    p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1, Qt::DashLine));
    const double l = paper_.left() + ed_.Property(Prop::LeftMargin).toDouble() * mm;
    const double r = paper_.right() - ed_.Property(Prop::RightMargin).toDouble() * mm;
    p.drawLine(QPointF(l, paper_.top()), QPointF(l, paper_.bottom()));
    p.drawLine(QPointF(r, paper_.top()), QPointF(r, paper_.bottom()));
    if (bands_.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(
            paper_.adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral(
                "Boş şablon.\nÜstteki \"Bant ekle\" ile bir bant ekleyin,\nsonra metin ve alan ekleyin."));
    }
    for (const auto& g : bands_) PaintBand(p, g);
    PaintRuler(p);

    // Selection, where a drag would put it
    for (const QString& name : ed_.Selection()) {
        const auto o = ed_.Object(name);
        if (!o) continue;
        QRectF rr = ObjectRect(*o);
        if (drag_ == Drag::Move && dragged_) {
            const QPointF d = SnappedMove(dragAt_ - pressAt_);
            const auto primary = ed_.Object(ed_.Selection().front());
            const BandGeometry* target = BandAt(dragAt_);
            const QRectF area = target ? target->area : BandArea(primary->band);
            const QPointF shift =
                area.topLeft() + (primary->rect.topLeft() + d) * zoom_ - ObjectRect(*primary).topLeft();
            rr.translate(shift);
        } else if (drag_ == Drag::Resize && dragged_ && name == resizeObject_) {
            QRectF nr = ResizedRect(dragAt_);
            if (ed_.SnapOn()) {
                const QRectF s = resizeStart_;
                auto snapIf = [&](double v, double old) {
                    return std::abs(v - old) > 1e-6 ? ed_.Snap(v) : v;
                };
                nr = QRectF(QPointF(snapIf(nr.left(), s.left()), snapIf(nr.top(), s.top())),
                            QPointF(snapIf(nr.right(), s.right()), snapIf(nr.bottom(), s.bottom())));
            }
            rr = QRectF(BandArea(o->band).topLeft() + nr.topLeft() * zoom_, nr.size() * zoom_);
        }
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rr);
        p.setPen(Qt::white);
        p.setBrush(name == ed_.Selection().front() ? kSelection : kSelection.lighter(150));
        for (const QPointF& h : Handles(rr))
            p.drawRect(QRectF(h - QPointF(kHandle, kHandle) / 2, QSizeF(kHandle, kHandle)));
    }
    if (drag_ == Drag::Rubber && dragged_) {
        p.setPen(QPen(kSelection, 1, Qt::DotLine));
        p.setBrush(QColor(0, 102, 204, 30));
        p.drawRect(QRectF(pressAt_, dragAt_).normalized());
    }
}

void DesignCanvas::PaintBand(QPainter& p, const BandGeometry& g) {
    const bool current = g.band.name == ed_.CurrentBand() && ed_.Selection().isEmpty();
    const bool data = g.band.tag.contains(QStringLiteral("Data"));
    p.fillRect(g.caption, current ? QColor(0xB9, 0xD3, 0xF0)
                          : data  ? QColor(0xDC, 0xE8, 0xF5)
                                  : QColor(0xEC, 0xEC, 0xEC));
    QFont f = font();
    f.setPointSizeF(8.5);
    f.setBold(current);
    p.setFont(f);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(g.caption.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, BandCaption(g.band));

    // Grid dots where they are far enough apart to help
    const double step = ed_.GridPx() * zoom_;
    if (ed_.SnapOn() && step >= 6) {
        p.setPen(QColor(0xC0, 0xC8, 0xD4));
        for (double y = g.area.top(); y <= g.area.bottom(); y += step)
            for (double x = g.area.left(); x <= g.area.right(); x += step) p.drawPoint(QPointF(x, y));
    }
    p.setPen(QPen(QColor(0xB0, 0xB8, 0xC4), 1, Qt::DotLine));
    p.drawLine(g.area.bottomLeft(), g.area.bottomRight());

    // Every object's box, faint, so empty memos can be found
    for (const DesignObject& o : ed_.Objects(g.band.name)) {
        const QRectF r = ObjectRect(o);
        p.setPen(QPen(o.visible ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE0, 0x80, 0x80), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        if (o.kind != ObjectKind::Line) p.drawRect(r);
        if (!o.visible) p.drawText(r, Qt::AlignCenter, o.name);
    }
    p.save();
    p.translate(g.area.topLeft());
    // PaintPage scales 96 dpi pixels to the device; the zoom goes on top of that.
    p.scale(zoom_ * 96.0 / logicalDpiX(), zoom_ * 96.0 / logicalDpiY());
    PreparedPage page;
    page.items = g.items;
    PaintPage(p, page);
    p.restore();
}

void DesignCanvas::PaintRuler(QPainter& p) {
    p.fillRect(QRectF(0, 0, kRuler, height()), QColor(0xF4, 0xF4, 0xF4));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawLine(QPointF(kRuler, 0), QPointF(kRuler, height()));
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    const double mm = kPxPerMm * zoom_;
    // Millimetres from each band's top, where its objects are measured from.
    for (const auto& g : bands_) {
        const double bandMm = g.area.height() / mm;
        for (int i = 0; i <= static_cast<int>(bandMm); ++i) {
            const double y = g.area.top() + i * mm;
            const double len = i % 10 == 0 ? 12 : i % 5 == 0 ? 8 : 4;
            if (mm < 4 && i % 5 != 0) continue;
            p.setPen(QColor(0x70, 0x70, 0x70));
            p.drawLine(QPointF(kRuler - len, y), QPointF(kRuler, y));
            if (i % 10 == 0 && i > 0)
                p.drawText(QRectF(0, y - 6, kRuler - 13, 12), Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(i));
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    pressAt_ = dragAt_ = e->position();
    dragged_ = false;
    QString object;
    const int handle = HandleAt(pressAt_, &object);
    if (handle >= 0) {
        drag_ = Drag::Resize;
        resizeObject_ = object;
        resizeHandle_ = handle;
        resizeStart_ = ed_.Object(object)->rect;
        return;
    }
    const bool shift = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const QString hit = ObjectAt(pressAt_);
    if (!hit.isEmpty()) {
        QStringList selection = ed_.Selection();
        if (shift && selection.contains(hit)) {
            selection.removeAll(hit);
            drag_ = Drag::None;
        } else {
            if (!shift && !selection.contains(hit)) selection.clear();
            selection.removeAll(hit);
            selection.prepend(hit);  // the one grabbed leads the snapping
            drag_ = Drag::Move;
        }
        ed_.SetSelection(selection);
        pressed_ = hit;
        return;
    }
    if (!shift) {
        const BandGeometry* band = BandAt(pressAt_);
        ed_.SetCurrentBand(band ? band->band.name : QString());
    }
    drag_ = Drag::Rubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (const BandGeometry* g = BandAt(pos)) {
        const QPointF in = (pos - g->area.topLeft()) / (kPxPerMm * zoom_);
        emit CursorAt(QStringLiteral("%1: %2 mm, %3 mm")
                          .arg(g->band.name)
                          .arg(in.x(), 0, 'f', 1)
                          .arg(in.y(), 0, 'f', 1));
    }
    if (drag_ == Drag::None) {
        QString object;
        const int h = HandleAt(pos, &object);
        static const Qt::CursorShape shapes[] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        const QString hit = ObjectAt(pos);
        setCursor(h >= 0 ? shapes[h] : !hit.isEmpty() ? Qt::SizeAllCursor : Qt::ArrowCursor);
        // Long expressions are cut off in their box; the whole text shows on hover.
        const QString text = hit.isEmpty() ? QString() : ed_.Text(hit);
        setToolTip(hit.isEmpty() ? QString() : text.isEmpty() ? hit : hit + QStringLiteral(": ") + text);
        return;
    }
    if (!dragged_ && (pos - pressAt_).manhattanLength() < 3) return;
    dragged_ = true;
    dragAt_ = pos;
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Drag drag = std::exchange(drag_, Drag::None);
    dragAt_ = e->position();
    if (!dragged_) {
        // A click (not a drag) on one of several selected objects selects just that one.
        if (drag == Drag::Move && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
            ed_.Selection().size() > 1)
            ed_.SetSelection({pressed_});
        update();
        return;
    }
    switch (drag) {
        case Drag::Move: {
            const QPointF delta = SnappedMove(dragAt_ - pressAt_);
            const BandGeometry* target = BandAt(dragAt_);
            // Snapping is done here already, from where the object is seen.
            ed_.MoveSelection(delta, false, target ? target->band.name : QString());
            break;
        }
        case Drag::Resize:
            ed_.SetRect(resizeObject_, ResizedRect(dragAt_), ed_.SnapOn());
            break;
        case Drag::Rubber: {
            const QRectF area = QRectF(pressAt_, dragAt_).normalized();
            QStringList names = (e->modifiers() & Qt::ShiftModifier) ? ed_.Selection() : QStringList();
            for (const auto& g : bands_)
                for (const auto& o : ed_.Objects(g.band.name))
                    if (area.intersects(ObjectRect(o).adjusted(0, -1, 0, 1)) && !names.contains(o.name))
                        names << o.name;
            ed_.SetSelection(names);
            break;
        }
        case Drag::None:
            break;
    }
    dragged_ = false;
    update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    const QString hit = ObjectAt(e->position());
    if (hit.isEmpty()) return;
    ed_.SetSelection({hit});
    if (ed_.Object(hit)->kind == ObjectKind::Memo) emit EditText();
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    const bool fine = e->modifiers() & Qt::ShiftModifier;
    const bool size = e->modifiers() & Qt::ControlModifier;
    const double step = fine ? 1.0 : ed_.GridPx();
    QPointF d;
    switch (e->key()) {
        case Qt::Key_Left:
            d = {-step, 0};
            break;
        case Qt::Key_Right:
            d = {step, 0};
            break;
        case Qt::Key_Up:
            d = {0, -step};
            break;
        case Qt::Key_Down:
            d = {0, step};
            break;
        case Qt::Key_Delete:
            ed_.DeleteSelection();
            return;
        case Qt::Key_Escape:
            ed_.SetSelection({});
            return;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    if (size)
        ed_.ResizeSelection(QSizeF(d.x(), d.y()));
    else
        ed_.Nudge(d);
}

void DesignCanvas::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
}

HorizontalRuler::HorizontalRuler(DesignCanvas& canvas, QScrollArea& area, TemplateEditor& editor,
                                 QWidget* parent)
    : QWidget(parent), canvas_(canvas), area_(area), ed_(editor) {
    setFixedHeight(22);
    connect(area_.horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&canvas_, &DesignCanvas::ZoomChanged, this, qOverload<>(&QWidget::update));
}

void HorizontalRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawLine(0, height() - 1, width(), height() - 1);
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    const double mm = kPxPerMm * canvas_.Zoom();
    // The canvas' left edge as seen from here (the ruler is the scroll area's sibling).
    const double origin =
        canvas_.mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x() + canvas_.PaperLeft();
    const int paperMm = static_cast<int>(ed_.Property(Prop::PaperWidth).toDouble());
    p.setPen(QColor(0x70, 0x70, 0x70));
    // Millimetres from the paper's left edge, the way page sizes and margins are given.
    for (int i = 0; i <= paperMm; ++i) {
        const double x = origin + i * mm;
        if (mm < 4 && i % 5 != 0) continue;
        const double len = i % 10 == 0 ? 12 : i % 5 == 0 ? 8 : 4;
        p.drawLine(QPointF(x, height() - len), QPointF(x, height()));
        if (i % 10 == 0 && i > 0)
            p.drawText(QRectF(x + 2, 0, 30, 12), Qt::AlignLeft | Qt::AlignTop, QString::number(i));
    }
}

}  // namespace od::report
