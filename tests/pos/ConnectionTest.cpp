#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "pos/Database.h"

namespace od {
namespace {

namespace fs = std::filesystem;

std::string OpenError(TConnection& conn) {
    try {
        conn.Open();
    } catch (const DbError& e) {
        return e.what();
    }
    return "(opened)";
}

TEST(TConnection, BadConnectionStringsGiveAClearReason) {
    struct Case {
        const char* name;
        const char* text;
        const char* reasonPart;
    } cases[] = {
        {"empty", "", "boş"},
        {"blank", "  ", "boş"},
        {"only the appended application name", ";Application Name=0001", "Provider"},
        {"not key=value", "sunucu adı", "anahtar=değer"},
        {"unknown provider", "Provider=OraOLEDB.Oracle;Data Source=x", "OraOLEDB.Oracle"},
        {"SQL Server without a server", "Provider=SQLOLEDB.1;Initial Catalog=POS;Application Name=1",
         "Data Source"},
        {"embedded without a file", "Provider=SQLite;Application Name=1", "Data Source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConnection conn;
        conn.SetConnectionString(c.text);
        const std::string error = OpenError(conn);
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        EXPECT_FALSE(conn.Connected());
    }
}

TEST(TConnection, FailedOpenNeverShowsThePassword) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"SQL Server not reachable (FreeTDS route)",
         "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=gizli123;Initial Catalog=POS;"
         "Data Source=127.0.0.1,1;Application Name=0001"},
        {"ODBC driver missing", "Driver={NoSuchDriver};Server=s;UID=sa;PWD={gizli123}"},
        {"unknown provider", "Provider=Foo;Password=gizli123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConnection conn;
        conn.SetConnectionString(c.text);
        const std::string error = OpenError(conn);
        EXPECT_NE(error, "(opened)");
        EXPECT_EQ(error.find("gizli123"), std::string::npos) << error;
    }
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("od_conn_test_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(TConnection, EmbeddedFileResolvesAgainstTheBaseFolder) {
    TempDir dir;
    TConnection conn;
    conn.SetBaseFolder(dir.path());
    // As the desk builds it: the POS's string plus the user code as application name.
    conn.SetConnectionString("Provider=SQLite;Data Source=pos.db;Application Name=0001");
    conn.SetCreateMissingDatabase(true);
    conn.Open();
    EXPECT_TRUE(conn.Connected());
    EXPECT_TRUE(fs::exists(dir.path() / "pos.db"));
    EXPECT_EQ(conn.Query("PRAGMA journal_mode").rows.at(0).at(0).AsString(), "wal");
    conn.Close();
    EXPECT_FALSE(conn.Connected());
    EXPECT_THROW(conn.Query("SELECT 1"), DbError);
}

// The desk must never start on a new empty file in place of the POS's database: orders
// accepted into it would reach no one.
TEST(TConnection, MissingEmbeddedFileIsAnErrorAndIsNotCreated) {
    TempDir dir;
    TConnection conn;
    conn.SetBaseFolder(dir.path());
    conn.SetConnectionString("Provider=SQLite;Data Source=pos.db");
    const std::string error = OpenError(conn);
    EXPECT_NE(error.find("pos.db"), std::string::npos) << error;
    EXPECT_FALSE(conn.Connected());
    EXPECT_FALSE(fs::exists(dir.path() / "pos.db"));
}

TEST(TConnection, EmbeddedFileDeletedWhileOpenIsReported) {
    TempDir dir;
    TConnection conn;
    conn.SetBaseFolder(dir.path());
    conn.SetConnectionString("Provider=SQLite;Data Source=pos.db");
    conn.SetCreateMissingDatabase(true);
    conn.Open();
    EXPECT_NO_THROW(conn.CheckStillThere());
    fs::remove(dir.path() / "pos.db");
    try {
        conn.CheckStillThere();
        ADD_FAILURE() << "no error for a deleted database file";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("bulunamadı"), std::string::npos) << e.what();
    }
}

TEST(TConnection, EmbeddedFileInAMissingFolderIsNamed) {
    TempDir dir;
    TConnection conn;
    conn.SetBaseFolder(dir.path());
    conn.SetConnectionString("Provider=SQLite;Data Source=DATA/pos.db");
    const std::string error = OpenError(conn);
    EXPECT_NE(error.find("DATA"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path() / "DATA"));
}

TEST(TConnection, OdbcDriverStringGoesToOdbcAsIs) {
    TempDir dir;
    TConnection conn;
    conn.SetConnectionString("Driver=SQLite3;Database=" + (dir.path() / "odbc.db").string());
    conn.Open();
    conn.Execute("CREATE TABLE T (X INTEGER)");
    conn.Execute("INSERT INTO T VALUES (?)", {DbValue::Int(7)});
    EXPECT_EQ(conn.Query("SELECT X FROM T").Value(0, "X").AsInt(), 7);
}

TEST(TConnection, InTransactionCommitsOnReturnAndRollsBackOnThrow) {
    TConnection conn;
    conn.SetConnectionString("Provider=SQLite;Data Source=:memory:");
    conn.Open();
    conn.Execute("CREATE TABLE T (X INTEGER)");
    InTransaction(conn, [&] { conn.Execute("INSERT INTO T VALUES (1)"); });
    EXPECT_THROW(InTransaction(conn,
                               [&] {
                                   conn.Execute("INSERT INTO T VALUES (2)");
                                   throw DbError("line failed");
                               }),
                 DbError);
    EXPECT_FALSE(conn.InTransaction());
    const ResultSet rs = conn.Query("SELECT X FROM T");
    ASSERT_EQ(rs.RowCount(), 1u);
    EXPECT_EQ(rs.Value(0, "X").AsInt(), 1);
}

TEST(ResultSet, ReadsByColumnNameCaseInsensitively) {
    ResultSet rs;
    rs.columns = {"ID", "KuryeAdi"};
    rs.rows = {{DbValue::Int(1), DbValue::Text("Ali")}};
    EXPECT_EQ(rs.ColumnIndex("kuryeadi"), 1);
    EXPECT_EQ(rs.ColumnIndex("YOK"), -1);
    EXPECT_EQ(rs.Value(0, "KURYEADI").AsString(), "Ali");
    try {
        rs.Value(0, "YOK");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("YOK"), std::string::npos) << e.what();
    }
    EXPECT_THROW(rs.Value(1, "ID"), DbError);
}

// A backend that describes one procedure and answers its calls with a prepared result;
// it stands in for a SQL Server, which does not run here.
class ScriptedBackend : public IDbBackend {
public:
    std::vector<ProcParameter> declared;
    ProcResult answer;
    std::vector<std::vector<ProcParameter>> calls;
    int describes = 0;
    // A slow server: how long each kind of command takes, in seconds; a command longer than
    // the time-out in force fails as the server's would.
    int procedureTakes = 0;
    int queryTakes = 0;
    int timeout = 0;

    void Open() override { open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void SetCommandTimeout(int seconds) override { timeout = seconds; }
    void BeginTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool InTransaction() const override { return false; }
    ResultSet Query(const std::string&, const std::vector<DbValue>&) override {
        Take(queryTakes);
        return {};
    }
    std::int64_t Execute(const std::string&, const std::vector<DbValue>&) override { return 0; }
    std::vector<ProcParameter> ProcedureParameters(const std::string& name) override {
        ++describes;
        if (name != "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1") throw DbError("Prosedür bulunamadı: " + name);
        return declared;
    }
    ProcResult CallProcedure(const std::string&, const std::vector<ProcParameter>& params) override {
        calls.push_back(params);
        Take(procedureTakes);
        return answer;
    }

private:
    void Take(int seconds) const {
        if (timeout > 0 && seconds > timeout) throw DbError("komut zaman aşımına uğradı");
    }
    bool open = false;
};

class TStoredProcTest : public testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<ScriptedBackend>();
        backend = b.get();
        backend->declared = {
            {"@RETURN_VALUE", DbType::Integer, ParamDirection::ReturnValue, DbValue::Int(99), true},
            {"@SUBEID", DbType::String, ParamDirection::Input, DbValue::Text("stale"), true},
            {"@ORDERSTATE", DbType::TinyInt, ParamDirection::Input, {}, false},
            {"@NEWID", DbType::Integer, ParamDirection::Output, {}, false},
        };
        conn.AttachBackend(std::move(b));
        conn.Open();
    }
    TConnection conn;
    ScriptedBackend* backend = nullptr;
};

TEST_F(TStoredProcTest, FetchesParametersOnFirstUseWithValuesCleared) {
    TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    sp.SetParam("@orderstate", DbValue::Int(2));
    EXPECT_EQ(backend->describes, 1);
    sp.ExecProc();
    EXPECT_EQ(backend->describes, 1);
    ASSERT_EQ(backend->calls.size(), 1u);
    const auto& passed = backend->calls[0];
    ASSERT_EQ(passed.size(), 4u);
    // Only the parameter set by the caller counts as assigned; the metadata's values are gone.
    EXPECT_FALSE(passed[1].assigned);
    EXPECT_TRUE(passed[1].value.IsNull());
    EXPECT_TRUE(passed[2].assigned);
    EXPECT_EQ(passed[2].value, DbValue::Int(2));
}

TEST_F(TStoredProcTest, ReturnValueAndOutputsAfterExecution) {
    TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    EXPECT_EQ(sp.ReturnValue(), 0);  // nothing run yet
    ResultSet rows;
    rows.columns = {"ID"};
    rows.rows = {{DbValue::Int(5)}};
    backend->answer.resultSets = {rows, ResultSet{}};
    backend->answer.returnValue = 1234;
    backend->answer.outputs = {{"@NEWID", DbType::Integer, ParamDirection::Output, DbValue::Int(77), false}};

    const ResultSet first = sp.Open();
    EXPECT_EQ(first.Value(0, "ID").AsInt(), 5);
    EXPECT_EQ(sp.ReturnValue(), 1234);
    EXPECT_EQ(sp.ParamValue("@return_value").AsInt(), 1234);
    EXPECT_EQ(sp.ParamValue("@NEWID").AsInt(), 77);

    backend->answer = {};
    EXPECT_TRUE(sp.Open().Empty());
    EXPECT_EQ(sp.ReturnValue(), 0);
}

TEST_F(TStoredProcTest, RefreshClearsEarlierValues) {
    TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    sp.SetParam("@SUBEID", DbValue::Text("3"));
    sp.Refresh();
    sp.ExecProc();
    EXPECT_FALSE(backend->calls.at(0).at(1).assigned);
}

TEST_F(TStoredProcTest, UnknownNamesAreReportedWithTheProcedure) {
    TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    struct Case {
        const char* name;
        void (*act)(TStoredProc&);
    } cases[] = {
        {"set", [](TStoredProc& p) { p.SetParam("@ORDERSTAT", DbValue::Int(1)); }},
        {"set without @", [](TStoredProc& p) { p.SetParam("ORDERSTATE", DbValue::Int(1)); }},
        {"read", [](TStoredProc& p) { (void)p.ParamValue("@ORDERSTAT"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act(sp);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("ORDERSTAT"), std::string::npos) << what;
            EXPECT_NE(what.find("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE"), std::string::npos) << what;
        }
    }

    TStoredProc missing(conn, "SP_NOPE");
    EXPECT_THROW(missing.ExecProc(), DbError);
}

// The connection's short time-out is for its own commands; a procedure runs under its own
// (the components' default, or what its caller gave it), and the connection gets its back.
TEST_F(TStoredProcTest, EachProcedureRunsUnderItsOwnTimeOut) {
    conn.SetCommandTimeout(5);
    struct Case {
        const char* name;
        int procedureTimeout;  // 0: the component's default
        int procedureTakes;
        bool succeeds;
    } cases[] = {{"slower than the connection's 5 s", 0, 12, true},
                 {"slower than the default", 0, TStoredProc::kDefaultCommandTimeout + 1, false},
                 {"a board procedure on a busy server", 60000, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->procedureTakes = c.procedureTakes;
        TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
        if (c.procedureTimeout) sp.SetCommandTimeout(c.procedureTimeout);
        if (c.succeeds)
            EXPECT_NO_THROW(sp.ExecProc());
        else
            EXPECT_THROW(sp.ExecProc(), DbError);
        EXPECT_EQ(backend->timeout, 5) << "the connection's own commands keep 5 s";
    }
    backend->queryTakes = 6;
    EXPECT_THROW(conn.Query("SELECT 1"), DbError) << "the connection's own command: 5 s";
}

TEST_F(TStoredProcTest, NeedsAnOpenConnection) {
    conn.Close();
    TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
    EXPECT_THROW(sp.ExecProc(), DbError);
}

}  // namespace
}  // namespace od
