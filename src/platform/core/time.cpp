/*
 * Answers clock queries from whichever TimeState is installed, or from a function-local static one
 * when the pointer is null. While inFixedStep is set, deltaTime() and time() switch to the
 * fixed-step values, and timeSinceLevelLoad() follows because it goes through time(). The other
 * getters return their field unchanged in either mode. Both setters check their input, then write
 * into that same current state.
 */
#include "platform/core/time.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/log.h"

namespace nl {

namespace {

TimeState& DefaultState() {
    static TimeState state;
    return state;
}

// Not owned: an installed state must stay alive until it is replaced, because Current()
// dereferences it.
TimeState* g_currentTime = nullptr;

std::string Seconds(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

}  // namespace

TimeState& Time::Current() {
    return g_currentTime ? *g_currentTime : DefaultState();
}
void Time::SetCurrent(TimeState* state) {
    g_currentTime = state;
}

float Time::deltaTime() {
    const TimeState& s = Current();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime() {
    return Current().unscaledDeltaTime;
}
float Time::time() {
    const TimeState& s = Current();
    return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::unscaledTime() {
    return Current().unscaledTime;
}
float Time::fixedTime() {
    return Current().fixedTime;
}
float Time::fixedDeltaTime() {
    return Current().fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float value) {
    // Negated so that NaN, which fails every comparison, is rejected too; infinity passes the
    // first test and needs the second.
    if (!(value > 0) || !std::isfinite(value)) {
        Log::Warning("Time.fixedDeltaTime must be a positive number of seconds; ignoring " + Seconds(value) +
                     " and keeping " + Seconds(Current().fixedDeltaTime));
        return;
    }
    Current().fixedDeltaTime = value;
}

float Time::timeScale() {
    return Current().timeScale;
}
void Time::SetTimeScale(float value) {
    Current().timeScale = value >= 0 ? value : 0.0f;
}
float Time::maximumDeltaTime() {
    return Current().maximumDeltaTime;
}
int Time::frameCount() {
    return Current().frameCount;
}
bool Time::inFixedTimeStep() {
    return Current().inFixedStep;
}
double Time::realtimeSinceStartup() {
    return Current().realtimeSinceStartup;
}
float Time::timeSinceLevelLoad() {
    return time() - Current().levelLoadTime;
}

}  // namespace nl
