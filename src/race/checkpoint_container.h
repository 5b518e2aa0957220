// Marks the parent of a track's checkpoints so the race can find them; it carries no data of its own.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class CheckpointContainer : public Behaviour {
    NL_COMPONENT(CheckpointContainer, Behaviour)
};

}  // namespace nl
