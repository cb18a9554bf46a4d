#pragma once
// A command's output, and a PDF's text as pdftotext lays it out: how the printing tests read
// back what reached paper.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace od::report::test {

inline std::string Output(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        const int rc = pclose(p);
        if (status) *status = WEXITSTATUS(rc);
    }
    return out;
}

inline std::string PdfText(const std::filesystem::path& pdf) {
    return Output("pdftotext -layout '" + pdf.string() + "' - 2>&1");
}

}  // namespace od::report::test
