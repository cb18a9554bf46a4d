#pragma once
// The embedded POS database: a SQLite file (or ":memory:") whose stored
// procedures are the C++ implementations in EmbeddedProcedures.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "os/FileIdentity.h"
#include "pos/Database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace od {

class SqliteBackend : public IDbBackend {
public:
    struct StmtFinalizer {
        void operator()(sqlite3_stmt* s) const;
    };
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
    // The file under the name is checked by identity and header, not only by existence: a
    // backup restored or another file renamed over it is opened in its place when it is a POS
    // database; a missing file or one that is not a POS database is an error until it is.
    std::optional<std::string> CheckStillThere() override;
    // 0 = no limit; a statement running longer is interrupted with a DbError.
    void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
    void BeginTransaction() override;
    // Rolls back instead when the file under the name is no longer the one open.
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
    void OpenFile(bool create);
    enum class FileState { Same, Other, Missing, NotSqlite };
    FileState Inspect() const;
    // Closes without moving the write-ahead log into whatever is now under the name.
    void Lose();

    std::string path_;
    int busyTimeout_;
    bool createMissing_;
    int commandTimeout_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    bool deadlineArmed_ = false;
    int savepointDepth_ = 0;
    std::optional<FileIdentity> opened_;     // the file Open found under the name
    std::optional<FileIdentity> openedWal_;  // its write-ahead log, which outlives a deleted file
    bool lost_ = false;                      // closed because the file under the name changed
    std::unique_ptr<sqlite3, DbCloser> db_;
    // Single statements prepared once and used again: the procedures run the same few
    // statements for every order. Finalized before the connection closes (declared after
    // db_, so also on destruction).
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, StmtFinalizer>> statements_;
    void DropStatements() { statements_.clear(); }
};

}  // namespace od
