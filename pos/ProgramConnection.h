#pragma once
// The one way the desk opens a connection to the POS database from the settings: the
// program's own (connDB) and each worker's, which differ only in their command time-out.
#include <string>

#include "pos/Database.h"

namespace od {

class SettingsStore;

// Seconds per command of the connection's own (Query, Execute) for the program and its
// workers; a stored procedure runs under its own (TStoredProc).
inline constexpr int kProgramCommandTimeout = 5;

// CONNSTR + ";Application Name=" + USERCODE, exactly as the POS expects to see it.
std::string ProgramConnectionString(const SettingsStore& settings);

// (Re)opens `connection` from the settings: 8 s to connect, commandTimeout seconds per command
// of the connection's own. Relative database files resolve against the program folder, never
// the current folder. Throws DbError or SettingsError.
// createMissing: only "deskctl db-init" makes a new embedded database file.
void OpenProgramConnection(TConnection& connection, const SettingsStore& settings, int commandTimeout,
                           bool createMissing = false);

}  // namespace od
