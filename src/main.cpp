// The nitrolap command.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_runner.h"
#include "demo/headless_race.h"
#include "demo/windowed_race.h"
#include "platform/app/command_line.h"

namespace {

// Printed directly before cli.Help(), which supplies the option list, so the text ends on the
// "options:" heading.
const char* kUsage =
    "usage: nitrolap [options] [command]\n"
    "\n"
    "commands:\n"
    "  race                  one race on a track in a window: you drive (keyboard, game pad, or the on-screen\n"
    "                        controls with --touch) against the computer; the results table on standard output\n"
    "                        when it ends (or when the window is closed).\n"
    "                        F11 or Alt+Enter: fullscreen. Without a display it runs headless instead\n"
    "  race --headless       the same race without a window, simulated as fast as the machine allows\n"
    "  race --screenshot F   one picture of the race at a moment (--at) written to the PNG file F; needs no display\n"
    "  demo                  the demo oval with cars on simple line-following drivers (the default command)\n"
    "\n"
    "environment:\n"
    "  NITROLAP_ASSETS       the game's assets folder (with tracks/ and resources/); by default the one\n"
    "                        next to the program, or the source tree's\n"
    "\n"
    "options:\n";

// One list serves both commands, so parsing alone does not tell whether an option fits the
// command; RunRace and RunCommand refuse the strangers. A new race option must also join the
// raceOnly list in RunCommand, or the demo would accept and ignore it. The second field is empty
// for options that are read only with Has.
std::vector<nl::OptionSpec> Options() {
    return {
        {"help", "", "show this help and exit"},
        {"version", "", "print the version and exit"},
        {"data-dir", "DIR", "demo: folder for saved data (default: $XDG_DATA_HOME/nitrolap)"},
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
        {"no-vsync", "", "race: draw as fast as the machine allows instead of at the display's rate"},
        {"fullscreen", "", "race: start in fullscreen (F11 or Alt+Enter switches)"},
        {"size", "WxH", "race: the window's size, or the screenshot's, in pixels (default 1280x720)"},
        {"screenshot", "FILE.png", "race: simulate to --at, draw one picture and write it to FILE.png (no display needed)"},
        {"at", "SECONDS", "race --screenshot: the moment of race time to show (default 5)"},
        {"camera", "C", "race --screenshot: chase, first-person, cinematic or orbit (default chase)"},
        {"touch", "", "race: show the phone's on-screen controls, pressed with the mouse"},
        {"watch", "", "race: the computer drives your car too"},
        {"sound", "FILE.wav", "race --headless: write what the player would have heard to FILE.wav"},
    };
}

// Returns exit code 2 so that a caller can refuse and leave in one return statement. The message
// goes to standard error, which keeps standard output for results.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "nitrolap: %s\nTry 'nitrolap --help' for the options.\n", message.c_str());
    return 2;
}

// "640x360" -> 640 and 360.
bool ParseSize(const std::string& text, int& width, int& height) {
    // The first 'x' is the separator; a second one fails the digit check, so "1x2x3" is refused,
    // as are signs and blanks. The outputs are written only on success.
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    // With at most six digits a side, and nothing but digits left by now, std::stoi can neither
    // overflow nor throw.
    if (x > 6 || text.size() - x - 1 > 6) return false;  // 7 digits is out of range anyway
    width = std::stoi(text.substr(0, x));
    height = std::stoi(text.substr(x + 1));
    return true;
}

// Refuses options that contradict each other, then fills one HeadlessRaceOptions that all three
// ways of running share: the headless run takes it directly, the screenshot and the window take a
// copy. The checks run before any race starts, so a usage error costs no simulation.
int RunRace(nl::CommandLine& cli) {
    if (cli.Has("cars")) return UsageError("--cars belongs to the demo; a race takes --opponents");
    // A race from the command line keeps nothing: its store lives in memory, so a folder for saved data
    // would be taken and never used.
    if (cli.Has("data-dir"))
        return UsageError("--data-dir belongs to the demo; a race from the command line saves nothing");
    // Listing comes before the numbers are checked, so "--list --laps 99" still lists.
    if (cli.Has("list")) return nl::ListRaceContent("", std::cout, std::cerr);
    // An absent --track becomes an empty string further down, so an explicitly empty one has to be
    // caught here, while the two can still be told apart.
    if (auto track = cli.Value("track"); track && track->empty())
        return UsageError("--track needs a shipped track's name or a track file's path, not an empty text");
    const bool headless = cli.Has("headless");
    const bool screenshot = cli.Has("screenshot");
    if (headless && screenshot) return UsageError("--screenshot draws a picture: it does not go with --headless");
    for (const char* shotOnly : {"at", "camera"})
        if (cli.Has(shotOnly) && !screenshot) return UsageError(std::string("--") + shotOnly + " goes with --screenshot");
    if (screenshot || headless)
        for (const char* windowOnly : {"no-vsync", "fullscreen", "watch"})
            if (cli.Has(windowOnly))
                return UsageError(std::string("--") + windowOnly + " is for the race in a window");
    if (cli.Has("sound") && !headless) return UsageError("--sound goes with --headless (a window plays the sound)");
    if (headless && cli.Has("touch")) return UsageError("--touch is for the race in a window or the screenshot");
    if (headless && cli.Has("size")) return UsageError("--size is for the window or the screenshot");
    nl::HeadlessRaceOptions options;
    // The lap and opponent defaults are taken from the struct, so they are not stated twice.
    // IntValue works on long long, and its bounds make the casts below lossless: laps and
    // opponents fit an int, and the seed is never negative.
    long long seed = 1, laps = options.laps, opponents = options.opponents;
    if (!cli.IntValue("seed", 0, 0x7fffffffffffffffLL, seed) || !cli.IntValue("laps", 1, 8, laps) ||
        !cli.IntValue("opponents", 0, 7, opponents))
        return UsageError(cli.error());
    options.seed = static_cast<uint64_t>(seed);
    options.laps = static_cast<int>(laps);
    options.opponents = static_cast<int>(opponents);
    // Once stored, a value equal to the default looks the same as a missing option, so these two
    // flags record whether the user gave one.
    options.opponentsAsked = cli.Has("opponents");
    options.lapsAsked = cli.Has("laps");
    options.track = cli.Value("track").value_or("");
    options.type = cli.Value("type").value_or(options.type);
    options.difficulty = cli.Value("difficulty").value_or(options.difficulty);
    options.vehicle = cli.Value("vehicle").value_or(options.vehicle);
    options.json = cli.Has("json");
    options.soundFile = cli.Value("sound").value_or("");
    if (cli.Has("sound") && options.soundFile.empty()) return UsageError("--sound needs the name of a .wav file");
    // Progress needs a terminal on standard error; redirecting it to a file turns the display off
    // even without --quiet.
    options.progress = !cli.Has("quiet") && isatty(STDERR_FILENO);
    if (headless) return nl::RunHeadlessRace(options, std::cout, std::cerr);

    int width = 1280, height = 720;
    if (auto size = cli.Value("size"); size && !ParseSize(*size, width, height))
        return UsageError("--size takes WIDTHxHEIGHT in pixels, like 1280x720, not '" + *size + "'");
    if (screenshot) {
        if (cli.Has("json")) return UsageError("--json goes with the race's results, not a screenshot");
        nl::ScreenshotOptions shot;
        shot.race = options;
        shot.file = cli.Value("screenshot").value_or("");
        shot.width = width;
        shot.height = height;
        shot.camera = cli.Value("camera").value_or(shot.camera);
        shot.touch = cli.Has("touch");
        // strtod stops at the first character it cannot use, so "5s" leaves end on the 's' and is
        // refused. An empty text leaves end on the terminator and needs its own test. The isfinite
        // test turns away "inf", "nan" and overflows such as "1e999", which strtod itself accepts.
        if (auto at = cli.Value("at")) {
            char* end = nullptr;
            shot.at = std::strtod(at->c_str(), &end);
            if (at->empty() || !end || *end != '\0' || !std::isfinite(shot.at))
                return UsageError("--at takes seconds of race time, like 5 or 12.5, not '" + *at + "'");
        }
        return nl::TakeRaceScreenshot(shot, std::cout, std::cerr);
    }
    // Only the window run gets this far. The limits are inclusive: 320x200 passes, 319x200 does
    // not.
    if (width < 320 || height < 200 || width > 16384 || height > 16384)
        return UsageError("the window size " + std::to_string(width) + "x" + std::to_string(height) +
                          " is out of range: at least 320x200, at most 16384 a side");
    nl::WindowedRaceOptions windowed;
    windowed.race = options;
    windowed.width = width;
    windowed.height = height;
    windowed.vsync = !cli.Has("no-vsync");
    windowed.fullscreen = cli.Has("fullscreen");
    // Set on the copy inside windowed, after the assignment above that would overwrite it. The
    // other two modes have already refused --watch and keep the field's default.
    windowed.race.playerDrives = !cli.Has("watch");
    windowed.touch = cli.Has("touch");
    return nl::RunWindowedRace(windowed, std::cout, std::cerr);
}

// Help and version are answered before the command is looked at, so they succeed even next to an
// unknown command. Without a command the demo runs.
int RunCommand(nl::CommandLine& cli) {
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
    // Without this check a forgotten "race" would go unnoticed: "nitrolap --track T" would run the
    // demo and drop the track. The options missing from the list, such as --seed, --laps and
    // --quiet, are ones the demo reads itself.
    for (const char* raceOnly : {"headless", "track", "type", "opponents", "difficulty", "vehicle", "json", "list",
                                 "no-vsync", "fullscreen", "size", "screenshot", "at", "camera", "touch", "watch", "sound"})
        if (cli.Has(raceOnly)) return UsageError(std::string("--") + raceOnly + " belongs to the race command");

    nl::DemoOptions options;
    long long seed = 1, laps = options.laps, cars = options.cars;
    // The demo has its own limits: 100 laps are accepted here, while a race stops at 8.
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

// Output that never reached its reader is a failure, not a success: `> /dev/full`, a closed pipe, a full
// disk. The buffered rest of standard output is written here, so this is where most such errors show.
int CheckedOutput(int code) {
    // Cleared first so that a number left over from an earlier library call is not reported as the
    // reason for a failed write.
    errno = 0;
    std::cout.flush();
    // The C++ stream is flushed before the C one because, with the default synchronisation, its
    // characters can still pass through stdout's buffer. ferror and the state of std::cout also
    // catch writes that failed earlier, while the command was running.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        // Saved at once, since the fprintf below may change errno. When it is 0 the message leaves
        // the reason out.
        const int why = errno;
        if (code == 0) {  // a command that failed already said why
            std::fprintf(stderr, "nitrolap: cannot write to standard output%s%s\n", why ? ": " : "",
                         why ? std::strerror(why) : "");
            return 1;
        }
    }
    // A command's own failure code is kept even when the output failed too; only a 0 turns into 1.
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    nl::CommandLine cli(Options());
    // argv[0] is the program's name, so the arguments start one later.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!cli.Parse(args)) return UsageError(cli.error());
    // Every command's exit code passes through the output check, help and version included. A
    // parse error above returns directly, since its message goes to standard error.
    return CheckedOutput(RunCommand(cli));
}
