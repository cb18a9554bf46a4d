#pragma once
// The ticket printer drop-down of the settings pages: the installed printers after
// "Yazıcıya Gönderilmesin", the saved one selected when it is still installed.
#include <string>
#include <vector>

#include "os/Platform.h"

namespace od {

class SettingsStore;

struct PrinterChoice {
    std::vector<std::string> entries;  // kNoTicketPrinter first
    int selected = 0;
};

// A saved name no longer installed selects the first entry, so saving stores "no printer"
// rather than a printer that is gone.
PrinterChoice TicketPrinterChoice(IPrinters& printers, const SettingsStore& settings);

}  // namespace od
