/*
 * Connects the on-screen buttons to the driving code. UpdateControls shows the panel for the
 * stored control type, remembers the player control and then binds the buttons. Pedals, steering,
 * handbrake and nitro are handed to the InputManager as button references, while camera, respawn
 * and pause become click listeners, which are recorded so that the next binding can remove them.
 * Update shows or hides the canvas as the race starts and stops running.
 */
#include "control/mobile_control_manager.h"

#include <string>

#include "camera/player_camera.h"
#include "control/input_manager.h"
#include "control/player_control.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace nl {

NL_REGISTER_COMPONENT(MobileControlManager, -70)

MobileControlManager* MobileControlManager::instance = nullptr;

void MobileControlManager::Reflect(TypeBuilder<MobileControlManager>& t) {
    t.Field("playerControl", &MobileControlManager::playerControl)
        .Field("touchPanel", &MobileControlManager::touchPanel)
        .Field("tiltPanel", &MobileControlManager::tiltPanel)
        .Method("SetMobileUiButtons", &MobileControlManager::SetMobileUiButtons);
}

void MobileControlManager::Awake() {
    instance = this;
    // Gives UpdateControls a known type on the first run; a choice already stored is kept.
    if (!Store::HasKey(kControlTypeKey)) Store::SetString(kControlTypeKey, "Touch");
}

void MobileControlManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MobileControlManager::Update() {
    // The pads belong over the race, not over its panels: on the grid, paused, at the results or in a
    // replay they would cover the panel's buttons and still respawn or switch cameras under it.
    auto* canvas = GetComponent<Canvas>();
    if (!canvas) return;
    const RaceManager* race = RaceManager::instance;
    // Without a race manager there is no state to wait for, so the buttons stay shown.
    const bool racing = !race || race->_raceState == RaceManager::RaceState::Racing;
    if (canvas->enabled() != racing) canvas->SetEnabled(racing);
}

// The panels must be switched before SetMobileUiButtons runs, because it finds only the buttons of
// the visible one. A stored type other than "Touch" or "Tilt" leaves the panels and the steering
// type as they are, but the buttons are still bound again. A null control is accepted: the respawn
// listener checks for it.
void MobileControlManager::UpdateControls(PlayerControl* control) {
    const std::string type = Store::GetString(kControlTypeKey);
    if (type == "Touch" || type == "Tilt") {
        const bool touch = type == "Touch";
        if (GameObject* panel = touchPanel.get()) panel->SetActive(touch);
        if (GameObject* panel = tiltPanel.get()) panel->SetActive(!touch);
        if (control)
            control->mobileSteerType = touch ? PlayerControl::MobileSteerType::TouchSteer
                                             : PlayerControl::MobileSteerType::TiltToSteer;
    }
    playerControl = control;
    SetMobileUiButtons();
}

void MobileControlManager::Bind(GameObject* object, const char* action, std::function<void()> onClick) {
    Button* button = object->GetComponent<Button>();
    if (!button) {
        Log::Warning(std::string("MobileControlManager: the ") + action + " button \"" + object->name +
                     "\" has no Button to click; it does nothing");
        return;
    }
    // The listener's handle is kept beside its button because RemoveListener needs both.
    clickBindings_.push_back({button, button->onClick.AddListener(std::move(onClick))});
}

void MobileControlManager::SetMobileUiButtons() {
    InputManager* manager = InputManager::instance;
    // Returning before the clean-up below means that, without a manager, the earlier click
    // listeners stay in place.
    if (!manager) return;
    // Binding again (a new player control, another layout) replaces the earlier click bindings rather than
    // adding to them: a doubled pause listener would pause and resume on one tap.
    for (ClickBinding& b : clickBindings_)
        if (Button* button = b.button.get()) button->onClick.RemoveListener(b.listener);
    clickBindings_.clear();

    InputManager::MobileInput& mobile = manager->mobileInput;
    // Hidden panels are skipped: only the visible layout's buttons are bound.
    for (UIButton* button : GetComponentsInChildren<UIButton>(false)) {
        // If two visible buttons share an action, the later one replaces the earlier in the
        // references, whereas for the click actions both get a listener.
        switch (button->buttonAction) {
            case UIButton::ButtonAction::Accelerate:
                mobile.accelerate = button;
                break;
            case UIButton::ButtonAction::Brake:
                mobile.brake = button;
                break;
            case UIButton::ButtonAction::Handbrake:
                mobile.handBrake = button;
                break;
            case UIButton::ButtonAction::SteerLeft:
                mobile.steerLeft = button;
                break;
            case UIButton::ButtonAction::SteerRight:
                mobile.steerRight = button;
                break;
            case UIButton::ButtonAction::Nitro:
                mobile.nitro = button;
                break;
            case UIButton::ButtonAction::SwitchCamera:
                if (PlayerCamera* camera = FindObjectOfType<PlayerCamera>()) {
                    // The camera is looked up now but may be destroyed before a tap, so the
                    // listener keeps a Ref and resolves it at each click.
                    Ref<PlayerCamera> target = camera;
                    Bind(button->gameObject(), "SwitchCamera", [target] {
                        if (PlayerCamera* c = target.get()) c->SwitchCameras();
                    });
                }
                break;
            case UIButton::ButtonAction::Respawn: {
                // The player control is read at the tap, not captured here, so the respawn goes to
                // the one UpdateControls set last.
                Ref<MobileControlManager> self = this;
                Bind(button->gameObject(), "Respawn", [self] {
                    if (self && self->playerControl) self->playerControl->Respawn();
                });
                break;
            }
            case UIButton::ButtonAction::Pause:
                // The button gets a listener only if the race UI exists at binding time. The
                // listener asks again, since the UI may be gone by the time of the tap.
                if (RaceUI::instance)
                    Bind(button->gameObject(), "Pause", [] {
                        if (RaceUI::instance) RaceUI::instance->PauseResume();
                    });
                break;
        }
    }
}

}  // namespace nl
