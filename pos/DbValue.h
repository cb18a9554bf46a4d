#pragma once
// One value crossing the database boundary: a parameter or a column.
// Conversions follow what callers of the POS database expect from a variant:
// numbers read as text, numeric text read as numbers, null reads as empty/zero.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "settings/Currency.h"
#include "settings/DateTime.h"

namespace od {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Declared type of a procedure parameter, as the server's metadata gives it.
enum class DbType { Unknown, Boolean, TinyInt, SmallInt, Integer, BigInt, Currency, Float, DateTime, String, Binary };

class DbValue {
public:
    enum class Kind { Null, Integer, Float, Money, DateTime, Text, Boolean };

    DbValue() = default;  // null
    static DbValue Int(std::int64_t v);
    static DbValue Float(double v);
    static DbValue Money(Currency v);
    static DbValue Date(TDateTime v);
    static DbValue Text(std::string v);
    static DbValue Bool(bool v);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }

    // Throw DbError when the value cannot be read as the asked type (for example "abc" as a number).
    std::int64_t AsInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBool() const;
    // Text of any kind: integers in decimal, money with four decimals, date-times as
    // "yyyy-MM-ddTHH:mm:ss", booleans as "1"/"0"... null as empty text.
    std::string AsString() const;

    bool operator==(const DbValue& o) const;

private:
    Kind kind_ = Kind::Null;
    std::int64_t i_ = 0;  // Integer, Boolean, Money (raw ten-thousandths)
    double d_ = 0;        // Float, DateTime
    std::string s_;       // Text
};

}  // namespace od
