#pragma once
// The embedded POS database behind a backend a test can wrap: every call goes to the SQLite
// file unchanged, and a test's subclass overrides the calls it fails or watches.
#include <string>
#include <vector>

#include "pos/Database.h"
#include "pos/SqliteBackend.h"

namespace od::testing {

class EmbeddedDecorator : public IDbBackend {
public:
    explicit EmbeddedDecorator(std::string path) : inner_(std::move(path), 8, false) {}
    void Open() override { inner_.Open(); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::optional<std::string> CheckStillThere() override { return inner_.CheckStillThere(); }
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
        return inner_.ProcedureParameters(n);
    }
    ProcResult CallProcedure(const std::string& n, const std::vector<ProcParameter>& p) override {
        return inner_.CallProcedure(n, p);
    }

protected:
    SqliteBackend inner_;
};

}  // namespace od::testing
