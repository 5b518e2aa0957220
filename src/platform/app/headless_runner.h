// Runs an engine without a window: frames of a fixed length, as fast as the machine allows, until a
// condition holds or a limit is reached.
#pragma once

#include <cstdint>
#include <functional>

namespace nl {

class Engine;

struct HeadlessRun {
    int64_t frames = 0;
    double simulatedSeconds = 0;  // scaled game time that passed
    bool conditionMet = false;
};

struct HeadlessRunner {
    float frameTime = 1.0f / 60.0f;  ///< s of unscaled time per frame
    int64_t maxFrames = 1'000'000;
    double maxSimulatedSeconds = 24 * 3600.0;
    // Called after each frame with the frame count, for progress bars.
    std::function<void(const HeadlessRun&)> onFrame;

    // The condition is checked before the first frame and after each one.
    HeadlessRun Run(Engine& engine, const std::function<bool()>& until) const;
};

}  // namespace nl
