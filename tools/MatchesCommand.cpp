#include "tools/MatchesCommand.h"

#include <filesystem>

#include "app/dmdPrj.h"
#include "desk/UnmatchedProducts.h"
#include "integration/HttpTransport.h"
#include "matching/CatalogueMatching.h"
#include "os/Clock.h"
#include "settings/untGeneral.h"

namespace od {

namespace {
constexpr int kOrderedLookBackDays = 7;
}  // namespace

int RunMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 3 || (args[2] != "getir" && args[2] != "trendyol")) {
        err << "usage: deskctl matches DIR getir|trendyol\n";
        return 2;
    }
    const std::filesystem::path dir(args[1]);
    if (!std::filesystem::is_directory(dir)) {
        err << "deskctl matches: program folder not found: " << args[1] << "\n";
        return 2;
    }
    const MatchingProfile& profile = args[2] == "getir" ? GetirYemekMatching() : TrendyolYemekMatching();
    SettingsStore settings(std::filesystem::absolute(dir));
    TdmdPrj dm;
    dm.Connect(settings);
    SystemClock clock;
    SystemHttpTransport transport(SystemHttpTransport::OptionsFromSettings(settings));
    const CatalogueServices services{settings, dm.connDB, clock, transport, settings.ProgramFolder()};
    // The key the window would show: the saved one.
    const std::string key = settings.Read(keys::kGetirRestaurantSecretKey);
    const CatalogueLoad load = LoadCatalogue(profile, services, key);
    if (!load.platformError.empty()) {
        err << "deskctl matches: " << load.platformError << "\n";
        return 1;
    }
    if (!load.suggestionsError.empty()) err << "deskctl matches: " << load.suggestionsError << "\n";
    for (const ProductRow& p : load.grids.products) {
        if (!p.barcode.empty()) continue;
        out << "ürün\t" << p.productId << "\t" << p.name << "\t" << FormatPrice(p.price);
        if (!p.suggestedName.empty()) out << "\töneri: " << p.suggestedName;
        out << "\n";
    }
    for (const OptionRow& o : load.grids.options) {
        if (!o.featureId.empty()) continue;
        out << "özellik\t" << o.optionId << "\t" << o.productName << "\t" << o.optionName << "\t"
            << FormatPrice(o.price);
        if (!o.suggestedFeatureName.empty()) out << "\töneri: " << o.suggestedFeatureName;
        out << "\n";
    }
    // What the kitchen got only on the unmatched-items ticket lately: these need a match first.
    const int platformType = profile.platform == MatchingPlatform::GetirYemek ? 4 : 5;
    const auto ordered =
        UnmatchedOrderProducts(dm.connDB, platformType, LocalNow(clock) - kOrderedLookBackDays);
    for (const UnmatchedProduct& p : ordered)
        out << "sipariş\t" << p.productId << "\t" << p.name << "\t" << p.orders << " sipariş\n";
    return ordered.empty() ? 0 : 3;
}

}  // namespace od
