// `nitrolap race --headless`: one race of any type on any track, every car (the player's too) driven by
// the computer, simulated as fast as the machine allows, with a results table at the end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nl {

struct HeadlessRaceOptions {
    std::string track;             // a shipped track's name or a track file; empty: the first shipped track
    std::string type = "Circuit";  // a race type's name
    int laps = 3;                  // 1..8
    int opponents = 3;             // 0..7, fewer when the grid is smaller
    std::string difficulty = "Medium";  // Easy, Medium or Hard
    std::string vehicle = "CAR_1";      // a template under PlayerVehicles/
    uint64_t seed = 1;
    bool json = false;
    bool progress = true;       // a progress bar on the error stream
    double maxRaceSeconds = 0;  ///< s of race time before giving up; 0: 20 minutes a lap
    std::string assetsFolder;   // empty: found next to the program or in the source tree
    // The player's car is the player's (the race in a window); otherwise the computer drives it too.
    bool playerDrives = false;
    // A .wav file that receives what the player would have heard (headless only); empty: silence.
    std::string soundFile;
    // Whether `opponents` and `laps` were asked for rather than left at their defaults: what the race type
    // makes of a number asked for is said on the error stream, a default it replaces is not.
    bool opponentsAsked = true;
    bool lapsAsked = true;
};

// One racer's line of the results.
struct HeadlessRacerResult {
    int position = 0;
    std::string name;
    std::string vehicle;
    bool player = false;
    bool finished = false;
    bool knockedOut = false;
    int laps = 0;           // laps completed
    float bestLap = 0;      ///< s on the race clock, 0: no lap completed
    float totalTime = 0;    ///< s on the racer's race clock
    float speedRecord = 0;  // speed-trap races
    float driftPoints = 0;  // drift races
    int medal = 0;          // drift races: 1 gold, 2 silver, 3 bronze, 4 none
    int respawns = 0;
};

struct HeadlessRaceResult {
    std::string track;
    std::string type;
    int laps = 0;
    double raceSeconds = 0;     ///< s of game time simulated
    double startupSeconds = 0;  ///< s of wall time from the start to the first frame run (loading the track)
    bool ended = false;         // every racer finished or was knocked out (or the time trial's laps ran)
    bool playerDrove = false;   // the player's car was the player's, not the computer's
    std::vector<HeadlessRacerResult> racers;
};

// Checks the options, runs the race and prints the results. Returns the process exit code: 0 done,
// 1 the race could not be set up (a missing or broken asset or vehicle template), did not end within its
// time (the results as they stood are printed all the same) or its results could not be written to
// `out`, 2 a bad option, a track given that is no track file or cannot be raced among them.
int RunHeadlessRace(const HeadlessRaceOptions& options, std::ostream& out, std::ostream& err);

// The same race, returning the results instead of printing them (for tests and tools). Exit code as above;
// a race that ran out of time fills `result` (with `ended` false) and returns 1.
int RunHeadlessRace(const HeadlessRaceOptions& options, HeadlessRaceResult& result, std::ostream& err);

// `--list`: the shipped tracks, the vehicles and the race types. 1, with the reason on `err`, when the
// assets folder holds no game data.
int ListRaceContent(const std::string& assetsFolder, std::ostream& out, std::ostream& err);

// The race types' names, in their enumeration order.
const std::vector<std::string>& RaceTypeNames();

}  // namespace nl
