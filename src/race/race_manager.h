// The race session's scene-wide singleton: which kind of race this scene runs and what state it is in.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class RaceManager : public Behaviour {
    NL_COMPONENT(RaceManager, Behaviour)

  public:
    enum class RaceType : int32_t {
        Circuit = 0,
        LapKnockout = 1,
        TimeTrial = 2,
        SpeedTrap = 3,
        Checkpoints = 4,
        Elimination = 5,
        Drift = 6
    };
    enum class RaceState : int32_t {
        StartingGrid = 0,
        Racing = 1,
        Paused = 2,
        Complete = 3,
        KnockedOut = 4,
        Replay = 5
    };
    enum class TimerType : int32_t { CountUp = 0, CountDown = 1 };

    // The race manager of the running scene; empty outside race scenes.
    static RaceManager* instance;

    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;

    static void Reflect(TypeBuilder<RaceManager>& t);

    void Awake() override;
    void OnDestroy() override;
};

NL_ENUM(RaceManager::RaceType, Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination, Drift)
NL_ENUM(RaceManager::RaceState, StartingGrid, Racing, Paused, Complete, KnockedOut, Replay)
NL_ENUM(RaceManager::TimerType, CountUp, CountDown)

}  // namespace nl
