/*
 * Tests SaveOrders, which takes orders fetched by a Getir Yemek client from the simulator and
 * stores them in the database tables. It checks the rows written for each order, line and option,
 * and how repeated or duplicated orders are skipped. It also checks when the ISSIPARIS flag for
 * the POS is set or rewritten, and that an order accepted before a failed write stays in the
 * OrderJournal until RecoverJournal stores it. It confirms the automatic print hook runs only
 * after the commit. BoardFixture supplies the connection, settings, simulator, clock and folder.
 */
#include <gmock/gmock.h>

#include "integration/OrderJournal.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

using sim::SimPlatform;
using ::testing::HasSubstr;

// SaveOrders on a Getir Yemek client that has just fetched from the simulator.
class SaveOrdersTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        client_ = factory_->GetirYemek(false);
    }

    // The result is kept in fetched_, so the returned reference stays valid until the next Fetch.
    const OwnedList<TOrder>& Fetch() {
        fetched_ = client_->GetOrders();
        EXPECT_TRUE(fetched_ && fetched_->ErrorMessage.empty());
        return fetched_->Results();
    }

    std::int64_t Count(const char* table) {
        return conn_.Query(std::string("SELECT COUNT(*) AS N FROM ") + table).Value(0, "N").AsInt();
    }

    std::unique_ptr<TSiparisEntegrasyon> client_;
    ResultPtr<TOrder> fetched_;
};

TEST_F(SaveOrdersTest, WritesHeaderLinesAndOptionsOfEachOrder) {
    sim_.GenerateOrder(SimPlatform::GetirYemek);
    const auto& orders = Fetch();
    ASSERT_EQ(orders.size(), 1u);
    const TOrder& order = *orders[0];
    // The branch id is set after fetching, and the save stores it in SUBEID.
    client_->SubeId = "2";

    const auto saved = SaveOrders(*client_, orders);
    ASSERT_EQ(saved->ErrorMessage, "");
    // A successful save reports an empty error and returns no results.
    EXPECT_TRUE(saved->Results().empty());
    EXPECT_FALSE(conn_.InTransaction());

    const ResultSet row = OrderRow(kPlatformGetirYemek, order.Id);
    ASSERT_EQ(row.RowCount(), 1u);
    EXPECT_EQ(row.Value(0, "CUSTOMERNAME").AsString(), order.CustomerName);
    EXPECT_EQ(row.Value(0, "ORDERTOTAL").AsCurrency(), order.OrderTotal);
    EXPECT_EQ(row.Value(0, "CONFIRMATIONID").AsString(), order.ConfirmationId);
    EXPECT_EQ(row.Value(0, "SUBEID").AsInt(), 2);
    EXPECT_EQ(row.Value(0, "KURYEADI").AsString(), "");

    std::size_t options = 0;
    for (const auto& line : order.ProductList) options += line->OptionList.size();
    // There is one detail row per product line, and one option row for each option across all
    // lines.
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), static_cast<std::int64_t>(order.ProductList.size()));
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_OPTION"), static_cast<std::int64_t>(options));
    // Setting ISSIPARIS to "1" is the signal to the POS that new orders are stored.
    EXPECT_EQ(settings_.Read("SERVINEK", "ISSIPARIS"), "1");
}

TEST_F(SaveOrdersTest, AnEmptyBatchTouchesNothing) {
    const OwnedList<TOrder> none;
    const auto saved = SaveOrders(*client_, none);
    EXPECT_EQ(saved->ErrorMessage, "");
    // An empty batch sends no request to the simulator and leaves the POS flag unset.
    EXPECT_EQ(sim_.RequestCount(), 0u);
    EXPECT_EQ(settings_.Read("SERVINEK", "ISSIPARIS"), "");
}

TEST_F(SaveOrdersTest, AnOrderStoredBeforeIsSkippedButStillSignalsThePos) {
    sim_.GenerateOrder(SimPlatform::GetirYemek);
    const auto& orders = Fetch();
    ASSERT_EQ(SaveOrders(*client_, orders)->ErrorMessage, "");
    // The flag is cleared and requests are forgotten, so the second save's effects can be seen on
    // their own.
    settings_.Write("SERVINEK", "ISSIPARIS", "");
    sim_.ClearRequests();

    EXPECT_EQ(SaveOrders(*client_, orders)->ErrorMessage, "");
    // Already-stored orders are not accepted again, and no second row appears, yet the flag is set
    // anyway.
    EXPECT_EQ(sim_.RequestCount(), 0u);
    EXPECT_EQ(CountRows(), 1);
    EXPECT_FALSE(conn_.InTransaction());
    EXPECT_EQ(settings_.Read("SERVINEK", "ISSIPARIS"), "1");
}

// Pages that overlap while orders come in can list an order twice in one reply.
TEST_F(SaveOrdersTest, AnOrderListedTwiceInOneReplyIsStoredOnce) {
    const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
    OwnedList<TOrder> twice;
    for (int i = 0; i < 2; ++i) {
        auto fetched = client_->GetOrders();
        ASSERT_TRUE(fetched && fetched->Results().size() == 1u);
        // Moving the order out of each fetched result puts the same order id in the batch twice.
        twice.push_back(std::move(fetched->Results()[0]));
    }
    const auto lines = static_cast<std::int64_t>(twice[0]->ProductList.size());
    sim_.ClearRequests();
    EXPECT_EQ(SaveOrders(*client_, twice)->ErrorMessage, "");
    EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u);
    EXPECT_EQ(CountRows(), 1);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), lines);
    // The duplicate must cause neither a second acceptance request nor a journal entry.
    EXPECT_EQ(sim_.RequestCount(), 1u) << "accepted once";
    EXPECT_TRUE(OrderJournal(dir_).Entries().empty());
}

// The settings file is replaced by a rename on every write, so a second name for the file as
// it was tells whether a batch rewrote it. A flag the POS has not cleared yet is left alone;
// one it cleared is set again.
TEST_F(SaveOrdersTest, ABatchRewritesTheSettingsFileOnlyWhenThePosSignalChanges) {
    struct Case {
        const char* before;
        bool rewritten;
    } cases[] = {{"", true}, {"0", true}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ISSIPARIS before: \"") + c.before + "\"");
        for (int i = 0; i < 3; ++i) sim_.GenerateOrder(SimPlatform::GetirYemek);
        const auto& orders = Fetch();
        settings_.Write("SERVINEK", "ISSIPARIS", c.before);
        const std::filesystem::path file = settings_.SettingsFile();
        const std::filesystem::path before = dir_ / "Servinek.ini.before";
        std::filesystem::remove(before);
        // The hard link keeps the old file's identity. A rename-based rewrite gives the settings
        // path a new file, so the paths stop being equivalent.
        std::filesystem::create_hard_link(file, before);

        ASSERT_EQ(SaveOrders(*client_, orders)->ErrorMessage, "");
        EXPECT_EQ(settings_.Read("SERVINEK", "ISSIPARIS"), "1");
        EXPECT_EQ(!std::filesystem::equivalent(file, before), c.rewritten);
    }
}

TEST_F(SaveOrdersTest, OrdersWithoutLinesAndLinesWithoutOptions) {
    FakeClock clock;
    OwnedList<TOrder> orders;
    // Hand-built orders: one with no lines and one with a single line that has no options. An
    // empty line list still yields a main row, as the count of 2 shows.
    auto& bare = *orders.emplace_back(std::make_unique<TOrder>(clock));
    bare.PlatformType = kPlatformGetirYemek;
    bare.Id = "bare-1";
    bare.orderStatus = 900;  // acknowledged, not verified
    auto& plain = *orders.emplace_back(std::make_unique<TOrder>(clock));
    plain.PlatformType = kPlatformGetirYemek;
    plain.Id = "plain-1";
    plain.orderStatus = 900;
    auto& line = plain.AddProduct();
    line.Name = "Ayran";
    line.Quantity = 2.5;
    // Quantity 2.5 and price 17.5 are read back exactly, so fractional quantities and currency
    // survive the write.
    line.Price = *Currency::Parse("17.5");

    settings_.Write("SERVINEK", "NOACCEPT", "1");
    ASSERT_EQ(SaveOrders(*client_, orders)->ErrorMessage, "");
    EXPECT_EQ(CountRows(), 2);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 1);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_OPTION"), 0);
    const ResultSet stored = conn_.Query("SELECT QUANTITY, PRICE FROM TBL_SIPARIS_PLATFORM_DETAY");
    EXPECT_DOUBLE_EQ(stored.Value(0, "QUANTITY").AsFloat(), 2.5);
    EXPECT_EQ(stored.Value(0, "PRICE").AsCurrency(), *Currency::Parse("17.5"));
}

// The write comes after the acceptance: a failing write leaves no rows, and the accepted
// order waits in the journal until a later recovery stores it, once.
TEST_F(SaveOrdersTest, AFailingWriteLeavesNoRowsAndKeepsTheAcceptedOrderForLater) {
    struct Case {
        const char* table;
        const char* message;
    } cases[] = {
        {"TBL_SIPARIS_PLATFORM_MAIN", "Sipariş Bilgileri Veritabanına Yazılamadı. Hata : "},
        {"TBL_SIPARIS_PLATFORM_DETAY", "Zelvani Sipariş Ürün Bilgileri Veritabanına Yazılamadı. Hata : "},
        {"TBL_SIPARIS_PLATFORM_OPTION", "Zelvani Sipariş Option Bilgileri Veritabanına Yazılamadı. Hata : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        clock_.Advance(std::chrono::minutes(1));
        const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
        const auto& fetched = Fetch();
        OwnedList<TOrder> orders;
        // Orders left over from earlier cases are still in the simulator, so only the one
        // generated in this case is kept.
        for (const auto& o : fetched)
            if (o->Id == id) orders.push_back(std::make_unique<TOrder>(std::move(*o)));
        ASSERT_EQ(orders.size(), 1u);
        // At least one line and one option are ensured, so an insert into each of the three tables
        // is attempted and the trigger fires whichever table it is on.
        if (orders[0]->ProductList.empty()) orders[0]->AddProduct().Name = "Ayran";
        if (orders[0]->ProductList[0]->OptionList.empty())
            orders[0]->ProductList[0]->AddOption().Name = "Acılı";

        // The trigger aborts any insert into the chosen table with the text "disk dolu", which
        // must appear in the returned error.
        conn_.Execute(std::string("CREATE TRIGGER FAIL_WRITE BEFORE INSERT ON ") + c.table +
                      " BEGIN SELECT RAISE(ABORT, 'disk dolu'); END");
        const auto saved = SaveOrders(*client_, orders);
        EXPECT_THAT(saved->ErrorMessage, HasSubstr(c.message));
        EXPECT_THAT(saved->ErrorMessage, HasSubstr("disk dolu"));
        EXPECT_FALSE(conn_.InTransaction());
        // Even a failure on the detail or option table leaves no main row. The whole order's write
        // is undone.
        EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 0u);
        EXPECT_TRUE(sim_.GetirReceived(id));  // the platform has it as accepted
        EXPECT_TRUE(OrderJournal(dir_).Has(kPlatformGetirYemek, id));

        // Still failing: it stays; once the disk has room: stored once, the entry gone.
        EXPECT_EQ(RecoverJournal(conn_, settings_, dir_, {}).stored, 0);
        conn_.Execute("DROP TRIGGER FAIL_WRITE");
        EXPECT_EQ(RecoverJournal(conn_, settings_, dir_, {}).stored, 1);
        EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u);
        EXPECT_FALSE(OrderJournal(dir_).Has(kPlatformGetirYemek, id));
        EXPECT_EQ(RecoverJournal(conn_, settings_, dir_, {}).stored, 0);
        EXPECT_EQ(OrderRow(kPlatformGetirYemek, id).RowCount(), 1u);
    }
}

TEST_F(SaveOrdersTest, AutomaticPrintingFollowsThePlatformsSettingAfterTheCommit) {
    struct Case {
        const char* print;
        const char* noAccept;
        bool printed;
    } cases[] = {{"1", "0", true}, {"0", "0", false}, {"", "0", false}, {"1", "1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("PRINT=") + c.print + " NOACCEPT=" + c.noAccept);
        settings_.Write("GETIRYEMEK", "PRINT", c.print);
        settings_.Write("SERVINEK", "NOACCEPT", c.noAccept);
        clock_.Advance(std::chrono::minutes(1));
        const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
        std::vector<std::pair<int, std::string>> calls;
        bool sawOwnRow = false;
        const AutoPrintHook hook = [&](int rowId, const std::string& orderId) {
            calls.emplace_back(rowId, orderId);
            // Printing never holds the database's write lock; the rows are committed by then.
            sawOwnRow = !conn_.InTransaction() && OrderRow(kPlatformGetirYemek, orderId).RowCount() == 1;
        };
        const auto& orders = Fetch();
        OwnedList<TOrder> onlyNew;
        for (const auto& o : orders)
            if (o->Id == id) onlyNew.push_back(std::make_unique<TOrder>(std::move(*o)));
        ASSERT_EQ(SaveOrders(*client_, onlyNew, hook)->ErrorMessage, "");
        if (!c.printed) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        // The row id passed to the hook is the ID column of the order's stored main row.
        EXPECT_EQ(calls[0].first, OrderRow(kPlatformGetirYemek, id).Value(0, "ID").AsInt());
        EXPECT_EQ(calls[0].second, id);
        EXPECT_TRUE(sawOwnRow);
    }
}

}  // namespace
}  // namespace od::testing
