// What the end-of-day report reads: the orders of a time range with their line sums, the
// times they went on the way and were delivered, and who cancelled them; and the desk's note
// of who cancelled an order.
#include "pos/embedded/ProcedureKit.h"

namespace od::embedded {

namespace {

// Times and the canceller come from the state history; orders whose changes predate it
// have none and are left out of the minutes.
const char* const kDayOrders = R"(SELECT M.ID, M.PLATFORMTYPE, M.ORDERID, M.ORDERSTATE, M.ORDERTOTAL,
    M.PROMOCODE, M.PAYMENTNOTE, M.KURYEADI, M.DELIVERYTYPE, M.CANCELREASON, M.CREATEDATE,
    COALESCE((SELECT SUM(D.LISTPRICE) FROM TBL_SIPARIS_PLATFORM_DETAY D WHERE D.BELGEID = M.ID), 0) AS LINETOTAL,
    (SELECT MIN(H.CREATEDATE) FROM TBL_SIPARIS_PLATFORM_DURUM H WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 2)
        AS YOLATARIHI,
    (SELECT MIN(H.CREATEDATE) FROM TBL_SIPARIS_PLATFORM_DURUM H WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 3)
        AS TESLIMTARIHI,
    (SELECT MAX(H.IPTALEDEN) FROM TBL_SIPARIS_PLATFORM_DURUM H WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 4)
        AS IPTALEDEN
FROM TBL_SIPARIS_PLATFORM_MAIN M
WHERE M.CREATEDATE >= ? AND M.CREATEDATE < ?
ORDER BY M.CREATEDATE, M.ID)";

DbValue RequiredDate(const ProcArgs& args, std::string_view name) {
    DbValue v = Coerce(args.Get(name), DbType::DateTime);
    if (v.IsNull()) throw DbError(std::string(name) + " gereklidir");
    return v;
}

ProcResult DayOrders(IDbBackend& db, const ProcArgs& args) {
    return Rows(db.Query(kDayOrders, {RequiredDate(args, "@BASTARIH"), RequiredDate(args, "@BITTARIH")}));
}

// Marks the order's last cancellation with who made it; an order cancelled before the state
// history was kept gets its cancellation row here.
ProcResult MarkCanceller(IDbBackend& db, const ProcArgs& args) {
    const auto id = OptInt(args, "@ID");
    const auto who = OptInt(args, "@IPTALEDEN");
    if (!id || !who) throw DbError("@ID ve @IPTALEDEN gereklidir");
    const ResultSet last =
        db.Query("SELECT MAX(ID) AS ID FROM TBL_SIPARIS_PLATFORM_DURUM WHERE BELGEID = ? AND ORDERSTATE = 4",
                 {DbValue::Int(*id)});
    if (!last.Value(0, "ID").IsNull()) {
        db.Execute("UPDATE TBL_SIPARIS_PLATFORM_DURUM SET IPTALEDEN = ? WHERE ID = ?",
                   {DbValue::Int(*who), last.Value(0, "ID")});
        return Returns(*id);
    }
    db.Execute(
        "INSERT INTO TBL_SIPARIS_PLATFORM_DURUM (BELGEID, ORDERSTATE, IPTALEDEN, CREATEDATE) "
        "SELECT ID, 4, ?, COALESCE(CHANGEDATE, CREATEDATE) FROM TBL_SIPARIS_PLATFORM_MAIN "
        "WHERE ID = ? AND ORDERSTATE = 4",
        {DbValue::Int(*who), DbValue::Int(*id)});
    return Returns(*id);
}

}  // namespace

void AddDayReportProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"SP_SIPARIS_PLATFORM_GUNSONU_LIST",
                   {Param("@BASTARIH", DbType::DateTime), Param("@BITTARIH", DbType::DateTime)},
                   DayOrders});
    out.push_back({"SP_SIPARIS_PLATFORM_IPTALEDEN_UPDATE",
                   {Param("@ID", DbType::Integer), Param("@IPTALEDEN", DbType::Integer)},
                   MarkCanceller});
}

}  // namespace od::embedded
