// Drift scoring of one racer. The car controller writes `drifting` every frame; scoring reads it.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class DriftPointController : public Behaviour {
    NL_COMPONENT(DriftPointController, Behaviour)

  public:
    bool drifting = false;  // the rear-left wheel slides sideways beyond the car's limit

    static void Reflect(TypeBuilder<DriftPointController>& t) {
        t.Field("drifting", &DriftPointController::drifting);
    }
};

}  // namespace nl
