/*
 * Registers the light and scene-look components and finds the current ones by scanning the
 * engine's objects on each call. The hooks object is shared through the engine and holds listener
 * pointers it never deletes.
 */
#include "platform/render/render_hooks.h"

#include <algorithm>

#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(Light, 0)
NL_REGISTER_COMPONENT(RenderSettings, 0)
NL_REGISTER_COMPONENT(Skybox, 0)

Light* Light::sun() {
    for (Light* l : FindObjectsOfType<Light>())
        if (l->enabled() && l->type == LightType::Directional) return l;
    return nullptr;
}

RenderSettings* RenderSettings::current() {
    for (RenderSettings* s : FindObjectsOfType<RenderSettings>())
        if (s->enabled()) return s;
    return nullptr;
}

RenderHooks& RenderHooks::Of(Engine& engine) {
    // Made on first use; later calls find the same object, so its users share one listener list
    // and drawing state.
    if (RenderHooks* h = engine.FindOwnedService<RenderHooks>()) return *h;
    return engine.SetOwnedService(std::make_unique<RenderHooks>());
}

void RenderHooks::Add(WillRenderObjectListener* listener) {
    // A second Add leaves one entry, so one Remove is enough.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void RenderHooks::Remove(WillRenderObjectListener* listener) { std::erase(listeners_, listener); }

}  // namespace nl
