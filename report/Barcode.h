#pragma once
// Barcodes drawn by libzint as rectangles (and texts) fitted into an object's box.
#include <QRectF>
#include <QString>
#include <vector>

namespace od::report {

struct BarcodeShapes {
    std::vector<QRectF> bars;
    struct Text {
        QString text;
        QPointF baseline;  // horizontal centre of the text on its baseline
        double pixelSize = 0;
    };
    std::vector<Text> texts;
};

// False for a type the engine does not know or data the symbology refuses; error says why.
bool MakeBarcode(const QString& barType, const QString& data, bool showText, const QRectF& box,
                 BarcodeShapes& out, QString& error);

}  // namespace od::report
