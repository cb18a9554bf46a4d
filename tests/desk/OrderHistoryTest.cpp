// The order history over the embedded POS database: a fixture of stored orders as the
// platforms store them, a table of searches with the orders each must find, the index each
// search runs on, and when an order found there opens read-only.
#include <gmock/gmock.h>

#include <algorithm>

#include "desk/OrderHistory.h"
#include "pos/EmbeddedProcedures.h"
#include "tests/pos/EmbeddedDecorator.h"
#include "tests/pos/EmbeddedFixture.h"

namespace od::testing_embedded {
namespace {

// One order as a platform would store it; the phone is kept in that platform's raw form so the
// search's phone normalization is exercised.
struct StoredOrder {
    const char* orderId;
    int platform;
    const char* confirmationId;
    const char* customer;
    const char* phone;  // as that platform stores it
    int state;
    // Written by a separate UPDATE after the insert, so the day and newest-first cases rely on
    // these exact times.
    TDateTime created;
};

// Newest last. Getir stores "+90 555 ...", Trendyol the bare ten digits, the POS "0532 ...".
const StoredOrder kOrders[] = {
    {"G1", 4, "4521", "Şükrü Çağlar", "+90 555 111 22 33", 3, EncodeDateTime(2026, 3, 1, 12, 0)},
    {"T1", 5, "10987654", "ŞÜKRÜ ÇAĞLAR", "5551112233", 4, EncodeDateTime(2026, 3, 2, 20, 0)},
    {"Y1", 0, "Y-88", "Ayşe Işık", "0532 000 11 22", 3, EncodeDateTime(2026, 3, 3, 10, 0)},
    {"G2", 4, "4522", "Ismail Ilgaz", "+90 532 000 11 22", 1, EncodeDateTime(2026, 3, 4, 23, 30)},
    {"T2", 5, "10987700", "İsmail Demir", "5329998877", 2, EncodeDateTime(2026, 3, 5, 0, 30)},
    {"Y2", 0, "Y-91", "Şükrüye Kaya", "05551112233", 0, EncodeDateTime(2026, 3, 5, 9, 0)},
};

class OrderHistoryTest : public EmbeddedDbTest {
protected:
    void SetUp() override {
        EmbeddedDbTest::SetUp();
        for (const StoredOrder& o : kOrders) {
            // Each row starts from Header and gets phone, confirmation id and state layered on
            // through With.
            Params h =
                With(Header(o.platform, o.orderId, o.customer), "@CUSTOMERPHONE", DbValue::Text(o.phone));
            h = With(h, "@CONFIRMATIONID", DbValue::Text(o.confirmationId));
            h = With(h, "@ORDERSTATE", DbValue::Int(o.state));
            // InsertOrder's returned row id targets the CREATEDATE update, which replaces whatever
            // creation time the insert stored.
            const std::int64_t id = InsertOrder(h);
            conn.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CREATEDATE = ? WHERE ID = ?",
                         {DbValue::Date(o.created), DbValue::Int(id)});
        }
    }

    // Keeps only each row's orderId, in the order returned, so an expectation checks the set and
    // the newest-first order together.
    std::vector<std::string> Found(const OrderQuery& q) {
        std::vector<std::string> ids;
        for (const OrderHistoryRow& r : SearchOrders(conn, q)) ids.push_back(r.orderId);
        return ids;
    }
};

// Phone and Name build queries with just that one field set; every other filter keeps its
// OrderQuery default.
OrderQuery Phone(const char* p) {
    OrderQuery q;
    q.phone = p;
    return q;
}
OrderQuery Name(const char* n) {
    OrderQuery q;
    q.name = n;
    return q;
}

TEST_F(OrderHistoryTest, SearchesFindTheirOrdersNewestFirst) {
    struct Case {
        const char* name;
        OrderQuery query;
        std::vector<std::string> expected;
    };
    // Copies the query, applies the change and returns the copy, so one initializer can combine a
    // phone or name with other filters.
    auto with = [](OrderQuery q, auto change) {
        change(q);
        return q;
    };
    // Expectations are newest first: for example Y2 (5 Mar 09:00), then T1 (2 Mar 20:00), then G1
    // (1 Mar 12:00).
    const Case cases[] = {
        {"phone typed with 0 and blanks finds every platform's form",
         Phone("0555 111 22 33"),
         {"Y2", "T1", "G1"}},
        {"phone with country code", Phone("+905551112233"), {"Y2", "T1", "G1"}},
        {"phone as ten digits", Phone(" 5551112233 "), {"Y2", "T1", "G1"}},
        {"phone with brackets and dashes", Phone("(0555) 111-22-33"), {"Y2", "T1", "G1"}},
        {"other number", Phone("0532 000 11 22"), {"G2", "Y1"}},
        {"part of a number is no phone search", Phone("111 22 33"), {}},
        {"name in lower case finds upper case and a longer name", Name("şükrü"), {"Y2", "T1", "G1"}},
        {"whole name in capitals", Name("ŞÜKRÜ ÇAĞLAR"), {"T1", "G1"}},
        {"dotted i is not dotless I", Name("ismail"), {"T2"}},
        {"dotless ı finds I", Name("ılgaz"), {"G2"}},
        {"surname in the middle of the name", Name("çağ"), {"T1", "G1"}},
        {"dotted i is no dotless ı", Name("işık"), {}},
        {"order number staff read out",
         with(OrderQuery{}, [](OrderQuery& q) { q.orderNo = "4521"; }),
         {"G1"}},
        {"platform's own order id", with(OrderQuery{}, [](OrderQuery& q) { q.orderNo = "T2"; }), {"T2"}},
        {"platform", with(OrderQuery{}, [](OrderQuery& q) { q.platformType = 5; }), {"T2", "T1"}},
        {"state", with(OrderQuery{}, [](OrderQuery& q) { q.state = 3; }), {"Y1", "G1"}},
        {"days from and to both included",
         with(OrderQuery{},
              [](OrderQuery& q) {
                  // Both ends are whole days: G2 at 4 Mar 23:30 is included, while T2 at 5 Mar
                  // 00:30 falls outside.
                  q.fromDay = EncodeDateTime(2026, 3, 2);
                  q.toDay = EncodeDateTime(2026, 3, 4);
              }),
         {"G2", "Y1", "T1"}},
        {"a single day, past midnight belongs to the next",
         with(OrderQuery{},
              [](OrderQuery& q) {
                  // The single day 5 Mar catches T2 at 00:30 and Y2 at 09:00 and leaves out G2
                  // from the evening before.
                  q.fromDay = EncodeDateTime(2026, 3, 5);
                  q.toDay = EncodeDateTime(2026, 3, 5);
              }),
         {"Y2", "T2"}},
        {"phone and state", with(Phone("5551112233"), [](OrderQuery& q) { q.state = 3; }), {"G1"}},
        {"name and platform", with(Name("şükrü"), [](OrderQuery& q) { q.platformType = 0; }), {"Y2"}},
        {"limit counts the orders the name matched",
         with(Name("şükrü"), [](OrderQuery& q) { q.limit = 2; }),
         {"Y2", "T1"}},
        {"limit without a name",
         with(OrderQuery{},
              [](OrderQuery& q) {
                  // Of the two Getir orders, a limit of 1 keeps only the newer one, G2 (4 Mar)
                  // over G1 (1 Mar).
                  q.platformType = 4;
                  q.limit = 1;
              }),
         {"G2"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing case in the output, since every case shares one
        // EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(c.query), c.expected);
    }
}

TEST_F(OrderHistoryTest, RowCarriesWhatTheTableAndTheOrderWindowNeed) {
    OrderQuery q;
    q.orderNo = "4521";
    const auto rows = SearchOrders(conn, q);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].confirmationId, "4521");
    EXPECT_EQ(rows[0].platformType, 4);
    EXPECT_EQ(rows[0].customer, "Şükrü Çağlar");
    EXPECT_EQ(rows[0].phone, "+90 555 111 22 33");
    // State 3 comes back as its display text, which the table shows as is.
    EXPECT_EQ(rows[0].stateText, "TESLİM EDİLDİ");
    EXPECT_EQ(rows[0].total, Currency::FromRaw(4'255'000));
    EXPECT_DOUBLE_EQ(rows[0].created, EncodeDateTime(2026, 3, 1, 12, 0));
    EXPECT_FALSE(rows[0].id.empty());
}

// Passes every call to the embedded database and keeps the statements a procedure runs,
// so their plans can be asked for.
class StatementLog final : public od::testing::ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;
    // Records each query text and its bound values before forwarding, so the test can later ask
    // for that statement's plan.
    ResultSet Query(const std::string& sql, const std::vector<DbValue>& p) override {
        statements.emplace_back(sql, p);
        return ForwardingBackend::Query(sql, p);
    }
    std::vector<std::pair<std::string, std::vector<DbValue>>> statements;
};

// A large order table must not be read whole to answer a call: each search names its index.
TEST_F(OrderHistoryTest, EachSearchRunsOnItsIndex) {
    // The procedure is run directly against the statement log, bypassing the usual connection, so
    // the one statement it issues can be captured.
    const EmbeddedProcedure* proc = FindEmbeddedProcedure(kOrderHistoryProcedure);
    ASSERT_NE(proc, nullptr);
    struct Case {
        const char* name;
        Params params;
        std::vector<std::string> indexes;  // each must appear in the plan
    };
    const Case cases[] = {
        {"phone",
         {{"@CUSTOMERPHONE", DbValue::Text("0555 111 22 33")}},
         {"IX_SIPARIS_PLATFORM_MAIN_CUSTOMERPHONE"}},
        {"phone with platform and days",
         {{"@CUSTOMERPHONE", DbValue::Text("5551112233")},
          {"@PLATFORMTYPE", DbValue::Int(4)},
          {"@BEGINDATE", DbValue::Date(EncodeDateTime(2026, 1, 1))}},
         {"IX_SIPARIS_PLATFORM_MAIN_CUSTOMERPHONE"}},
        {"order number",
         {{"@ORDERNO", DbValue::Text("4521")}},
         {"IX_SIPARIS_PLATFORM_MAIN_CONFIRMATIONID", "IX_SIPARIS_PLATFORM_MAIN_ORDERID"}},
        {"days over all platforms",
         {{"@BEGINDATE", DbValue::Date(EncodeDateTime(2026, 3, 1))},
          {"@ENDDATE", DbValue::Date(EncodeDateTime(2026, 3, 2))}},
         {"IX_SIPARIS_PLATFORM_MAIN_HISTORYDATE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a copy of the procedure's declared parameters and assigns only the case's
        // named ones, marking them assigned; the rest stay unset.
        std::vector<ProcParameter> params = proc->parameters;
        for (const auto& [name, value] : c.params)
            for (ProcParameter& p : params)
                if (p.name == name) {
                    p.value = value;
                    p.assigned = true;
                }
        StatementLog log(conn.Backend());
        proc->run(log, ProcArgs(params));
        // Exactly one statement is expected; its plan is then asked for with the same bound values
        // the procedure used.
        ASSERT_EQ(log.statements.size(), 1u);
        const ResultSet plan =
            conn.Backend().Query("EXPLAIN QUERY PLAN " + log.statements[0].first, log.statements[0].second);
        std::string steps;
        // Joins the detail column of every plan row into one text, so each index name can be
        // looked for anywhere in it.
        for (std::size_t i = 0; i < plan.RowCount(); ++i) steps += plan.Value(i, "detail").AsString() + "\n";
        for (const std::string& index : c.indexes) EXPECT_THAT(steps, ::testing::HasSubstr(index));
        // A "SCAN M" step would mean M is read whole, which a search on an index must never do.
        EXPECT_THAT(steps, ::testing::Not(::testing::HasSubstr("SCAN M")));
    }
}

TEST(OrderHistoryRules, ActingMakesSenseUntilADayAfterDeliveryOrCancellation) {
    // TDateTime counts in days, so 1.0 / 24 is an hour and 1.0 / 1440 is a minute before noon on 5
    // Mar.
    const TDateTime now = EncodeDateTime(2026, 3, 5, 12, 0);
    struct Case {
        const char* name;
        int state;
        TDateTime changed;
        bool acting;
    };
    // Only delivered (3) and cancelled (4) orders stop making sense to act on, and only after more
    // than a day; exactly one day still allows acting, and the other states allow it however old
    // they are.
    const Case cases[] = {
        {"delivered two days ago", 3, now - 2, false},
        {"cancelled a day and a minute ago", 4, now - 1 - 1.0 / 1440, false},
        {"delivered an hour ago", 3, now - 1.0 / 24, true},
        {"cancelled exactly a day ago", 4, now - 1, true},
        {"preparing for a week", 1, now - 7, true},
        {"on the way since yesterday", 2, now - 2, true},
        {"waiting", 0, now - 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActingMakesSense(c.state, c.changed, now), c.acting);
        // ReadOnlyReason must be empty exactly when acting makes sense, so the window's read-only
        // message and the rule cannot disagree.
        EXPECT_EQ(ReadOnlyReason(c.state, c.changed, now).empty(), c.acting);
    }
}

TEST(OrderHistoryRules, CommandLineWordsAndDays) {
    // Platform names match regardless of case; a name that is not a platform gives nullopt.
    EXPECT_EQ(PlatformTypeByName("Getir"), 4);
    EXPECT_EQ(PlatformTypeByName("trendyol"), 5);
    EXPECT_EQ(PlatformTypeByName("yemeksepeti"), 0);
    EXPECT_EQ(PlatformTypeByName("migros"), std::nullopt);
    EXPECT_EQ(StateByName("teslim"), 3);
    // StateByName also accepts the state's number, but only within the known states, so "9" gives
    // nullopt.
    EXPECT_EQ(StateByName("4"), 4);
    EXPECT_EQ(StateByName("9"), std::nullopt);
    struct Case {
        const char* text;
        std::optional<TDateTime> day;
    };
    // Only yyyy-mm-dd with two-digit month and day parses, and the date must exist: 29 Feb works
    // in 2024 but not in 2026, and month 13 is rejected.
    const Case cases[] = {
        {"2026-03-05", EncodeDateTime(2026, 3, 5)},
        {"2024-02-29", EncodeDateTime(2024, 2, 29)},
        {"2026-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"05.03.2026", std::nullopt},
        {"2026-3-5", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDay(c.text), c.day);
    }
}

}  // namespace
}  // namespace od::testing_embedded
