// The embedded POS database's catalogue side: every procedure the desk calls answering with
// the columns it reads, the lookup lists' searches, the platform catalogue and its matches,
// and the demo restaurant.
#include "EmbeddedFixture.h"
#include "pos/EmbeddedProcedures.h"

namespace od::testing_embedded {
namespace {

struct ProcCase {
    const char* name;
    std::string proc;  // as the desk writes it
    Params params;
    std::vector<std::string> columns;  // columns the desk reads from the rows
    std::size_t minRows;
};

void PrintTo(const ProcCase& c, std::ostream* os) { *os << c.proc; }

class EveryProcedureTest : public EmbeddedDbTest, public ::testing::WithParamInterface<ProcCase> {
protected:
    void SetUp() override {
        EmbeddedDbTest::SetUp();
        LoadDemo();
        const std::int64_t order = InsertOrder(With(Header(4, "P1"), "@SUBEID", DbValue::Int(1)));
        const std::int64_t line = InsertLine(order, "64b7e3f2a9c41d00b1001001", "Adana Kebap", 1);
        InsertOption(line, "64b7e3f2a9c41d00b2002002", "Acılı");
    }
};

// Order row 1 is the fixture's order.
const ProcCase kProcedures[] = {
    {"BranchByCode", "SP_SUBE_MAIN_LIST;1", {{"@SUBEKODU", DbValue::Text("MRK")}}, {"ISMERKEZ", "SUBEKODU", "SUBEADI"}, 1},
    {"Branches", "SP_SUBE_MAIN_LIST;1", {}, {"ID", "SUBEKODU", "ISMERKEZ"}, 2},
    {"OrderList", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1",
     {{"@SUBEID", DbValue::Text("1")}, {"@ORDERSTATES", DbValue::Text("0,1,2")}, {"@RECORDCOUNT", DbValue::Int(100)}},
     {"ID", "SUBEADI", "PLATFORMTYPE", "PLATFORM", "ORDERID", "MESSAGEID", "RESTAURANTNAME", "CUSTOMERNAME",
      "PAYMENTNOTE", "ORDERTOTAL", "CUSTOMERPHONE", "CUSTOMERPHONE2", "PROMOCODE", "CITY", "REGION", "ORGANIZATION",
      "ADDRESS", "ADDRESSDESCIPTION", "PAYMENTMETHODID", "PAYMENTMETHOD", "DELIVERYTIME", "CHANGEINTOTAL", "ORDERNOTE",
      "ORDERSTATE", "STATEDESCRIPTION", "KURYEADI", "POSID", "TERMINALNO", "CREATEDATE", "CHANGEDATE", "VPAYMENTNOTE",
      "VADDRESS", "SUBEID", "SUBEKODU", "POSFISID", "CONFIRMATIONID"},
     1},
    {"OneOrder", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", {{"@ID", DbValue::Int(1)}},
     {"DELIVERYTYPE", "ORDERSTATE", "PLATFORMTYPE", "DELIVERYTIME", "PAYMENTMETHOD", "CUSTOMERNAME", "CUSTOMERPHONE",
      "ADDRESS", "ORDERNOTE", "ORDERTOTAL", "STATEDESCRIPTION", "CONFIRMATIONID", "KURYEADI", "SUBEID", "POSFISID"},
     1},
    {"NewOrders", "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST",
     {{"@CREATEDATE", DbValue::Date(EncodeDateTime(2025, 1, 1))}, {"@PLATFORMTYPE", DbValue::Int(4)}},
     {"CREATEDATE", "ID", "ORDERID"}, 1},
    {"Lines", "SP_SIPARIS_PLATFORM_DETAY_LIST;1", {{"@BELGEID", DbValue::Int(1)}}, {"PRODUCTID", "GRUPID"}, 1},
    {"LinesWithOptions", "SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1", {{"@BELGEID", DbValue::Int(1)}},
     {"NAME", "QUANTITY", "PORTION", "PRICE", "LISTPRICE", "PRODUCTID"}, 2},
    {"Groups", "SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST;1", {{"@BELGEID", DbValue::Int(1)}}, {"GRUPID"}, 1},
    {"TicketHeader", "PR_SIPARIS_PLATFORM_MAIN", {{"@ID", DbValue::Int(1)}, {"@GRUPIDS", DbValue::Text("1,")}},
     {"ID", "ORDERID", "CUSTOMERNAME", "ORDERTOTAL", "GRUPADI"}, 1},
    {"TicketLines", "PR_SIPARIS_PLATFORM_DETAY;1",
     {{"@ID", DbValue::Int(1)}, {"@ISPRINT", DbValue::Bool(false)}, {"@GRUPIDS", DbValue::Text("1,")}},
     {"ID", "NAME", "QUANTITY", "GRUPID"}, 1},
    {"TicketOptions", "[PR_SIPARIS_PLATFORM_OPTION]", {{"@ID", DbValue::Int(1)}, {"@GRUPID", DbValue::Int(1)}},
     {"DETAYID", "NAME"}, 1},
    {"StockBrowse", "SP_STOK_MAIN_BROWSE;1", {{"@RECORDCOUNT", DbValue::Int(50)}},
     {"ID", "STOKADI", "STOKKODU", "GRUPADI", "FIYAT", "BAKIYE", "MASRAFYUZDE", "KARYUZDE", "PLUNO", "DEPTNO",
      "BARKODTIPID", "CALISMASEKLI", "CALISMASEKLIDESC", "ISHALKUNYE", "ISSERINOTAKIP", "MERKEZAKTIF", "TARTILI",
      "MENSEI", "BARKOD", "RENK", "RENKADI", "BEDEN", "KAVALA", "MODELKODU", "KDV"},
     20},
    {"FeatureBrowse", "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", {}, {"OZELLIKID", "STOKKODU", "STOKADI", "ACIKLAMA", "FIYAT"},
     10},
    {"Couriers", "SP_ADISYON_KURYE_LIST", {},
     {"ID", "AKTIF", "KURYEADI", "ADRES", "IL", "ILCE", "TELEFON", "PRIMYUZDE", "ACIKLAMA", "CREATEDATE", "CHANGEDATE",
      "CREATEUSERID", "CHANGEUSERID"},
     3},
    {"ProductMatch", "SP_STOK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text("64b7e3f2a9c41d00b1001001")}},
     {"BARKOD", "STOKADI"}, 1},
    {"OptionMatch", "SP_STOK_OZELLIK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text("64b7e3f2a9c41d00b2002002")}},
     {"ACIKLAMA", "OZELLIKID"}, 1},
    {"BarcodeBrowse", "SP_STOK_YEMEK_SEPETI_BROWSE", {{"@BARKOD", DbValue::Text("8690000000011")}}, {"STOKADI"}, 1},
};

TEST_P(EveryProcedureTest, AnswersWithTheColumnsTheDeskReads) {
    const ProcCase& c = GetParam();
    const ResultSet rs = Call(c.proc, c.params);
    for (const std::string& column : c.columns) EXPECT_GE(rs.ColumnIndex(column), 0) << column;
    EXPECT_GE(rs.RowCount(), c.minRows);
}

INSTANTIATE_TEST_SUITE_P(Embedded, EveryProcedureTest, ::testing::ValuesIn(kProcedures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmbeddedProcedureNames, EveryProcedureOfTheDeskIsRegisteredUnderItsName) {
    const char* names[] = {
        "SP_SUBE_MAIN_LIST;1", "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1", "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST",
        "SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", "SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1",
        "SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1", "SP_SIPARIS_PLATFORM_DETAY_LIST;1",
        "SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1", "SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST;1", "PR_SIPARIS_PLATFORM_MAIN;1",
        "PR_SIPARIS_PLATFORM_DETAY;1", "[PR_SIPARIS_PLATFORM_OPTION]", "SP_STOK_MAIN_BROWSE;1",
        "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", "SP_ADISYON_KURYE_LIST", "SP_STOK_YEMEK_SEPETI_INSERT;1",
        "SP_STOK_YEMEK_SEPETI_LIST;1", "SP_STOK_YEMEK_SEPETI_INSERT_UPDATE;1", "SP_STOK_YEMEK_SEPETI_BROWSE",
        "SP_STOK_OZELLIK_YEMEK_SEPETI_LIST;1", "SP_STOK_OZELLIK_YEMEK_SEPETI_INSERT_UPDATE;1", "sp_sube_main_list;2",
    };
    for (const char* n : names) EXPECT_NE(FindEmbeddedProcedure(n), nullptr) << n;
    EXPECT_EQ(FindEmbeddedProcedure("SP_SIPARIS_PLATFORM_MAIN_DELETE"), nullptr);

    // The parameters the desk sets by name.
    const struct {
        const char* proc;
        std::vector<std::string> params;
    } declared[] = {
        {"SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE",
         {"@SUBEID", "@PLATFORMTYPE", "@ORDERID", "@MESSAGEID", "@RESTAURANTNAME", "@CUSTOMERNAME", "@PAYMENTNOTE",
          "@ORDERTOTAL", "@CUSTOMERPHONE", "@CUSTOMERPHONE2", "@PROMOCODE", "@CITY", "@REGION", "@ORGANIZATION",
          "@ADDRESS", "@ADDRESSDESCIPTION", "@PAYMENTMETHODID", "@DELIVERYTIME", "@CHANGEINTOTAL", "@ORDERNOTE",
          "@ORDERSTATE", "@KURYEADI", "@DELIVERYTYPE", "@CONFIRMATIONID", "@ISECOFRIENDLY", "@DONOTKNOCK", "@ISSCHEDULED",
          "@SCHEDULEDDATE", "@POSFISID", "@CANCELREASON"}},
        {"SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE",
         {"@BELGEID", "@PRODUCTID", "@NAME", "@PRICE", "@LISTPRICE", "@QUANTITY", "@ORDERINDEX", "@ISLEMID"}},
        {"SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE", {"@DETAYID", "@OPTIONID", "@NAME"}},
        {"SP_STOK_YEMEK_SEPETI_INSERT", {"@TIP", "@OPTIONID", "@PRODUCTID", "@NAME", "@TITLE", "@PRICE"}},
        {"SP_STOK_YEMEK_SEPETI_INSERT_UPDATE", {"@BARKOD", "@YEMEKSEPETIID"}},
        {"SP_STOK_OZELLIK_YEMEK_SEPETI_INSERT_UPDATE", {"@OZELLIKID", "@YEMEKSEPETIID"}},
        {"PR_SIPARIS_PLATFORM_DETAY", {"@ID", "@ISPRINT", "@GRUPIDS", "@GRUPID"}},
    };
    for (const auto& d : declared) {
        const EmbeddedProcedure* p = FindEmbeddedProcedure(d.proc);
        ASSERT_NE(p, nullptr) << d.proc;
        for (const std::string& name : d.params) {
            bool found = false;
            for (const auto& param : p->parameters) found = found || param.name == name;
            EXPECT_TRUE(found) << d.proc << " " << name;
        }
    }
}

class LookupTest : public EmbeddedDbTest {
protected:
    void SetUp() override {
        EmbeddedDbTest::SetUp();
        LoadDemo();
    }
};

// The lookup lists pass "@" + column with the user's '*' already turned into '%'.
TEST_F(LookupTest, SearchParametersNarrowTheLists) {
    struct Case {
        const char* name;
        std::string proc;
        Params params;
        std::string column;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"name prefix, any case", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("ada")}}, "STOKADI", {"Adana Kebap"}},
        {"wildcard inside", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("%Pide")}}, "STOKADI",
         {"Karışık Pide", "Kaşarlı Pide", "Kıymalı Pide"}},
        {"Turkish letters ignore case", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("çay")}}, "STOKADI", {"Çay"}},
        {"dotted i", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("isk")}}, "STOKADI", {"İskender"}},
        {"one-character wildcard", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("_ay")}}, "STOKADI", {"Çay"}},
        {"Turkish order, i matches İ", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("%i")}}, "STOKADI",
         {"Baklava (4 Dilim)", "Ezogelin Çorbası", "İskender", "Karışık Pide", "Kaşarlı Pide", "Kazandibi",
          "Kıymalı Pide", "Mercimek Çorbası", "Tavuk Şiş", "Türk Kahvesi"}},
        {"barcode", "SP_STOK_MAIN_BROWSE;1", {{"@BARKOD", DbValue::Text("8690000000189")}}, "STOKADI", {"Künefe"}},
        {"blank search is no filter", "SP_STOK_MAIN_BROWSE;1",
         {{"@STOKADI", DbValue::Text("   ")}, {"@RECORDCOUNT", DbValue::Int(3)}}, "STOKADI",
         {"Adana Kebap", "Ayran", "Baklava (4 Dilim)"}},
        {"no match", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("Pizza")}}, "STOKADI", {}},
        {"quote is a value, not SQL", "SP_STOK_MAIN_BROWSE;1", {{"@STOKADI", DbValue::Text("x' OR '1'='1")}}, "STOKADI", {}},
        {"feature text", "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", {{"@ACIKLAMA", DbValue::Text("Ekstra")}}, "ACIKLAMA",
         {"Ekstra Lavaş", "Ekstra Tereyağı", "Ekstra Kaşar"}},
        {"feature by item", "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", {{"@STOKADI", DbValue::Text("Türk")}}, "ACIKLAMA",
         {"Orta", "Sade", "Şekerli"}},
        {"feature row limit", "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", {{"@RECORDCOUNT", DbValue::Int(2)}}, "ACIKLAMA",
         {"Acılı", "Acısız"}},
        {"head office", "SP_SUBE_MAIN_LIST;1", {{"@SUBEKODU", DbValue::Text("MRK")}}, "ISMERKEZ", {"1"}},
        {"branch", "SP_SUBE_MAIN_LIST;1", {{"@SUBEKODU", DbValue::Text("KDK")}}, "ISMERKEZ", {"0"}},
        {"unknown branch", "SP_SUBE_MAIN_LIST;1", {{"@SUBEKODU", DbValue::Text("YOK")}}, "ISMERKEZ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column(Call(c.proc, c.params), c.column), c.expected);
    }
}

TEST_F(LookupTest, DemoDataFillsTheListsOnceAndKeepsTypes) {
    LoadDemo();  // a second start adds nothing
    EXPECT_EQ(Call("SP_SUBE_MAIN_LIST;1").RowCount(), 2u);
    EXPECT_EQ(Column(Call("SP_ADISYON_KURYE_LIST"), "KURYEADI"),
              (std::vector<std::string>{"Ahmet Demir", "Emre Kaya", "Mehmet Yılmaz"}));
    const ResultSet stock = Call("SP_STOK_MAIN_BROWSE;1", {{"@BARKOD", DbValue::Text("8690000000011")}});
    ASSERT_EQ(stock.RowCount(), 1u);
    EXPECT_EQ(stock.Value(0, "FIYAT").kind(), DbValue::Kind::Money);
    EXPECT_EQ(stock.Value(0, "FIYAT").AsCurrency(), Currency::FromUnits(320));
    EXPECT_EQ(stock.Value(0, "GRUPADI").AsString(), "Kebaplar");
    EXPECT_EQ(stock.Value(0, "MERKEZAKTIF").kind(), DbValue::Kind::Boolean);
    EXPECT_EQ(Call("SP_STOK_MAIN_BROWSE;1").RowCount(), 31u);
    for (const auto& p : DemoCatalogueProducts()) {
        SCOPED_TRACE(p.productId);
        const ResultSet match = Call("SP_STOK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text(p.productId)}});
        EXPECT_EQ(match.RowCount(), p.barcode.empty() ? 0u : 1u);
    }
}

TEST_F(LookupTest, DemoSettingsPointAtTheEmbeddedDatabaseAndTheHeadOffice) {
    const auto find = [](const auto& settings, const std::string& section, const std::string& key) {
        for (const auto& [s, k, v] : settings)
            if (s == section && k == key) return v;
        return std::string("<missing>");
    };
    const auto plain = DemoSettings();
    EXPECT_EQ(find(plain, "SETTINGS", "CONNSTR"), "Provider=SQLite;Data Source=pos.db");
    EXPECT_EQ(find(plain, "SIPARIS", "SUBEKODU"), "MRK");
    EXPECT_EQ(find(plain, "DB", "SUBEID"), "1");
    EXPECT_EQ(find(plain, "PRINTERS", "1"), "<missing>");
    const auto printing = DemoSettings("Mutfak_Yazici");
    for (const char* group : {"1", "2", "3"}) EXPECT_EQ(find(printing, "PRINTERS", group), "Mutfak_Yazici");
    // The branch the settings name is the head office of the demo database.
    const ResultSet branch = Call("SP_SUBE_MAIN_LIST;1", {{"@SUBEKODU", DbValue::Text(find(plain, "SIPARIS", "SUBEKODU"))}});
    ASSERT_EQ(branch.RowCount(), 1u);
    EXPECT_TRUE(branch.Value(0, "ISMERKEZ").AsBool());
    EXPECT_EQ(branch.Value(0, "ID").AsString(), find(plain, "DB", "SUBEID"));
}

class CatalogueTest : public LookupTest {
protected:
    void Import(const std::string& tip, const std::string& productId, const std::string& optionId,
                const std::string& name, double price) {
        Exec("SP_STOK_YEMEK_SEPETI_INSERT;1", {{"@TIP", DbValue::Text(tip)},
                                               {"@OPTIONID", DbValue::Text(optionId)},
                                               {"@PRODUCTID", DbValue::Text(productId)},
                                               {"@NAME", DbValue::Text(name)},
                                               {"@TITLE", DbValue::Text("GENEL")},
                                               {"@PRICE", DbValue::Float(price)}});
    }
    void MatchProduct(const std::string& productId, const std::string& barcode) {
        Exec("SP_STOK_YEMEK_SEPETI_INSERT_UPDATE;1",
             {{"@BARKOD", DbValue::Text(barcode)}, {"@YEMEKSEPETIID", DbValue::Text(productId)}});
    }
    void MatchOption(const std::string& optionId, std::int64_t feature) {
        Exec("SP_STOK_OZELLIK_YEMEK_SEPETI_INSERT_UPDATE;1",
             {{"@OZELLIKID", DbValue::Int(feature)}, {"@YEMEKSEPETIID", DbValue::Text(optionId)}});
    }
    ResultSet ProductMatch(const std::string& productId) {
        return Call("SP_STOK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text(productId)}});
    }
    ResultSet OptionMatch(const std::string& optionId) {
        return Call("SP_STOK_OZELLIK_YEMEK_SEPETI_LIST;1", {{"@YEMEKSEPETIID", DbValue::Text(optionId)}});
    }
};

TEST_F(CatalogueTest, ReimportRefreshesTheCatalogueRow) {
    const std::int64_t before = Count("TBL_STOK_YEMEK_SEPETI");
    Import("Products", "p-900", "", "Mantı", 1250.5);
    Import("Options", "p-900", "o-1", "Yoğurtlu", 0);
    Import("Products", "p-900", "", "Kayseri Mantısı", 1300);
    EXPECT_EQ(Count("TBL_STOK_YEMEK_SEPETI"), before + 2);
    const ResultSet row = conn.Query("SELECT NAME, PRICE FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = ? AND PRODUCTID = ?",
                                     {DbValue::Text("Products"), DbValue::Text("p-900")});
    EXPECT_EQ(row.Value(0, "NAME").AsString(), "Kayseri Mantısı");
    EXPECT_EQ(row.Value(0, "PRICE").AsCurrency(), Currency::FromUnits(1300));
}

TEST_F(CatalogueTest, ProductMatchesAreSavedReadAndCleared) {
    MatchProduct("p-1", "8690000000042");
    EXPECT_EQ(ProductMatch("p-1").Value(0, "STOKADI").AsString(), "İskender");
    MatchProduct("p-1", "8690000000073");  // changed match
    EXPECT_EQ(ProductMatch("p-1").Value(0, "STOKADI").AsString(), "Kaşarlı Pide");
    MatchProduct("p-1", "0000000000000");  // a typed barcode no item has is kept, without a name
    const ResultSet typed = ProductMatch("p-1");
    EXPECT_EQ(typed.Value(0, "BARKOD").AsString(), "0000000000000");
    EXPECT_EQ(typed.Value(0, "STOKADI").AsString(), "");
    MatchProduct("p-1", "");  // saved without a match
    EXPECT_TRUE(ProductMatch("p-1").Empty());
    EXPECT_THROW(MatchProduct("", "8690000000042"), DbError);
}

TEST_F(CatalogueTest, OptionMatchesAreSavedReadAndCleared) {
    const ResultSet features = Call("SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE", {{"@ACIKLAMA", DbValue::Text("Dondurmalı")}});
    ASSERT_EQ(features.RowCount(), 1u);
    const std::int64_t feature = features.Value(0, "OZELLIKID").AsInt();
    MatchOption("o-7", feature);
    const ResultSet match = OptionMatch("o-7");
    ASSERT_EQ(match.RowCount(), 1u);
    EXPECT_EQ(match.Value(0, "ACIKLAMA").AsString(), "Dondurmalı");
    EXPECT_EQ(match.Value(0, "OZELLIKID").AsInt(), feature);
    MatchOption("o-7", 0);
    EXPECT_TRUE(OptionMatch("o-7").Empty());
    EXPECT_THROW(MatchOption("o-7", 99999), DbError);
    EXPECT_TRUE(OptionMatch("o-7").Empty());
}

TEST_F(CatalogueTest, TypedBarcodeFindsItsItem) {
    EXPECT_EQ(Column(Call("SP_STOK_YEMEK_SEPETI_BROWSE", {{"@BARKOD", DbValue::Text("8690000000127")}}), "STOKADI"),
              (std::vector<std::string>{"Ayran"}));
    EXPECT_TRUE(Call("SP_STOK_YEMEK_SEPETI_BROWSE", {{"@BARKOD", DbValue::Text("869")}}).Empty());
}

}  // namespace
}  // namespace od::testing_embedded
