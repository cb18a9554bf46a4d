#include "report/ReportValue.h"

#include <cmath>

#include "report/ReportFormat.h"

namespace od::report {

namespace {
const QDateTime& Epoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}
}  // namespace

Value Value::Text(QString s) {
    Value v;
    v.type_ = Type::Text;
    v.text_ = std::move(s);
    return v;
}

Value Value::Number(double n) {
    Value v;
    v.type_ = Type::Number;
    v.number_ = n;
    return v;
}

Value Value::Bool(bool b) {
    Value v;
    v.type_ = Type::Bool;
    v.bool_ = b;
    return v;
}

Value Value::Date(QDateTime d) {
    if (!d.isValid()) return Value();
    Value v;
    v.type_ = Type::Date;
    v.date_ = std::move(d);
    return v;
}

double Value::ToNumber(bool* ok) const {
    if (ok) *ok = true;
    switch (type_) {
        case Type::Null:
            return 0;
        case Type::Bool:
            return bool_ ? 1 : 0;
        case Type::Number:
            return number_;
        case Type::Date:
            return DateToDays(date_);
        case Type::Text: {
            bool good = false;
            const double n = ParseLooseNumber(text_.trimmed(), &good);
            if (ok) *ok = good;
            return good ? n : 0;
        }
    }
    return 0;
}

bool Value::ToBool() const {
    switch (type_) {
        case Type::Null:
            return false;
        case Type::Bool:
            return bool_;
        case Type::Number:
            return number_ != 0;
        case Type::Date:
            return true;
        case Type::Text: {
            const QString t = text_.trimmed().toLower();
            if (t == u"true" || t == u"1") return true;
            return false;
        }
    }
    return false;
}

QDateTime Value::ToDate() const {
    switch (type_) {
        case Type::Date:
            return date_;
        case Type::Number:
            return DaysToDate(number_);
        case Type::Text: {
            for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy",
                                  "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
                const QDateTime d = QDateTime::fromString(text_.trimmed(), QString::fromLatin1(f));
                if (d.isValid()) return d;
            }
            return {};
        }
        default:
            return {};
    }
}

QString Value::ToText(const ReportLocale& locale) const {
    switch (type_) {
        case Type::Null:
            return {};
        case Type::Bool:
            return bool_ ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Number:
            return FormatGeneral(number_, locale);
        case Type::Text:
            return text_;
        case Type::Date: {
            const bool midnight = date_.time() == QTime(0, 0);
            if (date_.date() == Epoch().date() && !midnight)  // a time of day without a date
                return FormatDateTime(date_, locale.longTimeFormat, locale);
            return FormatDateTime(
                date_,
                midnight ? locale.shortDateFormat : locale.shortDateFormat + u' ' + locale.longTimeFormat,
                locale);
        }
    }
    return {};
}

// Wall-clock arithmetic on day and time parts, so a daylight-saving change never moves a time.
double DateToDays(const QDateTime& d) {
    if (!d.isValid()) return 0;
    return static_cast<double>(Epoch().date().daysTo(d.date())) +
           d.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDate(double days) {
    const double whole = std::floor(days);
    long long ms = std::llround((days - whole) * 86400000.0);
    long long day = static_cast<long long>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    return QDateTime(Epoch().date().addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double ParseLooseNumber(const QString& text, bool* ok) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool good = false;
    const double n = t.toDouble(&good);
    if (ok) *ok = good && !t.isEmpty();
    return good ? n : 0;
}

}  // namespace od::report
