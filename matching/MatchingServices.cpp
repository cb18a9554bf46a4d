#include "matching/MatchingServices.h"

#include "app/dmdPrj.h"

namespace od {

std::unique_ptr<TConnection> OpenConnectionFromSettings(const SettingsStore& settings) {
    auto c = std::make_unique<TConnection>();
    c->SetBaseFolder(settings.ProgramFolder());
    c->SetConnectionString(TdmdPrj::BuildConnectionString(settings));
    c->SetConnectionTimeout(8);
    // A worker waits for the board's writes rather than failing under them.
    c->SetCommandTimeout(30);
    c->Open();
    return c;
}

}  // namespace od
