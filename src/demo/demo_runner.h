// The headless demo behind `nitrolap demo`: loads the demo scene, races it as fast as the machine allows
// and prints the results.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace nl {

struct DemoOptions {
    uint64_t seed = 1;
    int laps = 3;
    int cars = 4;
    std::string dataDir;  // empty: the default data folder
    bool progress = true;
};

// Returns the process exit code.
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace nl
