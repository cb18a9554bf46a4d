#pragma once
// An FR3 file as an editable tree that remembers its own bytes: whatever the designer does
// not touch (unknown elements and attributes, whitespace, cp1254 bytes, bare '&') is written
// back exactly as it was read, so an unchanged template saves byte for byte.
#include <QByteArray>
#include <QString>
#include <vector>

namespace od::report {

struct Fr3Attribute {
    QByteArray lead;  // whitespace before the name
    QByteArray name;
    QByteArray equals = "=";  // '=' with any spaces around it
    char quote = '"';
    QByteArray raw;  // the value's bytes as in the file (escaped)
};

struct Fr3Element {
    QByteArray tag;
    std::vector<Fr3Attribute> attrs;
    QByteArray startEnd = "/>";  // what closes the start tag: "/>" or ">", with leading spaces
    // gaps[i] is the raw text before children[i]; gaps.back() the text before the end tag.
    std::vector<QByteArray> gaps{QByteArray()};
    std::vector<Fr3Element> children;
    QByteArray endTag;  // "</Tag>" as written; empty for a self-closing element
    qint64 line = 0;

    bool Has(const QString& name) const;
    // The decoded value; def when the attribute is absent.
    QString Get(const QString& name, const QString& def = {}) const;
    // Decimal comma or point; def when absent or not a number.
    double Number(const QString& name, double def) const;
    // False when the value was already the same (the bytes stay as they were).
    bool Set(const QString& name, const QString& value, bool legacyBytes = false);
    bool Remove(const QString& name);

    Fr3Element* Child(const QString& tag);
    void InsertChild(std::size_t index, Fr3Element child, const QByteArray& indent);
    void RemoveChild(std::size_t index);
    // The element's bytes as they would be written.
    void Write(QByteArray& out) const;
};

class Fr3Document {
public:
    // Throws ReportError naming the file and line when the bytes are not a well-formed element tree.
    static Fr3Document Parse(const QByteArray& bytes, const QString& fileName);
    QByteArray Serialize() const;

    Fr3Element& Root() { return root_; }
    const Fr3Element& Root() const { return root_; }
    // A file without "standalone" in its prolog comes from a pre-Unicode writer: its
    // strings other than memo text are Windows-1254 bytes.
    bool Legacy() const { return legacy_; }
    // Numbers are written with the separator the file already uses (a comma when it has none).
    QString FormatNumber(double v) const;

private:
    QByteArray prolog_, epilog_;
    Fr3Element root_;
    bool legacy_ = false;
    bool decimalComma_ = true;
};

// Attribute text as FR3 files write it: quotes, angle brackets, '&' and line breaks as
// numeric entities; legacyBytes writes Windows-1254 where every character allows it.
QByteArray EscapeAttribute(const QString& value, bool legacyBytes);
QString UnescapeAttribute(const QByteArray& raw);

// Writes bytes to path, keeping the previous file beside it as path + ".bak".
// Returns an empty string or a finished error text.
QString WriteTemplateFile(const QString& path, const QByteArray& bytes);

}  // namespace od::report
