/*
 * Runs a looping display that takes no input from driving. Start launches a coroutine that only
 * flips the two light flags; Update applies them to the light objects and adds or subtracts frame
 * time on rotateNeedles. The needles, wheels, labels and slider then follow that value within the
 * same frame, so the lights step has to come first. A part whose reference is empty is skipped.
 */
#include "garage/car_components.h"

#include <cmath>
#include <string>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace nl {

NL_REGISTER_COMPONENT(CarComponents, 0)

void CarComponents::Reflect(TypeBuilder<CarComponents>& t) {
    t.Field("blink", &CarComponents::blink)
        .Field("frontLightsOn", &CarComponents::frontLightsOn)
        .Field("brakeEffectsOn", &CarComponents::brakeEffectsOn)
        .Field("brakeEffects", &CarComponents::brakeEffects)
        .Field("frontLightEffects", &CarComponents::frontLightEffects)
        .Field("reverseEffect", &CarComponents::reverseEffect)
        .Field("SpeedNeedle", &CarComponents::SpeedNeedle)
        .Field("SpeedNeedleRotateRange", &CarComponents::SpeedNeedleRotateRange)
        .Field("SpeedEulers", &CarComponents::SpeedEulers)
        .Field("RpmNeedle", &CarComponents::RpmNeedle)
        .Field("RpmNeedleRotateRange", &CarComponents::RpmNeedleRotateRange)
        .Field("RpmdEulers", &CarComponents::RpmdEulers)
        .Field("_NeedleSmoothing", &CarComponents::_NeedleSmoothing)
        .Field("steeringWheel", &CarComponents::steeringWheel)
        .Field("rotateNeedles", &CarComponents::rotateNeedles)
        .Field("wheel_FR", &CarComponents::wheel_FR)
        .Field("wheel_FL", &CarComponents::wheel_FL)
        .Field("txtSpeed", &CarComponents::txtSpeed)
        .Field("txtRPM", &CarComponents::txtRPM)
        .Field("sliderRPM", &CarComponents::sliderRPM);
}

void CarComponents::Start() {
    // These replace whatever the scene saved, so the show opens in its lit phase.
    blink = true;
    frontLightsOn = true;
    brakeEffectsOn = true;
    if (SpeedNeedle) SpeedEulers.z = SpeedNeedle->transform()->localEulerAngles().z;
    if (RpmNeedle) RpmdEulers.z = RpmNeedle->transform()->localEulerAngles().z;
    lightsRoutine = StartCoroutine(WaitLights(kCyclePhase));
}

// The wait comes first, so the first change falls one full waitTime after the start. Clearing
// blink does not stop this loop: the flags go on flipping while the lights and rotateNeedles hold
// still.
Coroutine CarComponents::WaitLights(float waitTime) {
    for (;;) {
        co_await WaitForSeconds{waitTime};
        frontLightsOn = !frontLightsOn;
        brakeEffectsOn = !brakeEffectsOn;
    }
}

void CarComponents::TurnOnFrontLights() {
    // The cycle value rides on the front lights' phase; without the light there is no phase to show.
    if (!frontLightEffects) return;
    frontLightEffects->SetActive(frontLightsOn);
    // Equal phases take the value from 0 to about 2 and back; nothing clamps it, so uneven frames
    // can leave it slightly below 0.
    rotateNeedles += frontLightsOn ? Time::deltaTime() : -Time::deltaTime();
}

void CarComponents::TurnOnBackLights() {
    if (!brakeEffects) return;
    brakeEffects->SetActive(brakeEffectsOn);
}

void CarComponents::TurnNeedle(GameObject* needle, const Vector2& range, const Vector3& kept) {
    Transform* t = needle->transform();
    const Vector3 goal(kept.x, kept.y, Mathf::Lerp(range.x, range.y, rotateNeedles));
    const Vector3 now = t->localEulerAngles();
    // With a 0.02 s frame and smoothing 1, k is 0.02: a needle at 350 heading for -100 (the same
    // angle as 260) moves 1.8 degrees, to 348.2. The clamp keeps a long frame from overshooting.
    const float k = Mathf::Clamp01(Time::deltaTime() * _NeedleSmoothing);
    // Along the shorter arc: the angles read back in [0, 360), and a gauge whose range runs below zero
    // would otherwise spin the long way round.
    t->SetLocalEulerAngles(Vector3(Mathf::LerpAngle(now.x, goal.x, k), Mathf::LerpAngle(now.y, goal.y, k),
                                   Mathf::LerpAngle(now.z, goal.z, k)));
}

void CarComponents::Update() {
    const float dt = Time::deltaTime();
    if (blink) {
        TurnOnFrontLights();
        TurnOnBackLights();
    }

    if (SpeedNeedle) TurnNeedle(SpeedNeedle.get(), SpeedNeedleRotateRange, SpeedEulers);
    if (RpmNeedle) TurnNeedle(RpmNeedle.get(), RpmNeedleRotateRange, RpmdEulers);

    // The front wheels turn only on a car that also has a steering wheel set.
    if (steeringWheel) {
        Transform* wheel = steeringWheel->transform();
        const Vector3 e1 = wheel->localEulerAngles();
        const float k = dt * kWheelTurnRate;
        wheel->SetLocalRotation(Quaternion::Slerp(
            wheel->localRotation(), Quaternion::Euler(e1.x, e1.y, kWheelTurn * rotateNeedles), k));
        // The wheels keep the left one's camber and toe; a car showing only its right wheel keeps that one's.
        if (GameObject* reference = wheel_FL ? wheel_FL.get() : wheel_FR.get()) {
            const Vector3 e2 = reference->transform()->localEulerAngles();
            // The sign is opposite to the steering wheel's: at rotateNeedles 2 that one aims for
            // 30 degrees about z, both front wheels for -30 about y.
            const Quaternion steer = Quaternion::Euler(e2.x, -kWheelTurn * rotateNeedles, e2.z);
            for (GameObject* front : {wheel_FR.get(), wheel_FL.get()}) {
                if (!front) continue;
                Transform* ft = front->transform();
                ft->SetLocalRotation(Quaternion::Slerp(ft->localRotation(), steer, k));
            }
        }
    }

    // A value of 1.2375 shows 123 here and 1237 below; fractions drop towards zero, so -0.004
    // shows 0.
    if (txtSpeed) txtSpeed->text = std::to_string(static_cast<long>(std::trunc(rotateNeedles * 100)));
    if (txtRPM) txtRPM->text = std::to_string(static_cast<long>(std::trunc(rotateNeedles * 1000)));
    if (sliderRPM) sliderRPM->SetValue(rotateNeedles * 1000);
}

}  // namespace nl
