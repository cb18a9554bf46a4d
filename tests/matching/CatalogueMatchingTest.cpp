// The catalogue beside the POS database: loading with the saved matches and suggestions,
// import, saving, and a platform that fails.
#include <set>

#include "MatchingFixture.h"
#include "ProcedureSpy.h"
#include "pos/ProgramConnection.h"

namespace od::testing_matching {
namespace {

// Drives the catalogue matching functions directly, with no window, once for each platform profile
// through the BothPlatforms fixture. A load fills MatchGrids from the simulator's catalogue, then
// adds the saved matches and the suggestions read from the POS database. An import writes the grid
// rows to TBL_STOK_YEMEK_SEPETI, and a save writes edited matches that a second load must read
// back. Each loading test checks that platformError is empty before it trusts the grids, because a
// failed platform call leaves the grids empty. The later MatchingTest cases build grids by hand or
// from an in-memory catalogue, and the demo data the fixture creates fixes every name, barcode and
// count these tests expect.
TEST_P(BothPlatforms, LoadShowsSavedMatchesAndSuggestsTheRest) {
    const CatalogueLoad load = Load(*GetParam());
    ASSERT_EQ(load.platformError, "");
    const MatchGrids& g = load.grids;
    // The no field is the row's one-based position as text, so the first row shows "1".
    EXPECT_GE(g.products.size(), 30u);
    EXPECT_EQ(g.products.front().no, "1");

    // Each case names a catalogue product and what the load must show for it. An empty barcode and
    // stock name mean there is no saved match. An empty suggestion means either that the row is
    // already matched or that no stock item came close.
    struct Case {
        const char* product;
        const char* barcode;  // saved match
        const char* stockName;
        const char* suggested;  // suggestion of an unmatched row
    } cases[] = {
        {"Adana Kebap", "8690000000011", "Adana Kebap", ""},  // matched: no suggestion
        {"Şalgam Suyu", "", "", "Şalgam"},
        {"Izgara Köfte", "", "", "IZGARA KOFTE"},
        {"İşkembe Çorbası", "", "", "ISKEMBE CORBASI"},
        {"Karışık Izgara Tabağı (4 Kişilik)", "", "", "KARISIK IZGARA (4 KISILIK)"},
        {"Patlıcan Kebabı", "", "", "PATLICAN KEBAP"},  // the possessive and the softened p
        {"Mevsim Salata", "", "", ""},                  // the POS has no such item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // Product returns null for an unknown name, and the ASSERT stops the case before the
        // dereferences below.
        const ProductRow* p = Product(g, c.product);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->barcode, c.barcode);
        EXPECT_EQ(p->stockName, c.stockName);
        EXPECT_EQ(p->suggestedName, c.suggested);
    }
    // FormatPrice puts a dot between thousands and a comma before the decimals, so a price of 1250
    // shows as 1.250,00.
    EXPECT_EQ(FormatPrice(Product(g, "Karışık Izgara Tabağı (4 Kişilik)")->price), "1.250,00");

    // Options: a saved feature, and suggestions only among the features of the product's item.
    const OptionRow* lavas = Option(g, "Adana Kebap", "Ekstra Lavaş");
    ASSERT_NE(lavas, nullptr);
    // A saved option match carries both the feature's name and its id.
    EXPECT_EQ(lavas->featureName, "Ekstra Lavaş");
    EXPECT_FALSE(lavas->featureId.empty());
    EXPECT_EQ(Option(g, "Türk Kahvesi", "Orta")->suggestedFeatureName, "Orta");
    // A suggestion need not keep the option's word order or case: "Ekstra Köfte (3 Adet)" is
    // offered the feature "3 ADET KOFTE".
    EXPECT_EQ(Option(g, "Izgara Köfte", "Ekstra Köfte (3 Adet)")->suggestedFeatureName, "3 ADET KOFTE");
    EXPECT_EQ(Option(g, "Kola", "Şekersiz (Zero)")->suggestedFeatureName, "Şekersiz");
    // The lavash basket of the platter is no feature of the platter's item.
    EXPECT_EQ(Option(g, "Karışık Izgara Tabağı (4 Kişilik)", "Ekstra Lavaş Sepeti")->suggestedFeatureName,
              "");
    // Ten demo products have saved matches, so the unmatched count plus ten must equal the number
    // of product rows.
    EXPECT_EQ(g.UnmatchedProducts() + 10, g.products.size()) << "the demo matched ten products";
}

TEST_P(BothPlatforms, ImportWritesEveryRowWithItsTitleAndFullPrice) {
    const CatalogueLoad load = Load(*GetParam());
    ASSERT_EQ(load.platformError, "");
    // The table is emptied first, so the counts below see only the rows this import writes.
    conn.Execute("DELETE FROM TBL_STOK_YEMEK_SEPETI");
    std::size_t lastDone = 0, lastTotal = 0;
    // The callback receives (done, total) progress; only its last call is kept, and that call must
    // report completion.
    ImportCatalogue(conn, *GetParam(), load.grids, [&](std::size_t done, std::size_t total) {
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(lastDone, lastTotal);
    // The total is one step per grid row, products plus options.
    EXPECT_EQ(lastTotal, load.grids.products.size() + load.grids.options.size());

    // Options shared by two products are one row per product.
    const auto count = [&](const char* tip) {
        // COUNT(*) always returns one row, so rows[0][0] exists even when no row matches.
        return conn.Query("SELECT COUNT(*) FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = ?", {DbValue::Text(tip)})
            .rows[0][0]
            .AsInt();
    };
    EXPECT_EQ(count("Products"), static_cast<std::int64_t>(load.grids.products.size()));
    EXPECT_EQ(count("Options"), static_cast<std::int64_t>(load.grids.options.size()));

    const ProductRow* platter = Product(load.grids, "Karışık Izgara Tabağı (4 Kişilik)");
    const ResultSet row = conn.Query(
        "SELECT NAME, TITLE, PRICE, OPTIONID FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Products' AND PRODUCTID "
        "= ?",
        {DbValue::Text(platter->productId)});
    ASSERT_EQ(row.RowCount(), 1u);
    // PRICE holds the whole 1250 that the grid shows as 1.250,00.
    EXPECT_EQ(row.Value(0, "PRICE").AsCurrency(), Currency::FromUnits(1250));
    // A product row has an empty OPTIONID; option rows are found by TIP and by the pair PRODUCTID,
    // OPTIONID.
    EXPECT_EQ(row.Value(0, "OPTIONID").AsString(), "");
    // Getir Yemek writes the product's description as the title, and Trendyol Yemek writes the
    // fixed text "GENEL".
    const std::string title =
        GetParam()->platform == MatchingPlatform::GetirYemek ? platter->description : "GENEL";
    EXPECT_EQ(row.Value(0, "TITLE").AsString(), title);

    const OptionRow* pilav = Option(load.grids, "Izgara Köfte", "Yarım Porsiyon Pilav");
    const ResultSet opt = conn.Query(
        "SELECT NAME, TITLE, PRICE FROM TBL_STOK_YEMEK_SEPETI WHERE TIP = 'Options' AND PRODUCTID = ? AND "
        "OPTIONID = ?",
        {DbValue::Text(pilav->productId), DbValue::Text(pilav->optionId)});
    ASSERT_EQ(opt.RowCount(), 1u);
    EXPECT_EQ(opt.Value(0, "NAME").AsString(), "Yarım Porsiyon Pilav");
    // Option rows get an empty title on both platforms.
    EXPECT_EQ(opt.Value(0, "TITLE").AsString(), "");
    EXPECT_EQ(opt.Value(0, "PRICE").AsCurrency(), Currency::FromUnits(25));
}

TEST_P(BothPlatforms, SaveWritesEveryRowAndClearedRowsLoseTheirMatch) {
    CatalogueLoad load = Load(*GetParam());
    ASSERT_EQ(load.platformError, "");
    MatchGrids& g = load.grids;
    // Finds a product row's index by name for SetProductMatch, and throws when the name is absent
    // so the test cannot go on with an index that points at nothing.
    const auto index = [&](const std::string& name) {
        for (std::size_t i = 0; i < g.products.size(); ++i)
            if (g.products[i].name == name) return i;
        throw std::runtime_error("no row " + name);
    };
    // AcceptAllSuggestions returns how many rows it turned into matches; more than five must
    // change for the round trip to cover real edits.
    const std::size_t accepted = g.AcceptAllSuggestions();
    EXPECT_GT(accepted, 5u);
    // An empty barcode and an empty name clear the row's match.
    g.SetProductMatch(index("Adana Kebap"), "", "");                 // cleared
    // A barcode that no stock item has is kept as typed; the reload below shows it with an empty
    // stock name.
    g.SetProductMatch(index("Mevsim Salata"), "0000000000000", "");  // a typed barcode nobody has
    // An option id shared by several products is one match: every row of it is cleared.
    std::set<std::string> adanaOptions;
    // Collects the option ids under Adana Kebap, so that every row holding one of those ids can be
    // cleared.
    for (const auto& o : g.options)
        if (o.productName == "Adana Kebap") adanaOptions.insert(o.optionId);
    // Rows with these ids under other products are cleared too, because the save keeps one match
    // per option id.
    for (std::size_t i = 0; i < g.options.size(); ++i)
        if (adanaOptions.count(g.options[i].optionId)) g.SetOptionMatch(i, "", "");
    SaveMatches(conn, g);

    // The reload must return the rows in the same order, because the loops below compare the two
    // grids index by index.
    const CatalogueLoad again = Load(*GetParam());
    ASSERT_EQ(again.platformError, "");
    for (std::size_t i = 0; i < g.products.size(); ++i) {
        SCOPED_TRACE(g.products[i].name);
        EXPECT_EQ(again.grids.products[i].barcode, g.products[i].barcode);
    }
    for (std::size_t i = 0; i < g.options.size(); ++i) {
        SCOPED_TRACE(g.options[i].productName + " / " + g.options[i].optionName);
        EXPECT_EQ(again.grids.options[i].featureId, g.options[i].featureId);
    }
    // Izgara Köfte had only a suggestion before the save, so this stock name comes from the
    // accepted suggestion having been saved.
    EXPECT_EQ(Product(again.grids, "Izgara Köfte")->stockName, "IZGARA KOFTE");
    EXPECT_EQ(Product(again.grids, "Mevsim Salata")->barcode, "0000000000000");
    EXPECT_EQ(Product(again.grids, "Mevsim Salata")->stockName, "");
    EXPECT_EQ(Product(again.grids, "Adana Kebap")->barcode, "");
    // Saved or not, the suggestion of the cleared row is back.
    EXPECT_EQ(Product(again.grids, "Adana Kebap")->suggestedName, "Adana Kebap");
}

TEST_P(BothPlatforms, PlatformFailureIsReportedAndNothingIsRead) {
    // Each case arms one kind of failure in the simulator. The catalogue case gives a wrong-typed
    // products field to both platforms, since each profile reads only its own.
    struct Case {
        const char* name;
        std::function<void(sim::PlatformSimulator&)> fault;
    } cases[] = {
        {"server fault", [](sim::PlatformSimulator& s) { s.FailNext(sim::SimFault::Status(500), 5); }},
        {"not JSON", [](sim::PlatformSimulator& s) { s.FailNext(sim::SimFault::NotJson(), 5); }},
        {"catalogue without products",
         [](sim::PlatformSimulator& s) {
             s.SetGetirCatalogue(Json{{"productCategories", "none"}});
             s.SetTrendyolCatalogue(Json{{"products", 1}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The token cache is static, so it is reset so that no token from an earlier case carries
        // into this one.
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        c.fault(*sim);
        const CatalogueLoad load = Load(*GetParam());
        EXPECT_NE(load.platformError, "");
        // A failed load yields no partial grids: Empty() must hold.
        EXPECT_TRUE(load.grids.Empty());
        // The faults are cleared after each case, so the next case starts with a simulator that
        // answers.
        sim->ClearFaults();
    }
}

// Runs every BothPlatforms test once per profile; PlatformName gives each test name its GetirYemek
// or TrendyolYemek suffix.
INSTANTIATE_TEST_SUITE_P(Matching, BothPlatforms,
                         ::testing::Values(&GetirYemekMatching(), &TrendyolYemekMatching()), PlatformName);

TEST_F(MatchingTest, GridRowsFollowTheCatalogue) {
    // The first and third entries share product id p1, and the Ayran entry has no options.
    OwnedList<TSiparisProduct> catalogue;
    catalogue.push_back(std::make_unique<TSiparisProduct>("p1", "Lahmacun", "İnce", "p1", 60));
    catalogue.push_back(std::make_unique<TSiparisProduct>("p2", "Ayran", "", "p2", 20));  // no options
    catalogue.push_back(std::make_unique<TSiparisProduct>("p1", "Lahmacun (tekrar)", "", "p1", 65));
    catalogue[0]->Options().push_back(std::make_unique<TSiparisOption>("o1", "Acılı", 0));
    catalogue[2]->Options().push_back(std::make_unique<TSiparisOption>("o2", "Limonlu", 0));
    const MatchGrids g = GridsFromCatalogue(catalogue);
    ASSERT_EQ(g.products.size(), 3u);
    ASSERT_EQ(g.options.size(), 2u);
    // Rows are numbered by position within their own grid: the third product is "3" and the second
    // option is "2".
    EXPECT_EQ(g.products[2].no, "3");
    EXPECT_EQ(g.options[1].no, "2");
    EXPECT_EQ(g.options[0].productName, "Lahmacun");
    // A repeated product id: the earlier row names the option.
    EXPECT_EQ(g.options[1].productName, "Lahmacun");
    // The option keeps the repeated product id p1, even though it hangs under the third catalogue
    // entry.
    EXPECT_EQ(g.options[1].productId, "p1");
}

TEST_F(MatchingTest, AcceptingAProductOpensItsOptionsToSuggestions) {
    MatchGrids g;
    g.products = {{"1", "Türk Kahvesi", "", 50, "", "", "p1", "", ""}};
    g.options = {{"1", "Türk Kahvesi", "Orta Şekerli", 0, "", "o1", "", "p1", "", ""}};
    g.stock = {{"8690000000165", "Türk Kahvesi (Fincan)"}};
    // Two features share the name "Orta Şekerli", but only id 10 belongs to the stock item
    // suggested for the product, so the option's suggestion must pick id 10.
    g.features = {{"10", "Orta Şekerli", "Türk Kahvesi (Fincan)"}, {"11", "Orta Şekerli", "Çay"}};
    g.Suggest();
    EXPECT_EQ(g.products[0].suggestedName, "Türk Kahvesi (Fincan)");
    EXPECT_EQ(g.options[0].suggestedFeatureId, "10") << "the feature of the suggested item, not of the tea";
    // The count covers options as well: one product plus one option gives 2. The option's feature
    // comes from the stock item its product was just matched to.
    EXPECT_EQ(g.AcceptAllSuggestions(), 2u);
    EXPECT_EQ(g.products[0].barcode, "8690000000165");
    EXPECT_EQ(g.options[0].featureId, "10");
    EXPECT_EQ(g.UnmatchedProducts() + g.UnmatchedOptions(), 0u);
    EXPECT_FALSE(g.AcceptProductSuggestion(0)) << "a matched row has nothing to accept";
    // With an empty barcode the name argument is ignored, so clearing always empties the stock
    // name.
    g.SetProductMatch(0, "", "ignored");
    EXPECT_EQ(g.products[0].stockName, "");
    // Clearing leaves the suggestion in place, so the row can be accepted again.
    EXPECT_EQ(g.products[0].suggestedBarcode, "8690000000165");
}

// A worker's connection finds the program folder's database, not one beside the current folder.
TEST_F(MatchingTest, WorkerConnectionOpensTheProgramFoldersDatabase) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path cwd = fs::current_path();
    // With the current folder moved, a database path resolved against it would land in elsewhere;
    // OpenProgramConnection must use the program folder from the settings instead.
    fs::current_path(elsewhere);
    TConnection worker;
    EXPECT_NO_THROW(OpenProgramConnection(worker, *settings, kProgramCommandTimeout));
    // The folder is restored before any ASSERT can return early, so later tests run in the folder
    // they expect.
    fs::current_path(cwd);
    ASSERT_TRUE(worker.Connected());
    EXPECT_EQ(StockNameForBarcode(worker, "8690000000227"), "IZGARA KOFTE");
    // No database file was created beside the other current folder.
    EXPECT_FALSE(fs::exists(elsewhere / "pos.db"));
}

TEST_F(MatchingTest, TypedBarcodeFindsItsStockName) {
    EXPECT_EQ(StockNameForBarcode(conn, "8690000000227"), "IZGARA KOFTE");
    // A leading part of a barcode finds nothing, so the look-up needs the whole barcode.
    EXPECT_EQ(StockNameForBarcode(conn, "869"), "");
}

// Suggestions are a help: a look-up behind them that fails leaves the catalogue and its saved
// matches loaded, without that look-up's suggestions, and one text saying why.
TEST_F(MatchingTest, SuggestionLookUpsThatFailLeaveTheLoadStanding) {
    constexpr const char* kStock = "SP_STOK_MAIN_BROWSE";
    constexpr const char* kFeatures = "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE";
    // failing lists the procedures the spy makes fail. The two suggestion fields give what Izgara
    // Köfte and its option must show in that case.
    struct Case {
        const char* name;
        std::vector<const char*> failing;
        const char* productSuggestion;  // of "Izgara Köfte"
        const char* optionSuggestion;   // of its "Ekstra Köfte (3 Adet)": a feature of the suggested item
    } cases[] = {
        {"all read", {}, "IZGARA KOFTE", "3 ADET KOFTE"},
        {"stock items", {kStock}, "", ""},
        {"features", {kFeatures}, "IZGARA KOFTE", ""},
        {"both", {kStock, kFeatures}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spy = std::make_shared<testing::ProcedureSpy>();
        for (const char* p : c.failing) spy->Fail(p);
        // The spied connection opens the fixture's database file, so the load sees the same data
        // as conn while the spy makes the named procedures fail.
        auto spied = testing::SpiedConnection((dir / "pos.db").string(), spy);
        const CatalogueLoad load =
            LoadCatalogue(GetirYemekMatching(), {*settings, *spied, clock, *transport, dir}, SavedKey());
        ASSERT_EQ(load.platformError, "");
        EXPECT_GE(load.grids.products.size(), 30u);
        EXPECT_EQ(Product(load.grids, "Adana Kebap")->barcode, "8690000000011") << "saved matches are read";
        EXPECT_EQ(Product(load.grids, "Izgara Köfte")->suggestedName, c.productSuggestion);
        EXPECT_EQ(Option(load.grids, "Izgara Köfte", "Ekstra Köfte (3 Adet)")->suggestedFeatureName,
                  c.optionSuggestion);
        // With nothing failing, no suggestions error is reported.
        if (c.failing.empty()) {
            EXPECT_EQ(load.suggestionsError, "");
            continue;
        }
        // rfind(x, 0) == 0 checks that the error starts with kNoSuggestions; the name of each
        // failing procedure must then appear somewhere in that text.
        EXPECT_EQ(load.suggestionsError.rfind(matching_text::kNoSuggestions, 0), 0u) << load.suggestionsError;
        for (const char* p : c.failing) EXPECT_NE(load.suggestionsError.find(p), std::string::npos) << p;
    }
}

}  // namespace
}  // namespace od::testing_matching
