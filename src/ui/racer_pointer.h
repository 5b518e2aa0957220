// A marker high above a racer that turns with the racer's heading, so racers can be picked out from
// afar (and on the minimap). It keeps the height it started at rather than following hills.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Transform;

class RacerPointer : public Behaviour {
    NL_COMPONENT(RacerPointer, Behaviour)

  public:
    Ref<Transform> target;   // the racer marked (set by racer spawning)
    float height = 25;       ///< m above the racer when the marker starts
    float wantedHeight = 0;  ///< m, the fixed height the marker keeps

    static void Reflect(TypeBuilder<RacerPointer>& t);

    void Start() override;
    void Update() override;

  private:
    bool heightTaken_ = false;  // wantedHeight was taken from a target
};

}  // namespace nl
