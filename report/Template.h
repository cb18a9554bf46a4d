#pragma once
// A template as read from an FR3 file: pages, bands and the objects on them, with every
// default the file leaves out filled in. Immutable once read; shared through the cache.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

#include "report/Expression.h"
#include "report/ReportFormat.h"

namespace od::report {

struct FontStyle {
    QString family = QStringLiteral("Arial");
    double pixelSize = 13.0;  // 96 dpi pixels; 10 pt
    int style = 0;            // 1 bold, 2 italic, 4 underline, 8 strike-out
    QColor color = Qt::black;
};

struct FrameStyle {
    int sides = 0;  // 1 left, 2 right, 4 top, 8 bottom
    double width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    QColor color = Qt::black;
};

struct Highlight {
    ExprPtr condition;
    bool hasFont = false;
    FontStyle font;
    QColor fill;  // invalid: keep the memo's
};

enum class ObjectKind { Memo, Line, Shape, Picture, Barcode };
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Center, Bottom };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diagonal1, Diagonal2 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    QRectF rect;  // 96 dpi pixels, relative to the band
    FontStyle font;
    FrameStyle frame;
    QColor fill;  // invalid: transparent

    // Memo
    std::vector<TextSegment> text;
    QString dataSet, dataField;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    bool hideZeros = false;
    bool shiftWhenAboveStretches = true;
    double gapX = 2, gapY = 1, lineSpacing = 2;
    int rotation = 0;  // degrees counter-clockwise: 0, 90, 180 or 270
    StretchMode stretch = StretchMode::DontStretch;
    DisplayFormat format;
    std::vector<DisplayFormat> formats;  // one per bracketed expression
    std::vector<Highlight> highlights;

    // Shape
    ShapeKind shape = ShapeKind::Rectangle;
    // Line drawn towards a negative width or height
    bool diagonal = false;

    // Picture
    QImage image;
    bool stretched = true, keepAspect = true, center = false;

    // Barcode: the value comes from expression, the data field or the text.
    QString barType;
    ExprPtr barExpression;
    bool showText = true;
};

enum class BandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    Data,
    GroupHeader,
    GroupFooter,
    Child,
    Overlay
};

struct Band {
    BandKind kind = BandKind::Data;
    QString name;
    int level = 0;  // data bands: 1 master, 2 detail, 3 sub-detail...
    double top = 0, height = 0;
    bool visible = true;
    bool stretched = false;
    QString dataSetName;
    int rowCount = -1;  // -1: not written
    ExprPtr filter;
    ExprPtr condition;  // group header
    QString childName;
    bool startNewPage = false;
    bool printIfDetailEmpty = false;
    bool keepTogether = false;  // a data band's row stays on one page with its details
    bool reprintOnNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;  // page footer only: a header prints before the page is known to be the last
    FontStyle font;
    std::vector<ReportObject> objects;
};

struct Page {
    double widthMm = 210, heightMm = 297;
    double leftMm = 10, rightMm = 10, topMm = 10, bottomMm = 10;
    bool endless = false;
    bool dotMatrix = false;
    bool titleBeforeHeader = true;
    std::vector<Band> bands;
    std::vector<ReportObject> pageObjects;  // outside any band: printed on every page
};

struct ReportVariable {
    QString name;
    ExprPtr expr;
};

struct Template {
    QString file;
    std::vector<Page> pages;
    std::vector<ReportVariable> variables;
    // What the engine skipped (unknown elements, attributes, script handlers), each once.
    std::vector<QString> skipped;
    bool usesTotalPages = false;
    // The printer the template was saved for ("Default" or empty: the system's default).
    QString printer;
    int copies = 1;
};

}  // namespace od::report
