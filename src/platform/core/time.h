// Frame and fixed-step clocks. The engine loop owns a TimeState and advances its fields; game code
// reads them through the Time facade, which also knows whether it is inside a fixed step.
#pragma once

namespace nl {

struct TimeState {
    float deltaTime = 0;                ///< s, scaled duration of the current frame
    float unscaledDeltaTime = 0;        ///< s, real duration of the current frame
    float time = 0;                     ///< s, scaled time at the start of the frame
    float unscaledTime = 0;             ///< s, real time at the start of the frame
    float fixedDeltaTime = 0.02f;       ///< s, physics step, > 0
    float fixedTime = 0;                ///< s, scaled time of the current (or last) fixed step
    float timeScale = 1;                ///< 0 pauses, 1 is real time, >= 0
    float maximumDeltaTime = 1.0f / 3;  ///< s, longest frame the loop will simulate
    int frameCount = 0;
    bool inFixedStep = false;         ///< true while FixedUpdate and the physics step run
    double realtimeSinceStartup = 0;  ///< s, wall clock since the engine started
    float levelLoadTime = 0;          ///< s, scaled time at which the current scene was loaded
};

struct Time {
    // The physics step's fixedDeltaTime while inside a fixed step, so code shared between Update
    // and FixedUpdate integrates with the right step.
    static float deltaTime();
    static float unscaledDeltaTime();
    // fixedTime while inside a fixed step.
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float fixedDeltaTime();
    // Rejects (and logs) a non-positive or non-finite step, which would stall the fixed-step loop.
    static void SetFixedDeltaTime(float value);
    static float timeScale();
    // Negative (or NaN) values clamp to 0.
    static void SetTimeScale(float value);
    static float maximumDeltaTime();
    static int frameCount();
    static bool inFixedTimeStep();
    static double realtimeSinceStartup();
    static float timeSinceLevelLoad();

    // The installed state, or a process default when none is installed.
    static TimeState& Current();
    // The engine installs its own state; nullptr goes back to the process default.
    static void SetCurrent(TimeState* state);
};

}  // namespace nl
