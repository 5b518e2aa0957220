/*
 * Sets up one race, runs it from the grid to the finish and pays the prize. DataLoader writes the
 * stored choices into the manager during its Awake; Start then fits the settings to the race type,
 * turns the path nodes and spawns the racers, which ends in either the starting grid camera or the
 * countdown coroutine. StartRace sets raceStarted, which respawns and timed eliminations wait for,
 * and EndRace pays once, ahead of a delayed switch to Complete. Other code reaches the manager
 * through the static instance. GameManager separately shows or hides track objects by the stored
 * race type.
 */
#include "race/race_manager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "camera/camera_manager.h"
#include "control/player_control.h"
#include "effects/sound_manager.h"
#include "garage/modified_race.h"
#include "menu/player_data.h"
#include "monetization/reward.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/color.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "race/drift_point_controller.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "ui/race_ui.h"
#include "ui/racer_name.h"
#include "ui/racer_pointer.h"
#include "vehicle/car_controller.h"

namespace nl {

RaceManager* RaceManager::instance = nullptr;

// ---- reflection -------------------------------------------------------------------------------------

void RaceManager::RaceRewards::Reflect(RecordBuilder<RaceRewards>& r) {
    r.Field("currency", &RaceRewards::currency)
        .Field("vehicleUnlock", &RaceRewards::vehicleUnlock)
        .Field("trackUnlock", &RaceRewards::trackUnlock);
}

void RaceManager::Reflect(TypeBuilder<RaceManager>& t) {
    t.Field("modifiedRace", &RaceManager::modifiedRace)
        .Field("carName", &RaceManager::carName)
        .Field("aiDifficulty", &RaceManager::aiDifficulty)
        .Field("_raceType", &RaceManager::_raceType)
        .Field("_raceState", &RaceManager::_raceState)
        .Field("_playerSpawnPosition", &RaceManager::_playerSpawnPosition)
        .Field("_aiSpawnType", &RaceManager::_aiSpawnType)
        .Field("timerType", &RaceManager::timerType)
        .Field("totalLaps", &RaceManager::totalLaps)
        .Field("totalRacers", &RaceManager::totalRacers)
        .Field("playerStartRank", &RaceManager::playerStartRank)
        .Field("countdownFrom", &RaceManager::countdownFrom)
        .Field("currentCountdownTime", &RaceManager::currentCountdownTime)
        .Field("countdownDelay", &RaceManager::countdownDelay)
        .Field("countdownTimer", &RaceManager::countdownTimer)
        .Field("initialCheckpointTime", &RaceManager::initialCheckpointTime)
        .Field("driftTimeLimit", &RaceManager::driftTimeLimit)
        .Field("eliminationTime", &RaceManager::eliminationTime)
        .Field("eliminationCounter", &RaceManager::eliminationCounter)
        .Field("ghostAlpha", &RaceManager::ghostAlpha)
        .Field("goldDriftPoints", &RaceManager::goldDriftPoints)
        .Field("silverDriftPoints", &RaceManager::silverDriftPoints)
        .Field("bronzeDriftPoints", &RaceManager::bronzeDriftPoints)
        .Field("pathContainer", &RaceManager::pathContainer)
        .Field("spawnpointContainer", &RaceManager::spawnpointContainer)
        .Field("checkpointContainer", &RaceManager::checkpointContainer)
        .Field("timeTrialStartPoint", &RaceManager::timeTrialStartPoint)
        .Field("playerCar", &RaceManager::playerCar)
        .Field("playerPointer", &RaceManager::playerPointer)
        .Field("opponentPointer", &RaceManager::opponentPointer)
        .Field("racerName", &RaceManager::racerName)
        .Field("activeGhostCar", &RaceManager::activeGhostCar)
        .Field("opponentCars", &RaceManager::opponentCars)
        .Field("spawnpoints", &RaceManager::spawnpoints)
        .Field("raceRewards", &RaceManager::raceRewards)
        .Field("opponentNamesList", &RaceManager::opponentNamesList)
        .Field("eliminationList", &RaceManager::eliminationList)
        .Field("opponentNames", &RaceManager::opponentNames)
        .Field("playerName", &RaceManager::playerName)
        .Field("ghostShader", &RaceManager::ghostShader)
        .Field("ghostMaterial", &RaceManager::ghostMaterial)
        .Field("startCountdown", &RaceManager::startCountdown)
        .Field("continueAfterFinish", &RaceManager::continueAfterFinish)
        .Field("showRacerNames", &RaceManager::showRacerNames)
        .Field("showRacerPointers", &RaceManager::showRacerPointers)
        .Field("showRaceInfoMessages", &RaceManager::showRaceInfoMessages)
        .Field("forceWrongwayRespawn", &RaceManager::forceWrongwayRespawn)
        .Field("raceStarted", &RaceManager::raceStarted)
        .Field("raceCompleted", &RaceManager::raceCompleted)
        .Field("loadRacePreferences", &RaceManager::loadRacePreferences)
        .Field("allowDuplicateRacers", &RaceManager::allowDuplicateRacers)
        .Field("assignAiRacerNames", &RaceManager::assignAiRacerNames)
        .Field("assignPlayerName", &RaceManager::assignPlayerName)
        .Field("enableGhostVehicle", &RaceManager::enableGhostVehicle)
        .Field("useGhostMaterial", &RaceManager::useGhostMaterial)
        .Field("enableReplay", &RaceManager::enableReplay)
        .Field("autoStartReplay", &RaceManager::autoStartReplay)
        .Field("showStartingGrid", &RaceManager::showStartingGrid)
        .Field("timeTrialAutoDrive", &RaceManager::timeTrialAutoDrive)
        .Field("timeLimit", &RaceManager::timeLimit)
        .Method("PauseRace", &RaceManager::PauseRace)
        .Method("StartRace", &RaceManager::StartRace);
}

// ---- creation and scene start -------------------------------------------------------------------------

void RaceManager::Awake() {
    // Has to come before the preferences are loaded: DataLoader writes through
    // RaceManager::instance and gives up with a warning when it is null.
    instance = this;

    if (loadRacePreferences) {
        if (DataLoader* loader = FindObjectOfType<DataLoader>())
            loader->LoadRacePreferences();
        else
            Log::Warning("Add a DataLoader component to your scene to load race preferences!");
    }

    // Read only after the preferences, which may have replaced playerCar with the stored vehicle.
    // Without a vehicle the name is empty, and SpawnRacers reports the problem later.
    carName = playerCar ? playerCar->name : std::string();
    // The in-race modifications pick the parts fitted to this vehicle by its name.
    if (GameObject* manager = GameObject::Find("ModifiedManager"))
        modifiedRace = manager->GetComponent<ModifiedRace>();
    if (modifiedRace)
        modifiedRace->racerName = carName;
    else
        Log::Warning("No ModifiedRace on a \"ModifiedManager\" object; the garage parts are not applied.");
}

// Race-type rules override what the scene or the preferences asked for, so they run before
// SpawnRacers, which reads totalRacers, totalLaps and showStartingGrid. Its own limits on racers
// and laps are applied after these.
void RaceManager::Start() {
    switch (_raceType) {
        case RaceType::Circuit:
            timerType = TimerType::CountUp;
            break;
        case RaceType::LapKnockout:
            // Below two racers the lap count two lines down would come out as zero.
            if (totalRacers <= 1) totalRacers = 2;
            timerType = TimerType::CountUp;
            // One lap fewer than there are racers: 6 racers give 5 laps.
            totalLaps = totalRacers - 1;
            break;
        case RaceType::TimeTrial:
            enableReplay = false;
            // With the grid off, SpawnRacers goes straight to Countdown, which returns at once for
            // a time trial.
            showStartingGrid = false;
            timerType = TimerType::CountUp;
            totalRacers = 1;
            // The music waits for the start at the line, as there is no countdown.
            if (SoundManager::instance &&
                SoundManager::instance->musicStart == SoundManager::MusicStart::BeforeCountdown)
                SoundManager::instance->musicStart = SoundManager::MusicStart::AfterCountdown;
            break;
        case RaceType::SpeedTrap:
            // The timer type stays as the scene set it.
            break;
        case RaceType::Checkpoints:
            timerType = TimerType::CountDown;
            break;
        case RaceType::Elimination:
            if (totalRacers <= 1) totalRacers = 2;
            timerType = TimerType::CountDown;
            // Starts full, so the first elimination falls one whole eliminationTime after
            // raceStarted is set, not at the start itself.
            eliminationCounter = eliminationTime;
            break;
        case RaceType::Drift:
            totalRacers = 1;
            showStartingGrid = false;
            timerType = timeLimit ? TimerType::CountDown : TimerType::CountUp;
            break;
    }

    // The nodes are turned before any racer exists, so a respawn can copy a node's rotation from
    // the first moment on.
    ConfigureNodes();
    SpawnRacers();
}

void RaceManager::Update() {
    if (_raceType == RaceType::Elimination) CalculateEliminationTime();
}

// Every test makes its own engine, so a destroyed manager must never be found by the next one.
void RaceManager::OnDestroy() {
    // The test matters when a newer manager's Awake has already taken over the pointer: the old
    // one going away must not clear it.
    if (instance == this) instance = nullptr;
}

// Collects the active objects under a container in hierarchy order, parents before their children,
// the container itself left out. A null container gives an empty list. The order carries meaning
// for both callers: path nodes follow the route, and spawnpoints run from the first start rank to
// the last.
std::vector<Transform*> RaceManager::ActiveDescendants(GameObject* container) {
    std::vector<Transform*> out;
    if (!container) return out;
    // Depth first with an explicit stack, so a deep hierarchy cannot overflow the call stack.
    std::vector<Transform*> stack;
    const auto& top = container->transform()->children();
    // Pushed last to first, because the stack hands back the newest entry first. With children A
    // (holding A1) and B, the stack gets B, A; A is popped and pushes A1, so the result is A, A1,
    // B.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t || !t->gameObject()->activeInHierarchy())
            continue;  // an inactive parent hides its children too
        out.push_back(t);
        const auto& children = t->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// With four nodes, node 3 looks at node (3 + 1) % 4 = 0. Without any nodes the loop body is not
// entered, so the modulo by zero is not reached.
void RaceManager::ConfigureNodes() {
    const std::vector<Transform*> nodes = ActiveDescendants(pathContainer.get());
    // Each node faces the next one and the last faces the first, so a racer respawned at a node looks
    // along the track.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->LookAt(nodes[(i + 1) % nodes.size()]->position());
}

// ---- state, countdown, start and end ------------------------------------------------------------------

void RaceManager::SwitchRaceState(RaceState state) {
    // UpdateUIPanels is handed no state, so the new one is stored before the call.
    _raceState = state;
    if (RaceUI::instance) RaceUI::instance->UpdateUIPanels();
}

// Runs as a coroutine from SpawnRacers. The state is already Racing while the numbers are shown;
// the cars only become controllable in StartRace. Code that needs to know whether the race is
// really under way has to test raceStarted, not the state.
Coroutine RaceManager::Countdown(float delay) {
    // A time trial starts when the player crosses the line.
    if (_raceType == RaceType::TimeTrial) co_return;

    SwitchRaceState(RaceState::Racing);
    if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();
    if (SoundManager::instance &&
        SoundManager::instance->musicStart == SoundManager::MusicStart::BeforeCountdown)
        SoundManager::instance->StartMusic();

    co_await WaitForSeconds(delay);

    // countdownTimer is not reset here: the first number shows countdownTimer seconds after the delay.
    startCountdown = true;
    // One more than the first number, as each expiry of the timer subtracts before it shows. From
    // 3 the value starts at 4, then "3", "2" and "1" appear in turn; the next expiry gives 0,
    // which shows nothing, and the pass after that says "GO!".
    currentCountdownTime = countdownFrom + 1;
    while (startCountdown) {
        countdownTimer -= Time::deltaTime();
        // Tested ahead of the timer, so the pass that finds zero starts the race at once instead
        // of waiting for another second to run out.
        if (currentCountdownTime <= 0) {
            // Ends the loop after this pass; the remaining steps of the branch still run.
            startCountdown = false;
            if (RaceUI::instance) RaceUI::instance->SetCountDownText("GO!");
            if (SoundManager::instance)
                SoundManager::instance->PlayDefaultSound(
                    SoundManager::instance->defaultSounds.startRaceSound.get());
            // The cars are released before the wait, which only holds "GO!" on the screen for a
            // second.
            StartRace();
            co_await WaitForSeconds(1);
            if (RaceUI::instance) RaceUI::instance->SetCountDownText("");
        } else if (countdownTimer < 0.01f) {
            currentCountdownTime -= 1;
            // Set to a full second rather than increased by one, so the overshoot of a long frame
            // is dropped and each number stays for at least 0.99 s of frame time.
            countdownTimer = 1;
            if (currentCountdownTime >= 1) {
                if (RaceUI::instance)
                    RaceUI::instance->SetCountDownText(std::to_string(currentCountdownTime));
                if (SoundManager::instance)
                    SoundManager::instance->PlayDefaultSound(
                        SoundManager::instance->defaultSounds.countdownSound.get());
            }
        }
        // Hands control back until the next frame. Without it the loop would run the whole
        // countdown inside a single frame, subtracting the same frame time over and over.
        co_await NextFrame{};
    }
}

// Releases all racers together and opens the parts of the manager that wait for raceStarted. Call
// it once per race: in an elimination race each call adds every racer to eliminationList.
// Countdown calls it for the other race types but returns early for a time trial, where the call
// has to come from the start line.
void RaceManager::StartRace() {
    const std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
    for (Statistics* racer : racers) {
        if (auto* car = racer->GetComponent<Car_Controller>()) car->controllable = true;
        // The motorbike controller joins here when it exists.
        if (_raceType == RaceType::Elimination) eliminationList.emplace_back(racer);
    }
    // Recording of every racer for the replay starts here once the replay manager exists.

    if (SoundManager::instance &&
        SoundManager::instance->musicStart == SoundManager::MusicStart::AfterCountdown)
        SoundManager::instance->StartMusic();

    raceStarted = true;
}

// The rank counts from 1 and picks the prize. The reward is paid right here, while the state
// changes to Complete only when EndRaceRoutine has waited its 3 seconds.
void RaceManager::EndRace(int rank) {
    // The player finishes once; a second call must not pay the reward again.
    if (raceCompleted) return;
    StartCoroutine(EndRaceRoutine());
    // Also blocks PauseRace from now on, so the finish sequence cannot be paused through it.
    raceCompleted = true;
    CalculateRaceRewards(rank);
    // The replay recording stops here once the replay manager exists.
}

Coroutine RaceManager::EndRaceRoutine() {
    if (RaceUI::instance) {
        RaceUI::instance->DisableRacePanelChildren();
        RaceUI::instance->SetFinishedText("RACE COMPLETED");
    }
    // Leaves the finish text standing before the Complete state updates the panels.
    co_await WaitForSeconds(3);
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
}

void RaceManager::AutoStartReplay() {
    // Without a replay manager there are no recorded frames to play, and the race simply goes to Complete.
}

// One call pauses and the next resumes. It does nothing on the starting grid or once the race is
// completed.
void RaceManager::PauseRace() {
    if (raceCompleted) return;
    if (_raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        SwitchRaceState(RaceState::Racing);
        Time::SetTimeScale(1);
        // The sound manager knows the player's volume setting; without one the volume from before the
        // pause comes back, so a scene without it is not left silent.
        if (SoundManager::instance)
            SoundManager::instance->SetVolume();
        else
            AudioListener::SetVolume(volumeBeforePause_);
    } else {
        SwitchRaceState(RaceState::Paused);
        Time::SetTimeScale(0);
        // Has to be read before the volume is set to zero, or resuming without a sound manager
        // would bring back silence.
        volumeBeforePause_ = AudioListener::volume();
        AudioListener::SetVolume(0);
    }
}

// ---- formatting and small utilities -----------------------------------------------------------------

namespace {

// Casts that the display code relies on must not be undefined for absurd clock values.
int64_t TruncateToInt(double v) {
    // Just under the largest int64_t, about 9.22e18, because converting a double outside the
    // integer's range is undefined. NaN fails both comparisons and would reach the cast, so
    // callers rule it out first, as FormatTime does.
    constexpr double kLimit = 9.0e18;
    if (v >= kLimit) return static_cast<int64_t>(kLimit);
    if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

// "00" as a number format: at least two digits, the minus sign in front of them.
std::string TwoDigits(int64_t v) {
    // The sign is taken off first so that the padding goes between it and the digits: -5 becomes
    // "-05", 7 becomes "07", and 123 stays "123". Negating cannot overflow for values from
    // TruncateToInt, which stay within 9.0e18 either way.
    const bool negative = v < 0;
    std::string digits = std::to_string(negative ? -v : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

}  // namespace

// Gives minutes, seconds and hundredths. 83.456 has floor(1.39) = 1 minute, 83 % 60 = 23 seconds
// and 8345 % 100 = 45 hundredths, so it reads "01:23:45". There is no hours part; the minutes
// simply grow, and 3725 s reads "62:05:00".
std::string RaceManager::FormatTime(float seconds) {
    // A clock that was never written shows as the missing time rather than as garbage.
    if (!std::isfinite(seconds)) return "--:--:--";
    const int64_t minutes = TruncateToInt(std::floor(seconds / 60.0f));
    const int64_t wholeSeconds = TruncateToInt(seconds) % 60;
    // Hundredths are taken from the single-precision product, as the clocks themselves are floats:
    // 1.999 gives 199.9 here and so 99, never a rounded-up 00.
    const float scaled = seconds * 100.0f;
    // The product can overflow to infinity even for a finite clock value; TruncateToInt limits it
    // before the cast.
    const int64_t hundredths = TruncateToInt(scaled) % 100;
    return TwoDigits(minutes) + ":" + TwoDigits(wholeSeconds) + ":" + TwoDigits(hundredths);
}

// Writes a number without decimals and with commas between the thousands: 1234567.5 gives
// "1,234,568". The drift scoring uses it too, not just the rewards.
std::string FormatN0(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    const double rounded = std::round(value);  // halves away from zero
    const bool negative = rounded < 0;
    std::string digits;
    // Past this size the value may not fit int64_t, so the digits are printed from the double
    // itself.
    if (std::fabs(rounded) < 9.0e18) {
        const int64_t whole = static_cast<int64_t>(std::fabs(rounded));
        digits = std::to_string(whole);
    } else {
        // The largest double has 309 digits before the decimal point, so the text and its
        // terminator fit.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(rounded));
        digits = buffer;
    }
    std::string out;
    // Room for the digits, the commas and one spare character.
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of a digit when the digits left, this one included, are a multiple
        // of three. In "12345" that is index 2, with 5 - 2 = 3 left, giving "12,345". The test on
        // i keeps "123456" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    // Zero carries no sign, whatever side it was rounded from.
    return negative ? "-" + out : out;
}

// Limits val to the range 1 to otherVal: with a limit of 8, 12 becomes 8 and 0 becomes 1. The
// upper limit is tested first, so a limit below 1 could be returned as it is; callers have to pass
// at least 1.
int RaceManager::SetValue(int val, int otherVal) {
    if (val > otherVal) return otherVal;
    return val > 1 ? val : 1;
}

std::string RaceManager::ReplaceString(std::string value, const std::string& toRemove) {
    if (toRemove.empty()) return value;  // removing nothing must not loop for ever
    for (size_t at = value.find(toRemove); at != std::string::npos; at = value.find(toRemove, at))
        value.erase(at, toRemove.size());
    // The search goes on from the place of the last removal and does not look back, so a match
    // formed across the join stays: removing "ab" from "aabb" leaves "ab".
    return value;
}

// ---- spawning and naming ------------------------------------------------------------------------------

void RaceManager::SpawnRacers() {
    // Leaving here or at the empty grid check also skips the countdown at the end, so the race
    // does not begin.
    if (!playerCar) {
        Log::Error("Please add a player vehicle!");
        return;
    }

    spawnpoints.clear();
    for (Transform* place : ActiveDescendants(spawnpointContainer.get()))
        spawnpoints.emplace_back(place->gameObject());
    if (spawnpoints.empty()) {
        // Without a single grid place there is nowhere to put anyone, the player included.
        Log::Error("No grid places found under the spawnpoint container!");
        return;
    }

    // From here on there is at least one place, which SetValue needs as its upper limit.
    const int places = static_cast<int>(spawnpoints.size());
    totalRacers = SetValue(totalRacers, places);
    // Depends on the racer count having been limited first. With 10 racers and rank 9 asked for on
    // 6 places, both become 6. A rank beyond the racer count would match no place in the loop, and
    // the player would not be spawned.
    playerStartRank = SetValue(playerStartRank, totalRacers);
    // Whatever the scene, the preferences or the race type asked for, a race has 1 to 8 laps.
    totalLaps = SetValue(totalLaps, 8);
    // The last grid place is never drawn for the player.
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
        playerStartRank = Random::Range(1, totalRacers);
    // Too few templates for one each: 5 racers need 4 for the opponents. Allowing duplicates stops
    // the loop from erasing used templates, so a short list still fills the grid. With an empty
    // list the opponents' places stay empty.
    if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    Transform* timeTrialStart = timeTrialStartPoint ? timeTrialStartPoint->transform() : nullptr;
    if (_raceType == RaceType::TimeTrial && !timeTrialStart)
        Log::Warning("No time trial start point is set; the player starts on the grid.");

    // Ranks count from 1, places from 0.
    const int playerPlace = playerStartRank - 1;
    for (int k = 0; k < totalRacers; ++k) {
        GameObject* placeObject = spawnpoints[static_cast<size_t>(k)].get();
        if (!placeObject) continue;
        Transform* place = placeObject->transform();

        if (k != playerPlace && !opponentCars.empty()) {
            // Index 0 serves the fixed order as well: each used template is erased, so the front
            // of the list is the next one in line.
            size_t index = 0;
            if (_aiSpawnType == AISpawnType::Randomized)
                index = static_cast<size_t>(Random::Range(0, static_cast<int>(opponentCars.size())));
            // Taken before the erase, after which this index holds another template or none at
            // all.
            const GameObject* opponent = opponentCars[index].get();
            if (_aiSpawnType == AISpawnType::Order || !allowDuplicateRacers)
                opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(index));
            if (opponent)
                Instantiate(opponent, place->position(), place->rotation());
            else
                Log::Warning("An opponent template of the race manager is missing; grid place " +
                             std::to_string(k + 1) + " stays empty.");
        } else if (k == playerPlace) {
            // Only a time trial leaves the grid place, and only when its start point is set.
            Transform* at = _raceType == RaceType::TimeTrial && timeTrialStart ? timeTrialStart : place;
            GameObject* player = Instantiate(playerCar.get(), at->position(), at->rotation());
            if (_raceType == RaceType::TimeTrial) {
                player->AddComponent<TimeTrialConfig>();
                // The ghost of the best lap joins here (enableGhostVehicle) once the ghost vehicle exists.
            }
            if (_raceType == RaceType::Drift && !player->GetComponent<DriftPointController>())
                player->AddComponent<DriftPointController>();
        }
        // Otherwise no template is left and the place stays empty.
    }

    // The count and the standings are refreshed only after the loop, when all the racers have been
    // created.
    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
    if (RaceUI::instance) RaceUI::instance->RefreshInRaceStandings();

    SetRacerPreferences();

    // Exactly one of the two happens: the grid camera, with the countdown left to the start
    // action, or the countdown right away.
    if (showStartingGrid) {
        // The race waits on the grid until its start action starts the countdown.
        if (CameraManager::instance) CameraManager::instance->ActivateStartingGridCamera();
    } else {
        StartCoroutine(Countdown(countdownDelay));
    }
}

namespace {

// A copy of a marker template and its marker component, which the caller points at its racer. A template
// without that component is reported once per template; its copies then follow no one.
template <class Marker>
Marker* SpawnMarker(const TemplateRef& marker, const char* field, bool& reported) {
    GameObject* copy = Instantiate(marker.get());
    auto* component = copy ? copy->GetComponentInChildren<Marker>(true) : nullptr;
    if (!component && !reported) {
        Log::Warning(std::string("The ") + field + " template \"" + marker.path + "\" has no " +
                     Marker::StaticType().name + "; its copies follow no racer.");
        reported = true;
    }
    return component;
}

}  // namespace

// Gives the spawned racers their names, markers and difficulty. It finds them by their Statistics
// component, so it must run after the spawn loop and does not touch a racer created later.
void RaceManager::SetRacerPreferences() {
    const std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
    // Names already entered in the scene are used as they are; the file is read only when there
    // are none.
    if (opponentNamesList.empty()) LoadRacerNames();

    bool warnedNames = false;
    // A names file of nothing but blank lines would name every opponent "": say what is wrong with the
    // file once, instead of handing out empty names or complaining that there are too few.
    if (assignAiRacerNames && opponentNames && std::all_of(opponentNamesList.begin(), opponentNamesList.end(), [](const std::string& n) {
            return n.find_first_not_of(" \t") == std::string::npos;
        })) {
        // An empty list ends up here too, because all_of is true for no elements.
        Log::Warning("The racer names file 'RacerNames' holds no names; the opponents keep their own.");
        opponentNamesList.clear();
        // Shares its flag with the "not enough" warning, so one call reports the names at most
        // once.
        warnedNames = true;
    }
    bool reportedPlayerPointer = false, reportedOpponentPointer = false, reportedRacerName = false;
    for (Statistics* racer : racers) {
        GameObject* go = racer->gameObject();
        go->name = ReplaceString(go->name, "(Clone)");

        // The tag alone decides who is the player. The continue at the end of this branch keeps
        // opponent names, name tags and the computer's difficulty away from that racer.
        if (go->CompareTag("Player")) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers && playerPointer)
                if (auto* pointer =
                        SpawnMarker<RacerPointer>(playerPointer, "playerPointer", reportedPlayerPointer))
                    pointer->target = go->transform()->root();
            continue;
        }

        if (assignAiRacerNames) {
            if (!opponentNamesList.empty()) {
                const size_t index =
                    static_cast<size_t>(Random::Range(0, static_cast<int>(opponentNamesList.size())));
                racer->racerDetails.racerName = opponentNamesList[index];
                // Each entry is handed out once, so two opponents share a name only if the list
                // holds it twice.
                opponentNamesList.erase(opponentNamesList.begin() + static_cast<std::ptrdiff_t>(index));
            } else if (!warnedNames && opponentNames) {
                // Names are never reused; the rest keep their template's name. (A missing names list has
                // already been reported.)
                Log::Warning("Not enough racer names for every opponent.");
                warnedNames = true;
            }
        }
        if (showRacerNames && racerName)
            if (auto* tag = SpawnMarker<RacerName>(racerName, "racerName", reportedRacerName)) {
                // The target is set before Initialize, so the tag already knows its racer when it
                // sets itself up.
                tag->target = go->transform()->root();
                tag->Initialize();
            }
        if (showRacerPointers && opponentPointer)
            if (auto* pointer =
                    SpawnMarker<RacerPointer>(opponentPointer, "opponentPointer", reportedOpponentPointer))
                pointer->target = go->transform()->root();
        if (auto* control = racer->GetComponent<OpponentControl>()) control->SetDifficulty(aiDifficulty);
    }
}

// Fills opponentNamesList from the text resource, one name per line. When the file cannot be
// loaded, the list and opponentNames stay as they were and the opponents keep their own names.
void RaceManager::LoadRacerNames() {
    std::string error;
    TextAsset* names = Engine::Current().resources().LoadText("RacerNames", &error);
    if (!names) {
        Log::Error(
            "Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources "
            "folder.");
        return;
    }
    opponentNames.Set(names, "RacerNames");
    // Resets the end-of-file state a previous read has left behind; replacing the text alone would
    // not, and getline would then fail at once.
    nameReader.clear();
    nameReader.str(names->text);

    std::string line;
    for (size_t lineNumber = 1; std::getline(nameReader, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
        if (opponentNamesList.size() < lineNumber) opponentNamesList.push_back(line);
    }
}

// ---- knockouts, eliminations and respawns -------------------------------------------------------------

namespace {

// What to say when a racer drops out. The title and reason go to the player's own fail panel; the
// suffix follows the racer's name in the race message, hence its leading space.
struct KnockoutTexts {
    const char* title;
    const char* reason;
    const char* suffix;
};

KnockoutTexts KnockoutTextsFor(RaceManager::RaceType type) {
    switch (type) {
        case RaceManager::RaceType::Elimination:
            return {"ELIMINATED", "You were eliminated from the race.", " eliminated."};
        case RaceManager::RaceType::LapKnockout:
            return {"KNOCKED OUT", "You were knocked out of the race.", " knocked out."};
        default:  // a checkpoints race whose clock ran out
            return {"TIMED OUT", "You ran out of time.", " timed out."};
    }
}

}  // namespace

// Takes a racer out of the race without removing its object. A null racer is accepted because
// GetLastPlace may find none.
void RaceManager::KnockoutRacer(Statistics* racer) {
    if (!racer) return;
    const KnockoutTexts texts = KnockoutTextsFor(_raceType);
    // Set before the rank manager refreshes its count at the end, so that the count can take it
    // into account. It also freezes the racer's completion in ProgressTracker.
    racer->knockedOut = true;

    if (racer->CompareTag("Player")) {
        SwitchRaceState(RaceState::KnockedOut);
        racer->AIMode();  // the player's vehicle drives on under the computer
        if (RaceUI::instance) RaceUI::instance->SetFailRace(texts.title, texts.reason);
        // The replay recording stops here once the replay manager exists.
    }

    if (showRaceInfoMessages && RaceUI::instance)
        RaceUI::instance->ShowRaceInfo(racer->racerDetails.racerName + texts.suffix, 2, Color::white);

    // Moves the objects below the racer to this layer. Unlike Respawn, nothing here moves them
    // back afterwards.
    ChangeLayer(racer->gameObject(), "IgnoreCollision");

    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
}

// Called every frame of an elimination race. The clock stands still until StartRace has run and
// stops for good in the Complete state.
void RaceManager::CalculateEliminationTime() {
    if (!raceStarted || _raceState == RaceState::Complete) return;
    eliminationCounter -= Time::deltaTime();
    if (eliminationCounter > 0) return;
    // Starts a full interval again; the bit of time by which the frame overshot zero is not
    // carried over.
    eliminationCounter = eliminationTime;
    // At least two racers must be left, so the last one standing is not knocked out.
    if (RankManager::instance && RankManager::instance->currentRacers >= 2) KnockoutRacer(GetLastPlace());
    // Follows the knockout, so a player left alone by it finishes in the same frame.
    AllOpponentsEliminated();
}

// Finds the last racer still in the race, not the last entry of the table: with 4 of 6 left it
// takes index 3. This relies on racerRanks keeping those still racing in its first currentRacers
// places.
Statistics* RaceManager::GetLastPlace() {
    RankManager* ranks = RankManager::instance;
    if (!ranks) return nullptr;
    const int last = ranks->currentRacers - 1;
    // The count and the table are separate values of the rank manager, so the index is checked
    // against both ends. A count of zero gives -1.
    if (last < 0 || last >= static_cast<int>(ranks->racerRanks.size())) return nullptr;
    GameObject* racer = ranks->racerRanks[static_cast<size_t>(last)].racer.get();
    return racer ? racer->GetComponent<Statistics>() : nullptr;
}

void RaceManager::AllOpponentsEliminated() {
    // The walk goes on at the next index after a removal, so the racer that moved into the removed place
    // waits for the next pass.
    for (size_t i = 0; i < eliminationList.size(); ++i) {
        Statistics* racer = eliminationList[i].get();
        // A racer whose object is gone has left the race as surely as a knocked-out one.
        if (!racer || racer->knockedOut)
            eliminationList.erase(eliminationList.begin() + static_cast<std::ptrdiff_t>(i));
        // Checked on every step, as a removal may just have left one entry. With the player and
        // one knocked-out rival listed, the second step erases the rival, the size becomes 1 and
        // the player finishes.
        if (eliminationList.size() == 1) {
            Statistics* last = eliminationList[0].get();
            if (last && last->CompareTag("Player")) last->FinishRace();
        }
    }
}

void RaceManager::RespawnRacer(GameObject* racer, Transform* node, float ignoreCollisionTime) {
    // Before the start the racers belong on their grid places, so a request is ignored rather than
    // queued.
    if (!raceStarted || !racer || !node) return;
    StartCoroutine(Respawn(racer, node, ignoreCollisionTime));
}

// Takes Refs, not the raw pointers RespawnRacer receives: the coroutine keeps its parameters
// across the wait, and the racer may be destroyed in the meantime. That is why it is tested again
// afterwards.
Coroutine RaceManager::Respawn(Ref<GameObject> racer, Ref<Transform> node, float ignoreCollisionTime) {
    if (!racer) co_return;
    Transform* t = racer->transform();
    // Keeps the heading but rebuilds the rotation around the world's up, which takes the roll out
    // of an overturned car. With a node given, the node's rotation replaces this one.
    t->SetRotation(Quaternion::LookRotation(t->forward(), Vector3::up));
    if (auto* body = racer->GetComponent<Rigidbody>()) {
        // A body that kept its speed and spin would carry them on from the new place.
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
    }
    if (node) {
        // Set down 0.3 above the node, so the racer does not start inside the surface the node
        // lies on.
        t->SetPosition(node->position() + Vector3(0, 0.3f, 0));
        t->SetRotation(node->rotation());
    }
    ChangeLayer(racer.get(), "IgnoreCollision");

    co_await WaitForSeconds(ignoreCollisionTime);

    // Back into the racer's own layer (the top object's, which ChangeLayer leaves alone) rather than
    // "Default": our racers live on "Vehicle", and "Default" would change what they collide with and
    // what the sensors' rays see.
    if (racer) SetLayerBelow(racer->transform(), racer->layer());
}

// Sets the layer of everything under parent, inactive objects included, but not of parent itself.
// Respawn depends on that exception, as it reads the layer to return to from the top object. The
// parent must not be null.
void RaceManager::SetLayerBelow(Transform* parent, int layer) {
    std::vector<Transform*> stack(parent->children().begin(), parent->children().end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->SetLayer(layer);
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
}

void RaceManager::ChangeLayer(GameObject* racer, const std::string& LayerName) {
    if (!racer) return;
    const int layer = LayerMask::NameToLayer(LayerName);
    // A negative number means the name is unknown. It must not reach SetLayer, so the racer stays
    // as it is.
    if (layer < 0) {
        Log::Warning("The project has no layer named \"" + LayerName + "\"; " + racer->name +
                     " keeps its layers.");
        return;
    }
    SetLayerBelow(racer->transform(), layer);
}

// Switches off whichever input the racer has, the player's or the computer's, and marks it as
// finished, after which ProgressTracker reports 100 percent for it.
void RaceManager::DisableRacerInput(GameObject* racer) {
    if (!racer) return;
    if (auto* player = racer->GetComponent<PlayerControl>()) player->SetEnabled(false);
    if (auto* opponent = racer->GetComponent<OpponentControl>()) opponent->SetEnabled(false);
    if (auto* stats = racer->GetComponent<Statistics>(); stats && !stats->finishedRace)
        stats->finishedRace = true;
}

// ---- rewards ------------------------------------------------------------------------------------------

void RaceManager::CalculateRaceRewards(int pos) {
    // Positions count from 1; one past the end of the list earns nothing. The test for less than 1
    // comes first, since a negative number cast to size_t would turn into a huge one.
    if (pos < 1 || static_cast<size_t>(pos) > raceRewards.size()) return;
    const RaceRewards& prize = raceRewards[static_cast<size_t>(pos - 1)];

    if (prize.currency > 0) {
        PlayerData::AddCurrency(prize.currency);
        if (RaceUI::instance) RaceUI::instance->SetRewardText(FormatN0(prize.currency), "", "");
        Log::Info("Reward Currency : " + std::to_string(prize.currency));
        // Uses the component found in Awake and searches by name only if there was none.
        GameObject* holder = modifiedRace ? modifiedRace->gameObject() : GameObject::Find("ModifiedManager");
        if (reward* label = holder ? holder->GetComponent<reward>() : nullptr)
            label->rewardText_ = "Reward: $" + std::to_string(prize.currency);
        else
            Log::Warning(
                "No reward component on the \"ModifiedManager\" object; the reward text is not set.");
    }
    // The mere presence of the key marks a vehicle as unlocked, whatever its value. Winning it
    // again therefore neither stores nor announces it a second time. Tracks work the same way.
    if (!prize.vehicleUnlock.empty() && !Store::HasKey(prize.vehicleUnlock)) {
        Store::SetInt(prize.vehicleUnlock, 1);
        if (RaceUI::instance) RaceUI::instance->SetRewardText("", prize.vehicleUnlock, "");
        Log::Info("Reward Vehicle : " + prize.vehicleUnlock);
    }
    if (!prize.trackUnlock.empty() && !Store::HasKey(prize.trackUnlock)) {
        Store::SetInt(prize.trackUnlock, 1);
        if (RaceUI::instance) RaceUI::instance->SetRewardText("", "", prize.trackUnlock);
        Log::Info("Reward Track : " + prize.trackUnlock);
    }
}

NL_REGISTER_COMPONENT(RaceManager, -40)

// ---- race preferences ---------------------------------------------------------------------------------

void DataLoader::Reflect(TypeBuilder<DataLoader>& t) {
    t.Field("ResourceFolder", &DataLoader::ResourceFolder)
        .Method("LoadRacePreferences", &DataLoader::LoadRacePreferences);
}

// Copies the stored choices into the race manager. Each key is optional, and a missing one leaves
// the scene's own value. It runs from the manager's Awake, so Start still sees the results and can
// adjust them; numbers are stored here without limits.
void DataLoader::LoadRacePreferences() {
    RaceManager* race = RaceManager::instance;
    if (!race) {
        Log::Warning("There is no race manager to load the race preferences into.");
        return;
    }

    if (Store::HasKey("PlayerVehicle")) {
        const std::string vehicle = Store::GetString("PlayerVehicle");
        Log::Info("Loading Player Vehicle : " + vehicle);
        // A missing template leaves no vehicle; spawning reports it.
        const std::string path = ResourceFolder + vehicle;
        // The folder and the name are simply joined, so ResourceFolder has to end with its own
        // separator.
        race->playerCar.Set(Engine::Current().resources().LoadTemplate(path), path);
    }
    if (Store::HasKey("PlayerName")) {
        const std::string name = Store::GetString("PlayerName");
        if (!name.empty()) {
            Log::Info("Loading Player Name : " + name);
            race->playerName = name;
        }
    }
    if (Store::HasKey("Laps")) {
        const int laps = Store::GetInt("Laps");
        Log::Info("Loading Laps : " + std::to_string(laps));
        // Not limited here: SpawnRacers brings it into 1 to 8, and a lap knockout race replaces it
        // with its own count.
        race->totalLaps = laps;
    }
    if (Store::HasKey("Opponents")) {
        // The stored number leaves the player out, so 3 opponents make 4 racers.
        const int opponents = Store::GetInt("Opponents");
        // The largest count would wrap round to a negative number of racers.
        const int racers = opponents == std::numeric_limits<int>::max() ? opponents : opponents + 1;
        Log::Info("Loading Racers : " + std::to_string(racers));
        race->totalRacers = racers;
    }
    if (Store::HasKey("AiDifficulty")) {
        const std::string value = Store::GetString("AiDifficulty");
        using D = OpponentControl::AiDifficulty;
        // Pairs the stored text with the enumerator and the name to log, which differ for
        // "Medium". A text that matches no row leaves the difficulty unchanged.
        const std::pair<const char*, std::pair<D, const char*>> table[] = {
            {"Easy", {D::Easy, "Easy"}}, {"Medium", {D::Meduim, "Meduim"}}, {"Hard", {D::Hard, "Hard"}}};
        for (const auto& [stored, difficulty] : table)
            if (value == stored) {
                Log::Info(std::string("Loading AI Difficulty : ") + difficulty.second);
                race->aiDifficulty = difficulty.first;
            }
    }
    if (Store::HasKey("RaceType")) {
        const std::string value = Store::GetString("RaceType");
        if (value.empty()) {
            Log::Info("Race type was not loaded");
        } else if (const int64_t* type = EnumInfo<RaceManager::RaceType>::Table().ValueOf(value)) {
            Log::Info("Loading Race Type : " + value);
            // Must be in place before the manager's Start, which derives its settings from the
            // race type. A name the enum table does not know is skipped without a message.
            race->_raceType = static_cast<RaceManager::RaceType>(*type);
        }
    }
}

NL_REGISTER_COMPONENT(DataLoader, 0)

// ---- race-type objects --------------------------------------------------------------------------------

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.Field("checkPoint", &GameManager::checkPoint).Field("speedTrap", &GameManager::speedTrap);
}

// Shows only the track objects the race type needs. It reads the stored type itself instead of
// asking the race manager, so it does not matter which of the two wakes first.
void GameManager::Awake() {
    speedTrap.clear();
    for (GameObject* go : GameObject::FindGameObjectsWithTag("SpeedTrap")) speedTrap.emplace_back(go);
    checkPoint.clear();
    for (GameObject* go : GameObject::FindGameObjectsWithTag("CheckPoint")) checkPoint.emplace_back(go);

    const std::string type = Store::GetString("RaceType");
    // Both stay false for the race types that use neither, so a circuit race, for example, hides
    // the checkpoints and the speed traps alike.
    bool showCheckpoints = false;
    bool showSpeedTraps = false;
    if (type == "Checkpoints") {
        showCheckpoints = true;
    } else if (type == "SpeedTrap") {
        showSpeedTraps = true;
    } else if (type != "Circuit" && type != "LapKnockout" && type != "TimeTrial" && type != "Elimination" &&
               type != "Drift") {
        return;  // anything else leaves the track as it was built
    }
    for (const Ref<GameObject>& go : checkPoint)
        if (go) go->SetActive(showCheckpoints);
    for (const Ref<GameObject>& go : speedTrap)
        if (go) go->SetActive(showSpeedTraps);
}

NL_REGISTER_COMPONENT(GameManager, 0)

}  // namespace nl
