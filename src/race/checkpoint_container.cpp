/*
 * Registers the checkpoint container component, which has no fields to expose.
 */
#include "race/checkpoint_container.h"

namespace nl {

NL_REGISTER_COMPONENT(CheckpointContainer, 0)

}  // namespace nl
