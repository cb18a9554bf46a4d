#pragma once
// The ticket templates shipped with the desk (report/templates/), built into the program
// so db-init can give a demo folder its "Print" folder without the source tree.
#include <string_view>
#include <vector>

namespace od {

struct DefaultTemplate {
    const char* fileName;
    std::string_view bytes;
};

const std::vector<DefaultTemplate>& DefaultTemplates();

}  // namespace od
