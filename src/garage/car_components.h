// The showcased car's dashboard show: on a two-second cycle the front and brake lights blink, the
// speed and rev needles sweep, the steering wheel and front wheels turn, and labels and a slider count
// along. One value, rotateNeedles, rises while the front lights are on and falls while they are off;
// everything else follows it. No vehicle drives it.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/coroutine.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class Slider;
class Text;

class CarComponents : public Behaviour {
    NL_COMPONENT(CarComponents, Behaviour)

  public:
    static constexpr float kCyclePhase = 2.0f;     ///< s of lights on, then as long off
    static constexpr float kWheelTurn = 15;        ///< degrees of steering per unit of rotateNeedles
    static constexpr float kWheelTurnRate = 2.5f;  ///< share of the remaining turn per second

    bool blink = false;           // run the light cycle (set when the scene starts)
    bool frontLightsOn = false;   // the cycle's phase
    bool brakeEffectsOn = false;  // brake lights shown
    Ref<GameObject> brakeEffects;
    Ref<GameObject> frontLightEffects;
    Ref<GameObject> reverseEffect;  // not driven by the show
    Ref<GameObject> SpeedNeedle;
    Vector2 SpeedNeedleRotateRange;  ///< degrees of the needle's z at rotateNeedles 0 (x) and 1 (y)
    Vector3 SpeedEulers;             ///< degrees; x and y kept, z read from the needle at the start
    Ref<GameObject> RpmNeedle;
    Vector2 RpmNeedleRotateRange;   ///< degrees, as for the speed needle
    Vector3 RpmdEulers;             ///< degrees, as for the speed needle
    float _NeedleSmoothing = 1.0f;  ///< share of the remaining needle turn per second
    Ref<GameObject> steeringWheel;
    float rotateNeedles = 0;  // the cycle value, about 0 to 2
    Ref<GameObject> wheel_FR;
    Ref<GameObject> wheel_FL;
    Ref<Text> txtSpeed;
    Ref<Text> txtRPM;
    Ref<Slider> sliderRPM;
    CoroutineHandle lightsRoutine;  // the running light cycle (this run's, so not saved)

    static void Reflect(TypeBuilder<CarComponents>& t);

    void Start() override;
    void Update() override;

    // Forever: every `waitTime` seconds the front and brake lights change over.
    Coroutine WaitLights(float waitTime);
    void TurnOnFrontLights();
    void TurnOnBackLights();

  private:
    void TurnNeedle(GameObject* needle, const Vector2& range, const Vector3& kept);
};

}  // namespace nl
