#pragma once
// deskctl map: shows support staff what the desk makes of one raw platform reply.
#include <iostream>  // callers pass std::cin
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace od {

// args: "map", then "getir" or "trendyol". Reads the reply body from in and prints the
// mapped orders to out as one JSON array. A reply that breaks the required structure
// prints one line to err and returns 1; usage errors return 2.
int RunMapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace od
