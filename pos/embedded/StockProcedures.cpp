// Branches, stock items, item features and couriers as the lookup lists browse them.
#include "pos/embedded/ProcedureKit.h"

namespace od::embedded {

namespace {

constexpr std::int64_t kBrowseDefaultRows = 1000;

// A search parameter narrows by prefix; the lists turn the user's '*' into '%' for
// anything else. Blank text leaves the column unfiltered.
void AddSearch(std::string& sql, std::vector<DbValue>& values, const ProcArgs& args, std::string_view param,
               const char* column) {
    const std::string text = Text(args, param);
    if (text.find_first_not_of(' ') == std::string::npos) return;
    sql += std::string(" AND ") + column + " LIKE ?";
    values.push_back(DbValue::Text(text + "%"));
}

void AddLimit(std::string& sql, std::vector<DbValue>& values, const ProcArgs& args) {
    const auto count = OptInt(args, "@RECORDCOUNT");
    if (count && *count > 0) {
        sql += " LIMIT ?";
        values.push_back(DbValue::Int(*count));
    }
}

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
    std::string sql = R"(SELECT S.ID, S.STOKADI, S.STOKKODU, SG.GRUPADI, S.FIYAT, S.BAKIYE, S.MASRAFYUZDE,
        S.KARYUZDE, S.PLUNO, S.DEPTNO, S.BARKODTIPID, S.CALISMASEKLI,
        CASE S.CALISMASEKLI WHEN 'K' THEN 'KG' WHEN 'L' THEN 'LT' ELSE 'ADET' END AS CALISMASEKLIDESC,
        S.ISHALKUNYE, S.ISSERINOTAKIP, S.MERKEZAKTIF, S.TARTILI, S.MENSEI, B.BARKOD, S.RENK, S.RENKADI,
        S.BEDEN, S.KAVALA, S.MODELKODU, S.KDV, S.YAZICIGRUPID AS GRUPID
    FROM TBL_STOK_MAIN S
    LEFT JOIN TBL_STOK_GRUP SG ON SG.ID = S.STOKGRUPID
    LEFT JOIN TBL_STOK_BARKOD B ON B.STOKID = S.ID
    WHERE S.AKTIF = 1)";
    std::vector<DbValue> values;
    AddSearch(sql, values, args, "@STOKADI", "S.STOKADI");
    AddSearch(sql, values, args, "@STOKKODU", "S.STOKKODU");
    AddSearch(sql, values, args, "@BARKOD", "B.BARKOD");
    AddSearch(sql, values, args, "@GRUPADI", "SG.GRUPADI");
    sql += " ORDER BY S.STOKADI, B.BARKOD";
    AddLimit(sql, values, args);
    return Rows(db.Query(sql, values));
}

ProcResult FeatureBrowse(IDbBackend& db, const ProcArgs& args) {
    std::string sql = R"(SELECT O.ID AS OZELLIKID, S.ID AS STOKID, S.STOKKODU, S.STOKADI, O.ACIKLAMA, O.FIYAT
    FROM TBL_STOK_OZELLIK O JOIN TBL_STOK_MAIN S ON S.ID = O.STOKID
    WHERE S.AKTIF = 1)";
    std::vector<DbValue> values;
    AddSearch(sql, values, args, "@STOKKODU", "S.STOKKODU");
    AddSearch(sql, values, args, "@STOKADI", "S.STOKADI");
    AddSearch(sql, values, args, "@ACIKLAMA", "O.ACIKLAMA");
    sql += " ORDER BY S.STOKADI, O.ACIKLAMA";
    AddLimit(sql, values, args);
    return Rows(db.Query(sql, values));
}

ProcResult CourierList(IDbBackend& db, const ProcArgs&) {
    return Rows(db.Query(
        "SELECT ID, AKTIF, KURYEADI, ADRES, IL, ILCE, TELEFON, PRIMYUZDE, ACIKLAMA, CREATEDATE, CHANGEDATE, "
        "CREATEUSERID, CHANGEUSERID FROM TBL_ADISYON_KURYE ORDER BY AKTIF DESC, KURYEADI",
        {}));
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
