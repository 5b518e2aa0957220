/*
 * Runs the demo scene in an engine of its own until DemoRace reports the finish or the time limit
 * passes, then ranks the drivers from their own read-outs and prints a table. The table and
 * balance go to out; progress, timing and errors go to err. The log sink is swapped for the length
 * of the run.
 */
#include "demo/demo_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "demo/demo_race.h"
#include "menu/player_data.h"
#include "platform/app/headless_runner.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/sqlite_store.h"

namespace nl {

namespace {
// Rounds to whole hundredths before splitting, so a carry reaches the minutes: 59.996 s becomes
// 6000 hundredths and prints as 01:00:00. Zero or less prints dashes, which is how a car without a
// completed lap shows its best lap.
std::string FormatTime(float seconds) {
    if (seconds <= 0) return "--:--:--";
    int hundredths = static_cast<int>(std::lround(seconds * 100.0f));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
    return buf;
}

std::string WithSeparators(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three, except at the front:
        // 1234567 gets one with 6 left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (v < 0 ? "-" : "") + out;
}
}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    auto wallStart = std::chrono::steady_clock::now();
    std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataFolder() : std::filesystem::path(options.dataDir);
    auto store = SqliteStore::Open(StoreFileIn(dataDir));

    // Countdown lines and other chatter would fight with the progress bar; keep warnings and errors.
    auto previous = Log::SetSink([&err](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) err << (level == LogLevel::Warning ? "warning: " : "error: ") << text << "\n";
    });

    int code = 0;
    {
        // The engine holds a plain pointer to the store and lives only in this block, so it is
        // gone before the store is and before the log sink is put back.
        Engine engine(EngineConfig{options.seed, {}, store.get()});
        PlayerData::LoadCurrency();
        if (!engine.sceneManager().LoadScene("Demo")) {
            err << "nitrolap: the demo scene could not be loaded (see the error above)\n";
            code = 1;
        } else if (DemoRace* race = FindObjectOfType<DemoRace>(); !race) {
            err << "nitrolap: the demo scene has no DemoRace\n";
            code = 1;
        } else {
            // DemoRace::Start reads both numbers while it builds the grid, so they are set before
            // the runner's first frame.
            race->laps = options.laps;
            race->cars = options.cars;
            HeadlessRunner runner;
            runner.frameTime = 1.0f / 60.0f;
            // An hour of simulated time per lap: three laps may take 10800 s before the run gives
            // up.
            runner.maxSimulatedSeconds = 3600.0 * options.laps;
            int lastPercent = -1;
            if (options.progress) {
                runner.onFrame = [&](const HeadlessRun&) {
                    if (!race->started || race->racers.empty()) return;
                    float done = 0;
                    // A finished car counts as 1, the others as their share of the full distance,
                    // with the negative distance on the grid clamped to 0. Two of four cars
                    // finished and two halfway gives 3 / 4, or 75%.
                    for (auto& r : race->racers)
                        if (r && r->circuit && r->circuit->Length() > 0)
                            done += r->finished ? 1.0f
                                                : std::clamp(r->progressDistance / (r->circuit->Length() * static_cast<float>(r->lapsToRun)), 0.0f, 1.0f);
                    int percent = static_cast<int>(100.0f * done / static_cast<float>(race->racers.size()));
                    if (percent == lastPercent) return;
                    lastPercent = percent;
                    // One mark per whole 4 percent: 50% gives 12 marks, and dots fill the bar to
                    // 25.
                    std::string bar(static_cast<size_t>(percent / 4), '#');
                    bar.resize(25, '.');
                    err << "\r[" << bar << "] " << percent << "%" << std::flush;
                };
            }
            HeadlessRun run = runner.Run(engine, [&] { return race->finished; });
            // The bar redraws itself on one line without ending it, so the line is closed here,
            // but only if a bar was drawn.
            if (options.progress && lastPercent >= 0) err << "\n";

            std::vector<DemoDriver*> order;
            for (auto& r : race->racers)
                if (r) order.push_back(r.get());
            // Finished cars come first, by total time; the rest follow by distance covered. Equal
            // cars keep their grid order because the sort is stable.
            std::stable_sort(order.begin(), order.end(), [](DemoDriver* a, DemoDriver* b) {
                if (a->finished != b->finished) return a->finished;
                return a->finished ? a->raceTime < b->raceTime : a->progressDistance > b->progressDistance;
            });
            float length = race->circuit ? race->circuit->Length() : 0;
            out << "NitroLap demo: " << order.size() << " cars, " << options.laps << " laps of \""
                << race->trackName << "\" (" << WithSeparators(std::lround(length)) << " m), seed " << options.seed
                << "\n\n";
            out << "Pos  Car      Best lap   Total      Top speed\n";
            int pos = 0;
            for (DemoDriver* car : order) {
                char line[128];
                std::snprintf(line, sizeof line, "%-4d %-8s %-10s %-10s %.0f mph\n", ++pos, car->name().c_str(),
                              FormatTime(car->bestLap).c_str(),
                              car->finished ? FormatTime(car->raceTime).c_str() : "Running...",
                              static_cast<double>(car->topSpeedSeen));
                out << line;
            }
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            char summary[160];
            std::snprintf(summary, sizeof summary, "%.1f race seconds in %.2f s of wall time (%.0fx real time)\n",
                          run.simulatedSeconds, wall, wall > 0 ? run.simulatedSeconds / wall : 0.0);
            // Wall time differs from run to run; standard output stays the same for the same seed.
            err << summary;
            out << "\nBalance: $" << WithSeparators(Store::GetInt("Currency")) << "\n";
            // The table is already out by now, so a race cut short still shows how it stood, with
            // the unfinished cars marked as running.
            if (!run.conditionMet) {
                err << "nitrolap: the race did not finish within its time limit\n";
                code = 1;
            }
        }
    }
    // The temporary sink refers to err, so it must not stay installed after this call.
    Log::SetSink(previous);
    return code;
}

}  // namespace nl
