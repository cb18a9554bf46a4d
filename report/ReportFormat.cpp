#include "report/ReportFormat.h"

#include <QStringList>
#include <cmath>

namespace od::report {

namespace {

// Rounds half away from zero, as money on a ticket is expected to round.
QString FixedDigits(double n, int decimals) {
    const double scale = std::pow(10.0, decimals);
    double r = std::round(std::fabs(n) * scale + 1e-9) / scale;
    return QString::number(r, 'f', decimals);
}

QString GroupThousands(const QString& intPart, QChar sep) {
    if (sep.isNull()) return intPart;
    QString out;
    const int len = static_cast<int>(intPart.size());
    for (int i = 0; i < len; ++i) {
        out += intPart[i];
        const int left = len - 1 - i;
        if (left > 0 && left % 3 == 0) out += sep;
    }
    return out;
}

// Builds "-1.234,50" from a value and its decimals.
QString FixedText(double n, int decimals, QChar decimalSep, QChar thousandSep, bool grouping) {
    const QString digits = FixedDigits(n, decimals);
    QString intPart = digits.section(u'.', 0, 0);
    const QString frac = decimals > 0 ? digits.section(u'.', 1, 1) : QString();
    if (grouping) intPart = GroupThousands(intPart, thousandSep);
    QString out = intPart;
    if (decimals > 0) out += decimalSep + frac;
    const bool zero = digits.count(u'0') + digits.count(u'.') == digits.size();
    if (n < 0 && !zero) out.prepend(u'-');
    return out;
}

QChar SepOr(const QString& s, QChar fallback) {
    return s.isEmpty() ? fallback : s[0];
}

const char* const kMonthsLong[] = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                   "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
const char* const kMonthsShort[] = {"Oca", "Şub", "Mar", "Nis", "May", "Haz",
                                    "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
const char* const kDaysLong[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
const char* const kDaysShort[] = {"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"};

}  // namespace

QString FormatGeneral(double n, const ReportLocale& locale) {
    if (std::isnan(n) || std::isinf(n)) return QStringLiteral("0");
    QString s = QString::number(n, 'g', 15);
    if (s.contains(u'e')) return s;
    s.replace(u'.', locale.decimalSeparator);
    return s;
}

QString FormatFloatPicture(double n, const QString& pattern, QChar decimalSep, QChar thousandSep) {
    // Sections: positive;negative;zero. Quoted parts are literal.
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    QString section = sections[0];
    bool negSection = false;
    if (n == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    } else if (n < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negSection = true;
    }

    // Read the digit placeholders, keeping the literal text before and after them.
    QString prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool grouping = false, inFrac = false, seenDigit = false, afterDigits = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const int end = static_cast<int>(section.indexOf(c, i + 1));
            (seenDigit ? suffix : prefix) += section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (seenDigit) afterDigits = true;
            i = end < 0 ? static_cast<int>(section.size()) : end;
            continue;
        }
        if (!afterDigits && (c == u'0' || c == u'#')) {
            seenDigit = true;
            if (inFrac)
                (c == u'0' ? fracZeros : fracHashes)++;
            else if (c == u'0')
                intZeros++;
        } else if (!afterDigits && c == u'.' && !inFrac) {
            seenDigit = true;
            inFrac = true;
        } else if (!afterDigits && seenDigit && !inFrac && c == u',') {
            grouping = true;
        } else {
            if (seenDigit) afterDigits = true;
            (seenDigit ? suffix : prefix) += c;
        }
    }
    if (!seenDigit) return prefix + suffix;

    const int maxDec = fracZeros + fracHashes;
    const QString digits = FixedDigits(n, maxDec);
    QString intPart = digits.section(u'.', 0, 0);
    QString frac = maxDec > 0 ? digits.section(u'.', 1, 1) : QString();
    const bool roundsToZero = digits.count(u'0') + digits.count(u'.') == digits.size();
    while (frac.size() > fracZeros && frac.endsWith(u'0')) frac.chop(1);
    if (intPart == u"0" && intZeros == 0) intPart.clear();
    while (intPart.size() < intZeros) intPart.prepend(u'0');
    if (grouping) intPart = GroupThousands(intPart, thousandSep);
    QString out = intPart;
    if (!frac.isEmpty()) out += decimalSep + frac;
    if (n < 0 && !negSection && !roundsToZero) out.prepend(u'-');
    return prefix + out + suffix;
}

QString FormatPrintf(const Value& v, const QString& pattern, QChar decimalSep, QChar thousandSep,
                     const ReportLocale& locale) {
    const int pct = static_cast<int>(pattern.indexOf(u'%'));
    if (pct < 0) return pattern;
    int i = pct + 1;
    bool left = false;
    if (i < pattern.size() && pattern[i] == u'-') {
        left = true;
        ++i;
    }
    int width = 0;
    while (i < pattern.size() && pattern[i].isDigit()) width = width * 10 + pattern[i++].digitValue();
    int prec = -1;
    if (i < pattern.size() && (pattern[i] == u'.' || pattern[i] == u',')) {
        ++i;
        prec = 0;
        while (i < pattern.size() && pattern[i].isDigit()) prec = prec * 10 + pattern[i++].digitValue();
    }
    if (i >= pattern.size()) return pattern;
    const QChar type = pattern[i].toLower();
    const QString before = pattern.left(pct), after = pattern.mid(i + 1);
    const double n = v.ToNumber();
    QString body;
    switch (type.unicode()) {
        case 'd':
            body = QString::number(std::llround(n));
            break;
        case 'f':
            body = FixedText(n, prec < 0 ? 2 : prec, decimalSep, thousandSep, false);
            break;
        case 'n':
            body = FixedText(n, prec < 0 ? 2 : prec, decimalSep, thousandSep, true);
            break;
        case 'm':
            body = FixedText(n, prec < 0 ? 2 : prec, decimalSep, thousandSep, true) + u' ' + locale.currency;
            break;
        case 'e':
            body = QString::number(n, 'e', prec < 0 ? 15 : prec).replace(u'.', decimalSep);
            break;
        case 'g':
            body = FormatGeneral(n, ReportLocale{decimalSep, thousandSep, locale.currency,
                                                 locale.shortDateFormat, locale.longTimeFormat});
            break;
        case 'x':
            body = QString::number(std::llround(n), 16).toUpper();
            break;
        case 's':
            body = v.ToText(locale);
            break;
        default:
            return pattern;
    }
    if (body.size() < width) body = left ? body.leftJustified(width) : body.rightJustified(width);
    return before + body + after;
}

QString FormatDateTime(const QDateTime& d, const QString& pattern, const ReportLocale& locale) {
    if (!d.isValid()) return {};
    QString out;
    const QDate date = d.date();
    const QTime time = d.time();
    bool lastWasHour = false;
    const bool ampm = pattern.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive);
    int i = 0;
    const int len = static_cast<int>(pattern.size());
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < len && pattern[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < len) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            const int end = static_cast<int>(pattern.indexOf(c, i + 1));
            out += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? len : end + 1;
            continue;
        }
        if (pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("ÖÖ") : QStringLiteral("ÖS");
            i += 5;
            continue;
        }
        if (lc == u'c') {
            out += FormatDateTime(d, locale.shortDateFormat + u' ' + locale.longTimeFormat, locale);
            ++i;
            continue;
        }
        if (lc == u'd') {
            const int n = run(u'd');
            const int dow = date.dayOfWeek() - 1;
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += QString::number(date.day()).rightJustified(2, u'0');
            else if (n == 3)
                out += QString::fromUtf8(kDaysShort[dow]);
            else if (n == 4)
                out += QString::fromUtf8(kDaysLong[dow]);
            else if (n == 5)
                out += FormatDateTime(d, locale.shortDateFormat, locale);
            else
                out += FormatDateTime(d, QStringLiteral("d mmmm yyyy dddd"), locale);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == u'm') {
            const int n = run(u'm');
            if (lastWasHour && n <= 2) {  // "hh:mm" means minutes
                out += n == 1 ? QString::number(time.minute())
                              : QString::number(time.minute()).rightJustified(2, u'0');
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += QString::number(date.month()).rightJustified(2, u'0');
            } else if (n == 3) {
                out += QString::fromUtf8(kMonthsShort[date.month() - 1]);
            } else {
                out += QString::fromUtf8(kMonthsLong[date.month() - 1]);
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == u'y') {
            const int n = run(u'y');
            out += n <= 2 ? QString::number(date.year() % 100).rightJustified(2, u'0')
                          : QString::number(date.year());
            i += n;
            continue;
        }
        if (lc == u'h') {
            const int n = run(u'h');
            int h = time.hour();
            if (ampm) h = h % 12 == 0 ? 12 : h % 12;
            out += n == 1 ? QString::number(h) : QString::number(h).rightJustified(2, u'0');
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == u'n') {
            const int n = run(u'n');
            out += n == 1 ? QString::number(time.minute())
                          : QString::number(time.minute()).rightJustified(2, u'0');
            i += n;
            continue;
        }
        if (lc == u's') {
            const int n = run(u's');
            out += n == 1 ? QString::number(time.second())
                          : QString::number(time.second()).rightJustified(2, u'0');
            i += n;
            continue;
        }
        if (lc == u'z') {
            const int n = run(u'z');
            out +=
                n >= 3 ? QString::number(time.msec()).rightJustified(3, u'0') : QString::number(time.msec());
            i += n;
            continue;
        }
        if (lc == u't') {
            const int n = run(u't');
            out += FormatDateTime(d, n == 1 ? QStringLiteral("hh:nn") : locale.longTimeFormat, locale);
            i += n;
            continue;
        }
        if (c == u'/') {
            out += u'.';
        } else {
            out += c;
        }
        if (c != u':' && c != u' ') lastWasHour = false;
        ++i;
    }
    return out;
}

QString ApplyFormat(const Value& v, const DisplayFormat& format, const ReportLocale& locale) {
    if (v.IsNull()) return {};
    const QChar dec = SepOr(format.decimalSeparator, locale.decimalSeparator);
    // An explicitly empty thousands separator in a template means the machine's.
    const QChar thou = SepOr(format.thousandSeparator, locale.thousandSeparator);
    switch (format.kind) {
        case FormatKind::Text:
            return v.ToText(locale);
        case FormatKind::Numeric: {
            bool ok = false;
            v.ToNumber(&ok);
            if (!ok || v.type() == Value::Type::Date || format.formatStr.isEmpty()) return v.ToText(locale);
            const double n = v.ToNumber();
            if (format.formatStr.contains(u'%')) return FormatPrintf(v, format.formatStr, dec, thou, locale);
            return FormatFloatPicture(n, format.formatStr, dec, thou);
        }
        case FormatKind::DateTime: {
            const QDateTime d = v.ToDate();
            if (!d.isValid() || format.formatStr.isEmpty()) return v.ToText(locale);
            return FormatDateTime(d, format.formatStr, locale);
        }
        case FormatKind::Boolean: {
            const QStringList parts = format.formatStr.split(u',');
            if (parts.size() < 2) return v.ToText(locale);
            return v.ToBool() ? parts[1] : parts[0];
        }
    }
    return v.ToText(locale);
}

DisplayFormat ParseInlineFormat(const QString& text) {
    DisplayFormat f;
    if (text.isEmpty()) return f;
    const QChar kind = text[0].toLower();
    QString rest = text.mid(1);
    if (kind == u'n') {
        f.kind = FormatKind::Numeric;
        // "%2,2f": the separator written between width and precision is the one to print.
        const int pct = static_cast<int>(rest.indexOf(u'%'));
        if (pct >= 0) {
            for (int i = pct + 1; i < rest.size(); ++i) {
                if (rest[i] == u',' || rest[i] == u'.') {
                    f.decimalSeparator = rest[i];
                    if (rest[i] == u',')
                        f.thousandSeparator = QStringLiteral(".");
                    else
                        f.thousandSeparator = QStringLiteral(",");
                    break;
                }
                if (!rest[i].isDigit() && rest[i] != u'-') break;
            }
        }
    } else if (kind == u'd') {
        f.kind = FormatKind::DateTime;
    } else if (kind == u'b') {
        f.kind = FormatKind::Boolean;
    } else {
        return f;
    }
    f.formatStr = rest;
    return f;
}

}  // namespace od::report
