/*
 * Registers the component with the scene platform; the class itself is entirely in the header.
 */
#include "race/spawnpoint_container.h"

namespace nl {

NL_REGISTER_COMPONENT(SpawnpointContainer, 0)

}  // namespace nl
