// deskctl orders: the order history printed for a terminal, its refusals and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "pos/Database.h"
#include "settings/DateTime.h"
#include "tools/DeskCommands.h"

namespace od {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Holds what one deskctl call returned: its exit status and all it wrote to each stream.
struct CmdResult {
    int status = 0;
    std::string out, err;
};

// Runs the command in-process against string streams rather than spawning the binary, so tests
// read its output directly.
CmdResult Deskctl(std::vector<std::string> args) {
    std::ostringstream out, err;
    CmdResult r;
    r.status = RunDeskCommand(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

class OrdersCommandTest : public ::testing::Test {
protected:
    // Builds one database for the whole suite: db-init creates the folder's pos.db, then two
    // orders go in through the same insert procedure. The tests here only read it, so it is not
    // reset between them.
    static void SetUpTestSuite() {
        // The process id keeps concurrent runs of the suite apart; remove_all clears a folder left
        // by an earlier run with the same id.
        dir_ = fs::temp_directory_path() / ("deskctl-orders-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        ASSERT_EQ(Deskctl({"db-init", dir_.string()}).status, 0);
        TConnection conn;
        conn.SetConnectionString("Provider=SQLite;Data Source=" + (dir_ / "pos.db").string());
        conn.Open();
        struct Order {
            int platform;
            const char *id, *no, *customer, *phone, *courier;
            int state;
            TDateTime created;
        };
        // The tests expect platform 4 shown as Getir Yemek and 5 as Trendyol, and state 3 shown as
        // TESLİM EDİLDİ and 4 as İPTAL EDİLDİ.
        const Order orders[] = {
            {4, "g-1", "4521", "Şükrü Çağlar", "+90 555 111 22 33", "Ahmet Demir", 3,
             EncodeDateTime(2026, 3, 1, 19, 5)},
            {5, "t-1", "10987654", "Ayşe Işık", "5321234567", "", 4, EncodeDateTime(2026, 3, 2, 12, 40)},
        };
        for (const Order& o : orders) {
            TStoredProc sp(conn, "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1");
            sp.Refresh();
            sp.SetParam("@PLATFORMTYPE", DbValue::Int(o.platform));
            sp.SetParam("@ORDERID", DbValue::Text(o.id));
            sp.SetParam("@CONFIRMATIONID", DbValue::Text(o.no));
            sp.SetParam("@CUSTOMERNAME", DbValue::Text(o.customer));
            sp.SetParam("@CUSTOMERPHONE", DbValue::Text(o.phone));
            sp.SetParam("@KURYEADI", DbValue::Text(o.courier));
            sp.SetParam("@ORDERSTATE", DbValue::Int(o.state));
            // Both orders get the same total, which the first test expects printed as 1.250,00,
            // with a dot grouping thousands and a decimal comma.
            sp.SetParam("@ORDERTOTAL", DbValue::Money(Currency::FromUnits(1250)));
            sp.ExecProc();
            // The procedure is given no creation date, so it is set afterwards; the --from/--to
            // cases rely on the two orders falling on consecutive days.
            conn.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CREATEDATE = ? WHERE ORDERID = ?",
                         {DbValue::Date(o.created), DbValue::Text(o.id)});
        }
        conn.Close();
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // Prepends the command and the suite's folder, so each case lists only its options.
    static CmdResult Orders(std::vector<std::string> options) {
        std::vector<std::string> args{"orders", dir_.string()};
        args.insert(args.end(), options.begin(), options.end());
        return Deskctl(args);
    }
    static fs::path dir_;
};
fs::path OrdersCommandTest::dir_;

TEST_F(OrdersCommandTest, PrintsTheMatchesAsATableInStaffWords) {
    // The phone is given with a leading 0 and without +90, yet the stored order must still be the
    // only row found.
    const CmdResult r = Orders({"--phone", "0555 111 22 33"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header, row, rest;
    std::getline(lines, header);
    std::getline(lines, row);
    // Exactly a header and one row: a third read must fail.
    EXPECT_FALSE(std::getline(lines, rest)) << rest;
    for (const char* column :
         {"Tarih", "Platform", "Sipariş No", "Müşteri", "Telefon", "Durum", "Tutar", "Kurye"})
        EXPECT_THAT(header, HasSubstr(column));
    for (const char* cell : {"01.03.2026 19:05", "Getir Yemek", "4521", "Şükrü Çağlar", "+90 555 111 22 33",
                             "TESLİM EDİLDİ", "1.250,00", "Ahmet Demir"})
        EXPECT_THAT(row, HasSubstr(cell));
}

TEST_F(OrdersCommandTest, EachCriterionFindsItsOrder) {
    struct Case {
        std::vector<std::string> options;
        const char* found;  // a text only that order's line has; null: none found
    };
    // --no matches either the confirmation number or the order id; the lowercase name still finds
    // Işık; criteria combine, so a Trendyol phone with --platform getir finds nothing.
    const Case cases[] = {
        {{"--no", "10987654"}, "Ayşe Işık"},
        {{"--no", "g-1"}, "Şükrü Çağlar"},
        {{"--name", "ışık"}, "İPTAL EDİLDİ"},
        {{"--from", "2026-03-02", "--to", "2026-03-02"}, "Trendyol"},
        {{"--from", "2026-03-01", "--to", "2026-03-02", "--platform", "getir"}, "4521"},
        {{"--from", "2026-03-01", "--state", "iptal"}, "10987654"},
        {{"--phone", "05321234567", "--platform", "getir"}, nullptr},
        {{"--from", "2026-04-01", "--to", "2026-04-30"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CmdResult r = Orders(c.options);
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.found) {
            EXPECT_THAT(r.out, HasSubstr(c.found));
            // Two newlines mean the header plus exactly one row, so each criterion singles out one
            // order.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
        } else {
            // No match still exits 0, printing one message line and no header.
            EXPECT_EQ(r.out, "Aranan ölçütlere uyan sipariş bulunamadı.\n");
        }
    }
}

TEST_F(OrdersCommandTest, RefusesWhatItCannotSearchBy) {
    struct Case {
        std::vector<std::string> options;
        const char* says;
    };
    // Dates must be year-month-day and a real day; --to may not precede --from; --limit 0 is
    // refused even beside a valid criterion.
    const Case cases[] = {
        {{}, "no search criteria"},
        {{"--from", "01.03.2026"}, "not a day"},
        {{"--from", "2026-02-30"}, "not a day"},
        {{"--from", "2026-03-02", "--to", "2026-03-01"}, "before"},
        {{"--platform", "migros"}, "unknown platform"},
        {{"--state", "kayıp"}, "unknown state"},
        {{"--phone"}, "needs a value"},
        {{"--telefon", "5551112233"}, "unknown option"},
        {{"--limit", "0", "--no", "1"}, "--limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CmdResult r = Orders(c.options);
        // Every refusal exits 2, names the reason with the usage on err, and writes nothing to
        // out.
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_THAT(r.err, HasSubstr("usage: deskctl orders"));
        EXPECT_EQ(r.out, "");
    }
    // A folder without the database is refused the same way.
    EXPECT_EQ(Deskctl({"orders", (dir_ / "nowhere").string(), "--no", "1"}).status, 2);
}

}  // namespace
}  // namespace od
