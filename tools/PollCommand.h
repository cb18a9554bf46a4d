#pragma once
// deskctl poll-once / run: the desk's pipeline without a screen.
#include <ostream>
#include <string>
#include <vector>

namespace od {

// poll-once DIR: one tick on the program folder DIR, printing the log lines as they are
// written. run DIR [--keep-open]: the restaurants are opened, then a tick every ten seconds
// until interrupted; at the end the restaurants this run opened are closed again unless
// --keep-open is given.
int RunPollCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
