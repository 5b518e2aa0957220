// The race session's scene-wide controller: the race configuration, the state machine, spawning and
// naming of the racers, the countdown, knockouts and eliminations, respawns, the end of the race,
// pause, race preferences and rewards, and the one time format of the game.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "control/opponent_control.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class Material;
class ModifiedRace;
class Statistics;
class Transform;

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
    enum class PlayerSpawnPosition : int32_t { Randomized = 0, Selected = 1 };
    enum class TimerType : int32_t { CountUp = 0, CountDown = 1 };
    enum class AISpawnType : int32_t { Randomized = 0, Order = 1 };

    // The reward for one finishing place (entry k of `raceRewards` is place k + 1).
    struct RaceRewards {
        int currency = 0;           // paid when above 0
        std::string vehicleUnlock;  // stored-key name of a vehicle to unlock, or empty
        std::string trackUnlock;    // stored-key name of a track to unlock, or empty

        static void Reflect(RecordBuilder<RaceRewards>& r);
    };

    // The race manager of the running scene; empty outside race scenes.
    static RaceManager* instance;

    Ref<ModifiedRace> modifiedRace;
    std::string carName;
    OpponentControl::AiDifficulty aiDifficulty = OpponentControl::AiDifficulty::Custom;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;
    int totalLaps = 10;
    int totalRacers = 4;
    int playerStartRank = 4;
    int countdownFrom = 3;
    int currentCountdownTime = 0;
    float countdownDelay = 3;          ///< s
    float countdownTimer = 1;          ///< s
    float initialCheckpointTime = 10;  ///< s
    float driftTimeLimit = 60;         ///< s
    float eliminationTime = 30;        ///< s
    float eliminationCounter = 0;      ///< s
    float ghostAlpha = 0.3f;
    float goldDriftPoints = 10000;
    float silverDriftPoints = 5000;
    float bronzeDriftPoints = 1000;
    Ref<GameObject> pathContainer;
    Ref<GameObject> spawnpointContainer;
    Ref<GameObject> checkpointContainer;
    Ref<GameObject> timeTrialStartPoint;
    TemplateRef playerCar;
    TemplateRef playerPointer;
    TemplateRef opponentPointer;
    TemplateRef racerName;
    Ref<GameObject> activeGhostCar;
    std::vector<TemplateRef> opponentCars;
    std::vector<Ref<GameObject>> spawnpoints;
    std::vector<RaceRewards> raceRewards;
    std::vector<std::string> opponentNamesList;
    std::vector<Ref<Statistics>> eliminationList;
    TextAssetRef opponentNames;
    std::istringstream nameReader;  // line reader over `opponentNames`
    std::string playerName = "You";
    std::string ghostShader;  // shader name for the ghost copy; empty means none
    AssetRef<Material> ghostMaterial;
    bool startCountdown = false;
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool raceStarted = false;
    bool raceCompleted = false;
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    bool timeLimit = false;

    static void Reflect(TypeBuilder<RaceManager>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // State, countdown, start and end.
    void SwitchRaceState(RaceState state);
    Coroutine Countdown(float delay);
    void StartRace();
    void EndRace(int rank);
    Coroutine EndRaceRoutine();
    void PauseRace();
    void AutoStartReplay();
    static std::string FormatTime(float seconds);
    void ConfigureNodes();
    static int SetValue(int val, int otherVal);
    static std::string ReplaceString(std::string value, const std::string& toRemove);

    // Spawning and naming.
    void SpawnRacers();
    void SetRacerPreferences();
    void LoadRacerNames();

    // Knockouts, eliminations and respawns.
    void KnockoutRacer(Statistics* racer);
    void CalculateEliminationTime();
    Statistics* GetLastPlace();
    void AllOpponentsEliminated();
    void RespawnRacer(GameObject* racer, Transform* node, float ignoreCollisionTime);
    Coroutine Respawn(Ref<GameObject> racer, Ref<Transform> node, float ignoreCollisionTime);
    static void ChangeLayer(GameObject* racer, const std::string& LayerName);
    void DisableRacerInput(GameObject* racer);

    // Rewards.
    void CalculateRaceRewards(int pos);

  private:
    // The active objects below `container` (itself excluded), parents before children, siblings in order.
    static std::vector<Transform*> ActiveDescendants(GameObject* container);
    static void SetLayerBelow(Transform* parent, int layer);

    float volumeBeforePause_ = 1;  // listener volume to restore when no sound manager does it
};

NL_ENUM(RaceManager::RaceType, Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination, Drift)
NL_ENUM(RaceManager::RaceState, StartingGrid, Racing, Paused, Complete, KnockedOut, Replay)
NL_ENUM(RaceManager::PlayerSpawnPosition, Randomized, Selected)
NL_ENUM(RaceManager::TimerType, CountUp, CountDown)
NL_ENUM(RaceManager::AISpawnType, Randomized, Order)

// A number as the game shows counts and points: the nearest whole number (halves away from zero) with a
// comma between every three digits ("N0"): 6000 -> "6,000", -1234.5 -> "-1,235".
std::string FormatN0(double value);

// Reads the race configuration the menu stored into the race manager (see RaceManager::Awake).
class DataLoader : public Behaviour {
    NL_COMPONENT(DataLoader, Behaviour)

  public:
    std::string ResourceFolder = "PlayerVehicles/";

    static void Reflect(TypeBuilder<DataLoader>& t);

    void LoadRacePreferences();
};

// Shows the checkpoint or speed-trap objects of the track for the stored race type.
class GameManager : public Behaviour {
    NL_COMPONENT(GameManager, Behaviour)

  public:
    std::vector<Ref<GameObject>> checkPoint;
    std::vector<Ref<GameObject>> speedTrap;

    static void Reflect(TypeBuilder<GameManager>& t);

    void Awake() override;
};

}  // namespace nl
