#pragma once
// deskctl pause / open: a platform's restaurant closed for a while or opened, from the
// command line, as the board's restaurant button does.
#include <ostream>
#include <string>
#include <vector>

namespace od {

// pause DIR PLATFORM MINUTES (0: without end) | open DIR PLATFORM. The desk running on DIR
// reopens the pause at its end. Exit 0 when the platform said OK, 1 with its answer on err
// otherwise, 2 on a usage error.
int RunPauseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
