// Options the command cannot honour are refused, and what a race type makes of the opponents and laps
// asked for is said on standard error instead of silently replaced.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "demo/headless_race.h"
#include "demo/race_run.h"
#include "platform/scene/engine.h"

namespace nl {
namespace {

// An exit code of -1 means the command could not be started or did not exit normally, for example
// because a signal ended it.
struct CommandRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Both strings reach the shell unquoted. That lets a row pass an empty argument as '' and set a
// variable for this one command by writing NAME=value in front of it.
CommandRun RunNitrolap(const std::string& environment, const std::string& args) {
    const std::string command = environment + " " + NITROLAP_BINARY + " " + args + " 2>&1";
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    // The pipe is read to its end before pclose, since a child with much to say would otherwise
    // block on a full pipe or be cut off. The buffer has no terminator, so the byte count goes
    // along with it.
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    // pclose returns a wait status and not the exit code, so the code has to be extracted, and
    // only after a normal exit.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(OptionConflicts, OptionsTheRaceCannotHonourAreRefused) {
    struct Row {
        const char* environment;
        const char* args;
        int exitCode;
        const char* says;
    };
    // Exit code 2 marks options that are refused, and 1 an assets folder without game data.
    const Row rows[] = {
        {"", "race --headless --track ''", 2, "--track needs a shipped track's name or a track file's path"},
        {"", "race --headless --data-dir /tmp --laps 1", 2, "--data-dir belongs to the demo"},
        {"", "race --headless --seed 18446744073709551615", 2,
         "'--seed' must be between 0 and 9223372036854775807, got 18446744073709551615"},
        {"NITROLAP_ASSETS=/nonexistent/nitrolap-assets", "race --list", 1,
         "the assets folder '/nonexistent/nitrolap-assets' (from NITROLAP_ASSETS) has no game data"},
        {"NITROLAP_ASSETS=/tmp", "race --headless --laps 1", 1,
         "the assets folder '/tmp' (from NITROLAP_ASSETS) has no game data: no vehicles"},
        {"", "--help", 0, "NITROLAP_ASSETS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const CommandRun run = RunNitrolap(row.environment, row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        // When the assets are at fault, the message must not also offer an empty list of vehicles.
        if (row.exitCode == 1) {
            EXPECT_EQ(run.output.find("vehicles: )"), std::string::npos) << run.output;
        }
    }
}

// What the race type changed, seen after the first frame, when the race has spawned its racers.
std::string RaceTypeNotes(const HeadlessRaceOptions& options) {
    // Declared before the run, so it is destroyed after it and covers the run's whole life.
    RaceLogToErrors quiet(std::cerr);
    RaceRun run;
    std::ostringstream err;
    // The reason comes back as text, so the caller's comparison fails and shows it.
    if (run.Start(options, err) != 0) return "did not start: " + err.str();
    run.engine().RunFrame(RaceRun::kFrameTime);
    run.AfterFrame(err);
    return err.str();
}

TEST(OptionConflicts, WhatTheRaceTypeChangedIsSaid) {
    struct Row {
        const char* type;
        int opponents, laps;
        bool asked;
        const char* says;  // empty: nothing is said
    };
    // The first LapKnockout row changes both numbers: 0 opponents become 1, which makes 2 racers,
    // and one knockout needs 1 lap and not 3.
    const Row rows[] = {
        {"TimeTrial", 3, 2, true,
         "nitrolap: a time trial is raced alone: no opponents, not the 3 asked for\n"},
        {"Drift", 2, 1, true, "nitrolap: a drift race is raced alone: no opponents, not the 2 asked for\n"},
        {"LapKnockout", 0, 3, true,
         "nitrolap: a lap knockout needs at least one opponent: 1 opponent, not the 0 asked for\n"
         "nitrolap: a lap knockout runs a lap for every racer it knocks out: 1 lap, not the 3 asked for\n"},
        {"Elimination", 0, 1, true,
         "nitrolap: an elimination race needs at least one opponent: 1 opponent, "
         "not the 0 asked for\n"},
        {"LapKnockout", 3, 3, true, ""},  // 4 racers, 3 laps: what was asked for
        {"Circuit", 2, 2, true, ""},
        {"TimeTrial", 3, 3, false, ""},  // the default number of opponents, not asked for
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.opponents));
        HeadlessRaceOptions options;
        options.type = row.type;
        options.opponents = row.opponents;
        options.laps = row.laps;
        // One flag covers both options, so a row counts either both or neither as asked for.
        options.opponentsAsked = options.lapsAsked = row.asked;
        options.progress = false;
        // The whole text is compared, so an additional note fails as surely as a missing one.
        EXPECT_EQ(RaceTypeNotes(options), row.says);
    }
}

// Two opponents and the player make 3 racers. Knocking out all but the winner takes 2 laps, so the
// header must show 2 although 3 were asked for. The seed is left at its default.
TEST(OptionConflicts, TheHeaderSaysTheLapsReallyRaced) {
    HeadlessRaceOptions options;
    options.type = "LapKnockout";
    options.opponents = 2;
    options.laps = 3;
    options.progress = false;
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessRace(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(" - LapKnockout, 2 laps, seed 1\n"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("2 laps, not the 3 asked for"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace nl
