// A light. The renderer lights the world with the first enabled directional light (the sun: its
// object's forward axis is the direction the light travels) and the scene's ambient colour.
#pragma once

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

enum class LightType { Directional, Point, Spot };
NL_ENUM(LightType, Directional, Point, Spot)

enum class LightShadows { None, Hard, Soft };
NL_ENUM(LightShadows, None, Hard, Soft)

class Light : public Behaviour {
    NL_COMPONENT(Light, Behaviour)

public:
    LightType type = LightType::Directional;
    Color color = Color::white;
    float intensity = 1;          ///< multiple of the colour
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.8f;  // 0: no darkening, 1: full
    float range = 10;             ///< m (point and spot lights)

    static void Reflect(TypeBuilder<Light>& t) {
        t.Field("type", &Light::type)
            .Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("shadows", &Light::shadows)
            .Field("shadowStrength", &Light::shadowStrength)
            .Field("range", &Light::range)
            .AllowMultiple(false);
    }

    // The first enabled directional light on an active object, or none.
    static Light* sun();
};

}  // namespace nl
