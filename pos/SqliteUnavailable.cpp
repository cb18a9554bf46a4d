// The embedded POS database in a build without SQLite (the Windows cross-build): opening it
// fails with a reason, so a program folder set up for it says why instead of misbehaving.
#include "pos/SqliteBackend.h"

namespace od {
namespace {

[[noreturn]] void Unavailable() {
    throw DbError("Gömülü POS veritabanı (SQLite) bu derlemede yok; SQL Server bağlantısı gerekli");
}

}  // namespace

void SqliteBackend::DbCloser::operator()(sqlite3*) const {}
void SqliteBackend::StmtFinalizer::operator()(sqlite3_stmt*) const {}

SqliteBackend::SqliteBackend(std::string path, int busyTimeoutSeconds, bool createMissing)
    : path_(std::move(path)), busyTimeout_(busyTimeoutSeconds), createMissing_(createMissing) {}
SqliteBackend::~SqliteBackend() = default;

void SqliteBackend::Open() {
    Unavailable();
}
void SqliteBackend::Close() {}
std::optional<std::string> SqliteBackend::CheckStillThere() {
    Unavailable();
}
void SqliteBackend::BeginTransaction() {
    Unavailable();
}
void SqliteBackend::Commit() {
    Unavailable();
}
void SqliteBackend::Rollback() {
    Unavailable();
}
bool SqliteBackend::InTransaction() const {
    return false;
}
ResultSet SqliteBackend::Query(const std::string&, const std::vector<DbValue>&) {
    Unavailable();
}
std::int64_t SqliteBackend::Execute(const std::string&, const std::vector<DbValue>&) {
    Unavailable();
}
std::vector<ProcParameter> SqliteBackend::ProcedureParameters(const std::string&) {
    Unavailable();
}
ProcResult SqliteBackend::CallProcedure(const std::string&, const std::vector<ProcParameter>&) {
    Unavailable();
}
std::string SqliteBackend::JournalMode() {
    Unavailable();
}

}  // namespace od
