#pragma once
// A report laid out into pages of positioned items, ready to paint on any device.
// Coordinates are 96 dpi pixels from the page's top-left corner.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <vector>

#include "report/Template.h"

namespace od::report {

constexpr double kPxPerMm = 96.0 / 25.4;

struct PageItem {
    enum class Kind { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QString object;  // the template object's name, for tests and diagnostics
    QRectF rect;     // Box, Image; Text: the object's box (the clip when clip is set)

    // Text: one line of a memo
    QString text;
    QPointF baseline;
    QFont font;
    QColor color;
    bool clip = false;
    // Rotated text: baseline and rect are in the memo's own frame, turned by rotation
    // degrees counter-clockwise about pivot on the page.
    double rotation = 0;
    QPointF pivot;

    // Line, Box
    QLineF line;
    QPen pen = QPen(Qt::NoPen);
    QColor fill;
    ShapeKind shape = ShapeKind::Rectangle;

    QImage image;
};

struct PreparedPage {
    double widthMm = 0, heightMm = 0;
    std::vector<PageItem> items;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
};

}  // namespace od::report
