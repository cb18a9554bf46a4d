// A Trendyol Yemek package that loses a line is replaced by a new package of the same order
// number: the desk keeps one order, rewritten to the new package, and tells the kitchen what
// was taken off.
#include <gmock/gmock.h>

#include "integration/OrderJournal.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

struct LineSpec {
    const char* name;
    double quantity;
    const char* option;  // "" for none
};

class SplitPackageTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        client_ = factory_->TrendyolYemek();
        settings_.Write("SERVINEK", "NOACCEPT", "1");  // the platform's side is not what is shown here
        settings_.Write("TRENDYOLYEMEK", "PRINT", "1");
    }

    OwnedList<TOrder> Package(const std::string& id, const std::string& orderNumber,
                              std::initializer_list<LineSpec> lines) {
        OwnedList<TOrder> orders;
        TOrder& o = *orders.emplace_back(std::make_unique<TOrder>(clock_));
        o.PlatformType = kPlatformTrendyolYemek;
        o.Id = id;
        o.OrderNumber = orderNumber;
        o.ConfirmationId = "TY881001";
        o.CustomerName = "Ayşe Kaya";
        o.orderStatus = 1;
        for (const LineSpec& l : lines) {
            TOrderProduct& line = o.AddProduct();
            line.Name = l.name;
            line.ProductId = line.id = std::string("p-") + l.name;
            line.Quantity = l.quantity;
            line.Price = *Currency::Parse("100");
            o.OrderTotal = o.OrderTotal + line.Price;
            if (*l.option) line.AddOption().Name = l.option;
        }
        return orders;
    }

    // Saves as the printing desk does; returns the rows of kitchen tickets it asked for.
    std::vector<int> Save(const OwnedList<TOrder>& orders, bool printing = true) {
        std::vector<int> printed;
        AutoPrintHook autoPrint;
        if (printing) autoPrint = [&](int row, const std::string&) { printed.push_back(row); };
        const auto saved = SaveOrders(*client_, orders, autoPrint, {},
                                      [&](const PackageSplit& split) { splits_.push_back(split); });
        EXPECT_EQ(saved->ErrorMessage, "");
        return printed;
    }

    std::vector<std::pair<std::string, double>> Lines(int row) {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& l : ReadTicketLines(conn_, row))
            out.emplace_back(l.name + (l.options.empty() ? "" : " / " + l.options), l.quantity);
        return out;
    }

    using Got = std::vector<std::pair<std::string, double>>;
    std::unique_ptr<TSiparisEntegrasyon> client_;
    std::vector<PackageSplit> splits_;
};

TEST_F(SplitPackageTest, TheReplacingPackageRewritesTheStoredOrderAndTellsTheKitchenWhatWentOnce) {
    const auto printed = Save(Package("P1", "N1", {{"Adana Kebap", 3, "Acılı"}, {"Ayran", 1, ""}}));
    ASSERT_EQ(printed.size(), 1u);
    const int row = printed[0];
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 2, KURYEADI = 'Ali' WHERE ID = ?",
                  {DbValue::Int(row)});
    OrderJournal journal(dir_);
    journal.NoteKitchenPrinted(row);

    // One of three burgers is taken off: the package is replaced.
    const auto replaced = Package("P2", "N1", {{"Adana Kebap", 2, "Acılı"}, {"Ayran", 1, ""}});
    EXPECT_TRUE(Save(replaced).empty()) << "the kitchen has the order already: no second full ticket";
    EXPECT_EQ(CountRows("PLATFORMTYPE = 5"), 1);
    const ResultSet stored = OrderRow(kPlatformTrendyolYemek, "P2");
    ASSERT_EQ(stored.RowCount(), 1u);
    EXPECT_EQ(stored.Value(0, "ID").AsInt(), row);
    EXPECT_EQ(stored.Value(0, "ORDERSTATE").AsInt(), 2);
    EXPECT_EQ(stored.Value(0, "KURYEADI").AsString(), "Ali");
    EXPECT_EQ(stored.Value(0, "ORDERTOTAL").AsCurrency(), *Currency::Parse("200"));
    EXPECT_EQ(Lines(row), (Got{{"Adana Kebap / Acılı", 2}, {"Ayran", 1}}));

    ASSERT_EQ(splits_.size(), 1u);
    EXPECT_EQ(splits_[0].siparisId, row);
    EXPECT_EQ(splits_[0].earlierOrderId, "P1");
    using Line = OrderJournal::CancelTicket::Line;
    EXPECT_EQ(splits_[0].removed, (std::vector<Line>{{"Adana Kebap", 1, "Acılı", ""}}));
    ASSERT_TRUE(splits_[0].ticket);
    EXPECT_EQ(splits_[0].ticket->kind, OrderJournal::CancelTicket::Kind::Changed);
    const auto owed = journal.OwedCancelTickets();
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].lines, splits_[0].removed);

    // The same package listed again is the stored order: nothing changes, nothing is owed twice.
    Save(replaced);
    EXPECT_EQ(splits_.size(), 1u);
    EXPECT_EQ(journal.OwedCancelTickets().size(), 1u);

    // A second split of the same order replaces the package now stored.
    Save(Package("P3", "N1", {{"Adana Kebap", 2, "Acılı"}}));
    ASSERT_EQ(splits_.size(), 2u);
    EXPECT_EQ(splits_[1].earlierOrderId, "P2");
    EXPECT_EQ(splits_[1].removed, (std::vector<Line>{{"Ayran", 1, "", ""}}));
    EXPECT_EQ(CountRows("PLATFORMTYPE = 5"), 1);
    EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, "P3").Value(0, "ID").AsInt(), row);
    EXPECT_EQ(journal.OwedCancelTickets().size(), 2u);
}

// When the new package is a split, and when the kitchen hears of it.
TEST_F(SplitPackageTest, WhatMakesAPackageAReplacementAndWhenTheKitchenIsTold) {
    struct Case {
        const char* name;
        const char* laterOrderNumber;
        int earlierState;     // of the stored package when the new one comes
        bool kitchenPrinted;  // the stored package's kitchen tickets were printed
        bool printing;        // a desk that prints (the window program), not deskctl
        const char* platformPrint;
        bool split, ticket;
    } cases[] = {
        {"printed order, printing desk", "N", 1, true, true, "1", true, true},
        {"tickets never printed", "N", 1, false, true, "1", true, false},
        {"automatic printing off", "N", 1, true, true, "0", true, false},
        {"a desk that does not print", "N", 1, true, false, "1", true, false},
        {"another customer order", "M", 1, true, true, "1", false, false},
        {"earlier package cancelled here", "N", 4, true, true, "1", false, false},
        {"earlier package delivered", "N", 3, true, true, "1", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        splits_.clear();
        settings_.Write("TRENDYOLYEMEK", "PRINT", c.platformPrint);
        const std::string first = "A" + std::to_string(n), later = "B" + std::to_string(n);
        const std::string number = "N" + std::to_string(n);
        Save(Package(first, number, {{"Lahmacun", 2, ""}, {"Ayran", 1, ""}}), c.printing);
        const int row = static_cast<int>(OrderRow(kPlatformTrendyolYemek, first).Value(0, "ID").AsInt());
        conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = ? WHERE ID = ?",
                      {DbValue::Int(c.earlierState), DbValue::Int(row)});
        if (c.kitchenPrinted) OrderJournal(dir_).NoteKitchenPrinted(row);

        Save(Package(later, c.laterOrderNumber + std::to_string(n), {{"Lahmacun", 2, ""}}), c.printing);
        EXPECT_EQ(splits_.size(), c.split ? 1u : 0u);
        EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, first).RowCount(), c.split ? 0u : 1u);
        EXPECT_EQ(OrderRow(kPlatformTrendyolYemek, later).RowCount(), 1u);
        if (c.split) {
            EXPECT_EQ(splits_[0].ticket.has_value(), c.ticket);
        }
        bool owed = false;
        for (const auto& t : OrderJournal(dir_).OwedCancelTickets())
            owed = owed || (t.siparisId == row && t.kind == OrderJournal::CancelTicket::Kind::Changed);
        EXPECT_EQ(owed, c.ticket);
    }
}

// A crash after the new package was accepted and before its rows were written: the journal's
// recovery finds the split as the tick would have, and stores one order.
TEST_F(SplitPackageTest, RecoveryAfterACrashStillReplacesTheStoredPackage) {
    const auto printed = Save(Package("R1", "NR", {{"Pide", 2, "Kaşarlı"}}));
    ASSERT_EQ(printed.size(), 1u);
    OrderJournal journal(dir_);
    journal.NoteKitchenPrinted(printed[0]);

    const auto replaced = Package("R2", "NR", {{"Pide", 1, "Kaşarlı"}});
    journal.Write(*replaced[0], "", OrderJournal::Stage::Accepted);
    journal.NotePackage(kPlatformTrendyolYemek, "NR", "R2");
    std::vector<int> reprinted;
    const RecoveryResult r = RecoverJournal(
        conn_, settings_, dir_, {}, [&](int row, const std::string&) { reprinted.push_back(row); }, {},
        [&](const PackageSplit& split) { splits_.push_back(split); }, &clock_);
    EXPECT_EQ(r.stored, 1);
    EXPECT_TRUE(reprinted.empty());
    ASSERT_EQ(splits_.size(), 1u);
    EXPECT_EQ(splits_[0].siparisId, printed[0]);
    EXPECT_EQ(CountRows("PLATFORMTYPE = 5"), 1);
    EXPECT_EQ(Lines(printed[0]), (Got{{"Pide / Kaşarlı", 1}}));
    EXPECT_FALSE(journal.Has(kPlatformTrendyolYemek, "R2"));
}

}  // namespace
}  // namespace od::testing
