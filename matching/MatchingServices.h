#pragma once
// What the settings and matching windows borrow from the program.
//
// Who owns what, by thread:
// - The user-interface thread owns the windows, their grids, `connection` (the program's one
//   connection, connDB: typed barcodes, the pickers), the dialogs and the windows' logs.
// - A catalogue load, an import or a save runs on the desk's action worker, over the worker's
//   own connection (WorkerServices). It makes its own transport with makeTransport and its own
//   platform client over them, and drops both when it ends. It reads the settings file (every
//   read finds the file again, so that is safe) and hands back only its result.
#include <functional>
#include <memory>

#include "desk/DeskWorker.h"
#include "integration/HttpTransport.h"
#include "os/Clock.h"
#include "os/Platform.h"
#include "pos/Database.h"
#include "settings/untGeneral.h"
#include "ui/Dialogs.h"

namespace od {

struct MatchingServices {
    const SettingsStore& settings;
    TConnection& connection;
    const IClock& clock;
    IDialogs& dialogs;
    IPrinters& printers;
    std::function<std::unique_ptr<IHttpTransport>()> makeTransport;
    // Where a catalogue load, an import or a save runs: the desk's action worker.
    IDeskWorker& worker;
};

}  // namespace od
