/*
 * Runs SQL and stored-procedure calls against a server through ODBC and turns the results into
 * DbValue rows. RunOnce binds each DbValue into a ParamBuffer, executes the batch and walks every
 * result, with ReadResultSet and ReadColumn mapping column types back to DbValue kinds.
 * CallProcedure sends a T-SQL batch from BuildProcedureCall that declares OUTPUT variables, runs
 * EXEC and ends in a SELECT of the return value and outputs, using parameter lists read by
 * ReadProcedureParameters through SQLProcedureColumns. Open must succeed before Run, Query,
 * Execute or BeginTransaction; a driver error reporting a lost link sets lost_ through Guarded,
 * and CheckStillThere then discards the handles and reconnects.
 */
#include "pos/OdbcBackend.h"
#include "settings/TextCodec.h"

#include "pos/OdbcApi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// Windows' drivers take text parameters as UTF-16 (set by the build there).
#ifndef OD_ODBC_WIDE_TEXT
#define OD_ODBC_WIDE_TEXT 0
#endif

namespace od {

namespace {

// SQL_SUCCESS_WITH_INFO counts as success, so warnings and truncation notices never throw on their
// own.
bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// A driver error after which the connection is gone; the backend notes it and the next
// check opens a new one.
class LinkFailure : public DbError {
public:
    using DbError::DbError;
};

// All diagnostic records of a handle as one line ("[08001] ... ; [01000] ..."), and whether one
// of them says the link to the server is gone.
struct Diag {
    std::string text;
    bool lost = false;
};

// Record numbers start at 1 and rise until SQLGetDiagRec stops succeeding, which ends the loop
// once the records run out; a null handle yields no records. state holds the five-character
// SQLSTATE plus its terminator, and a longer message is cut to the buffer.
Diag Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    Diag d;
    for (SQLSMALLINT i = 1; handle; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length)))
            break;
        const std::string code(reinterpret_cast<char*>(state));
        if (IsConnectionLostState(code)) d.lost = true;
        if (!d.text.empty()) d.text += "; ";
        d.text += "[" + code + "] " + reinterpret_cast<char*>(message);
    }
    if (d.text.empty()) d.text = "bilinmeyen ODBC hatası";
    return d;
}

// Any record with a lost-link state turns the whole error into LinkFailure, which is the one type
// Guarded catches to mark the connection lost.
[[noreturn]] void Fail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
    const Diag d = Diagnostics(type, handle);
    if (d.lost) throw LinkFailure(what + ": " + d.text);
    throw DbError(what + ": " + d.text);
}

void Check(SQLRETURN rc, const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
    if (!Succeeded(rc)) Fail(what, type, handle);
}

// Owns one statement handle and frees it on scope exit; copying is deleted so the handle is freed
// once. A failed allocation reports the connection handle's diagnostics, since no statement handle
// exists yet.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Statement(SQLHDBC dbc) {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            Fail("ODBC komutu oluşturulamadı", SQL_HANDLE_DBC, dbc);
    }
    ~Statement() {
        if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// Storage for one bound parameter: ODBC reads it at execute time, so it must outlive the bind.
struct ParamBuffer {
    std::string text;
    std::u16string wide;
    std::int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT stamp{};
    // Byte length of the text or wide buffer, or SQL_NULL_DATA; the numeric, bit and timestamp
    // binds pass no indicator, so it stays unused for them.
    SQLLEN indicator = 0;
};

// UTF-8 as the UTF-16 a wide ODBC call takes; a broken sequence becomes U+FFFD.
std::u16string Utf16(const std::string& utf8) {
    // Direct encoding is tried first; if it fails, decoding replaces broken sequences and the
    // result is encoded again. If both fail the text binds as empty.
    auto bytes = EncodeText(utf8, TextEncoding::Utf16Le);
    if (!bytes) bytes = EncodeText(DecodeText(utf8, TextEncoding::Utf8), TextEncoding::Utf16Le);
    std::u16string out;
    if (!bytes) return out;
    out.reserve(bytes->size() / 2);
    // Bytes pair up low byte first: "ş" (U+015F) arrives as 5F 01 and becomes 0x015F. An odd
    // trailing byte is dropped by the i + 1 bound.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                            (static_cast<unsigned char>((*bytes)[i + 1]) << 8)));
    return out;
}

// The buffer vector is sized once, before any bind, and never resized afterwards, so every bound
// address stays valid; the caller must keep `buffers` alive until execution and result reading are
// done. ODBC parameter numbers are 1-based, matching the '?' marks in order.
void BindParams(SQLHSTMT stmt, const std::vector<DbValue>& params, std::vector<ParamBuffer>& buffers,
                bool wideText) {
    buffers.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const DbValue& v = params[i];
        ParamBuffer& b = buffers[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_ERROR;
        switch (v.kind()) {
            case DbValue::Kind::Null:
                // NULL is sent as a one-character VARCHAR with no data pointer; the SQL_NULL_DATA
                // indicator alone marks it.
                b.indicator = SQL_NULL_DATA;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                                      0, &b.indicator);
                break;
            case DbValue::Kind::Integer:
                b.integer = v.AsInt();
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                      &b.integer, 0, nullptr);
                break;
            case DbValue::Kind::Boolean:
                b.bit = v.AsBool() ? 1 : 0;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bit, 0,
                                      nullptr);
                break;
            case DbValue::Kind::Float:
                b.real = v.AsFloat();
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.real,
                                      0, nullptr);
                break;
            case DbValue::Kind::Money:
                // Decimal text keeps all four decimals exact; a double would not.
                b.text = v.AsString();
                b.indicator = static_cast<SQLLEN>(b.text.size());
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4,
                                      b.text.data(), static_cast<SQLLEN>(b.text.size() + 1), &b.indicator);
                break;
            case DbValue::Kind::DateTime: {
                const DateTimeParts p = DecodeDateTime(v.AsDateTime());
                b.stamp.year = static_cast<SQLSMALLINT>(p.year);
                b.stamp.month = static_cast<SQLUSMALLINT>(p.month);
                b.stamp.day = static_cast<SQLUSMALLINT>(p.day);
                b.stamp.hour = static_cast<SQLUSMALLINT>(p.hour);
                b.stamp.minute = static_cast<SQLUSMALLINT>(p.minute);
                b.stamp.second = static_cast<SQLUSMALLINT>(p.second);
                // ODBC timestamps count the fraction in nanoseconds: 250 ms becomes 250,000,000.
                // Column size 23 with scale 3 declares millisecond precision.
                b.stamp.fraction = static_cast<SQLUINTEGER>(p.millisecond) * 1'000'000u;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                      23, 3, &b.stamp, 0, nullptr);
                break;
            }
            case DbValue::Kind::Text: {
                if (wideText) {
                    // As the driver's own UTF-16: narrow text would rest on the driver honouring
                    // the program's UTF-8 code page, which the older Windows drivers do not promise.
                    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
                    b.wide = Utf16(v.AsString());
                    // The indicator is in bytes, two per UTF-16 unit, while the column size just
                    // below counts characters.
                    b.indicator = static_cast<SQLLEN>(b.wide.size() * sizeof(char16_t));
                    // Column size may not be zero, so empty text declares size 1 and sends an
                    // indicator of 0: an empty string, not NULL.
                    const SQLULEN size = std::max<SQLULEN>(1, b.wide.size());
                    rc = SQLBindParameter(
                        stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, size, 0, b.wide.data(),
                        static_cast<SQLLEN>((b.wide.size() + 1) * sizeof(char16_t)), &b.indicator);
                    break;
                }
                // UTF-8 in a char buffer, declared as national text: the driver converts it to UTF-16
                // (FreeTDS with ClientCharset=UTF-8), so letters outside the server's code page survive.
                b.text = v.AsString();
                b.indicator = static_cast<SQLLEN>(b.text.size());
                // Same rule as the wide branch: size 1 and length 0 send empty text rather than
                // NULL.
                const SQLULEN size = std::max<SQLULEN>(1, b.text.size());
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, size, 0,
                                      b.text.data(), static_cast<SQLLEN>(b.text.size() + 1), &b.indicator);
                break;
            }
        }
        // Stops at the first parameter that fails to bind and names its 1-based number.
        Check(rc, "Parametre " + std::to_string(i + 1) + " bağlanamadı", SQL_HANDLE_STMT, stmt);
    }
}

// Reads a character or binary column in chunks until the driver has no more.
std::optional<std::string> ReadLong(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT cType) {
    std::string out;
    char buf[4096];
    // For character data the driver spends one byte of each chunk on a terminator, so only 4095
    // bytes carry text; binary chunks use all 4096.
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, col, cType, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        Check(rc, "Kolon " + std::to_string(col) + " okunamadı", SQL_HANDLE_STMT, stmt);
        if (ind == SQL_NULL_DATA) return std::nullopt;
        const SQLLEN room = static_cast<SQLLEN>(sizeof buf) - terminator;
        // ind gives the bytes still left, or SQL_NO_TOTAL when unknown; only what fits was
        // written. A 5000-character column comes back as 4095 bytes with SQL_SUCCESS_WITH_INFO,
        // then 905 with SQL_SUCCESS, which ends the loop.
        const SQLLEN got = (ind == SQL_NO_TOTAL || ind > room) ? room : ind;
        out.append(buf, static_cast<std::size_t>(got));
        if (rc == SQL_SUCCESS) break;
    }
    return out;
}

// Reads one column of the current row, choosing the C type from the described SQL type. Every
// integer width is fetched as a signed 64-bit value, and a NULL column of any type becomes the
// default null DbValue.
DbValue ReadColumn(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT sqlType) {
    SQLLEN ind = 0;
    switch (sqlType) {
        case SQL_BIT: {
            unsigned char v = 0;
            Check(SQLGetData(stmt, col, SQL_C_BIT, &v, 0, &ind), "Kolon okunamadı", SQL_HANDLE_STMT, stmt);
            return ind == SQL_NULL_DATA ? DbValue() : DbValue::Bool(v != 0);
        }
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: {
            std::int64_t v = 0;
            Check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, 0, &ind), "Kolon okunamadı", SQL_HANDLE_STMT,
                  stmt);
            return ind == SQL_NULL_DATA ? DbValue() : DbValue::Int(v);
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            double v = 0;
            Check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, 0, &ind), "Kolon okunamadı", SQL_HANDLE_STMT, stmt);
            return ind == SQL_NULL_DATA ? DbValue() : DbValue::Float(v);
        }
        case SQL_DECIMAL:
        case SQL_NUMERIC: {
            // Read as text so money keeps its exact four decimals.
            auto text = ReadLong(stmt, col, SQL_C_CHAR);
            // Text that Currency::Parse accepts becomes Money; other decimal text is kept as Text
            // rather than lost.
            if (!text) return {};
            if (auto c = Currency::Parse(*text)) return DbValue::Money(*c);
            return DbValue::Text(std::move(*text));
        }
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:  // also the ODBC 2 SQL_DATE
        case SQL_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT t{};
            Check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind), "Kolon okunamadı",
                  SQL_HANDLE_STMT, stmt);
            if (ind == SQL_NULL_DATA) return {};
            // A time-only column gets the fixed date 1899-12-30 before encoding, so its value
            // carries just the time of day on that date.
            if (sqlType == SQL_TYPE_TIME) t.year = 1899, t.month = 12, t.day = 30;
            // Nanoseconds are cut to whole milliseconds; 999,999,999 becomes 999.
            return DbValue::Date(EncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                static_cast<int>(t.fraction / 1'000'000u)));
        }
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            auto bytes = ReadLong(stmt, col, SQL_C_BINARY);
            // Binary data is carried as Text holding the raw bytes, with no decoding.
            return bytes ? DbValue::Text(std::move(*bytes)) : DbValue();
        }
        default: {
            auto text = ReadLong(stmt, col, SQL_C_CHAR);
            return text ? DbValue::Text(std::move(*text)) : DbValue();
        }
    }
}

// Every column is described before the first fetch and its SQL type kept, so each row reads
// columns 1 to n in ascending order, the order SQLGetData needs from drivers that allow no other.
// Names longer than the 256-byte buffer are cut.
ResultSet ReadResultSet(SQLHSTMT stmt, SQLSMALLINT columns) {
    ResultSet rs;
    std::vector<SQLSMALLINT> types;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
              "Kolon bilgisi okunamadı", SQL_HANDLE_STMT, stmt);
        rs.columns.emplace_back(reinterpret_cast<char*>(name));
        types.push_back(type);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        Check(rc, "Satır okunamadı", SQL_HANDLE_STMT, stmt);
        std::vector<DbValue> row;
        row.reserve(types.size());
        for (std::size_t c = 0; c < types.size(); ++c)
            row.push_back(ReadColumn(stmt, static_cast<SQLUSMALLINT>(c + 1), types[c]));
        rs.rows.push_back(std::move(row));
    }
    return rs;
}

// Maps catalog type codes to DbType for parameter conversion and OUTPUT declarations; DECIMAL and
// NUMERIC both become Currency, and any code not listed becomes String.
DbType TypeFromSql(SQLSMALLINT t) {
    switch (t) {
        case SQL_BIT:
            return DbType::Boolean;
        case SQL_TINYINT:
            return DbType::TinyInt;
        case SQL_SMALLINT:
            return DbType::SmallInt;
        case SQL_INTEGER:
            return DbType::Integer;
        case SQL_BIGINT:
            return DbType::BigInt;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return DbType::Currency;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return DbType::Float;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TIMESTAMP:
            return DbType::DateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return DbType::Binary;
        default:
            return DbType::String;
    }
}

// Gives the T-SQL type of an OUTPUT variable in BuildProcedureCall; Unknown falls to SQL_VARIANT.
const char* TsqlType(DbType t) {
    switch (t) {
        case DbType::Boolean:
            return "BIT";
        case DbType::TinyInt:
            return "TINYINT";
        case DbType::SmallInt:
            return "SMALLINT";
        case DbType::Integer:
            return "INT";
        case DbType::BigInt:
            return "BIGINT";
        case DbType::Currency:
            return "MONEY";
        case DbType::Float:
            return "FLOAT";
        case DbType::DateTime:
            return "DATETIME";
        case DbType::String:
            return "NVARCHAR(4000)";
        case DbType::Binary:
            return "VARBINARY(MAX)";
        case DbType::Unknown:
            break;
    }
    return "SQL_VARIANT";
}

// Allows letters, digits and _ @ # $, the characters of plain T-SQL identifiers.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$';
}

// "dbo.SP_X;1" -> "[dbo].[SP_X];1". Only plain identifier characters are accepted, so the
// name can never close the brackets or start another statement.
std::string QuoteProcedureName(const std::string& procName) {
    std::string base = procName;
    std::string suffix;
    // The group number after ';' must be one or more digits: "SP;" and "SP;x" throw, and ";1"
    // throws on its empty base.
    if (auto semi = base.find(';'); semi != std::string::npos) {
        suffix = base.substr(semi + 1);
        base.resize(semi);
        if (suffix.empty() ||
            !std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw DbError("Geçersiz prosedür adı: " + procName);
    }
    if (base.empty()) throw DbError("Geçersiz prosedür adı: " + procName);
    std::string out;
    std::size_t start = 0;
    // `<=` lets the part after the last dot run; after it, start passes the end and the loop
    // stops. An empty part, as in "dbo..X" or "X.", throws.
    while (start <= base.size()) {
        std::size_t dot = base.find('.', start);
        if (dot == std::string::npos) dot = base.size();
        const std::string part = base.substr(start, dot - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), IsNameChar))
            throw DbError("Geçersiz prosedür adı: " + procName);
        if (!out.empty()) out += '.';
        out += '[';
        for (char c : part) {
            out += c;
            if (c == ']') out += ']';
        }
        out += ']';
        start = dot + 1;
    }
    if (!suffix.empty()) out += ";" + suffix;
    return out;
}

// Requires '@' followed by at least one identifier character, so "@" alone and "@a b" throw; the
// name is spliced into the SQL text as given.
std::string CheckedParamName(const std::string& procName, const std::string& name) {
    if (name.size() < 2 || name.front() != '@' || !std::all_of(name.begin() + 1, name.end(), IsNameChar))
        throw DbError("Geçersiz parametre adı: " + name + " (" + procName + ")");
    return name;
}

}  // namespace

// Converts a text value to the declared parameter type before binding; other kinds and String,
// Binary or Unknown parameters pass through. Blank text becomes NULL for the typed ones. Every
// DbError raised while converting is replaced by one message naming the parameter, the procedure
// and the text.
DbValue ParameterValue(const std::string& procName, const ProcParameter& p) {
    if (p.value.kind() != DbValue::Kind::Text) return p.value;
    const std::string& text = p.value.AsString();
    auto trimmed = std::string_view(text);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.remove_suffix(1);
    const char* as = nullptr;
    switch (p.type) {
        case DbType::String:
        case DbType::Binary:
        case DbType::Unknown:
            return p.value;
        case DbType::Boolean:
            as = "mantıksal değer";
            break;
        case DbType::TinyInt:
        case DbType::SmallInt:
        case DbType::Integer:
        case DbType::BigInt:
            as = "tamsayı";
            break;
        case DbType::Currency:
            as = "tutar";
            break;
        case DbType::Float:
            as = "sayı";
            break;
        case DbType::DateTime:
            as = "tarih";
            break;
    }
    // An empty box on a screen means "no value", not zero.
    if (trimmed.empty()) return DbValue();
    // Returns the error instead of throwing, so each use site can `throw refuse()`, including the
    // catch below.
    auto refuse = [&]() -> DbError {
        return DbError("Parametre " + p.name + " (" + procName + ") için '" + text + "' " + as + " değil");
    };
    try {
        switch (p.type) {
            case DbType::Boolean:
                return DbValue::Bool(p.value.AsBool());
            case DbType::Currency:
                return DbValue::Money(p.value.AsCurrency());
            case DbType::Float:
                return DbValue::Float(p.value.AsFloat());
            case DbType::DateTime:
                return DbValue::Date(p.value.AsDateTime());
            case DbType::TinyInt:
            case DbType::SmallInt:
            case DbType::Integer:
            case DbType::BigInt: {
                // A fraction would be cut by the server without a word.
                const double real = p.value.AsFloat();
                if (real != std::floor(real)) throw refuse();
                const std::int64_t v = p.value.AsInt();
                const auto [low, high] =
                    p.type == DbType::TinyInt    ? std::pair<std::int64_t, std::int64_t>{0, 255}
                    : p.type == DbType::SmallInt ? std::pair<std::int64_t, std::int64_t>{-32768, 32767}
                    : p.type == DbType::Integer  ? std::pair<std::int64_t, std::int64_t>{INT32_MIN, INT32_MAX}
                                                : std::pair<std::int64_t, std::int64_t>{INT64_MIN, INT64_MAX};
                // Limits follow the server types: "300" for a TINYINT is refused, as is "-1",
                // since TINYINT starts at 0.
                if (v < low || v > high) throw refuse();
                return DbValue::Int(v);
            }
            default:
                return p.value;
        }
    } catch (const DbError&) {
        throw refuse();
    }
}

bool IsConnectionLostState(std::string_view sqlstate) {
    // SQLSTATEs are always five characters; anything else is never treated as a lost link.
    if (sqlstate.size() != 5) return false;
    // 08002 only says a connection is already open on the handle.
    if (sqlstate.substr(0, 2) == "08") return sqlstate != "08002";
    // A connection time-out, or a commit whose outcome the driver could not learn.
    return sqlstate == "HYT01" || sqlstate == "40003";
}

// Example: input @A set, pure output @B (INT) unset, input-output @C (MONEY) set on "X" gives
// "DECLARE @od_rv INT; DECLARE @od_out1 INT; DECLARE @od_out2 MONEY = ?; EXEC @od_rv = [X] @A = ?,
// @B = @od_out1 OUTPUT, @C = @od_out2 OUTPUT; SELECT @od_rv AS [RETURN_VALUE], @od_out1 AS
// [od_out1], @od_out2 AS [od_out2];" with params in the order C, A and outputNames @B, @C.
ProcedureCallSql BuildProcedureCall(const std::string& procName, const std::vector<ProcParameter>& params) {
    ProcedureCallSql call;
    const std::string quoted = QuoteProcedureName(procName);
    std::string declare = "DECLARE @od_rv INT;\n";
    std::string args;
    std::string select = "SELECT @od_rv AS [RETURN_VALUE]";
    // The DECLAREs stand before the EXEC line, so their '?' marks are bound first.
    std::vector<DbValue> declareValues, execValues;
    int outputs = 0;
    for (const ProcParameter& p : params) {
        // The return value is captured through @od_rv, so its metadata entry is never passed as an
        // argument.
        if (p.direction == ParamDirection::ReturnValue) continue;
        const bool output =
            p.direction == ParamDirection::Output || p.direction == ParamDirection::InputOutput;
        // A pure output is always passed so its value can be read back; the rest only when set.
        if (!p.assigned && p.direction != ParamDirection::Output) continue;
        const std::string name = CheckedParamName(procName, p.name);
        if (!args.empty()) args += ", ";
        if (output) {
            const std::string var = "@od_out" + std::to_string(++outputs);
            declare += "DECLARE " + var + " " + TsqlType(p.type);
            if (p.assigned) {
                declare += " = ?";
                declareValues.push_back(ParameterValue(procName, p));
            }
            declare += ";\n";
            args += name + " = " + var + " OUTPUT";
            select += ", " + var + " AS [od_out" + std::to_string(outputs) + "]";
            // outputNames follows the od_outN order, which is how CallProcedure pairs the final
            // SELECT's columns with names.
            call.outputNames.push_back(name);
        } else {
            args += name + " = ?";
            execValues.push_back(ParameterValue(procName, p));
        }
    }
    // Declare values go first, then EXEC values, matching the textual order of the '?' marks.
    call.params = std::move(declareValues);
    call.params.insert(call.params.end(), execValues.begin(), execValues.end());
    call.sql = declare + "EXEC @od_rv = " + quoted + (args.empty() ? "" : " " + args) + ";\n" + select + ";";
    return call;
}

// Tears down in the order ODBC needs: disconnect, then free the connection, then the environment.
// `connected` limits SQLDisconnect to a link that was actually made.
struct OdbcBackend::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~Handles() {
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// Connects nothing yet; Open must be called first. The text binding mode is fixed by the build
// macro.
OdbcBackend::OdbcBackend(std::string connectionString, int loginTimeoutSeconds)
    : connectionString_(std::move(connectionString)),
      loginTimeout_(loginTimeoutSeconds),
      wideText_(OD_ODBC_WIDE_TEXT != 0) {}

OdbcBackend::~OdbcBackend() = default;

// A connection marked lost counts as closed even though its handles still exist, until
// CheckStillThere or Open replaces them.
bool OdbcBackend::IsOpen() const {
    return h_ && h_->connected && !lost_;
}

// Lost is checked first so the caller sees the reconnect-pending message rather than the generic
// one.
void OdbcBackend::RequireOpen() const {
    if (lost_) throw DbError("SQL Server bağlantısı koptu; bir sonraki turda yeniden bağlanılacak");
    if (!IsOpen()) throw DbError("Veritabanı bağlantısı açık değil");
}

// Only LinkFailure is caught; any other DbError passes through with the connection and transaction
// state unchanged.
template <class F>
auto OdbcBackend::Guarded(F&& body) {
    try {
        return body();
    } catch (const LinkFailure&) {
        // The server dropped what was not committed; the handles go at the next check, when
        // no statement of this call still holds them.
        lost_ = true;
        inTransaction_ = false;
        throw;
    }
}

// Missing or unconnected handles count as dead, which makes CheckStillThere reconnect.
bool OdbcBackend::DriverReportsDeadLink() {
    if (!h_ || !h_->connected) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    // Drivers that do not keep this attribute fail the call: their link counts as alive, and a
    // lost one shows in the next statement's SQLSTATE instead.
    const SQLRETURN rc = SQLGetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return Succeeded(rc) && dead == SQL_CD_TRUE;
}

// Returns nullopt when the link is fine, a notice when it had to reconnect, and throws when
// reconnecting fails, leaving lost_ set so the next check tries again. Before any Open, or after
// Close, it throws instead.
std::optional<std::string> OdbcBackend::CheckStillThere() {
    if (!h_ && !lost_) throw DbError("Veritabanı bağlantısı açık değil");
    if (!lost_ && !DriverReportsDeadLink()) return std::nullopt;
    // Only newer drivers restore a broken link by themselves: a new connection is opened here.
    lost_ = true;
    inTransaction_ = false;
    // A transaction the link cut would keep the driver from disconnecting and freeing the handle.
    if (h_ && h_->connected) SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    h_.reset();
    try {
        Open();
    } catch (const DbError& e) {
        lost_ = true;
        throw DbError(
            std::string("SQL Server bağlantısı koptu, yeniden bağlanılamadı (siparişler bekliyor): ") +
            e.what());
    }
    return "SQL Server bağlantısı kopmuştu, yeniden bağlanıldı";
}

// New handles are built in a local owner, so any failure on the way frees them through ~Handles
// and leaves the current state untouched; h_ is replaced only after a successful connect. A
// negative login timeout leaves the driver's default, and NOPROMPT keeps the driver from showing a
// dialog.
void OdbcBackend::Open() {
    if (IsOpen()) return;
    auto h = std::make_unique<Handles>();
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env)))
        throw DbError("ODBC ortamı oluşturulamadı");
    Check(SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          "ODBC sürümü ayarlanamadı", SQL_HANDLE_ENV, h->env);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc), "ODBC bağlantısı oluşturulamadı", SQL_HANDLE_ENV,
          h->env);
    if (loginTimeout_ >= 0)
        SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout_)), 0);
    std::string in = connectionString_;
    SQLCHAR out[2048];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(h->dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                          out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) Fail("Veritabanına bağlanılamadı", SQL_HANDLE_DBC, h->dbc);
    h->connected = true;
    inTransaction_ = false;
    lost_ = false;
    h_ = std::move(h);
}

// An open transaction is rolled back before the handles are released; all flags return to their
// closed state, so a later CheckStillThere throws rather than reconnecting.
void OdbcBackend::Close() {
    if (h_ && h_->connected && inTransaction_) SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    inTransaction_ = false;
    lost_ = false;
    h_.reset();
}

std::int64_t OdbcBackend::Run(const std::string& sql, const std::vector<DbValue>& params,
                              std::vector<ResultSet>* sets) {
    RequireOpen();
    return Guarded([&] { return RunOnce(sql, params, sets); });
}

// Each call gets its own statement handle. The query timeout is set only for positive values, and
// `buffers` lives to the end of the function, covering execution and every result read. The SQL is
// copied because SQLExecDirect takes a non-const pointer.
std::int64_t OdbcBackend::RunOnce(const std::string& sql, const std::vector<DbValue>& params,
                                  std::vector<ResultSet>* sets) {
    Statement stmt(h_->dbc);
    if (commandTimeout_ > 0)
        SQLSetStmtAttr(stmt.h, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(commandTimeout_)), 0);
    std::vector<ParamBuffer> buffers;
    BindParams(stmt.h, params, buffers, wideText_);
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(stmt.h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA only says the first statement touched no rows; later ones in the batch
    // (a procedure's result sets, the final SELECT) still follow.
    bool current = rc != SQL_NO_DATA;
    if (current) Check(rc, "SQL çalıştırılamadı", SQL_HANDLE_STMT, stmt.h);
    std::int64_t changed = 0;
    // A batch yields row counts and result sets in turn; an error raised late in a procedure
    // only shows when its result is reached, so every result is walked.
    for (;;) {
        if (current) {
            SQLSMALLINT columns = 0;
            Check(SQLNumResultCols(stmt.h, &columns), "Sonuç okunamadı", SQL_HANDLE_STMT, stmt.h);
            if (columns > 0) {
                ResultSet rs = ReadResultSet(stmt.h, columns);
                if (sets) sets->push_back(std::move(rs));
            } else {
                // Row counts add up over the batch, and negative counts (unknown) are skipped: an
                // UPDATE of 3 rows followed by an INSERT of 1 returns 4.
                SQLLEN count = -1;
                if (Succeeded(SQLRowCount(stmt.h, &count)) && count > 0) changed += count;
            }
        }
        rc = SQLMoreResults(stmt.h);
        if (rc == SQL_NO_DATA) break;
        Check(rc, "SQL çalıştırılamadı", SQL_HANDLE_STMT, stmt.h);
        current = true;
    }
    return changed;
}

// Only the first result set is returned; later ones are read and dropped, and a batch with none
// yields an empty ResultSet.
ResultSet OdbcBackend::Query(const std::string& sql, const std::vector<DbValue>& params) {
    std::vector<ResultSet> sets;
    Run(sql, params, &sets);
    if (sets.empty()) return {};
    return std::move(sets.front());
}

std::int64_t OdbcBackend::Execute(const std::string& sql, const std::vector<DbValue>& params) {
    return Run(sql, params, nullptr);
}

// Turning autocommit off makes the next statement open the transaction; a second Begin before
// Commit or Rollback throws.
void OdbcBackend::BeginTransaction() {
    RequireOpen();
    if (inTransaction_) throw DbError("Zaten açık bir veritabanı işlemi (transaction) var");
    Guarded([&] {
        Check(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              "İşlem başlatılamadı", SQL_HANDLE_DBC, h_->dbc);
    });
    inTransaction_ = true;
}

void OdbcBackend::EndTransaction(bool commit) {
    // Diagnostics are read before SQLSetConnectAttr, since that next call on the same handle
    // replaces its diagnostic records.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    const Diag diag = Succeeded(rc) ? Diag{} : Diagnostics(SQL_HANDLE_DBC, h_->dbc);
    // Back to autocommit whatever happened, so the next statement is not left in a dangling transaction.
    inTransaction_ = false;
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // A lost link seen while ending the transaction is marked here directly, since this path does
    // not go through Guarded.
    if (diag.lost) lost_ = true;
    if (!diag.text.empty())
        throw DbError((commit ? "İşlem onaylanamadı: " : "İşlem geri alınamadı: ") + diag.text);
}

void OdbcBackend::Commit() {
    // On a lost link, RequireOpen throws the reconnect-pending message instead of the "no
    // transaction" one.
    if (lost_) RequireOpen();
    if (!IsOpen() || !inTransaction_)
        throw DbError("Onaylanacak açık bir veritabanı işlemi (transaction) yok");
    EndTransaction(true);
}

// With nothing to roll back, or a lost link, this returns quietly.
void OdbcBackend::Rollback() {
    if (!IsOpen() || !inTransaction_) return;
    EndTransaction(false);
}

std::vector<ProcParameter> OdbcBackend::ProcedureParameters(const std::string& procName) {
    RequireOpen();
    return Guarded([&] { return ReadProcedureParameters(procName); });
}

// Example: "db.dbo.SP_X;1" searches schema "dbo" and name "SP_X", escaped so its '_' matches only
// itself; the catalog part is ignored. A driver with no escape character gets the name unescaped.
std::vector<ProcParameter> OdbcBackend::ReadProcedureParameters(const std::string& procName) {
    // The catalog functions take the name without the group number, as a search pattern.
    std::string base = procName.substr(0, procName.find(';'));
    std::string schema;
    if (auto dot = base.rfind('.'); dot != std::string::npos) {
        schema = base.substr(0, dot);
        if (auto inner = schema.rfind('.'); inner != std::string::npos) schema.erase(0, inner + 1);
        base.erase(0, dot + 1);
    }
    SQLCHAR escapeText[8] = {};
    SQLSMALLINT escapeLength = 0;
    SQLGetInfo(h_->dbc, SQL_SEARCH_PATTERN_ESCAPE, escapeText, sizeof escapeText, &escapeLength);
    const std::string escape(reinterpret_cast<char*>(escapeText));
    auto pattern = [&](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (!escape.empty() && (c == '_' || c == '%')) out += escape;
            out += c;
        }
        return out;
    };
    std::string namePattern = pattern(base);
    std::string schemaPattern = pattern(schema);

    Statement stmt(h_->dbc);
    Check(SQLProcedureColumns(stmt.h, nullptr, 0,
                              schema.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(schemaPattern.data()),
                              schema.empty() ? 0 : SQL_NTS, reinterpret_cast<SQLCHAR*>(namePattern.data()),
                              SQL_NTS, nullptr, 0),
          "Prosedür parametreleri okunamadı (" + procName + ")", SQL_HANDLE_STMT, stmt.h);
    // Only the first 13 result columns are described and read; the ones used are procedure name
    // (index 2), parameter name (3), parameter kind (4) and SQL type (5).
    const ResultSet rows = ReadResultSet(stmt.h, 13);

    std::vector<ProcParameter> params;
    bool found = false;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        const std::string proc = rows.rows[r][2].AsString();
        // SQL Server reports "NAME;1"; a pattern could still match a lookalike.
        const std::string procBase = proc.substr(0, proc.find(';'));
        if (!EqualsIgnoreCase(procBase, base)) continue;
        // Any matching row, even a result-set column skipped below, counts as finding the
        // procedure; no match at all throws.
        found = true;
        ProcParameter p;
        p.name = rows.rows[r][3].AsString();
        p.type = TypeFromSql(static_cast<SQLSMALLINT>(rows.rows[r][5].AsInt()));
        switch (rows.rows[r][4].AsInt()) {
            case SQL_PARAM_INPUT:
                p.direction = ParamDirection::Input;
                break;
            case SQL_PARAM_INPUT_OUTPUT:
                p.direction = ParamDirection::InputOutput;
                break;
            case SQL_PARAM_OUTPUT:
                p.direction = ParamDirection::Output;
                break;
            case SQL_RETURN_VALUE:
                p.direction = ParamDirection::ReturnValue;
                break;
            default:
                continue;  // result-set columns
        }
        if (p.name.empty()) continue;
        // Names without '@' get it added, so CheckedParamName accepts them later.
        if (p.name.front() != '@') p.name.insert(0, "@");
        params.push_back(std::move(p));
    }
    if (!found) throw DbError("Prosedür bulunamadı: " + procName);
    auto rv = std::find_if(params.begin(), params.end(),
                           [](const ProcParameter& p) { return p.direction == ParamDirection::ReturnValue; });
    // The return value always ends up first: moved there by rotate, keeping the others' order, or
    // added as an INT entry when the driver lists none.
    if (rv == params.end())
        params.insert(params.begin(),
                      {"@RETURN_VALUE", DbType::Integer, ParamDirection::ReturnValue, {}, false});
    else
        std::rotate(params.begin(), rv, rv + 1);
    return params;
}

// Run already handles lost links, so none is caught here. The final SELECT's result set is split
// off, and any result sets the procedure produced stay in resultSets in order.
ProcResult OdbcBackend::CallProcedure(const std::string& procName, const std::vector<ProcParameter>& params) {
    const ProcedureCallSql call = BuildProcedureCall(procName, params);
    ProcResult result;
    Run(call.sql, call.params, &result.resultSets);
    if (result.resultSets.empty()) throw DbError("Prosedür sonucu okunamadı: " + procName);
    // The batch's own last SELECT carries the return value and the outputs.
    const ResultSet tail = std::move(result.resultSets.back());
    result.resultSets.pop_back();
    // Output values pair with outputNames by position after the return value in column 0; a tail
    // that is not a single row leaves both the return value and outputs unset.
    if (tail.RowCount() == 1) {
        const DbValue& rv = tail.rows[0][0];
        if (!rv.IsNull()) result.returnValue = rv.AsInt();
        for (std::size_t i = 0; i < call.outputNames.size() && i + 1 < tail.rows[0].size(); ++i) {
            ProcParameter out;
            out.name = call.outputNames[i];
            out.direction = ParamDirection::Output;
            out.value = tail.rows[0][i + 1];
            result.outputs.push_back(std::move(out));
        }
    }
    return result;
}

}  // namespace od
