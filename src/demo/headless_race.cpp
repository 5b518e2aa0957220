#include "demo/headless_race.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "demo/race_run.h"
#include "platform/scene/engine.h"

namespace nl {

int RunHeadlessRace(const HeadlessRaceOptions& options, HeadlessRaceResult& result, std::ostream& err) {
    RaceRun run;
    if (const int code = run.Start(options, err); code != 0) return code;
    RaceRun::Step step = RaceRun::Step::Continue;
    while (step == RaceRun::Step::Continue && !run.timeUp()) {
        run.engine().RunFrame(RaceRun::kFrameTime);
        step = run.AfterFrame(err);
    }
    if (step == RaceRun::Step::Failed) return run.exitCode();
    run.EndProgress(err);
    run.Collect(result);
    if (!result.ended) {
        // Stopped, not ended: nobody won, and a script waiting on the exit code must hear it.
        err << "nitrolap: the race did not end within " << static_cast<long long>(std::lround(run.raceTime()))
            << " s of race time; the results are as the race stood\n";
        return 1;
    }
    return 0;
}

int RunHeadlessRace(const HeadlessRaceOptions& options, std::ostream& out, std::ostream& err) {
    RaceLogToErrors quiet(err);
    const double wallStart = WallSeconds();
    const std::clock_t cpuStart = std::clock();
    HeadlessRaceResult result;
    const int code = RunHeadlessRace(options, result, err);
    quiet.Restore();
    const bool timedOut = code != 0 && !result.racers.empty() && !result.ended;
    if (code != 0 && !timedOut) return code;
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    errno = 0;
    PrintRaceResults(options, result, WallSeconds() - wallStart, cpu, out, err);
    // The results are the point of the run: if they did not get out, the run failed.
    out.flush();
    if (!out) {
        const int why = errno;
        err << "nitrolap: the race's results could not be written" << (why ? ": " : "")
            << (why ? std::strerror(why) : "") << "\n";
        return 1;
    }
    return code;
}

}  // namespace nl
