#include "report/Expression.h"

#include <QRegularExpression>
#include <cmath>

namespace od::report {

namespace {

struct Token {
    enum class Type { End, Number, String, Field, Name, Op, LParen, RParen, Comma, LBracket, RBracket };
    Type type = Type::End;
    QString text;     // Name / Op / String
    QString dataset;  // Field
    double number = 0;
};

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    Token Next() {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
        Token t;
        if (pos_ >= s_.size()) return t;
        const QChar c = s_[pos_];
        if (c == u'<') {
            // <DataSet."FIELD"> or <Variable>: a reference, not a comparison.
            static const QRegularExpression ref(
                QStringLiteral(R"re(\G<\s*([\p{L}\p{N}_# ]+?)\s*(?:\.\s*"([^"]*)")?\s*>)re"));
            const auto m = ref.match(s_, pos_, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch() && IsIdentStart(m.captured(1).at(0))) {
                pos_ = static_cast<int>(m.capturedEnd());
                if (m.capturedStart(2) >= 0) {
                    t.type = Token::Type::Field;
                    t.dataset = m.captured(1);
                    t.text = m.captured(2);
                } else {
                    t.type = Token::Type::Name;
                    t.text = m.captured(1);
                }
                return t;
            }
        }
        if (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            int end = pos_;
            while (end < s_.size() && (s_[end].isDigit() || s_[end] == u'.')) ++end;
            if (end < s_.size() && (s_[end] == u'e' || s_[end] == u'E') && end + 1 < s_.size() &&
                (s_[end + 1].isDigit() || s_[end + 1] == u'-' || s_[end + 1] == u'+')) {
                end += 2;
                while (end < s_.size() && s_[end].isDigit()) ++end;
            }
            t.type = Token::Type::Number;
            t.number = s_.mid(pos_, end - pos_).toDouble();
            pos_ = end;
            return t;
        }
        if (c == u'\'' || c == u'"') {
            t.type = Token::Type::String;
            t.text = ReadQuoted(c);
            return t;
        }
        if (c == u'#' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit()) {  // #13 character code
            int end = pos_ + 1;
            while (end < s_.size() && s_[end].isDigit()) ++end;
            t.type = Token::Type::String;
            t.text = QChar(s_.mid(pos_ + 1, end - pos_ - 1).toInt());
            pos_ = end;
            return t;
        }
        if (IsIdentStart(c)) {
            int end = pos_;
            while (end < s_.size() && IsIdentChar(s_[end])) ++end;
            if (end < s_.size() && s_[end] == u'#') ++end;
            QString name = s_.mid(pos_, end - pos_);
            pos_ = end;
            // DataSet."FIELD" written without angle brackets.
            int look = pos_;
            while (look < s_.size() && s_[look].isSpace()) ++look;
            if (look < s_.size() && s_[look] == u'.') {
                int after = look + 1;
                while (after < s_.size() && s_[after].isSpace()) ++after;
                if (after < s_.size() && s_[after] == u'"') {
                    pos_ = after;
                    t.type = Token::Type::Field;
                    t.dataset = name;
                    t.text = ReadQuoted(u'"');
                    return t;
                }
                if (after < s_.size() && IsIdentStart(s_[after])) {  // Memo1.Text and the like
                    int end2 = after;
                    while (end2 < s_.size() && IsIdentChar(s_[end2])) ++end2;
                    name += u'.' + s_.mid(after, end2 - after);
                    pos_ = end2;
                }
            }
            const QString lower = name.toLower();
            if (lower == u"and" || lower == u"or" || lower == u"not" || lower == u"xor" || lower == u"div" ||
                lower == u"mod") {
                t.type = Token::Type::Op;
                t.text = lower;
                return t;
            }
            t.type = Token::Type::Name;
            t.text = name;
            return t;
        }
        ++pos_;
        switch (c.unicode()) {
            case '(':
                t.type = Token::Type::LParen;
                return t;
            case ')':
                t.type = Token::Type::RParen;
                return t;
            case ',':
                t.type = Token::Type::Comma;
                return t;
            case '[':
                t.type = Token::Type::LBracket;
                return t;
            case ']':
                t.type = Token::Type::RBracket;
                return t;
            case '+':
            case '-':
            case '*':
            case '/':
            case '=':
                t.type = Token::Type::Op;
                t.text = c;
                return t;
            case '<':
            case '>': {
                t.type = Token::Type::Op;
                t.text = c;
                if (pos_ < s_.size() && (s_[pos_] == u'=' || (c == u'<' && s_[pos_] == u'>')))
                    t.text += s_[pos_++];
                return t;
            }
            default:
                break;
        }
        throw ExprError("unexpected character '" + QString(c).toStdString() + "'");
    }

private:
    QString ReadQuoted(QChar q) {
        QString out;
        ++pos_;
        while (pos_ < s_.size()) {
            if (s_[pos_] == q) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {  // doubled quote
                    out += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += s_[pos_++];
        }
        throw ExprError("unterminated string");
    }

    const QString& s_;
    int pos_ = 0;
};

class Parser {
public:
    explicit Parser(const QString& s) : lex_(s) { Advance(); }

    ExprPtr Parse() {
        ExprPtr e = Or();
        if (tok_.type != Token::Type::End) throw ExprError("unexpected text after the expression");
        return e;
    }

private:
    void Advance() { tok_ = lex_.Next(); }
    bool IsOp(const char* op) const { return tok_.type == Token::Type::Op && tok_.text == QLatin1String(op); }

    static ExprPtr Make(Expr::Kind k, QString name) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->name = std::move(name);
        return e;
    }
    static ExprPtr Binary(QString op, ExprPtr a, ExprPtr b) {
        auto e = Make(Expr::Kind::Binary, std::move(op));
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    ExprPtr Or() {
        ExprPtr e = And();
        while (IsOp("or") || IsOp("xor")) {
            const QString op = tok_.text;
            Advance();
            e = Binary(op, std::move(e), And());
        }
        return e;
    }
    ExprPtr And() {
        ExprPtr e = Compare();
        while (IsOp("and")) {
            Advance();
            e = Binary(QStringLiteral("and"), std::move(e), Compare());
        }
        return e;
    }
    ExprPtr Compare() {
        ExprPtr e = Add();
        while (IsOp("=") || IsOp("<>") || IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=")) {
            const QString op = tok_.text;
            Advance();
            e = Binary(op, std::move(e), Add());
        }
        return e;
    }
    ExprPtr Add() {
        ExprPtr e = Mul();
        while (IsOp("+") || IsOp("-")) {
            const QString op = tok_.text;
            Advance();
            e = Binary(op, std::move(e), Mul());
        }
        return e;
    }
    ExprPtr Mul() {
        ExprPtr e = Unary();
        while (IsOp("*") || IsOp("/") || IsOp("div") || IsOp("mod")) {
            const QString op = tok_.text;
            Advance();
            e = Binary(op, std::move(e), Unary());
        }
        return e;
    }
    ExprPtr Unary() {
        if (IsOp("-") || IsOp("+") || IsOp("not")) {
            auto e = Make(Expr::Kind::Unary, tok_.text);
            Advance();
            e->args.push_back(Unary());
            return e;
        }
        return Primary();
    }
    ExprPtr Primary() {
        Token t = tok_;
        switch (t.type) {
            case Token::Type::Number: {
                Advance();
                auto e = Make(Expr::Kind::Literal, {});
                e->literal = Value::Number(t.number);
                return e;
            }
            case Token::Type::String: {
                Advance();
                auto e = Make(Expr::Kind::Literal, {});
                e->literal = Value::Text(t.text);
                return e;
            }
            case Token::Type::Field: {
                Advance();
                auto e = Make(Expr::Kind::Field, t.text);
                e->dataset = t.dataset;
                return e;
            }
            case Token::Type::Name: {
                Advance();
                if (tok_.type == Token::Type::LParen) {
                    Advance();
                    auto call = Make(Expr::Kind::Call, t.text.toUpper());
                    if (tok_.type != Token::Type::RParen) {
                        call->args.push_back(Or());
                        while (tok_.type == Token::Type::Comma) {
                            Advance();
                            call->args.push_back(Or());
                        }
                    }
                    if (tok_.type != Token::Type::RParen) throw ExprError("')' missing");
                    Advance();
                    return call;
                }
                const QString lower = t.text.toLower();
                if (lower == u"true" || lower == u"false") {
                    auto e = Make(Expr::Kind::Literal, {});
                    e->literal = Value::Bool(lower == u"true");
                    return e;
                }
                if (lower == u"null" || lower == u"nil") return Make(Expr::Kind::Literal, {});
                return Make(Expr::Kind::Name, t.text);
            }
            case Token::Type::LBracket: {  // [a, b]: the argument list of Format
                Advance();
                auto list = Make(Expr::Kind::Call, QStringLiteral("ARRAY"));
                if (tok_.type != Token::Type::RBracket) {
                    list->args.push_back(Or());
                    while (tok_.type == Token::Type::Comma) {
                        Advance();
                        list->args.push_back(Or());
                    }
                }
                if (tok_.type != Token::Type::RBracket) throw ExprError("']' missing");
                Advance();
                return list;
            }
            case Token::Type::LParen: {
                Advance();
                ExprPtr e = Or();
                if (tok_.type != Token::Type::RParen) throw ExprError("')' missing");
                Advance();
                return e;
            }
            default:
                break;
        }
        throw ExprError(t.type == Token::Type::End ? "expression ends too early" : "unexpected token");
    }

    Lexer lex_;
    Token tok_;
};

bool IsTextual(const Value& v) {
    return v.type() == Value::Type::Text;
}

Value Arithmetic(const QString& op, const Value& a, const Value& b, const ReportLocale& locale) {
    if (op == u"+") {
        if (IsTextual(a) || IsTextual(b)) {
            bool okA = true, okB = true;
            a.ToNumber(&okA);
            b.ToNumber(&okB);
            const bool numeric = okA && okB && !(IsTextual(a) && IsTextual(b)) && !a.IsNull() && !b.IsNull();
            if (!numeric) return Value::Text(a.ToText(locale) + b.ToText(locale));
        }
        if (a.type() == Value::Type::Date) return Value::Date(DaysToDate(a.ToNumber() + b.ToNumber()));
        return Value::Number(a.ToNumber() + b.ToNumber());
    }
    const double x = a.ToNumber(), y = b.ToNumber();
    if (op == u"-") {
        if (a.type() == Value::Type::Date && b.type() != Value::Type::Date)
            return Value::Date(DaysToDate(x - y));
        return Value::Number(x - y);
    }
    if (op == u"*") return Value::Number(x * y);
    if (op == u"/") return Value::Number(y == 0 ? 0 : x / y);  // a ticket prints 0 rather than stopping
    const long long ix = std::llround(std::trunc(x)), iy = std::llround(std::trunc(y));
    if (op == u"div") return Value::Number(iy == 0 ? 0 : static_cast<double>(ix / iy));
    if (op == u"mod") return Value::Number(iy == 0 ? 0 : static_cast<double>(ix % iy));
    return {};
}

int CompareValues(const Value& a, const Value& b, const ReportLocale& locale) {
    const bool bothText = IsTextual(a) && IsTextual(b);
    bool okA = true, okB = true;
    const double x = a.ToNumber(&okA), y = b.ToNumber(&okB);
    const bool textNull = (IsTextual(a) && b.IsNull()) || (IsTextual(b) && a.IsNull());
    if (!bothText && !textNull && okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a.ToText(locale), b.ToText(locale));
}

Value Logical(const QString& op, const Value& a, const Value& b) {
    if (a.type() == Value::Type::Number && b.type() == Value::Type::Number) {
        const long long x = std::llround(a.ToNumber()), y = std::llround(b.ToNumber());
        if (op == u"and") return Value::Number(static_cast<double>(x & y));
        if (op == u"or") return Value::Number(static_cast<double>(x | y));
        return Value::Number(static_cast<double>(x ^ y));
    }
    if (op == u"and") return Value::Bool(a.ToBool() && b.ToBool());
    if (op == u"or") return Value::Bool(a.ToBool() || b.ToBool());
    return Value::Bool(a.ToBool() != b.ToBool());
}

Value Arg(const Expr& call, std::size_t i, EvalContext& ctx) {
    return i < call.args.size() ? Evaluate(*call.args[i], ctx) : Value();
}

Value CallFunction(const Expr& call, EvalContext& ctx) {
    const QString& f = call.name;
    const ReportLocale& loc = ctx.Locale();
    if (IsAggregate(call)) return ctx.Aggregate(call);
    if (f == u"IIF") return Arg(call, 0, ctx).ToBool() ? Arg(call, 1, ctx) : Arg(call, 2, ctx);
    if (f == u"FORMATFLOAT") {
        const QString pattern = Arg(call, 0, ctx).ToText(loc);
        const Value v = Arg(call, 1, ctx);
        if (pattern.contains(u'%'))
            return Value::Text(FormatPrintf(v, pattern, loc.decimalSeparator, loc.thousandSeparator, loc));
        return Value::Text(
            FormatFloatPicture(v.ToNumber(), pattern, loc.decimalSeparator, loc.thousandSeparator));
    }
    if (f == u"FORMAT") {
        // Each %-specifier takes the next value of the list.
        const QString pattern = Arg(call, 0, ctx).ToText(loc);
        std::vector<Value> values;
        if (call.args.size() > 1 && call.args[1]->kind == Expr::Kind::Call &&
            call.args[1]->name == u"ARRAY") {
            for (const auto& a : call.args[1]->args) values.push_back(Evaluate(*a, ctx));
        } else {
            for (std::size_t i = 1; i < call.args.size(); ++i) values.push_back(Arg(call, i, ctx));
        }
        static const QRegularExpression specifier(
            QStringLiteral(R"(%(%|-?\d*(?:\.\d+)?[dfnmegsxDFNMEGSX]))"));
        QString out;
        qsizetype last = 0;
        std::size_t next = 0;
        for (auto it = specifier.globalMatch(pattern); it.hasNext();) {
            const auto m = it.next();
            out += pattern.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            if (m.captured(1) == u"%") {
                out += u'%';
                continue;
            }
            const Value v = next < values.size() ? values[next++] : Value();
            out += FormatPrintf(v, m.captured(0), loc.decimalSeparator, loc.thousandSeparator, loc);
        }
        return Value::Text(out + pattern.mid(last));
    }
    if (f == u"FORMATDATETIME")
        return Value::Text(FormatDateTime(Arg(call, 1, ctx).ToDate(), Arg(call, 0, ctx).ToText(loc), loc));
    if (f == u"TRIM") return Value::Text(Arg(call, 0, ctx).ToText(loc).trimmed());
    if (f == u"TRIMLEFT") {
        QString s = Arg(call, 0, ctx).ToText(loc);
        int i = 0;
        while (i < s.size() && s[i].isSpace()) ++i;
        return Value::Text(s.mid(i));
    }
    if (f == u"TRIMRIGHT") {
        QString s = Arg(call, 0, ctx).ToText(loc);
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return Value::Text(s);
    }
    if (f == u"COPY") {
        const QString s = Arg(call, 0, ctx).ToText(loc);
        const long long start = std::max<long long>(1, std::llround(Arg(call, 1, ctx).ToNumber()));
        const long long count = call.args.size() > 2 ? std::llround(Arg(call, 2, ctx).ToNumber()) : s.size();
        if (count <= 0 || start > s.size()) return Value::Text({});
        return Value::Text(s.mid(static_cast<qsizetype>(start - 1), static_cast<qsizetype>(count)));
    }
    if (f == u"ROUND") {
        // Rounds half to even, as the templates' own language does.
        const double x = Arg(call, 0, ctx).ToNumber();
        if (call.args.size() > 1) {
            const double scale = std::pow(10.0, std::llround(Arg(call, 1, ctx).ToNumber()));
            return Value::Number(std::nearbyint(x * scale) / scale);
        }
        return Value::Number(std::nearbyint(x));
    }
    if (f == u"INTTOSTR") return Value::Text(QString::number(std::llround(Arg(call, 0, ctx).ToNumber())));
    if (f == u"FLOATTOSTR") return Value::Text(FormatGeneral(Arg(call, 0, ctx).ToNumber(), loc));
    if (f == u"STRTOINT")
        return Value::Number(static_cast<double>(std::llround(Arg(call, 0, ctx).ToNumber())));
    if (f == u"STRTOFLOAT") return Value::Number(Arg(call, 0, ctx).ToNumber());
    if (f == u"INT" || f == u"TRUNC") return Value::Number(std::trunc(Arg(call, 0, ctx).ToNumber()));
    if (f == u"FRAC") {
        const double x = Arg(call, 0, ctx).ToNumber();
        return Value::Number(x - std::trunc(x));
    }
    if (f == u"ABS") return Value::Number(std::fabs(Arg(call, 0, ctx).ToNumber()));
    if (f == u"UPPERCASE" || f == u"ANSIUPPERCASE")
        return Value::Text(QLocale(QLocale::Turkish).toUpper(Arg(call, 0, ctx).ToText(loc)));
    if (f == u"LOWERCASE" || f == u"ANSILOWERCASE")
        return Value::Text(QLocale(QLocale::Turkish).toLower(Arg(call, 0, ctx).ToText(loc)));
    if (f == u"LENGTH") return Value::Number(static_cast<double>(Arg(call, 0, ctx).ToText(loc).size()));
    if (f == u"POS")
        return Value::Number(
            static_cast<double>(Arg(call, 1, ctx).ToText(loc).indexOf(Arg(call, 0, ctx).ToText(loc)) + 1));
    if (f == u"DATETOSTR")
        return Value::Text(FormatDateTime(Arg(call, 0, ctx).ToDate(), loc.shortDateFormat, loc));
    if (f == u"TIMETOSTR")
        return Value::Text(FormatDateTime(Arg(call, 0, ctx).ToDate(), loc.longTimeFormat, loc));
    if (f == u"DATETIMETOSTR") return Value::Text(Value::Date(Arg(call, 0, ctx).ToDate()).ToText(loc));
    if (f == u"STRINGREPLACE") {
        QString text = Arg(call, 0, ctx).ToText(loc);
        const QString from = Arg(call, 1, ctx).ToText(loc), to = Arg(call, 2, ctx).ToText(loc);
        if (from.isEmpty()) return Value::Text(text);
        // The flags are a set such as [rfReplaceAll, rfIgnoreCase].
        bool all = false, ignoreCase = false;
        if (call.args.size() > 3 && call.args[3]->kind == Expr::Kind::Call)
            for (const auto& flag : call.args[3]->args) {
                all = all || flag->name.compare(QStringLiteral("rfReplaceAll"), Qt::CaseInsensitive) == 0;
                ignoreCase = ignoreCase ||
                             flag->name.compare(QStringLiteral("rfIgnoreCase"), Qt::CaseInsensitive) == 0;
            }
        const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (all) return Value::Text(text.replace(from, to, cs));
        const qsizetype at = text.indexOf(from, 0, cs);
        if (at >= 0) text.replace(at, from.size(), to);
        return Value::Text(text);
    }
    if (f == u"VARTOSTR") return Value::Text(Arg(call, 0, ctx).ToText(loc));
    if (f == u"CHR")
        return Value::Text(QString(QChar(static_cast<char16_t>(std::llround(Arg(call, 0, ctx).ToNumber())))));
    if (f == u"LEFTSTR")
        return Value::Text(Arg(call, 0, ctx).ToText(loc).left(std::llround(Arg(call, 1, ctx).ToNumber())));
    if (f == u"RIGHTSTR")
        return Value::Text(Arg(call, 0, ctx).ToText(loc).right(std::llround(Arg(call, 1, ctx).ToNumber())));
    if (f == u"NOW" || f == u"DATE" || f == u"TIME") return ctx.Name(f);
    return {};  // unknown functions print empty, like missing fields
}

}  // namespace

bool IsAggregate(const Expr& e) {
    if (e.kind != Expr::Kind::Call) return false;
    return e.name == u"SUM" || e.name == u"COUNT" || e.name == u"MIN" || e.name == u"MAX" || e.name == u"AVG";
}

void CollectAggregates(const Expr& e, std::vector<const Expr*>& out) {
    if (IsAggregate(e)) out.push_back(&e);
    for (const auto& a : e.args) CollectAggregates(*a, out);
}

ExprPtr ParseExpression(const QString& text) {
    return Parser(text).Parse();
}

Value Evaluate(const Expr& e, EvalContext& ctx) {
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.literal;
        case Expr::Kind::Field:
            return ctx.Field(e.dataset, e.name);
        case Expr::Kind::Name:
            return ctx.Name(e.name);
        case Expr::Kind::Unary: {
            const Value v = Evaluate(*e.args[0], ctx);
            if (e.name == u"not") {
                if (v.type() == Value::Type::Number)
                    return Value::Number(static_cast<double>(~std::llround(v.ToNumber())));
                return Value::Bool(!v.ToBool());
            }
            if (e.name == u"-") return Value::Number(-v.ToNumber());
            return Value::Number(v.ToNumber());
        }
        case Expr::Kind::Binary: {
            const Value a = Evaluate(*e.args[0], ctx);
            const Value b = Evaluate(*e.args[1], ctx);
            const QString& op = e.name;
            if (op == u"and" || op == u"or" || op == u"xor") return Logical(op, a, b);
            if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=") {
                const int c = CompareValues(a, b, ctx.Locale());
                if (op == u"=") return Value::Bool(c == 0);
                if (op == u"<>") return Value::Bool(c != 0);
                if (op == u"<") return Value::Bool(c < 0);
                if (op == u">") return Value::Bool(c > 0);
                if (op == u"<=") return Value::Bool(c <= 0);
                return Value::Bool(c >= 0);
            }
            return Arithmetic(op, a, b, ctx.Locale());
        }
        case Expr::Kind::Call:
            return CallFunction(e, ctx);
    }
    return {};
}

namespace {

// Index of the delimiter that closes the expression starting at from, or -1.
int FindClose(const QString& text, int from, const QString& open, const QString& close) {
    int depth = 1;
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(close)) {
            if (--depth == 0) return i;
            i += static_cast<int>(close.size()) - 1;
        } else if (QStringView(text).mid(i).startsWith(open)) {
            ++depth;
            i += static_cast<int>(open.size()) - 1;
        }
    }
    return -1;
}

// Where " #n..." starts in "expr #n%2.2f", or -1.
int FindInlineFormat(const QString& expr) {
    QChar quote;
    int found = -1;
    for (int i = 0; i + 1 < expr.size(); ++i) {
        const QChar c = expr[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'#' && QStringLiteral("nNdDbB").contains(expr[i + 1]) &&
            (i == 0 || !IsIdentChar(expr[i - 1])))
            found = i;
    }
    return found;
}

}  // namespace

std::vector<TextSegment> SplitMemoText(const QString& text, const QString& open, const QString& close,
                                       std::vector<QString>* errors) {
    std::vector<TextSegment> out;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (!open.isEmpty() && QStringView(text).mid(i).startsWith(open)) {
            const int start = i + static_cast<int>(open.size());
            const int end = FindClose(text, start, open, close);
            if (end < 0) break;  // an unbalanced bracket prints as written
            QString source = text.mid(start, end - start);
            TextSegment seg;
            seg.source = source;
            const int fmt = FindInlineFormat(source);
            if (fmt >= 0) {
                seg.inlineFormat = ParseInlineFormat(source.mid(fmt + 1));
                seg.hasInlineFormat = true;
                source = source.left(fmt);
            }
            if (source.trimmed().isEmpty()) {
                literal += text.mid(i, end + close.size() - i);
                i = end + static_cast<int>(close.size());
                continue;
            }
            try {
                seg.expr = ParseExpression(source);
            } catch (const ExprError& e) {
                if (errors)
                    errors->push_back(
                        QStringLiteral("[%1]: %2").arg(seg.source, QString::fromStdString(e.what())));
                seg.expr = std::make_unique<Expr>();  // prints empty
            }
            if (!literal.isEmpty()) {
                TextSegment lit;
                lit.literal = literal;
                out.push_back(std::move(lit));
                literal.clear();
            }
            out.push_back(std::move(seg));
            i = end + static_cast<int>(close.size());
            continue;
        }
        literal += text[i++];
    }
    literal += text.mid(i);
    if (!literal.isEmpty()) {
        TextSegment lit;
        lit.literal = literal;
        out.push_back(std::move(lit));
    }
    return out;
}

}  // namespace od::report
