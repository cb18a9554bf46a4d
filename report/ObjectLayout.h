#pragma once
// One template object after its values are known: wrapped text lines, font, colours and
// its box in the band; and how such an object becomes page items.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>
#include <vector>

#include "report/PreparedReport.h"
#include "report/Template.h"

namespace od::report {

struct LaidObject {
    const ReportObject* obj = nullptr;
    QRectF rect;  // relative to the band, after stretching and shifting
    QStringList lines;
    std::vector<bool> paragraphEnds;  // per line: the last line of its paragraph
    QFont font;
    QColor color, fill;
    double lineHeight = 0, ascent = 0;
    QString barcodeData;
};

// The text's lines as Qt wraps them at word boundaries (anywhere in a word longer than
// the width); width <= 0 breaks only at line breaks.
QStringList WrapText(const QString& text, const QFont& font, double width, std::vector<bool>& ends);

// The height the text needs with the memo's gaps and line spacing; 0 without text.
double TextHeight(const LaidObject& l);

// Appends the object's fill, content and frame, placed at origin, to items.
void EmitObject(const LaidObject& l, const QPointF& origin, std::vector<PageItem>& items);

}  // namespace od::report
