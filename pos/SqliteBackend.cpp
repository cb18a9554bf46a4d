#include "pos/SqliteBackend.h"
#include "settings/TextCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "pos/EmbeddedProcedures.h"

namespace od {

namespace {

using StmtPtr = std::unique_ptr<sqlite3_stmt, SqliteBackend::StmtFinalizer>;
// Enough for the procedures' statements; a program that makes up more starts the cache anew.
constexpr std::size_t kKeptStatements = 256;

// The kind a column's declared type asks for; SQLite itself stores only integers, reals and text,
// so money, date-time and flag columns are recognised by the type written in the schema.
enum class Declared { Plain, Money, Date, Bool };

Declared DeclaredKind(const char* decltypeText) {
    if (!decltypeText) return Declared::Plain;
    std::string t(decltypeText);
    if (auto paren = t.find('('); paren != std::string::npos) t.resize(paren);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t == "MONEY" || t == "SMALLMONEY" || t == "DECIMAL" || t == "NUMERIC") return Declared::Money;
    if (t == "DATETIME" || t == "DATE" || t == "SMALLDATETIME" || t == "DATETIME2") return Declared::Date;
    if (t == "BIT" || t == "BOOLEAN" || t == "BOOL") return Declared::Bool;
    return Declared::Plain;
}

DbValue ReadColumn(sqlite3_stmt* s, int col, Declared declared) {
    const int type = sqlite3_column_type(s, col);
    if (type == SQLITE_NULL) return {};
    if (type == SQLITE_BLOB) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, col));
        return DbValue::Text(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col))));
    }
    if (type == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        std::string text(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
        // A money or date column holding text that reads as one is returned as that kind;
        // anything else stays text rather than failing the whole query.
        if (declared == Declared::Money) {
            if (auto c = Currency::Parse(text)) return DbValue::Money(*c);
        } else if (declared == Declared::Date) {
            if (auto d = ParseLooseDateTime(text)) return DbValue::Date(*d);
        }
        return DbValue::Text(std::move(text));
    }
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(s, col);
        switch (declared) {
            case Declared::Money:
                return DbValue::Money(Currency::FromUnits(v));
            case Declared::Date:
                return DbValue::Date(static_cast<double>(v));
            case Declared::Bool:
                return DbValue::Bool(v != 0);
            case Declared::Plain:
                break;
        }
        return DbValue::Int(v);
    }
    const double v = sqlite3_column_double(s, col);
    switch (declared) {
        case Declared::Money:
            return DbValue::Money(Currency::FromDouble(v));
        case Declared::Date:
            return DbValue::Date(v);
        case Declared::Bool:
            return DbValue::Bool(v != 0);
        case Declared::Plain:
            break;
    }
    return DbValue::Float(v);
}

int Bind(sqlite3_stmt* s, int index, const DbValue& v) {
    switch (v.kind()) {
        case DbValue::Kind::Null:
            return sqlite3_bind_null(s, index);
        case DbValue::Kind::Integer:
            return sqlite3_bind_int64(s, index, v.AsInt());
        case DbValue::Kind::Boolean:
            return sqlite3_bind_int(s, index, v.AsBool() ? 1 : 0);
        case DbValue::Kind::Float:
        case DbValue::Kind::DateTime:
        case DbValue::Kind::Money:
            return sqlite3_bind_double(s, index, v.AsFloat());
        case DbValue::Kind::Text: {
            const std::string text = v.AsString();
            return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
    return SQLITE_MISUSE;
}

}  // namespace

void SqliteBackend::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqliteBackend::StmtFinalizer::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

SqliteBackend::SqliteBackend(std::string path, int busyTimeoutSeconds, bool createMissing)
    : path_(std::move(path)), busyTimeout_(busyTimeoutSeconds), createMissing_(createMissing) {}

SqliteBackend::~SqliteBackend() = default;

void SqliteBackend::Open() {
    if (db_) return;
    OpenFile(createMissing_);
    lost_ = false;
}

void SqliteBackend::OpenFile(bool create) {
    if (path_.empty()) throw DbError("Veritabanı dosyası belirtilmemiş (Data Source boş)");
    const bool inMemory = path_ == ":memory:";
    if (!inMemory) {
        const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
        std::error_code ec;
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
            throw DbError("Veritabanı klasörü bulunamadı: " + parent.string());
        if (!create && !std::filesystem::exists(path_, ec))
            throw DbError("POS veritabanı dosyası bulunamadı: " + path_);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (rc != SQLITE_OK) {
        const std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw DbError("Veritabanı açılamadı (" + path_ + "): " + reason);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyTimeout_ * 1000);
    sqlite3_progress_handler(raw, 1000, &SqliteBackend::OnProgress, this);
    db_ = std::move(db);
    try {
        // WAL lets the POS and the desk read while the other writes.
        if (!inMemory) Query("PRAGMA journal_mode=WAL", {});
        Execute("PRAGMA foreign_keys=ON", {});
        // A first read makes the write-ahead log exist; it keeps its identity while open.
        if (!inMemory) Query("SELECT COUNT(*) FROM sqlite_master", {});
    } catch (...) {
        DropStatements();
        db_.reset();
        throw;
    }
    if (!inMemory) {
        opened_ = IdentityOf(path_);
        openedWal_ = IdentityOf(path_ + "-wal");
    }
}

namespace {

// Whether the file under `path` starts as a database does. Read through a connection of the
// engine's own: a descriptor of this program's on the file, closed again, would drop every
// POSIX lock the process holds on it, and another program (the POS) closing its connection
// would then take the write-ahead log away from under the desk's. The engine keeps such a
// descriptor open until its other connections let go.
bool StartsAsDatabase(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{raw};
    if (rc != SQLITE_OK) return false;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(raw, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    char head[sizeof kMagic] = {};
    return file->pMethods->xRead(file, head, sizeof head, 0) == SQLITE_OK &&
           std::equal(head, head + sizeof head, kMagic);
}

}  // namespace

SqliteBackend::FileState SqliteBackend::Inspect() const {
    const auto now = IdentityOf(path_);
    if (!now) return FileState::Missing;
    if (!StartsAsDatabase(path_)) return FileState::NotSqlite;
    return now == opened_ ? FileState::Same : FileState::Other;
}

void SqliteBackend::Lose() {
    // The log belongs to the file that was open; written into what is under the name now it
    // would corrupt it.
    if (db_) sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
    lost_ = true;
}

std::optional<std::string> SqliteBackend::CheckStillThere() {
    if (!db_ && !lost_) throw DbError("Veritabanı bağlantısı açık değil");
    if (path_ == ":memory:") return std::nullopt;
    const FileState state = Inspect();
    if (state == FileState::Missing) {
        Lose();
        throw DbError("POS veritabanı dosyası bulunamadı: " + path_ +
                      " (silinmiş ya da taşınmış; siparişler kaydedilmiyor)");
    }
    if (state == FileState::NotSqlite) {
        Lose();
        throw DbError("POS veritabanı dosyası bir veritabanı değil: " + path_ +
                      " (siparişler kaydedilmiyor)");
    }
    if (state == FileState::Same && !lost_) return std::nullopt;

    // Another file under the name (a backup put back), or the same one made good again.
    Lose();
    // The old file's log left beside the new one would be replayed into it when opened.
    if (openedWal_ && IdentityOf(path_ + "-wal") == openedWal_) {
        std::error_code ec;
        std::filesystem::remove(path_ + "-wal", ec);
        std::filesystem::remove(path_ + "-shm", ec);
    }
    try {
        OpenFile(false);
        // The desk's own tables are what makes the file the POS's database; an empty or
        // foreign database must not become one by the desk creating them.
        const ResultSet own = Query(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'TBL_SIPARIS_PLATFORM_MAIN'",
            {});
        if (own.rows.at(0).at(0).AsInt() == 0)
            throw DbError("sipariş tablosu (TBL_SIPARIS_PLATFORM_MAIN) yok");
        CreateEmbeddedSchema(*this);
    } catch (const DbError& e) {
        Lose();
        throw DbError("POS veritabanı dosyası değişmiş ve kullanılamıyor: " + path_ + ": " + e.what() +
                      " (siparişler kaydedilmiyor)");
    }
    lost_ = false;
    return "POS veritabanı dosyası değişmiş, yeni dosya açıldı: " + path_;
}

void SqliteBackend::Close() {
    DropStatements();
    db_.reset();
    savepointDepth_ = 0;
    lost_ = false;
}

sqlite3* SqliteBackend::Handle() {
    if (!db_) throw DbError("Veritabanı bağlantısı açık değil");
    return db_.get();
}

void SqliteBackend::Fail(const std::string& what, int rc) {
    if ((rc & 0xff) == SQLITE_INTERRUPT && commandTimeout_ > 0)
        throw DbError(what + ": komut zaman aşımına uğradı (" + std::to_string(commandTimeout_) + " sn)");
    throw DbError(what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc)));
}

int SqliteBackend::OnProgress(void* self) {
    auto* me = static_cast<SqliteBackend*>(self);
    return me->deadlineArmed_ && std::chrono::steady_clock::now() > me->deadline_ ? 1 : 0;
}

std::int64_t SqliteBackend::Run(const std::string& sql, const std::vector<DbValue>& params, ResultSet* rows) {
    sqlite3* db = Handle();
    // Only the outermost statement sets the deadline; a procedure's inner statements share it.
    const bool armHere = !deadlineArmed_ && commandTimeout_ > 0;
    if (armHere) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(commandTimeout_);
        deadlineArmed_ = true;
    }
    struct Disarm {
        bool active;
        bool& flag;
        ~Disarm() {
            if (active) flag = false;
        }
    } disarm{armHere, deadlineArmed_};

    const sqlite3_int64 before = sqlite3_total_changes64(db);
    const char* tail = sql.c_str();
    const char* const end = tail + sql.size();
    std::size_t next = 0;
    bool filled = false;
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        StmtPtr owned;
        // A kept statement is reset after its run, whatever the outcome, so it holds no lock.
        struct Reset {
            sqlite3_stmt* stmt = nullptr;
            ~Reset() {
                if (stmt) {
                    sqlite3_reset(stmt);
                    sqlite3_clear_bindings(stmt);
                }
            }
        } reset;
        const bool whole = tail == sql.c_str();
        if (const auto kept = whole ? statements_.find(sql) : statements_.end(); kept != statements_.end()) {
            raw = kept->second.get();
            reset.stmt = raw;
            tail = end;
        } else {
            const char* newTail = nullptr;
            const int prc = sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), SQLITE_PREPARE_PERSISTENT,
                                               &raw, &newTail);
            owned.reset(raw);
            if (prc != SQLITE_OK) Fail("SQL hazırlanamadı", prc);
            tail = newTail;
            if (!raw) continue;  // only whitespace or a comment was left
            const bool single =
                whole && std::all_of(tail, end, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
            if (single) {
                if (statements_.size() >= kKeptStatements) statements_.clear();
                statements_.emplace(sql, std::move(owned));
                reset.stmt = raw;
            }
        }

        const int count = sqlite3_bind_parameter_count(raw);
        if (next + static_cast<std::size_t>(count) > params.size())
            throw DbError("SQL " + std::to_string(next + count) + " parametre bekliyor, " +
                          std::to_string(params.size()) + " verildi");
        for (int i = 1; i <= count; ++i) {
            const int brc = Bind(raw, i, params[next++]);
            if (brc != SQLITE_OK) Fail("Parametre bağlanamadı", brc);
        }

        const int columns = sqlite3_column_count(raw);
        const bool collect = rows && !filled && columns > 0;
        std::vector<Declared> declared;
        if (collect) {
            filled = true;
            rows->columns.clear();
            rows->rows.clear();
            for (int c = 0; c < columns; ++c) {
                rows->columns.emplace_back(sqlite3_column_name(raw, c));
                declared.push_back(DeclaredKind(sqlite3_column_decltype(raw, c)));
            }
        }
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            if (!collect) continue;
            std::vector<DbValue> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(ReadColumn(raw, c, declared[static_cast<std::size_t>(c)]));
            rows->rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) Fail("SQL çalıştırılamadı", rc);
    }
    if (next != params.size())
        throw DbError("SQL " + std::to_string(next) + " parametre bekliyor, " +
                      std::to_string(params.size()) + " verildi");
    return static_cast<std::int64_t>(sqlite3_total_changes64(db) - before);
}

ResultSet SqliteBackend::Query(const std::string& sql, const std::vector<DbValue>& params) {
    ResultSet rs;
    Run(sql, params, &rs);
    return rs;
}

std::int64_t SqliteBackend::Execute(const std::string& sql, const std::vector<DbValue>& params) {
    return Run(sql, params, nullptr);
}

bool SqliteBackend::InTransaction() const {
    return db_ && sqlite3_get_autocommit(db_.get()) == 0;
}

void SqliteBackend::BeginTransaction() {
    if (InTransaction()) throw DbError("Zaten açık bir veritabanı işlemi (transaction) var");
    // IMMEDIATE takes the write lock now, so a busy database fails here and not halfway through.
    Execute("BEGIN IMMEDIATE", {});
}

void SqliteBackend::Commit() {
    if (!InTransaction()) throw DbError("Onaylanacak açık bir veritabanı işlemi (transaction) yok");
    // Rows committed into a file no longer under its name reach nobody; the caller keeps them.
    if (path_ != ":memory:" && Inspect() != FileState::Same) {
        Rollback();
        throw DbError("POS veritabanı dosyası değişmiş; kayıt geri alındı: " + path_);
    }
    Execute("COMMIT", {});
}

void SqliteBackend::Rollback() {
    // SQLite may already have rolled back by itself after some errors.
    if (!InTransaction()) return;
    Execute("ROLLBACK", {});
}

std::string SqliteBackend::JournalMode() {
    return Query("PRAGMA journal_mode", {}).rows.at(0).at(0).AsString();
}

std::vector<ProcParameter> SqliteBackend::ProcedureParameters(const std::string& procName) {
    const EmbeddedProcedure* proc = FindEmbeddedProcedure(procName);
    if (!proc) throw DbError("Prosedür bulunamadı: " + procName);
    std::vector<ProcParameter> out;
    out.push_back({"@RETURN_VALUE", DbType::Integer, ParamDirection::ReturnValue, {}, false});
    for (const ProcParameter& p : proc->parameters) out.push_back({p.name, p.type, p.direction, {}, false});
    return out;
}

ProcResult SqliteBackend::CallProcedure(const std::string& procName,
                                        const std::vector<ProcParameter>& params) {
    Handle();
    const EmbeddedProcedure* proc = FindEmbeddedProcedure(procName);
    if (!proc) throw DbError("Prosedür bulunamadı: " + procName);
    std::vector<ProcParameter> args = proc->parameters;
    for (ProcParameter& a : args) a.assigned = false;
    for (const ProcParameter& p : params) {
        if (!p.assigned || p.direction == ParamDirection::ReturnValue) continue;
        auto it = std::find_if(args.begin(), args.end(),
                               [&](const ProcParameter& a) { return EqualsIgnoreCase(a.name, p.name); });
        if (it == args.end())
            throw DbError("Prosedür " + procName + " bu parametreyi tanımlamıyor: " + p.name);
        it->value = p.value;
        it->assigned = true;
    }

    // A savepoint makes each call all-or-nothing, inside or outside the caller's transaction.
    const std::string savepoint = "od_proc_" + std::to_string(++savepointDepth_);
    ProcResult result;
    try {
        Execute("SAVEPOINT " + savepoint, {});
    } catch (...) {
        --savepointDepth_;
        throw;
    }
    try {
        result = proc->run(*this, ProcArgs(std::move(args)));
    } catch (...) {
        try {
            Execute("ROLLBACK TO " + savepoint, {});
            Execute("RELEASE " + savepoint, {});
        } catch (...) {
        }
        --savepointDepth_;
        throw;
    }
    --savepointDepth_;
    Execute("RELEASE " + savepoint, {});
    return result;
}

}  // namespace od
