#pragma once
// The values a report works with: dataset cells, expression results and the machine's
// number and date conventions used when they are printed.
#include <QDateTime>
#include <QString>

namespace od::report {

// How numbers and dates print when a template leaves the separators to the machine.
// The desk runs on Turkish Windows machines, hence the defaults.
struct ReportLocale {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QString currency = QStringLiteral("₺");
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

class Value {
public:
    enum class Type { Null, Bool, Number, Text, Date };

    Value() = default;
    static Value Text(QString s);
    static Value Number(double n);
    static Value Bool(bool b);
    static Value Date(QDateTime d);

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsNumeric() const { return type_ == Type::Number || type_ == Type::Bool; }

    // Text that reads as a number counts as one (templates add fields that are text);
    // ok says whether the conversion was clean. Null is 0.
    double ToNumber(bool* ok = nullptr) const;
    bool ToBool() const;
    QDateTime ToDate() const;
    // The text a value prints as without a display format.
    QString ToText(const ReportLocale& locale) const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    QString text_;
    QDateTime date_;
};

// Day count with a fraction of a day since 1899-12-30, the way templates do date arithmetic.
double DateToDays(const QDateTime& d);
QDateTime DaysToDate(double days);

// Reads "12,5" as well as "12.5" (template attributes written under a Windows locale).
double ParseLooseNumber(const QString& text, bool* ok = nullptr);

}  // namespace od::report
