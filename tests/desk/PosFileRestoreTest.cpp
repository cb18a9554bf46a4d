// The POS database file replaced under a running desk, as a restaurant's IT restores a backup:
// every order accepted afterwards is stored in the file under the name, the one the POS reads;
// while that file is not the POS's database nothing is accepted.
#include <gmock/gmock.h>

#include "desk/DeskWorker.h"
#include "pos/SqliteBackend.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimPlatform;
using ::testing::HasSubstr;

// What is done to pos.db.
enum class Swap {
    DeleteAndCopyBack,   // the backup copied in after the file was deleted
    RenameOver,          // the backup renamed over the file
    GarbageWritten,      // other bytes written into the file itself
    GarbageRenamedOver,  // a file of other bytes renamed over it
    ForeignRenamedOver,  // a database without the POS's tables renamed over it
};

class PosFileRestore : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        OnlyPlatform(kPlatformTrendyolYemek);
    }

    fs::path Db() const { return dir_ / "pos.db"; }

    // A consistent copy of the live database, write-ahead log included.
    fs::path Backup() {
        const fs::path backup = dir_ / "backup.db";
        conn_.Execute("VACUUM INTO '" + backup.string() + "'");
        return backup;
    }

    void Apply(Swap swap, const fs::path& backup) {
        const fs::path staged = dir_ / "staged.db";
        switch (swap) {
            case Swap::DeleteAndCopyBack:
                fs::remove(Db());  // the old file's -wal and -shm stay, as a file manager leaves them
                fs::copy_file(backup, Db());
                return;
            case Swap::RenameOver:
                fs::copy_file(backup, staged);
                fs::rename(staged, Db());
                return;
            case Swap::GarbageWritten:
                std::ofstream(Db(), std::ios::binary | std::ios::in) << std::string(8192, 'x');
                return;
            case Swap::GarbageRenamedOver:
                std::ofstream(staged, std::ios::binary) << std::string(8192, 'x');
                fs::rename(staged, Db());
                return;
            case Swap::ForeignRenamedOver: {
                TConnection other;
                other.AttachBackend(std::make_unique<SqliteBackend>(staged.string()));
                other.Open();
                other.Execute("CREATE TABLE NOTES (TEXT VARCHAR(20))");
                other.Close();
                fs::rename(staged, Db());
                return;
            }
        }
    }

    // Rows of these orders in the file under the name, read as the POS reads it.
    static int StoredIn(const fs::path& file, const std::vector<std::string>& ids) {
        TConnection pos;
        pos.AttachBackend(std::make_unique<SqliteBackend>(file.string(), 8, false));
        pos.Open();
        int n = 0;
        for (const auto& id : ids)
            n += static_cast<int>(
                pos.Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = ?",
                          {DbValue::Text(id)})
                    .Value(0, "N")
                    .AsInt());
        return n;
    }

    std::vector<std::string> NewOrders(int count) {
        clock_.Advance(std::chrono::minutes(1));
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back(sim_.GenerateOrder(SimPlatform::TrendyolYemek));
        return ids;
    }
};

struct RestoreCase {
    const char* name;
    Swap swap;
    bool duringStore;  // the file is replaced after the first order's acceptance, before its rows
};

class RestoreUnderTheDesk : public PosFileRestore, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreUnderTheDesk, EveryOrderAcceptedAfterwardsIsInTheRestoredFile) {
    const RestoreCase& c = GetParam();
    const std::vector<std::string> before = NewOrders(2);
    Tick();
    ASSERT_EQ(CountRows(), 2);
    const fs::path backup = Backup();

    const std::vector<std::string> after = NewOrders(3);
    bool swapped = false;
    if (c.duringStore) {
        desk_->SameThreadTick().savePoint = [&](SavePoint point) {
            if (point != SavePoint::AfterAcceptance || swapped) return;
            Apply(c.swap, backup);
            swapped = true;
        };
    } else {
        Apply(c.swap, backup);
        swapped = true;
    }
    logLines_.clear();
    Tick();
    Tick();  // an order kept back by a refused store is stored from the journal now
    ASSERT_TRUE(swapped);

    EXPECT_EQ(StoredIn(Db(), before), 2) << ::testing::PrintToString(logLines_);
    EXPECT_EQ(StoredIn(Db(), after), 3) << ::testing::PrintToString(logLines_);
    for (const auto& id : after) EXPECT_EQ(sim_.TrendyolStatus(id), "Picking") << id;
    std::size_t reopened = 0;
    for (const auto& line : logLines_)
        if (line.find("yeni dosya açıldı") != std::string::npos) ++reopened;
    EXPECT_EQ(reopened, 1u) << ::testing::PrintToString(logLines_);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, RestoreUnderTheDesk,
    ::testing::Values(RestoreCase{"DeleteAndCopyBackBetweenTicks", Swap::DeleteAndCopyBack, false},
                      RestoreCase{"RenameOverBetweenTicks", Swap::RenameOver, false},
                      RestoreCase{"DeleteAndCopyBackDuringAStore", Swap::DeleteAndCopyBack, true},
                      RestoreCase{"RenameOverDuringAStore", Swap::RenameOver, true}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// The staff's actions run on a connection of their own: after a restore it writes into the
// file under the name too, and says so once.
TEST_F(PosFileRestore, AStaffActionAfterARestoreWritesIntoTheRestoredFile) {
    const std::vector<std::string> ids = NewOrders(1);
    Tick();
    const auto actions = MakeDeskWorkerResources(DeskWorkerSetup{settings_, clock_, log_, nullptr});
    actions->Services();
    const fs::path backup = Backup();
    Apply(Swap::DeleteAndCopyBack, backup);
    logLines_.clear();

    actions->Services().connection.Execute(
        "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 5 WHERE ORDERID = ?", {DbValue::Text(ids[0])});
    TConnection pos;
    pos.AttachBackend(std::make_unique<SqliteBackend>(Db().string(), 8, false));
    pos.Open();
    EXPECT_EQ(pos.Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = ?",
                        {DbValue::Text(ids[0])})
                  .Value(0, "ORDERSTATE")
                  .AsInt(),
              5);
    EXPECT_TRUE(LogHas("yeni dosya açıldı")) << ::testing::PrintToString(logLines_);
}

struct BadFileCase {
    const char* name;
    Swap swap;
    const char* error;
};

class NotThePosDatabase : public PosFileRestore, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(NotThePosDatabase, NothingIsAcceptedUntilAGoodFileIsBack) {
    const BadFileCase& c = GetParam();
    const std::vector<std::string> before = NewOrders(1);
    Tick();
    const fs::path backup = Backup();

    Apply(c.swap, backup);
    const std::vector<std::string> waiting = NewOrders(2);
    sim_.ClearRequests();
    for (int tick = 0; tick < 2; ++tick) {
        logLines_.clear();
        Tick();
        EXPECT_TRUE(LogHas(c.error)) << ::testing::PrintToString(logLines_);
    }
    EXPECT_EQ(sim_.RequestCount(), 0u);  // no platform asked, nothing accepted
    for (const auto& id : waiting) EXPECT_EQ(sim_.TrendyolStatus(id), "Created") << id;

    fs::copy_file(backup, dir_ / "staged.db");
    fs::rename(dir_ / "staged.db", Db());
    logLines_.clear();
    Tick();
    EXPECT_TRUE(LogHas("yeni dosya açıldı")) << ::testing::PrintToString(logLines_);
    EXPECT_EQ(StoredIn(Db(), before), 1);
    EXPECT_EQ(StoredIn(Db(), waiting), 2) << ::testing::PrintToString(logLines_);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotThePosDatabase,
    ::testing::Values(BadFileCase{"GarbageWritten", Swap::GarbageWritten, "bir veritabanı değil"},
                      BadFileCase{"GarbageRenamedOver", Swap::GarbageRenamedOver, "bir veritabanı değil"},
                      BadFileCase{"ForeignDatabase", Swap::ForeignRenamedOver, "sipariş tablosu"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace od::testing
