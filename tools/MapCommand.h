#pragma once
// deskctl map: shows support staff what the desk makes of one raw platform reply.
#include <iostream>  // callers pass std::cin
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace od {

// args: "map", then "getir" or "trendyol". Reads the reply body from in and prints the
// orders it could read to out as one JSON array, and one line per order it left out to
// err; returns 1 when it left any out or the reply as a whole is unreadable (not JSON, not
// a list or page), 0 otherwise; usage errors return 2.
int RunMapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace od
