// The player's control source: every frame it reads the keyboard, the game pad or the on-screen controls
// and writes throttle, brake, steering, handbrake and nitro into the racer's vehicle controller. It also
// pauses the race and puts the racer back on the track (respawn) on request.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Car_Controller;

class PlayerControl : public Behaviour {
    NL_COMPONENT(PlayerControl, Behaviour)

  public:
    // Desktop reads the keyboard or game pad (whichever the input manager says); Mobile and Automatic read
    // the on-screen controls.
    enum class InputTypes : int32_t { Desktop = 0, Mobile = 1, Automatic = 2 };
    enum class MobileSteerType : int32_t { TiltToSteer = 0, TouchSteer = 1 };

    static constexpr float kRespawnIgnoreCollisionTime = 50;  // handed to the race manager with a respawn

    InputTypes inputType = InputTypes::Automatic;
    Ref<Car_Controller> car_controller;  // on the same racer, found at creation
    MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;
    bool autoAcceleration = false;  // full throttle without pressing anything

    static void Reflect(TypeBuilder<PlayerControl>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

    // One frame's inputs for the vehicle; braking always wins over throttle.
    void SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
    // Asks the race manager to put this racer back at the last path node it passed.
    void Respawn();

  private:
    void ControllerInput();
    void KeyboardInput();
    void MobileInput();

    bool warnedUnbound_ = false;
};

NL_ENUM(PlayerControl::InputTypes, Desktop, Mobile, Automatic)
NL_ENUM(PlayerControl::MobileSteerType, TiltToSteer, TouchSteer)

}  // namespace nl
