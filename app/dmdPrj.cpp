#include "app/dmdPrj.h"

#include "pos/ProgramConnection.h"

namespace od {

TdmdPrj::TdmdPrj() {
    // No limit until start-up sets the real one.
    connDB.SetCommandTimeout(0);
}

void TdmdPrj::Connect(const SettingsStore& settings, bool createMissing) {
    OpenProgramConnection(connDB, settings, kProgramCommandTimeout, createMissing);
}

}  // namespace od
