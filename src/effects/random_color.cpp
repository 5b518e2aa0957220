/*
 * Adds up game time in Update and, once the interval is reached, writes one random colour into the
 * referenced material.
 */
#include "effects/random_color.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(RandomColor, 0)

void RandomColor::Reflect(TypeBuilder<RandomColor>& t) {
    t.Field("timer", &RandomColor::timer).Field("baslogo", &RandomColor::baslogo);
}

void RandomColor::Update() {
    timer += Time::deltaTime();
    if (timer < kChangeInterval) return;
    // Starting again from zero drops any overshoot: with 0.15 s frames the colour changes every
    // 0.3 s.
    timer = 0;
    Material* material = baslogo.get();
    if (!material) {
        if (!warned_)
            Log::Warning("RandomColor on \"" + gameObject()->name + "\" has no material to recolour");
        // Never cleared, so a missing material is reported once, not at each interval.
        warned_ = true;
        return;
    }
    const float r = Random::value();
    const float g = Random::value();
    const float b = Random::value();
    material->color = Color(r, g, b, 1);
}

}  // namespace nl
