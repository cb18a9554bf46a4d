#include "report/Barcode.h"

#include <zint.h>

#include <QHash>
#include <memory>

namespace od::report {

namespace {

int Symbology(const QString& barType) {
    static const QHash<QString, int> types = {{QStringLiteral("bccode39"), BARCODE_CODE39},
                                              {QStringLiteral("bccode39extended"), BARCODE_EXCODE39},
                                              {QStringLiteral("bccode128"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128a"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128b"), BARCODE_CODE128},
                                              {QStringLiteral("bccode128c"), BARCODE_CODE128},
                                              {QStringLiteral("bccodeean128"), BARCODE_GS1_128},
                                              {QStringLiteral("bccodeean13"), BARCODE_EANX},
                                              {QStringLiteral("bccodeean8"), BARCODE_EANX},
                                              {QStringLiteral("bccodeupc_a"), BARCODE_UPCA},
                                              {QStringLiteral("bccode93"), BARCODE_CODE93},
                                              {QStringLiteral("bccode2_5interleaved"), BARCODE_C25INTER},
                                              {QStringLiteral("bccodeqr"), BARCODE_QRCODE},
                                              {QStringLiteral("bcqr"), BARCODE_QRCODE},
                                              {QStringLiteral("bccodedatamatrix"), BARCODE_DATAMATRIX},
                                              {QStringLiteral("bccodepdf417"), BARCODE_PDF417}};
    return types.value(barType.toLower(), 0);
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

bool MakeBarcode(const QString& barType, const QString& data, bool showText, const QRectF& box,
                 BarcodeShapes& out, QString& error) {
    const int symbology = Symbology(barType);
    if (symbology == 0) {
        error = QStringLiteral("barcode type %1 not supported").arg(barType);
        return false;
    }
    if (data.isEmpty() || box.width() <= 0 || box.height() <= 0) return true;  // nothing to draw
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   static_cast<int>(utf8.size()));
    if (rc >= ZINT_ERROR) {
        error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    const zint_vector& v = *symbol->vector;
    if (v.width <= 0 || v.height <= 0) return true;
    double sx = box.width() / v.width, sy = box.height() / v.height;
    QPointF origin = box.topLeft();
    const bool square = symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX;
    if (square) {  // modules stay square, the symbol centred in its box
        const double s = std::min(sx, sy);
        origin += QPointF((box.width() - v.width * s) / 2, (box.height() - v.height * s) / 2);
        sx = sy = s;
    }
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue;  // background-coloured rectangles
        out.bars.emplace_back(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy);
    }
    for (const zint_vector_string* s = v.strings; s; s = s->next) {
        BarcodeShapes::Text t;
        t.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        t.baseline = QPointF(origin.x() + s->x * sx, origin.y() + s->y * sy);
        t.pixelSize = s->fsize * sy;
        out.texts.push_back(std::move(t));
    }
    return true;
}

}  // namespace od::report
