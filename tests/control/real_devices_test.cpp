// The player's car in a race, driven through the system's own events as a player would: a game pad
// plugged in mid-race takes over and its trigger drives, a key hands back to the keyboard, unplugging
// the pad lets go of it, a finger on the on-screen brake brakes and tilting the phone steers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/input_manager.h"
#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input_backend.h"
#include "platform/input/virtual_pad.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "race/race_fixture.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {
namespace {

using inputtest::SdlDeviceWindow;
using inputtest::VirtualPad;
using Device = InputManager::InputDevice;

class RealDevicesTest : public RaceFixture {
  protected:
    RealDevicesTest() {
        WriteAsset("input_settings.json", scenetest::ReadText(std::filesystem::path(NITROLAP_SOURCE_ASSETS) /
                                                              "input_settings.json"));
    }

    void SetUp() override {
        RaceFixture::SetUp();
        window = std::make_unique<SdlDeviceWindow>(1280, 720);
        auto backend = std::make_unique<SdlInputBackend>();
        devices = backend.get();
        Input::Of(engine()).SetBackend(std::move(backend));
    }
    void TearDown() override {
        RaceFixture::TearDown();  // the engine, and with it the devices, before the window
        window.reset();
    }

    // A race on the fixture's track whose player car reads `type`, with an input manager; the racers
    // are spawned when it returns. The mobile controls, when wanted, are built first.
    Car_Controller* StartRace(PlayerControl::InputTypes type) {
        BuildTrack();
        MakeRaceUI();
        MakeRankManager();
        manager = GameObject::Create("InputManager")->AddComponent<InputManager>();
        MakeRace(
            [type](RaceManager& r) { r.playerCar.get()->GetComponent<PlayerControl>()->inputType = type; },
            true);
        Step();
        Statistics* player = Player();
        EXPECT_NE(player, nullptr);
        return player ? player->GetComponent<Car_Controller>() : nullptr;
    }

    // The phone's controls on their own canvas over the race's: a touch layout with the pedals and a
    // tilt layout with its own pedals.
    void MakeMobileControls() {
        GameObject* controls = GameObject::Create("MobileControls");
        controls->AddComponent<RectTransform>();
        controls->AddComponent<Canvas>()->sortingOrder = 10;
        const auto panel = [&](const char* name) {
            GameObject* p = GameObject::Create(name);
            p->transform()->SetParent(controls->transform(), false);
            p->AddComponent<RectTransform>()->Stretch();
            return p;
        };
        GameObject* touch = panel("TouchPanel");
        GameObject* tilt = panel("TiltPanel");
        auto* mobile = controls->AddComponent<MobileControlManager>();
        mobile->touchPanel = touch;
        mobile->tiltPanel = tilt;
        brake = PedalOn(touch, UIButton::ButtonAction::Brake, {1000, 100});
        PedalOn(touch, UIButton::ButtonAction::Accelerate, {1180, 100});
        PedalOn(tilt, UIButton::ButtonAction::Brake, {1000, 100});
        PedalOn(tilt, UIButton::ButtonAction::Accelerate, {1180, 100});
    }

    static UIButton* PedalOn(GameObject* panel, UIButton::ButtonAction action, Vector2 at) {
        GameObject* go = GameObject::Create("Pedal");
        go->transform()->SetParent(panel->transform(), false);
        auto* rect = go->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = at;
        rect->sizeDelta = {140, 140};
        go->AddComponent<Image>();
        auto* button = go->AddComponent<UIButton>();
        button->buttonAction = action;
        return button;
    }

    // The middle of an element on the window, as a touch screen reports it (0..1 from the top-left).
    Vector2 TouchPointOf(const UIButton& element) const {
        const auto* rt = element.GetComponent<RectTransform>();
        Canvas* root = element.GetComponentInParent<Canvas>()->rootCanvas();
        const float w = static_cast<float>(window->window->drawableWidth());
        const float h = static_cast<float>(window->window->drawableHeight());
        root->SetScreenSize(static_cast<int>(w), static_cast<int>(h));
        const float s = root->effectiveScaleFactor();
        const Rect r = rt->canvasRect();
        return {(r.x + r.width / 2) * s / w, 1 - (r.y + r.height / 2) * s / h};
    }

    // One game frame, with the system's events read first as the window does once a picture.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            window->Pump();
            Frame();
        }
    }
    void RunToGo() {
        for (int i = 0; i < 600 && !race->raceStarted; ++i) Step();
        ASSERT_TRUE(race->raceStarted);
    }

    static void Key(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SdlDeviceWindow::Id();
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void Finger(Uint32 type, Vector2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 77;
        e.tfinger.x = at.x;
        e.tfinger.y = at.y;
        e.tfinger.windowID = SdlDeviceWindow::Id();
        SDL_PushEvent(&e);
    }

    LogCapture log;
    std::unique_ptr<SdlDeviceWindow> window;
    SdlInputBackend* devices = nullptr;
    InputManager* manager = nullptr;
    UIButton* brake = nullptr;
};

TEST_F(RealDevicesTest, APadPluggedInMidRaceTakesOverAndAKeyHandsBackToTheKeyboard) {
    Car_Controller* car = StartRace(PlayerControl::InputTypes::Desktop);
    ASSERT_NE(car, nullptr);
    RunToGo();
    ASSERT_EQ(manager->inputDevice, Device::Keyboard);

    // Plugged in and resting: a pad that nobody touches takes nothing over.
    auto pad = std::make_unique<VirtualPad>();
    pad->SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 1500);  // a worn stick, a little off centre
    Step(3);
    EXPECT_EQ(manager->inputDevice, Device::Keyboard);
    EXPECT_FALSE(log.Contains("Switched to Controller input"));

    pad->SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Step(2);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Switched to Controller input"));
    EXPECT_FLOAT_EQ(car->motorInput, 1);
    EXPECT_EQ(car->brakeInput, 0);

    // Trigger released, then a key: back on the keyboard, which drives from then on.
    pad->SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Step(2);
    EXPECT_EQ(car->motorInput, 0);
    Key(SDLK_DOWN, true);
    Step(10);
    EXPECT_EQ(manager->inputDevice, Device::Keyboard);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Switched to Keyboard input"));
    EXPECT_GT(car->brakeInput, 0);
    Key(SDLK_DOWN, false);

    // The handbrake held on the pad, then the pad pulled out: nothing of it stays held.
    pad->SetButton(SDL_CONTROLLER_BUTTON_B, true);
    Step(2);
    ASSERT_EQ(manager->inputDevice, Device::XboxController);
    EXPECT_EQ(car->handbrakeInput, 1);
    pad.reset();
    Step(2);
    EXPECT_FALSE(Input::Of(engine()).pad(1).connected);
    EXPECT_EQ(car->handbrakeInput, 0);
    EXPECT_EQ(car->motorInput, 0);
}

TEST_F(RealDevicesTest, AFingerOnTheOnScreenBrakeBrakes) {
    Store::SetString(MobileControlManager::kControlTypeKey, "Touch");
    MakeMobileControls();
    Car_Controller* car = StartRace(PlayerControl::InputTypes::Mobile);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(Player()->GetComponent<PlayerControl>()->mobileSteerType,
              PlayerControl::MobileSteerType::TouchSteer);

    Finger(SDL_FINGERDOWN, TouchPointOf(*brake));
    Step(20);  // 0.4 s held
    EXPECT_TRUE(brake->buttonPressed);
    EXPECT_NEAR(car->brakeInput, 0.6f, 1e-4f);
    EXPECT_EQ(car->motorInput, 0);
    Finger(SDL_FINGERUP, TouchPointOf(*brake));
    Step(25);
    EXPECT_FALSE(brake->buttonPressed);
    EXPECT_EQ(car->brakeInput, 0);
}

TEST_F(RealDevicesTest, TiltingThePhoneSteers) {
    Store::SetString(MobileControlManager::kControlTypeKey, "Tilt");
    MakeMobileControls();
    Car_Controller* car = StartRace(PlayerControl::InputTypes::Mobile);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->steerInput, 0);  // no accelerometer on this machine: level
    // Held in landscape and turned right: the sensor's reading, as the phone reports it.
    const float reading[3] = {SDL_STANDARD_GRAVITY * 0.8f, SDL_STANDARD_GRAVITY * 0.6f, 0};
    devices->AccelerationChanged(AccelerationFromSensor(reading, ScreenOrientation::Landscape));
    Step();
    EXPECT_NEAR(car->steerInput, 0.6f, 1e-5f);
    devices->AccelerationChanged({-0.3f, -0.9f, -0.3f});
    Step();
    EXPECT_NEAR(car->steerInput, -0.3f, 1e-5f);
}

}  // namespace
}  // namespace nl::racetest
