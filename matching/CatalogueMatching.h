#pragma once
// The catalogue of one platform beside the POS's stock items and features: the rows of the
// two matching grids, reading the saved matches, importing the catalogue into the POS
// database, saving the matches, and suggestions for the rows nobody has matched yet.
// Nothing here knows about windows or threads; every function works on the connection and
// transport it is given, on the caller's thread.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/TSiparisEntegrasyon.h"
#include "matching/MatchingProfile.h"

namespace od {

class IHttpTransport;
class SettingsStore;
class TConnection;

struct ProductRow {
    std::string no;           // running number, from 1
    std::string name;         // the platform's product name
    std::string description;  // the platform's description
    double price = 0;
    std::string barcode;    // of the matched POS stock item; empty = not matched
    std::string stockName;  // its name (empty for a barcode no item carries)
    std::string productId;  // the platform's id
    // For an unmatched row: the stock item whose name is closest, if one clearly is.
    std::string suggestedBarcode, suggestedName;
    // The closest stock items, best first (up to three): the suggestion cell's list.
    std::vector<std::size_t> candidates{};  // indexes into MatchGrids::stock
    bool edited = false;                    // matched or cleared here and not saved yet
};

struct OptionRow {
    std::string no;
    std::string productName;  // of the product the option belongs to
    std::string optionName;
    double price = 0;
    std::string featureName;  // ACIKLAMA of the matched POS feature
    std::string optionId;     // the platform's id
    std::string featureId;    // OZELLIKID of the matched feature; empty = not matched
    std::string productId;
    std::string suggestedFeatureId, suggestedFeatureName;
    bool edited = false;
};

// What a suggestion may point at.
struct StockCandidate {
    std::string barcode, name;
};
struct FeatureCandidate {
    std::string id, description, stockName;
};

struct MatchGrids {
    std::vector<ProductRow> products;
    std::vector<OptionRow> options;
    std::vector<StockCandidate> stock;
    std::vector<FeatureCandidate> features;

    bool Empty() const { return products.empty() && options.empty(); }
    // Suggestions for every unmatched row, from the candidates. An option is only suggested a
    // feature of the stock item its product is matched to (or, failing that, suggested): the
    // same "Acılı" of another dish is not the same option.
    void Suggest();
    std::size_t UnmatchedProducts() const;
    std::size_t UnmatchedOptions() const;
    // Takes a row's suggestion as its match; false when it has none.
    bool AcceptProductSuggestion(std::size_t row);
    bool AcceptOptionSuggestion(std::size_t row);
    // Takes the row's candidate at that place of its list (0 = the closest) as its match.
    bool AcceptProductCandidate(std::size_t row, std::size_t candidate);
    // Every suggestion of both grids; returns how many rows got a match.
    std::size_t AcceptAllSuggestions();
    // The picked or typed matches; an empty barcode or feature clears the row. An option is
    // matched by its id: every row of an option several products share takes the match.
    void SetProductMatch(std::size_t row, std::string barcode, std::string stockName);
    void SetOptionMatch(std::size_t row, std::string featureId, std::string featureName);
    // Matches made here and not saved yet.
    bool Unsaved() const;
    void MarkSaved();
    // Takes the unsaved matches of `earlier` (the same window's grids before a reload) onto
    // the rows of the same product or option id, so a reload never loses them.
    void CarryEdits(const MatchGrids& earlier);
    // Why a feature of the stock item `featureStockName` cannot be the option's match (the
    // option's product is matched to another item); empty when it can.
    std::string FeatureRefusal(std::size_t optionRow, const std::string& featureStockName) const;
};

// "0,.#0": thousands with '.', two decimals after ','.
std::string FormatPrice(double price);

// The grid rows of a catalogue, in its order, without matches: each option names its product
// by the first product row of the same id.
MatchGrids GridsFromCatalogue(const OwnedList<TSiparisProduct>& products);
// The saved match of every row, one procedure call per row.
void ReadSavedMatches(TConnection& connection, MatchGrids& grids);
// Every active stock item with a barcode, and every feature.
std::vector<StockCandidate> ReadStockCandidates(TConnection& connection);
std::vector<FeatureCandidate> ReadFeatureCandidates(TConnection& connection);

// What one thread needs to talk to the platform and the POS database. The connection and the
// transport belong to the caller's thread.
struct CatalogueServices {
    const SettingsStore& settings;
    TConnection& connection;
    const IClock& clock;
    IHttpTransport& transport;
    std::filesystem::path programFolder;
};

// The platform's client as the window asks for the catalogue (typedKey: the key in the
// window's edit box, used by platforms that take it from there).
std::unique_ptr<TSiparisEntegrasyon> MakeCatalogueClient(const MatchingProfile& profile,
                                                         const CatalogueServices& services,
                                                         const std::string& typedKey);

struct CatalogueLoad {
    std::string platformError;  // the client's own text; the grids must stay as they were
    MatchGrids grids;
    // Why rows came without suggestions (the stock or feature list could not be read); the
    // load itself stands.
    std::string suggestionsError;
};
// Fetches the catalogue, reads the saved matches and the suggestion candidates. A reply the
// client cannot read counts as a platform error; database errors are raised, except those of
// the suggestion candidates: suggestions are a help, so the load goes on without them.
CatalogueLoad LoadCatalogue(const MatchingProfile& profile, const CatalogueServices& services,
                            const std::string& typedKey);

using MatchingProgress = std::function<void(std::size_t done, std::size_t total)>;

// One "SP_STOK_YEMEK_SEPETI_INSERT;1" per product, then per option. No transaction: rows
// written before a failure stay written.
void ImportCatalogue(TConnection& connection, const MatchingProfile& profile, const MatchGrids& grids,
                     const MatchingProgress& progress = {});
// Every row's match, matched or not (an empty barcode, feature 0).
void SaveMatches(TConnection& connection, const MatchGrids& grids, const MatchingProgress& progress = {});
// STOKADI of the item a typed barcode belongs to; empty when none has it.
std::string StockNameForBarcode(TConnection& connection, const std::string& barcode);
// The same, nullopt when no stock item has the barcode.
std::optional<std::string> FindStockName(TConnection& connection, const std::string& barcode);
// The window's message for a typed barcode no stock item has.
std::string UnknownBarcodeText(const std::string& barcode);

}  // namespace od
