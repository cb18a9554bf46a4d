#pragma once
// One "--fault" of "deskctl sim" in words an IT person can type: which requests,
// what goes wrong with them and how often; or a malformed order on a list.
#include <optional>
#include <string>
#include <string_view>

#include "tools/sim/PlatformSimulator.h"

namespace od::sim {

struct SimFaultOption {
    std::string text;    // as typed
    std::string target;  // "getir-accept", "any" or a raw path
    SimFault fault;
    int times = -1;                   // -1 = every matching request
    std::optional<SimPoison> poison;  // set: one malformed order on the target's list, no fault

    // The requests the target names, paths completed with the simulator's credentials.
    SimMatch Match(const SimCredentials& credentials) const;
    void ApplyTo(PlatformSimulator& sim) const;
    // "getir-accept=500,after: 500 after processing, every time"
    std::string Describe() const;
};

// TARGET=KIND[:ARG][,after][,xN]. Throws std::invalid_argument saying what is wrong.
SimFaultOption ParseFaultOption(std::string_view text);

// The syntax, the targets and the kinds, for the usage text.
extern const char* const kFaultOptionHelp;

}  // namespace od::sim
