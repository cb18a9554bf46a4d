#include <charconv>

#include "pos/embedded/EmbeddedClock.h"
#include "settings/TextCodec.h"
#include "pos/embedded/ProcedureKit.h"

namespace od {

namespace {
const ProcParameter* FindParam(const std::vector<ProcParameter>& params, std::string_view name) {
    for (const auto& p : params)
        if (EqualsIgnoreCase(p.name, name)) return &p;
    return nullptr;
}
}  // namespace

const DbValue& ProcArgs::Get(std::string_view name) const {
    if (const ProcParameter* p = FindParam(params_, name)) return p->value;
    throw DbError("Prosedürde " + std::string(name) + " parametresi tanımlı değil");
}

bool ProcArgs::Passed(std::string_view name) const {
    const ProcParameter* p = FindParam(params_, name);
    if (!p) throw DbError("Prosedürde " + std::string(name) + " parametresi tanımlı değil");
    return p->assigned;
}

namespace embedded {

namespace {
std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

bool IsBlankText(const DbValue& v) { return v.kind() == DbValue::Kind::Text && Trim(v.AsString()).empty(); }
}  // namespace

ProcParameter Param(std::string name, DbType type, DbValue defaultValue) {
    ProcParameter p;
    p.name = std::move(name);
    p.type = type;
    p.value = std::move(defaultValue);
    return p;
}

DbValue Coerce(const DbValue& value, DbType type) {
    if (value.IsNull()) return {};
    switch (type) {
        case DbType::String: return DbValue::Text(value.AsString());
        case DbType::Boolean:
            if (IsBlankText(value)) return {};
            return DbValue::Bool(value.AsBool());
        case DbType::TinyInt:
        case DbType::SmallInt:
        case DbType::Integer:
        case DbType::BigInt:
            if (IsBlankText(value)) return {};
            return DbValue::Int(value.AsInt());
        case DbType::Currency:
            if (IsBlankText(value)) return {};
            return DbValue::Money(value.AsCurrency());
        case DbType::Float:
            if (IsBlankText(value)) return {};
            return DbValue::Float(value.AsFloat());
        case DbType::DateTime:
            if (IsBlankText(value)) return {};
            return DbValue::Date(value.AsDateTime());
        case DbType::Binary:
        case DbType::Unknown: return value;
    }
    return value;
}

std::optional<std::int64_t> OptInt(const ProcArgs& args, std::string_view name) {
    const DbValue v = Coerce(args.Get(name), DbType::BigInt);
    if (v.IsNull()) return std::nullopt;
    return v.AsInt();
}

std::string Text(const ProcArgs& args, std::string_view name) { return args.Get(name).AsString(); }

std::vector<std::int64_t> ParseIdList(const DbValue& value, std::string_view paramName) {
    std::vector<std::int64_t> ids;
    if (value.IsNull()) return ids;
    const std::string text = value.AsString();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string_view item = Trim(std::string_view(text).substr(start, comma - start));
        if (!item.empty()) {
            std::int64_t id = 0;
            auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
            if (ec != std::errc() || end != item.data() + item.size())
                throw DbError(std::string(paramName) + " listesinde sayı olmayan değer: '" + std::string(item) + "'");
            ids.push_back(id);
        }
        start = comma + 1;
    }
    return ids;
}

std::string Placeholders(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

std::vector<DbValue> ToValues(const std::vector<std::int64_t>& ids) {
    std::vector<DbValue> v;
    v.reserve(ids.size());
    for (auto id : ids) v.push_back(DbValue::Int(id));
    return v;
}

ProcResult Rows(ResultSet rows) {
    ProcResult r;
    r.resultSets.push_back(std::move(rows));
    return r;
}

ProcResult Returns(std::int64_t value) {
    ProcResult r;
    r.returnValue = value;
    return r;
}

TDateTime Now() { return LocalNow(EmbeddedClock()); }

std::int64_t LastInsertId(IDbBackend& db) {
    const ResultSet rs = db.Query("SELECT last_insert_rowid() AS ID", {});
    return rs.rows.at(0).at(0).AsInt();
}

}  // namespace embedded
}  // namespace od
