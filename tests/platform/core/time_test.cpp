/*
 * Checks the static time accessors, which read from and write to an installed state object or,
 * when none is installed, a process-wide default. Tests set fields on the state directly and read
 * them through the accessors, or go the other way round. Setters have to reject or clamp values
 * that would break the clock.
 */
#include "platform/core/time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"

namespace nl {
namespace {

// Each test runs on its own state, the way the engine installs one, and leaves the default alone.
class TimeTest : public testing::Test {
  protected:
    // Members are constructed before this body runs, so the pointer refers to a complete object.
    TimeTest() { Time::SetCurrent(&state); }
    // The body runs before state is destroyed, so the global pointer never outlives it.
    ~TimeTest() override { Time::SetCurrent(nullptr); }
    TimeState state;
};

TEST_F(TimeTest, FixedStepReportsTheFixedClock) {
    state.deltaTime = 0.016f;
    state.time = 3.5f;
    state.fixedTime = 3.48f;
    state.fixedDeltaTime = 0.02f;
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.016f);
    EXPECT_FLOAT_EQ(Time::time(), 3.5f);
    EXPECT_FALSE(Time::inFixedTimeStep());
    // Flipping this flag is the sole change; the same accessors now answer from the fixed fields.
    state.inFixedStep = true;
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::time(), 3.48f);
    EXPECT_TRUE(Time::inFixedTimeStep());
}

TEST_F(TimeTest, TimeScaleClampsNegativeToZero) {
    Time::SetTimeScale(0.5f);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    Time::SetTimeScale(-2);
    EXPECT_EQ(Time::timeScale(), 0);
    // NaN is not less than zero, so a simple negative check would let it through.
    Time::SetTimeScale(std::nanf(""));
    EXPECT_EQ(Time::timeScale(), 0);
    Time::SetTimeScale(3);
    EXPECT_EQ(state.timeScale, 3);
}

TEST_F(TimeTest, FixedDeltaTimeRejectsStepsThatWouldStallTheLoop) {
    Time::SetFixedDeltaTime(0.01f);
    EXPECT_EQ(Time::fixedDeltaTime(), 0.01f);
    for (float bad : {0.0f, -0.02f, std::nanf(""), INFINITY}) {
        // A fresh capture per value means a warning from an earlier one can't satisfy the check.
        LogCapture capture;
        Time::SetFixedDeltaTime(bad);
        // A rejected value leaves the previous 0.01 in force. Infinity needs its own test, as it
        // passes a plain "greater than zero" check.
        EXPECT_EQ(Time::fixedDeltaTime(), 0.01f) << bad;
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "fixedDeltaTime")) << bad;
    }
}

TEST_F(TimeTest, TimeSinceLevelLoadAndPlainFields) {
    state.time = 12;
    state.levelLoadTime = 4.5f;
    state.frameCount = 42;
    state.unscaledDeltaTime = 0.033f;
    state.unscaledTime = 20;
    state.realtimeSinceStartup = 21.25;
    // 12 - 4.5 = 7.5, computed from two fields.
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 7.5f);
    EXPECT_EQ(Time::frameCount(), 42);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.033f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 20);
    EXPECT_EQ(Time::realtimeSinceStartup(), 21.25);
    // Not set above, so this is the initial value of a new state.
    EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f / 3);
}

TEST_F(TimeTest, FallsBackToTheProcessDefault) {
    EXPECT_EQ(&Time::Current(), &state);
    Time::SetCurrent(nullptr);
    EXPECT_NE(&Time::Current(), &state);
    EXPECT_FLOAT_EQ(Time::Current().fixedDeltaTime, Time::fixedDeltaTime());
    // Once uninstalled, the object can change without the accessors noticing.
    state.frameCount = 999;
    EXPECT_NE(Time::frameCount(), 999);
}

}  // namespace
}  // namespace nl
