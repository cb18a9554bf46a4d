// Branches, stock items, item features and couriers as the lookup lists browse them.
#include <algorithm>

#include "pos/embedded/ProcedureKit.h"
#include "pos/embedded/TurkishCollation.h"

namespace od::embedded {

namespace {

constexpr std::int64_t kBrowseDefaultRows = 1000;

// A search narrows a column by prefix; the lists turn the user's '*' into '%' for anything
// else. Matching, order and the row limit are applied here with the Turkish collation, which
// SQLite lacks: "çay" must find "Çay" and "İskender" sort before "Kaşarlı".
struct Browse {
    std::vector<std::pair<std::string, std::string>> searches;  // result column, LIKE pattern
    std::vector<std::string> orderBy;

    void Search(const ProcArgs& args, std::string_view param, std::string column) {
        const std::string text = Text(args, param);
        if (text.find_first_not_of(' ') == std::string::npos) return;  // blank = no filter
        searches.emplace_back(std::move(column), text + "%");
    }

    ResultSet Apply(ResultSet rs, const ProcArgs& args) const {
        std::vector<int> cols;
        for (const auto& [column, pattern] : searches) cols.push_back(rs.ColumnIndex(column));
        std::vector<std::vector<DbValue>> kept;
        for (auto& row : rs.rows) {
            bool ok = true;
            for (std::size_t k = 0; k < searches.size() && ok; ++k)
                ok = TurkishLike(row[static_cast<std::size_t>(cols[k])].AsString(), searches[k].second);
            if (ok) kept.push_back(std::move(row));
        }
        std::vector<std::size_t> order;
        for (const auto& column : orderBy) order.push_back(static_cast<std::size_t>(rs.ColumnIndex(column)));
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
            for (std::size_t c : order) {
                const auto ka = TurkishSortKey(a[c].AsString());
                const auto kb = TurkishSortKey(b[c].AsString());
                if (ka != kb) return ka < kb;
            }
            return false;
        });
        const auto count = OptInt(args, "@RECORDCOUNT");
        if (count && *count > 0 && kept.size() > static_cast<std::size_t>(*count))
            kept.resize(static_cast<std::size_t>(*count));
        rs.rows = std::move(kept);
        return rs;
    }
};

ProcResult BranchList(IDbBackend& db, const ProcArgs& args) {
    std::string sql =
        "SELECT ID, SUBEKODU, SUBEADI, ISMERKEZ, AKTIF, ADRES, IL, ILCE, TELEFON, CREATEDATE, CHANGEDATE "
        "FROM TBL_SUBE_MAIN WHERE AKTIF = 1";
    std::vector<DbValue> values;
    const std::string code = Text(args, "@SUBEKODU");
    if (!code.empty()) {
        sql += " AND SUBEKODU = ?";
        values.push_back(DbValue::Text(code));
    }
    sql += " ORDER BY ID";
    return Rows(db.Query(sql, values));
}

ProcResult StockBrowse(IDbBackend& db, const ProcArgs& args) {
    const std::string sql = R"(SELECT S.ID, S.STOKADI, S.STOKKODU, SG.GRUPADI, S.FIYAT, S.BAKIYE, S.MASRAFYUZDE,
        S.KARYUZDE, S.PLUNO, S.DEPTNO, S.BARKODTIPID, S.CALISMASEKLI,
        CASE S.CALISMASEKLI WHEN 'K' THEN 'KG' WHEN 'L' THEN 'LT' ELSE 'ADET' END AS CALISMASEKLIDESC,
        S.ISHALKUNYE, S.ISSERINOTAKIP, S.MERKEZAKTIF, S.TARTILI, S.MENSEI, B.BARKOD, S.RENK, S.RENKADI,
        S.BEDEN, S.KAVALA, S.MODELKODU, S.KDV, S.YAZICIGRUPID AS GRUPID
    FROM TBL_STOK_MAIN S
    LEFT JOIN TBL_STOK_GRUP SG ON SG.ID = S.STOKGRUPID
    LEFT JOIN TBL_STOK_BARKOD B ON B.STOKID = S.ID
    WHERE S.AKTIF = 1)";
    Browse browse;
    browse.Search(args, "@STOKADI", "STOKADI");
    browse.Search(args, "@STOKKODU", "STOKKODU");
    browse.Search(args, "@BARKOD", "BARKOD");
    browse.Search(args, "@GRUPADI", "GRUPADI");
    browse.orderBy = {"STOKADI", "BARKOD"};
    return Rows(browse.Apply(db.Query(sql, {}), args));
}

ProcResult FeatureBrowse(IDbBackend& db, const ProcArgs& args) {
    const std::string sql = R"(SELECT O.ID AS OZELLIKID, S.ID AS STOKID, S.STOKKODU, S.STOKADI, O.ACIKLAMA, O.FIYAT
    FROM TBL_STOK_OZELLIK O JOIN TBL_STOK_MAIN S ON S.ID = O.STOKID
    WHERE S.AKTIF = 1)";
    Browse browse;
    browse.Search(args, "@STOKKODU", "STOKKODU");
    browse.Search(args, "@STOKADI", "STOKADI");
    browse.Search(args, "@ACIKLAMA", "ACIKLAMA");
    browse.orderBy = {"STOKADI", "ACIKLAMA"};
    return Rows(browse.Apply(db.Query(sql, {}), args));
}

// Active couriers first, each part in Turkish alphabetical order.
ProcResult CourierList(IDbBackend& db, const ProcArgs&) {
    ResultSet rs = db.Query(
        "SELECT ID, AKTIF, KURYEADI, ADRES, IL, ILCE, TELEFON, PRIMYUZDE, ACIKLAMA, CREATEDATE, CHANGEDATE, "
        "CREATEUSERID, CHANGEUSERID FROM TBL_ADISYON_KURYE",
        {});
    const auto active = static_cast<std::size_t>(rs.ColumnIndex("AKTIF"));
    const auto name = static_cast<std::size_t>(rs.ColumnIndex("KURYEADI"));
    std::stable_sort(rs.rows.begin(), rs.rows.end(), [&](const auto& a, const auto& b) {
        if (a[active].AsBool() != b[active].AsBool()) return a[active].AsBool();
        return TurkishLess(a[name].AsString(), b[name].AsString());
    });
    return Rows(std::move(rs));
}

}  // namespace

void AddStockProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"SP_SUBE_MAIN_LIST", {Param("@SUBEKODU", DbType::String)}, BranchList});
    out.push_back({"SP_STOK_MAIN_BROWSE",
                   {Param("@STOKADI", DbType::String), Param("@STOKKODU", DbType::String),
                    Param("@BARKOD", DbType::String), Param("@GRUPADI", DbType::String),
                    Param("@RECORDCOUNT", DbType::Integer, DbValue::Int(kBrowseDefaultRows))},
                   StockBrowse});
    out.push_back({"SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE",
                   {Param("@STOKKODU", DbType::String), Param("@STOKADI", DbType::String),
                    Param("@ACIKLAMA", DbType::String),
                    Param("@RECORDCOUNT", DbType::Integer, DbValue::Int(kBrowseDefaultRows))},
                   FeatureBrowse});
    out.push_back({"SP_ADISYON_KURYE_LIST", {}, CourierList});
}

}  // namespace od::embedded
