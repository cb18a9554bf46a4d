#pragma once
// deskctl print: an order's tickets printed exactly as the detail window's "YAZDIR" or
// "MUTFAK (GRUP) YAZDIR" prints them, on the configured printers, one line per ticket.
#include <ostream>
#include <string>
#include <vector>

namespace od {

int RunPrintCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
