#pragma once
// The window tests' demo folder and simulator, with what the matching and settings windows
// borrow: their work runs on an action worker over its own connection to the same database.
#include <QAbstractItemModel>
#include <QTableView>
#include <atomic>

#include "GuiFixture.h"
#include "ProcedureSpy.h"
#include "desk/DeskWorker.h"
#include "matching/MatchingServices.h"
#include "matching/TfrmUrunEslestirme.h"
#include "os/Fakes.h"

namespace od::testing {

// A worker's resources like the program's, over a connection whose procedures a test watches.
class SpiedWorkerResources final : public WorkerResources {
public:
    SpiedWorkerResources(const SettingsStore& settings, const IClock& clock, const fs::path& database,
                         std::shared_ptr<ProcedureSpy> spy)
        : connection_(SpiedConnection(database.string(), std::move(spy))),
          transport_(HttpTransportOptions::WithTimeout(std::chrono::seconds(10))),
          clients_(TClientContext{settings, connection_.get(), clock, transport_, settings.ProgramFolder()}),
          services_{settings, *connection_, clients_} {}
    WorkerServices& Services() override { return services_; }

private:
    std::unique_ptr<TConnection> connection_;
    SystemHttpTransport transport_;
    PlatformClientFactory clients_;
    WorkerServices services_;
};

class MatchingWindowFixture : public GuiFixture {
protected:
    MatchingServices Services() {
        return MatchingServices{settings_,
                                conn_,
                                clock_,
                                dialogs_,
                                printers_,
                                [] {
                                    return std::make_unique<SystemHttpTransport>(
                                        HttpTransportOptions::WithTimeout(std::chrono::seconds(10)));
                                },
                                Worker()};
    }
    // The desk's action worker as the program makes it, on a thread of its own; with spy_ set
    // before its first job, over a connection the spy watches.
    IDeskWorker& Worker() {
        if (!worker_)
            worker_ = std::make_unique<ThreadWorker>(
                [this]() -> std::unique_ptr<WorkerResources> {
                    ++workerConnections_;
                    if (spy_)
                        return std::make_unique<SpiedWorkerResources>(settings_, clock_, dir_ / "pos.db",
                                                                      spy_);
                    return MakeDeskWorkerResources({settings_, clock_, log_, abort_});
                },
                [](std::function<void()> f) {
                    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f),
                                              Qt::QueuedConnection);
                },
                abort_);
        return *worker_;
    }
    void TearDown() override {
        worker_.reset();  // its connection closes before the folder goes
        GuiFixture::TearDown();
    }

    std::unique_ptr<TfrmUrunEslestirme> Open(const MatchingProfile& profile) {
        auto w = std::make_unique<TfrmUrunEslestirme>(profile, Services());
        w->show();
        WaitIdle(*w);
        return w;
    }
    static void WaitIdle(const TfrmUrunEslestirme& w) { QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 15000); }

    static QTableView* Grid(QWidget& w, const char* name) { return w.findChild<QTableView*>(name); }
    static int ColumnNamed(QTableView* grid, const QString& name) {
        const QAbstractItemModel* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == name) return c;
        ADD_FAILURE() << "no column " << name.toStdString();
        return -1;
    }
    // Row (as shown) whose column holds text; -1 when none.
    static int RowWhere(QTableView* grid, const QString& column, const QString& text) {
        const int c = ColumnNamed(grid, column);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, c).data().toString() == text) return r;
        return -1;
    }
    static QString Cell(QTableView* grid, int row, const QString& column) {
        return grid->model()->index(row, ColumnNamed(grid, column)).data().toString();
    }
    std::int64_t Count(const std::string& sql, const std::vector<DbValue>& params = {}) {
        return conn_.Query(sql, params).rows.at(0).at(0).AsInt();
    }

    FakePrinters printers_{{"Mutfak Yazıcısı", "Kasa Yazıcısı"}};
    std::shared_ptr<ProcedureSpy> spy_;
    std::atomic<int> workerConnections_{0};  // made by the action worker, which keeps each until it ends
    std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ThreadWorker> worker_;
};

}  // namespace od::testing
