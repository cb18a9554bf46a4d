#pragma once
// The POS database as the desk uses it: one connection (the data module's
// connDB), stored procedures called by name with their parameter list taken
// from the server, plain parameterised queries and transactions.
//
// The backend is chosen by the connection string: "Provider=SQLite;Data
// Source=pos.db" opens the embedded POS database, "Provider=SQLOLEDB..." (the
// POS's own form) is turned into an ODBC string for SQL Server, and a string
// with "Driver=" or "DSN=" goes to ODBC as it is.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pos/DbValue.h"

namespace od {

// Rows of one result set, read by column name (case-insensitive).
class ResultSet {
public:
    std::vector<std::string> columns;
    std::vector<std::vector<DbValue>> rows;

    std::size_t RowCount() const { return rows.size(); }
    bool Empty() const { return rows.empty(); }
    // -1 when the column does not exist.
    int ColumnIndex(std::string_view name) const;
    // Throws DbError naming the column when it does not exist.
    const DbValue& Value(std::size_t row, std::string_view column) const;
    // Sets the column on every row, adding it when the set does not have it yet.
    void SetColumn(const std::string& name, const DbValue& value);
};

enum class ParamDirection { Input, InputOutput, Output, ReturnValue };

struct ProcParameter {
    std::string name;  // with '@', as the server names it ("@SUBEID", "@RETURN_VALUE")
    DbType type = DbType::Unknown;
    ParamDirection direction = ParamDirection::Input;
    DbValue value;          // the value set by the caller, or after execution the output
    bool assigned = false;  // only assigned parameters are passed; the rest keep the procedure's default
};

struct ProcResult {
    std::vector<ResultSet> resultSets;
    std::optional<std::int64_t> returnValue;
    std::vector<ProcParameter> outputs;  // output parameters after execution
};

// What a backend must do. Implementations: SQLite (embedded POS database), ODBC.
class IDbBackend {
public:
    virtual ~IDbBackend() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Throws DbError when the database can no longer take writes where the POS reads them (an
    // embedded file deleted or replaced under the program, a file that is not the POS's
    // database): such writes would go where nobody reads them. A backend that had to open its
    // database again returns what happened, for one log line. Throws when never opened.
    virtual std::optional<std::string> CheckStillThere();
    virtual void SetCommandTimeout(int seconds) = 0;
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // Plain SQL with '?' placeholders bound in order.
    virtual ResultSet Query(const std::string& sql, const std::vector<DbValue>& params) = 0;
    virtual std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& params) = 0;
    // Parameter list of a procedure as the server describes it, @RETURN_VALUE first.
    // Throws DbError for an unknown procedure.
    virtual std::vector<ProcParameter> ProcedureParameters(const std::string& procName) = 0;
    // Runs the procedure passing only the assigned parameters.
    virtual ProcResult CallProcedure(const std::string& procName,
                                     const std::vector<ProcParameter>& params) = 0;
};

// The key=value pairs of an OLE DB / ODBC connection string; keys case-insensitive.
struct ConnectionStringParts {
    std::vector<std::pair<std::string, std::string>> items;
    // Value of the first item with this key, empty when missing.
    std::string Get(std::string_view key) const;
    bool Has(std::string_view key) const;
};
// Throws DbError for a string that is not a list of key=value pairs.
ConnectionStringParts ParseConnectionString(std::string_view text);
// "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db;User ID=u;Password=p;Application Name=x"
// -> "Driver={FreeTDS};Server=srv;Database=db;UID=u;PWD=p;APP=x" (driver name per platform).
// Throws DbError when the string names no server.
std::string OleDbToOdbc(std::string_view oleDb, std::string_view odbcDriver = {});
// Seconds the login may take as "Connect Timeout" gives them (OLE DB's login time-out, 0 for no
// limit); nullopt when the string gives none. It bounds only the login, never a query.
std::optional<int> ConnectTimeoutSeconds(const ConnectionStringParts& parts);
// The same string with any password replaced by "***", for logs.
std::string MaskConnectionString(std::string_view text);

// The connection (connDB).
class TConnection {
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Relative file names in the connection string (embedded database) resolve against this folder.
    void SetBaseFolder(std::filesystem::path dir) { baseFolder_ = std::move(dir); }
    void SetConnectionString(std::string text) { connectionString_ = std::move(text); }
    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    // For the connection's own commands (Query, Execute); stored-procedure components keep
    // their own (TStoredProc::SetCommandTimeout). 0 = no limit.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return commandTimeout_; }
    // Only the tool that makes a new program folder creates an embedded database; the desk
    // must never start on an empty new file in place of the POS's own.
    void SetCreateMissingDatabase(bool create) { createMissing_ = create; }

    // Throws DbError with a clear reason (missing or malformed string, unknown provider,
    // file or server not reachable). The message never holds the password.
    void Open();
    void Close();
    bool Connected() const;
    // DbError when the database went away since Open; what was opened again otherwise, if
    // anything (see IDbBackend::CheckStillThere).
    std::optional<std::string> CheckStillThere();

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    ResultSet Query(const std::string& sql, const std::vector<DbValue>& params = {});
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& params = {});

    // Throws DbError when not connected.
    IDbBackend& Backend();
    // For tests and tools: use this backend instead of one chosen from the string.
    void AttachBackend(std::unique_ptr<IDbBackend> backend);

private:
    std::filesystem::path baseFolder_;
    std::string connectionString_;
    int connectionTimeout_ = 8;
    int commandTimeout_ = 0;
    bool createMissing_ = false;
    std::unique_ptr<IDbBackend> backend_;
};

// A stored-procedure command on the connection.
class TStoredProc {
public:
    // A component's own command time-out unless it is given another (0 = no limit).
    static constexpr int kDefaultCommandTimeout = 30;

    // The name as the callers give it, with or without the ";1" group suffix.
    TStoredProc(TConnection& conn, std::string procName);

    // Bounds each execution of this procedure; the connection's own time-out is unchanged.
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    int CommandTimeout() const { return commandTimeout_; }

    const std::string& ProcedureName() const { return name_; }
    // Fetches the parameter list from the server; every value is cleared.
    void Refresh();
    std::vector<ProcParameter>& Parameters() { return params_; }
    // Sets a parameter by name (case-insensitive, '@' required as the server names it).
    // Throws DbError naming the procedure and the parameter when it does not exist.
    void SetParam(std::string_view name, DbValue value);
    // The server's parameter list has it (case-insensitive): procedures of older POS versions
    // lack some of the optional ones.
    bool HasParam(std::string_view name) { return Find(name) != nullptr; }
    // The value of a parameter after execution (for example "@RETURN_VALUE").
    const DbValue& ParamValue(std::string_view name) const;

    // Runs the procedure and returns its first result set (empty when it returned none).
    ResultSet Open();
    // Runs the procedure, result sets are discarded.
    void ExecProc();
    // @RETURN_VALUE of the last execution (0 when the procedure returned none).
    std::int64_t ReturnValue() const;

private:
    ProcResult Run();
    ProcParameter* Find(std::string_view name);
    TConnection& conn_;
    std::string name_;
    std::vector<ProcParameter> params_;
    bool refreshed_ = false;
    int commandTimeout_ = kDefaultCommandTimeout;
};

// Runs body inside a transaction: commits when it returns, rolls back and rethrows when it throws.
template <class F>
void InTransaction(TConnection& conn, F&& body) {
    conn.BeginTrans();
    try {
        body();
    } catch (...) {
        try {
            conn.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    conn.CommitTrans();
}

}  // namespace od
