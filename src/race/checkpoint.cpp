/*
 * Registers the checkpoint component and exposes its type and time bonus by name.
 */
#include "race/checkpoint.h"

namespace nl {

NL_REGISTER_COMPONENT(Checkpoint, 0)

void Checkpoint::Reflect(TypeBuilder<Checkpoint>& t) {
    t.Field("checkpointType", &Checkpoint::checkpointType).Field("timeToAdd", &Checkpoint::timeToAdd);
}

}  // namespace nl
