#include "report/Fr3Document.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <cmath>

#include "report/ReportError.h"
#include "report/ReportValue.h"
#include "report/TemplateReader.h"

namespace od::report {

namespace {

class Parser {
public:
    Parser(const QByteArray& bytes, const QString& file) : b_(bytes), file_(file) {}

    Fr3Element Element() {
        Fr3Element e;
        e.line = line_;
        Expect('<');
        e.tag = Name();
        if (e.tag.isEmpty()) Fail(QStringLiteral("öğe adı yok"));
        for (;;) {
            const QByteArray space = Spaces();
            if (At("/>")) {
                e.startEnd = space + "/>";
                pos_ += 2;
                e.gaps = {QByteArray()};
                return e;
            }
            if (At(">")) {
                e.startEnd = space + ">";
                ++pos_;
                break;
            }
            if (space.isEmpty()) Fail(QStringLiteral("öznitelikler arasında boşluk yok"));
            Fr3Attribute a;
            a.lead = space;
            a.name = Name();
            if (a.name.isEmpty()) Fail(QStringLiteral("öznitelik adı bekleniyordu"));
            a.equals = Spaces();
            Expect('=');
            a.equals += '=';
            a.equals += Spaces();
            if (pos_ >= b_.size() || (b_[pos_] != '"' && b_[pos_] != '\''))
                Fail(QStringLiteral("öznitelik değeri tırnak içinde değil"));
            a.quote = b_[pos_++];
            const qsizetype end = b_.indexOf(a.quote, pos_);
            if (end < 0) Fail(QStringLiteral("öznitelik değeri kapanmıyor"));
            a.raw = b_.mid(pos_, end - pos_);
            Advance(end + 1);
            e.attrs.push_back(std::move(a));
        }
        e.gaps.clear();
        QByteArray text;
        for (;;) {
            const qsizetype lt = b_.indexOf('<', pos_);
            if (lt < 0) Fail(QStringLiteral("%1 kapanmıyor").arg(QString::fromUtf8(e.tag)));
            text += b_.mid(pos_, lt - pos_);
            Advance(lt);
            if (At("</")) {
                const qsizetype gt = b_.indexOf('>', pos_);
                if (gt < 0) Fail(QStringLiteral("kapanış etiketi bitmiyor"));
                e.endTag = b_.mid(pos_, gt + 1 - pos_);
                if (e.endTag.mid(2, e.endTag.size() - 3).trimmed() != e.tag)
                    Fail(QStringLiteral("%1 yerine %2 kapanıyor")
                             .arg(QString::fromUtf8(e.tag), QString::fromUtf8(e.endTag)));
                Advance(gt + 1);
                e.gaps.push_back(text);
                return e;
            }
            if (At("<!--") || At("<?") || At("<![CDATA[") || At("<!")) {
                text += Special();
                continue;
            }
            e.gaps.push_back(text);
            text.clear();
            e.children.push_back(Element());
        }
    }

    // Declaration, comments and spaces before the root element.
    QByteArray Prolog() {
        QByteArray out;
        for (;;) {
            const qsizetype lt = b_.indexOf('<', pos_);
            if (lt < 0) Fail(QStringLiteral("dosya boş"));
            out += b_.mid(pos_, lt - pos_);
            Advance(lt);
            if (At("<?") || At("<!")) {
                out += Special();
                continue;
            }
            return out;
        }
    }

    QByteArray Rest() {
        QByteArray out = b_.mid(pos_);
        pos_ = b_.size();
        return out;
    }

private:
    [[noreturn]] void Fail(const QString& what) const {
        throw ReportError(
            QStringLiteral("Şablon okunamadı: %1, satır %2: %3").arg(file_).arg(line_).arg(what));
    }
    bool At(const char* s) const { return b_.mid(pos_).startsWith(s); }
    void Expect(char c) {
        if (pos_ >= b_.size() || b_[pos_] != c)
            Fail(QStringLiteral("'%1' bekleniyordu").arg(QChar::fromLatin1(c)));
        ++pos_;
    }
    void Advance(qsizetype to) {
        for (qsizetype i = pos_; i < to && i < b_.size(); ++i)
            if (b_[i] == '\n') ++line_;
        pos_ = to;
    }
    QByteArray Spaces() {
        const qsizetype start = pos_;
        qsizetype i = pos_;
        while (i < b_.size() && (b_[i] == ' ' || b_[i] == '\t' || b_[i] == '\r' || b_[i] == '\n')) ++i;
        Advance(i);
        return b_.mid(start, i - start);
    }
    QByteArray Name() {
        const qsizetype start = pos_;
        while (pos_ < b_.size()) {
            const char c = b_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '=') break;
            ++pos_;
        }
        return b_.mid(start, pos_ - start);
    }
    QByteArray Special() {
        const char* close = At("<!--") ? "-->" : At("<?") ? "?>" : At("<![CDATA[") ? "]]>" : ">";
        const qsizetype end = b_.indexOf(close, pos_);
        if (end < 0) Fail(QStringLiteral("yorum ya da bildirim kapanmıyor"));
        const qsizetype stop = end + static_cast<qsizetype>(qstrlen(close));
        QByteArray out = b_.mid(pos_, stop - pos_);
        Advance(stop);
        return out;
    }

    const QByteArray& b_;
    QString file_;
    qsizetype pos_ = 0;
    qint64 line_ = 1;
};

// Windows-1254 byte of a character, 0 when the code page has none.
char Cp1254Byte(QChar c) {
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString s = DecodeTemplateBytes(QByteArray(1, static_cast<char>(b)));
            if (s.size() == 1 && s[0] != QChar(0xFFFD)) t.insert(s[0].unicode(), static_cast<char>(b));
        }
        return t;
    }();
    return table.value(c.unicode(), 0);
}

}  // namespace

QByteArray EscapeAttribute(const QString& value, bool legacyBytes) {
    bool cp1254 = legacyBytes;
    for (const QChar c : value)
        if (c.unicode() >= 0x80 && Cp1254Byte(c) == 0) cp1254 = false;
    QByteArray out;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '&':
                out += "&#38;";
                break;
            case '<':
                out += "&#60;";
                break;
            case '>':
                out += "&#62;";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                if (c.unicode() < 0x80)
                    out += static_cast<char>(c.unicode());
                else if (cp1254)
                    out += Cp1254Byte(c);
                else
                    out += QString(c).toUtf8();
        }
    }
    return out;
}

QString UnescapeAttribute(const QByteArray& raw) {
    const QString text = DecodeTemplateBytes(raw);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r') {  // as an XML reader normalises them
            out += u' ';
            continue;
        }
        if (c != u'&') {
            out += c;
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i);
        const QString entity = semi > i ? text.mid(i + 1, semi - i - 1) : QString();
        QString decoded;
        if (entity.startsWith(u"#x") || entity.startsWith(u"#X")) {
            bool ok = false;
            const uint code = entity.mid(2).toUInt(&ok, 16);
            if (ok) decoded = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (entity.startsWith(u'#')) {
            bool ok = false;
            const uint code = entity.mid(1).toUInt(&ok, 10);
            if (ok) decoded = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (entity == u"amp") {
            decoded = QStringLiteral("&");
        } else if (entity == u"lt") {
            decoded = QStringLiteral("<");
        } else if (entity == u"gt") {
            decoded = QStringLiteral(">");
        } else if (entity == u"quot") {
            decoded = QStringLiteral("\"");
        } else if (entity == u"apos") {
            decoded = QStringLiteral("'");
        }
        if (decoded.isEmpty()) {  // a bare '&'
            out += c;
            continue;
        }
        out += decoded;
        i = semi;
    }
    return out;
}

bool Fr3Element::Has(const QString& name) const {
    const QByteArray n = name.toLatin1();
    for (const auto& a : attrs)
        if (a.name == n) return true;
    return false;
}

QString Fr3Element::Get(const QString& name, const QString& def) const {
    const QByteArray n = name.toLatin1();
    for (const auto& a : attrs)
        if (a.name == n) return UnescapeAttribute(a.raw);
    return def;
}

double Fr3Element::Number(const QString& name, double def) const {
    if (!Has(name)) return def;
    bool ok = false;
    const double v = ParseLooseNumber(Get(name), &ok);
    return ok ? v : def;
}

bool Fr3Element::Set(const QString& name, const QString& value, bool legacyBytes) {
    const QByteArray n = name.toLatin1();
    for (auto& a : attrs) {
        if (a.name != n) continue;
        if (UnescapeAttribute(a.raw) == value) return false;
        a.raw = EscapeAttribute(value, legacyBytes);
        if (a.quote == '\'') a.raw.replace('\'', "&#39;");
        return true;
    }
    Fr3Attribute a;
    a.lead = " ";
    a.name = n;
    a.raw = EscapeAttribute(value, legacyBytes);
    // Geometry goes after the name, in the order the other writer uses; the rest at the end.
    static const QList<QByteArray> leading = {"Name", "Left", "Top", "Width", "Height"};
    const qsizetype rank = leading.indexOf(n);
    std::size_t at = attrs.size();
    if (rank >= 0) {
        at = 0;
        for (std::size_t i = 0; i < attrs.size(); ++i) {
            const qsizetype r = leading.indexOf(attrs[i].name);
            if (r >= 0 && r < rank) at = i + 1;
        }
    }
    attrs.insert(attrs.begin() + static_cast<std::ptrdiff_t>(at), std::move(a));
    return true;
}

bool Fr3Element::Remove(const QString& name) {
    const QByteArray n = name.toLatin1();
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
        if (it->name != n) continue;
        attrs.erase(it);
        return true;
    }
    return false;
}

Fr3Element* Fr3Element::Child(const QString& tag) {
    const QByteArray t = tag.toLatin1();
    for (auto& c : children)
        if (c.tag == t) return &c;
    return nullptr;
}

void Fr3Element::InsertChild(std::size_t index, Fr3Element child, const QByteArray& indent) {
    index = std::min(index, children.size());
    if (endTag.isEmpty()) {  // <X/> becomes <X>...</X>
        startEnd = startEnd.left(startEnd.size() - 2) + ">";
        endTag = "</" + tag + ">";
        QByteArray outer = indent;
        if (outer.endsWith("  ")) outer.chop(2);
        gaps = {outer};
    }
    const QByteArray gap = children.empty() ? indent : gaps.front();
    gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(index), gap);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Fr3Element::RemoveChild(std::size_t index) {
    if (index >= children.size()) return;
    gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(index));
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
}

void Fr3Element::Write(QByteArray& out) const {
    out += '<';
    out += tag;
    for (const auto& a : attrs) {
        out += a.lead;
        out += a.name;
        out += a.equals;
        out += a.quote;
        out += a.raw;
        out += a.quote;
    }
    out += startEnd;
    if (endTag.isEmpty()) return;
    for (std::size_t i = 0; i < children.size(); ++i) {
        out += gaps[i];
        children[i].Write(out);
    }
    out += gaps.back();
    out += endTag;
}

Fr3Document Fr3Document::Parse(const QByteArray& bytes, const QString& fileName) {
    Parser p(bytes, fileName);
    Fr3Document d;
    d.prolog_ = p.Prolog();
    d.root_ = p.Element();
    d.epilog_ = p.Rest();
    d.legacy_ = d.prolog_.contains("<?xml") && !d.prolog_.contains("standalone");
    // The writer's locale shows in its fractional numbers; keep to it.
    std::vector<const Fr3Element*> stack{&d.root_};
    bool comma = false, point = false;
    while (!stack.empty()) {
        const Fr3Element* e = stack.back();
        stack.pop_back();
        for (const auto& a : e->attrs) {
            if (a.name != "Left" && a.name != "Top" && a.name != "Width" && a.name != "Height") continue;
            comma |= a.raw.contains(',');
            point |= a.raw.contains('.');
        }
        for (const auto& c : e->children) stack.push_back(&c);
    }
    d.decimalComma_ = comma || !point;
    return d;
}

QByteArray Fr3Document::Serialize() const {
    QByteArray out = prolog_;
    root_.Write(out);
    out += epilog_;
    return out;
}

QString Fr3Document::FormatNumber(double v) const {
    const double rounded = std::round(v * 100000.0) / 100000.0;
    QString s = QString::number(rounded, 'f', 5);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.'))) s.chop(1);
    if (s == u"-0") s = QStringLiteral("0");
    if (decimalComma_) s.replace(u'.', u',');
    return s;
}

QString WriteTemplateFile(const QString& path, const QByteArray& bytes) {
    if (QFile::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) return QStringLiteral("Yedek dosyası yazılamadı: %1").arg(backup);
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("Şablon kaydedilemedi: %1: %2").arg(path, f.errorString());
    f.write(bytes);
    if (!f.commit()) return QStringLiteral("Şablon kaydedilemedi: %1: %2").arg(path, f.errorString());
    return {};
}

}  // namespace od::report
