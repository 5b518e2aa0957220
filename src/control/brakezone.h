// A speed limit on the track: a trigger volume inside which computer drivers keep below `targetSpeed`
// (before a hairpin, through a narrow section). Knocked-out racers keep the last limit they met.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Brakezone : public Behaviour {
    NL_COMPONENT(Brakezone, Behaviour)

  public:
    float targetSpeed = 50;  ///< top speed inside the zone, in the racer's speed unit

    static void Reflect(TypeBuilder<Brakezone>& t) { t.Field("targetSpeed", &Brakezone::targetSpeed); }
};

}  // namespace nl
