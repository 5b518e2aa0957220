// The showcased car's dashboard show: the two-second light cycle, the value that rides on it, and the
// needles, wheels, labels and slider that follow it; parts a car does not have are skipped.
#include "garage/car_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace nl {
namespace {

// Runs the CarComponents show frame by frame on cars built in code and reads back its flags, its
// value and the scene objects it drives. FullCar builds a car with all parts and fills car and
// show, which the checks then use. The tests count frames to know the time: 50 frames of 0.02 s
// make one second, so the value should be near 1 there, near 2 at the turn and back near 0 at four
// seconds. Parts are removed before the first frame, so the show never sees them.
class CarComponentsTest : public scenetest::SceneTest {
  protected:
    // Parents the new object to car, so car must be set before the first call; FullCar creates it
    // first for that reason.
    GameObject* Part(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(car->transform(), false);
        return go;
    }
    // A car with every part the show drives.
    CarComponents* FullCar() {
        car = GameObject::Create("ShowroomCar");
        show = car->AddComponent<CarComponents>();
        show->frontLightEffects = Part("FrontLights");
        show->brakeEffects = Part("BrakeLights");
        show->SpeedNeedle = Part("SpeedNeedle");
        // A start angle other than zero lets the test tell the needle's own angle from the z of 0
        // given in SpeedEulers below.
        show->SpeedNeedle->transform()->SetLocalEulerAngles({0, 0, 10});
        show->SpeedNeedleRotateRange = Vector2(0, -120);  // the gauge sweeps clockwise, below zero
        show->SpeedEulers = Vector3(30, 0, 0);
        show->RpmNeedle = Part("RpmNeedle");
        show->RpmNeedleRotateRange = Vector2(0, 90);
        show->steeringWheel = Part("SteeringWheel");
        show->wheel_FL = Part("Wheel_FL");
        show->wheel_FR = Part("Wheel_FR");
        GameObject* canvas = GameObject::Create("Dashboard");
        canvas->AddComponent<RectTransform>();
        show->txtSpeed = Label(canvas, "Speed");
        show->txtRPM = Label(canvas, "Rpm");
        GameObject* slider = GameObject::Create("RpmSlider");
        slider->AddComponent<RectTransform>();
        slider->transform()->SetParent(canvas->transform(), false);
        auto* s = slider->AddComponent<Slider>();
        // Leaves room for the reading of about 1000 that the test expects at one second.
        s->maxValue = 3000;
        show->sliderRPM = s;
        return show;
    }
    static Text* Label(GameObject* canvas, const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->transform()->SetParent(canvas->transform(), false);
        return go->AddComponent<Text>();
    }

    GameObject* car = nullptr;
    CarComponents* show = nullptr;
};

TEST_F(CarComponentsTest, ATwoSecondCycleRaisesAndLowersTheValueEverythingFollows) {
    FullCar();
    Frame();
    EXPECT_TRUE(show->blink && show->frontLightsOn && show->brakeEffectsOn);
    EXPECT_NEAR(show->SpeedEulers.z, 10, 1e-3f) << "the needle's own angle at the start";
    EXPECT_NEAR(show->SpeedEulers.x, 30, 1e-6f) << "the set tilt is kept";

    float speedNeedleMin = 0, speedNeedleMax = 0;
    auto trackNeedle = [&] {
        // DeltaAngle gives the signed shortest turn from 0, so an angle read as 350 counts as -10
        // and can be compared with the range of a gauge that sweeps below zero.
        const float z = Mathf::DeltaAngle(0, show->SpeedNeedle->transform()->localEulerAngles().z);
        speedNeedleMin = std::min(speedNeedleMin, z);
        speedNeedleMax = std::max(speedNeedleMax, z);
    };
    // Starts at 1 because the Frame above was the first of the 50. The needle is read after each
    // frame, so its extremes cover the whole sweep and not just the end points.
    for (int i = 1; i < 50; ++i) Frame(), trackNeedle();  // one second of 0.02 s frames
    EXPECT_NEAR(show->rotateNeedles, 1, 0.03f);
    // std::stoi reads the leading digits and throws if there are none, so a label without a number
    // also fails the test.
    const int speedLabel = std::stoi(show->txtSpeed->text);
    EXPECT_GE(speedLabel, 97);
    EXPECT_LE(speedLabel, 100);
    EXPECT_NEAR(std::stoi(show->txtRPM->text), 1000, 30);
    EXPECT_NEAR(show->sliderRPM->value(), 1000, 30);
    EXPECT_TRUE(show->frontLightEffects->activeSelf());
    EXPECT_TRUE(show->brakeEffects->activeSelf());
    EXPECT_GT(Mathf::DeltaAngle(0, show->steeringWheel->transform()->localEulerAngles().z), 1);
    EXPECT_LT(Mathf::DeltaAngle(0, show->wheel_FL->transform()->localEulerAngles().y), -1);
    EXPECT_LT(Mathf::DeltaAngle(0, show->wheel_FR->transform()->localEulerAngles().y), -1);
    EXPECT_GT(Mathf::DeltaAngle(0, show->RpmNeedle->transform()->localEulerAngles().z), 1);

    // At two seconds the cycle turns: lights off, and the value falls from its peak.
    int frames = 50;
    while (show->frontLightsOn && frames < 200) Frame(), trackNeedle(), ++frames;
    // Two seconds are 100 frames of 0.02 s; the upper bound allows three frames more for the turn
    // to be seen.
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 103);
    EXPECT_NEAR(show->rotateNeedles, 2, 0.07f);
    // The loop stops on the frame that clears the flag; one more frame is given for the light
    // objects to follow it.
    Frame(), trackNeedle(), ++frames;
    EXPECT_FALSE(show->frontLightEffects->activeSelf());
    EXPECT_FALSE(show->brakeEffects->activeSelf());
    for (; frames < 150; ++frames) Frame(), trackNeedle();
    EXPECT_NEAR(show->rotateNeedles, 1, 0.1f) << "about 1 at three seconds";
    for (; frames < 200; ++frames) Frame(), trackNeedle();
    EXPECT_NEAR(show->rotateNeedles, 0, 0.1f) << "about 0 at four seconds";
    // Brings the count to 205 frames, or 4.1 s, just past the second turn.
    for (int i = 0; i < 5; ++i) Frame(), trackNeedle();
    EXPECT_TRUE(show->frontLightsOn) << "and the lights come on again";
    EXPECT_GT(show->rotateNeedles, 0) << "the value turns up again";

    // The gauge only ever swept between its start and its far end, never the long way round.
    EXPECT_LE(speedNeedleMax, 10.01f);
    EXPECT_LT(speedNeedleMin, -30);
    EXPECT_GE(speedNeedleMin, -240.01f);
}

TEST_F(CarComponentsTest, MissingPartsAreSkipped) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*strip)(CarComponents&);
        // False only for the car without front lights: its value stays at exactly 0, while losing
        // other parts does not hold it back.
        bool valueRises;
    };
    const std::vector<Case> cases = {
        {"no front lights", [](CarComponents& c) { c.frontLightEffects = nullptr; }, false},
        {"no brake lights", [](CarComponents& c) { c.brakeEffects = nullptr; }, true},
        {"no needles, wheel or labels",
         [](CarComponents& c) {
             c.SpeedNeedle = nullptr;
             c.RpmNeedle = nullptr;
             c.steeringWheel = nullptr;
             c.txtSpeed = nullptr;
             c.txtRPM = nullptr;
             c.sliderRPM = nullptr;
         },
         true},
        {"no left front wheel", [](CarComponents& c) { c.wheel_FL = nullptr; }, true},
    };
    for (const Case& c : cases) {
        FullCar();
        c.strip(*show);
        Simulate(1);
        if (c.valueRises)
            EXPECT_NEAR(show->rotateNeedles, 1, 0.03f) << c.what;
        else
            EXPECT_EQ(show->rotateNeedles, 0) << c.what;
        if (show->brakeEffects) {
            EXPECT_TRUE(show->brakeEffects->activeSelf()) << c.what;
        }
        // The right front wheel is checked only when the steering wheel is there too, so the case
        // that strips the steering wheel makes no claim about it. With the left wheel missing, the
        // right one must still turn.
        if (c.valueRises && show->wheel_FR && show->steeringWheel) {
            EXPECT_LT(Mathf::DeltaAngle(0, show->wheel_FR->transform()->localEulerAngles().y), -1) << c.what;
        }
        // The old car is destroyed and a frame run before the next FullCar overwrites the
        // pointers, so cases do not share a car.
        Destroy(car);
        Frame();
    }
}

TEST_F(CarComponentsTest, ACarWithNothingSetStillRunsItsCycle) {
    car = GameObject::Create("BareCar");
    show = car->AddComponent<CarComponents>();
    // 2.1 s is just past the first turn: the light flag must already be off although there are no
    // light objects to switch.
    Simulate(2.1f);
    EXPECT_FALSE(show->frontLightsOn);
    EXPECT_EQ(show->rotateNeedles, 0);
}

}  // namespace
}  // namespace nl
