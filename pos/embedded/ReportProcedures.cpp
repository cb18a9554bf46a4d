// Ticket data: the order header, its lines and options, narrowed to the printer groups of
// one kitchen printer, and the printer groups an order touches.
#include "pos/embedded/ProcedureKit.h"

namespace od::embedded {

namespace {

std::int64_t OrderId(const ProcArgs& args) {
    const auto id = OptInt(args, "@ID");
    return id ? *id : 0;  // no order has id 0: empty datasets
}

// @GRUPIDS ("3,7,") and @GRUPID together; empty = every line, also unmatched ones.
std::vector<std::int64_t> Groups(const ProcArgs& args) {
    auto ids = ParseIdList(args.Get("@GRUPIDS"), "@GRUPIDS");
    if (const auto one = OptInt(args, "@GRUPID"); one && *one > 0) ids.push_back(*one);
    return ids;
}

void AddGroupFilter(std::string& sql, std::vector<DbValue>& values, const std::vector<std::int64_t>& groups) {
    if (groups.empty()) return;
    sql += " AND S.YAZICIGRUPID IN (" + Placeholders(groups.size()) + ")";
    for (auto& v : ToValues(groups)) values.push_back(std::move(v));
}

void AddColumn(ResultSet& rs, std::string name, const DbValue& value) {
    rs.columns.push_back(std::move(name));
    for (auto& row : rs.rows) row.push_back(value);
}

ProcResult ReportMain(IDbBackend& db, const ProcArgs& args) {
    ResultSet rs = db.Query(std::string(kOrderSelect) + " WHERE M.ID = ?", {DbValue::Int(OrderId(args))});
    // The kitchen ticket's title names the groups it carries ("Mutfak, Tatlı").
    std::string groupNames;
    const auto groups = Groups(args);
    if (!groups.empty()) {
        const ResultSet names = db.Query(
            "SELECT GRUPADI FROM TBL_YAZICI_GRUP WHERE ID IN (" + Placeholders(groups.size()) + ") ORDER BY ID",
            ToValues(groups));
        for (const auto& row : names.rows) groupNames += (groupNames.empty() ? "" : ", ") + row[0].AsString();
    }
    AddColumn(rs, "GRUPADI", DbValue::Text(groupNames));
    AddColumn(rs, "YAZDIRMATARIHI", DbValue::Date(Now()));
    return Rows(std::move(rs));
}

// @ISPRINT = 1 is the POS's own kitchen run: only lines not printed before, which are then
// marked, so a later run prints only what was added. The desk passes 0 and reprints freely.
ProcResult ReportLines(IDbBackend& db, const ProcArgs& args) {
    std::string where = " WHERE D.BELGEID = ?";
    std::vector<DbValue> values{DbValue::Int(OrderId(args))};
    AddGroupFilter(where, values, Groups(args));
    const bool markPrinted = args.Get("@ISPRINT").AsBool();
    if (markPrinted) where += " AND D.YAZDIRILDI = 0";

    ResultSet rs = db.Query(std::string("SELECT ") + kLineColumns +
                                ", (SELECT GROUP_CONCAT(O.NAME, ', ') FROM TBL_SIPARIS_PLATFORM_OPTION O "
                                "WHERE O.DETAYID = D.ID) AS OPTIONS" +
                                kLineFrom + where + " ORDER BY D.ORDERINDEX, D.ID",
                            values);
    if (markPrinted && !rs.Empty()) {
        std::vector<DbValue> ids;
        for (std::size_t i = 0; i < rs.RowCount(); ++i) ids.push_back(rs.Value(i, "ID"));
        db.Execute("UPDATE TBL_SIPARIS_PLATFORM_DETAY SET YAZDIRILDI = 1 WHERE ID IN (" + Placeholders(ids.size()) + ")",
                   ids);
    }
    return Rows(std::move(rs));
}

ProcResult ReportOptions(IDbBackend& db, const ProcArgs& args) {
    std::string sql =
        "SELECT O.ID, O.DETAYID, D.BELGEID, D.ORDERINDEX, O.OPTIONID, O.NAME, S.YAZICIGRUPID AS GRUPID "
        "FROM TBL_SIPARIS_PLATFORM_OPTION O JOIN TBL_SIPARIS_PLATFORM_DETAY D ON D.ID = O.DETAYID "
        "LEFT JOIN TBL_STOK_YEMEK_SEPETI_ESLESME E ON E.YEMEKSEPETIID = D.PRODUCTID "
        "LEFT JOIN TBL_STOK_BARKOD B ON B.BARKOD = COALESCE(E.BARKOD, D.PRODUCTID) "
        "LEFT JOIN TBL_STOK_MAIN S ON S.ID = B.STOKID WHERE D.BELGEID = ?";
    std::vector<DbValue> values{DbValue::Int(OrderId(args))};
    AddGroupFilter(sql, values, Groups(args));
    sql += " ORDER BY D.ORDERINDEX, D.ID, O.ID";
    return Rows(db.Query(sql, values));
}

// Lines whose product is matched to no stock item belong to no group and print on no kitchen printer.
ProcResult GroupList(IDbBackend& db, const ProcArgs& args) {
    const auto belgeId = OptInt(args, "@BELGEID");
    return Rows(db.Query(std::string("SELECT S.YAZICIGRUPID AS GRUPID, G.GRUPADI, COUNT(*) AS SATIRSAYISI") + kLineFrom +
                             " WHERE D.BELGEID = ? AND S.YAZICIGRUPID IS NOT NULL GROUP BY S.YAZICIGRUPID, G.GRUPADI "
                             "ORDER BY S.YAZICIGRUPID",
                         {DbValue::Int(belgeId ? *belgeId : 0)}));
}

std::vector<ProcParameter> ReportParams(bool withIsPrint) {
    std::vector<ProcParameter> p{Param("@ID", DbType::Integer)};
    if (withIsPrint) p.push_back(Param("@ISPRINT", DbType::Boolean, DbValue::Bool(false)));
    p.push_back(Param("@GRUPIDS", DbType::String));
    p.push_back(Param("@GRUPID", DbType::Integer, DbValue::Int(0)));
    return p;
}

}  // namespace

void AddReportProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"PR_SIPARIS_PLATFORM_MAIN", ReportParams(false), ReportMain});
    out.push_back({"PR_SIPARIS_PLATFORM_DETAY", ReportParams(true), ReportLines});
    out.push_back({"PR_SIPARIS_PLATFORM_OPTION", ReportParams(false), ReportOptions});
    out.push_back({"SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST", {Param("@BELGEID", DbType::Integer)}, GroupList});
}

}  // namespace od::embedded
