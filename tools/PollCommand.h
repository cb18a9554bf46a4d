#pragma once
// deskctl poll-once / run: the desk's pipeline without a screen.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desk/TicketPrinting.h"

namespace od {

class DeskLog;

// What prints the tickets of a desk without windows: the system's printers and a report
// component that opens no window. The report engine is built with the Qt targets only, so
// deskctl hands it in; without it the desk prints nothing.
class HeadlessPrinting {
public:
    virtual ~HeadlessPrinting() = default;
    virtual IPrinters& Printers() = 0;
    virtual IReportComponent& Reports() = 0;
};
// Made once the program folder's settings and log are open.
using MakeHeadlessPrinting = std::function<std::unique_ptr<HeadlessPrinting>(const SettingsStore&, DeskLog&)>;

// poll-once DIR: one tick on the program folder DIR, printing the log lines as they are
// written. run DIR [--keep-open]: the restaurants are opened, then a tick every ten seconds
// until interrupted; at the end the restaurants this run opened are closed again unless
// --keep-open is given. With `printing`, new orders' kitchen tickets and the kitchen's
// cancellation tickets print as the window program prints them (PRINT of each platform),
// with nothing modal: what a box would say is logged.
int RunPollCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const MakeHeadlessPrinting& printing = {});

}  // namespace od
