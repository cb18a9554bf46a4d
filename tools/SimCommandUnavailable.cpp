// "deskctl sim" in a build without the simulator (Windows): the simulator serves from a Linux
// machine, and a Windows desk reaches it over the network like the real platforms.
#include "tools/SimCommand.h"

namespace od {

int RunSimCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "deskctl sim: the platform simulator is not part of this build; run \"deskctl sim DIR\" "
           "on a Linux machine and point the settings here at it\n";
    return 2;
}

}  // namespace od
