// The nitrolap command.
#include <cstdio>
#include <unistd.h>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_runner.h"
#include "platform/app/command_line.h"

namespace {

const char* kUsage =
    "usage: nitrolap [options] [command]\n"
    "\n"
    "commands:\n"
    "  demo                  race cars around the demo circuit, each driven by the computer, headless, and print the results\n"
    "                        (the default until the windowed game arrives)\n"
    "\n"
    "options:\n";

std::vector<nl::OptionSpec> Options() {
    return {
        {"help", "", "show this help and exit"},
        {"version", "", "print the version and exit"},
        {"data-dir", "DIR", "folder for saved data (default: $XDG_DATA_HOME/nitrolap)"},
        {"seed", "N", "random seed; the same seed and options give the same race (default 1)"},
        {"laps", "N", "demo: laps to race, 1..100 (default 3)"},
        {"cars", "N", "demo: cars on the grid, 1..8 (default 4)"},
        {"quiet", "", "no progress bar on standard error"},
    };
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "nitrolap: %s\nTry 'nitrolap --help' for the options.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    nl::CommandLine cli(Options());
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!cli.Parse(args)) return UsageError(cli.error());
    if (cli.Has("help")) {
        std::cout << kUsage << cli.Help();
        return 0;
    }
    if (cli.Has("version")) {
        std::cout << "nitrolap " << NITROLAP_VERSION << "\n";
        return 0;
    }
    std::string command = cli.positional().empty() ? "demo" : cli.positional()[0];
    if (cli.positional().size() > 1) return UsageError("unexpected argument '" + cli.positional()[1] + "'");
    if (command != "demo") return UsageError("unknown command '" + command + "' (commands: demo)");

    nl::DemoOptions options;
    long long seed = 1, laps = options.laps, cars = options.cars;
    if (!cli.IntValue("seed", 0, 0x7fffffffffffffffLL, seed) || !cli.IntValue("laps", 1, 100, laps) ||
        !cli.IntValue("cars", 1, 8, cars))
        return UsageError(cli.error());
    options.seed = static_cast<uint64_t>(seed);
    options.laps = static_cast<int>(laps);
    options.cars = static_cast<int>(cars);
    options.dataDir = cli.Value("data-dir").value_or("");
    options.progress = !cli.Has("quiet") && isatty(STDERR_FILENO);
    return nl::RunDemo(options, std::cout, std::cerr);
}
