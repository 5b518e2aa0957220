// Keeps the minimap camera high above the player's racer, and optionally turned with its heading. The
// camera manager switches the camera on and off; this only places it.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Transform;

class MinimapFollowTarget : public Behaviour {
    NL_COMPONENT(MinimapFollowTarget, Behaviour)

  public:
    Ref<Transform> target;        // the racer followed; the "Player" is taken when unset
    float height = 100;           ///< m, the camera's absolute height (not above the racer)
    bool followPosition = false;  // stay above the racer
    bool followRotation = false;  // take the racer's heading (the map turns with the car)

    static void Reflect(TypeBuilder<MinimapFollowTarget>& t);

    void Update() override;
    void LateUpdate() override;
};

}  // namespace nl
