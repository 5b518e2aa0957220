// The per-racer scorekeeper: path nodes passed, laps, checkpoints and speed traps, the lap and race
// clocks and their texts, the best lap (stored per track for the player), wrong-way and flip detection,
// the finish, and the switch between player and computer control. Its presence on a racer's topmost
// object is also what tells a car that the object ahead is another racer.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"
#include "race/checkpoint.h"

namespace nl {

class GameObject;
class Transform;

class Statistics : public Behaviour {
    NL_COMPONENT(Statistics, Behaviour)

  public:
    struct RacerDetails {
        std::string racerName;    // shown for the racer; set at spawning
        std::string vehicleName;  // set on the vehicle template

        static void Reflect(RecordBuilder<RacerDetails>& r);
    };

    RacerDetails racerDetails;
    int rank = 0;
    int lap = 0;
    int checkpoint = 0;
    std::string currentLapTime;
    std::string prevLapTime;
    std::string totalRaceTime;
    std::string bestLapTime;
    float lapTimeCounter = 0;    ///< s
    float totalTimeCounter = 0;  ///< s
    float prevLapCounter = 0;    ///< s
    float bestLapCounter = 0;    ///< s, 0 means none yet
    float registerDistance = 10;
    float reviveTimer = 0;    ///< s
    float wrongwayTimer = 0;  ///< s
    Ref<Transform> lastPassedNode;
    Ref<GameObject> target;
    int currentNodeNumber = 0;
    std::vector<Ref<Transform>> path;
    std::vector<bool> passednodes;
    std::vector<Ref<Checkpoint>> checkpoints;
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;
    bool infiniteLaps = false;
    float speedRecord = 0;

    static void Reflect(TypeBuilder<Statistics>& t);

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    void NewLap();
    void FinishRace();
    void AIMode();
    void PlayerMode();
    void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);
    void CheckForBestTime();
    void FindPath();
    void FindCheckpoints();
    void Initialize();
    void GetPath();
    void CalculateRaceTimes();
    void CheckForWrongway();
    void CheckForRespawn();
};

}  // namespace nl
