#include "effects/framerate_counter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace nl {

NL_REGISTER_COMPONENT(FramerateCounter, 0)

void FramerateCounter::Reflect(TypeBuilder<FramerateCounter>& t) {
    t.Field("updateInterval", &FramerateCounter::updateInterval)
        .Field("fpsText", &FramerateCounter::fpsText)
        .Field("accum", &FramerateCounter::accum)
        .Field("frames", &FramerateCounter::frames)
        .Field("timeleft", &FramerateCounter::timeleft)
        .Field("color", &FramerateCounter::color);
}

void FramerateCounter::Start() {
    fpsText = GetComponent<Text>();
    if (!fpsText)
        Log::Warning("FramerateCounter on \"" + gameObject()->name +
                     "\" has no Text to show the frame rate on");
    timeleft = updateInterval;
}

void FramerateCounter::Update() {
    const float dt = Time::deltaTime();
    // A paused frame takes no game time and says nothing about the frame rate (the rate would be 0 / 0).
    if (!(dt > 0)) return;
    timeleft -= dt;
    accum += Time::timeScale() / dt;
    ++frames;
    if (timeleft > 0) return;

    const float fps = accum / static_cast<float>(frames);
    if (fps > 30)
        color = Color::green;
    else if (fps > 20 && fps < 30)
        color = Color::yellow;
    else if (fps < 20)
        color = Color::red;
    if (Text* text = fpsText.get()) {
        // Towards zero; an absurd rate (a frame of a few nanoseconds) is capped rather than overflowing.
        const double whole = std::isfinite(fps) ? std::trunc(std::min(static_cast<double>(fps), 1e15)) : 0.0;
        text->text = std::to_string(static_cast<int64_t>(whole)) + " FPS";
        text->color = color;
    }
    accum = 0;
    frames = 0;
    timeleft = updateInterval;
}

}  // namespace nl
