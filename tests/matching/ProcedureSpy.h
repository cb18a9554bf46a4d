#pragma once
// The embedded POS database behind a connection that notes every procedure run on it and
// fails the procedures a test names, as a POS database without them would.
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pos/Database.h"
#include "pos/SqliteBackend.h"

namespace od::testing {

// Shared by the test and the backend its connection owns, which may be used on a worker's thread.
class ProcedureSpy {
public:
    void Fail(const std::string& procedure) {
        std::lock_guard lock(mutex_);
        failing_.insert(Plain(procedure));
    }
    bool Ran(const std::string& procedure) const {
        std::lock_guard lock(mutex_);
        return std::find(ran_.begin(), ran_.end(), Plain(procedure)) != ran_.end();
    }
    // Before a procedure is asked for its parameters or run: throws for a failing one.
    void Enter(const std::string& procedure, bool running) {
        std::lock_guard lock(mutex_);
        if (failing_.count(Plain(procedure)))
            throw DbError("Could not find stored procedure '" + procedure + "'");
        if (running) ran_.push_back(Plain(procedure));
    }

private:
    // "SP_X;1" and "SP_X" are the same procedure.
    static std::string Plain(const std::string& name) { return name.substr(0, name.find(';')); }

    mutable std::mutex mutex_;
    std::set<std::string> failing_;
    std::vector<std::string> ran_;
};

class SpyBackend final : public IDbBackend {
public:
    SpyBackend(std::string path, std::shared_ptr<ProcedureSpy> spy)
        : inner_(std::move(path), 8, false), spy_(std::move(spy)) {}
    void Open() override { inner_.Open(); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    void CheckStillThere() override { inner_.CheckStillThere(); }
    void SetCommandTimeout(int s) override { inner_.SetCommandTimeout(s); }
    void BeginTransaction() override { inner_.BeginTransaction(); }
    void Commit() override { inner_.Commit(); }
    void Rollback() override { inner_.Rollback(); }
    bool InTransaction() const override { return inner_.InTransaction(); }
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& p) override {
        return inner_.Query(sql, p);
    }
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& p) override {
        return inner_.Execute(sql, p);
    }
    std::vector<ProcParameter> ProcedureParameters(const std::string& n) override {
        spy_->Enter(n, false);
        return inner_.ProcedureParameters(n);
    }
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        spy_->Enter(n, true);
        return inner_.CallProcedure(n, p);
    }

private:
    SqliteBackend inner_;
    std::shared_ptr<ProcedureSpy> spy_;
};

// An open connection to the database file through a SpyBackend.
inline std::unique_ptr<TConnection> SpiedConnection(const std::string& path,
                                                    std::shared_ptr<ProcedureSpy> spy) {
    auto c = std::make_unique<TConnection>();
    c->AttachBackend(std::make_unique<SpyBackend>(path, std::move(spy)));
    c->Open();
    return c;
}

}  // namespace od::testing
