// An empty marker component the race scenes may carry; it has no behaviour of its own.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class CameraSwitcher : public Behaviour {
    NL_COMPONENT(CameraSwitcher, Behaviour)
};

}  // namespace nl
