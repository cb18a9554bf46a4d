// Order header, lines and options: writing them as orders arrive and change state,
// and the lists the order board and the detail window read.
#include "pos/embedded/ProcedureKit.h"

namespace od::embedded {

// Shared by the order board and the single-order read. The LEFT JOIN keeps orders with no branch,
// whose SUBEADI and SUBEKODU come back null. PAYMENTMETHOD falls back to 'Online Ödeme' when
// PAYMENTNOTE is empty. VPAYMENTNOTE and VADDRESS add the separator only when both parts are
// non-empty: note 'Kapıda nakit' with an empty order note gives just 'Kapıda nakit', and both
// filled give 'Kapıda nakit / Zili çalma'.
const char* const kOrderSelect = R"(SELECT M.ID, S.SUBEADI, M.PLATFORMTYPE,
    CASE M.PLATFORMTYPE WHEN 0 THEN 'Yemeksepeti' WHEN 4 THEN 'Getir Yemek' WHEN 5 THEN 'Trendyol'
        ELSE 'Diğer' END AS PLATFORM,
    M.ORDERID, M.MESSAGEID, M.RESTAURANTNAME, M.CUSTOMERNAME, M.PAYMENTNOTE, M.ORDERTOTAL,
    M.CUSTOMERPHONE, M.CUSTOMERPHONE2, M.PROMOCODE, M.CITY, M.REGION, M.ORGANIZATION,
    M.ADDRESS, M.ADDRESSDESCIPTION, M.PAYMENTMETHODID,
    CASE WHEN COALESCE(M.PAYMENTNOTE, '') <> '' THEN M.PAYMENTNOTE ELSE 'Online Ödeme' END AS PAYMENTMETHOD,
    M.DELIVERYTIME, M.CHANGEINTOTAL, M.ORDERNOTE, M.ORDERSTATE,
    CASE M.ORDERSTATE WHEN 0 THEN 'BEKLİYOR' WHEN 1 THEN 'HAZIRLANIYOR' WHEN 2 THEN 'YOLA ÇIKTI'
        WHEN 3 THEN 'TESLİM EDİLDİ' WHEN 4 THEN 'İPTAL EDİLDİ' WHEN 5 THEN 'ŞUBEYE ATANDI' ELSE '' END AS STATEDESCRIPTION,
    M.KURYEADI, M.POSID, M.TERMINALNO, M.CREATEDATE, M.CHANGEDATE,
    CASE WHEN COALESCE(M.PAYMENTNOTE, '') = '' THEN COALESCE(M.ORDERNOTE, '')
         WHEN COALESCE(M.ORDERNOTE, '') = '' THEN M.PAYMENTNOTE
         ELSE M.PAYMENTNOTE || ' / ' || M.ORDERNOTE END AS VPAYMENTNOTE,
    CASE WHEN COALESCE(M.ADDRESSDESCIPTION, '') = '' THEN COALESCE(M.ADDRESS, '')
         WHEN COALESCE(M.ADDRESS, '') = '' THEN M.ADDRESSDESCIPTION
         ELSE M.ADDRESS || ' - ' || M.ADDRESSDESCIPTION END AS VADDRESS,
    M.SUBEID, S.SUBEKODU, M.POSFISID, M.CONFIRMATIONID, M.DELIVERYTYPE, M.CANCELREASON,
    M.ISECOFRIENDLY, M.DONOTKNOCK, M.ISSCHEDULED, M.SCHEDULEDDATE
FROM TBL_SIPARIS_PLATFORM_MAIN M
LEFT JOIN TBL_SUBE_MAIN S ON S.ID = M.SUBEID)";

// PRODUCTID is first looked up as a platform id in the match table. The matched barcode, or
// PRODUCTID itself when no match row exists, then finds the stock barcode, the stock item and its
// printer group. Every join is LEFT, so a line no barcode matches still comes back, with null
// stock columns.
const char* const kLineFrom = R"( FROM TBL_SIPARIS_PLATFORM_DETAY D
LEFT JOIN TBL_STOK_YEMEK_SEPETI_ESLESME E ON E.YEMEKSEPETIID = D.PRODUCTID
LEFT JOIN TBL_STOK_BARKOD B ON B.BARKOD = COALESCE(E.BARKOD, D.PRODUCTID)
LEFT JOIN TBL_STOK_MAIN S ON S.ID = B.STOKID
LEFT JOIN TBL_YAZICI_GRUP G ON G.ID = S.YAZICIGRUPID)";

// The columns a line list reads through kLineFrom. STOKID, STOKKODU, STOKADI, GRUPID and GRUPADI
// come from the joined stock and group rows, so they are null for an unmatched line.
const char* const kLineColumns = R"(D.ID, D.BELGEID, D.ORDERINDEX, D.PRODUCTID, D.NAME, D.QUANTITY,
    D.PORTION, D.PRICE, D.LISTPRICE, D.ISLEMID, D.YAZDIRILDI, S.ID AS STOKID, S.STOKKODU, S.STOKADI,
    B.BARKOD, S.YAZICIGRUPID AS GRUPID, G.GRUPADI)";

namespace {

// Ties one procedure parameter to the table column of the same name. The header, line and option
// tables each have a list of these, used both to declare the procedure's parameters and to build
// its UPDATE or INSERT.
struct Column {
    const char* name;  // parameter name without '@' = column name
    // Type the procedure declares for the parameter.
    DbType paramType;
    // Type the argument is coerced to before it is stored. It differs from paramType for
    // ORDERSTATE, CHANGEINTOTAL and POSFISID.
    DbType columnType;
    // A call that passes only these parameters, and no other header field, is a state change;
    // MainInsertUpdate will not insert a new row from it.
    bool stateUpdate = false;  // part of the short state-change call
    // ColumnValue substitutes it only when zero is not itself null.
    DbValue zero = {};         // stored instead of null in a NOT NULL column
};

// The order of this list sets the parameter order of SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE and
// the column order of the built INSERT and UPDATE. The function-local static is built once, on
// first call.
const std::vector<Column>& HeaderColumns() {
    static const std::vector<Column> cols = {
        {"SUBEID", DbType::Integer, DbType::Integer},
        {"PLATFORMTYPE", DbType::Integer, DbType::Integer, true},
        {"ORDERID", DbType::String, DbType::String, true},
        {"MESSAGEID", DbType::String, DbType::String},
        {"RESTAURANTNAME", DbType::String, DbType::String},
        {"CUSTOMERNAME", DbType::String, DbType::String},
        {"PAYMENTNOTE", DbType::String, DbType::String},
        {"ORDERTOTAL", DbType::Currency, DbType::Currency, false, DbValue::Money({})},
        {"CUSTOMERPHONE", DbType::String, DbType::String},
        {"CUSTOMERPHONE2", DbType::String, DbType::String},
        {"PROMOCODE", DbType::String, DbType::String},
        {"CITY", DbType::String, DbType::String},
        {"REGION", DbType::String, DbType::String},
        {"ORGANIZATION", DbType::String, DbType::String},
        {"ADDRESS", DbType::String, DbType::String},
        {"ADDRESSDESCIPTION", DbType::String, DbType::String},
        {"PAYMENTMETHODID", DbType::Integer, DbType::Integer},
        {"DELIVERYTIME", DbType::DateTime, DbType::DateTime},
        // The platforms send the change amount as text; the POS keeps it as money.
        {"CHANGEINTOTAL", DbType::String, DbType::Currency, false, DbValue::Money({})},
        {"ORDERNOTE", DbType::String, DbType::String},
        {"ORDERSTATE", DbType::TinyInt, DbType::Integer, true, DbValue::Int(0)},
        {"KURYEADI", DbType::String, DbType::String, true},
        {"DELIVERYTYPE", DbType::String, DbType::String},
        {"CONFIRMATIONID", DbType::String, DbType::String},
        {"ISECOFRIENDLY", DbType::Boolean, DbType::Boolean, false, DbValue::Bool(false)},
        {"DONOTKNOCK", DbType::Boolean, DbType::Boolean, false, DbValue::Bool(false)},
        {"ISSCHEDULED", DbType::Boolean, DbType::Boolean, false, DbValue::Bool(false)},
        {"SCHEDULEDDATE", DbType::DateTime, DbType::DateTime},
        // The receipt id arrives as text from the desk; it is the POS's numeric receipt id.
        {"POSFISID", DbType::String, DbType::Integer, true},
        {"CANCELREASON", DbType::String, DbType::String, true},
    };
    return cols;
}

// "NOTSEND" tells the platform clients to skip the platform; it is not a courier.
constexpr std::string_view kNotSend = "NOTSEND";

// Reads '@' plus the column name and coerces it to the column type, falling back to the column's
// zero when the result is null. A null @ORDERTOTAL becomes zero money, while a null @CITY stays
// null.
DbValue ColumnValue(const ProcArgs& args, const Column& c) {
    DbValue v = Coerce(args.Get(std::string("@") + c.name), c.columnType);
    if (v.IsNull() && !c.zero.IsNull()) return c.zero;
    return v;
}

// Upserts a header keyed by platform and platform order id and returns its row ID. An update
// writes only the passed parameters; an insert writes every non-null column. Either way the date
// stamp comes from Now().
ProcResult MainInsertUpdate(IDbBackend& db, const ProcArgs& args) {
    const auto platform = OptInt(args, "@PLATFORMTYPE");
    const std::string orderId = Text(args, "@ORDERID");
    // Both key parts are needed to find the row, so a missing one fails the call before any write.
    if (!platform || orderId.empty())
        throw DbError("Sipariş kaydı için @PLATFORMTYPE ve @ORDERID gereklidir");

    // The same order id on two platforms gives two rows. Only the first row found is updated.
    const ResultSet found =
        db.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? AND ORDERID = ?",
                 {DbValue::Int(*platform), DbValue::Text(orderId)});
    if (!found.Empty()) {
        // A repeated order or a state change: only what the caller passed changes.
        const std::int64_t id = found.rows[0][0].AsInt();
        // CHANGEDATE is set on every update, so the SET list is never empty, even when no other
        // column was passed.
        std::string sql = "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CHANGEDATE = ?";
        std::vector<DbValue> values{DbValue::Date(Now())};
        for (const Column& c : HeaderColumns()) {
            const std::string param = std::string("@") + c.name;
            // The key columns already selected the row, so they are not rewritten.
            if (std::string_view(c.name) == "PLATFORMTYPE" || std::string_view(c.name) == "ORDERID") continue;
            // Passed, not non-null: a parameter passed as null clears the column or writes its
            // zero, while one left out keeps the stored value.
            if (!args.Passed(param)) continue;
            // A NOTSEND courier leaves the stored courier name as it is.
            if (std::string_view(c.name) == "KURYEADI" && Text(args, param) == kNotSend) continue;
            sql += std::string(", ") + c.name + " = ?";
            values.push_back(ColumnValue(args, c));
        }
        sql += " WHERE ID = ?";
        values.push_back(DbValue::Int(id));
        db.Execute(sql, values);
        return Returns(id);
    }

    // A state change for an order the POS does not hold must not create a bare row.
    bool headerPassed = false;
    // Any field that is not a state-change field counts. A call with only @PLATFORMTYPE, @ORDERID
    // and @ORDERSTATE throws; one that also passes @CUSTOMERNAME inserts.
    for (const Column& c : HeaderColumns())
        if (!c.stateUpdate && args.Passed(std::string("@") + c.name)) headerPassed = true;
    if (!headerPassed)
        throw DbError("Sipariş bulunamadı: platform " + std::to_string(*platform) + ", sipariş " + orderId);

    // CREATEDATE comes from Now(), not from the caller; a new row gets no CHANGEDATE.
    std::string columns = "CREATEDATE";
    std::string marks = "?";
    std::vector<DbValue> values{DbValue::Date(Now())};
    for (const Column& c : HeaderColumns()) {
        DbValue v = ColumnValue(args, c);
        // Null values are not written. Columns that have a zero are never null by this point.
        if (v.IsNull()) continue;
        // NOTSEND is not stored as a courier on a new row either.
        if (std::string_view(c.name) == "KURYEADI" && v.AsString() == kNotSend) continue;
        columns += std::string(", ") + c.name;
        marks += ", ?";
        values.push_back(std::move(v));
    }
    db.Execute("INSERT INTO TBL_SIPARIS_PLATFORM_MAIN (" + columns + ") VALUES (" + marks + ")", values);
    return Returns(LastInsertId(db));
}

// With @ID, returns that one order and ignores every other filter. Otherwise it filters by branch
// and states and sorts newest first, with ID breaking ties between equal CREATEDATEs.
ProcResult MainList(IDbBackend& db, const ProcArgs& args) {
    std::string sql = kOrderSelect;
    std::vector<DbValue> values;
    if (const auto id = OptInt(args, "@ID")) {
        sql += " WHERE M.ID = ?";
        values.push_back(DbValue::Int(*id));
        return Rows(db.Query(sql, values));
    }
    sql += " WHERE 1 = 1";
    if (const auto sube = OptInt(args, "@SUBEID")) {
        // Platform orders arrive without a branch; every desk sees them until one is set.
        sql += " AND (M.SUBEID = ? OR M.SUBEID IS NULL)";
        values.push_back(DbValue::Int(*sube));
    }
    // An empty list adds no state filter, so orders in every state are listed.
    const auto states = ParseIdList(args.Get("@ORDERSTATES"), "@ORDERSTATES");
    if (!states.empty()) {
        sql += " AND M.ORDERSTATE IN (" + Placeholders(states.size()) + ")";
        for (auto& v : ToValues(states)) values.push_back(std::move(v));
    }
    // A null or non-positive count means no limit, in both the all-active and the plain branch.
    const auto count = OptInt(args, "@RECORDCOUNT");
    // The filtered query is wrapped. ROW_NUMBER ranks active orders (states 0, 1, 2) and finished
    // ones separately, newest first, and COUNT(*) OVER counts every filtered row before any cut.
    // With 30 active, 500 finished and a count of 100, the result is the 30 active plus the newest
    // 100 finished, each with LISTTOTAL 530.
    if (const auto allActive = OptInt(args, "@ALLACTIVE"); allActive && *allActive != 0) {
        // Orders still to be worked on (waiting, preparing, on the way) are never cut: the
        // count limits the finished ones. LISTTOTAL tells how many the filters matched.
        sql =
            "SELECT * FROM (SELECT L.*, COUNT(*) OVER () AS LISTTOTAL, ROW_NUMBER() OVER (PARTITION BY "
            "CASE WHEN L.ORDERSTATE IN (0, 1, 2) THEN 0 ELSE 1 END ORDER BY L.CREATEDATE DESC, L.ID DESC) "
            "AS LISTRANK FROM (" +
            sql + ") L) R";
        // Without a positive count nothing is cut, but the rows still carry LISTTOTAL and
        // LISTRANK.
        if (count && *count > 0) {
            sql += " WHERE R.ORDERSTATE IN (0, 1, 2) OR R.LISTRANK <= ?";
            values.push_back(DbValue::Int(*count));
        }
        // The outer query is sorted again, because the window ranking does not set the order of
        // the returned rows.
        sql += " ORDER BY R.CREATEDATE DESC, R.ID DESC";
        return Rows(db.Query(sql, values));
    }
    sql += " ORDER BY M.CREATEDATE DESC, M.ID DESC";
    if (count && *count > 0) {
        sql += " LIMIT ?";
        values.push_back(DbValue::Int(*count));
    }
    return Rows(db.Query(sql, values));
}

// Lists headers created strictly after @CREATEDATE, oldest first, optionally for one platform.
// With no date, every order is returned.
ProcResult DateList(IDbBackend& db, const ProcArgs& args) {
    std::string sql =
        "SELECT ID, PLATFORMTYPE, ORDERID, MESSAGEID, ORDERSTATE, CUSTOMERNAME, ORDERTOTAL, DELIVERYTIME, "
        "CREATEDATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE 1 = 1";
    std::vector<DbValue> values;
    const DbValue since = Coerce(args.Get("@CREATEDATE"), DbType::DateTime);
    if (!since.IsNull()) {
        sql += " AND CREATEDATE > ?";
        values.push_back(since);
    }
    if (const auto platform = OptInt(args, "@PLATFORMTYPE")) {
        sql += " AND PLATFORMTYPE = ?";
        values.push_back(DbValue::Int(*platform));
    }
    sql += " ORDER BY CREATEDATE, ID";
    return Rows(db.Query(sql, values));
}

// Throws a DbError naming `what` and the id when `table` has no row with that ID. The line and
// option writes call it first, so they do not write against a missing row.
void RequireRow(IDbBackend& db, const char* table, std::int64_t id, const char* what) {
    if (db.Query(std::string("SELECT ID FROM ") + table + " WHERE ID = ?", {DbValue::Int(id)}).Empty())
        throw DbError(std::string(what) + " bulunamadı: " + std::to_string(id));
}

// Updates row `id` of `table` with the passed parameters among `cols`, or inserts a new row.
std::int64_t UpsertRow(IDbBackend& db, const ProcArgs& args, const char* table,
                       const std::vector<Column>& cols, std::optional<std::int64_t> id) {
    // The update does not check that the row exists; the callers do this with RequireRow. SET ID =
    // ID keeps the SQL valid when no column was passed, in which case the row is left unchanged
    // and its id is returned. Unlike the header, no CHANGEDATE is written.
    if (id) {
        std::string sql = std::string("UPDATE ") + table + " SET ID = ID";
        std::vector<DbValue> values;
        for (const Column& c : cols) {
            const std::string param = std::string("@") + c.name;
            // As in the header update, only passed parameters are written.
            if (!args.Passed(param)) continue;
            sql += std::string(", ") + c.name + " = ?";
            values.push_back(ColumnValue(args, c));
        }
        sql += " WHERE ID = ?";
        values.push_back(DbValue::Int(*id));
        db.Execute(sql, values);
        return *id;
    }
    // A new row gets CREATEDATE from Now() and every non-null column value.
    std::string columns = "CREATEDATE";
    std::string marks = "?";
    std::vector<DbValue> values{DbValue::Date(Now())};
    for (const Column& c : cols) {
        DbValue v = ColumnValue(args, c);
        if (v.IsNull()) continue;
        columns += std::string(", ") + c.name;
        marks += ", ?";
        values.push_back(std::move(v));
    }
    db.Execute(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")", values);
    return LastInsertId(db);
}

// QUANTITY and PORTION fall back to 1 and both prices to zero, so a new line sent without them is
// stored as one unit at no price.
const std::vector<Column>& LineColumns() {
    static const std::vector<Column> cols = {
        {"BELGEID", DbType::Integer, DbType::Integer},
        {"PRODUCTID", DbType::String, DbType::String},
        {"NAME", DbType::String, DbType::String},
        {"PRICE", DbType::Currency, DbType::Currency, false, DbValue::Money({})},
        {"LISTPRICE", DbType::Currency, DbType::Currency, false, DbValue::Money({})},
        {"QUANTITY", DbType::Float, DbType::Float, false, DbValue::Float(1)},
        {"PORTION", DbType::Float, DbType::Float, false, DbValue::Float(1)},
        {"ORDERINDEX", DbType::Integer, DbType::Integer},
        {"ISLEMID", DbType::String, DbType::String},
    };
    return cols;
}

// Updates the line row named by @ID, else inserts a new line. The platform's line id is no
// key: Trendyol Yemek gives each line its product id, so two lines of one product share it.
ProcResult LineInsertUpdate(IDbBackend& db, const ProcArgs& args) {
    const auto belgeId = OptInt(args, "@BELGEID");
    // A non-positive @ID counts as none, so 0 or -1 inserts a new line.
    auto id = OptInt(args, "@ID");
    if (id && *id <= 0) id.reset();
    // An update needs an existing line; an insert needs @BELGEID, the header the line belongs to.
    if (id)
        RequireRow(db, "TBL_SIPARIS_PLATFORM_DETAY", *id, "Sipariş satırı");
    else if (!belgeId)
        throw DbError("Sipariş satırı için @BELGEID gereklidir");
    // When @BELGEID is given, that header must exist, on an update too, because a passed @BELGEID
    // is written and moves the line to that header.
    if (belgeId) RequireRow(db, "TBL_SIPARIS_PLATFORM_MAIN", *belgeId, "Sipariş");
    return Returns(UpsertRow(db, args, "TBL_SIPARIS_PLATFORM_DETAY", LineColumns(), id));
}

const std::vector<Column>& OptionColumns() {
    static const std::vector<Column> cols = {
        {"DETAYID", DbType::Integer, DbType::Integer},
        {"OPTIONID", DbType::String, DbType::String},
        {"NAME", DbType::String, DbType::String},
    };
    return cols;
}

// Without an @ID, an option is matched on (DETAYID, OPTIONID). Sending the same option of a line
// again therefore updates it instead of adding a second row; an empty OPTIONID always inserts.
ProcResult OptionInsertUpdate(IDbBackend& db, const ProcArgs& args) {
    const auto detayId = OptInt(args, "@DETAYID");
    auto id = OptInt(args, "@ID");
    // As for lines, a non-positive @ID counts as none.
    if (id && *id <= 0) id.reset();
    if (id) {
        RequireRow(db, "TBL_SIPARIS_PLATFORM_OPTION", *id, "Sipariş opsiyonu");
    } else {
        if (!detayId) throw DbError("Sipariş opsiyonu için @DETAYID gereklidir");
        const std::string optionId = Text(args, "@OPTIONID");
        if (!optionId.empty()) {
            const ResultSet rs =
                db.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_OPTION WHERE DETAYID = ? AND OPTIONID = ?",
                         {DbValue::Int(*detayId), DbValue::Text(optionId)});
            // The first matching option row is the one updated.
            if (!rs.Empty()) id = rs.rows[0][0].AsInt();
        }
    }
    // On an update that passes no @DETAYID, this check is skipped.
    if (detayId) RequireRow(db, "TBL_SIPARIS_PLATFORM_DETAY", *detayId, "Sipariş satırı");
    return Returns(UpsertRow(db, args, "TBL_SIPARIS_PLATFORM_OPTION", OptionColumns(), id));
}

// A missing or null argument becomes 0 rather than an error.
std::int64_t RequiredId(const ProcArgs& args, std::string_view name) {
    const auto v = OptInt(args, name);
    return v ? *v : 0;  // no row has id 0: an empty list
}

// Lines of one header in the sender's ORDERINDEX order, with ID breaking ties, each with its
// matched stock item and printer group.
ProcResult LineList(IDbBackend& db, const ProcArgs& args) {
    return Rows(db.Query(std::string("SELECT ") + kLineColumns + kLineFrom +
                             " WHERE D.BELGEID = ? ORDER BY D.ORDERINDEX, D.ID",
                         {DbValue::Int(RequiredId(args, "@BELGEID"))}));
}

// The detail window's grid: every line followed by its options as rows of their own,
// so the staff read the options under the product they belong to.
ProcResult LineOptionList(IDbBackend& db, const ProcArgs& args) {
    // Two queries, the lines and all options of the header, are merged in memory instead of
    // joined.
    const DbValue belgeId = DbValue::Int(RequiredId(args, "@BELGEID"));
    const ResultSet lines = db.Query(
        "SELECT ID, ORDERINDEX, PRODUCTID, NAME, QUANTITY, PORTION, PRICE, LISTPRICE FROM "
        "TBL_SIPARIS_PLATFORM_DETAY "
        "WHERE BELGEID = ? ORDER BY ORDERINDEX, ID",
        {belgeId});
    const ResultSet options = db.Query(
        "SELECT O.ID, O.DETAYID, O.OPTIONID, O.NAME FROM TBL_SIPARIS_PLATFORM_OPTION O "
        "JOIN TBL_SIPARIS_PLATFORM_DETAY D ON D.ID = O.DETAYID WHERE D.BELGEID = ? ORDER BY O.DETAYID, O.ID",
        {belgeId});

    // SATIRTIPI is 0 for a product line and 1 for an option row. DETAYID holds the line's ID on
    // both, so the grid can group an option with its product.
    ResultSet out;
    out.columns = {"ID",   "DETAYID",  "SATIRTIPI", "ORDERINDEX", "PRODUCTID",
                   "NAME", "QUANTITY", "PORTION",   "PRICE",      "LISTPRICE"};
    for (std::size_t i = 0; i < lines.RowCount(); ++i) {
        const DbValue& lineId = lines.Value(i, "ID");
        out.rows.push_back({lineId, lineId, DbValue::Int(0), lines.Value(i, "ORDERINDEX"),
                            lines.Value(i, "PRODUCTID"), lines.Value(i, "NAME"), lines.Value(i, "QUANTITY"),
                            lines.Value(i, "PORTION"), lines.Value(i, "PRICE"), lines.Value(i, "LISTPRICE")});
        // Every option is checked against each line, so the work grows as lines times options. The
        // options keep their DETAYID, ID order.
        for (std::size_t j = 0; j < options.RowCount(); ++j) {
            if (options.Value(j, "DETAYID").AsInt() != lineId.AsInt()) continue;
            // An option row takes its line's index, quantity and portion, with zero prices, and
            // its PRODUCTID column carries the OPTIONID. Its name is indented, so option 'Ketçap'
            // shows as '  + Ketçap'.
            out.rows.push_back({options.Value(j, "ID"), lineId, DbValue::Int(1), lines.Value(i, "ORDERINDEX"),
                                options.Value(j, "OPTIONID"),
                                DbValue::Text("  + " + options.Value(j, "NAME").AsString()),
                                lines.Value(i, "QUANTITY"), lines.Value(i, "PORTION"), DbValue::Money({}),
                                DbValue::Money({})});
        }
    }
    return Rows(std::move(out));
}

// Declares one parameter per header column, with its parameter type, in HeaderColumns order. @ID
// is not among them, so the header is found only by platform and order id.
std::vector<ProcParameter> HeaderParameters() {
    std::vector<ProcParameter> params;
    for (const Column& c : HeaderColumns()) params.push_back(Param(std::string("@") + c.name, c.paramType));
    return params;
}

}  // namespace

// Registers each procedure under its SQL Server name with its declared parameters and defaults.
// The board list defaults to 100 rows and @ALLACTIVE 0.
void AddOrderProcedures(std::vector<EmbeddedProcedure>& out) {
    out.push_back({"SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE", HeaderParameters(), MainInsertUpdate});
    out.push_back(
        {"SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST",
         {Param("@ID", DbType::Integer), Param("@SUBEID", DbType::Integer),
          Param("@ORDERSTATES", DbType::String), Param("@RECORDCOUNT", DbType::Integer, DbValue::Int(100)),
          Param("@ALLACTIVE", DbType::Integer, DbValue::Int(0))},
         MainList});
    out.push_back({"SP_SIPARIS_PLATFORM_MAIN_DATE_LIST",
                   {Param("@CREATEDATE", DbType::DateTime), Param("@PLATFORMTYPE", DbType::Integer)},
                   DateList});
    out.push_back({"SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE",
                   [] {
                       // @ID is declared first, then the line columns. UpsertRow reads the line
                       // columns by name, and @ID is handled separately by LineInsertUpdate.
                       std::vector<ProcParameter> p{Param("@ID", DbType::Integer)};
                       for (const Column& c : LineColumns())
                           p.push_back(Param(std::string("@") + c.name, c.paramType));
                       return p;
                   }(),
                   LineInsertUpdate});
    out.push_back({"SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE",
                   {Param("@ID", DbType::Integer), Param("@DETAYID", DbType::Integer),
                    Param("@OPTIONID", DbType::String), Param("@NAME", DbType::String)},
                   OptionInsertUpdate});
    out.push_back({"SP_SIPARIS_PLATFORM_DETAY_LIST", {Param("@BELGEID", DbType::Integer)}, LineList});
    out.push_back(
        {"SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST", {Param("@BELGEID", DbType::Integer)}, LineOptionList});
}

}  // namespace od::embedded
