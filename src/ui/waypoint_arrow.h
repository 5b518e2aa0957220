// An arrow on the player's car that swings round to point at the next waypoint of the racer's path,
// shown from the start of the race until it is completed.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Statistics;
class Transform;

class WaypointArrow : public Behaviour {
    NL_COMPONENT(WaypointArrow, Behaviour)

  public:
    Ref<Statistics> _stats;        // the racer this sits on
    Ref<Transform> waypointArrow;  // the object named "WaypointArrow"
    float rotateSpeed = 2;         ///< share of the remaining turn per second
    bool show = true;

    static void Reflect(TypeBuilder<WaypointArrow>& t);

    void Start() override;
    void Update() override;
};

}  // namespace nl
