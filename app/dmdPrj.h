#pragma once
// The data module: owner of the program's one database connection (connDB).
#include "pos/Database.h"
#include "settings/untGeneral.h"

namespace od {

class TdmdPrj {
public:
    TdmdPrj();

    // Opens connDB from the settings as every connection of the desk is opened
    // (pos/ProgramConnection.h), with the program's command time-out.
    // createMissing: only "deskctl db-init" makes a new embedded database file.
    void Connect(const SettingsStore& settings, bool createMissing = false);

    TConnection connDB;
};

}  // namespace od
