// The run-up of a time trial: put on the player's vehicle at spawning, it hands the car to the computer
// (or the player) until it crosses the line, then starts the race and removes itself.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class TimeTrialConfig : public Behaviour {
    NL_COMPONENT(TimeTrialConfig, Behaviour)

  public:
    bool runningRoutine = false;  // the start has been triggered

    static void Reflect(TypeBuilder<TimeTrialConfig>& t);

    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    Coroutine StartTimeTrial();
};

}  // namespace nl
