/*
 * Runs one race without a window and optionally records its sound. One overload checks the sound
 * file name, steps a RaceRun frame by frame and fills a result; the other wraps it with log
 * redirection, timing and printing. RaceRun makes the engine in Start, so the recorder can only
 * attach after that.
 */
#include "demo/headless_race.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <ctime>

#include "demo/race_run.h"
#include "demo/race_sound.h"
#include "platform/scene/engine.h"

namespace nl {

namespace {

// Checked before the race is simulated, so a typo costs nothing.
bool SoundFileWritable(const std::string& name, std::string& why) {
    // Looks at names and folders only; nothing is created or opened, so the write after the race
    // has its own check.
    const std::filesystem::path file = name;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "RACE.WAV" passes, since the extension was lowered first; "out/" has no file name, and a
    // bare ".wav" counts as a name without an extension, so both are refused.
    if (file.filename().empty() || extension != ".wav") {
        why = "--sound needs the name of a .wav file, not '" + name + "'";
        return false;
    }
    std::error_code ec;
    // A bare file name has no parent path and means the current folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        why = "cannot write the sound file " + name + ": the folder " + folder.string() + " does not exist";
        return false;
    }
    if (std::filesystem::is_directory(file, ec)) {
        why = "cannot write the sound file: " + name + " is a folder";
        return false;
    }
    return true;
}

}  // namespace

int RunHeadlessRace(const HeadlessRaceOptions& options, HeadlessRaceResult& result, std::ostream& err) {
    if (!options.soundFile.empty()) {
        std::string why;
        if (!SoundFileWritable(options.soundFile, why)) {
            err << "nitrolap: " << why << "\n";
            return 2;
        }
    }
    RaceRun run;
    if (const int code = run.Start(options, err); code != 0) return code;
    RaceSoundRecorder sound;
    if (!options.soundFile.empty()) {
        std::string why;
        // Attached before the first frame, so the recording covers the race from its start. The
        // recorder is declared after the run and is therefore destroyed before the engine it was
        // started on.
        if (!sound.Start(run.engine(), why)) {
            err << "nitrolap: cannot mix the race's sound: " << why << "\n";
            return 1;
        }
    }
    RaceRun::Step step = RaceRun::Step::Continue;
    // The time limit is asked for on every pass because AfterFrame adds to the race time and, on
    // the first frame, may set the limit anew from the laps the race really runs.
    while (step == RaceRun::Step::Continue && !run.timeUp()) {
        run.engine().RunFrame(RaceRun::kFrameTime);
        step = run.AfterFrame(err);
        sound.AfterFrame(RaceRun::kFrameTime);
    }
    // Leaves before Collect, so result gets no racers; the printing overload relies on that to
    // tell a failure from a timeout.
    if (step == RaceRun::Step::Failed) return run.exitCode();
    run.EndProgress(err);
    run.Collect(result);
    if (!options.soundFile.empty()) {
        std::string why;
        if (!sound.Write(options.soundFile, why)) {
            err << "nitrolap: " << why << "\n";
            return 1;
        }
        err << "wrote " << options.soundFile << " (" << static_cast<long long>(std::lround(sound.seconds()))
            << " s of sound, peak " << static_cast<int>(std::lround(sound.peak() * 100)) << " %)\n";
    }
    return result.ended ? 0 : run.TimedOut(err);
}

int RunHeadlessRace(const HeadlessRaceOptions& options, std::ostream& out, std::ostream& err) {
    RaceLogToErrors quiet(err);
    const double wallStart = WallSeconds();
    const std::clock_t cpuStart = std::clock();
    HeadlessRaceResult result;
    const int code = RunHeadlessRace(options, result, err);
    quiet.Restore();
    // Exit code 1 covers several failures. Racers present with ended still false mean the time ran
    // out, and then the standings are printed anyway.
    const bool timedOut = code != 0 && !result.racers.empty() && !result.ended;
    if (code != 0 && !timedOut) return code;
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Cleared so that a reason read after the flush comes from writing the results and not from an
    // earlier call.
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
