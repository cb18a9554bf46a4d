/*
 * Turns the bytes of an FR3 template into a Template. DecodeTemplateBytes picks UTF-16 from a byte
 * order mark; otherwise it decodes byte by byte as UTF-8 where a sequence is valid and as
 * Windows-1254 elsewhere. EscapeBareAmpersands then lets the XML parser accept stray '&'. ReadNode
 * copies the XML into a Node tree, and Interpreter walks that tree from the report root through
 * pages, bands and objects. It reads attributes through Attrs, which records every name asked for,
 * so attributes nobody read, unknown elements and unsupported features can be listed in
 * Template::skipped instead of stopping the read. Unreadable XML, a wrong root element, a
 * script-built page or a template without pages throw ReportError.
 */
#include "report/TemplateReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>
#include <optional>

namespace od::report {

namespace {

// Windows-1254 for bytes 0x80-0x9F; 0xA0-0xFF is Latin-1 but for the six Turkish letters.
const char16_t kCp1254High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178};

// Decodes a byte that is not part of valid UTF-8. Bytes from 0xA0 up come back as the same code
// point except for the six listed, so 0xE9 gives U+00E9.
char16_t Cp1254(unsigned char b) {
    if (b < 0x80) return b;
    if (b < 0xA0) return kCp1254High[b - 0x80];
    switch (b) {
        case 0xD0:
            return 0x011E;  // Ğ
        case 0xDD:
            return 0x0130;  // İ
        case 0xDE:
            return 0x015E;  // Ş
        case 0xF0:
            return 0x011F;  // ğ
        case 0xFD:
            return 0x0131;  // ı
        case 0xFE:
            return 0x015F;  // ş
        default:
            return b;
    }
}

// Length of the valid UTF-8 sequence at p, 0 when it is not one.
int Utf8Length(const unsigned char* p, std::size_t left) {
    // Lead bytes below 0xC2 (continuation bytes and the overlong 0xC0/0xC1) and from 0xF5 up
    // (beyond U+10FFFF) are rejected at once.
    const unsigned char b = p[0];
    int n = 0;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4;
    else
        return 0;
    // A sequence cut short by the end of the data is not treated as UTF-8, so its lead byte is
    // decoded as Windows-1254.
    if (static_cast<std::size_t>(n) > left) return 0;
    for (int i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    // 0xF0 followed by less than 0x90 is an overlong four-byte form.
    if (b == 0xF0 && p[1] < 0x90) return 0;
    if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    return n;
}

// One element of the file, kept whole so the interpreter can ask for attributes by name.
struct Node {
    QString tag;
    // The source line of the element, used in error and skip messages.
    qint64 line = 0;
    // Attributes are kept in file order. With duplicate names, Attrs finds the first.
    std::vector<std::pair<QString, QString>> attrs;
    std::vector<Node> children;
};

// Reads one node's attributes by name and remembers each name asked for, present or not, so
// Leftovers can report the rest. It holds a reference, so the Node must outlive it.
class Attrs {
public:
    explicit Attrs(const Node& n) : node_(n) {}

    // Has does not mark the name as used. Only Str, Num, Bool and Ignore do.
    bool Has(const QString& name) const { return Find(name) != nullptr; }
    QString Str(const QString& name, const QString& def = {}) {
        const QString* v = Find(name);
        used_.insert(name);
        return v ? *v : def;
    }
    double Num(const QString& name, double def) {
        const QString* v = Find(name);
        used_.insert(name);
        if (!v) return def;
        bool ok = false;
        // A value that ParseLooseNumber rejects falls back to def, just like a missing one.
        const double n = ParseLooseNumber(*v, &ok);
        return ok ? n : def;
    }
    bool Bool(const QString& name, bool def) {
        const QString* v = Find(name);
        used_.insert(name);
        if (!v) return def;
        // Only "true" in any case or "1" is true. Any other present value, such as "0" or "yes",
        // gives false whatever def is.
        return v->compare(u"true", Qt::CaseInsensitive) == 0 || *v == u"1";
    }
    void Ignore(const QString& name) { used_.insert(name); }
    const Node& node() const { return node_; }

    // Attributes nobody asked for, other than those that never change a printed ticket.
    std::vector<QString> Leftovers() const {
        static const QStringList silentPrefixes = {
            QStringLiteral("PreviewOptions."), QStringLiteral("PrintOptions."),
            QStringLiteral("ReportOptions."),  QStringLiteral("EngineOptions."),
            QStringLiteral("Frame.LeftLine."), QStringLiteral("Frame.RightLine."),
            QStringLiteral("Frame.TopLine."),  QStringLiteral("Frame.BottomLine."),
            QStringLiteral("Frame.Shadow"),    QStringLiteral("Frame.DropShadow"),
            QStringLiteral("Fill.Gradient"),   QStringLiteral("Fill.Glass"),
            QStringLiteral("Fill.Hatch"),      QStringLiteral("Fill.ForeColor"),
            QStringLiteral("Fill.Style"),      QStringLiteral("Font.Charset"),
            QStringLiteral("Font.Pitch"),      QStringLiteral("Font.Quality")};
        static const QSet<QString> silent = {QStringLiteral("Name"),
                                             QStringLiteral("AllowVectorExport"),
                                             QStringLiteral("Restrictions"),
                                             QStringLiteral("Tag"),
                                             QStringLiteral("TagStr"),
                                             QStringLiteral("Hint"),
                                             QStringLiteral("Cursor"),
                                             QStringLiteral("DataSet"),
                                             QStringLiteral("FillType"),
                                             QStringLiteral("DesignLevel"),
                                             QStringLiteral("Version"),
                                             QStringLiteral("StoreInDFM"),
                                             QStringLiteral("ScriptLanguage"),
                                             QStringLiteral("PropData"),
                                             QStringLiteral("IniFile"),
                                             QStringLiteral("OldStyleProgress"),
                                             QStringLiteral("DotMatrixReport"),
                                             QStringLiteral("PaperSize"),
                                             QStringLiteral("Bin"),
                                             QStringLiteral("BinOtherPages"),
                                             QStringLiteral("Duplex"),
                                             QStringLiteral("HGuides"),
                                             QStringLiteral("VGuides"),
                                             QStringLiteral("LargeDesignHeight"),
                                             QStringLiteral("MirrorMargins"),
                                             QStringLiteral("Printable"),
                                             QStringLiteral("OutlineText"),
                                             QStringLiteral("Description"),
                                             QStringLiteral("CharSet"),
                                             QStringLiteral("UseDefaultCharset"),
                                             QStringLiteral("RTLReading"),
                                             QStringLiteral("Font.Name"),
                                             QStringLiteral("AllowHTMLTags"),
                                             QStringLiteral("AllowSplit"),
                                             QStringLiteral("KeepTogether"),
                                             QStringLiteral("KeepChild"),
                                             QStringLiteral("KeepHeader"),
                                             QStringLiteral("KeepFooter"),
                                             QStringLiteral("KeepGroupTogether"),
                                             QStringLiteral("AutoWidth"),
                                             QStringLiteral("WordBreak"),
                                             QStringLiteral("ParentFont"),
                                             QStringLiteral("PrintOnParent"),
                                             QStringLiteral("Editable"),
                                             QStringLiteral("Font.Height"),
                                             QStringLiteral("Wysiwyg"),
                                             QStringLiteral("UseJustify")};
        std::vector<QString> out;
        // Leftovers are listed in the node's attribute order, skipping names that were read,
        // listed as silent or match a silent prefix.
        for (const auto& [name, value] : node_.attrs) {
            if (used_.contains(name) || silent.contains(name)) continue;
            if (std::any_of(silentPrefixes.begin(), silentPrefixes.end(),
                            [&](const QString& p) { return name.startsWith(p); }))
                continue;
            out.push_back(name);
        }
        return out;
    }

private:
    const QString* Find(const QString& name) const {
        for (const auto& [n, v] : node_.attrs)
            if (n == name) return &v;
        return nullptr;
    }
    const Node& node_;
    QSet<QString> used_;
};

// Windows' system colours by their COLOR_ index, as a stock Windows shows them; the Windows
// designer stores them as 0xFF000000 | index (a negative number), or by their Delphi name.
struct SystemColour {
    const char* name;
    QRgb rgb;
};
// A colour's position in this array is its COLOR_ index, so the unnamed entry keeps later ones at
// their index. ParseColor gives that entry no name.
constexpr SystemColour kSystemColours[] = {
    {"clscrollbar", 0xC8C8C8},
    {"clbackground", 0x000000},
    {"clactivecaption", 0x99B4D1},
    {"clinactivecaption", 0xBFCDDB},
    {"clmenu", 0xF0F0F0},
    {"clwindow", 0xFFFFFF},
    {"clwindowframe", 0x646464},
    {"clmenutext", 0x000000},
    {"clwindowtext", 0x000000},
    {"clcaptiontext", 0x000000},
    {"clactiveborder", 0xB4B4B4},
    {"clinactiveborder", 0xF4F7FC},
    {"clappworkspace", 0xABABAB},
    {"clhighlight", 0x0078D7},
    {"clhighlighttext", 0xFFFFFF},
    {"clbtnface", 0xF0F0F0},
    {"clbtnshadow", 0xA0A0A0},
    {"clgraytext", 0x6D6D6D},
    {"clbtntext", 0x000000},
    {"clinactivecaptiontext", 0x000000},
    {"clbtnhighlight", 0xFFFFFF},
    {"cl3ddkshadow", 0x696969},
    {"cl3dlight", 0xE3E3E3},
    {"clinfotext", 0x000000},
    {"clinfobk", 0xFFFFE1},
    {"", 0x000000},  // no colour of its own
    {"clhotlight", 0x0066CC},
    {"clgradientactivecaption", 0xB9D1EA},
    {"clgradientinactivecaption", 0xD7E4F2},
    {"clmenuhighlight", 0x3399FF},
    {"clmenubar", 0xF0F0F0},
};

// Accepts Delphi colour names case-insensitively, decimal or '$'-prefixed hex numbers, and system
// colours stored as negative numbers. Empty or unparsable text returns def, and clnone or
// cldefault return an invalid QColor.
QColor ParseColor(const QString& text, const QColor& def) {
    if (text.isEmpty()) return def;
    static const QHash<QString, QColor> named = [] {
        QHash<QString, QColor> h = {{QStringLiteral("clblack"), Qt::black},
                                    {QStringLiteral("clwhite"), Qt::white},
                                    {QStringLiteral("clred"), QColor(255, 0, 0)},
                                    {QStringLiteral("clgray"), QColor(128, 128, 128)},
                                    {QStringLiteral("clsilver"), QColor(192, 192, 192)},
                                    {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
                                    {QStringLiteral("clnavy"), QColor(0, 0, 128)},
                                    {QStringLiteral("clblue"), QColor(0, 0, 255)},
                                    {QStringLiteral("clgreen"), QColor(0, 128, 0)},
                                    {QStringLiteral("clolive"), QColor(128, 128, 0)},
                                    {QStringLiteral("clpurple"), QColor(128, 0, 128)},
                                    {QStringLiteral("clteal"), QColor(0, 128, 128)},
                                    {QStringLiteral("cllime"), QColor(0, 255, 0)},
                                    {QStringLiteral("clyellow"), QColor(255, 255, 0)},
                                    {QStringLiteral("clfuchsia"), QColor(255, 0, 255)},
                                    {QStringLiteral("claqua"), QColor(0, 255, 255)},
                                    {QStringLiteral("clltgray"), QColor(192, 192, 192)},
                                    {QStringLiteral("cldkgray"), QColor(128, 128, 128)},
                                    {QStringLiteral("clmoneygreen"), QColor(192, 220, 192)},
                                    {QStringLiteral("clskyblue"), QColor(166, 202, 240)},
                                    {QStringLiteral("clcream"), QColor(255, 251, 240)},
                                    {QStringLiteral("clmedgray"), QColor(160, 160, 164)},
                                    {QStringLiteral("clnone"), QColor()},
                                    {QStringLiteral("cldefault"), QColor()}};
        for (const SystemColour& c : kSystemColours)
            if (*c.name) h.insert(QString::fromLatin1(c.name), QColor(c.rgb));
        return h;
    }();
    const QString lower = text.toLower();
    if (named.contains(lower)) return named.value(lower);
    bool ok = false;
    // With '$' the digits are hex, otherwise decimal, so "$FF" and "255" both give red.
    long long v = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok);
    if (!ok) return def;
    if (v == 536870911 || v == 536870912) return QColor();  // none, default
    // toLongLong reads "$FF00000F" as a positive number. Subtracting 2^32 gives -16777201, the
    // value the decimal form carries.
    if (v >= 0x80000000LL && v <= 0xFFFFFFFFLL) v -= 0x100000000LL;  // "$FF00000F" is the same colour
    if (v < 0) {
        const long long index = v & 0xFFFFFF;
        // A negative value must have 0xFF as its top byte and an index inside the table. For
        // example, -16777201 gives index 15, clbtnface. Anything else returns def.
        if (v >> 24 != -1 || index >= static_cast<long long>(std::size(kSystemColours))) return def;
        return QColor(kSystemColours[index].rgb);
    }
    // Positive values hold red in the low byte, then green, then blue, the layout ColorText
    // writes. For example, 65535 gives yellow (255, 255, 0).
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// Starts from the parent font, so every attribute not present is inherited. Font.Size in points is
// read after Font.Height, so it wins when both exist. The sign of Height is dropped, so -13 gives
// 13 px. An invalid colour such as clnone becomes black, and a size of zero or less becomes 13 px.
FontStyle ReadFont(Attrs& a, const FontStyle& parent) {
    FontStyle f = parent;
    f.family = a.Str(QStringLiteral("Font.Name"), f.family);
    if (a.Has(QStringLiteral("Font.Height")))
        f.pixelSize = std::abs(a.Num(QStringLiteral("Font.Height"), -13));
    if (a.Has(QStringLiteral("Font.Size")))
        f.pixelSize = a.Num(QStringLiteral("Font.Size"), 10) * 96.0 / 72.0;
    f.style = static_cast<int>(a.Num(QStringLiteral("Font.Style"), f.style));
    f.color = ParseColor(a.Str(QStringLiteral("Font.Color")), f.color);
    if (!f.color.isValid()) f.color = Qt::black;
    if (f.pixelSize <= 0) f.pixelSize = 13;
    return f;
}

FrameStyle ReadFrame(Attrs& a) {
    FrameStyle f;
    // Frame.Typ holds the sides as bits; 0 (the default) draws no frame.
    f.sides = static_cast<int>(a.Num(QStringLiteral("Frame.Typ"), 0));
    f.width = a.Num(QStringLiteral("Frame.Width"), 1);
    f.color = ParseColor(a.Str(QStringLiteral("Frame.Color")), Qt::black);
    const QString style = a.Str(QStringLiteral("Frame.Style"));
    // An unknown or missing style keeps FrameStyle's default pen style.
    if (style == u"fsDash")
        f.style = Qt::DashLine;
    else if (style == u"fsDot" || style == u"fsAltDot" || style == u"fsSquare")
        f.style = Qt::DotLine;
    else if (style == u"fsDashDot")
        f.style = Qt::DashDotLine;
    else if (style == u"fsDashDotDot")
        f.style = Qt::DashDotDotLine;
    return f;
}

QColor ReadFill(Attrs& a) {
    QColor fill = ParseColor(a.Str(QStringLiteral("Color")), QColor());
    // Fill.BackColor, when present, replaces Color even if it does not parse, which leaves the
    // object without fill.
    if (a.Has(QStringLiteral("Fill.BackColor")))
        fill = ParseColor(a.Str(QStringLiteral("Fill.BackColor")), QColor());
    return fill;
}

// prefix is "DisplayFormat." for a memo's own format and empty for items of a Formats list. A
// missing or unknown kind keeps DisplayFormat's default.
DisplayFormat ReadFormat(Attrs& a, const QString& prefix) {
    DisplayFormat f;
    const QString kind = a.Str(prefix + QStringLiteral("Kind"));
    if (kind == u"fkNumeric")
        f.kind = FormatKind::Numeric;
    else if (kind == u"fkDateTime")
        f.kind = FormatKind::DateTime;
    else if (kind == u"fkBoolean")
        f.kind = FormatKind::Boolean;
    f.formatStr = a.Str(prefix + QStringLiteral("FormatStr"));
    f.decimalSeparator = a.Str(prefix + QStringLiteral("DecimalSeparator"));
    f.thousandSeparator = a.Str(prefix + QStringLiteral("ThousandSeparator"));
    return f;
}

// Hex text (possibly with line breaks) to bytes.
QByteArray FromHex(const QString& hex) {
    // Only letters and digits are kept, so line breaks and spaces inside the hex dump do not split
    // bytes.
    QByteArray clean;
    for (const QChar c : hex)
        if (c.isLetterOrNumber()) clean += static_cast<char>(c.unicode());
    return QByteArray::fromHex(clean);
}

// Picture.PropData: the image class name as a short string, then the image, for some
// classes after a 4-byte size. Finding the image by its signature covers both.
QImage DecodePicture(const QString& propData) {
    const QByteArray bytes = FromHex(propData);
    if (bytes.isEmpty()) return {};
    QImage img;
    for (const QByteArray& sig :
         {QByteArray("\x89PNG"), QByteArray("\xFF\xD8\xFF"), QByteArray("BM"), QByteArray("GIF8")}) {
        // Only the first occurrence of each signature is tried. If loading fails there, the next
        // signature is searched, and a null image results when none loads.
        const qsizetype at = bytes.indexOf(sig);
        if (at >= 0 && img.loadFromData(bytes.mid(at))) return img;
    }
    return img;
}

// Fills t_ from the Node tree. Report must run first on the root, because it fills datasetNames_
// before any page is read.
class Interpreter {
public:
    Interpreter(Template& t, const QString& file) : t_(t), file_(file) {}

    void Report(const Node& root) {
        Attrs a(root);
        // The script counts as empty when, with whitespace collapsed, it is empty or only "begin
        // end" with an optional dot. Anything else is listed as skipped, not run.
        const QString script = a.Str(QStringLiteral("ScriptText.Text")).simplified();
        static const QRegularExpression emptyScript(QStringLiteral(R"(^(begin\s*end\.?)?$)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        if (!emptyScript.match(script).hasMatch()) Skip(QStringLiteral("script code (not run)"));
        t_.printer = a.Str(QStringLiteral("PrintOptions.Printer")).trimmed();
        // Copies is never below 1, even for 0 or negative values.
        t_.copies = std::max(1, static_cast<int>(a.Num(QStringLiteral("PrintOptions.Copies"), 1)));
        Finish(a);
        // Bands and memos may name only the designer's component; the list says its name in expressions.
        for (const Node& child : root.children) {
            // This pass must come before the pages, since DataSetName consults datasetNames_ while
            // bands and objects are read.
            if (child.tag != u"Datasets") continue;
            for (const Node& item : child.children) {
                Attrs ia(item);
                const QString component = ia.Str(QStringLiteral("DataSet"));
                const QString name = ia.Str(QStringLiteral("DataSetName"));
                // Items lacking either name are ignored. A later item for the same component
                // replaces an earlier one.
                if (!component.isEmpty() && !name.isEmpty()) datasetNames_.insert(component, name);
            }
        }
        for (const Node& child : root.children) {
            // Each page element becomes one Template page, in file order.
            if (child.tag == u"TfrxReportPage" || child.tag == u"TfrxDMPPage") {
                ReadPage(child);
            } else if (child.tag == u"Variables") {
                for (const Node& item : child.children) ReadVariable(item);
            } else if (child.tag == u"Datasets" || child.tag == u"TfrxDataPage" ||
                       child.tag == u"TfrxDialogPage" || child.tag == u"Styles") {
                continue;  // designer components and input forms: nothing to print
            } else {
                Skip(child.tag);
            }
        }
        // The read fails when no page element was found.
        if (t_.pages.empty()) Fail(root.line, QStringLiteral("şablonda yazdırılacak sayfa yok"));
    }

private:
    [[noreturn]] void Fail(qint64 line, const QString& what) {
        throw ReportError(
            QStringLiteral("Şablon okunamadı: %1, satır %2: %3").arg(file_).arg(line).arg(what));
    }

    // Repeats are dropped, so each unsupported feature appears once, in the order first met.
    void Skip(const QString& what) {
        if (std::find(t_.skipped.begin(), t_.skipped.end(), what) == t_.skipped.end())
            t_.skipped.push_back(what);
    }

    void Finish(Attrs& a) {
        for (const QString& name : a.Leftovers()) {
            // Names of the form On plus an uppercase letter are taken as event handlers and
            // reported with their value. Other leftovers are reported as tag.name.
            if (name.startsWith(QStringLiteral("On")) && name.size() > 2 && name[2].isUpper())
                Skip(QStringLiteral("%1.%2 = %3 (script not run)").arg(a.node().tag, name, a.Str(name)));
            else
                Skip(a.node().tag + u'.' + name);
        }
    }

    // DataSetName wins when set. Otherwise the DataSet component is mapped through the Datasets
    // list, and the component itself is kept when it is not listed. The result is empty when
    // neither attribute exists.
    QString DataSetName(Attrs& a) {
        const QString name = a.Str(QStringLiteral("DataSetName"));
        if (!name.isEmpty()) return name;
        const QString component = a.Str(QStringLiteral("DataSet"));
        return datasetNames_.value(component, component);
    }

    ExprPtr ParseOrReport(const QString& text, qint64 line) {
        // Blank text means no expression and gives nullptr. A parse error is recorded and yields a
        // default Expr, so the caller holds a non-null but empty expression.
        if (text.trimmed().isEmpty()) return nullptr;
        try {
            return ParseExpression(text);
        } catch (const ExprError& e) {
            Skip(QStringLiteral("line %1: expression %2: %3")
                     .arg(line)
                     .arg(text, QString::fromStdString(e.what())));
            return std::make_unique<Expr>();
        }
    }

    void ReadVariable(const Node& item) {
        Attrs a(item);
        const QString name = a.Str(QStringLiteral("Name"));
        const QString value = a.Str(QStringLiteral("Value"));
        if (name.isEmpty() || name.startsWith(u' ')) return;  // a category heading
        ReportVariable v;
        v.name = name;
        v.expr = ParseOrReport(value, item.line);
        t_.variables.push_back(std::move(v));
    }

    void ReadPage(const Node& n) {
        Attrs a(n);
        Page p;
        p.dotMatrix = n.tag == u"TfrxDMPPage";
        // A page built by script cannot be printed without running the script, so it stops the
        // whole read rather than being skipped.
        if (!a.Str(QStringLiteral("OnManualBuild")).isEmpty())
            Fail(n.line,
                 QStringLiteral("sayfa betikle oluşturuluyor (OnManualBuild); betikler çalıştırılmaz"));
        // Sizes are in millimetres. Missing values give A4 portrait with 10 mm margins, the same
        // defaults the editor shows.
        p.widthMm = a.Num(QStringLiteral("PaperWidth"), 210);
        p.heightMm = a.Num(QStringLiteral("PaperHeight"), 297);
        p.leftMm = a.Num(QStringLiteral("LeftMargin"), 10);
        p.rightMm = a.Num(QStringLiteral("RightMargin"), 10);
        p.topMm = a.Num(QStringLiteral("TopMargin"), 10);
        p.bottomMm = a.Num(QStringLiteral("BottomMargin"), 10);
        a.Ignore(QStringLiteral("Orientation"));  // width and height are already swapped
        p.endless = a.Bool(QStringLiteral("EndlessHeight"), false);
        p.titleBeforeHeader = a.Bool(QStringLiteral("TitleBeforeHeader"), true);
        // A dot-matrix page ignores font attributes and hands the fixed grid font down to every
        // band and object.
        const FontStyle pageFont = p.dotMatrix ? DotMatrixFont() : ReadFont(a, FontStyle{});
        a.Ignore(QStringLiteral("Frame.Typ"));
        Finish(a);
        for (const Node& child : n.children) {
            // Children that are neither bands nor objects are listed as skipped.
            if (const auto kind = BandKindOf(child.tag)) {
                p.bands.push_back(ReadBand(child, *kind, pageFont, p.dotMatrix));
            } else if (IsObjectTag(child.tag)) {
                if (auto o = ReadObject(child, pageFont, p.dotMatrix)) p.pageObjects.push_back(std::move(*o));
            } else {
                Skip(child.tag);
            }
        }
        // Bands are ordered by Top. The sort is stable, so bands with equal Top keep their file
        // order.
        std::stable_sort(p.bands.begin(), p.bands.end(),
                         [](const Band& x, const Band& y) { return x.top < y.top; });
        t_.pages.push_back(std::move(p));
    }

    static FontStyle DotMatrixFont() {
        // A 16 px monospaced font is 9.6 px wide per character: the character grid.
        FontStyle f;
        f.family = QStringLiteral("Courier New");
        f.pixelSize = 16;
        return f;
    }

    // The second value is the data level, 1 to 6 for data bands and 0 for every other kind. Tags
    // not in the table return nullopt.
    static std::optional<std::pair<BandKind, int>> BandKindOf(const QString& tag) {
        static const QHash<QString, std::pair<BandKind, int>> kinds = {
            {QStringLiteral("TfrxReportTitle"), {BandKind::ReportTitle, 0}},
            {QStringLiteral("TfrxReportSummary"), {BandKind::ReportSummary, 0}},
            {QStringLiteral("TfrxPageHeader"), {BandKind::PageHeader, 0}},
            {QStringLiteral("TfrxPageFooter"), {BandKind::PageFooter, 0}},
            {QStringLiteral("TfrxColumnHeader"), {BandKind::ColumnHeader, 0}},
            {QStringLiteral("TfrxColumnFooter"), {BandKind::ColumnFooter, 0}},
            {QStringLiteral("TfrxHeader"), {BandKind::Header, 0}},
            {QStringLiteral("TfrxFooter"), {BandKind::Footer, 0}},
            {QStringLiteral("TfrxMasterData"), {BandKind::Data, 1}},
            {QStringLiteral("TfrxDetailData"), {BandKind::Data, 2}},
            {QStringLiteral("TfrxSubdetailData"), {BandKind::Data, 3}},
            {QStringLiteral("TfrxDataBand4"), {BandKind::Data, 4}},
            {QStringLiteral("TfrxDataBand5"), {BandKind::Data, 5}},
            {QStringLiteral("TfrxDataBand6"), {BandKind::Data, 6}},
            {QStringLiteral("TfrxGroupHeader"), {BandKind::GroupHeader, 0}},
            {QStringLiteral("TfrxGroupFooter"), {BandKind::GroupFooter, 0}},
            {QStringLiteral("TfrxChild"), {BandKind::Child, 0}},
            {QStringLiteral("TfrxOverlay"), {BandKind::Overlay, 0}}};
        const auto it = kinds.constFind(tag);
        if (it == kinds.constEnd()) return std::nullopt;
        return *it;
    }

    // Unlike the editor's IsObjectTag this also accepts TfrxDMPCommand, which ReadObject then
    // lists as skipped.
    static bool IsObjectTag(const QString& tag) {
        return tag.startsWith(QStringLiteral("Tfrx")) &&
               (tag.endsWith(QStringLiteral("View")) || tag == u"TfrxDMPCommand");
    }

    Band ReadBand(const Node& n, std::pair<BandKind, int> kind, const FontStyle& pageFont, bool dotMatrix) {
        Attrs a(n);
        Band b;
        b.kind = kind.first;
        b.level = kind.second;
        b.name = a.Str(QStringLiteral("Name"));
        // Of a band's geometry only Top and Height are kept.
        a.Ignore(QStringLiteral("Left"));
        a.Ignore(QStringLiteral("Width"));
        b.top = a.Num(QStringLiteral("Top"), 0);
        b.height = a.Num(QStringLiteral("Height"), 0);
        b.stretched = a.Bool(QStringLiteral("Stretched"), false);
        b.dataSetName = DataSetName(a);
        // rowCount is -1 when the attribute is absent, which keeps "not set" apart from any
        // written count.
        b.rowCount =
            a.Has(QStringLiteral("RowCount")) ? static_cast<int>(a.Num(QStringLiteral("RowCount"), 1)) : -1;
        b.filter = ParseOrReport(a.Str(QStringLiteral("Filter")), n.line);
        b.condition = ParseOrReport(a.Str(QStringLiteral("Condition")), n.line);
        b.childName = a.Str(QStringLiteral("Child"));
        b.startNewPage = a.Bool(QStringLiteral("StartNewPage"), false);
        b.printIfDetailEmpty = a.Bool(QStringLiteral("PrintIfDetailEmpty"), false);
        b.keepTogether = a.Bool(QStringLiteral("KeepTogether"), false);
        b.reprintOnNewPage = a.Bool(QStringLiteral("ReprintOnNewPage"), false);
        b.printOnFirstPage = a.Bool(QStringLiteral("PrintOnFirstPage"), true);
        b.visible = a.Bool(QStringLiteral("Visible"), true);
        // A band's font inherits from the page font. On dot-matrix pages the page font is used as
        // it is.
        b.font = dotMatrix ? pageFont : ReadFont(a, pageFont);
        b.printOnLastPage = a.Bool(QStringLiteral("PrintOnLastPage"), true);
        a.Ignore(QStringLiteral("PrintChildIfInvisible"));
        Finish(a);
        for (const Node& child : n.children) {
            if (IsObjectTag(child.tag)) {
                if (auto o = ReadObject(child, b.font, dotMatrix)) b.objects.push_back(std::move(*o));
            } else {
                Skip(child.tag);
            }
        }
        return b;
    }

    // Returns nullopt for unsupported tags and for invisible objects. Invisible ones are still
    // read completely first, so their leftovers and expression errors are still reported.
    std::optional<ReportObject> ReadObject(const Node& n, const FontStyle& parentFont, bool dotMatrix) {
        Attrs a(n);
        ReportObject o;
        o.name = a.Str(QStringLiteral("Name"));
        o.rect = QRectF(a.Num(QStringLiteral("Left"), 0), a.Num(QStringLiteral("Top"), 0),
                        a.Num(QStringLiteral("Width"), 0), a.Num(QStringLiteral("Height"), 0));
        const bool visible = a.Bool(QStringLiteral("Visible"), true);
        o.font = dotMatrix ? parentFont : ReadFont(a, parentFont);
        o.frame = ReadFrame(a);
        o.fill = ReadFill(a);
        const QString& tag = n.tag;
        if (tag == u"TfrxMemoView" || tag == u"TfrxSysMemoView" || tag == u"TfrxDMPMemoView") {
            ReadMemo(a, n, o);
        } else if (tag == u"TfrxLineView" || tag == u"TfrxDMPLineView") {
            o.kind = ObjectKind::Line;
            o.diagonal = a.Bool(QStringLiteral("Diagonal"), false);
            // A dot-matrix line always gets all four frame sides set.
            if (tag == u"TfrxDMPLineView") o.frame.sides = 15;
        } else if (tag == u"TfrxShapeView") {
            o.kind = ObjectKind::Shape;
            const QString shape = a.Str(QStringLiteral("Shape"));
            // An unknown or missing Shape keeps the default shape kind.
            if (shape == u"skRoundRectangle")
                o.shape = ShapeKind::RoundRectangle;
            else if (shape == u"skEllipse")
                o.shape = ShapeKind::Ellipse;
            else if (shape == u"skTriangle")
                o.shape = ShapeKind::Triangle;
            else if (shape == u"skDiagonal1")
                o.shape = ShapeKind::Diagonal1;
            else if (shape == u"skDiagonal2")
                o.shape = ShapeKind::Diagonal2;
        } else if (tag == u"TfrxPictureView") {
            o.kind = ObjectKind::Picture;
            o.image = DecodePicture(a.Str(QStringLiteral("Picture.PropData")));
            o.stretched = a.Bool(QStringLiteral("Stretched"), true);
            o.keepAspect = a.Bool(QStringLiteral("KeepAspectRatio"), true);
            o.center = a.Bool(QStringLiteral("Center"), false);
            a.Ignore(QStringLiteral("HightQuality"));
            a.Ignore(QStringLiteral("Transparent"));
            a.Ignore(QStringLiteral("TransparentColor"));
            // An undecodable picture is kept with a null image and recorded as skipped.
            if (o.image.isNull()) Skip(QStringLiteral("%1 %2: picture that cannot be read").arg(tag, o.name));
        } else if (tag == u"TfrxBarCodeView" || tag == u"TfrxBarcode2DView") {
            o.kind = ObjectKind::Barcode;
            o.barType =
                a.Str(QStringLiteral("BarType"),
                      tag == u"TfrxBarcode2DView" ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39"));
            o.barExpression = ParseOrReport(a.Str(QStringLiteral("Expression")), n.line);
            o.dataSet = DataSetName(a);
            o.dataField = a.Str(QStringLiteral("DataField"));
            o.showText = a.Bool(QStringLiteral("ShowText"), true);
            std::vector<QString> errors;
            // Barcode text is always split with "[" and "]", unlike memos, which read their
            // delimiters from the file.
            o.text = SplitMemoText(a.Str(QStringLiteral("Text")), QStringLiteral("["), QStringLiteral("]"),
                                   &errors);
            for (const auto& e : errors) Skip(e);
            for (const char* ignored : {"Zoom", "CalcCheckSum", "HAlign", "Text", "WideBarRatio", "TestLine",
                                        "ErrorLevels", "PixelSize", "QuietZone"})
                a.Ignore(QString::fromLatin1(ignored));
        } else {
            Skip(tag);
            return std::nullopt;
        }
        // Finish runs after the tag-specific reads, so their attributes count as used.
        Finish(a);
        for (const Node& child : n.children) {
            // Formats and Highlights lists are taken only for memos. Any other child is reported
            // as tag.child.
            if (child.tag == u"Formats" && o.kind == ObjectKind::Memo) {
                for (const Node& item : child.children) {
                    Attrs fa(item);
                    o.formats.push_back(ReadFormat(fa, {}));
                }
            } else if (child.tag == u"Highlights" && o.kind == ObjectKind::Memo) {
                for (const Node& item : child.children) {
                    Attrs ha(item);
                    o.highlights.push_back(ReadHighlight(ha, {}, o.font, item.line));
                }
            } else {
                Skip(tag + u'.' + child.tag);
            }
        }
        if (!visible) return std::nullopt;
        return o;
    }

    // The highlight font starts from the object's font. hasFont is set only when colour, style or
    // height is present. Style replaces the whole value rather than adding bits, and a missing
    // Fill.BackColor leaves the Color value in place, as in ReadFill.
    Highlight ReadHighlight(Attrs& a, const QString& prefix, const FontStyle& base, qint64 line) {
        Highlight h;
        h.condition = ParseOrReport(a.Str(prefix + QStringLiteral("Condition")), line);
        FontStyle f = base;
        bool hasFont = false;
        if (a.Has(prefix + QStringLiteral("Font.Color"))) {
            f.color = ParseColor(a.Str(prefix + QStringLiteral("Font.Color")), f.color);
            hasFont = true;
        }
        if (a.Has(prefix + QStringLiteral("Font.Style"))) {
            f.style = static_cast<int>(a.Num(prefix + QStringLiteral("Font.Style"), 0));
            hasFont = true;
        }
        if (a.Has(prefix + QStringLiteral("Font.Height"))) {
            f.pixelSize = std::abs(a.Num(prefix + QStringLiteral("Font.Height"), -13));
            hasFont = true;
        }
        a.Ignore(prefix + QStringLiteral("Font.Name"));
        a.Ignore(prefix + QStringLiteral("Font.Charset"));
        a.Ignore(prefix + QStringLiteral("ApplyFont"));
        a.Ignore(prefix + QStringLiteral("ApplyFill"));
        a.Ignore(prefix + QStringLiteral("ApplyFrame"));
        a.Ignore(prefix + QStringLiteral("Visible"));
        h.hasFont = hasFont;
        h.font = f;
        h.fill = ParseColor(a.Str(prefix + QStringLiteral("Color")), QColor());
        if (a.Has(prefix + QStringLiteral("Fill.BackColor")))
            h.fill = ParseColor(a.Str(prefix + QStringLiteral("Fill.BackColor")), QColor());
        return h;
    }

    void ReadMemo(Attrs& a, const Node& n, ReportObject& o) {
        o.kind = ObjectKind::Memo;
        // A missing or unknown alignment keeps the default horizontal and vertical alignment.
        const QString h = a.Str(QStringLiteral("HAlign"));
        if (h == u"haRight")
            o.hAlign = HAlign::Right;
        else if (h == u"haCenter")
            o.hAlign = HAlign::Center;
        else if (h == u"haBlock")
            o.hAlign = HAlign::Block;
        const QString v = a.Str(QStringLiteral("VAlign"));
        if (v == u"vaCenter")
            o.vAlign = VAlign::Center;
        else if (v == u"vaBottom")
            o.vAlign = VAlign::Bottom;
        // Absent attributes give word wrap and clipping on, zeros shown, GapX 2, GapY 1 and
        // LineSpacing 2.
        o.wordWrap = a.Bool(QStringLiteral("WordWrap"), true);
        o.clipped = a.Bool(QStringLiteral("Clipped"), true);
        o.hideZeros = a.Bool(QStringLiteral("HideZeros"), false);
        o.gapX = a.Num(QStringLiteral("GapX"), 2);
        o.gapY = a.Num(QStringLiteral("GapY"), 1);
        o.lineSpacing = a.Num(QStringLiteral("LineSpacing"), 2);
        const QString stretch = a.Str(QStringLiteral("StretchMode"));
        if (stretch == u"smActualHeight")
            o.stretch = StretchMode::ActualHeight;
        else if (stretch == u"smMaxHeight")
            o.stretch = StretchMode::MaxHeight;
        // Objects shift when something above them stretches, unless ShiftMode is smDontShift.
        o.shiftWhenAboveStretches = a.Str(QStringLiteral("ShiftMode")) != u"smDontShift";
        const int rotation = static_cast<int>(a.Num(QStringLiteral("Rotation"), 0));
        // Only right angles are kept. Any other non-zero rotation is reported and the text is
        // printed upright.
        if (rotation == 90 || rotation == 180 || rotation == 270) {
            o.rotation = rotation;
        } else if (rotation != 0) {
            Skip(QStringLiteral("%1 %2: rotation %3 (printed upright)").arg(n.tag, o.name).arg(rotation));
        }
        o.format = ReadFormat(a, QStringLiteral("DisplayFormat."));
        o.dataSet = DataSetName(a);
        o.dataField = a.Str(QStringLiteral("DataField"));
        if (a.Has(QStringLiteral("Highlight.Condition")))
            o.highlights.push_back(ReadHighlight(a, QStringLiteral("Highlight."), o.font, n.line));
        const bool expressions = a.Bool(QStringLiteral("AllowExpressions"), true);
        QString delims = a.Str(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]"));
        // The delimiters are written as "open,close": "<,>" gives "<" and ">", and text without a
        // comma gives an empty closing delimiter.
        const QString open = delims.section(u',', 0, 0), close = delims.section(u',', 1);
        const QString text = a.Str(QStringLiteral("Text"));
        std::vector<QString> errors;
        // With AllowExpressions false an empty opening delimiter is passed. Split errors are
        // reported with the tag and the object name.
        o.text = SplitMemoText(text, expressions ? open : QString(), close, &errors);
        for (const auto& e : errors) Skip(QStringLiteral("%1 %2 %3").arg(n.tag, o.name, e));
        for (const auto& seg : o.text)
            if (seg.expr)
                t_.usesTotalPages |= seg.source.contains(QStringLiteral("TotalPages#"), Qt::CaseInsensitive);
        for (const char* ignored : {"CharSpacing", "ParagraphGap", "FirstParaIndent", "Underlines",
                                    "SuppressRepeated", "Duplicates", "FlowTo", "LineSpacing"})
            a.Ignore(QString::fromLatin1(ignored));
    }

    Template& t_;
    QString file_;
    QHash<QString, QString> datasetNames_;  // designer component -> name in expressions
};

// Recursive. Each call consumes the element through its end tag, and readNextStartElement stops at
// the end tag or an error, which the caller checks. Text between tags is not kept.
Node ReadNode(QXmlStreamReader& xml) {
    Node n;
    n.tag = xml.name().toString();
    n.line = xml.lineNumber();
    for (const auto& attr : xml.attributes())
        n.attrs.emplace_back(attr.qualifiedName().toString(), attr.value().toString());
    while (xml.readNextStartElement()) n.children.push_back(ReadNode(xml));
    return n;
}

}  // namespace

QString DecodeTemplateBytes(const QByteArray& bytes) {
    // FF FE means little-endian and FE FF big-endian. The two-byte mark is dropped before
    // decoding.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf16BE);
        return decode(bytes.mid(2));
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::size_t n = static_cast<std::size_t>(bytes.size());
    std::size_t i = 0;
    // A UTF-8 byte order mark is skipped.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
    QString out;
    // The output never has more UTF-16 units than there are input bytes, since a four-byte UTF-8
    // sequence yields only two.
    out.reserve(static_cast<qsizetype>(n));
    while (i < n) {
        if (p[i] < 0x80) {
            out += QChar(p[i++]);
            continue;
        }
        // Mixed input decodes per sequence. For example, C3 BC becomes ü through UTF-8, while a
        // lone FD becomes ı through Cp1254.
        const int len = Utf8Length(p + i, n - i);
        if (len > 0) {
            out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), len);
            i += static_cast<std::size_t>(len);
        } else {
            out += QChar(Cp1254(p[i++]));
        }
    }
    return out;
}

QString EscapeBareAmpersands(const QString& xml) {
    // \G together with AnchorAtOffsetMatchOption requires the entity to start exactly at the '&'.
    static const QRegularExpression entity(
        QStringLiteral(R"(\G&(#[0-9]+|#x[0-9A-Fa-f]+|amp|lt|gt|quot|apos);)"));
    QString out;
    out.reserve(xml.size());
    for (int i = 0; i < xml.size(); ++i) {
        // For example, "A & B" becomes "A &amp; B", while "&lt;" and "&#39;" are copied as they
        // are.
        if (xml[i] == u'&' && !entity
                                   .match(xml, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption)
                                   .hasMatch()) {
            out += QStringLiteral("&amp;");
        } else {
            out += xml[i];
        }
    }
    return out;
}

std::shared_ptr<const Template> ReadTemplate(const QByteArray& bytes, const QString& fileName) {
    QString xml = EscapeBareAmpersands(DecodeTemplateBytes(bytes));
    // The text is decoded already; the declaration's encoding must not be applied again.
    if (xml.startsWith(QStringLiteral("<?xml"))) {
        const int end = static_cast<int>(xml.indexOf(QStringLiteral("?>")));
        if (end > 0) xml.remove(0, end + 2);
    }
    QXmlStreamReader reader(xml);
    // Empty text or a malformed start fails here, with the reader's error when it has one.
    if (!reader.readNextStartElement()) {
        throw ReportError(QStringLiteral("Şablon okunamadı: %1, satır %2: %3")
                              .arg(fileName)
                              .arg(reader.lineNumber())
                              .arg(reader.hasError() ? reader.errorString() : QStringLiteral("dosya boş")));
    }
    // The root element must be TfrxReport. Any other root is rejected before the tree is read.
    if (reader.name() != u"TfrxReport") {
        throw ReportError(QStringLiteral("Şablon okunamadı: %1, satır %2: FR3 şablonu değil (kök öğe %3)")
                              .arg(fileName)
                              .arg(reader.lineNumber())
                              .arg(reader.name().toString()));
    }
    Node root = ReadNode(reader);
    // Errors met while building the tree surface only here, after ReadNode returns.
    if (reader.hasError()) {
        throw ReportError(QStringLiteral("Şablon okunamadı: %1, satır %2: %3")
                              .arg(fileName)
                              .arg(reader.lineNumber())
                              .arg(reader.errorString()));
    }
    auto t = std::make_shared<Template>();
    t->file = fileName;
    // Report may throw, in which case the partly filled Template is dropped.
    Interpreter(*t, fileName).Report(root);
    return t;
}

std::shared_ptr<const Template> ReadTemplateFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Şablon açılamadı: %1: %2").arg(path, f.errorString()));
    // Only the file's own name, without its directory, is used in later messages.
    return ReadTemplate(f.readAll(), QFileInfo(path).fileName());
}

}  // namespace od::report
