/*
 * Carries a time trial from spawning to the start line. Start puts the race in the racing state
 * and picks who drives; the first finish-line trigger then launches a coroutine that starts the
 * race, gives the player the wheel and destroys the component. The runningRoutine flag links the
 * two halves.
 */
#include "race/time_trial_config.h"

#include "camera/camera_manager.h"
#include "effects/sound_manager.h"
#include "platform/core/color.h"
#include "platform/physics/collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(TimeTrialConfig, 0)

void TimeTrialConfig::Reflect(TypeBuilder<TimeTrialConfig>& t) {
    t.Field("runningRoutine", &TimeTrialConfig::runningRoutine);
}

void TimeTrialConfig::Start() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;  // outside a race there is no run-up to drive

    race->SwitchRaceState(RaceManager::RaceState::Racing);
    if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();

    if (Statistics* stats = GetComponent<Statistics>()) {
        if (race->timeTrialAutoDrive) {
            stats->AIMode();
            if (RaceUI::instance) RaceUI::instance->ShowRaceInfo("Auto Drive...", 5, Color::white);
        } else {
            stats->PlayerMode();
        }
    }

    // The motorbike controller is made controllable here too once motorbikes exist.
    if (Car_Controller* car = GetComponent<Car_Controller>()) car->controllable = true;
}

void TimeTrialConfig::OnTriggerEnter(Collider* other) {
    // Once the start has been triggered, further line contacts are ignored, so the race is not
    // started twice.
    if (!other || runningRoutine) return;
    if (other->CompareTag("FinishLine") || other->CompareTag("Finish")) StartCoroutine(StartTimeTrial());
}

Coroutine TimeTrialConfig::StartTimeTrial() {
    // Has to be set ahead of the first wait, because the trigger can fire again during that
    // second.
    runningRoutine = true;

    if (RaceUI::instance) RaceUI::instance->SetCountDownText("GO!");
    if (SoundManager* sounds = SoundManager::instance)
        if (AudioClip* clip = sounds->defaultSounds.startRaceSound.get()) sounds->PlayDefaultSound(clip);

    if (RaceManager::instance) RaceManager::instance->StartRace();
    // The ghost vehicle starts recording the first lap here once it exists.
    if (Statistics* stats = GetComponent<Statistics>()) stats->PlayerMode();

    co_await WaitForSeconds(1);

    // The component lives on through the wait because it still has to take its own GO! off the
    // screen.
    if (RaceUI::instance) RaceUI::instance->SetCountDownText("");
    Destroy(this);
}

}  // namespace nl
