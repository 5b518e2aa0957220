// A marker for the scenes' reward objects; the rewards themselves are paid by the components around it.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class RewardManager : public Behaviour {
    NL_COMPONENT(RewardManager, Behaviour)
};

}  // namespace nl
