/*
 * Tests OdbcBackend against a real ODBC driver manager and the SQLite ODBC driver, and tests the
 * helpers IsConnectionLostState and BuildProcedureCall, which need no server. The fixture gives
 * each test its own temporary database file with table T, opens a backend on it, and deletes the
 * file afterwards. The tests bind values of each DbValue kind, read them back through ResultSet,
 * and check row counts, transactions and error texts. The link-loss tests use ScriptedLink, whose
 * flag makes the driver's dead-link check report true, and move the database folder away so
 * reconnecting fails until the folder is put back. The procedure tests compare only the generated
 * T-SQL text and the bound values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "pos/OdbcBackend.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// The generic ODBC paths run on Debian's SQLite ODBC driver: a real driver manager and
// driver, without a SQL Server.
class OdbcBackendTest : public testing::Test {
protected:
    void SetUp() override {
        // Two random_device draws make the file name unlikely to clash with another run that
        // shares the temp directory.
        std::random_device rd;
        file_ =
            fs::temp_directory_path() / ("od_odbc_" + std::to_string(rd()) + std::to_string(rd()) + ".db");
        // Creating the fixture does not connect; Open must come before any statement.
        db_ = std::make_unique<OdbcBackend>("Driver=SQLite3;Database=" + file_.string());
        db_->Open();
        // The columns cover each kind bound below. ID is an INTEGER PRIMARY KEY, which SQLite
        // fills in when an insert leaves it out, so ORDER BY ID gives insertion order.
        // DECIMAL(19,4) holds money to four decimals.
        db_->Execute(
            "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(200), PRICE DECIMAL(19,4), AT TIMESTAMP, "
            "QTY DOUBLE,"
            " N INTEGER)",
            {});
    }
    void TearDown() override {
        // The backend is destroyed first, so the driver no longer has the file open when it is
        // removed. The error_code overload means a failed removal does not throw in TearDown.
        db_.reset();
        std::error_code ec;
        fs::remove(file_, ec);
    }
    // The single aggregate row is read by its alias C, so this works for any row count, including
    // zero.
    std::int64_t Count() { return db_->Query("SELECT COUNT(*) AS C FROM T", {}).Value(0, "C").AsInt(); }

    fs::path file_;
    std::unique_ptr<OdbcBackend> db_;
};

TEST_F(OdbcBackendTest, ParametersRoundTripByKind) {
    // 2024 is a leap year, so 29 February is valid. The 250 milliseconds check that sub-second
    // precision survives the round trip.
    const TDateTime at = EncodeDateTime(2024, 2, 29, 23, 59, 58, 250);
    const std::string turkish = "İÇLİ KÖFTE — ğüşıöç ĞÜŞİÖÇ";
    // Currency raw values carry four decimals, so 98,765,432 is 9876.5432. -9,000,000,000 needs
    // more than 32 bits.
    db_->Execute("INSERT INTO T (NAME, PRICE, AT, QTY, N) VALUES (?, ?, ?, ?, ?)",
                 {DbValue::Text(turkish), DbValue::Money(Currency::FromRaw(98'765'432)), DbValue::Date(at),
                  DbValue::Float(2.25), DbValue::Int(-9'000'000'000LL)});
    db_->Execute("INSERT INTO T (NAME, PRICE, AT, QTY, N) VALUES (?, ?, ?, ?, ?)",
                 {DbValue(), DbValue(), DbValue(), DbValue(), DbValue()});

    const ResultSet rs = db_->Query("SELECT NAME, PRICE, AT, QTY, N FROM T ORDER BY ID", {});
    ASSERT_EQ(rs.RowCount(), 2u);
    struct Case {
        const char* column;
        DbValue expected;
    } cases[] = {
        {"NAME", DbValue::Text(turkish)},
        {"PRICE", DbValue::Money(Currency::FromRaw(98'765'432))},
        {"AT", DbValue::Date(at)},
        {"QTY", DbValue::Float(2.25)},
        {"N", DbValue::Int(-9'000'000'000LL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const DbValue& v = rs.Value(0, c.column);
        if (c.expected.kind() == DbValue::Kind::Money) {
            // This driver reports DECIMAL as text; the exact four decimals are what matter.
            EXPECT_EQ(v.AsCurrency(), c.expected.AsCurrency()) << v.AsString();
        } else if (c.expected.kind() == DbValue::Kind::DateTime) {
            // ASSERT ends this case early if the driver gave back something other than a DateTime,
            // because comparing its number would be meaningless.
            ASSERT_EQ(v.kind(), DbValue::Kind::DateTime) << v.AsString();
            // The tolerance 0.5 / 86,400,000 is half a millisecond when the value counts days,
            // since a day has 86,400,000 ms.
            EXPECT_NEAR(v.AsDateTime(), at, 0.5 / 86'400'000.0);
        } else {
            // DbValue equality also compares the kind, so an integer read back as a float would
            // fail here.
            EXPECT_EQ(v, c.expected) << v.AsString();
        }
        EXPECT_TRUE(rs.Value(1, c.column).IsNull());
    }
}

TEST_F(OdbcBackendTest, TextBoundAsUtf8OrUtf16ReadsBackTheSame) {
    // The texts include two-byte letters, a character outside the Basic Multilingual Plane (a
    // surrogate pair in UTF-16), the empty string and a tab.
    const std::string texts[] = {"İÇLİ KÖFTE — ğüşıöç ĞÜŞİÖÇ", "🍕 x2", "", "a\tb"};
    // Both binding modes run over the same rows. The DELETE at the start of each pass makes the
    // row count and the ID order match texts again.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UTF-16" : "UTF-8");
        db_->SetWideText(wide);
        db_->Execute("DELETE FROM T", {});
        for (const std::string& text : texts)
            db_->Execute("INSERT INTO T (NAME) VALUES (?)", {DbValue::Text(text)});
        const ResultSet rs = db_->Query("SELECT NAME FROM T ORDER BY ID", {});
        // An empty string has to come back as a row, not be lost, for this count to hold.
        ASSERT_EQ(rs.RowCount(), std::size(texts));
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(rs.Value(i, "NAME").AsString(), texts[i]);
        // A filter bound the same way finds the row.
        EXPECT_EQ(db_->Query("SELECT ID FROM T WHERE NAME = ?", {DbValue::Text(texts[0])}).RowCount(), 1u);
    }
}

TEST_F(OdbcBackendTest, LongTextIsReadWhole) {
    std::string longText;
    // 3000 pieces of "Ağ" (3 bytes in UTF-8) plus 10,890 digit bytes make 19,890 bytes. The test
    // expects all of them back, not a prefix.
    for (int i = 0; i < 3000; ++i) longText += "Ağ" + std::to_string(i);
    db_->Execute("INSERT INTO T (NAME) VALUES (?)", {DbValue::Text(longText)});
    EXPECT_EQ(db_->Query("SELECT NAME FROM T", {}).Value(0, "NAME").AsString(), longText);
}

TEST_F(OdbcBackendTest, BooleanAndFilterParameters) {
    db_->Execute("INSERT INTO T (NAME, N) VALUES ('a', 1), ('b', 0), ('c', 1)", {});
    // Bool(true) is compared with the integer column N, so it must match 1. Rows a and c pass the
    // first test, and the second parameter removes c.
    const ResultSet rs = db_->Query("SELECT NAME FROM T WHERE N = ? AND NAME <> ? ORDER BY NAME",
                                    {DbValue::Bool(true), DbValue::Text("c")});
    ASSERT_EQ(rs.RowCount(), 1u);
    // The lower-case "name" finds the NAME column, so the test expects column lookup to ignore
    // case.
    EXPECT_EQ(rs.Value(0, "name").AsString(), "a");
}

TEST_F(OdbcBackendTest, ExecuteCountsChangedRows) {
    // A multi-row insert reports 2, the UPDATE with no WHERE touches both rows, and a DELETE that
    // matches nothing reports 0.
    EXPECT_EQ(db_->Execute("INSERT INTO T (NAME) VALUES ('a'), ('b')", {}), 2);
    EXPECT_EQ(db_->Execute("UPDATE T SET N = 5", {}), 2);
    EXPECT_EQ(db_->Execute("DELETE FROM T WHERE NAME = 'zzz'", {}), 0);
}

TEST_F(OdbcBackendTest, RollbackLeavesNothingCommitKeeps) {
    db_->BeginTransaction();
    db_->Execute("INSERT INTO T (NAME) VALUES ('first')", {});
    // The failing statement throws but leaves the transaction open. Rollback then discards the
    // earlier 'first' insert as well.
    EXPECT_THROW(db_->Execute("INSERT INTO NOPE VALUES (1)", {}), DbError);
    db_->Rollback();
    // Rollback must also end the transaction, so later statements run in autocommit.
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(Count(), 0);

    db_->BeginTransaction();
    db_->Execute("INSERT INTO T (NAME) VALUES ('kept')", {});
    db_->Commit();
    EXPECT_EQ(Count(), 1);
    // Back in autocommit: a second connection sees the row.
    OdbcBackend other("Driver=SQLite3;Database=" + file_.string());
    other.Open();
    EXPECT_EQ(other.Query("SELECT COUNT(*) AS C FROM T", {}).Value(0, "C").AsInt(), 1);
}

TEST_F(OdbcBackendTest, ErrorsCarryTheDriversReason) {
    try {
        db_->Query("SELECT * FROM NOPE", {});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos) << e.what();
    }
    // Commit with no transaction open is expected to throw, not to be ignored.
    EXPECT_THROW(db_->Commit(), DbError);
}

TEST_F(OdbcBackendTest, UnknownProcedureIsNamed) {
    try {
        // SQLite has no stored procedures, so asking for one's parameters must fail with a DbError
        // that names the procedure.
        db_->ProcedureParameters("SP_SUBE_MAIN_LIST;1");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("SP_SUBE_MAIN_LIST"), std::string::npos) << e.what();
    }
}

TEST(OdbcBackendConnect, UnknownDriverFailsWithTheManagersReason) {
    OdbcBackend db("Driver=NoSuchDriver;Database=x");
    try {
        db.Open();
        FAIL() << "connected";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchDriver"), std::string::npos) << e.what();
    }
    // After a failed Open the backend reports itself closed, and queries throw DbError.
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(db.Query("SELECT 1", {}), DbError);
}

// Only the listed connection-class states count as a lost link. A bare class "08" and an empty
// state both give false.
TEST(OdbcLinkLoss, SqlStatesThatMeanTheServerIsGone) {
    struct Case {
        const char* state;
        bool lost;
    } cases[] = {
        {"08S01", true},   // communication link failure: server restarted, network dropped
        {"08001", true},   // could not connect
        {"08003", true},   // connection not open
        {"08007", true},   // link failed during a transaction
        {"08004", true},   // server refused the connection
        {"HYT01", true},   // connection time-out
        {"40003", true},   // commit outcome unknown
        {"08002", false},  // a connection already open on the handle
        {"HYT00", false},  // a query time-out leaves the link usable
        {"42000", false},  // syntax or permission
        {"23000", false},  // constraint
        {"40001", false},  // deadlock victim: retried on the same link
        {"HY000", false}, {"01000", false}, {"08", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(IsConnectionLostState(c.state), c.lost);
    }
}

// A SQLite ODBC connection whose driver reports the link dead when the test says so; the
// "server" is the database file's folder, which goes away and comes back.
class ScriptedLink : public OdbcBackend {
public:
    using OdbcBackend::OdbcBackend;
    // The flag is public so the tests can cut and restore the link at will.
    bool dead = false;

protected:
    // The OR with the base check means real driver reports still count while the flag is false.
    bool DriverReportsDeadLink() override { return dead || OdbcBackend::DriverReportsDeadLink(); }
};

TEST(OdbcLinkLoss, DeadLinkIsOpenedAgainOnceTheServerIsBack) {
    std::random_device rd;
    const fs::path server = fs::temp_directory_path() / ("od_link_" + std::to_string(rd()));
    // Renaming the folder makes the "server" vanish without deleting the database in it.
    const fs::path away = server.string() + ".away";
    fs::create_directories(server);
    ScriptedLink db("Driver=SQLite3;Database=" + (server / "pos.db").string());
    db.Open();
    // nullopt means no reconnection was needed, so nothing is reported.
    EXPECT_EQ(db.CheckStillThere(), std::nullopt);  // a healthy link is left alone
    db.Execute("CREATE TABLE T (N INTEGER)", {});
    db.Execute("INSERT INTO T (N) VALUES (7)", {});

    // Setting the flag alone would reconnect at once. With the folder gone, the driver cannot open
    // a file in a missing directory, so reopening fails.
    db.dead = true;
    fs::rename(server, away);
    // Two ticks show that a failed reconnect can be tried again, fails again with the same
    // message, and leaves the backend closed each time.
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        try {
            db.CheckStillThere();
            FAIL() << "reconnected to a server that is away";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("yeniden bağlanılamadı"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(db.IsOpen());
        EXPECT_THROW(db.Query("SELECT N FROM T", {}), DbError);
    }

    // The folder comes back before the flag is cleared, so the next check can reopen the same
    // file.
    fs::rename(away, server);
    db.dead = false;
    const auto note = db.CheckStillThere();
    ASSERT_TRUE(note.has_value());
    EXPECT_NE(note->find("yeniden bağlanıldı"), std::string::npos) << *note;
    EXPECT_TRUE(db.IsOpen());
    // The value 7 written before the cut is still there, which shows the reconnect opened the same
    // database.
    EXPECT_EQ(db.Query("SELECT N FROM T", {}).Value(0, "N").AsInt(), 7);
    // Once the reconnect has been reported, a later check on a healthy link returns nullopt again.
    EXPECT_EQ(db.CheckStillThere(), std::nullopt);  // one note per reconnection
    db.Close();
    fs::remove_all(server);
}

TEST(OdbcLinkLoss, ATransactionTheLinkCutIsDroppedAndTheNewLinkWrites) {
    std::random_device rd;
    const fs::path file = fs::temp_directory_path() / ("od_link_tx_" + std::to_string(rd()) + ".db");
    ScriptedLink db("Driver=SQLite3;Database=" + file.string());
    db.Open();
    db.Execute("CREATE TABLE T (N INTEGER)", {});
    db.BeginTransaction();
    db.Execute("INSERT INTO T (N) VALUES (1)", {});

    db.dead = true;
    // The forced dead link is noticed while a transaction is open, and a reconnect is reported.
    ASSERT_TRUE(db.CheckStillThere().has_value());
    db.dead = false;
    // The transaction belonged to the old link, so committing on the new one must throw and not
    // claim that row 1 was saved.
    EXPECT_THROW(db.Commit(), DbError);  // nothing pretends the cut transaction was kept
    EXPECT_FALSE(db.InTransaction());
    // The old link holds no lock on the file: the new one writes, in autocommit.
    db.Execute("INSERT INTO T (N) VALUES (2)", {});
    // A separate connection sees only 2, so the insert of 1 from the cut transaction was never
    // committed.
    OdbcBackend other("Driver=SQLite3;Database=" + file.string());
    other.Open();
    const ResultSet rs = other.Query("SELECT N FROM T", {});
    ASSERT_EQ(rs.RowCount(), 1u);
    EXPECT_EQ(rs.Value(0, "N").AsInt(), 2);
    other.Close();
    db.Close();
    fs::remove(file);
}

// --- The T-SQL that calls a SQL Server procedure (no server here: the text is the contract).

ProcParameter Param(std::string name, ParamDirection dir, DbType type, std::optional<DbValue> value = {}) {
    // A parameter counts as assigned only when a value is given. The tests below expect
    // BuildProcedureCall to pass only assigned parameters.
    ProcParameter p;
    p.name = std::move(name);
    p.direction = dir;
    p.type = type;
    if (value) {
        p.value = *value;
        p.assigned = true;
    }
    return p;
}

TEST(ProcedureCall, PassesOnlyAssignedParametersByName) {
    const std::vector<ProcParameter> params = {
        Param("@RETURN_VALUE", ParamDirection::ReturnValue, DbType::Integer),
        Param("@SUBEID", ParamDirection::Input, DbType::String),
        Param("@ORDERSTATES", ParamDirection::Input, DbType::String, DbValue::Text("0,1,2")),
        Param("@RECORDCOUNT", ParamDirection::Input, DbType::Integer, DbValue::Int(300)),
        Param("@ID", ParamDirection::Input, DbType::Integer),
    };
    // The ";1" group suffix is kept outside the bracketed name. The unassigned @SUBEID and @ID are
    // left out of the EXEC, and the return value comes back through @od_rv as a RETURN_VALUE
    // column.
    const ProcedureCallSql call = BuildProcedureCall("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", params);
    EXPECT_EQ(call.sql,
              "DECLARE @od_rv INT;\n"
              "EXEC @od_rv = [SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST];1 @ORDERSTATES = ?, @RECORDCOUNT = ?;\n"
              "SELECT @od_rv AS [RETURN_VALUE];");
    EXPECT_EQ(call.params, (std::vector<DbValue>{DbValue::Text("0,1,2"), DbValue::Int(300)}));
    EXPECT_TRUE(call.outputNames.empty());
}

TEST(ProcedureCall, NoParametersAndSchemaName) {
    // A schema-qualified name is bracketed part by part. A call with no arguments ends straight
    // after the name.
    const ProcedureCallSql call = BuildProcedureCall(
        "dbo.SP_ADISYON_KURYE_LIST", {Param("@RETURN_VALUE", ParamDirection::ReturnValue, DbType::Integer)});
    EXPECT_EQ(call.sql,
              "DECLARE @od_rv INT;\n"
              "EXEC @od_rv = [dbo].[SP_ADISYON_KURYE_LIST];\n"
              "SELECT @od_rv AS [RETURN_VALUE];");
    EXPECT_TRUE(call.params.empty());
}

TEST(ProcedureCall, OutputParametersAreDeclaredAndSelectedLast) {
    const std::vector<ProcParameter> params = {
        Param("@RETURN_VALUE", ParamDirection::ReturnValue, DbType::Integer),
        Param("@A", ParamDirection::Input, DbType::Integer, DbValue::Int(1)),
        Param("@TOTAL", ParamDirection::Output, DbType::Currency),
        Param("@NOTE", ParamDirection::InputOutput, DbType::String, DbValue::Text("x")),
        Param("@SKIPPED", ParamDirection::InputOutput, DbType::String),
        Param("@B", ParamDirection::Input, DbType::DateTime, DbValue::Date(45000)),
    };
    // Outputs get the numbers od_out1, od_out2 in list order, with MONEY for Currency and
    // NVARCHAR(4000) for String. An Output with no value is declared without an initializer, an
    // InputOutput with a value is initialized with a placeholder, and the unassigned @SKIPPED is
    // left out entirely.
    const ProcedureCallSql call = BuildProcedureCall("SP_X;1", params);
    EXPECT_EQ(call.sql,
              "DECLARE @od_rv INT;\n"
              "DECLARE @od_out1 MONEY;\n"
              "DECLARE @od_out2 NVARCHAR(4000) = ?;\n"
              "EXEC @od_rv = [SP_X];1 @A = ?, @TOTAL = @od_out1 OUTPUT, @NOTE = @od_out2 OUTPUT, @B = ?;\n"
              "SELECT @od_rv AS [RETURN_VALUE], @od_out1 AS [od_out1], @od_out2 AS [od_out2];");
    // Bound in text order: the DECLARE's value first.
    EXPECT_EQ(call.params, (std::vector<DbValue>{DbValue::Text("x"), DbValue::Int(1), DbValue::Date(45000)}));
    EXPECT_EQ(call.outputNames, (std::vector<std::string>{"@TOTAL", "@NOTE"}));
}

TEST(ProcedureCall, RejectsNamesThatCouldInjectSql) {
    // Each of these is refused: a bracket or quote that could close the quoting, a space, a
    // semicolon without a number, two group suffixes, a non-digit suffix, an already-bracketed
    // name, an empty schema part and the empty string.
    const char* names[] = {
        "SP_X]; DROP TABLE T;--",
        "SP_X; DROP TABLE T",
        "SP X",
        "SP_X;1;2",
        "SP_X;",
        "SP_X;1a",
        "[SP_X]",
        "dbo..SP_X",
        "",
        "SP_X'--",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(BuildProcedureCall(name, {}), DbError);
    }
    // Parameter names are checked as well, since they are written into the SQL text by name.
    const std::vector<ProcParameter> badParam = {
        Param("@A = 1; DROP TABLE T; --", ParamDirection::Input, DbType::Integer, DbValue::Int(1))};
    EXPECT_THROW(BuildProcedureCall("SP_X", badParam), DbError);
}

TEST(ProcedureCall, TextIsBoundAsTheParametersType) {
    const TDateTime noon = EncodeDateTime(2026, 3, 5, 12, 30, 0);
    // Currency accepts a comma or a dot as the decimal mark and ignores surrounding spaces, and
    // blank text becomes NULL. 12,50 is raw 125,000. Each integer type checks its range:
    // 3,000,000,000 is too big for Integer but fits BigInt, SmallInt refuses 40,000, and TinyInt
    // takes only 0 to 255.
    struct Case {
        DbType type;
        DbValue given;
        std::optional<DbValue> bound;  // nullopt: refused before the server sees it
    } cases[] = {
        {DbType::Currency, DbValue::Text("12,50"), DbValue::Money(Currency::FromRaw(125'000))},
        {DbType::Currency, DbValue::Text("12.50"), DbValue::Money(Currency::FromRaw(125'000))},
        {DbType::Currency, DbValue::Text(" -3,25 "), DbValue::Money(Currency::FromRaw(-32'500))},
        {DbType::Currency, DbValue::Text(""), DbValue()},
        {DbType::Currency, DbValue::Text("  "), DbValue()},
        {DbType::Currency, DbValue::Text("1.250,50"), std::nullopt},
        {DbType::Currency, DbValue::Text("on iki"), std::nullopt},
        {DbType::Integer, DbValue::Text("42"), DbValue::Int(42)},
        {DbType::Integer, DbValue::Text(""), DbValue()},
        {DbType::Integer, DbValue::Text("12,5"), std::nullopt},
        {DbType::Integer, DbValue::Text("3000000000"), std::nullopt},
        {DbType::BigInt, DbValue::Text("3000000000"), DbValue::Int(3'000'000'000LL)},
        {DbType::SmallInt, DbValue::Text("40000"), std::nullopt},
        {DbType::TinyInt, DbValue::Text("-1"), std::nullopt},
        {DbType::TinyInt, DbValue::Text("255"), DbValue::Int(255)},
        {DbType::Float, DbValue::Text("2,25"), DbValue::Float(2.25)},
        {DbType::Float, DbValue::Text("x"), std::nullopt},
        {DbType::Boolean, DbValue::Text("1"), DbValue::Bool(true)},
        {DbType::Boolean, DbValue::Text("False"), DbValue::Bool(false)},
        {DbType::Boolean, DbValue::Text(""), DbValue()},
        {DbType::Boolean, DbValue::Text("belki"), std::nullopt},
        {DbType::DateTime, DbValue::Text("05.03.2026 12:30:00"), DbValue::Date(noon)},
        {DbType::DateTime, DbValue::Text(""), DbValue()},
        {DbType::DateTime, DbValue::Text("dün"), std::nullopt},
        // Text parameters keep their text, empty included; typed values are left alone.
        {DbType::String, DbValue::Text(""), DbValue::Text("")},
        {DbType::String, DbValue::Text("12,50"), DbValue::Text("12,50")},
        {DbType::Currency, DbValue::Int(7), DbValue::Int(7)},
        {DbType::Integer, DbValue(), DbValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " '" + c.given.AsString() + "'");
        const std::vector<ProcParameter> params = {
            Param("@RETURN_VALUE", ParamDirection::ReturnValue, DbType::Integer),
            Param("@CHANGEINTOTAL", ParamDirection::Input, c.type, c.given),
            Param("@BACK", ParamDirection::InputOutput, c.type, c.given),
        };
        // A refused value must give a DbError whose text names both the parameter and the
        // procedure.
        if (!c.bound) {
            try {
                BuildProcedureCall("SP_X", params);
                FAIL() << "bound";
            } catch (const DbError& e) {
                EXPECT_NE(std::string(e.what()).find("@CHANGEINTOTAL"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("SP_X"), std::string::npos) << e.what();
            }
            continue;
        }
        // Both the output's DECLARE and the plain argument carry the converted value.
        EXPECT_EQ(BuildProcedureCall("SP_X", params).params, (std::vector<DbValue>{*c.bound, *c.bound}));
    }
}

}  // namespace
}  // namespace od
