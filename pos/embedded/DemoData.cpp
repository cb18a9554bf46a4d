/*
 * Seeds an empty embedded POS database with a demo restaurant and gives the settings that point
 * the program at it. CreateDemoData makes sure the schema exists and then, only when no branch row
 * is there yet, inserts branches, printer and stock groups, stock items with barcodes and
 * features, and couriers. For each of platforms 0, 4 and 5 it then inserts the imported menu and
 * the product and option matches, building each platform's ids with PlatformId. All of this runs
 * in one transaction, its own unless the caller already has one open. DemoSettings returns the
 * matching settings triples.
 */
#include "pos/embedded/DemoData.h"

#include <cstdio>

#include "pos/EmbeddedProcedures.h"
#include "settings/DateTime.h"

namespace od {

namespace {

// stockGroup and printerGroup are the ids 1..5 and 1..3 that CreateDemoData gives the group names
// in table order. priceUnits goes through Currency::FromUnits.
struct Item {
    const char* code;
    const char* name;
    int stockGroup;
    int printerGroup;
    std::int64_t priceUnits;
    const char* barcode;
};

// Printer groups 1 Mutfak, 2 Bar, 3 Tatlı.
const Item kItems[] = {
    {"STK001", "Adana Kebap", 1, 1, 320, "8690000000011"},
    {"STK002", "Urfa Kebap", 1, 1, 320, "8690000000028"},
    {"STK003", "Tavuk Şiş", 1, 1, 260, "8690000000035"},
    {"STK004", "İskender", 1, 1, 380, "8690000000042"},
    {"STK005", "Lahmacun", 2, 1, 90, "8690000000059"},
    {"STK006", "Kıymalı Pide", 2, 1, 210, "8690000000066"},
    {"STK007", "Kaşarlı Pide", 2, 1, 190, "8690000000073"},
    {"STK008", "Karışık Pide", 2, 1, 240, "8690000000080"},
    {"STK009", "Mercimek Çorbası", 3, 1, 95, "8690000000097"},
    {"STK010", "Ezogelin Çorbası", 3, 1, 95, "8690000000103"},
    {"STK011", "Çoban Salata", 3, 1, 80, "8690000000110"},
    {"STK012", "Ayran", 4, 2, 35, "8690000000127"},
    {"STK013", "Şalgam", 4, 2, 40, "8690000000134"},
    {"STK014", "Kola", 4, 2, 45, "8690000000141"},
    {"STK015", "Maden Suyu", 4, 2, 30, "8690000000158"},
    {"STK016", "Türk Kahvesi", 4, 2, 60, "8690000000165"},
    {"STK017", "Çay", 4, 2, 20, "8690000000172"},
    {"STK018", "Künefe", 5, 3, 150, "8690000000189"},
    {"STK019", "Sütlaç", 5, 3, 90, "8690000000196"},
    {"STK020", "Baklava (4 Dilim)", 5, 3, 180, "8690000000202"},
    {"STK021", "Kazandibi", 5, 3, 95, "8690000000219"},
    // Entered later on a keyboard without Turkish letters, as POS data often is: the platforms
    // spell these dishes properly, so matching them by name needs accent-blind comparison.
    {"STK022", "IZGARA KOFTE", 1, 1, 210, "8690000000227"},
    {"STK023", "BEYTI SARMA", 1, 1, 250, "8690000000234"},
    {"STK024", "KUZU SIS", 1, 1, 290, "8690000000241"},
    {"STK025", "PATLICAN KEBAP", 1, 1, 260, "8690000000258"},
    {"STK026", "KARISIK IZGARA (4 KISILIK)", 1, 1, 1300, "8690000000265"},
    {"STK027", "KUSBASILI PIDE", 2, 1, 230, "8690000000272"},
    {"STK028", "YOGURTLU YAYLA CORBA", 3, 1, 60, "8690000000289"},
    {"STK029", "ISKEMBE CORBASI", 3, 1, 80, "8690000000296"},
    {"STK030", "GAVURDAGI SALATA", 3, 1, 75, "8690000000302"},
    {"STK031", "TAVUK KANAT", 1, 1, 200, "8690000000319"},
};

// Joined to its stock item by stockCode at insert time; a code no item carries inserts no feature
// row.
struct Feature {
    const char* stockCode;
    const char* text;
    std::int64_t priceUnits;
};

const Feature kFeatures[] = {
    {"STK001", "Acılı", 0},           {"STK001", "Acısız", 0},          {"STK001", "Ekstra Lavaş", 15},
    {"STK004", "Ekstra Tereyağı", 25}, {"STK005", "Bol Limonlu", 0},     {"STK005", "Soğansız", 0},
    {"STK007", "Ekstra Kaşar", 40},    {"STK014", "Şekersiz", 0},        {"STK016", "Sade", 0},
    {"STK016", "Orta", 0},             {"STK016", "Şekerli", 0},         {"STK018", "Dondurmalı", 30},
    {"STK022", "3 ADET KOFTE", 60},    {"STK023", "YOGURTSUZ", 0},
};

// The demo menu the platform simulator serves (menu number = its id digits), with the POS
// barcode or feature each item is matched to. Şalgam Suyu stays unmatched so the matching
// window has work to show.
struct MenuProduct {
    // number is also the digits of the item's platform id (see PlatformId). An empty barcode
    // leaves the product unmatched, because no match row is written for it.
    int number;
    const char* name;
    const char* title;
    std::int64_t priceUnits;
    const char* barcode;
};
const MenuProduct kMenuProducts[] = {
    {1001, "Adana Kebap", "Kebaplar", 180, "8690000000011"},
    {1002, "Urfa Kebap", "Kebaplar", 175, "8690000000028"},
    {1003, "İskender", "Kebaplar", 220, "8690000000042"},
    {1004, "Tavuk Şiş", "Kebaplar", 160, "8690000000035"},
    {1005, "Lahmacun", "Pide ve Lahmacun", 60, "8690000000059"},
    {1006, "Kaşarlı Karışık Pide", "Pide ve Lahmacun", 150, "8690000000080"},
    {1007, "Mercimek Çorbası", "Çorbalar", 55, "8690000000097"},
    {1008, "Çoban Salata", "Salatalar", 50, "8690000000110"},
    {1009, "Künefe", "Tatlılar", 90, "8690000000189"},
    {1010, "Ayran", "İçecekler", 20, "8690000000127"},
    {1011, "Şalgam Suyu", "İçecekler", 25, ""},
};

// productNumber must be a number in kMenuProducts. featureStockCode and featureText must name a
// row in kFeatures, or IdOf finds no row and the whole seed fails.
struct MenuOption {
    int productNumber;
    int number;
    const char* name;
    std::int64_t priceUnits;
    const char* featureStockCode;  // with featureText: the POS feature it is matched to
    const char* featureText;
};
const MenuOption kMenuOptions[] = {
    {1001, 2001, "Ekstra Lavaş", 10, "STK001", "Ekstra Lavaş"},
    {1001, 2002, "Ekstra Acılı", 0, "STK001", "Acılı"},
    {1003, 2004, "Ekstra Tereyağı", 15, "STK004", "Ekstra Tereyağı"},
    {1006, 2006, "Ekstra Kaşar", 20, "STK007", "Ekstra Kaşar"},
    {1009, 2008, "Dondurmalı", 20, "STK018", "Dondurmalı"},
};

// Getir Yemek ids are 24 hex digits; the simulator builds them from a kind and the number.
// Yemeksepeti's catalogue ids carry a letter ("P1008", "O2001"); Trendyol Yemek's are the number.
std::string GetirId(unsigned kind, int number) {
    // The id is 14 fixed characters, then kind as 4 hex digits, then number as 6 decimal digits,
    // 24 characters in all. For example, kind 0xb1 with number 1001 ends in "00b1001001". A number
    // above 999999 would make it longer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "64b7e3f2a9c41d%04x%06d", kind, number);
    return buf;
}
constexpr unsigned kGetirProduct = 0xb1;
constexpr unsigned kGetirOption = 0xb2;

// getirKind also picks the letter for platform 0, so option 2001 becomes "O2001" and product 1008
// becomes "P1008". Any platform other than 0 or 4 gets the bare digits, as in "2001".
std::string PlatformId(int platformType, unsigned getirKind, int number) {
    if (platformType == 4) return GetirId(getirKind, number);
    if (platformType == 0) return (getirKind == kGetirProduct ? "P" : "O") + std::to_string(number);
    return std::to_string(number);
}

// Yemeksepeti's lines reach the POS with its own product ids; the POS finds their stock items
// through the same match tables as the other platforms', so the demo matches them there too.
constexpr int kDemoPlatforms[] = {0, 4, 5};

// Returns the first column of the first row. With no row, rows.at(0) throws std::out_of_range
// rather than a DbError, and CreateDemoData's catch rolls back and rethrows it.
std::int64_t IdOf(IDbBackend& db, const std::string& sql, const std::vector<DbValue>& params) {
    return db.Query(sql, params).rows.at(0).at(0).AsInt();
}

}  // namespace

// Built once, on first call, as a function-local static. It is platform-major: 3 platforms times
// 11 products gives 33 entries, with the barcodes copied from kMenuProducts.
const std::vector<DemoCatalogueProduct>& DemoCatalogueProducts() {
    static const std::vector<DemoCatalogueProduct> products = [] {
        std::vector<DemoCatalogueProduct> v;
        for (int platform : kDemoPlatforms)
            for (const MenuProduct& p : kMenuProducts)
                v.push_back({platform, PlatformId(platform, kGetirProduct, p.number), p.name,
                             Currency::FromUnits(p.priceUnits), p.barcode});
        return v;
    }();
    return products;
}

void CreateDemoData(IDbBackend& db, const IClock& clock) {
    // The schema is created even when data exists. Any branch row counts as already seeded, so a
    // database holding real branches is left untouched and a second call adds nothing.
    CreateEmbeddedSchema(db);
    if (!db.Query("SELECT ID FROM TBL_SUBE_MAIN LIMIT 1", {}).Empty()) return;

    const DbValue now = DbValue::Date(LocalNow(clock));
    const auto text = [](const char* s) { return DbValue::Text(s); };
    const auto money = [](std::int64_t units) { return DbValue::Money(Currency::FromUnits(units)); };

    // Inside a caller's transaction the inserts join it. On failure, rolling back is left to the
    // caller, because only a transaction begun here is committed or rolled back here.
    const bool ownTransaction = !db.InTransaction();
    if (ownTransaction) db.BeginTransaction();
    try {
        const std::string branch =
            "INSERT INTO TBL_SUBE_MAIN (ID, SUBEKODU, SUBEADI, ISMERKEZ, AKTIF, ADRES, IL, ILCE, TELEFON, CREATEDATE) "
            "VALUES (?, ?, ?, ?, 1, ?, 'İstanbul', ?, ?, ?)";
        // The demo branch is the central one (ISMERKEZ true). The second branch takes the fixed id
        // 2, and both are active.
        db.Execute(branch, {DbValue::Int(kDemoBranchId), DbValue::Text(std::string(kDemoBranchCode)),
                            text("Merkez Beşiktaş"), DbValue::Bool(true), text("Sinanpaşa Mah. Ihlamurdere Cad. No:12"),
                            text("Beşiktaş"), text("0212 555 10 20"), now});
        db.Execute(branch, {DbValue::Int(2), text("KDK"), text("Kadıköy Şube"), DbValue::Bool(false),
                            text("Caferağa Mah. Moda Cad. No:45"), text("Kadıköy"), text("0216 555 30 40"), now});

        const char* printerGroups[] = {"Mutfak", "Bar", "Tatlı"};
        for (int i = 0; i < 3; ++i)
            db.Execute("INSERT INTO TBL_YAZICI_GRUP (ID, GRUPADI) VALUES (?, ?)",
                       {DbValue::Int(i + 1), text(printerGroups[i])});
        const char* stockGroups[] = {"Kebaplar", "Pideler", "Çorba ve Salata", "İçecekler", "Tatlılar"};
        for (int i = 0; i < 5; ++i)
            db.Execute("INSERT INTO TBL_STOK_GRUP (ID, GRUPADI) VALUES (?, ?)", {DbValue::Int(i + 1), text(stockGroups[i])});

        // Pre-increment gives the first item PLU 101; with 31 items the last gets 131.
        int plu = 100;
        for (const Item& it : kItems) {
            db.Execute("INSERT INTO TBL_STOK_MAIN (STOKKODU, STOKADI, STOKGRUPID, YAZICIGRUPID, FIYAT, PLUNO, DEPTNO, "
                       "BARKODTIPID, MENSEI, KDV, CREATEDATE) VALUES (?, ?, ?, ?, ?, ?, 1, 1, 'Türkiye', 10, ?)",
                       {text(it.code), text(it.name), DbValue::Int(it.stockGroup), DbValue::Int(it.printerGroup),
                        money(it.priceUnits), DbValue::Int(++plu), now});
            // last_insert_rowid() ties the barcode to the stock row inserted just above. No other
            // insert may come between these two statements.
            db.Execute("INSERT INTO TBL_STOK_BARKOD (STOKID, BARKOD) VALUES (last_insert_rowid(), ?)", {text(it.barcode)});
        }
        for (const Feature& f : kFeatures)
            db.Execute("INSERT INTO TBL_STOK_OZELLIK (STOKID, ACIKLAMA, FIYAT) "
                       "SELECT ID, ?, ? FROM TBL_STOK_MAIN WHERE STOKKODU = ?",
                       {text(f.text), money(f.priceUnits), text(f.stockCode)});

        const char* couriers[][3] = {{"Mehmet Yılmaz", "0532 111 22 33", "Beşiktaş"},
                                     {"Ahmet Demir", "0533 444 55 66", "Şişli"},
                                     {"Emre Kaya", "0535 777 88 99", "Kadıköy"}};
        for (const auto& c : couriers)
            db.Execute("INSERT INTO TBL_ADISYON_KURYE (AKTIF, KURYEADI, TELEFON, IL, ILCE, PRIMYUZDE, CREATEDATE, "
                       "CREATEUSERID) VALUES (1, ?, ?, 'İstanbul', ?, 5, ?, 1)",
                       {text(c[0]), text(c[1]), text(c[2]), now});

        // The title is taken from the menu entry with the same name, except on platform 5, which
        // keeps "GENEL". Product rows get TIP 'Products' and an empty OPTIONID, which is how the
        // product match list looks up a platform name.
        for (const DemoCatalogueProduct& p : DemoCatalogueProducts()) {
            const char* title = "GENEL";  // Trendyol Yemek imports carry no description
            for (const MenuProduct& m : kMenuProducts)
                if (p.platformType != 5 && p.name == m.name) title = m.title;
            db.Execute("INSERT INTO TBL_STOK_YEMEK_SEPETI (TIP, PRODUCTID, OPTIONID, NAME, TITLE, PRICE, CREATEDATE) "
                       "VALUES ('Products', ?, '', ?, ?, ?, ?)",
                       {DbValue::Text(p.productId), DbValue::Text(p.name), text(title), DbValue::Money(p.price), now});
            if (!p.barcode.empty())
                db.Execute("INSERT INTO TBL_STOK_YEMEK_SEPETI_ESLESME (YEMEKSEPETIID, BARKOD, CHANGEDATE) VALUES (?, ?, ?)",
                           {DbValue::Text(p.productId), DbValue::Text(p.barcode), now});
        }
        // Each option row carries its parent product's platform id as PRODUCTID and its own id as
        // OPTIONID. Its feature match is keyed by that option id, with the feature found through
        // the stock code and feature text.
        for (int platform : kDemoPlatforms) {
            for (const MenuOption& o : kMenuOptions) {
                const std::string optionId = PlatformId(platform, kGetirOption, o.number);
                db.Execute(
                    "INSERT INTO TBL_STOK_YEMEK_SEPETI (TIP, PRODUCTID, OPTIONID, NAME, TITLE, PRICE, CREATEDATE) "
                    "VALUES ('Options', ?, ?, ?, '', ?, ?)",
                    {DbValue::Text(PlatformId(platform, kGetirProduct, o.productNumber)), DbValue::Text(optionId),
                     text(o.name), money(o.priceUnits), now});
                const std::int64_t feature =
                    IdOf(db,
                         "SELECT O.ID FROM TBL_STOK_OZELLIK O JOIN TBL_STOK_MAIN S ON S.ID = O.STOKID "
                         "WHERE S.STOKKODU = ? AND O.ACIKLAMA = ?",
                         {text(o.featureStockCode), text(o.featureText)});
                db.Execute(
                    "INSERT INTO TBL_STOK_OZELLIK_YEMEK_SEPETI (YEMEKSEPETIID, OZELLIKID, CHANGEDATE) VALUES (?, ?, ?)",
                    {DbValue::Text(optionId), DbValue::Int(feature), now});
            }
        }
    } catch (...) {
        // Undo only a transaction begun here, then pass the original exception on.
        if (ownTransaction) db.Rollback();
        throw;
    }
    if (ownTransaction) db.Commit();
}

// Triples of section, key and value. An empty printerName adds no printer settings; otherwise the
// same printer serves the receipt and printer groups "1" to "3", the ids the demo printer groups
// get.
std::vector<std::tuple<std::string, std::string, std::string>> DemoSettings(std::string_view printerName) {
    std::vector<std::tuple<std::string, std::string, std::string>> s = {
        {"SETTINGS", "CONNSTR", "Provider=SQLite;Data Source=pos.db"},
        {"SETTINGS", "USERCODE", "DEMO"},
        {"SETTINGS", "TEST", "0"},
        {"SIPARIS", "SUBEKODU", std::string(kDemoBranchCode)},
        {"DB", "SUBEID", std::to_string(kDemoBranchId)},
        {"DB", "SERVINEKKAYITSAYISI", "100"},
        {"SERVINEK", "NOACCEPT", "0"},
    };
    if (!printerName.empty()) {
        const std::string printer(printerName);
        s.emplace_back("SETTINGS", "ADISYONPRINTER", printer);
        for (const char* group : {"1", "2", "3"}) s.emplace_back("PRINTERS", group, printer);
    }
    return s;
}

}  // namespace od
