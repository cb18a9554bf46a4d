#pragma once
// The data module: owner of the program's one database connection (connDB).
#include <string>

#include "pos/Database.h"
#include "settings/untGeneral.h"

namespace od {

class TdmdPrj {
public:
    TdmdPrj();

    // CONNSTR + ";Application Name=" + USERCODE, exactly as the POS expects to see it.
    static std::string BuildConnectionString(const SettingsStore& settings);

    // Opens connDB from the settings (8 s to connect, 5 s per command). Relative database
    // files resolve against the program folder. Throws DbError or SettingsError.
    // createMissing: only "deskctl db-init" makes a new embedded database file.
    void Connect(const SettingsStore& settings, bool createMissing = false);

    TConnection connDB;
};

}  // namespace od
