#pragma once
// The embedded POS database: a SQLite file (or ":memory:") whose stored
// procedures are the C++ implementations in EmbeddedProcedures.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "pos/Database.h"

struct sqlite3;

namespace od {

class SqliteBackend : public IDbBackend {
public:
    // path is a file name or ":memory:"; busyTimeoutSeconds is how long a statement waits for
    // another connection's lock before failing.
    // createMissing: make a new empty file when there is none (otherwise that is an error).
    explicit SqliteBackend(std::string path, int busyTimeoutSeconds = 8, bool createMissing = true);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    void Open() override;
    void Close() override;
    bool IsOpen() const override { return db_ != nullptr; }
    void CheckStillThere() override;
    // 0 = no limit; a statement running longer is interrupted with a DbError.
    void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& params) override;
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& params) override;
    std::vector<ProcParameter> ProcedureParameters(const std::string& procName) override;
    ProcResult CallProcedure(const std::string& procName, const std::vector<ProcParameter>& params) override;

    // The journal mode SQLite reports ("wal" for a file database).
    std::string JournalMode();

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    // Runs every statement of sql, binding params across them in order; the first statement
    // that yields columns fills *rows when rows is not null. Returns the rows changed.
    std::int64_t Run(const std::string& sql, const std::vector<DbValue>& params, ResultSet* rows);
    sqlite3* Handle();
    [[noreturn]] void Fail(const std::string& what, int rc);
    static int OnProgress(void* self);

    std::string path_;
    int busyTimeout_;
    bool createMissing_;
    int commandTimeout_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    bool deadlineArmed_ = false;
    int savepointDepth_ = 0;
    std::unique_ptr<sqlite3, DbCloser> db_;
};

}  // namespace od
