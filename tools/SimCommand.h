#pragma once
// "deskctl sim": the platform simulator as a process, for demos and manual tests.
#include <ostream>
#include <string>
#include <vector>

namespace od {

// args: "sim" DIR [--port N] [--orders K] [--every SECONDS [--jitter SECONDS]] [--fault TARGET=KIND]...
// Serves on 127.0.0.1, points DIR's settings at itself and runs until SIGINT or SIGTERM, printing
// what the desk asks of the platforms and every fault it is given. Returns the exit status
// (2 = usage).
int RunSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
