/*
 * Joins two settings into the connection string and reopens a TConnection with it.
 */
#include "pos/ProgramConnection.h"

#include "settings/untGeneral.h"

namespace od {

std::string ProgramConnectionString(const SettingsStore& settings) {
    return settings.Read("SETTINGS", "CONNSTR") +
           ";Application Name=" + settings.Read("SETTINGS", "USERCODE");
}

void OpenProgramConnection(TConnection& connection, const SettingsStore& settings, int commandTimeout,
                           bool createMissing) {
    // Closed first so every option below is in place before Open, which comes last.
    connection.Close();
    connection.SetCreateMissingDatabase(createMissing);
    connection.SetBaseFolder(settings.ProgramFolder());
    connection.SetConnectionString(ProgramConnectionString(settings));
    // The login time-out is fixed, unlike the per-command one the caller passes.
    connection.SetConnectionTimeout(8);
    connection.SetCommandTimeout(commandTimeout);
    connection.Open();
}

}  // namespace od
