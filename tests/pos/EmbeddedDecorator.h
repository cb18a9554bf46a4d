#pragma once
// Backends a test can wrap: every call goes on unchanged, and a test's subclass overrides the
// calls it fails or watches.
#include <string>
#include <vector>

#include "pos/Database.h"
#include "pos/SqliteBackend.h"

namespace od::testing {

// Passes every call to `target`, which outlives it.
class ForwardingBackend : public IDbBackend {
public:
    explicit ForwardingBackend(IDbBackend& target) : target_(target) {}
    void Open() override { target_.Open(); }
    void Close() override { target_.Close(); }
    bool IsOpen() const override { return target_.IsOpen(); }
    std::optional<std::string> CheckStillThere() override { return target_.CheckStillThere(); }
    void SetCommandTimeout(int s) override { target_.SetCommandTimeout(s); }
    void BeginTransaction() override { target_.BeginTransaction(); }
    void Commit() override { target_.Commit(); }
    void Rollback() override { target_.Rollback(); }
    bool InTransaction() const override { return target_.InTransaction(); }
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& p) override {
        return target_.Query(sql, p);
    }
    std::int64_t Execute(const std::string& sql, const std::vector<DbValue>& p) override {
        return target_.Execute(sql, p);
    }
    std::vector<ProcParameter> ProcedureParameters(const std::string& n) override {
        return target_.ProcedureParameters(n);
    }
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        return target_.CallProcedure(n, p);
    }

private:
    IDbBackend& target_;
};

// The embedded POS database's SQLite file behind such a backend.
class EmbeddedDecorator : public ForwardingBackend {
public:
    // The base keeps only a reference to inner_, used once inner_ is built.
    explicit EmbeddedDecorator(std::string path)
        : ForwardingBackend(inner_), inner_(std::move(path), 8, false) {}

protected:
    SqliteBackend inner_;
};

}  // namespace od::testing
