// Circles the player's racer at a fixed distance and height, always looking at it. It turns on real
// time, so the view keeps circling while the game is paused.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Transform;

class OrbitAroundCamera : public Behaviour {
    NL_COMPONENT(OrbitAroundCamera, Behaviour)

  public:
    Ref<Transform> target;  // the racer circled; the "Player" is taken when unset
    float distance = 7;     ///< m from the racer, horizontally
    float height = 1;       ///< m above the racer's origin
    float rotateSpeed = 5;  ///< degrees per second
    float x = 0;            ///< degrees, the current orbit angle

    static void Reflect(TypeBuilder<OrbitAroundCamera>& t);

    void Update() override;
    void LateUpdate() override;
};

}  // namespace nl
