#pragma once
// The POS's SQL Server database (or any ODBC data source) through unixODBC /
// the Windows driver manager: one connection handle, statements per call.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pos/Database.h"

namespace od {

// The T-SQL batch that calls a procedure and the values bound to its '?' marks, in order.
struct ProcedureCallSql {
    std::string sql;
    std::vector<DbValue> params;
    std::vector<std::string> outputNames;  // output parameters, in the order of the final SELECT's columns
};

// Builds the call of a SQL Server procedure: only assigned parameters are passed (by name,
// so the others keep their defaults); result sets come first, then one row with the return
// value and the output parameters. Throws DbError for a name that is not a plain
// procedure name (no brackets, quotes, spaces or ';' other than the group suffix).
ProcedureCallSql BuildProcedureCall(const std::string& procName, const std::vector<ProcParameter>& params);

// The value a procedure parameter is bound with: text given to a number, money, date or
// boolean parameter becomes that type here ("12,50" and "12.50" are 12.5; empty text is NULL),
// as the server would read "12,50" as 1250 and refuse "". Throws DbError naming the parameter
// for text that is not a value of its type. Other values go as they are.
DbValue ParameterValue(const std::string& procName, const ProcParameter& p);

// Whether a driver's SQLSTATE means the link to the server is gone (the server restarted, the
// network dropped), so the connection must be opened again; other errors leave it usable.
bool IsConnectionLostState(std::string_view sqlstate);

class OdbcBackend : public IDbBackend {
public:
    // connectionString is a complete ODBC string ("Driver=...;..."); the login gives up after
    // loginTimeoutSeconds.
    explicit OdbcBackend(std::string connectionString, int loginTimeoutSeconds = 8);
    ~OdbcBackend() override;
    OdbcBackend(const OdbcBackend&) = delete;
    OdbcBackend& operator=(const OdbcBackend&) = delete;

    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    // A link found broken (by a statement's SQLSTATE or the driver's dead-connection attribute)
    // is closed and opened again: the note says so; DbError while the server stays out of reach.
    std::optional<std::string> CheckStillThere() override;
    void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
    // Text parameters as UTF-16 (SQL_C_WCHAR), as Windows' drivers take them; elsewhere UTF-8
    // for a driver that converts it itself (FreeTDS with ClientCharset=UTF-8).
    void SetWideText(bool wide) { wideText_ = wide; }
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return inTransaction_; }
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& params) override;
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& params) override;
    std::vector<ProcParameter> ProcedureParameters(const std::string& procName) override;
    ProcResult CallProcedure(const std::string& procName, const std::vector<ProcParameter>& params) override;

protected:
    // The driver's own view of the link (SQL_ATTR_CONNECTION_DEAD); true when never connected.
    virtual bool DriverReportsDeadLink();

private:
    struct Handles;
    void RequireOpen() const;
    // Runs body; a lost link found on the way is remembered for the next check.
    template <class F>
    auto Guarded(F&& body);
    std::int64_t RunOnce(const std::string& sql, const std::vector<DbValue>& params,
                         std::vector<ResultSet>* sets);
    std::vector<ProcParameter> ReadProcedureParameters(const std::string& procName);
    // Runs sql and collects every result set that has columns; returns the rows changed.
    std::int64_t Run(const std::string& sql, const std::vector<DbValue>& params,
                     std::vector<ResultSet>* sets);
    void EndTransaction(bool commit);

    std::string connectionString_;
    int loginTimeout_;
    int commandTimeout_ = 0;
    bool inTransaction_ = false;
    bool lost_ = false;
    bool wideText_;
    std::unique_ptr<Handles> h_;
};

}  // namespace od
