// Orders in the embedded POS database: writing headers, lines and options, state changes,
// the board's lists, the detail window's lists and the ticket procedures.
#include <chrono>

#include "EmbeddedFixture.h"

namespace od::testing_embedded {
namespace {

using namespace std::chrono_literals;

class EmbeddedOrderTest : public EmbeddedDbTest {};

TEST_F(EmbeddedOrderTest, InsertReturnsRowIdAndStampsCreateDateFromTheClock) {
    const std::int64_t id = InsertOrder(Header(4, "A100"));
    ASSERT_GT(id, 0);
    const ResultSet row = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ID", DbValue::Int(id)}});
    ASSERT_EQ(row.RowCount(), 1u);
    EXPECT_EQ(row.Value(0, "ORDERID").AsString(), "A100");
    EXPECT_DOUBLE_EQ(row.Value(0, "CREATEDATE").AsDateTime(), LocalNow(clock));
    EXPECT_EQ(row.Value(0, "ORDERTOTAL").AsCurrency(), Currency::FromRaw(4'255'000));
    EXPECT_EQ(row.Value(0, "STATEDESCRIPTION").AsString(), "HAZIRLANIYOR");
    EXPECT_EQ(row.Value(0, "VADDRESS").AsString(), "Yıldız Mah. Çırağan Cad. No:5 D:3 - Zil çalışmıyor");
    EXPECT_EQ(row.Value(0, "VPAYMENTNOTE").AsString(), "Kapıda Nakit / Servis istemiyorum");
    EXPECT_EQ(row.Value(0, "PAYMENTMETHOD").AsString(), "Kapıda Nakit");
    EXPECT_TRUE(row.Value(0, "ISECOFRIENDLY").AsBool());
    EXPECT_TRUE(row.Value(0, "POSFISID").IsNull());  // not handed over yet
}

TEST_F(EmbeddedOrderTest, RepeatedOrderUpdatesTheRowOfItsPlatformAndOrderId) {
    const std::int64_t first = InsertOrder(Header(4, "A100", "Ayşe Kaya"));
    const std::int64_t other = InsertOrder(Header(5, "A100", "Trendyol Müşterisi"));  // same id, other platform
    clock.Advance(5min);
    const std::int64_t again = InsertOrder(Header(4, "A100", "Ayşe Kaya Yılmaz"));

    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_MAIN"), 2);
    const ResultSet row = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ID", DbValue::Int(first)}});
    EXPECT_EQ(row.Value(0, "CUSTOMERNAME").AsString(), "Ayşe Kaya Yılmaz");
    EXPECT_DOUBLE_EQ(row.Value(0, "CHANGEDATE").AsDateTime(), LocalNow(clock));
    EXPECT_LT(row.Value(0, "CREATEDATE").AsDateTime(), row.Value(0, "CHANGEDATE").AsDateTime());
}

// The base ChangeStatus passes only the platform, order id, state, optional courier,
// optional receipt id and cancel reason; nothing else of the row may change.
TEST_F(EmbeddedOrderTest, StateUpdateChangesOnlyWhatItPasses) {
    struct Case {
        const char* name;
        Params update;
        std::int64_t state;
        const char* courier;
        const char* posFisId;  // "" = still null
        const char* reason;
    };
    const Case cases[] = {
        {"on the way with courier",
         {{"@ORDERSTATE", DbValue::Int(2)}, {"@KURYEADI", DbValue::Text("Ahmet Demir")}, {"@CANCELREASON", DbValue::Text("")}},
         2, "Ahmet Demir", "", ""},
        {"cancel leaves courier",
         {{"@ORDERSTATE", DbValue::Int(4)}, {"@CANCELREASON", DbValue::Text("Müşteri vazgeçti")}},
         4, "Mehmet Yılmaz", "", "Müşteri vazgeçti"},
        {"NOTSEND is no courier name",
         {{"@ORDERSTATE", DbValue::Int(3)}, {"@KURYEADI", DbValue::Text("NOTSEND")}, {"@CANCELREASON", DbValue::Text("")}},
         3, "Mehmet Yılmaz", "", ""},
        {"receipt id from the POS",
         {{"@ORDERSTATE", DbValue::Int(3)}, {"@POSFISID", DbValue::Text("1234")}, {"@CANCELREASON", DbValue::Text("")}},
         3, "Mehmet Yılmaz", "1234", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string orderId = std::string("S-") + c.name;
        const std::int64_t id = InsertOrder(With(Header(0, orderId), "@KURYEADI", DbValue::Text("Mehmet Yılmaz")));
        Params update = {{"@PLATFORMTYPE", DbValue::Int(0)}, {"@ORDERID", DbValue::Text(orderId)}};
        update.insert(update.end(), c.update.begin(), c.update.end());
        EXPECT_EQ(Exec("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", update), id);

        const ResultSet row = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ID", DbValue::Int(id)}});
        EXPECT_EQ(row.Value(0, "ORDERSTATE").AsInt(), c.state);
        EXPECT_EQ(row.Value(0, "KURYEADI").AsString(), c.courier);
        EXPECT_EQ(row.Value(0, "POSFISID").AsString(), c.posFisId);
        EXPECT_EQ(row.Value(0, "CANCELREASON").AsString(), c.reason);
        // Untouched header columns.
        EXPECT_EQ(row.Value(0, "CUSTOMERNAME").AsString(), "Ayşe Kaya");
        EXPECT_EQ(row.Value(0, "ADDRESS").AsString(), "Yıldız Mah. Çırağan Cad. No:5 D:3");
        EXPECT_EQ(row.Value(0, "ORDERTOTAL").AsCurrency(), Currency::FromRaw(4'255'000));
        EXPECT_EQ(row.Value(0, "DELIVERYTYPE").AsString(), "1");
        EXPECT_EQ(row.Value(0, "CONFIRMATIONID").AsString(), "G-" + orderId);
    }
}

TEST_F(EmbeddedOrderTest, StateUpdateOfAnUnknownOrderFailsAndWritesNothing) {
    EXPECT_THROW(Exec("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", {{"@PLATFORMTYPE", DbValue::Int(0)},
                                                                    {"@ORDERID", DbValue::Text("yok")},
                                                                    {"@ORDERSTATE", DbValue::Int(2)}}),
                 DbError);
    EXPECT_THROW(Exec("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", {{"@CUSTOMERNAME", DbValue::Text("Ad")}}), DbError);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_MAIN"), 0);
}

TEST_F(EmbeddedOrderTest, MalformedValuesAreRejected) {
    struct Case {
        const char* name;
        std::string proc;
        Params params;
    };
    const std::int64_t id = InsertOrder(Header(4, "A1"));
    const Case cases[] = {
        {"state list item", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ORDERSTATES", DbValue::Text("0,x,2")}}},
        {"state list injection", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1",
         {{"@ORDERSTATES", DbValue::Text("0) OR (1=1")}}},
        {"group list item", "PR_SIPARIS_PLATFORM_DETAY;1", {{"@ID", DbValue::Int(id)}, {"@GRUPIDS", DbValue::Text("3,7;")}}},
        {"receipt id", "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1",
         {{"@PLATFORMTYPE", DbValue::Int(4)}, {"@ORDERID", DbValue::Text("A1")}, {"@POSFISID", DbValue::Text("F-12")}}},
        {"line of no order", "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1",
         {{"@BELGEID", DbValue::Int(id + 100)}, {"@NAME", DbValue::Text("Ayran")}}},
        {"option of no line", "SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1",
         {{"@DETAYID", DbValue::Int(999)}, {"@NAME", DbValue::Text("Acılı")}}},
        {"unknown parameter", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@SUBE", DbValue::Int(1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Call(c.proc, c.params), DbError);
    }
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 0);
}

// The board's list: branch filter, state filter, row limit, newest first.
class OrderListTest : public EmbeddedDbTest {
protected:
    void SetUp() override {
        EmbeddedDbTest::SetUp();
        LoadDemo();
        struct Row {
            const char* id;
            int branch;
            int state;
        };
        // Branch 0 stands for an order stored without a branch.
        const Row rows[] = {{"O1", 1, 0}, {"O2", 2, 1}, {"O3", 1, 2}, {"O4", 1, 3}, {"O5", 2, 4}, {"O6", 1, 1},
                            {"O7", 0, 1}};
        for (const Row& r : rows) {
            Params h = r.branch ? With(Header(4, r.id), "@SUBEID", DbValue::Text(std::to_string(r.branch)))
                                : Header(4, r.id);
            InsertOrder(With(h, "@ORDERSTATE", DbValue::Int(r.state)));
            clock.Advance(1min);
        }
    }
};

TEST_F(OrderListTest, FiltersLimitsAndListsNewestFirst) {
    struct Case {
        const char* name;
        Params params;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"defaults: every state, every branch", {}, {"O7", "O6", "O5", "O4", "O3", "O2", "O1"}},
        {"board start states", {{"@ORDERSTATES", DbValue::Text("0,1,2")}}, {"O7", "O6", "O3", "O2", "O1"}},
        {"one state", {{"@ORDERSTATES", DbValue::Text("4")}}, {"O5"}},
        {"empty state list = no filter",
         {{"@ORDERSTATES", DbValue::Text("")}},
         {"O7", "O6", "O5", "O4", "O3", "O2", "O1"}},
        {"branch as settings text, orders without a branch too", {{"@SUBEID", DbValue::Text("2")}}, {"O7", "O5", "O2"}},
        {"branch and states",
         {{"@SUBEID", DbValue::Int(1)}, {"@ORDERSTATES", DbValue::Text("1,3")}},
         {"O7", "O6", "O4"}},
        {"record count", {{"@RECORDCOUNT", DbValue::Int(2)}}, {"O7", "O6"}},
        {"record count after filter", {{"@ORDERSTATES", DbValue::Text("0,1,2")}, {"@RECORDCOUNT", DbValue::Int(3)}},
         {"O7", "O6", "O3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultSet rs = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", c.params);
        EXPECT_EQ(Column(rs, "ORDERID"), c.ids);
    }
}

// The board asks for every active order (states 0-2) and the newest finished ones up to the count,
// with how many orders the filters matched.
TEST_F(OrderListTest, WithAllActiveTheCountCutsFinishedOrdersOnly) {
    struct Case {
        const char* name;
        Params params;
        std::vector<std::string> ids;
        std::int64_t total;
    };
    const Params allActive{{"@ALLACTIVE", DbValue::Int(1)}};
    auto with = [&](Params p) {
        p.insert(p.end(), allActive.begin(), allActive.end());
        return p;
    };
    const Case cases[] = {
        {"count below the active orders",
         with({{"@RECORDCOUNT", DbValue::Int(1)}}),
         {"O7", "O6", "O5", "O3", "O2", "O1"},
         7},
        {"count above every order",
         with({{"@RECORDCOUNT", DbValue::Int(10)}}),
         {"O7", "O6", "O5", "O4", "O3", "O2", "O1"},
         7},
        {"active states only",
         with({{"@ORDERSTATES", DbValue::Text("0,1,2")}, {"@RECORDCOUNT", DbValue::Int(2)}}),
         {"O7", "O6", "O3", "O2", "O1"},
         5},
        {"finished states only",
         with({{"@ORDERSTATES", DbValue::Text("3,4")}, {"@RECORDCOUNT", DbValue::Int(1)}}),
         {"O5"},
         2},
        {"branch too",
         with({{"@SUBEID", DbValue::Int(2)}, {"@RECORDCOUNT", DbValue::Int(1)}}),
         {"O7", "O5", "O2"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultSet rs = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", c.params);
        EXPECT_EQ(Column(rs, "ORDERID"), c.ids);
        for (std::size_t r = 0; r < rs.RowCount(); ++r) EXPECT_EQ(rs.Value(r, "LISTTOTAL").AsInt(), c.total);
    }
}

TEST_F(OrderListTest, RecordCountDefaultsToOneHundred) {
    for (int i = 0; i < 100; ++i) InsertOrder(Header(5, "T" + std::to_string(i)));
    EXPECT_EQ(Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1").RowCount(), 100u);
}

TEST_F(OrderListTest, RowsCarryBranchPlatformAndStateTexts) {
    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ORDERSTATES", DbValue::Text("4")}});
    ASSERT_EQ(rs.RowCount(), 1u);
    EXPECT_EQ(rs.Value(0, "SUBEADI").AsString(), "Kadıköy Şube");
    EXPECT_EQ(rs.Value(0, "SUBEKODU").AsString(), "KDK");
    EXPECT_EQ(rs.Value(0, "PLATFORM").AsString(), "Getir Yemek");
    EXPECT_EQ(rs.Value(0, "STATEDESCRIPTION").AsString(), "İPTAL EDİLDİ");
}

TEST_F(EmbeddedOrderTest, DateListReturnsOrdersOfThePlatformCreatedAfterTheDate) {
    InsertOrder(Header(0, "ys-old"));
    clock.Advance(10min);
    const TDateTime since = LocalNow(clock);
    InsertOrder(Header(0, "ys-same-moment"));  // not strictly later
    clock.Advance(1s);
    InsertOrder(Header(4, "getir-new"));
    InsertOrder(Header(0, "ys-new-1"));
    clock.Advance(1s);
    InsertOrder(Header(0, "ys-new-2"));

    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_MAIN_DATE_LIST",
                              {{"@CREATEDATE", DbValue::Date(since)}, {"@PLATFORMTYPE", DbValue::Int(0)}});
    EXPECT_EQ(Column(rs, "ORDERID"), (std::vector<std::string>{"ys-new-1", "ys-new-2"}));
    ASSERT_EQ(rs.RowCount(), 2u);
    EXPECT_GT(rs.Value(0, "ID").AsInt(), 0);
    EXPECT_DOUBLE_EQ(rs.Value(1, "CREATEDATE").AsDateTime(), LocalNow(clock));
}

// One order with a kitchen line (matched through the platform match), a dessert (matched by
// barcode = product id) and a product nobody matched.
class OrderLinesTest : public EmbeddedDbTest {
protected:
    void SetUp() override {
        EmbeddedDbTest::SetUp();
        LoadDemo();
        order = InsertOrder(Header(4, "L1"));
        adana = InsertLine(order, "64b7e3f2a9c41d00b1001001", "Adana Kebap", 1, 2);
        InsertOption(adana, "64b7e3f2a9c41d00b2002002", "Acılı");
        InsertOption(adana, "64b7e3f2a9c41d00b2002001", "Ekstra Lavaş");
        kunefe = InsertLine(order, "8690000000189", "Künefe", 2);
        InsertOption(kunefe, "opt-dondurma", "Dondurmalı");
        unmatched = InsertLine(order, "bilinmeyen-urun", "Günün Çorbası", 3);
        other = InsertOrder(Header(4, "L2"));
        InsertLine(other, "8690000000127", "Ayran", 1);
    }
    std::int64_t order = 0, adana = 0, kunefe = 0, unmatched = 0, other = 0;
};

TEST_F(OrderLinesTest, LineListGivesEachLineItsPrinterGroup) {
    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_LIST;1", {{"@BELGEID", DbValue::Int(order)}});
    EXPECT_EQ(Column(rs, "PRODUCTID"),
              (std::vector<std::string>{"64b7e3f2a9c41d00b1001001", "8690000000189", "bilinmeyen-urun"}));
    EXPECT_EQ(Column(rs, "GRUPID"), (std::vector<std::string>{"1", "3", ""}));
    EXPECT_EQ(Column(rs, "STOKADI"), (std::vector<std::string>{"Adana Kebap", "Künefe", ""}));
    EXPECT_DOUBLE_EQ(rs.Value(0, "QUANTITY").AsFloat(), 2.0);
    EXPECT_EQ(rs.Value(0, "LISTPRICE").AsCurrency(), Currency::FromUnits(200));
}

// Trendyol Yemek's line id is the product id: two lines of one product arrive with the same
// @ISLEMID and must stay two lines. Only a line named by @ID is updated.
TEST_F(OrderLinesTest, LinesOfTheSamePlatformLineIdStayApartAndOnlyIdUpdates) {
    auto line = [&](const std::string& name, int index, double quantity) -> Params {
        return {{"@BELGEID", DbValue::Int(order)},
                {"@PRODUCTID", DbValue::Text("11")},
                {"@NAME", DbValue::Text(name)},
                {"@PRICE", DbValue::Money(Currency::FromUnits(50))},
                {"@LISTPRICE", DbValue::Money(Currency::FromUnits(50) * quantity)},
                {"@QUANTITY", DbValue::Float(quantity)},
                {"@ORDERINDEX", DbValue::Int(index)},
                {"@ISLEMID", DbValue::Text("11")}};
    };
    const std::int64_t plain = Exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", line("Lahmacun", 4, 2));
    const std::int64_t spicy =
        Exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", line("Lahmacun (Acılı )", 5, 1));
    EXPECT_NE(spicy, plain);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 6);

    Params update = line("Lahmacun (Büyük)", 4, 3);
    update.emplace_back("@ID", DbValue::Int(plain));
    EXPECT_EQ(Exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", update), plain);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 6);

    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_LIST;1", {{"@BELGEID", DbValue::Int(order)}});
    std::vector<std::string> names;
    std::vector<double> quantities;
    for (std::size_t i = 0; i < rs.RowCount(); ++i) {
        if (rs.Value(i, "PRODUCTID").AsString() != "11") continue;
        names.push_back(rs.Value(i, "NAME").AsString());
        quantities.push_back(rs.Value(i, "QUANTITY").AsFloat());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Lahmacun (Büyük)", "Lahmacun (Acılı )"}));
    EXPECT_EQ(quantities, (std::vector<double>{3, 1}));
    // An @ID that names no line is an error, not a new line.
    Params unknown = line("Ayran", 6, 1);
    unknown.emplace_back("@ID", DbValue::Int(plain + 1000));
    EXPECT_THROW(Exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", unknown), DbError);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 6);
}

TEST_F(OrderLinesTest, RepeatedOptionOfALineIsUpdated) {
    InsertOption(adana, "64b7e3f2a9c41d00b2002002", "Acılı (Çok)");
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_OPTION"), 3);
    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1", {{"@BELGEID", DbValue::Int(order)}});
    EXPECT_EQ(rs.Value(1, "NAME").AsString(), "  + Acılı (Çok)");
}

TEST_F(OrderLinesTest, LineOptionListPutsOptionsUnderTheirLine) {
    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1", {{"@BELGEID", DbValue::Int(order)}});
    EXPECT_EQ(Column(rs, "NAME"), (std::vector<std::string>{"Adana Kebap", "  + Acılı", "  + Ekstra Lavaş", "Künefe",
                                                             "  + Dondurmalı", "Günün Çorbası"}));
    std::vector<double> quantities;
    for (std::size_t i = 0; i < rs.RowCount(); ++i) quantities.push_back(rs.Value(i, "QUANTITY").AsFloat());
    EXPECT_EQ(quantities, (std::vector<double>{2, 2, 2, 1, 1, 1}));
    EXPECT_EQ(rs.Value(0, "PORTION").AsFloat(), 1.0);
    EXPECT_EQ(rs.Value(0, "PRICE").AsCurrency(), Currency::FromUnits(100));
    EXPECT_EQ(rs.Value(1, "PRICE").AsCurrency(), Currency{});
    EXPECT_EQ(rs.Value(0, "PRODUCTID").AsString(), "64b7e3f2a9c41d00b1001001");
}

TEST_F(OrderLinesTest, GroupListNamesTheGroupsOfMatchedLinesOnce) {
    InsertLine(order, "8690000000011", "Adana Kebap", 4);  // a second kitchen line
    const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST;1", {{"@BELGEID", DbValue::Int(order)}});
    EXPECT_EQ(Column(rs, "GRUPID"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Column(rs, "GRUPADI"), (std::vector<std::string>{"Mutfak", "Tatlı"}));
}

TEST_F(OrderLinesTest, TicketProceduresNarrowToThePrinterGroups) {
    struct Case {
        const char* name;
        Params filter;
        std::vector<std::string> lines;
        std::vector<std::string> options;
        const char* title;
    };
    const Case cases[] = {
        {"order ticket: every line", {}, {"Adana Kebap", "Künefe", "Günün Çorbası"},
         {"Acılı", "Ekstra Lavaş", "Dondurmalı"}, ""},
        {"one group as the desk lists it", {{"@GRUPIDS", DbValue::Text("3,")}}, {"Künefe"}, {"Dondurmalı"}, "Tatlı"},
        {"two groups on one printer", {{"@GRUPIDS", DbValue::Text("1,3,")}}, {"Adana Kebap", "Künefe"},
         {"Acılı", "Ekstra Lavaş", "Dondurmalı"}, "Mutfak, Tatlı"},
        {"single group parameter", {{"@GRUPID", DbValue::Int(1)}}, {"Adana Kebap"}, {"Acılı", "Ekstra Lavaş"}, "Mutfak"},
        {"group with no line of this order", {{"@GRUPIDS", DbValue::Text("2,")}}, {}, {}, "Bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params p = c.filter;
        p.emplace_back("@ID", DbValue::Int(order));
        const ResultSet main = Call("PR_SIPARIS_PLATFORM_MAIN;1", p);
        ASSERT_EQ(main.RowCount(), 1u);
        EXPECT_EQ(main.Value(0, "ORDERID").AsString(), "L1");
        EXPECT_EQ(main.Value(0, "GRUPADI").AsString(), c.title);

        Params detail = p;
        detail.emplace_back("@ISPRINT", DbValue::Bool(false));
        EXPECT_EQ(Column(Call("PR_SIPARIS_PLATFORM_DETAY;1", detail), "NAME"), c.lines);
        EXPECT_EQ(Column(Call("[PR_SIPARIS_PLATFORM_OPTION]", p), "NAME"), c.options);
    }
}

TEST_F(OrderLinesTest, PrintRunOfThePosTakesEachLineOnce) {
    const Params run = {{"@ID", DbValue::Int(order)}, {"@ISPRINT", DbValue::Bool(true)}, {"@GRUPIDS", DbValue::Text("1,")}};
    EXPECT_EQ(Column(Call("PR_SIPARIS_PLATFORM_DETAY;1", run), "NAME"), (std::vector<std::string>{"Adana Kebap"}));
    EXPECT_TRUE(Call("PR_SIPARIS_PLATFORM_DETAY;1", run).Empty());
    // The desk's kitchen tickets (@ISPRINT false) still print everything.
    const ResultSet desk = Call("PR_SIPARIS_PLATFORM_DETAY;1", {{"@ID", DbValue::Int(order)}, {"@GRUPIDS", DbValue::Text("1,")}});
    EXPECT_EQ(desk.RowCount(), 1u);
    EXPECT_EQ(desk.Value(0, "OPTIONS").AsString(), "Acılı, Ekstra Lavaş");
}

// Every platform's lines reach their stock item through the match of the platform's own ids,
// Yemeksepeti's included; a product matched nowhere has no group.
TEST_F(OrderLinesTest, DemoLinesOfEveryPlatformFindTheirPrinterGroup) {
    struct Case {
        int platform;
        const char* productId;
        const char* optionId;
        const char* group;
        const char* feature;  // ACIKLAMA the option is matched to
    };
    const Case cases[] = {
        {0, "P1008", nullptr, "1", nullptr},        {0, "P1010", nullptr, "2", nullptr},
        {0, "P1001", "O2001", "1", "Ekstra Lavaş"}, {0, "P1011", nullptr, "", nullptr},
        {5, "1009", "2008", "3", "Dondurmalı"},     {4, "64b7e3f2a9c41d00b1001010", nullptr, "2", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        const std::int64_t id = InsertOrder(Header(c.platform, "DEMO-" + std::to_string(++n)));
        const std::int64_t line = InsertLine(id, c.productId, "satır", 1);
        if (c.optionId) InsertOption(line, c.optionId, "seçenek");
        const ResultSet rs = Call("SP_SIPARIS_PLATFORM_DETAY_LIST;1", {{"@BELGEID", DbValue::Int(id)}});
        EXPECT_EQ(Column(rs, "GRUPID"), (std::vector<std::string>{c.group}));
        if (c.optionId) {
            const ResultSet match =
                Call("SP_STOK_OZELLIK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text(c.optionId)}});
            EXPECT_EQ(Column(match, "ACIKLAMA"), (std::vector<std::string>{c.feature}));
        }
    }
}

TEST_F(EmbeddedOrderTest, RolledBackOrderLeavesNothing) {
    conn.BeginTrans();
    const std::int64_t id = InsertOrder(Header(4, "R1"));
    InsertLine(id, "8690000000011", "Adana Kebap", 1);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 1);
    conn.RollbackTrans();

    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_MAIN"), 0);
    EXPECT_EQ(Count("TBL_SIPARIS_PLATFORM_DETAY"), 0);
    // The same order can be stored again afterwards.
    EXPECT_GT(InsertOrder(Header(4, "R1")), 0);
}

TEST_F(EmbeddedOrderTest, DuplicateCheckFindsAStoredOrderByPlatformAndId) {
    InsertOrder(Header(4, "it's-quoted"));
    const std::string sql = "SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? AND ORDERID = ?";
    EXPECT_EQ(conn.Query(sql, {DbValue::Int(4), DbValue::Text("it's-quoted")}).RowCount(), 1u);
    EXPECT_TRUE(conn.Query(sql, {DbValue::Int(5), DbValue::Text("it's-quoted")}).Empty());
}

}  // namespace
}  // namespace od::testing_embedded
