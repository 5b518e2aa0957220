/*
 * Follows one racer through a race and decides when its laps, checkpoints and finish count. Start
 * collects the path and checkpoints from the race manager's containers and sets the clock. Update
 * then advances along the path, runs the clocks and checks heading before roll, because the
 * respawn check uses the node and wrong-way flag just worked out. Trigger contacts drive the rest:
 * the line counts only after GetPath has set passedAllNodes, and NewLap clears that state again.
 * finishedRace or knockedOut stops clocks, laps and checkpoints.
 */
#include "race/statistics.h"

#include <cmath>
#include <cstdio>

#include "control/opponent_control.h"
#include "control/player_control.h"
#include "effects/sound_manager.h"
#include "platform/core/color.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(Statistics, 0)

void Statistics::RacerDetails::Reflect(RecordBuilder<RacerDetails>& r) {
    r.Field("racerName", &RacerDetails::racerName).Field("vehicleName", &RacerDetails::vehicleName);
}

void Statistics::Reflect(TypeBuilder<Statistics>& t) {
    // The per-lap flags (passednodes, passedcheckpoints) are rebuilt at start-up from the path and the
    // checkpoints, so they are not scene data.
    t.Field("racerDetails", &Statistics::racerDetails)
        .Field("rank", &Statistics::rank)
        .Field("lap", &Statistics::lap)
        .Field("checkpoint", &Statistics::checkpoint)
        .Field("currentLapTime", &Statistics::currentLapTime)
        .Field("prevLapTime", &Statistics::prevLapTime)
        .Field("totalRaceTime", &Statistics::totalRaceTime)
        .Field("bestLapTime", &Statistics::bestLapTime)
        .Field("lapTimeCounter", &Statistics::lapTimeCounter)
        .Field("totalTimeCounter", &Statistics::totalTimeCounter)
        .Field("prevLapCounter", &Statistics::prevLapCounter)
        .Field("bestLapCounter", &Statistics::bestLapCounter)
        .Field("registerDistance", &Statistics::registerDistance)
        .Field("reviveTimer", &Statistics::reviveTimer)
        .Field("wrongwayTimer", &Statistics::wrongwayTimer)
        .Field("lastPassedNode", &Statistics::lastPassedNode)
        .Field("target", &Statistics::target)
        .Field("currentNodeNumber", &Statistics::currentNodeNumber)
        .Field("path", &Statistics::path)
        .Field("checkpoints", &Statistics::checkpoints)
        .Field("finishedRace", &Statistics::finishedRace)
        .Field("knockedOut", &Statistics::knockedOut)
        .Field("goingWrongway", &Statistics::goingWrongway)
        .Field("passedAllNodes", &Statistics::passedAllNodes)
        .Field("infiniteLaps", &Statistics::infiniteLaps)
        .Field("speedRecord", &Statistics::speedRecord);
}

namespace {

// Every active object below `parent`, parents before their children, siblings in order.
void CollectActive(Transform* parent, std::vector<Ref<Transform>>& out) {
    // Depth-first order becomes the order in which GetPath expects the nodes to be passed. An
    // inactive child drops out with everything below it, and an object that merely groups others
    // becomes a node too.
    for (Transform* child : parent->children()) {
        if (!child->gameObject()->activeInHierarchy()) continue;
        out.emplace_back(child);
        CollectActive(child, out);
    }
}

bool IsFinishLine(const Collider* other) {
    return other->CompareTag("FinishLine") || other->CompareTag("Finish");
}

void ShowInfo(const std::string& text, float seconds) {
    if (RaceUI::instance) RaceUI::instance->ShowRaceInfo(text, seconds, Color::white);
}

// A race cue for the player. Sounds are a nicety: whatever goes wrong with them, the checkpoint counts.
void PlayCue(AssetRef<AudioClip> SoundManager::DefaultSounds::*cue) {
    try {
        SoundManager* sounds = SoundManager::instance;
        if (!sounds) return;
        if (AudioClip* clip = (sounds->defaultSounds.*cue).get()) sounds->PlayDefaultSound(clip);
    } catch (...) {
    }
}

// A speed as a plain decimal number with up to 7 significant digits: 88 -> "88", 88.5 -> "88.5".
std::string SpeedText(float speed) {
    char buffer[32];
    // %g drops trailing zeros, and a float printed this way needs at most 13 characters, as in
    // -1.234567e+38, so the buffer is ample.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(speed));
    return buffer;
}

}  // namespace

// ---- start-up -------------------------------------------------------------------------------------------

void Statistics::Start() {
    if (!RaceManager::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath() {
    RaceManager* race = RaceManager::instance;
    if (!race || !race->pathContainer) return;
    path.clear();
    CollectActive(race->pathContainer->transform(), path);
    passednodes.assign(path.size(), false);
    // Gives a respawn a place to go before the first node has been registered.
    if (!path.empty()) lastPassedNode = path.front();
}

void Statistics::FindCheckpoints() {
    RaceManager* race = RaceManager::instance;
    if (!race || !race->checkpointContainer) return;
    GameObject* container = race->checkpointContainer.get();
    checkpoints.clear();
    for (Checkpoint* c : container->GetComponentsInChildren<Checkpoint>()) {
        if (c->gameObject() == container) continue;  // the container only marks where they are
        // Each of these two race types admits only its own kind of checkpoint; in other types the
        // list stays empty, so OnTriggerEnter finds nothing to register.
        const bool counts = (race->_raceType == RaceManager::RaceType::SpeedTrap &&
                             c->checkpointType == Checkpoint::CheckpointType::Speedtrap) ||
                            (race->_raceType == RaceManager::RaceType::Checkpoints &&
                             c->checkpointType == Checkpoint::CheckpointType::TimeCheckpoint);
        if (counts) checkpoints.emplace_back(c);
    }
    passedcheckpoints.assign(checkpoints.size(), false);
}

void Statistics::Initialize() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    lap = 1;
    // Types that race against a limit start with that many seconds on the clock; the others leave
    // the counter as it was.
    switch (race->_raceType) {
        case RaceManager::RaceType::Checkpoints:
            lapTimeCounter = race->initialCheckpointTime;
            break;
        case RaceManager::RaceType::Elimination:
            lapTimeCounter = race->eliminationTime;
            break;
        case RaceManager::RaceType::Drift:
            if (race->timeLimit) lapTimeCounter = race->driftTimeLimit;
            break;
        default:
            break;
    }
    infiniteLaps = race->_raceType == RaceManager::RaceType::TimeTrial;
}

// ---- every frame ----------------------------------------------------------------------------------------

void Statistics::Update() {
    if (!RaceManager::instance) return;
    GetPath();
    CalculateRaceTimes();
    CheckForWrongway();
    CheckForRespawn();
}

void Statistics::GetPath() {
    if (path.empty()) return;
    const int count = static_cast<int>(path.size());
    // The index is public; keep it one we can read whatever was written into it.
    if (currentNodeNumber < 0 || currentNodeNumber >= count) currentNodeNumber = 0;
    if (passednodes.size() != path.size()) passednodes.resize(path.size(), false);

    Transform* node = path[static_cast<size_t>(currentNodeNumber)].get();
    GameObject* aim = target.get();
    if (node && aim) {
        // Measured from the look-ahead target, which runs ahead of the car: nodes register early.
        const float distance = aim->transform()->InverseTransformPoint(node->position()).magnitude();
        // Only the current node is tested, so nodes register in index order and at most one per
        // frame.
        if (distance <= registerDistance) {
            const int passed = currentNodeNumber;
            currentNodeNumber += 1;
            passednodes[static_cast<size_t>(passed)] = true;
            // Stores the node before the one just registered, which the car itself may not have
            // reached yet. Of 20 nodes, registering 5 stores 4, and registering 0 wraps round to
            // 19. CheckForRespawn hands this node to the race manager.
            lastPassedNode = path[static_cast<size_t>(passed == 0 ? count - 1 : passed - 1)];
        }
    }

    // The last flag can stand for the whole path because nodes register in order. Testing every
    // flag would fail when the look-ahead target registers node 0 before the car crosses the line:
    // NewLap then clears that flag while the index has already moved on to 1.
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= count) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const float dt = Time::deltaTime();
    // Both clocks hold still before the start and freeze at the finish or a knockout. With either
    // flag set, the expiry handling below is not reached again.
    if (race->raceStarted && !knockedOut && !finishedRace) {
        if (race->timerType == RaceManager::TimerType::CountUp) {
            lapTimeCounter += dt;
        } else {
            lapTimeCounter -= dt;
            if (lapTimeCounter <= 0) {
                if (race->_raceType == RaceManager::RaceType::Checkpoints) {
                    knockedOut = true;
                    race->KnockoutRacer(this);
                }
                if (race->_raceType == RaceManager::RaceType::Drift && !knockedOut && !finishedRace)
                    FinishRace();
                // An elimination clock runs on below zero; the race manager does the eliminating.
            }
        }
        totalTimeCounter += dt;
    }
    currentLapTime = RaceManager::FormatTime(lapTimeCounter);
    totalRaceTime = RaceManager::FormatTime(totalTimeCounter);
}

void Statistics::CheckForWrongway() {
    GameObject* aim = target.get();
    const float a = aim ? aim->transform()->eulerAngles().y : 0.0f;
    const float b = transform()->eulerAngles().y;
    // Nearly equal headings on either side of zero need no wrapping: 10 and 350 give 340, which
    // lies outside the window from 120 to 230 just as 20 would. Opposite headings give 180.
    const float d = std::fabs(a - b);

    // Reads the timer before this frame updates it, so the flag follows one frame behind.
    goingWrongway = wrongwayTimer >= 1;

    const Rigidbody* body = GetComponent<Rigidbody>();
    const float speed = body ? body->velocity().magnitude() : 0.0f;
    // The full second has to be unbroken: slowing below 5 or turning back resets the timer. A
    // racer without a target or a Rigidbody is never marked.
    if (aim && d >= 120 && d <= 230 && speed >= 5)
        wrongwayTimer += Time::deltaTime();
    else
        wrongwayTimer = 0;
}

void Statistics::CheckForRespawn() {
    if (finishedRace && knockedOut) return;
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const float roll = transform()->eulerAngles().z;
    // The test expects a roll from 0 to 360 degrees: a lean of 30 either way reads 30 or 330 and
    // passes, while 90 or 270 on a side and 180 on the roof count as flipped.
    const bool flipped = roll > 80 && roll < 280;
    // The second that sets goingWrongway plus the five counted here make about six seconds from
    // turning round to a respawn. Any frame without a cause starts the five again.
    if (flipped || (race->forceWrongwayRespawn && goingWrongway)) {
        reviveTimer += Time::deltaTime();
        if (reviveTimer >= 5) {
            race->RespawnRacer(gameObject(), lastPassedNode.get(), 3);
            reviveTimer = 0;
        }
    } else {
        reviveTimer = 0;
    }
}

// ---- the line and the checkpoints -------------------------------------------------------------------------

void Statistics::OnTriggerEnter(Collider* other) {
    if (!other) return;
    // Without the passedAllNodes condition, driving back and forth over the line would add laps.
    if (IsFinishLine(other) && passedAllNodes) NewLap();

    if (other->GetComponent<Checkpoint>()) {
        const GameObject* object = other->gameObject();
        if (passedcheckpoints.size() != checkpoints.size())
            passedcheckpoints.resize(checkpoints.size(), false);
        // A checkpoint counts once per lap: its flag stays set until NewLap clears it, so a second
        // part of the car entering it adds nothing.
        for (size_t i = 0; i < checkpoints.size(); ++i) {
            const Checkpoint* entry = checkpoints[i].get();
            if (!entry || entry->gameObject() != object || passedcheckpoints[i]) continue;
            passedcheckpoints[i] = true;
            RegisterCheckpoint(entry->checkpointType, entry->timeToAdd);
        }
    }
}

void Statistics::NewLap() {
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance;
    if (!race) return;

    // The finished lap's values are saved first, since CheckForBestTime compares prevLapCounter
    // and also reads lapTimeCounter, which may be reset further down.
    prevLapTime = currentLapTime;
    prevLapCounter = lapTimeCounter;
    CheckForBestTime();

    // The flags are cleared but the sizes stay. currentNodeNumber is left alone, as it may already
    // point into the new lap.
    passednodes.assign(passednodes.size(), false);
    passedcheckpoints.assign(passedcheckpoints.size(), false);
    // The lap is counted: until the last node comes round again the line means nothing, even when it is
    // reported again before the next node check (several parts of the car touching it in one step).
    passedAllNodes = false;

    lap += 1;

    if (!infiniteLaps) {
        // With totalLaps at 3, going from lap 2 to 3 shows the message and going from 3 to 4
        // finishes the race.
        if (lap == race->totalLaps && race->showRaceInfoMessages && CompareTag("Player"))
            ShowInfo("Final Lap!", 2);
        if (lap > race->totalLaps && !knockedOut && !finishedRace) FinishRace();
    }

    // A clock counting down carries its time left into the next lap.
    if (race->timerType != RaceManager::TimerType::CountDown) lapTimeCounter = 0;

    // When the second-to-last racer completes a lap, last place is knocked out: with 6 still
    // racing, rank 5 crossing the line triggers it. The rank is the one SetCarRank last wrote, so
    // it can lag the true order by about half a second.
    if (race->_raceType == RaceManager::RaceType::LapKnockout && RankManager::instance &&
        rank == RankManager::instance->currentRacers - 1)
        race->KnockoutRacer(race->GetLastPlace());
}

void Statistics::CheckForBestTime() {
    RaceManager* race = RaceManager::instance;

    // When called from NewLap, prevLapCounter and lapTimeCounter hold the same value here. A lap
    // that only equals the best matches no branch and changes nothing.
    if (bestLapCounter == 0) {
        bestLapCounter = lapTimeCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(true, false);
    } else if (prevLapCounter < bestLapCounter) {
        bestLapCounter = prevLapCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(false, true);
    } else if (prevLapCounter > bestLapCounter) {
        GhostVehicleLogic(false, false);
    }

    if (!CompareTag("Player")) return;
    const std::string scene = SceneManager::ActiveScene().name;
    // The stored best is separate from bestLapCounter, so a lap can be this racer's best of the
    // race and still leave the store alone. The two keys are written together, one for the
    // formatted text and one for the number compared; a scene called Desert uses BestTimeDesert
    // and BestTimeFloatDesert.
    const std::string textKey = "BestTime" + scene;
    const std::string floatKey = "BestTimeFloat" + scene;
    const bool showMessages = race && race->showRaceInfoMessages;
    // The first best is stored as it is; only a later, better lap stores (and announces) again. Both in
    // one go would announce the first best twice whenever the clock reads below zero.
    if (!Store::HasKey(floatKey)) {
        Store::SetString(textKey, RaceManager::FormatTime(lapTimeCounter));
        Store::SetFloat(floatKey, std::fabs(lapTimeCounter));
        if (showMessages) ShowInfo("New best time!", 2);
    } else if (Store::GetFloat(floatKey) > lapTimeCounter) {
        Store::SetString(textKey, RaceManager::FormatTime(lapTimeCounter));
        Store::SetFloat(floatKey, lapTimeCounter);
        if (showMessages) ShowInfo("New best time!", 2);
    }
}

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    RaceManager* race = RaceManager::instance;
    if (!race || !race->enableGhostVehicle) return;
    // The ghost of the best lap joins here once the ghost vehicle exists: on a first or a better lap it
    // caches the lap just driven, on a slower one it goes back to the cached best, then the race manager
    // makes the ghost copy from it and the ghost clears its recording.
    (void)firstLap;
    (void)beatLastLap;
}

// ---- the finish and the drivers -------------------------------------------------------------------------

void Statistics::FinishRace() {
    if (finishedRace) return;
    // Set before the calls below, so a call back into this method returns at once and the finish
    // is handled a single time.
    finishedRace = true;
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (CompareTag("Player")) race->EndRace(rank);
    if (race->continueAfterFinish)
        AIMode();
    else
        race->DisableRacerInput(gameObject());
}

void Statistics::AIMode() {
    // A racer without PlayerControl is left as it is. Otherwise one control goes off before the
    // other comes on, so the two are not enabled together, and the disabled component stays on the
    // object for PlayerMode to switch on again.
    PlayerControl* player = GetComponent<PlayerControl>();
    if (!player) return;
    player->SetEnabled(false);
    OpponentControl* ai = GetComponent<OpponentControl>();
    if (!ai) ai = gameObject()->AddComponent<OpponentControl>();
    ai->SetEnabled(true);
}

void Statistics::PlayerMode() {
    // The reverse of AIMode, and it likewise needs the outgoing control to exist: a car that has
    // no OpponentControl is left unchanged.
    OpponentControl* ai = GetComponent<OpponentControl>();
    if (!ai) return;
    ai->SetEnabled(false);
    PlayerControl* player = GetComponent<PlayerControl>();
    if (!player) player = gameObject()->AddComponent<PlayerControl>();
    player->SetEnabled(true);
}

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const bool player = CompareTag("Player");

    if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
        checkpoint += 1;
        // Buys time on a clock that counts down: with 12 s left, a timeAdd of 10 gives 22.
        lapTimeCounter += timeAdd;
        if (player) {
            PlayCue(&SoundManager::DefaultSounds::checkpointSound);
            if (race->showRaceInfoMessages) ShowInfo("+ " + RaceManager::FormatTime(timeAdd), 1);
        }
    } else if (type == Checkpoint::CheckpointType::Speedtrap &&
               race->_raceType == RaceManager::RaceType::SpeedTrap) {
        // The motorbike controller's speed is taken instead once motorbikes exist.
        const Car_Controller* car = GetComponent<Car_Controller>();
        const float speed = car ? car->currentSpeed : 0.0f;
        // Speeds add up over traps and laps: 88 and then 92 make 180, the figure RankManager sorts
        // by in a speed trap race.
        speedRecord += speed;
        if (player) {
            PlayCue(&SoundManager::DefaultSounds::speedTrapSound);
            if (race->showRaceInfoMessages) ShowInfo("+ " + SpeedText(speed) + " mph", 1);
        }
    }
}

}  // namespace nl
