#pragma once
// What the template editor's two source files share: which FR3 elements are pages, bands
// and objects, and how colours and band spacing are written.
#include <QByteArray>
#include <QColor>
#include <QSet>
#include <QString>

#include "report/Template.h"

namespace od::report::editor {

inline constexpr double kBandGap =
    18.89765;  // 5 mm between bands' tops, where the designer shows their names

inline bool IsPageTag(const QByteArray& tag) {
    return tag == "TfrxReportPage" || tag == "TfrxDMPPage";
}

inline bool IsBandTag(const QByteArray& tag) {
    static const QSet<QByteArray> bands = {
        "TfrxReportTitle",   "TfrxReportSummary", "TfrxPageHeader", "TfrxPageFooter", "TfrxColumnHeader",
        "TfrxColumnFooter",  "TfrxHeader",        "TfrxFooter",     "TfrxMasterData", "TfrxDetailData",
        "TfrxSubdetailData", "TfrxDataBand4",     "TfrxDataBand5",  "TfrxDataBand6",  "TfrxGroupHeader",
        "TfrxGroupFooter",   "TfrxChild",         "TfrxOverlay"};
    return bands.contains(tag);
}

inline bool IsObjectTag(const QByteArray& tag) {
    return tag.startsWith("Tfrx") && tag.endsWith("View");
}

inline ObjectKind KindOf(const QByteArray& tag) {
    if (tag == "TfrxLineView" || tag == "TfrxDMPLineView") return ObjectKind::Line;
    if (tag == "TfrxPictureView") return ObjectKind::Picture;
    if (tag == "TfrxBarCodeView" || tag == "TfrxBarcode2DView") return ObjectKind::Barcode;
    if (tag.contains("MemoView")) return ObjectKind::Memo;
    return ObjectKind::Shape;
}

inline QString ColorText(const QColor& c) {
    return QString::number(c.red() + c.green() * 256 + c.blue() * 65536);
}

}  // namespace od::report::editor
