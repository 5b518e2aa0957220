// What drawing offers the components that take part in it: a call just before a camera draws an
// object (planar reflections render their mirror view there), inverted triangle winding while a
// mirrored view is drawn, and the quality setting's per-pixel light count.
#pragma once

#include <vector>

#include "platform/scene/engine.h"

namespace nl {

class Camera;
class GameObject;

class WillRenderObjectListener {
public:
    virtual ~WillRenderObjectListener() = default;
    // The object whose renderers this listener watches.
    virtual GameObject* watchedObject() const = 0;
    // Called once per camera per drawn picture, before that camera draws the watched object's
    // renderer (only when the renderer is enabled and the camera sees its layer and bounds).
    virtual void OnWillRenderObject(Camera& camera) = 0;
};

// One per engine (an owned service): the listeners, registered while enabled, and drawing state that
// components may change for the length of a nested render.
class RenderHooks final : public EngineService {
public:
    static RenderHooks& Of(Engine& engine);

    void Add(WillRenderObjectListener* listener);
    void Remove(WillRenderObjectListener* listener);
    const std::vector<WillRenderObjectListener*>& listeners() const { return listeners_; }

    // While set, front faces are the clockwise ones (a mirrored view turns every triangle over).
    bool invertCulling = false;
    // Per-pixel lights beyond the sun that a picture may use (the quality setting); a reflection draws with 0.
    int pixelLightCount = 4;

private:
    std::vector<WillRenderObjectListener*> listeners_;
};

}  // namespace nl
