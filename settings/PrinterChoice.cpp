#include "settings/PrinterChoice.h"

#include "settings/untGeneral.h"

namespace od {

PrinterChoice TicketPrinterChoice(IPrinters& printers, const SettingsStore& settings) {
    PrinterChoice c;
    c.entries.emplace_back(keys::kNoTicketPrinter);
    for (auto& name : printers.InstalledPrinters()) c.entries.push_back(std::move(name));
    const std::string saved = settings.Read(keys::kAdisyonPrinter);
    if (saved.empty()) return c;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (c.entries[i] == saved) {
            c.selected = static_cast<int>(i);
            break;
        }
    }
    return c;
}

}  // namespace od
