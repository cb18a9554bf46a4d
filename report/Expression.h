#pragma once
// Expressions inside memo text: fields, variables, operators and the functions tickets
// use. Parsed once with the template, evaluated per row against an EvalContext.
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "report/ReportFormat.h"
#include "report/ReportValue.h"

namespace od::report {

struct Expr {
    enum class Kind { Literal, Field, Name, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    Value literal;
    QString dataset;  // Field
    QString name;     // Field: column; Name: variable; Call: function (upper case); Unary/Binary: operator
    std::vector<std::unique_ptr<Expr>> args;
};
using ExprPtr = std::unique_ptr<Expr>;

class ExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an expression reads while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value Field(const QString& dataset, const QString& field) = 0;
    // System variables (Date, Page#, Line#...) and report variables; unknown = Null.
    virtual Value Name(const QString& name) = 0;
    virtual Value Aggregate(const Expr& call) = 0;
    virtual const ReportLocale& Locale() const = 0;
};

ExprPtr ParseExpression(const QString& text);
Value Evaluate(const Expr& e, EvalContext& ctx);
bool IsAggregate(const Expr& e);
// Every aggregate call in the tree, outermost first.
void CollectAggregates(const Expr& e, std::vector<const Expr*>& out);

// Memo text split into literal text and bracketed expressions.
struct TextSegment {
    QString literal;  // when expr is null
    ExprPtr expr;
    QString source;  // the expression as written, for messages
    DisplayFormat inlineFormat;
    bool hasInlineFormat = false;
};
// Delimiters are "[" and "]" unless the memo says otherwise. Expressions that do not
// parse are reported through errors and print empty.
std::vector<TextSegment> SplitMemoText(const QString& text, const QString& open, const QString& close,
                                       std::vector<QString>* errors);

}  // namespace od::report
