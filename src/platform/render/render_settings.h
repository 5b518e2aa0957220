// The look of a scene that is not any one object's: ambient light, fog and the sky. A scene holds at
// most one RenderSettings (the first active one is used; none: the defaults below). Skybox lets one camera
// draw another sky than the scene's.
#pragma once

#include "platform/core/color.h"
#include "platform/render/material.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

enum class FogMode { Linear, Exponential, ExponentialSquared };
NL_ENUM(FogMode, Linear, Exponential, ExponentialSquared)

class RenderSettings : public Behaviour {
    NL_COMPONENT(RenderSettings, Behaviour)

public:
    Color ambientLight{0.45f, 0.47f, 0.52f, 1};
    bool fog = true;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.72f, 0.82f, 0.93f, 1};
    float fogDensity = 0.0025f;     ///< per m (exponential modes)
    float fogStartDistance = 100;   ///< m (linear)
    float fogEndDistance = 800;     ///< m (linear)
    // The procedural sky cameras draw when they clear with Skybox: a gradient from the horizon up.
    Color skyZenithColor{0.23f, 0.50f, 0.88f, 1};
    Color skyHorizonColor{0.74f, 0.86f, 0.97f, 1};
    Color groundColor{0.36f, 0.42f, 0.33f, 1};  // below the horizon
    float shadowDistance = 120;  ///< m from the camera that the sun's shadow map covers; 0: no shadows

    static void Reflect(TypeBuilder<RenderSettings>& t) {
        t.Field("ambientLight", &RenderSettings::ambientLight)
            .Field("fog", &RenderSettings::fog)
            .Field("fogMode", &RenderSettings::fogMode)
            .Field("fogColor", &RenderSettings::fogColor)
            .Field("fogDensity", &RenderSettings::fogDensity)
            .Field("fogStartDistance", &RenderSettings::fogStartDistance)
            .Field("fogEndDistance", &RenderSettings::fogEndDistance)
            .Field("skyZenithColor", &RenderSettings::skyZenithColor)
            .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
            .Field("groundColor", &RenderSettings::groundColor)
            .Field("shadowDistance", &RenderSettings::shadowDistance)
            .AllowMultiple(false);
    }

    // The first enabled one on an active object, or none (the renderer then uses a default-made one).
    static RenderSettings* current();
};

// A camera's own sky: with a material, the camera draws it (its colour as a flat sky) in place of the scene's.
class Skybox : public Behaviour {
    NL_COMPONENT(Skybox, Behaviour)

public:
    AssetRef<Material> material;

    static void Reflect(TypeBuilder<Skybox>& t) { t.Field("material", &Skybox::material).AllowMultiple(false); }
};

}  // namespace nl
