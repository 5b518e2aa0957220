// One race from the command line, shared by the headless race and the race in a window: the options
// checked, the engine and its memory store, the track built, the watch kept on every racer after each
// game frame, and the results gathered and printed. How frames are driven (as fast as possible, or on
// the wall clock between pictures) is the caller's business; what a frame simulates is not.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "demo/headless_race.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/scene/object.h"

namespace nl {

class Engine;
class MemoryStore;
class Statistics;

class RaceRun {
  public:
    // One game frame: one physics step, so every clock reads in whole steps.
    static constexpr float kFrameTime = 0.02f;  ///< s

    enum class Step { Continue, Ended, Failed };

    RaceRun();
    ~RaceRun();
    RaceRun(const RaceRun&) = delete;
    RaceRun& operator=(const RaceRun&) = delete;

    // Checks the options against the assets, makes the race's engine and builds the track with the
    // race's configuration in the store. Returns the exit code: 0 ready, 1 the race could not be set up,
    // 2 a bad option; the reason is written to `err`.
    int Start(const HeadlessRaceOptions& options, std::ostream& err);

    Engine& engine() { return *engine_; }

    // After each engine.RunFrame(kFrameTime): follows the racers (the player's car stays with the
    // computer), draws the progress bar and says whether the race has ended. On Failed the reason has
    // been written and exitCode() is 1.
    Step AfterFrame(std::ostream& err);
    // The race time ran past its limit without an end.
    bool timeUp() const { return raceTime_ >= limit_; }
    double raceTime() const { return raceTime_; }
    int exitCode() const { return exitCode_; }
    // The race stopped at its time limit without an end: says so on `err` and returns the exit code, 1
    // (nobody won, and a script waiting on the exit code must hear it).
    int TimedOut(std::ostream& err) const;

    // Clears the progress bar from the terminal line.
    void EndProgress(std::ostream& err);
    // The results as they stand (call after the last frame).
    void Collect(HeadlessRaceResult& result);

  private:
    struct RacerWatch {
        Ref<Statistics> stats;
        Vector3 lastPosition;
        int respawns = 0;
        // Lap times on the racer's race clock (its total time): its own lap clock counts down in some
        // race types.
        int lap = 1;
        float lapStart = 0;
        float bestLap = 0;
    };
    Step Fail(std::ostream& err, const std::string& message);
    // After the first frame: what the race type made of the opponents and laps asked for.
    void SayWhatTheRaceTypeChanged(std::ostream& err) const;

    HeadlessRaceOptions options_;
    std::unique_ptr<MemoryStore> store_;
    std::unique_ptr<Engine> engine_;
    std::string trackName_;
    int raceType_ = 0;
    double limit_ = 0;
    double raceTime_ = 0;
    int64_t frame_ = 0;
    int laps_ = 0;
    int lastPercent_ = -1;
    bool ended_ = false;
    bool progressShown_ = false;
    int exitCode_ = 0;
    double startupSeconds_ = 0;
    double wallStart_ = 0;
    std::vector<RacerWatch> watch_;
};

// The results table (or JSON) on `out` and the timing line on `err`, as `nitrolap race` prints them.
// `wallSeconds` and `cpuSeconds` are what the whole race cost.
void PrintRaceResults(const HeadlessRaceOptions& options, const HeadlessRaceResult& result,
                      double wallSeconds, double cpuSeconds, std::ostream& out, std::ostream& err);

// While it lives, the log shows only warnings and errors on `err`: race messages would fight with the
// progress bar.
class RaceLogToErrors {
  public:
    explicit RaceLogToErrors(std::ostream& err);
    ~RaceLogToErrors() { Restore(); }
    RaceLogToErrors(const RaceLogToErrors&) = delete;
    RaceLogToErrors& operator=(const RaceLogToErrors&) = delete;
    void Restore();

  private:
    Log::Sink previous_;
    bool restored_ = false;
};

// Monotonic wall-clock seconds, for start-up and speed figures.
double WallSeconds();

}  // namespace nl
