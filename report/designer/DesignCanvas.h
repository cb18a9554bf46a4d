#pragma once
// The design view: the page with its bands stacked under their names, objects drawn as they
// print, millimetre rulers, zoom, and the mouse and keyboard edits of the designer.
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "report/PreparedReport.h"
#include "report/TemplateEditor.h"

namespace od::report {

class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(TemplateEditor& editor, QWidget* parent = nullptr);

    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    // Rebuilds the layout after the template changed.
    void Refresh();
    // Where a band is on the canvas (its printing area), for tests and the ruler.
    QRectF BandArea(const QString& band) const;
    QPointF ToScreen(const QString& band, QPointF inBand) const;
    // The page's left edge on the canvas, for the horizontal ruler.
    double PaperLeft() const { return paperLeft_; }

signals:
    void ZoomChanged(double zoom);
    void EditText();  // a memo was double-clicked
    void CursorAt(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct BandGeometry {
        DesignBand band;
        QRectF caption, area;
        std::vector<PageItem> items;  // its objects as they print, in band pixels
    };
    enum class Drag { None, Move, Resize, Rubber };

    void Layout();
    const BandGeometry* BandAt(QPointF p) const;
    QString ObjectAt(QPointF p) const;
    QRectF ObjectRect(const DesignObject& o) const;  // on the canvas
    int HandleAt(QPointF p, QString* object) const;
    static std::vector<QPointF> Handles(const QRectF& r);
    QPointF SnappedMove(QPointF screenDelta) const;  // in band pixels
    QRectF ResizedRect(QPointF screenPos) const;     // in band pixels
    void PaintBand(QPainter& p, const BandGeometry& g);
    void PaintRuler(QPainter& p);

    TemplateEditor& ed_;
    double zoom_ = 1.5;
    double paperLeft_ = 0;
    QRectF paper_;
    std::vector<BandGeometry> bands_;
    Drag drag_ = Drag::None;
    QPointF pressAt_, dragAt_;
    bool dragged_ = false;
    QString pressed_;  // the object the last press hit
    QString resizeObject_;
    int resizeHandle_ = -1;
    QRectF resizeStart_;
};

// The millimetre ruler above the design view; it follows the view's horizontal scrolling.
class HorizontalRuler : public QWidget {
public:
    HorizontalRuler(DesignCanvas& canvas, QScrollArea& area, TemplateEditor& editor,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DesignCanvas& canvas_;
    QScrollArea& area_;
    TemplateEditor& ed_;
};

}  // namespace od::report
