#pragma once
// The embedded POS database: the POS's tables and stored procedures,
// implemented in C++ over SQLite, under their exact names and parameters.
// The SQLite backend looks procedures up here; each runs inside the caller's
// transaction, if one is open.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pos/Database.h"

namespace od {

// Arguments as the procedure sees them: every declared parameter, the ones the caller did
// not pass holding the declared default.
class ProcArgs {
public:
    explicit ProcArgs(std::vector<ProcParameter> params) : params_(std::move(params)) {}
    // Throws DbError for a name the procedure does not declare.
    const DbValue& Get(std::string_view name) const;
    bool Passed(std::string_view name) const;  // set by the caller (not a default)
    const std::vector<ProcParameter>& All() const { return params_; }

private:
    std::vector<ProcParameter> params_;
};

struct EmbeddedProcedure {
    std::string name;  // without the ";1" suffix, upper case
    // Declared parameters without @RETURN_VALUE; `value` holds the default (null = NULL default),
    // `assigned` is ignored.
    std::vector<ProcParameter> parameters;
    // db is the SQLite backend the procedure runs on (Query/Execute with '?' parameters).
    std::function<ProcResult(IDbBackend& db, const ProcArgs& args)> run;
};

// Case-insensitive; a ";N" suffix is ignored. Null when no such procedure exists.
const EmbeddedProcedure* FindEmbeddedProcedure(std::string_view name);
const std::vector<EmbeddedProcedure>& EmbeddedProcedures();

// Creates the POS tables (idempotent) on an open embedded database.
void CreateEmbeddedSchema(IDbBackend& db);

}  // namespace od
