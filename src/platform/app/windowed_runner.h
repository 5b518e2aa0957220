// Runs an engine in a window. The game's frames keep the fixed cadence of a headless run (one frame of
// `frameTime` per `frameTime` of real time, accumulated), so the same seed gives the same game with a
// window and without one; pictures are drawn at the display's rate between game frames, the bodies and
// cameras placed between their last two poses. A stall (a slow picture, a dragged window) drops time
// rather than running a burst of frames that would stall the next picture too.
#pragma once

#include <cstdint>
#include <functional>

namespace nl {

class Engine;
class Renderer;
class Window;

struct WindowedRun {
    int64_t frames = 0;          // game frames run
    int64_t pictures = 0;        // pictures drawn and shown
    double droppedSeconds = 0;   ///< s of real time not simulated because the loop fell behind
    bool closed = false;         // the window was closed
    bool quitRequested = false;  // the game asked to quit (Application::Quit)
    bool stopped = false;        // afterFrame said so
};

struct WindowedRunner {
    float frameTime = 0.02f;      ///< s of game time per frame (and of real time per frame)
    int maxFramesPerPicture = 4;  // game frames at most between two pictures; more backlog is dropped
    // Pictures to draw at most; 0: no limit. Past it the frames go on without drawing (a test drawing a
    // few pictures of a whole race).
    int64_t maxPictures = 0;
    // Seconds on a monotonic clock; empty: the wall clock. Tests give a clock of their own.
    std::function<double()> clock;
    // After each game frame; returning false ends the run.
    std::function<bool()> afterFrame;
    // The window lost the focus (the game pauses, if it wants to).
    std::function<void()> onFocusLost;

    // Sets the renderer to deferred drawing and runs until the window closes, the game asks to quit or
    // afterFrame ends it.
    WindowedRun Run(Engine& engine, Window& window, Renderer& renderer) const;
};

}  // namespace nl
