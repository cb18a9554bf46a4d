#pragma once
// A small restaurant in the embedded POS database, so a demo folder works from the
// first start: two branches, a menu with barcodes and printer groups, item features,
// couriers and a few platform catalogue rows already matched.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "os/Clock.h"
#include "pos/Database.h"
#include "settings/Currency.h"

namespace od {

inline constexpr std::string_view kDemoBranchCode = "MRK";  // the head office
inline constexpr int kDemoBranchId = 1;

// One product of a platform's demo catalogue: the menu the platform simulator serves, under
// that platform's product ids.
struct DemoCatalogueProduct {
    int platformType;        // 0 Yemeksepeti, 4 Getir Yemek, 5 Trendyol Yemek
    std::string productId;   // the platform's id
    std::string name;
    Currency price;
    std::string barcode;     // the POS barcode it is matched to; empty = not matched yet
};
const std::vector<DemoCatalogueProduct>& DemoCatalogueProducts();

// Creates the tables when needed and fills an empty database; a database that already
// has branches is left as it is, so running it at every start is safe.
void CreateDemoData(IDbBackend& db, const IClock& clock);

// (section, key, value) of the settings file a demo folder needs beside pos.db.
// printerName: an installed printer for the receipt and every kitchen group; empty leaves
// the printers unset (nothing is printed).
std::vector<std::tuple<std::string, std::string, std::string>> DemoSettings(std::string_view printerName = {});

}  // namespace od
