/*
 * Steps the engine by a fixed frameTime and tests the condition before the limits, so one that
 * becomes true on the last allowed frame still counts as met.
 */
#include "platform/app/headless_runner.h"

#include "platform/scene/engine.h"

namespace nl {

HeadlessRun HeadlessRunner::Run(Engine& engine, const std::function<bool()>& until) const {
    HeadlessRun run;
    const double start = engine.time().time;
    while (true) {
        if (until && until()) {
            run.conditionMet = true;
            break;
        }
        if (run.frames >= maxFrames || run.simulatedSeconds >= maxSimulatedSeconds) break;
        engine.RunFrame(frameTime);
        ++run.frames;
        // Measured from the starting time, so an engine that has already run begins at zero.
        run.simulatedSeconds = engine.time().time - start;
        if (onFrame) onFrame(run);
    }
    return run;
}

}  // namespace nl
