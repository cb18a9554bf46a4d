// The order history search: an order a customer calls about, found by phone, name, order
// number, platform, state and date range, newest first. sql/order-history.sql is its
// SQL Server twin; both must find the same rows.
#include <algorithm>

#include "pos/embedded/ProcedureKit.h"
#include "pos/embedded/TurkishCollation.h"
#include "settings/untGeneral.h"

namespace od::embedded {

namespace {

constexpr std::int64_t kHistoryDefaultRows = 200;

// Rows of the search; the order window opens one by ID and ORDERID.
constexpr const char* kHistorySelect = R"(SELECT M.ID, M.PLATFORMTYPE,
    CASE M.PLATFORMTYPE WHEN 0 THEN 'Yemeksepeti' WHEN 4 THEN 'Getir Yemek' WHEN 5 THEN 'Trendyol'
        ELSE 'Diğer' END AS PLATFORM,
    M.ORDERID, M.CONFIRMATIONID, M.CUSTOMERNAME, M.CUSTOMERPHONE, M.ORDERSTATE,
    CASE M.ORDERSTATE WHEN 0 THEN 'BEKLİYOR' WHEN 1 THEN 'HAZIRLANIYOR' WHEN 2 THEN 'YOLA ÇIKTI'
        WHEN 3 THEN 'TESLİM EDİLDİ' WHEN 4 THEN 'İPTAL EDİLDİ' WHEN 5 THEN 'ŞUBEYE ATANDI' ELSE '' END AS STATEDESCRIPTION,
    M.ORDERTOTAL, M.KURYEADI, M.DELIVERYTIME, M.CREATEDATE, M.CHANGEDATE
FROM TBL_SIPARIS_PLATFORM_MAIN M)";

}  // namespace

std::vector<std::string> StoredPhoneForms(const std::string& typed) {
    std::vector<std::string> forms;
    auto add = [&forms](std::string f) {
        if (!f.empty() && std::find(forms.begin(), forms.end(), f) == forms.end())
            forms.push_back(std::move(f));
    };
    const std::string text = Trimmed(typed);
    add(text);
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    add(digits);
    // A Turkish number is ten digits after the country code or the leading 0; each platform
    // stores it in its own way: Trendyol bare, Getir "+90 555 111 22 33", the POS "0555 ...".
    if (digits.size() < 10) return forms;
    const std::string n = digits.substr(digits.size() - 10);
    const std::string spaced =
        n.substr(0, 3) + " " + n.substr(3, 3) + " " + n.substr(6, 2) + " " + n.substr(8, 2);
    add(n);
    add("0" + n);
    add("90" + n);
    add("+90" + n);
    add("+90 " + n);
    add(spaced);
    add("0" + spaced);
    add("0 " + spaced);
    add("+90 " + spaced);
    return forms;
}

namespace {

// Phone and order number are equality searches on their own indexes; the date range uses
// the CREATEDATE index; a name alone is matched here, row by row from the newest, because
// SQLite has no Turkish collation to compare in SQL.
ProcResult HistoryList(IDbBackend& db, const ProcArgs& args) {
    std::string sql = std::string(kHistorySelect) + " WHERE 1 = 1";
    std::vector<DbValue> values;
    const std::string phone = Trimmed(Text(args, "@CUSTOMERPHONE"));
    const std::string no = Trimmed(Text(args, "@ORDERNO"));
    // With a phone or an order number the few rows come from their index; the unary '+' keeps
    // the planner off the platform and date indexes, which would read a platform's whole history.
    const std::string other = phone.empty() && no.empty() ? " AND M." : " AND +M.";
    if (!phone.empty()) {
        const auto forms = StoredPhoneForms(phone);
        sql += " AND M.CUSTOMERPHONE IN (" + Placeholders(forms.size()) + ")";
        for (const auto& f : forms) values.push_back(DbValue::Text(f));
    }
    if (!no.empty()) {
        sql += " AND (M.CONFIRMATIONID = ? OR M.ORDERID = ?)";
        values.push_back(DbValue::Text(no));
        values.push_back(DbValue::Text(no));
    }
    if (const auto platform = OptInt(args, "@PLATFORMTYPE")) {
        sql += other + "PLATFORMTYPE = ?";
        values.push_back(DbValue::Int(*platform));
    }
    if (const auto state = OptInt(args, "@ORDERSTATE")) {
        sql += other + "ORDERSTATE = ?";
        values.push_back(DbValue::Int(*state));
    }
    if (const DbValue from = Coerce(args.Get("@BEGINDATE"), DbType::DateTime); !from.IsNull()) {
        sql += other + "CREATEDATE >= ?";
        values.push_back(from);
    }
    if (const DbValue to = Coerce(args.Get("@ENDDATE"), DbType::DateTime); !to.IsNull()) {
        sql += other + "CREATEDATE < ?";
        values.push_back(to);
    }
    sql += " ORDER BY M.CREATEDATE DESC, M.ID DESC";

    std::int64_t count = kHistoryDefaultRows;
    if (const auto c = OptInt(args, "@RECORDCOUNT"); c && *c > 0) count = *c;
    const std::string name = Trimmed(Text(args, "@CUSTOMERNAME"));
    if (name.empty()) {
        sql += " LIMIT ?";
        values.push_back(DbValue::Int(count));
        return Rows(db.Query(sql, values));
    }
    ResultSet rs = db.Query(sql, values);
    const int col = rs.ColumnIndex("CUSTOMERNAME");
    const std::string pattern = "%" + name + "%";
    std::vector<std::vector<DbValue>> kept;
    for (auto& row : rs.rows) {
        if (static_cast<std::int64_t>(kept.size()) >= count) break;
        if (TurkishLike(row[static_cast<std::size_t>(col)].AsString(), pattern))
            kept.push_back(std::move(row));
    }
    rs.rows = std::move(kept);
    return Rows(std::move(rs));
}

}  // namespace

void AddHistoryProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"SP_SIPARIS_PLATFORM_MAIN_HISTORY_LIST",
                   {Param("@CUSTOMERPHONE", DbType::String), Param("@CUSTOMERNAME", DbType::String),
                    Param("@ORDERNO", DbType::String), Param("@PLATFORMTYPE", DbType::Integer),
                    Param("@ORDERSTATE", DbType::Integer), Param("@BEGINDATE", DbType::DateTime),
                    Param("@ENDDATE", DbType::DateTime),
                    Param("@RECORDCOUNT", DbType::Integer, DbValue::Int(kHistoryDefaultRows))},
                   HistoryList});
}

}  // namespace od::embedded
