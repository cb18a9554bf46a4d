// deskctl: the desk's command-line tool for support staff and tests.
#include <iostream>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::cerr << "usage: deskctl COMMAND ...\n";
    return 2;
}
