/*
 * Registers a component type that adds no behaviour of its own.
 */
#include "monetization/reward_manager.h"

namespace nl {

NL_REGISTER_COMPONENT(RewardManager, 0)

}  // namespace nl
