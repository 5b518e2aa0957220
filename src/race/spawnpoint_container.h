// Marks the parent of a track's starting-grid places. The race takes the grid from this object's
// children; the list below is only what the scene recorded.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace nl {

class SpawnpointContainer : public Behaviour {
    NL_COMPONENT(SpawnpointContainer, Behaviour)

  public:
    std::vector<Ref<Transform>> spawnpoints;
    Color spawnpointColor = Color(1, 0, 0, 0.5f);

    static void Reflect(TypeBuilder<SpawnpointContainer>& t) {
        t.Field("spawnpoints", &SpawnpointContainer::spawnpoints)
            .Field("spawnpointColor", &SpawnpointContainer::spawnpointColor);
    }
};

}  // namespace nl
