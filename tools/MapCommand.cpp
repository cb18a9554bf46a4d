#include "tools/MapCommand.h"

namespace od {

int RunMapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    (void)args;
    (void)in;
    (void)out;
    err << "usage: deskctl map getir|trendyol < reply.json\n";
    return 2;
}

}  // namespace od
