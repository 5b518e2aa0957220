/*
 * Each turn of the loop reads the window's events, adds the real time since the last turn to an
 * accumulator, spends it in whole game frames and draws one picture at the fraction left over. The
 * game therefore only ever sees equal steps, whatever the display's rate. Window closing,
 * afterFrame and the game's own quit request each end the loop and set their own flag in the
 * result.
 */
#include "platform/app/windowed_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/app/application.h"
#include "platform/app/window.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace nl {

namespace {

double WallClock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WindowedRun WindowedRunner::Run(Engine& engine, Window& window, Renderer& renderer) const {
    WindowedRun run;
    const auto now = clock ? clock : std::function<double()>(WallClock);
    // A frame length or burst of zero or less falls back to a usable value; a step of zero would
    // never use up the accumulator.
    const double step = frameTime > 0 ? frameTime : 0.02;
    const int burst = maxFramesPerPicture > 0 ? maxFramesPerPicture : 1;
    renderer.SetDeferred(true);
    double last = now();
    double accumulator = 0;
    while (true) {
        WindowEvents events;
        window.PumpEvents(events);
        if (events.quit) {
            run.closed = true;
            break;
        }
        if (events.focusLost && onFocusLost) onFocusLost();

        const double t = now();
        // A clock that jumps back (it should not) simulates nothing rather than rewinding.
        accumulator += std::max(0.0, t - last);
        last = t;
        int frames = 0;
        bool end = false;
        // With a step of 0.02 and 0.05 accumulated, two frames run and 0.01 remains, so the
        // picture is drawn at 0.5 between the last two poses.
        while (accumulator >= step && frames < burst) {
            engine.RunFrame(static_cast<float>(step));
            accumulator -= step;
            ++frames;
            ++run.frames;
            // Asked before the quit request, so when both apply only stopped is set.
            if (afterFrame && !afterFrame()) {
                run.stopped = end = true;
                break;
            }
            if (Application::quitRequested(engine)) {
                run.quitRequested = end = true;
                break;
            }
        }
        if (end) break;
        // Reached only when the burst limit ended the loop above. With a step of 0.02, a burst of
        // 4 and 0.13 accumulated, four frames leave 0.05, of which 0.01 is kept and 0.04 is
        // dropped.
        if (accumulator >= step) {
            // Fallen behind: keep the phase within one frame and let the rest go.
            const double kept = std::fmod(accumulator, step);
            run.droppedSeconds += accumulator - kept;
            accumulator = kept;
        }

        if (maxPictures == 0 || run.pictures < maxPictures) {
            // The size is read again for every picture, which is why the resized event needs no
            // handling here.
            renderer.SetScreenSize(window.drawableWidth(), window.drawableHeight());
            renderer.DrawInterpolated(static_cast<float>(accumulator / step));
            window.SwapBuffers();
            ++run.pictures;
        } else if (frames == 0 && !clock) {
            // Nothing to draw and nothing due: do not spin a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return run;
}

}  // namespace nl
