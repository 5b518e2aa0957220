// A trigger volume under the track's checkpoint container: a speed trap or a time checkpoint. Which ones
// count is up to the race type; the racers' statistics do the counting.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Checkpoint : public Behaviour {
    NL_COMPONENT(Checkpoint, Behaviour)

  public:
    enum class CheckpointType : int32_t { Speedtrap = 0, TimeCheckpoint = 1 };

    CheckpointType checkpointType = CheckpointType::Speedtrap;
    float timeToAdd = 10;  ///< s added to a racer's clock at a time checkpoint

    static void Reflect(TypeBuilder<Checkpoint>& t);
};

NL_ENUM(Checkpoint::CheckpointType, Speedtrap, TimeCheckpoint)

}  // namespace nl
