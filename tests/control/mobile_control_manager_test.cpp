// The on-screen controls: the stored layout choice, which buttons get bound, the click actions, and the
// whole path from a finger on the screen to the car's inputs.
#include "control/mobile_control_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "camera/player_camera.h"
#include "control/input_manager.h"
#include "control/player_control.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

using Action = UIButton::ButtonAction;

// A control canvas (1280x720, the reference size, so pixels are layout units) with a touch panel and a
// tilt panel, an input manager, and the mobile control manager on the canvas.
class MobileControlTest : public inputtest::InputTest {
  protected:
    // Builds in dependency order: the panels hang below the canvas, and the manager is given them
    // right after it is added. A test that wants a certain layout must write MobileControlType
    // before calling this, because a missing choice is filled in during the call. The panels are
    // not switched here; both stay visible until UpdateControls runs.
    void Build() {
        inputManager = GameObject::Create("InputManager")->AddComponent<InputManager>();
        canvas = GameObject::Create("MobileControls");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        touchPanel = Panel("TouchPanel");
        tiltPanel = Panel("TiltPanel");
        mobile = canvas->AddComponent<MobileControlManager>();
        mobile->touchPanel = touchPanel;
        mobile->tiltPanel = tiltPanel;
        input();
    }

    GameObject* Panel(const char* name) {
        GameObject* panel = GameObject::Create(name);
        panel->transform()->SetParent(canvas->transform(), false);
        // Stretched over the whole canvas, so the panel's bottom-left corner is the screen's and
        // button positions can be given in screen pixels.
        panel->AddComponent<RectTransform>()->Stretch();
        return panel;
    }

    // A 100x100 button centred on `at` (pixels from the bottom-left), clickable when `clickable`.
    UIButton* MakeButton(GameObject* panel, Action action, Vector2 at = {}, bool clickable = true) {
        GameObject* go = GameObject::Create("Button");
        go->transform()->SetParent(panel->transform(), false);
        auto* rect = go->AddComponent<RectTransform>();
        // Both anchors sit in the panel's bottom-left corner, which makes anchoredPosition the
        // distance from there. With {300, 100} and the default size of 100x100 the button covers
        // 250 to 350 across and 50 to 150 up.
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = at;
        go->AddComponent<Image>();
        if (clickable) go->AddComponent<Button>();
        auto* button = go->AddComponent<UIButton>();
        button->buttonAction = action;
        return button;
    }

    // The player's racer; its car, statistics and the race manager only hold values for the test.
    void BuildRacer(PlayerControl::InputTypes type = PlayerControl::InputTypes::Automatic) {
        race = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        // Disabled, so it does not run a race of its own; the started flag and the state that
        // others read are set by hand.
        race->SetEnabled(false);
        race->raceStarted = true;
        race->_raceState = RaceManager::RaceState::Racing;
        node = GameObject::Create("Node")->transform();
        node->SetPosition({50, 0, 0});
        racer = GameObject::Create("Player");
        car = racer->AddComponent<Car_Controller>();
        car->SetEnabled(false);
        auto* stats = racer->AddComponent<Statistics>();
        stats->SetEnabled(false);
        stats->lastPassedNode = node;
        // The only component of the racer left enabled, so what the car's inputs hold afterwards
        // was written by it.
        control = racer->AddComponent<PlayerControl>();
        control->inputType = type;
    }

    // Presses the Button directly, bypassing touch and layout, so only the bound click listeners
    // are tested. A UIButton without a Button is silently left alone.
    static void Click(UIButton* button) {
        if (Button* b = button->GetComponent<Button>()) b->Press();
    }

    // The engine owns all these objects. After ResetEngine the pointers are stale until Build and
    // BuildRacer have set them again.
    InputManager* inputManager = nullptr;
    GameObject* canvas = nullptr;
    GameObject* touchPanel = nullptr;
    GameObject* tiltPanel = nullptr;
    MobileControlManager* mobile = nullptr;
    RaceManager* race = nullptr;
    Transform* node = nullptr;
    GameObject* racer = nullptr;
    Car_Controller* car = nullptr;
    PlayerControl* control = nullptr;
};

TEST_F(MobileControlTest, AMissingLayoutChoiceBecomesTouchAndAStoredOneIsKept) {
    struct Case {
        const char* stored;  // nullptr: none
        const char* after;
    } cases[] = {{nullptr, "Touch"}, {"Tilt", "Tilt"}, {"Touch", "Touch"}, {"Sideways", "Sideways"}};
    for (const auto& c : cases) {
        ResetEngine();
        // Written between the reset and Build, since Build already puts Touch where nothing is
        // stored.
        if (c.stored) Store::SetString("MobileControlType", c.stored);
        Build();
        EXPECT_EQ(MobileControlManager::instance, mobile);
        // No frame has run yet, so the default must be written while the manager is being set up.
        // Only a missing value is replaced; an unknown one such as Sideways is kept as it is.
        EXPECT_EQ(Store::GetString("MobileControlType"), c.after) << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(MobileControlTest, TheStoredLayoutIsShownItsButtonsBoundAndTheSteeringSet) {
    using Steer = PlayerControl::MobileSteerType;
    struct Case {
        const char* stored;
        bool touchShown, tiltShown;
        Steer steer;
        // False for Sideways although the touch panel is visible: with both panels shown, the tilt
        // pedal is found later and takes the slot.
        bool touchButtonsBound;
    } cases[] = {{"Touch", true, false, Steer::TouchSteer, true},
                 {"Tilt", false, true, Steer::TiltToSteer, false},
                 // Neither: both panels and the steering stay as they were, the visible buttons are bound.
                 {"Sideways", true, true, Steer::TiltToSteer, false}};
    for (const auto& c : cases) {
        ResetEngine();
        Store::SetString("MobileControlType", c.stored);
        Build();
        UIButton* touchGas = MakeButton(touchPanel, Action::Accelerate);
        UIButton* touchRight = MakeButton(touchPanel, Action::SteerRight);
        UIButton* touchLeft = MakeButton(touchPanel, Action::SteerLeft);
        UIButton* tiltGas = MakeButton(tiltPanel, Action::Accelerate);
        UIButton* tiltBrake = MakeButton(tiltPanel, Action::Brake);
        BuildRacer();
        control->inputType = PlayerControl::InputTypes::Desktop;  // only the manager sets things here
        // The panels have to be switched before the buttons are bound, because only visible ones
        // count. In the Touch row tiltGas, made after touchGas, would otherwise take the
        // accelerate slot.
        mobile->UpdateControls(control);
        EXPECT_EQ(touchPanel->activeSelf(), c.touchShown) << c.stored;
        EXPECT_EQ(tiltPanel->activeSelf(), c.tiltShown) << c.stored;
        EXPECT_EQ(control->mobileSteerType, c.steer) << c.stored;
        EXPECT_EQ(mobile->playerControl.get(), control) << c.stored;
        const InputManager::MobileInput& bound = inputManager->mobileInput;
        if (c.touchButtonsBound) {
            EXPECT_EQ(bound.accelerate.get(), touchGas) << c.stored;
            EXPECT_EQ(bound.steerRight.get(), touchRight) << c.stored;
            EXPECT_EQ(bound.steerLeft.get(), touchLeft) << c.stored;
            // The only brake button is on the hidden tilt panel, so the slot has to stay empty.
            EXPECT_FALSE(bound.brake) << c.stored;
        } else {
            EXPECT_EQ(bound.accelerate.get(), tiltGas) << c.stored;  // the later of two visible ones
            EXPECT_EQ(bound.brake.get(), tiltBrake) << c.stored;
        }
    }
}

TEST_F(MobileControlTest, EveryDrivingActionBindsItsSlotAndTheLastButtonFoundWins) {
    Build();
    struct Case {
        Action action;
        Ref<UIButton> InputManager::MobileInput::*slot;
    } cases[] = {{Action::Accelerate, &InputManager::MobileInput::accelerate},
                 {Action::Brake, &InputManager::MobileInput::brake},
                 {Action::Handbrake, &InputManager::MobileInput::handBrake},
                 {Action::SteerLeft, &InputManager::MobileInput::steerLeft},
                 {Action::SteerRight, &InputManager::MobileInput::steerRight},
                 {Action::Nitro, &InputManager::MobileInput::nitro}};
    for (const auto& c : cases) {
        MakeButton(touchPanel, c.action);
        UIButton* second = MakeButton(touchPanel, c.action);
        mobile->SetMobileUiButtons();
        EXPECT_EQ((inputManager->mobileInput.*c.slot).get(), second) << static_cast<int>(c.action);
    }
}

TEST_F(MobileControlTest, WithoutAnInputManagerNothingIsBound) {
    Build();
    UIButton* gas = MakeButton(touchPanel, Action::Accelerate);
    UIButton* pause = MakeButton(touchPanel, Action::Pause);
    Destroy(inputManager->gameObject());
    Frame();
    ASSERT_EQ(InputManager::instance, nullptr);
    mobile->SetMobileUiButtons();
    EXPECT_EQ(pause->GetComponent<Button>()->onClick.listenerCount(), 0u);
    (void)gas;
}

TEST_F(MobileControlTest, TheRespawnPauseAndCameraButtonsActOnAClick) {
    Build();
    BuildRacer();
    // The race interface and the camera must exist before UpdateControls, which leaves a button
    // unbound when its target is missing. They are disabled so that only the clicks act on them.
    auto* ui = GameObject::Create("RaceUI")->AddComponent<RaceUI>();
    ui->SetEnabled(false);
    auto* camera = GameObject::Create("PlayerCamera")->AddComponent<PlayerCamera>();
    camera->SetEnabled(false);
    GameObject* mount = GameObject::Create("Bumper");
    camera->fixedCamPosition.push_back(mount->transform());
    UIButton* respawn = MakeButton(touchPanel, Action::Respawn);
    UIButton* pause = MakeButton(touchPanel, Action::Pause);
    UIButton* switchCamera = MakeButton(touchPanel, Action::SwitchCamera);
    mobile->UpdateControls(control);
    mobile->UpdateControls(control);  // bound again: still one action per click

    Click(respawn);
    // No frame runs between click and check, so the action has to happen within the press itself.
    EXPECT_EQ(racer->transform()->position().x, 50);
    // Shows that binding twice left one listener: with two, a single click would pause and resume
    // at once and the state would still be Racing.
    Click(pause);
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Paused);
    Click(pause);
    EXPECT_EQ(race->_raceState, RaceManager::RaceState::Racing);
    Click(switchCamera);
    EXPECT_EQ(camera->index, 0);
    EXPECT_EQ(camera->cameraMode, PlayerCamera::CameraMode::Fixed);
}

TEST_F(MobileControlTest, ClickActionsNeedTheirTargetsAndAButtonToClick) {
    Build();
    BuildRacer();
    UIButton* pause = MakeButton(touchPanel, Action::Pause);          // no race interface in the scene
    UIButton* camera = MakeButton(touchPanel, Action::SwitchCamera);  // no player camera either
    UIButton* respawn = MakeButton(touchPanel, Action::Respawn, {}, /*clickable=*/false);
    respawn->gameObject()->name = "RespawnArrow";
    LogCapture log;
    mobile->UpdateControls(control);
    EXPECT_EQ(pause->GetComponent<Button>()->onClick.listenerCount(), 0u);
    EXPECT_EQ(camera->GetComponent<Button>()->onClick.listenerCount(), 0u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "the Respawn button \"RespawnArrow\" has no Button to click"));
}

// A finger on the steer-right arrow and another on the gas pedal, through the interface to the car.
TEST_F(MobileControlTest, FingersOnTheTouchLayoutDriveTheCar) {
    Build();
    MakeButton(touchPanel, Action::SteerLeft, {100, 100});
    MakeButton(touchPanel, Action::SteerRight, {300, 100});
    MakeButton(touchPanel, Action::Accelerate, {1180, 100});
    MakeButton(touchPanel, Action::Brake, {1000, 100});
    MakeButton(tiltPanel, Action::Accelerate, {1180, 100});
    BuildRacer();
    Frame();  // the player control starts and asks for the stored layout: "Touch"
    ASSERT_EQ(control->mobileSteerType, PlayerControl::MobileSteerType::TouchSteer);
    ASSERT_FALSE(tiltPanel->activeSelf());

    const int f = nextFrame();
    // Ten pixels off the centre each way, well within the button's half width of 50.
    script().TouchDown(0, {310, 90}, f);
    script().TouchDown(1, {1170, 110}, f);
    Simulate(0.4f);
    // Both inputs ramp up instead of jumping: 0.6 after 0.4 s is 1.5 per second.
    EXPECT_NEAR(car->steerInput, 0.6f, 1e-5f);
    EXPECT_NEAR(car->motorInput, 0.6f, 1e-5f);
    EXPECT_EQ(car->brakeInput, 0.0f);

    script().TouchUp(0, nextFrame());
    Simulate(0.4f);
    EXPECT_NEAR(car->steerInput, 0.0f, 1e-5f);
    // The gas has been down for 0.8 s in all, which at 1.5 per second would give 1.2, so the value
    // has to stop at 1. The steering finger went up on its own, without disturbing the other.
    EXPECT_NEAR(car->motorInput, 1.0f, 1e-5f);
}

TEST_F(MobileControlTest, TiltingThePhoneSteersOnTheTiltLayout) {
    Store::SetString("MobileControlType", "Tilt");
    Build();
    MakeButton(touchPanel, Action::SteerRight, {300, 100});
    MakeButton(tiltPanel, Action::Accelerate, {1180, 100});
    MakeButton(tiltPanel, Action::Brake, {1000, 100});
    BuildRacer();
    // The player control starts in this frame and applies the Tilt layout, so the touch panel is
    // hidden before the finger comes down.
    Frame();
    ASSERT_EQ(control->mobileSteerType, PlayerControl::MobileSteerType::TiltToSteer);
    script().SetAcceleration({0.7f, -0.7f, 0}, nextFrame());
    script().TouchDown(0, {300, 100}, nextFrame());  // where the hidden arrow would be: nothing there
    Simulate(0.2f);
    // The x of the acceleration becomes the steering as it is, without the ramp of the buttons,
    // which would reach only 0.3 in 0.2 s. It is not normalised either: that would give 0.7 / 0.99
    // = 0.707.
    EXPECT_NEAR(car->steerInput, 0.7f, 1e-6f);
    EXPECT_EQ(car->motorInput, 0.0f);
}

TEST_F(MobileControlTest, AButtonHiddenWhileHeldLetsGo) {
    Build();
    UIButton* gas = MakeButton(touchPanel, Action::Accelerate, {1180, 100});
    // No racer and no UpdateControls here: the button follows the finger by itself, whether or not
    // it is bound to a slot.
    script().TouchDown(0, {1180, 100}, nextFrame());
    Simulate(0.4f);
    ASSERT_TRUE(gas->buttonPressed);
    touchPanel->SetActive(false);  // the lift-off can no longer reach it
    script().TouchUp(0, nextFrame());
    Frame();
    touchPanel->SetActive(true);
    Simulate(0.2f);
    // With no lift-off to come, a press kept through the hiding would stay true and inputValue
    // would climb again once the panel is back.
    EXPECT_FALSE(gas->buttonPressed);
    EXPECT_EQ(gas->inputValue, 0.0f);
}

}  // namespace
}  // namespace nl
