// A platform's imported catalogue and the matches of its products to POS barcodes and of
// its options to POS item features. Both platforms share these procedures and tables;
// @YEMEKSEPETIID carries whichever platform's id.
#include "pos/embedded/ProcedureKit.h"

namespace od::embedded {

namespace {

// Reads a text argument and rejects an empty result with a DbError naming the parameter. A value
// of only spaces is not empty here and passes.
std::string RequiredText(const ProcArgs& args, std::string_view name) {
    std::string v = Text(args, name);
    if (v.empty()) throw DbError(std::string(name) + " boş olamaz");
    return v;
}

// Re-importing a catalogue refreshes names and prices instead of piling up copies.
ProcResult CatalogueInsert(IDbBackend& db, const ProcArgs& args) {
    // OPTIONID may be empty; product rows use an empty option id, so (TIP, PRODUCTID, OPTIONID)
    // stays unique per row. SQLite accepts this ON CONFLICT only if a unique constraint covers
    // exactly these columns.
    const std::string tip = RequiredText(args, "@TIP");
    const std::string productId = RequiredText(args, "@PRODUCTID");
    // The same time goes into CREATEDATE. On a re-import, excluded.CREATEDATE moves it into
    // CHANGEDATE, and the first import's CREATEDATE is kept.
    const DbValue now = DbValue::Date(Now());
    db.Execute(R"(INSERT INTO TBL_STOK_YEMEK_SEPETI (TIP, PRODUCTID, OPTIONID, NAME, TITLE, PRICE, CREATEDATE)
        VALUES (?, ?, ?, ?, ?, ?, ?)
        ON CONFLICT (TIP, PRODUCTID, OPTIONID) DO UPDATE SET NAME = excluded.NAME, TITLE = excluded.TITLE,
            PRICE = excluded.PRICE, CHANGEDATE = excluded.CREATEDATE)",
               {DbValue::Text(tip), DbValue::Text(productId), DbValue::Text(Text(args, "@OPTIONID")),
                DbValue::Text(Text(args, "@NAME")), DbValue::Text(Text(args, "@TITLE")),
                DbValue::Money(Coerce(args.Get("@PRICE"), DbType::Currency).AsCurrency()), now});
    return {};
}

// The saved product match; a barcode no stock item carries still comes back, without a name.
ProcResult ProductMatchList(IDbBackend& db, const ProcArgs& args) {
    // The LEFT JOINs keep a match whose barcode has no stock item, with null stock columns. The
    // subquery reads only 'Products' rows, so option rows sharing the product id never supply the
    // name.
    std::string sql = R"(SELECT E.YEMEKSEPETIID, E.BARKOD, S.ID AS STOKID, S.STOKKODU, S.STOKADI, S.FIYAT,
        (SELECT K.NAME FROM TBL_STOK_YEMEK_SEPETI K WHERE K.TIP = 'Products' AND K.PRODUCTID = E.YEMEKSEPETIID
         LIMIT 1) AS PLATFORMADI
    FROM TBL_STOK_YEMEK_SEPETI_ESLESME E
    LEFT JOIN TBL_STOK_BARKOD B ON B.BARKOD = E.BARKOD
    LEFT JOIN TBL_STOK_MAIN S ON S.ID = B.STOKID)";
    std::vector<DbValue> values;
    // Without an id the whole match table is listed.
    if (const DbValue& id = args.Get("@YEMEKSEPETIID"); !id.IsNull()) {
        sql += " WHERE E.YEMEKSEPETIID = ?";
        // Bound through AsString, so an id passed as a number still compares as text with the
        // stored id.
        values.push_back(DbValue::Text(id.AsString()));
    }
    sql += " ORDER BY E.YEMEKSEPETIID";
    return Rows(db.Query(sql, values));
}

// An empty barcode removes the match: the matching window saves every row, matched or not.
ProcResult ProductMatchSave(IDbBackend& db, const ProcArgs& args) {
    const std::string id = RequiredText(args, "@YEMEKSEPETIID");
    const std::string barkod = Text(args, "@BARKOD");
    // A barcode of only spaces counts as empty too, so "   " deletes the match rather than saving
    // blanks.
    if (barkod.find_first_not_of(' ') == std::string::npos) {
        db.Execute("DELETE FROM TBL_STOK_YEMEK_SEPETI_ESLESME WHERE YEMEKSEPETIID = ?", {DbValue::Text(id)});
        return {};
    }
    // One match per platform id: saving again replaces the barcode and the change time.
    db.Execute(R"(INSERT INTO TBL_STOK_YEMEK_SEPETI_ESLESME (YEMEKSEPETIID, BARKOD, CHANGEDATE) VALUES (?, ?, ?)
        ON CONFLICT (YEMEKSEPETIID) DO UPDATE SET BARKOD = excluded.BARKOD, CHANGEDATE = excluded.CHANGEDATE)",
               {DbValue::Text(id), DbValue::Text(barkod), DbValue::Date(Now())});
    return {};
}

// Only an active stock item (AKTIF = 1) carrying the barcode is returned; an unknown or inactive
// barcode gives no rows. GRUPID is the item's printer group.
ProcResult BarcodeBrowse(IDbBackend& db, const ProcArgs& args) {
    return Rows(db.Query(R"(SELECT S.ID, S.STOKKODU, S.STOKADI, B.BARKOD, S.FIYAT, S.YAZICIGRUPID AS GRUPID
        FROM TBL_STOK_BARKOD B JOIN TBL_STOK_MAIN S ON S.ID = B.STOKID
        WHERE B.BARKOD = ? AND S.AKTIF = 1)",
                         {DbValue::Text(Text(args, "@BARKOD"))}));
}

// Unlike the product list, these are inner joins, so a match whose feature or stock item is gone
// is left out of the list.
ProcResult OptionMatchList(IDbBackend& db, const ProcArgs& args) {
    std::string sql = R"(SELECT E.YEMEKSEPETIID, E.OZELLIKID, O.ACIKLAMA, O.FIYAT, S.ID AS STOKID, S.STOKKODU,
        S.STOKADI
    FROM TBL_STOK_OZELLIK_YEMEK_SEPETI E
    JOIN TBL_STOK_OZELLIK O ON O.ID = E.OZELLIKID
    JOIN TBL_STOK_MAIN S ON S.ID = O.STOKID)";
    std::vector<DbValue> values;
    // Without an id the whole match table is listed.
    if (const DbValue& id = args.Get("@YEMEKSEPETIID"); !id.IsNull()) {
        sql += " WHERE E.YEMEKSEPETIID = ?";
        values.push_back(DbValue::Text(id.AsString()));
    }
    sql += " ORDER BY E.YEMEKSEPETIID";
    return Rows(db.Query(sql, values));
}

// Feature 0 (nothing picked) removes the match.
ProcResult OptionMatchSave(IDbBackend& db, const ProcArgs& args) {
    const std::string id = RequiredText(args, "@YEMEKSEPETIID");
    // Both a missing @OZELLIKID and 0 lead to deletion.
    const auto feature = OptInt(args, "@OZELLIKID");
    if (!feature || *feature == 0) {
        db.Execute("DELETE FROM TBL_STOK_OZELLIK_YEMEK_SEPETI WHERE YEMEKSEPETIID = ?", {DbValue::Text(id)});
        return {};
    }
    // The feature is checked first, so a saved match always points at an existing feature row at
    // save time.
    if (db.Query("SELECT ID FROM TBL_STOK_OZELLIK WHERE ID = ?", {DbValue::Int(*feature)}).Empty())
        throw DbError("Özellik bulunamadı: " + std::to_string(*feature));
    db.Execute(R"(INSERT INTO TBL_STOK_OZELLIK_YEMEK_SEPETI (YEMEKSEPETIID, OZELLIKID, CHANGEDATE) VALUES (?, ?, ?)
        ON CONFLICT (YEMEKSEPETIID) DO UPDATE SET OZELLIKID = excluded.OZELLIKID, CHANGEDATE = excluded.CHANGEDATE)",
               {DbValue::Text(id), DbValue::Int(*feature), DbValue::Date(Now())});
    return {};
}

}  // namespace

// Each entry pairs a procedure name with its declared parameters (name, type, optional default)
// and its handler. The handlers read arguments by name.
void AddCatalogueProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"SP_STOK_YEMEK_SEPETI_INSERT",
                   {Param("@TIP", DbType::String), Param("@OPTIONID", DbType::String),
                    Param("@PRODUCTID", DbType::String), Param("@NAME", DbType::String),
                    Param("@TITLE", DbType::String), Param("@PRICE", DbType::Currency, DbValue::Money({}))},
                   CatalogueInsert});
    out.push_back({"SP_STOK_YEMEK_SEPETI_LIST", {Param("@YEMEKSEPETIID", DbType::String)}, ProductMatchList});
    out.push_back({"SP_STOK_YEMEK_SEPETI_INSERT_UPDATE",
                   {Param("@BARKOD", DbType::String), Param("@YEMEKSEPETIID", DbType::String)},
                   ProductMatchSave});
    out.push_back({"SP_STOK_YEMEK_SEPETI_BROWSE", {Param("@BARKOD", DbType::String)}, BarcodeBrowse});
    out.push_back({"SP_STOK_OZELLIK_YEMEK_SEPETI_LIST", {Param("@YEMEKSEPETIID", DbType::String)}, OptionMatchList});
    // The default of 0 makes a call without @OZELLIKID remove the match.
    out.push_back({"SP_STOK_OZELLIK_YEMEK_SEPETI_INSERT_UPDATE",
                   {Param("@OZELLIKID", DbType::Integer, DbValue::Int(0)), Param("@YEMEKSEPETIID", DbType::String)},
                   OptionMatchSave});
}

}  // namespace od::embedded
