#include "race/drift_point_controller.h"

#include <cmath>

#include "platform/core/color.h"
#include "platform/core/time.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(DriftPointController, 0)

void DriftPointController::Reflect(TypeBuilder<DriftPointController>& t) {
    t.Field("stats", &DriftPointController::stats)
        .Field("controller", &DriftPointController::controller)
        .Field("rigid", &DriftPointController::rigid)
        .Field("drifting", &DriftPointController::drifting)
        .Field("minDriftSpeed", &DriftPointController::minDriftSpeed)
        .Field("driftSuccessTime", &DriftPointController::driftSuccessTime)
        .Field("multiplyRate", &DriftPointController::multiplyRate)
        .Field("maxMultiply", &DriftPointController::maxMultiply)
        .Field("driftMultiplier", &DriftPointController::driftMultiplier)
        .Field("lastMultiply", &DriftPointController::lastMultiply)
        .Field("totalDriftPoints", &DriftPointController::totalDriftPoints)
        .Field("currentDriftPoints", &DriftPointController::currentDriftPoints)
        .Field("currentDriftTime", &DriftPointController::currentDriftTime)
        .Field("bestDrift", &DriftPointController::bestDrift)
        .Field("longestDrift", &DriftPointController::longestDrift)
        .Field("driftSuccessCounter", &DriftPointController::driftSuccessCounter)
        .Field("lastcrash", &DriftPointController::lastcrash)
        .Field("countedLastDrift", &DriftPointController::countedLastDrift)
        .Field("countedFinalDrift", &DriftPointController::countedFinalDrift);
}

namespace {

constexpr float kPointsPerSecond = 500;
constexpr float kMph = 2.237f;       // m/s to mph
constexpr float kHardHitSpeed = 5;   ///< m/s of relative speed that loses the drift
constexpr float kCrashCooldown = 1;  ///< s during which further hits are not looked at

void ShowStatus(const std::string& text, Color c) {
    if (RaceUI::instance) RaceUI::instance->ShowDriftRaceInfo(text, c);
}

}  // namespace

void DriftPointController::OnEnable() {
    // Motorbikes do not drift-score: once the motorbike controller exists, a racer carrying one switches
    // this component off here.
}

void DriftPointController::Start() {
    controller = GetComponentInParent<Car_Controller>();
    stats = GetComponentInParent<Statistics>();
    rigid = GetComponentInParent<Rigidbody>();
    countedLastDrift = true;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::Update() {
    RaceManager* race = RaceManager::instance;
    if (!race || race->_raceState != RaceManager::RaceState::Racing) return;

    const float dt = Time::deltaTime();
    const Rigidbody* body = rigid.get();
    const float mph = (body ? body->velocity().magnitude() : 0.0f) * kMph;
    const Statistics* racer = stats.get();
    const bool wrongway = racer && racer->goingWrongway;

    if (drifting && mph > minDriftSpeed && !wrongway) {
        // Penalty surfaces (grass, gravel) give nothing, and do not count towards banking either.
        if (const Car_Controller* car = controller.get(); car && car->onPenaltySurface) return;
        countedLastDrift = false;
        currentDriftPoints += dt * kPointsPerSecond;
        currentDriftTime += dt;
        driftSuccessCounter = 0;
        if (driftMultiplier < maxMultiply && currentDriftTime > lastMultiply) CountDriftMultiplier();
    } else if (driftSuccessCounter >= driftSuccessTime) {
        if (countedLastDrift) return;
        countedLastDrift = true;
        SuccessfulDrift();
    } else {
        driftSuccessCounter += dt;
    }

    // A drift still running (or not yet banked) at the finish is banked once.
    if (racer && racer->finishedRace && currentDriftPoints > 0 && !countedFinalDrift) {
        countedFinalDrift = true;
        SuccessfulDrift();
    }
}

void DriftPointController::CountDriftMultiplier() {
    if (driftMultiplier >= maxMultiply) return;
    driftMultiplier += 1;
    lastMultiply += multiplyRate;
}

void DriftPointController::SuccessfulDrift() {
    if (currentDriftPoints <= 0) return;
    const float scored = currentDriftPoints * static_cast<float>(driftMultiplier);
    if (currentDriftTime > longestDrift) longestDrift = currentDriftTime;
    // The best drift is the best score, multiplier included: a long drift at a high multiplier beats a
    // short one even when its raw points are fewer than the short one's score.
    if (scored > bestDrift) bestDrift = scored;
    ShowStatus("+ " + FormatN0(scored), Color::green);
    totalDriftPoints += static_cast<float>(driftMultiplier) * std::trunc(currentDriftPoints);
    currentDriftPoints = 0;
    currentDriftTime = 0;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::FailedDrift() {
    ShowStatus("Drift Failed!", Color::red);
    currentDriftPoints = 0;
    currentDriftTime = 0;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::OnCollisionEnter(const Collision& collision) {
    const float now = Time::time();
    if (now <= lastcrash) return;
    lastcrash = now + kCrashCooldown;
    if (currentDriftTime > 0 && collision.relativeVelocity.magnitude() >= kHardHitSpeed) FailedDrift();
}

}  // namespace nl
