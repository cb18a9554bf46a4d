#include "matching/CatalogueMatching.h"

#include <cmath>

#include "matching/NameMatcher.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "pos/Database.h"
#include "settings/Currency.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// Lists for suggestions ask for everything the procedure holds, not the first screenful.
constexpr std::int64_t kAllRows = 1'000'000;

ResultSet BrowseAll(TConnection& connection, const std::string& procedure) {
    TStoredProc proc(connection, procedure);
    proc.Refresh();
    for (const auto& p : proc.Parameters())
        if (EqualsIgnoreCase(p.name, "@RECORDCOUNT")) proc.SetParam("@RECORDCOUNT", DbValue::Int(kAllRows));
    return proc.Open();
}

std::string TextOf(const ResultSet& rs, std::size_t row, std::string_view column) {
    if (rs.ColumnIndex(column) < 0) return {};
    const DbValue& v = rs.Value(row, column);
    return v.IsNull() ? std::string() : v.AsString();
}

void Report(const MatchingProgress& progress, std::size_t done, std::size_t total) {
    if (progress) progress(done, total);
}

}  // namespace

std::string FormatPrice(double price) {
    return FormatMoneyTr(Currency::FromDouble(price));
}

void MatchGrids::Suggest() {
    std::vector<std::string> stockNames;
    stockNames.reserve(stock.size());
    for (const auto& s : stock) stockNames.push_back(s.name);
    const NameMatcher stockMatcher(stockNames);
    for (ProductRow& p : products) {
        p.suggestedBarcode.clear();
        p.suggestedName.clear();
        p.candidates.clear();
        if (!p.barcode.empty()) continue;
        p.candidates = stockMatcher.Closest(p.name);
        if (const auto i = stockMatcher.Suggest(p.name)) {
            p.suggestedBarcode = stock[*i].barcode;
            p.suggestedName = stock[*i].name;
        }
    }

    std::vector<std::string> featureNames;
    featureNames.reserve(features.size());
    for (const auto& f : features) featureNames.push_back(f.description);
    const NameMatcher featureMatcher(featureNames);
    for (OptionRow& o : options) {
        o.suggestedFeatureId.clear();
        o.suggestedFeatureName.clear();
        if (!o.featureId.empty()) continue;
        std::string stockName;
        for (const ProductRow& p : products) {
            if (p.productId != o.productId) continue;
            stockName = !p.barcode.empty() ? p.stockName : p.suggestedName;
            break;
        }
        if (stockName.empty()) continue;
        std::vector<std::size_t> own;
        for (std::size_t i = 0; i < features.size(); ++i)
            if (EqualsIgnoreCase(features[i].stockName, stockName)) own.push_back(i);
        if (const auto i = featureMatcher.Suggest(o.optionName, own)) {
            o.suggestedFeatureId = features[*i].id;
            o.suggestedFeatureName = features[*i].description;
        }
    }
}

std::size_t MatchGrids::UnmatchedProducts() const {
    std::size_t n = 0;
    for (const auto& p : products) n += p.barcode.empty() ? 1 : 0;
    return n;
}

std::size_t MatchGrids::UnmatchedOptions() const {
    std::size_t n = 0;
    for (const auto& o : options) n += o.featureId.empty() ? 1 : 0;
    return n;
}

bool MatchGrids::AcceptProductSuggestion(std::size_t row) {
    ProductRow& p = products.at(row);
    if (p.suggestedBarcode.empty() || !p.barcode.empty()) return false;
    SetProductMatch(row, p.suggestedBarcode, p.suggestedName);
    return true;
}

bool MatchGrids::AcceptProductCandidate(std::size_t row, std::size_t candidate) {
    const ProductRow& p = products.at(row);
    if (candidate >= p.candidates.size() || p.candidates[candidate] >= stock.size()) return false;
    const StockCandidate& c = stock[p.candidates[candidate]];
    SetProductMatch(row, c.barcode, c.name);
    return true;
}

bool MatchGrids::AcceptOptionSuggestion(std::size_t row) {
    OptionRow& o = options.at(row);
    if (o.suggestedFeatureId.empty() || !o.featureId.empty()) return false;
    SetOptionMatch(row, o.suggestedFeatureId, o.suggestedFeatureName);
    return true;
}

std::size_t MatchGrids::AcceptAllSuggestions() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < products.size(); ++i) n += AcceptProductSuggestion(i) ? 1 : 0;
    // Products first: an accepted product decides which features its options may take.
    Suggest();
    for (std::size_t i = 0; i < options.size(); ++i) n += AcceptOptionSuggestion(i) ? 1 : 0;
    return n;
}

void MatchGrids::SetProductMatch(std::size_t row, std::string barcode, std::string stockName) {
    ProductRow& p = products.at(row);
    p.barcode = std::move(barcode);
    p.stockName = p.barcode.empty() ? std::string() : std::move(stockName);
    p.edited = true;
    Suggest();
}

void MatchGrids::SetOptionMatch(std::size_t row, std::string featureId, std::string featureName) {
    const std::string optionId = options.at(row).optionId;
    if (featureId.empty()) featureName.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
        OptionRow& o = options[i];
        if (i != row && (optionId.empty() || o.optionId != optionId)) continue;
        o.featureId = featureId;
        o.featureName = featureName;
        o.edited = true;
    }
    Suggest();
}

bool MatchGrids::Unsaved() const {
    for (const auto& p : products)
        if (p.edited) return true;
    for (const auto& o : options)
        if (o.edited) return true;
    return false;
}

void MatchGrids::MarkSaved() {
    for (auto& p : products) p.edited = false;
    for (auto& o : options) o.edited = false;
}

void MatchGrids::CarryEdits(const MatchGrids& earlier) {
    for (const ProductRow& e : earlier.products) {
        if (!e.edited || e.productId.empty()) continue;
        for (ProductRow& p : products) {
            if (p.productId != e.productId) continue;
            p.barcode = e.barcode;
            p.stockName = e.stockName;
            p.edited = true;
        }
    }
    for (const OptionRow& e : earlier.options) {
        if (!e.edited || e.optionId.empty()) continue;
        for (OptionRow& o : options) {
            if (o.optionId != e.optionId) continue;
            o.featureId = e.featureId;
            o.featureName = e.featureName;
            o.edited = true;
        }
    }
    Suggest();
}

std::string MatchGrids::FeatureRefusal(std::size_t optionRow, const std::string& featureStockName) const {
    const OptionRow& o = options.at(optionRow);
    for (const ProductRow& p : products) {
        if (p.productId != o.productId) continue;
        // A product not matched yet, or matched to a barcode no item has, leaves nothing to check.
        if (p.barcode.empty() || p.stockName.empty() || EqualsIgnoreCase(p.stockName, featureStockName))
            return {};
        return "Seçilen özellik \"" + featureStockName + "\" stok kartına ait; \"" + o.productName +
               "\" ürünü \"" + p.stockName +
               "\" stok kartıyla eşleşmiş. Bu stok kartının özelliklerinden seçin.!";
    }
    return {};
}

MatchGrids GridsFromCatalogue(const OwnedList<TSiparisProduct>& products) {
    MatchGrids g;
    for (const auto& product : products) {
        ProductRow p;
        p.no = std::to_string(g.products.size() + 1);
        p.name = product->Name();
        p.description = product->Description();
        p.price = product->Price();
        p.productId = product->Id();
        g.products.push_back(std::move(p));
        // With duplicate product ids the earlier row names the options.
        std::string productName;
        for (const ProductRow& row : g.products) {
            if (row.productId == product->Id()) {
                productName = row.name;
                break;
            }
        }
        for (const auto& option : product->Options()) {
            OptionRow o;
            o.no = std::to_string(g.options.size() + 1);
            o.productName = productName;
            o.optionName = option->Name();
            o.price = option->Price();
            o.optionId = option->Id();
            o.productId = product->Id();
            g.options.push_back(std::move(o));
        }
    }
    return g;
}

void ReadSavedMatches(TConnection& connection, MatchGrids& grids) {
    TStoredProc products(connection, "SP_STOK_YEMEK_SEPETI_LIST;1");
    for (ProductRow& p : grids.products) {
        products.Refresh();
        products.SetParam("@YEMEKSEPETIID", DbValue::Text(p.productId));
        const ResultSet rs = products.Open();
        if (rs.Empty()) continue;
        p.barcode = TextOf(rs, 0, "BARKOD");
        p.stockName = TextOf(rs, 0, "STOKADI");
    }
    TStoredProc options(connection, "SP_STOK_OZELLIK_YEMEK_SEPETI_LIST;1");
    for (OptionRow& o : grids.options) {
        options.Refresh();
        options.SetParam("@YEMEKSEPETIID", DbValue::Text(o.optionId));
        const ResultSet rs = options.Open();
        if (rs.Empty()) continue;
        o.featureName = TextOf(rs, 0, "ACIKLAMA");
        o.featureId = TextOf(rs, 0, "OZELLIKID");
    }
}

std::vector<StockCandidate> ReadStockCandidates(TConnection& connection) {
    const ResultSet rs = BrowseAll(connection, "SP_STOK_MAIN_BROWSE;1");
    std::vector<StockCandidate> out;
    for (std::size_t r = 0; r < rs.RowCount(); ++r) {
        StockCandidate c{TextOf(rs, r, "BARKOD"), TextOf(rs, r, "STOKADI")};
        // A product is matched by barcode; an item without one cannot be its match.
        if (!c.barcode.empty()) out.push_back(std::move(c));
    }
    return out;
}

std::vector<FeatureCandidate> ReadFeatureCandidates(TConnection& connection) {
    const ResultSet rs = BrowseAll(connection, "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE");
    std::vector<FeatureCandidate> out;
    for (std::size_t r = 0; r < rs.RowCount(); ++r)
        out.push_back({TextOf(rs, r, "OZELLIKID"), TextOf(rs, r, "ACIKLAMA"), TextOf(rs, r, "STOKADI")});
    return out;
}

std::unique_ptr<TSiparisEntegrasyon> MakeCatalogueClient(const MatchingProfile& profile,
                                                         const CatalogueServices& services,
                                                         const std::string& typedKey) {
    const TClientContext context{services.settings, &services.connection, services.clock, services.transport,
                                 services.programFolder};
    const bool test = profile.clientTestKey && services.settings.Read(*profile.clientTestKey) == kFlagOn;
    std::unique_ptr<TSiparisEntegrasyon> client;
    switch (profile.platform) {
        case MatchingPlatform::GetirYemek:
            client = std::make_unique<TSiparisGetirYemekEntegrasyon>(context, test);
            break;
        case MatchingPlatform::TrendyolYemek:
            client = std::make_unique<TSiparisTrendyolYemekEntegrasyon>(context, test);
            break;
    }
    if (profile.clientTakesTypedKey) client->RestaurantSecretKey = typedKey;
    return client;
}

CatalogueLoad LoadCatalogue(const MatchingProfile& profile, const CatalogueServices& services,
                            const std::string& typedKey) {
    CatalogueLoad load;
    auto client = MakeCatalogueClient(profile, services, typedKey);
    ResultPtr<TSiparisProduct> result;
    try {
        result = client->GetProducts();
    } catch (const PlatformReplyError& e) {
        load.platformError = e.what();
        return load;
    }
    if (!result->ErrorMessage.empty()) {
        load.platformError = result->ErrorMessage;
        return load;
    }
    load.grids = GridsFromCatalogue(result->Results());
    ReadSavedMatches(services.connection, load.grids);
    std::string failed;
    const auto candidates = [&](auto read, auto& into) {
        try {
            into = read(services.connection);
        } catch (const std::exception& e) {
            failed += (failed.empty() ? "" : "; ") + std::string(e.what());
        }
    };
    candidates(ReadStockCandidates, load.grids.stock);
    candidates(ReadFeatureCandidates, load.grids.features);
    if (!failed.empty()) load.suggestionsError = matching_text::kNoSuggestions + failed;
    load.grids.Suggest();
    return load;
}

void ImportCatalogue(TConnection& connection, const MatchingProfile& profile, const MatchGrids& grids,
                     const MatchingProgress& progress) {
    const std::size_t total = grids.products.size() + grids.options.size();
    std::size_t done = 0;
    TStoredProc sp(connection, "SP_STOK_YEMEK_SEPETI_INSERT;1");
    for (const ProductRow& p : grids.products) {
        Report(progress, done++, total);
        if (p.productId.empty()) continue;
        sp.Refresh();
        sp.SetParam("@TIP", DbValue::Text("Products"));
        sp.SetParam("@OPTIONID", DbValue::Text(""));
        sp.SetParam("@PRODUCTID", DbValue::Text(p.productId));
        sp.SetParam("@NAME", DbValue::Text(p.name));
        sp.SetParam("@TITLE", DbValue::Text(profile.importTitle ? *profile.importTitle : p.description));
        sp.SetParam("@PRICE", DbValue::Float(p.price));
        sp.ExecProc();
    }
    for (const OptionRow& o : grids.options) {
        Report(progress, done++, total);
        if (o.optionId.empty()) continue;
        sp.Refresh();
        sp.SetParam("@TIP", DbValue::Text("Options"));
        sp.SetParam("@OPTIONID", DbValue::Text(o.optionId));
        sp.SetParam("@PRODUCTID", DbValue::Text(o.productId));
        sp.SetParam("@NAME", DbValue::Text(o.optionName));
        sp.SetParam("@TITLE", DbValue::Text(""));
        sp.SetParam("@PRICE", DbValue::Float(o.price));
        sp.ExecProc();
    }
    Report(progress, total, total);
}

void SaveMatches(TConnection& connection, const MatchGrids& grids, const MatchingProgress& progress) {
    const std::size_t total = grids.products.size() + grids.options.size();
    std::size_t done = 0;
    TStoredProc products(connection, "SP_STOK_YEMEK_SEPETI_INSERT_UPDATE;1");
    for (const ProductRow& p : grids.products) {
        Report(progress, done++, total);
        if (p.productId.empty()) continue;
        products.Refresh();
        products.SetParam("@BARKOD", DbValue::Text(p.barcode));
        products.SetParam("@YEMEKSEPETIID", DbValue::Text(p.productId));
        products.ExecProc();
    }
    TStoredProc options(connection, "SP_STOK_OZELLIK_YEMEK_SEPETI_INSERT_UPDATE;1");
    for (const OptionRow& o : grids.options) {
        Report(progress, done++, total);
        if (o.optionId.empty()) continue;
        const auto feature = ParseInteger(o.featureId);
        options.Refresh();
        options.SetParam("@OZELLIKID", DbValue::Int(feature ? *feature : 0));
        options.SetParam("@YEMEKSEPETIID", DbValue::Text(o.optionId));
        options.ExecProc();
    }
    Report(progress, total, total);
}

std::string StockNameForBarcode(TConnection& connection, const std::string& barcode) {
    return FindStockName(connection, barcode).value_or(std::string());
}

std::optional<std::string> FindStockName(TConnection& connection, const std::string& barcode) {
    TStoredProc sp(connection, "SP_STOK_YEMEK_SEPETI_BROWSE");
    sp.Refresh();
    sp.SetParam("@BARKOD", DbValue::Text(barcode));
    const ResultSet rs = sp.Open();
    if (rs.Empty()) return std::nullopt;
    return TextOf(rs, 0, "STOKADI");
}

std::string UnknownBarcodeText(const std::string& barcode) {
    return "\"" + barcode + "\" barkodlu stok kartı bulunamadı; eşleştirme değiştirilmedi.!";
}

}  // namespace od
