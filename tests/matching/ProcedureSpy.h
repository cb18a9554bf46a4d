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
#include "tests/pos/EmbeddedDecorator.h"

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

class SpyBackend final : public EmbeddedDecorator {
public:
    SpyBackend(std::string path, std::shared_ptr<ProcedureSpy> spy)
        : EmbeddedDecorator(std::move(path)), spy_(std::move(spy)) {}
    std::vector<ProcParameter> ProcedureParameters(const std::string& n) override {
        spy_->Enter(n, false);
        return inner_.ProcedureParameters(n);
    }
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        spy_->Enter(n, true);
        return inner_.CallProcedure(n, p);
    }

private:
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
