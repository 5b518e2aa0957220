// The racer record on a racer's topmost object; its presence is what tells a car that the object ahead
// is another racer (the slipstream pulls only behind racers).
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Statistics : public Behaviour {
    NL_COMPONENT(Statistics, Behaviour)

  public:
    static void Reflect(TypeBuilder<Statistics>&) {}
};

}  // namespace nl
