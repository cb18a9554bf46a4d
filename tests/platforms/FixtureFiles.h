/*
 * Loads named reply fixtures from the test data directory, either as raw bytes or parsed into
 * Json.
 */
#pragma once
// Reading the reply fixtures of tests/data.
#include <fstream>
#include <sstream>
#include <string>

#include "integration/TSiparisEntegrasyon.h"

namespace od::testing_clients {

// A file that cannot be opened reads as an empty string; no error is raised here.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream f(std::string(OD_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline Json FixtureJson(const std::string& name) {
    return Json::parse(ReadFixture(name));
}

}  // namespace od::testing_clients
