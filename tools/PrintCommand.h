#pragma once
// deskctl print: an order's tickets printed exactly as the detail window's "YAZDIR" or
// "MUTFAK (GRUP) YAZDIR" prints them, on the configured printers, one line per ticket.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/PollCommand.h"

namespace od {

int RunPrintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// deskctl poll-once / run's printing: the system's printers and the report component as
// `deskctl print` runs it, with a Gui application for the fonts and no window.
std::unique_ptr<HeadlessPrinting> MakeSystemHeadlessPrinting(const SettingsStore& settings, DeskLog& log);

}  // namespace od
