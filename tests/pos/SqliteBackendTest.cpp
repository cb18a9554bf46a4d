/*
 * Tests SqliteBackend. Each fixture test gets a new in-memory database holding table T, and checks
 * that bound values come back with their kind, that declared column types pick the kind read back,
 * and how row counts and multi-statement scripts behave. It also checks that errors name their
 * cause and that transactions, embedded procedures, time-outs and closing behave as expected.
 * File-backed tests use a TempDir to check WAL mode, foreign keys and a second connection that
 * sees only committed rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "pos/EmbeddedProcedures.h"
#include "pos/SqliteBackend.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random_device draws are joined into the name, so parallel runs are unlikely to share
        // a folder.
        path_ = fs::temp_directory_path() / ("od_db_test_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class SqliteBackendTest : public testing::Test {
protected:
    // Open must come before any Execute. Because gtest builds a new fixture per test, each test
    // starts with an empty T.
    void SetUp() override {
        db.Open();
        db.Execute(
            "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, PRICE MONEY, AT DATETIME, FLAG BIT, QTY "
            "REAL)",
            {});
    }
    // Reads column N of row 0. The transaction tests use it to see what rollback or commit left
    // behind.
    std::int64_t Count() { return db.Query("SELECT COUNT(*) AS N FROM T", {}).Value(0, "N").AsInt(); }

    SqliteBackend db{":memory:"};
};

TEST_F(SqliteBackendTest, ParametersRoundTripByKind) {
    const TDateTime at = EncodeDateTime(2024, 5, 17, 19, 45, 30);
    db.Execute("INSERT INTO T (NAME, PRICE, AT, FLAG, QTY) VALUES (?, ?, ?, ?, ?)",
               {DbValue::Text("Şiş kebap, acılı ğüşıöç"), DbValue::Money(Currency::FromRaw(1'234'567)),
                DbValue::Date(at), DbValue::Bool(true), DbValue::Float(1.5)});
    // A default-constructed DbValue binds as NULL, giving a second row with only ID set.
    db.Execute("INSERT INTO T (NAME) VALUES (?)", {DbValue()});

    const ResultSet rs = db.Query("SELECT * FROM T ORDER BY ID", {});
    ASSERT_EQ(rs.RowCount(), 2u);
    // Looking up "name" in lower case shows that Value matches column names without regard to
    // case. ID 1 is the key SQLite gives the first row of the empty table.
    struct Case {
        const char* column;
        DbValue expected;
    } cases[] = {
        {"name", DbValue::Text("Şiş kebap, acılı ğüşıöç")},
        {"PRICE", DbValue::Money(Currency::FromRaw(1'234'567))},
        {"AT", DbValue::Date(at)},
        {"FLAG", DbValue::Bool(true)},
        {"QTY", DbValue::Float(1.5)},
        {"ID", DbValue::Int(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(rs.Value(0, c.column), c.expected) << rs.Value(0, c.column).AsString();
    }
    EXPECT_TRUE(rs.Value(1, "NAME").IsNull());
    // A MONEY column with nothing stored reads back as null, not as zero money.
    EXPECT_TRUE(rs.Value(1, "PRICE").IsNull());
}

// The expected values show Currency holding four decimals: 0.125 becomes raw 1250, and '7,5' with
// a decimal comma becomes 75000. Text that is not a number stays Text even under MONEY, and NULL
// stays null under DATETIME.
TEST_F(SqliteBackendTest, DeclaredTypesChooseTheKind) {
    struct Case {
        const char* declared;
        const char* literal;
        DbValue expected;
    } cases[] = {
        {"MONEY", "12", DbValue::Money(Currency::FromUnits(12))},
        {"DECIMAL(18,4)", "0.125", DbValue::Money(Currency::FromRaw(1'250))},
        {"numeric", "'7,5'", DbValue::Money(Currency::FromRaw(75'000))},
        {"SMALLMONEY", "-3.25", DbValue::Money(Currency::FromRaw(-32'500))},
        {"DATETIME", "45000.5", DbValue::Date(45000.5)},
        {"DATE", "'2024-01-02'", DbValue::Date(EncodeDateTime(2024, 1, 2))},
        {"BIT", "1", DbValue::Bool(true)},
        {"BOOLEAN", "0", DbValue::Bool(false)},
        {"INTEGER", "5", DbValue::Int(5)},
        {"VARCHAR(20)", "'x'", DbValue::Text("x")},
        {"MONEY", "'not money'", DbValue::Text("not money")},
        {"DATETIME", "NULL", DbValue()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared + std::string(" ") + c.literal);
        // Each case gets its own table (D1, D2, …), so the declared types never share a column.
        const std::string table = "D" + std::to_string(++n);
        db.Execute("CREATE TABLE " + table + " (V " + c.declared + ")", {});
        db.Execute("INSERT INTO " + table + " VALUES (" + c.literal + ")", {});
        // The lower-case "v" again relies on case-free column lookup.
        const DbValue v = db.Query("SELECT V FROM " + table, {}).Value(0, "v");
        EXPECT_EQ(v, c.expected) << v.AsString();
    }
}

TEST_F(SqliteBackendTest, ExecuteCountsChangedRows) {
    EXPECT_EQ(db.Execute("INSERT INTO T (NAME) VALUES ('a'), ('b'), ('c')", {}), 3);
    // Only 'b' and 'c' differ from 'a', so 2 rows change.
    EXPECT_EQ(db.Execute("UPDATE T SET QTY = ? WHERE NAME <> ?", {DbValue::Int(2), DbValue::Text("a")}), 2);
    // DDL changes no rows, so the count is 0.
    EXPECT_EQ(db.Execute("CREATE TABLE U (X)", {}), 0);
}

TEST_F(SqliteBackendTest, ScriptRunsEveryStatementAndBindsAcrossThem) {
    // The two values are used in order across the statements: the second INSERT's placeholder
    // takes "y".
    db.Execute("INSERT INTO T (NAME) VALUES (?); INSERT INTO T (NAME) VALUES (?);",
               {DbValue::Text("x"), DbValue::Text("y")});
    EXPECT_EQ(Count(), 2);
    // Query returns the rows of the last statement, after the DELETE has run.
    const ResultSet rs = db.Query("DELETE FROM T WHERE NAME = ?; SELECT NAME FROM T", {DbValue::Text("x")});
    ASSERT_EQ(rs.RowCount(), 1u);
    EXPECT_EQ(rs.Value(0, "NAME").AsString(), "y");
}

// Each case checks that the error text contains reasonPart. For both parameter mismatches that
// part is "2".
TEST_F(SqliteBackendTest, BadStatementsThrowWithTheReason) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<DbValue> params;
        const char* reasonPart;
    } cases[] = {
        {"syntax", "SELEC 1", {}, "syntax"},
        {"unknown table", "SELECT * FROM NOPE", {}, "NOPE"},
        {"too few parameters", "SELECT ?, ?", {DbValue::Int(1)}, "2"},
        {"too many parameters", "SELECT ?", {DbValue::Int(1), DbValue::Int(2)}, "2"},
        {"constraint", "INSERT INTO T (ID) VALUES (1); INSERT INTO T (ID) VALUES (1)", {}, "UNIQUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            db.Execute(c.sql, c.params);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reasonPart), std::string::npos) << e.what();
        }
    }
}

TEST_F(SqliteBackendTest, RollbackLeavesNothingCommitKeeps) {
    db.BeginTransaction();
    EXPECT_TRUE(db.InTransaction());
    db.Execute("INSERT INTO T (NAME) VALUES ('first')", {});
    db.Execute("INSERT INTO T (NAME) VALUES ('second')", {});
    // 'first' already took ID 1 in the empty table, so this insert fails. The transaction is still
    // open afterwards for the Rollback below.
    EXPECT_THROW(db.Execute("INSERT INTO T (ID, NAME) VALUES (1, 'clash')", {}), DbError);
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Count(), 0);

    db.BeginTransaction();
    db.Execute("INSERT INTO T (NAME) VALUES ('kept')", {});
    db.Commit();
    EXPECT_EQ(Count(), 1);
}

TEST_F(SqliteBackendTest, TransactionMisuseThrows) {
    EXPECT_THROW(db.Commit(), DbError);
    EXPECT_NO_THROW(db.Rollback());  // nothing open: harmless, as after SQLite's own rollback
    db.BeginTransaction();
    EXPECT_THROW(db.BeginTransaction(), DbError);
    db.Rollback();
}

TEST_F(SqliteBackendTest, UnknownProcedureIsNamed) {
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type in the initializer list.
    for (auto call : {+[](SqliteBackend& b) { b.ProcedureParameters("SP_DOES_NOT_EXIST;1"); },
                      +[](SqliteBackend& b) { b.CallProcedure("SP_DOES_NOT_EXIST;1", {}); }}) {
        try {
            call(db);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("SP_DOES_NOT_EXIST"), std::string::npos) << e.what();
        }
    }
}

TEST(SqliteBackendProcedures, DescribesEmbeddedProceduresAndRejectsUndeclaredParameters) {
    SqliteBackend db(":memory:");
    db.Open();
    // Any case and the group suffix find the procedure.
    const std::vector<ProcParameter> params = db.ProcedureParameters("sp_sube_main_list;1");
    // The return value comes first, and no parameter is marked assigned after the describe.
    ASSERT_GE(params.size(), 2u);
    EXPECT_EQ(params[0].name, "@RETURN_VALUE");
    EXPECT_EQ(params[0].direction, ParamDirection::ReturnValue);
    EXPECT_TRUE(std::any_of(params.begin(), params.end(),
                            [](const ProcParameter& p) { return p.name == "@SUBEKODU"; }));
    EXPECT_TRUE(
        std::all_of(params.begin(), params.end(), [](const ProcParameter& p) { return !p.assigned; }));

    // The trailing true marks the value as assigned. The procedure does not declare @SUBEADI, so
    // the call must fail and name both the procedure and the parameter.
    ProcParameter undeclared{"@SUBEADI", DbType::String, ParamDirection::Input, DbValue::Text("x"), true};
    try {
        db.CallProcedure("SP_SUBE_MAIN_LIST;1", {undeclared});
        FAIL() << "no error";
    } catch (const DbError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("SP_SUBE_MAIN_LIST"), std::string::npos) << what;
        EXPECT_NE(what.find("@SUBEADI"), std::string::npos) << what;
    }
    // A procedure failing halfway (here: no tables yet) leaves no transaction behind.
    EXPECT_THROW(db.CallProcedure("SP_SUBE_MAIN_LIST;1", {}), DbError);
    EXPECT_FALSE(db.InTransaction());
    // Inside the caller's transaction only the procedure's own part is undone.
    db.Execute("CREATE TABLE K (X INTEGER)", {});
    db.BeginTransaction();
    db.Execute("INSERT INTO K VALUES (1)", {});
    EXPECT_THROW(db.CallProcedure("SP_SUBE_MAIN_LIST;1", {}), DbError);
    EXPECT_TRUE(db.InTransaction());
    db.Commit();
    // The row inserted before the failing call survives the commit.
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM K", {}).rows.at(0).at(0).AsInt(), 1);

    // With the tables in place, the same call now succeeds.
    CreateEmbeddedSchema(db);
    // Set but not assigned counts as not passed, as after Refresh.
    undeclared.assigned = false;
    EXPECT_NO_THROW(db.CallProcedure("SP_SUBE_MAIN_LIST;1", {undeclared}));
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(SqliteBackendTest, CommandTimeoutInterruptsLongStatement) {
    db.SetCommandTimeout(1);
    // The recursive CTE never ends by itself, so only the command time-out can stop it.
    const std::string endless =
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT COUNT(*) FROM C";
    try {
        db.Query(endless, {});
        FAIL() << "no time-out";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("zaman aşımı"), std::string::npos) << e.what();
    }
    // The next statement gets its own full time.
    EXPECT_EQ(Count(), 0);
}

TEST_F(SqliteBackendTest, ClosedBackendRefusesWork) {
    // After Close, any Query throws DbError instead of reopening.
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(db.Query("SELECT 1", {}), DbError);
}

TEST(SqliteBackendFile, FileDatabaseUsesWalAndIsSharedWithASecondConnection) {
    TempDir dir;
    const std::string path = (dir.path() / "pos.db").string();
    SqliteBackend writer(path);
    writer.Open();
    EXPECT_EQ(writer.JournalMode(), "wal");
    // Foreign keys are expected on for each file connection opened.
    EXPECT_EQ(writer.Query("PRAGMA foreign_keys", {}).rows.at(0).at(0).AsInt(), 1);
    writer.Execute("CREATE TABLE T (X INTEGER)", {});

    SqliteBackend reader(path);
    reader.Open();
    // The writer holds an uncommitted row while the reader queries.
    writer.BeginTransaction();
    writer.Execute("INSERT INTO T VALUES (1)", {});
    // WAL: the reader is not blocked by the open write and sees only committed rows.
    EXPECT_EQ(reader.Query("SELECT COUNT(*) FROM T", {}).rows.at(0).at(0).AsInt(), 0);
    writer.Commit();
    EXPECT_EQ(reader.Query("SELECT COUNT(*) FROM T", {}).rows.at(0).at(0).AsInt(), 1);
}

TEST(SqliteBackendFile, MissingFolderIsNamed) {
    TempDir dir;
    // The folder is never created. Open must fail, name the path, and leave no folder behind.
    const fs::path missing = dir.path() / "yok";
    SqliteBackend db((missing / "pos.db").string());
    try {
        db.Open();
        FAIL() << "opened";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace od
