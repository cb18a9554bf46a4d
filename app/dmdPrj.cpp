#include "app/dmdPrj.h"

namespace od {

TdmdPrj::TdmdPrj() {
    // No limit until start-up sets the real one.
    connDB.SetCommandTimeout(0);
}

std::string TdmdPrj::BuildConnectionString(const SettingsStore& settings) {
    return settings.Read("SETTINGS", "CONNSTR") +
           ";Application Name=" + settings.Read("SETTINGS", "USERCODE");
}

void TdmdPrj::Connect(const SettingsStore& settings, bool createMissing) {
    connDB.Close();
    connDB.SetCreateMissingDatabase(createMissing);
    connDB.SetBaseFolder(settings.ProgramFolder());
    connDB.SetConnectionString(BuildConnectionString(settings));
    connDB.SetConnectionTimeout(8);
    connDB.SetCommandTimeout(5);
    connDB.Open();
}

}  // namespace od
