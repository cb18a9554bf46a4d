#include <gtest/gtest.h>

#include "pos/Database.h"

namespace od {
namespace {

TEST(ConnectionString, ParsesQuotedAndBracedValues) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {"plain pairs with spaces around",
         " Provider = SQLOLEDB.1 ; Data Source=srv\\SQL2019 ;",
         {{"Provider", "SQLOLEDB.1"}, {"Data Source", "srv\\SQL2019"}}},
        {"double-quoted value with ';'",
         "Password=\"a;b\";User ID=sa",
         {{"Password", "a;b"}, {"User ID", "sa"}}},
        {"single-quoted value with doubled quote", "Password='it''s'", {{"Password", "it's"}}},
        {"braced value with doubled '}'", "PWD={x}}y;z}", {{"PWD", "x}y;z"}}},
        {"empty value kept", "Application Name=", {{"Application Name", ""}}},
        {"empty segments skipped", ";;A=1;;B=2;", {{"A", "1"}, {"B", "2"}}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseConnectionString(c.text).items, c.items);
    }
}

TEST(ConnectionString, KeysAreCaseInsensitive) {
    const ConnectionStringParts parts = ParseConnectionString("DATA SOURCE=srv;initial catalog=POS");
    EXPECT_EQ(parts.Get("Data Source"), "srv");
    EXPECT_EQ(parts.Get("Initial Catalog"), "POS");
    EXPECT_TRUE(parts.Has("data source"));
    EXPECT_FALSE(parts.Has("User ID"));
    EXPECT_EQ(parts.Get("User ID"), "");
}

TEST(ConnectionString, MalformedTextThrows) {
    const char* cases[] = {
        "just some text",
        "Provider=SQLOLEDB;garbage",
        "=value",
        "Password=\"never closed",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseConnectionString(text), DbError);
    }
}

TEST(ConnectionString, MalformedTextErrorHoldsNoPassword) {
    // The unquoted ';' splits the password; the stray tail must not be echoed.
    try {
        ParseConnectionString("Provider=SQLOLEDB;Password=gizli;parola;User ID=sa");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(std::string(e.what()).find("parola"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("gizli"), std::string::npos) << e.what();
    }
}

TEST(ConnectionString, MasksPasswords) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Data Source=s;Password=p4ss;User ID=u", "Data Source=s;Password=***;User ID=u"},
        {"PWD={a;b}};c};UID=u", "PWD=***;UID=u"},
        {"pwd=\"x;y\"", "pwd=***"},
        {"Password=", "Password=***"},
        {"Server=s;User ID=u", "Server=s;User ID=u"},
        {"Password=a;Password=b", "Password=***;Password=***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskConnectionString(c.text), c.expected);
    }
}

struct OdbcCase {
    const char* name;
    const char* oleDb;
    const char* driver;
    const char* expected;
};

class OleDbToOdbcTest : public testing::TestWithParam<OdbcCase> {};

TEST_P(OleDbToOdbcTest, Translates) {
    EXPECT_EQ(OleDbToOdbc(GetParam().oleDb, GetParam().driver), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OleDbToOdbcTest,
    testing::Values(
        OdbcCase{
            "PosStringOnFreeTds",
            "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=123;Initial Catalog=POSDB;"
            "Data Source=KASA\\SQLEXPRESS;Application Name=0001",
            "FreeTDS",
            "Driver={FreeTDS};Server=KASA\\SQLEXPRESS;Database=POSDB;UID=sa;PWD=123;APP=0001;"
            "TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{"WindowsDriverKeepsHostPort",
                 "Provider=SQLOLEDB;Data Source=10.0.0.5,1433;Initial Catalog=POS", "SQL Server",
                 "Driver={SQL Server};Server=10.0.0.5,1433;Database=POS"},
        OdbcCase{
            "FreeTdsSplitsHostPort", "Provider=SQLOLEDB;Data Source=10.0.0.5, 1433;Initial Catalog=POS",
            "FreeTDS",
            "Driver={FreeTDS};Server=10.0.0.5;Port=1433;Database=POS;TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{"FreeTdsLocalInstance", "Provider=SQLOLEDB;Data Source=(local)\\SQL2019", "FreeTDS",
                 "Driver={FreeTDS};Server=localhost\\SQL2019;TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{
            "IntegratedSecurity",
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=POS;"
            "Data Source=.",
            "SQL Server", "Driver={SQL Server};Server=.;Database=POS;Trusted_Connection=Yes"},
        OdbcCase{"IntegratedSecurityFalseDropped",
                 "Provider=SQLOLEDB;Data Source=s;Integrated Security=False", "SQL Server",
                 "Driver={SQL Server};Server=s"},
        OdbcCase{"AliasKeysAndQuotedPassword",
                 "Provider=SQLNCLI11;Server=s;Database=d;UID=u;PWD=\"p;w}d\";Workstation ID=KASA1;Connect "
                 "Timeout=15",
                 "SQL Server", "Driver={SQL Server};Server=s;Database=d;UID=u;PWD={p;w}}d};WSID=KASA1"},
        // The login time-out goes to the connection attribute; FreeTDS's "Timeout" bounds queries.
        OdbcCase{"ConnectTimeoutNotAQueryTimeout", "Provider=SQLOLEDB;Data Source=s;Connect Timeout=15",
                 "FreeTDS", "Driver={FreeTDS};Server=s;TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{
            "TrustServerCertificateCarriedOver",
            "Provider=MSOLEDBSQL;Data Source=s;Use Encryption for Data=True;Trust Server Certificate=True",
            "ODBC Driver 18 for SQL Server",
            "Driver={ODBC Driver 18 for SQL Server};Server=s;Encrypt=yes;TrustServerCertificate=yes"},
        OdbcCase{"TrustServerCertificateFalseDropped",
                 "Provider=MSOLEDBSQL;Data Source=s;TrustServerCertificate=no",
                 "ODBC Driver 18 for SQL Server", "Driver={ODBC Driver 18 for SQL Server};Server=s"},
        OdbcCase{"FreeTdsChecksNoCertificateToTrust",
                 "Provider=MSOLEDBSQL;Data Source=s;Trust Server Certificate=True", "FreeTDS",
                 "Driver={FreeTDS};Server=s;TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{"ValueWithSpacesBraced", "Provider=SQLOLEDB;Data Source=s;Application Name=Online Siparis",
                 "SQL Server", "Driver={SQL Server};Server=s;APP={Online Siparis}"},
        OdbcCase{"AppendedApplicationNameWins",
                 "Provider=SQLOLEDB;Data Source=s;Application Name=POS;Application Name=U7", "SQL Server",
                 "Driver={SQL Server};Server=s;APP=U7"},
        OdbcCase{"OleDbOnlyKeysDropped",
                 "Provider=SQLOLEDB.1;Data Source=s;Use Procedure for Prepare=1;Auto Translate=True;Packet "
                 "Size=4096;"
                 "Tag with column collation when possible=False;Use Encryption for Data=False",
                 "SQL Server", "Driver={SQL Server};Server=s"},
        OdbcCase{"EncryptionOnFreeTds", "Provider=MSOLEDBSQL;Data Source=s;Use Encryption for Data=True",
                 "FreeTDS",
                 "Driver={FreeTDS};Server=s;Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8"},
        OdbcCase{"GivenTdsVersionKept", "Provider=SQLOLEDB;Data Source=s;TDS_Version=7.3", "FreeTDS",
                 "Driver={FreeTDS};Server=s;TDS_Version=7.3;ClientCharset=UTF-8"}),
    [](const testing::TestParamInfo<OdbcCase>& info) { return std::string(info.param.name); });

TEST(OleDbToOdbc, DefaultDriverIsThePlatformsSqlServerDriver) {
    // The build names it; a definition that never reached the compiler left FreeTDS on Windows.
#ifdef _WIN32
    const char* driver = "Driver={SQL Server}";
#else
    const char* driver = "Driver={FreeTDS}";
#endif
    const std::string odbc = OleDbToOdbc("Provider=SQLOLEDB;Data Source=s");
    EXPECT_EQ(odbc.rfind(driver, 0), 0u) << odbc;
    EXPECT_NE(odbc.find("Server=s"), std::string::npos) << odbc;
}

TEST(OleDbToOdbc, ConnectTimeoutIsTheLoginTimeout) {
    struct Case {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=15", 15},
        {"Provider=SQLOLEDB;Data Source=s;connection timeout= 30 ", 30},
        {"Provider=SQLOLEDB;Data Source=s;Timeout=5", 5},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=0", 0},  // no limit, as OLE DB means it
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=15;Connect Timeout=20", 20},
        {"Provider=SQLOLEDB;Data Source=s", std::nullopt},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=", std::nullopt},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=-1", std::nullopt},
        {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=15s", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectTimeoutSeconds(ParseConnectionString(c.text)), c.seconds);
    }
}

TEST(OleDbToOdbc, NoServerThrows) {
    EXPECT_THROW(OleDbToOdbc("Provider=SQLOLEDB.1;Initial Catalog=POS;User ID=sa;Password=x", "FreeTDS"),
                 DbError);
}

}  // namespace
}  // namespace od
