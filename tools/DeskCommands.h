#pragma once
// The commands of deskctl, callable from tests without a process.
#include <ostream>
#include <string>
#include <vector>

#include "pos/Database.h"

namespace od {

// Runs one command line (without the program name). Returns the exit status; usage errors
// print to err and return 2, failures of the command throw with a message for the user.
int RunDeskCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reads a command-line text as a value of the parameter's declared type.
// Throws DbError naming the parameter when the text does not fit.
DbValue ParameterValueFromText(const ProcParameter& param, const std::string& text);

}  // namespace od
