// The nitrolap command.
#include <cstdio>
#include <unistd.h>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_runner.h"
#include "demo/headless_race.h"
#include "platform/app/command_line.h"

namespace {

const char* kUsage =
    "usage: nitrolap [options] [command]\n"
    "\n"
    "commands:\n"
    "  race --headless       one race on a track, every car (yours too) driven by the computer, simulated as fast as\n"
    "                        the machine allows; the results table on standard output (see the race options)\n"
    "  demo                  the demo oval with cars on simple line-following drivers (the default command)\n"
    "\n"
    "options:\n";

std::vector<nl::OptionSpec> Options() {
    return {
        {"help", "", "show this help and exit"},
        {"version", "", "print the version and exit"},
        {"data-dir", "DIR", "folder for saved data (default: $XDG_DATA_HOME/nitrolap)"},
        {"seed", "N", "random seed; the same seed and options give the same race (default 1)"},
        {"laps", "N", "laps to race: 1..8 in a race (default 3), 1..100 in the demo"},
        {"cars", "N", "demo: cars on the grid, 1..8 (default 4)"},
        {"quiet", "", "no progress bar on standard error"},
        {"headless", "", "race: run without a window"},
        {"track", "T", "race: a shipped track's name, or the path of a track file (default: the first track)"},
        {"type", "R", "race: Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or Drift (default Circuit)"},
        {"opponents", "N", "race: computer opponents, 0..7 (default 3; fewer when the grid is smaller)"},
        {"difficulty", "D", "race: the opponents' difficulty, Easy, Medium or Hard (default Medium)"},
        {"vehicle", "V", "race: the player's vehicle, CAR_1..CAR_4 (default CAR_1)"},
        {"json", "", "race: print the results as JSON"},
        {"list", "", "race: list the tracks, vehicles, race types and difficulties, and exit"},
    };
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "nitrolap: %s\nTry 'nitrolap --help' for the options.\n", message.c_str());
    return 2;
}

int RunRace(nl::CommandLine& cli) {
    if (cli.Has("cars")) return UsageError("--cars belongs to the demo; a race takes --opponents");
    if (cli.Has("list")) {
        nl::ListRaceContent("", std::cout);
        return 0;
    }
    if (!cli.Has("headless"))
        return UsageError("this build has no window yet: run the race with --headless");
    nl::HeadlessRaceOptions options;
    long long seed = 1, laps = options.laps, opponents = options.opponents;
    if (!cli.IntValue("seed", 0, 0x7fffffffffffffffLL, seed) || !cli.IntValue("laps", 1, 8, laps) ||
        !cli.IntValue("opponents", 0, 7, opponents))
        return UsageError(cli.error());
    options.seed = static_cast<uint64_t>(seed);
    options.laps = static_cast<int>(laps);
    options.opponents = static_cast<int>(opponents);
    options.track = cli.Value("track").value_or("");
    options.type = cli.Value("type").value_or(options.type);
    options.difficulty = cli.Value("difficulty").value_or(options.difficulty);
    options.vehicle = cli.Value("vehicle").value_or(options.vehicle);
    options.json = cli.Has("json");
    options.progress = !cli.Has("quiet") && isatty(STDERR_FILENO);
    return nl::RunHeadlessRace(options, std::cout, std::cerr);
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
    if (command == "race") return RunRace(cli);
    if (command != "demo") return UsageError("unknown command '" + command + "' (commands: race, demo)");
    for (const char* raceOnly : {"headless", "track", "type", "opponents", "difficulty", "vehicle", "json", "list"})
        if (cli.Has(raceOnly)) return UsageError(std::string("--") + raceOnly + " belongs to the race command");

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
