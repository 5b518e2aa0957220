// `nitrolap race` in a window: the headless race's set-up, frames and results, drawn by the OpenGL
// renderer at the display's rate and heard through the sound card, with the player at the wheel (the
// keyboard, a pad, or the phone's on-screen controls under the mouse); and `--screenshot`: one picture of
// a moment of a race, written as a PNG without any display.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/headless_race.h"

namespace nl {

class Engine;
struct WindowedRun;

struct WindowedRaceOptions {
    HeadlessRaceOptions race;
    int width = 1280;  ///< px, the window's size
    int height = 720;  ///< px
    bool vsync = true;
    bool fullscreen = false;
    bool hidden = false;  // no window on screen (tests on the offscreen driver)
    bool touch = false;   // the phone's on-screen controls, pressed with the mouse
    // The command keeps the results panel on screen until the window is closed; tests end at once.
    bool closeWhenEnded = false;
    int64_t maxPictures = 0;        // 0: no limit (see WindowedRunner)
    std::function<double()> clock;  // empty: the wall clock
    // After each game frame, with the race's engine (tests watch the race and play the player's part).
    std::function<void(Engine&)> afterFrame;
};

// Runs the race in a window and prints the results as the headless race does (when the race ends, or
// when the window is closed first). Without a display, or when no window opens, says so on `err` and
// runs the headless race instead. Exit codes as RunHeadlessRace; 1 also when the renderer cannot start.
int RunWindowedRace(const WindowedRaceOptions& options, std::ostream& out, std::ostream& err);

// The same race, returning the results (for tests). No headless fallback: no window is exit code 1.
// `run` (optional) receives the loop's counts.
int RunWindowedRace(const WindowedRaceOptions& options, HeadlessRaceResult& result, std::ostream& err,
                    WindowedRun* run = nullptr);

struct ScreenshotOptions {
    HeadlessRaceOptions race;
    std::string file;              // a .png file in a folder that exists
    double at = 5;                 ///< s of race time when the picture is taken
    int width = 1280;              ///< px
    int height = 720;              ///< px
    std::string camera = "chase";  // chase, first-person, cinematic or orbit
    bool drawInterface = true;     // false: the scene alone, every canvas left out
    bool touch = false;            // the phone's on-screen controls, as `nitrolap race --touch` shows them
    // Called with the race's engine just before the picture is drawn (tests read the scene's layout).
    std::function<void(Engine&)> beforePicture;
};

// The camera names `--camera` takes.
const std::vector<std::string>& ScreenshotCameraNames();

// Checks the options, simulates the race to `at` in game frames on a hidden offscreen window, draws one
// picture with the chosen camera and writes it. Exit code: 0 written, 1 the race or the renderer could
// not be set up, 2 a bad option (nothing is written).
int TakeRaceScreenshot(const ScreenshotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace nl
