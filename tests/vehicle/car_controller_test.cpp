// The car on flat ground: top speed, nitro, braking, reversing, handbrake, cornering, settling, and the
// handling rules that are easy to get subtly wrong (gears, coasting drag, yaw assist, steer helper,
// drift-race set-up, speed rounding, crash sounds).
#include "vehicle/car_controller.h"

#include <gtest/gtest.h>

#include "control/player_control.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effects/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"
#include "vehicle/wheels.h"

namespace nl {
namespace {

constexpr float kFrame = 0.02f;  // one frame, one physics step
constexpr float kMph = 2.237f;

// A fresh engine with Bullet and a flat static ground whose top is y = 0, 8 km across so a car can run
// flat out in any direction. The ground is a two-triangle mesh rather than a box: Bullet's ray casts
// against a convex shape this large are not dependable (some miss, some come back with the normal
// upside down), and the wheels would ride on that noise.
class CarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.SetPhysics(CreateBulletWorld(engine));
        GameObject* ground = engine.CreateGameObject("Ground");
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        const float h = 4000;
        ground->AddComponent<MeshCollider>()->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                                      {0, 1, 2, 0, 2, 3});
    }

    // The shipped car at `position`, marked drivable (no race manager hands out control here).
    Car_Controller* SpawnCar(const Vector3& position = Vector3(0, 0.05f, 0), float yaw = 0,
                             const std::function<void(Car_Controller&)>& beforeStart = {}) {
        std::string error;
        GameObject* original = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
        EXPECT_NE(original, nullptr) << error;
        if (!original) return nullptr;
        GameObject* car = engine.Instantiate(original, position, Quaternion::Euler(0, yaw, 0));
        auto* controller = car->GetComponent<Car_Controller>();
        controller->controllable = true;
        // The test writes the inputs itself; the template's player control would read the devices.
        if (auto* player = car->GetComponent<PlayerControl>()) player->SetEnabled(false);
        if (beforeStart) beforeStart(*controller);
        return controller;
    }

    // Runs whole frames; `driver` writes the inputs before each one, as a control source would.
    void Simulate(float seconds, const std::function<void()>& driver = {}) {
        int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            if (driver) driver();
            engine.RunFrame(kFrame);
        }
    }

    // Full throttle until the speedometer shows `mph`, at most `limit` seconds.
    bool AccelerateTo(Car_Controller* car, float mph, float limit = 60) {
        for (int i = 0; i < static_cast<int>(limit / kFrame) && car->currentSpeed < mph; ++i) {
            car->motorInput = 1;
            engine.RunFrame(kFrame);
        }
        car->motorInput = 0;
        return car->currentSpeed >= mph;
    }

    // Looked up rather than read from `rigid`, which is only filled at set-up.
    static Rigidbody* Body(Car_Controller* car) { return car->GetComponent<Rigidbody>(); }
    static float Mph(Car_Controller* car) { return Body(car)->velocity().magnitude() * kMph; }
    static float ForwardSpeed(Car_Controller* car) {
        return Vector3::Dot(Body(car)->velocity(), car->transform()->forward());
    }
    static float YawRate(Car_Controller* car) {
        return Vector3::Dot(Body(car)->angularVelocity(), car->transform()->up());
    }

    Engine engine{EngineConfig{}};
};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ---- what only a picture shows -------------------------------------------------------------------------

TEST_F(CarTest, WheelModelsTakeTheirCollidersPoseWhenAPictureIsDrawnAndBrakeLightsShowWhileBraking) {
    Car_Controller* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    GameObject* lights = car->brakelightGroup.get();
    ASSERT_NE(lights, nullptr) << "the shipped car has brake lights";
    Simulate(0.5f);
    EXPECT_FALSE(lights->activeSelf());
    Simulate(1.0f, [&] { car->motorInput = 1, car->steerInput = 0.6f; });

    auto apart = [&](int i) {
        Vector3 position;
        Quaternion rotation;
        car->wheelcolliderList[static_cast<size_t>(i)]->GetWorldPose(position, rotation);
        Transform* model = car->wheeltransformList[static_cast<size_t>(i)].get();
        return std::make_pair((model->position() - position).magnitude(),
                              Quaternion::Angle(model->rotation(), rotation));
    };
    // Headless frames never pose them: the colliders have spun and steered, their models have not.
    EXPECT_GT(apart(0).second, 5.0f);
    engine.RunPreRender();
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(apart(i).first, 1e-4f) << i;
        EXPECT_LT(apart(i).second, 0.01f) << i;
    }
    // The steered front wheel is turned on the body.
    const Vector3 front = car->transform()->InverseTransformDirection(car->FL_Wheel->forward());
    EXPECT_GT(front.x, 0.1f);

    Simulate(0.1f, [&] { car->motorInput = 0, car->brakeInput = 1; });
    EXPECT_TRUE(lights->activeSelf());
    Simulate(0.1f, [&] { car->brakeInput = 0.2f; });
    EXPECT_FALSE(lights->activeSelf());
}

// ---- set-up -----------------------------------------------------------------------------------------

TEST_F(CarTest, SetUpFillsTheListsInWheelOrderAndBuildsTheGearTable) {
    Car_Controller* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    Simulate(kFrame);
    ASSERT_EQ(car->wheelcolliderList.size(), 4u);
    ASSERT_EQ(car->wheeltransformList.size(), 4u);
    ASSERT_EQ(car->wheelsComponent.size(), 4u);
    EXPECT_EQ(car->wheelcolliderList[0].get(), car->FL_WheelCollider.get());
    EXPECT_EQ(car->wheelcolliderList[1].get(), car->FR_WheelCollider.get());
    EXPECT_EQ(car->wheelcolliderList[2].get(), car->RL_WheelCollider.get());
    EXPECT_EQ(car->wheelcolliderList[3].get(), car->RR_WheelCollider.get());
    EXPECT_EQ(car->wheeltransformList[0].get(), car->FL_Wheel.get());
    EXPECT_EQ(car->wheeltransformList[3].get(), car->RR_Wheel.get());
    for (int i = 0; i < 4; ++i) {
        WheelCollider* wheel = car->wheelcolliderList[static_cast<size_t>(i)].get();
        ASSERT_NE(car->wheelsComponent[static_cast<size_t>(i)].get(), nullptr);
        EXPECT_EQ(car->wheelsComponent[static_cast<size_t>(i)]->gameObject(), wheel->gameObject());
        // Every car gets the same suspension at set-up, whatever the template says.
        EXPECT_FLOAT_EQ(wheel->mass, 50);
        EXPECT_FLOAT_EQ(wheel->suspensionSpring.spring, 25000);
        EXPECT_FLOAT_EQ(wheel->suspensionSpring.damper, 2000);
    }
    EXPECT_EQ(car->gearSpeeds, (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(car->currentGear, 1);
    EXPECT_FLOAT_EQ(car->speedLimit, 150);
    EXPECT_FLOAT_EQ(car->topspeedCache, 150);
    EXPECT_FLOAT_EQ(car->nitroTopSpeed, 170);
    EXPECT_FLOAT_EQ(Body(car)->drag, 0.01f);
    EXPECT_FLOAT_EQ(Body(car)->angularDrag, 0);
    EXPECT_FALSE(car->brakelightGroup->activeSelf());
    EXPECT_TRUE(car->nitroGroup->activeSelf());
    EXPECT_TRUE(car->controllable) << "without a race manager a drivable car stays drivable";
}

TEST_F(CarTest, GearTableFollowsTheGearCountAndTopSpeed) {
    struct Case {
        int gears;
        float topSpeed;
        std::vector<float> table;
    };
    const Case cases[] = {
        {6, 150, {0, 25, 50, 75, 100, 210}},
        {2, 100, {0, 160}},
        {4, 200, {0, 50, 100, 260}},
    };
    for (const Case& c : cases) {
        Car_Controller* car = SpawnCar(Vector3(0, 0.05f, 0), 0, [&](Car_Controller& cc) {
            cc.numberOfGears = c.gears;
            cc.topSpeed = c.topSpeed;
        });
        Simulate(kFrame);
        EXPECT_EQ(car->gearSpeeds, c.table) << c.gears << " gears";
        engine.DestroyImmediate(car->gameObject());
    }
}

struct DriftCase {
    const char* name;
    bool withManager;
    RaceManager::RaceType type;
    Car_Controller::Propulsion before;
    Car_Controller::Propulsion after;
    bool message;
    float steerHelper;
    float traction;
    bool controllable;
};

void PrintTo(const DriftCase& c, std::ostream* os) {
    *os << c.name;
}

class CarDriftSetUpTest : public CarTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(CarDriftSetUpTest, RaceTypeDecidesPropulsionAidsAndControl) {
    const DriftCase& c = GetParam();
    if (c.withManager) {
        GameObject* manager = engine.CreateGameObject("RaceManager");
        manager->AddComponent<RaceManager>()->_raceType = c.type;
    }
    LogCapture log;
    Car_Controller* car =
        SpawnCar(Vector3(0, 0.05f, 0), 0, [&](Car_Controller& cc) { cc._propulsion = c.before; });
    Simulate(kFrame);
    EXPECT_EQ(car->_propulsion, c.after);
    EXPECT_EQ(log.Contains(LogLevel::Info, "Setting propulsion to RWD for the drift race"), c.message);
    EXPECT_FLOAT_EQ(car->steerHelper, c.steerHelper);
    EXPECT_FLOAT_EQ(car->traction, c.traction);
    EXPECT_EQ(car->controllable, c.controllable);
}

using P = Car_Controller::Propulsion;
using RT = RaceManager::RaceType;
INSTANTIATE_TEST_SUITE_P(
    Cases, CarDriftSetUpTest,
    ::testing::Values(DriftCase{"DriftFwd", true, RT::Drift, P::FWD, P::RWD, true, 0, 0, false},
                      DriftCase{"DriftRwd", true, RT::Drift, P::RWD, P::RWD, false, 0, 0, false},
                      DriftCase{"CircuitFwd", true, RT::Circuit, P::FWD, P::FWD, false, 20, 0.5f, false},
                      DriftCase{"NoManagerFwd", false, RT::Drift, P::FWD, P::FWD, false, 20, 0.5f, true}),
    [](const ::testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

// ---- straight line ----------------------------------------------------------------------------------

TEST_F(CarTest, FullThrottleReachesTopSpeedAndNeverPassesIt) {
    Car_Controller* car = SpawnCar();
    float maxShown = 0;
    float maxBody = 0;
    float reachedAt = -1;
    std::vector<int> gears;
    float t = 0;
    Simulate(60, [&] {
        car->motorInput = 1;
        maxShown = std::max(maxShown, car->currentSpeed);
        maxBody = std::max(maxBody, Mph(car));
        if (reachedAt < 0 && car->currentSpeed >= 148) reachedAt = t;
        if (gears.empty() || gears.back() != car->currentGear) gears.push_back(car->currentGear);
        t += kFrame;
    });
    std::printf("[figures] 0-148 mph in %.2f s; top shown %.0f mph, top body %.2f mph\n", reachedAt, maxShown,
                maxBody);
    EXPECT_GE(reachedAt, 0) << "never reached 148 mph";
    EXPECT_NEAR(car->currentSpeed, 150, 2);
    EXPECT_LE(maxShown, 152);
    EXPECT_LE(maxBody, 152);
    // Up through the box one gear at a time, and never into the last entry of the table.
    EXPECT_EQ(gears, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(CarTest, GearNeverPassesTheLastIndexEvenAboveTheLastShiftSpeed) {
    Car_Controller* car = SpawnCar(Vector3(0, 0.05f, 0), 0, [](Car_Controller& cc) { cc.numberOfGears = 3; });
    Simulate(kFrame);
    car->gearSpeeds = {0, 5, 10};  // every shift point far below what the car will do
    int highest = 0;
    Simulate(8, [&] {
        car->motorInput = 1;
        highest = std::max(highest, car->currentGear);
    });
    EXPECT_GT(car->currentSpeed, 30);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(car->currentGear, 2);
}

TEST_F(CarTest, NitroRaisesTheLimitForFourSecondsAndRefillsInTen) {
    Car_Controller* car =
        SpawnCar(Vector3(0, 0.05f, 0), 0, [](Car_Controller& cc) { cc.enableNitro = true; });
    ASSERT_TRUE(AccelerateTo(car, 149));
    // Burn a full reserve.
    float maxShown = 0;
    float burnt = 0;
    Simulate(5, [&] {
        car->motorInput = 1;
        car->usingNitro = true;
        maxShown = std::max(maxShown, car->currentSpeed);
        if (car->nitroCapacity > 0) burnt += kFrame;
    });
    std::printf("[figures] nitro: top shown %.0f mph, reserve lasted %.2f s\n", maxShown, burnt);
    EXPECT_NEAR(maxShown, 170, 2);
    EXPECT_LE(maxShown, 172);
    EXPECT_NEAR(burnt, 4, 0.1);
    EXPECT_FLOAT_EQ(car->nitroCapacity, 0);
    // Held on an empty reserve: back to the normal limit, no refill.
    EXPECT_FLOAT_EQ(car->topSpeed, 150);
    EXPECT_LE(car->currentSpeed, 152);
    EXPECT_GT(car->nitroAudioSource->volume(), 0);
    // Let go: the reserve comes back at a tenth per second.
    Simulate(5, [&] {
        car->motorInput = 1;
        car->usingNitro = false;
    });
    EXPECT_NEAR(car->nitroCapacity, 0.5f, 0.01f);
    Simulate(5, [&] { car->motorInput = 1; });
    EXPECT_NEAR(car->nitroCapacity, 1, 1e-4f);
    Simulate(0.1f, [&] { car->motorInput = 1; });
    EXPECT_FLOAT_EQ(car->nitroCapacity, 1) << "full, and no further";
    EXPECT_LE(car->currentSpeed, 152);
}

TEST_F(CarTest, NitroWithoutThrottleOrWhenDisabledDoesNothing) {
    Car_Controller* car = SpawnCar();
    Simulate(1, [&] { car->usingNitro = true; });
    EXPECT_FLOAT_EQ(car->nitroCapacity, 1) << "enableNitro is off";
    car->enableNitro = true;
    Simulate(1, [&] { car->usingNitro = true; });
    EXPECT_FLOAT_EQ(car->nitroCapacity, 1) << "no throttle, no burn; and a held button does not refill";
    EXPECT_FLOAT_EQ(car->topSpeed, 150);
}

TEST_F(CarTest, FullBrakeFrom100MphStopsTheCar) {
    Car_Controller* car = SpawnCar();
    ASSERT_TRUE(AccelerateTo(car, 100));
    Vector3 start = car->transform()->position();
    float elapsed = 0;
    bool stopped = false;
    for (int i = 0; i < 1000 && !stopped; ++i) {
        car->brakeInput = 1;
        engine.RunFrame(kFrame);
        elapsed += kFrame;
        stopped = ForwardSpeed(car) <= 0.05f;
        EXPECT_FALSE(car->reversing && !stopped) << "reverse gear while still rolling forwards";
    }
    float distance = (car->transform()->position() - start).magnitude();
    std::printf("[figures] braking 100-0 mph: %.1f m in %.2f s\n", distance, elapsed);
    EXPECT_TRUE(stopped);
    EXPECT_LT(elapsed, 6);
    EXPECT_LT(distance, 120);
    EXPECT_TRUE(car->brakelightGroup->activeSelf());
    // Straight: the car kept its heading.
    EXPECT_LT(std::fabs(car->transform()->position().x - start.x), 2);
}

TEST_F(CarTest, BrakeAtStandstillReversesUpToTheReverseLimit) {
    Car_Controller* car = SpawnCar();
    Simulate(1);
    float maxShown = 0;
    Simulate(40, [&] {
        car->brakeInput = 1;
        maxShown = std::max(maxShown, car->currentSpeed);
    });
    EXPECT_TRUE(car->reversing);
    EXPECT_FLOAT_EQ(car->speedLimit, 75);
    EXPECT_LT(ForwardSpeed(car), 0);
    EXPECT_NEAR(car->currentSpeed, 75, 2);
    EXPECT_LE(maxShown, 77);
    // Let go of the brake and floor it: reversing ends in that step, forward torque comes a step later.
    car->brakeInput = 0;
    car->motorInput = 1;
    engine.RunFrame(kFrame);
    EXPECT_FALSE(car->reversing);
    EXPECT_FLOAT_EQ(car->RL_WheelCollider->motorTorque, 0);
    engine.RunFrame(kFrame);
    EXPECT_FLOAT_EQ(car->RL_WheelCollider->motorTorque, 800);
    EXPECT_FLOAT_EQ(car->RR_WheelCollider->motorTorque, 800);
    EXPECT_FLOAT_EQ(car->FL_WheelCollider->motorTorque, 0);
}

// Which wheels brake, and whether the body brake acts, for foot brake and handbrake together.
TEST_F(CarTest, HandbrakeAndFootBrakeTable) {
    struct Case {
        float brake;
        float handbrake;
        float front;  // brake torque on FL and FR
        float rear;   // on RL and RR
        bool bodyBrake;
        bool lights;
    };
    const Case cases[] = {
        {1, 0, 0, 2000, true, true},     {0.5f, 0, 0, 1000, true, true}, {0.25f, 0, 0, 500, true, false},
        {1, 0.05f, 0, 300, true, true},  // a touch of handbrake replaces the rear foot-brake torque
        {1, 0.1f, 0, 600, false, true},  // from 0.1 the foot brake is off altogether
        {1, 0.5f, 0, 3000, false, true}, {0, 1, 0, 6000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("brake " + std::to_string(c.brake) + ", handbrake " + std::to_string(c.handbrake));
        Car_Controller* car = SpawnCar();
        ASSERT_TRUE(AccelerateTo(car, 40));
        float before = ForwardSpeed(car);
        Simulate(0.2f, [&] {
            car->brakeInput = c.brake;
            car->handbrakeInput = c.handbrake;
        });
        float lost = before - ForwardSpeed(car);
        EXPECT_FLOAT_EQ(car->FL_WheelCollider->brakeTorque, c.front);
        EXPECT_FLOAT_EQ(car->FR_WheelCollider->brakeTorque, c.front);
        EXPECT_FLOAT_EQ(car->RL_WheelCollider->brakeTorque, c.rear);
        EXPECT_FLOAT_EQ(car->RR_WheelCollider->brakeTorque, c.rear);
        EXPECT_EQ(car->brakelightGroup->activeSelf(), c.lights);
        // 15 kN on 1.2 t takes 2.5 m/s off in 0.2 s on its own; the tyres alone manage far less.
        if (c.bodyBrake)
            EXPECT_GT(lost, 2.4f);
        else
            EXPECT_LT(lost, 2.0f);
        engine.DestroyImmediate(car->gameObject());
    }
}

// Two identical cars side by side, one coasting with no input and one with a whisper of throttle (on a
// car with no engine torque and no boost, so the throttle itself adds nothing): the coasting one loses
// 250 N more, in either direction of travel.
TEST_F(CarTest, CoastingDragAndTheThrottleThatRemovesIt) {
    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction > 0 ? "rolling forwards" : "rolling backwards");
        Car_Controller* cars[2];
        for (int k = 0; k < 2; ++k) {
            cars[k] = SpawnCar(Vector3(20.0f * k, 0.05f, 0), 0, [](Car_Controller& cc) {
                cc.engineTorque = 0;
                cc.boost = 0;
            });
        }
        Simulate(1);
        for (Car_Controller* car : cars)
            Body(car)->SetVelocity(car->transform()->forward() * (15 * direction));
        Simulate(0.2f);  // let the tyres take up the new speed
        float before[2] = {ForwardSpeed(cars[0]), ForwardSpeed(cars[1])};
        Simulate(1, [&] {
            cars[0]->motorInput = 0;
            cars[1]->motorInput = 0.01f;
        });
        float lost0 = std::fabs(before[0]) - std::fabs(ForwardSpeed(cars[0]));
        float lost1 = std::fabs(before[1]) - std::fabs(ForwardSpeed(cars[1]));
        EXPECT_NEAR(lost0 - lost1, 250.0f / Body(cars[0])->mass, 0.04f);
        for (Car_Controller* car : cars) engine.DestroyImmediate(car->gameObject());
    }
}

// ---- cornering and the handling aids ----------------------------------------------------------------

TEST_F(CarTest, FullLockAt30MphHoldsASteadyCircle) {
    Car_Controller* car = SpawnCar();
    ASSERT_TRUE(AccelerateTo(car, 30));
    auto driver = [&] {
        car->steerInput = 1;
        car->motorInput = Mathf::Clamp01((30 - Mph(car)) * 0.3f + 0.3f);
    };
    Simulate(8, driver);  // into the turn and settled
    // Least-squares circle through the path (x² + z² + a x + b z + c = 0) over the next 8 seconds.
    std::vector<Vector3> path;
    float minMph = 1e9f, maxMph = 0;
    Simulate(8, [&] {
        driver();
        path.push_back(car->transform()->position());
        minMph = std::min(minMph, Mph(car));
        maxMph = std::max(maxMph, Mph(car));
    });
    double s[3][4] = {};
    for (const Vector3& p : path) {
        double row[3] = {p.x, p.z, 1};
        double rhs = -(double(p.x) * p.x + double(p.z) * p.z);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) s[i][j] += row[i] * row[j];
            s[i][3] += row[i] * rhs;
        }
    }
    for (int i = 0; i < 3; ++i) {  // Gauss-Jordan on the 3x3 normal equations
        for (int k = 0; k < 3; ++k) {
            if (k == i) continue;
            double f = s[k][i] / s[i][i];
            for (int j = 0; j < 4; ++j) s[k][j] -= f * s[i][j];
        }
    }
    double a = s[0][3] / s[0][0], b = s[1][3] / s[1][1], c = s[2][3] / s[2][2];
    double cx = -a / 2, cz = -b / 2;
    double radius = std::sqrt(cx * cx + cz * cz - c);
    double worst = 0;
    for (const Vector3& p : path) worst = std::max(worst, std::fabs(std::hypot(p.x - cx, p.z - cz) - radius));
    std::printf("[figures] full lock at 30 mph: radius %.2f m (largest deviation %.2f m, %.1f-%.1f mph)\n",
                radius, worst, minMph, maxMph);
    EXPECT_GT(radius, 3);
    EXPECT_LT(radius, 40);
    EXPECT_LT(worst, 0.05 * radius) << "the path is not a steady circle";
    EXPECT_NEAR(minMph, 30, 3);
    EXPECT_NEAR(maxMph, 30, 3);
    EXPECT_LT(std::fabs(car->transform()->up().y - 1), 0.05f) << "the car leans over";
}

// The yaw assist, seen as the difference in yaw rate between two identical cars (no steering lock, so
// steerInput only feeds the assist) with steerInput 1 and 0. A lifted rear-left wheel switches it off.
TEST_F(CarTest, YawAssistNeedsTheRearLeftWheelOnTheGround) {
    for (bool lifted : {false, true}) {
        SCOPED_TRACE(lifted ? "rear-left wheel in the air" : "all wheels down");
        Car_Controller* cars[2];
        for (int k = 0; k < 2; ++k)
            cars[k] =
                SpawnCar(Vector3(20.0f * k, 0.05f, 0), 0, [](Car_Controller& cc) { cc.maxSteerAngle = 0; });
        Simulate(1);
        for (Car_Controller* car : cars) Body(car)->SetVelocity(car->transform()->forward() * 10);
        Simulate(0.2f, [&] {
            for (Car_Controller* car : cars) car->motorInput = 1;
        });
        if (lifted) {
            for (Car_Controller* car : cars) car->RL_WheelCollider->center = Vector3(0, 2, 0);
            engine.RunFrame(kFrame);  // the wheel leaves the ground in this step
        }
        float before[2] = {YawRate(cars[0]), YawRate(cars[1])};
        cars[0]->steerInput = 1;
        cars[1]->steerInput = 0;
        engine.RunFrame(kFrame);
        float gained = (YawRate(cars[0]) - before[0]) - (YawRate(cars[1]) - before[1]);
        if (lifted) {
            EXPECT_FALSE(cars[0]->RL_WheelCollider->isGrounded());
            EXPECT_NEAR(gained, 0, 0.01f);
        } else {
            // 5000 N·m about the vertical for one step.
            EXPECT_GT(gained, 0.02f);
        }
        for (Car_Controller* car : cars) engine.DestroyImmediate(car->gameObject());
    }
}

TEST_F(CarTest, SteerHelperStopsWhileAnyWheelIsInTheAir) {
    Car_Controller* car = SpawnCar();
    Simulate(1);
    ASSERT_TRUE(AccelerateTo(car, 20));
    Simulate(1, [&] {
        car->motorInput = 0.5f;
        car->steerInput = 0.5f;
    });
    // The yaw of the last step's drive, one step of turning behind the body.
    EXPECT_LT(std::fabs(Mathf::DeltaAngle(car->currentRotation, car->transform()->eulerAngles().y)), 2)
        << "all wheels down: it follows the yaw";
    car->FR_WheelCollider->center = Vector3(0, 2, 0);
    engine.RunFrame(kFrame);  // the wheel leaves the ground in this step
    float frozen = car->currentRotation;
    Simulate(0.3f, [&] {
        car->motorInput = 0.5f;
        car->steerInput = 0.5f;
    });
    EXPECT_FLOAT_EQ(car->currentRotation, frozen);
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(frozen, car->transform()->eulerAngles().y)), 1)
        << "the car kept turning";
}

TEST_F(CarTest, TractionGivesTheDrivenAxleTheLeftWheelsCurve) {
    for (P propulsion : {P::RWD, P::FWD}) {
        Car_Controller* car =
            SpawnCar(Vector3(0, 0.05f, 0), 0, [&](Car_Controller& cc) { cc._propulsion = propulsion; });
        WheelCollider* left =
            propulsion == P::RWD ? car->RL_WheelCollider.get() : car->FL_WheelCollider.get();
        WheelCollider* right =
            propulsion == P::RWD ? car->RR_WheelCollider.get() : car->FR_WheelCollider.get();
        WheelCollider* other =
            propulsion == P::RWD ? car->FL_WheelCollider.get() : car->RL_WheelCollider.get();
        left->sidewaysFriction.extremumValue = 1.7f;
        right->sidewaysFriction.extremumValue = 0.9f;
        Simulate(0.1f);
        EXPECT_FLOAT_EQ(left->sidewaysFriction.stiffness, 1.5f);
        EXPECT_FLOAT_EQ(right->sidewaysFriction.stiffness, 1.5f);
        EXPECT_FLOAT_EQ(right->sidewaysFriction.extremumValue, 1.7f)
            << "the right wheel takes the left wheel's curve";
        EXPECT_FLOAT_EQ(other->sidewaysFriction.stiffness, 1);
        engine.DestroyImmediate(car->gameObject());
    }
}

// ---- rest -------------------------------------------------------------------------------------------

// Dropped as a race drops its racers (not yet controllable), or parked on the ground and drivable with
// nothing pressed: either way it comes to rest and stays put.
TEST_F(CarTest, DroppedOrParkedCarSettlesAndDoesNotCreep) {
    struct Case {
        float height;
        bool controllable;
    };
    for (const Case& c : {Case{0.6f, false}, Case{0.05f, true}}) {
        SCOPED_TRACE("from " + std::to_string(c.height) + " m");
        Car_Controller* car = SpawnCar(Vector3(0, c.height, 0), 30);
        car->controllable = c.controllable;
        float settledAt = -1;
        float t = 0;
        Simulate(2, [&] {
            t += kFrame;
            if (Body(car)->velocity().magnitude() >= 0.05f)
                settledAt = -1;
            else if (settledAt < 0)
                settledAt = t;
        });
        std::printf("[figures] dropped from %.2f m: below 0.05 m/s after %.2f s\n", c.height, settledAt);
        EXPECT_LT(Body(car)->velocity().magnitude(), 0.05f);
        Vector3 rest = car->transform()->position();
        Simulate(10);
        Vector3 later = car->transform()->position();
        EXPECT_LT((later - rest).magnitude(), 0.01f) << "creeps";
        EXPECT_GT(later.y, -0.1f);
        EXPECT_TRUE(Finite(later));
        EXPECT_EQ(car->currentSpeed, 0);
        EXPECT_EQ(car->currentGear, 1);
        engine.DestroyImmediate(car->gameObject());
    }
}

// ---- read-outs --------------------------------------------------------------------------------------

// The speedometer rounds halves to even. The velocity is chosen so that it times 2.237 is exactly the
// half-way value, and the frame is too short for a physics step, so Update reads it unchanged.
TEST_F(CarTest, SpeedRoundsHalvesToEven) {
    Car_Controller* car = SpawnCar();
    Simulate(kFrame);
    struct Case {
        float shown;
        float expected;
    };
    for (const Case& c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{0.5f, 0}, Case{1.5f, 2}, Case{100.4f, 100}}) {
        float v = c.shown / kMph;
        for (int i = 0; i < 64 && v * kMph != c.shown; ++i)
            v = std::nextafter(v, v * kMph < c.shown ? 1e9f : 0.0f);
        Body(car)->SetVelocity(Vector3(0, 0, v));
        engine.RunFrame(0.001f);
        EXPECT_EQ(car->currentSpeed, c.expected) << c.shown;
    }
}

// ---- crashes ----------------------------------------------------------------------------------------

TEST_F(CarTest, CrashSoundsByImpactAndSpeed) {
    engine.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
    std::unique_ptr<AudioClip> clip = AudioClip::Create("crash", 44100, 1, 44100);
    Car_Controller* car = SpawnCar();
    Simulate(kFrame);
    car->crashSounds.resize(1);
    car->crashSounds[0].Set(clip.get(), "crash");
    auto oneShots = [&] {
        std::vector<AudioSource*> out;
        for (AudioSource* s : engine.FindObjectsOfType<AudioSource>())
            if (s->gameObject()->name == "One shot audio") out.push_back(s);
        return out;
    };
    struct Case {
        float impact;  // m/s
        float speed;   // what the speedometer shows
        int contacts;
        int sounds;
        float volume;
    };
    const Case cases[] = {
        {4.9f, 120, 1, 0, 0},    {5, 120, 1, 1, 1}, {30, 100, 1, 1, 1},
        {30, 52.5f, 1, 1, 0.5f}, {30, 3, 1, 1, 0},  {30, 100, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("impact " + std::to_string(c.impact) + " at " + std::to_string(c.speed));
        for (AudioSource* s : oneShots()) engine.DestroyImmediate(s->gameObject());
        Collision collision;
        collision.relativeVelocity = Vector3(0, 0, -c.impact);
        for (int k = 0; k < c.contacts; ++k) {
            ContactPoint p;
            p.point = Vector3(1.0f * k, 0.5f, 2);
            collision.contacts.push_back(p);
        }
        car->currentSpeed = c.speed;
        car->OnCollisionEnter(collision);
        std::vector<AudioSource*> sounds = oneShots();
        ASSERT_EQ(static_cast<int>(sounds.size()), c.sounds);
        for (AudioSource* s : sounds) {
            EXPECT_NEAR(s->volume(), c.volume, 1e-5f);
            EXPECT_FLOAT_EQ(s->minDistance, 1);
            EXPECT_FLOAT_EQ(s->spatialBlend, 1);
            EXPECT_TRUE(s->isPlaying());
        }
    }
    // No clips, or no sound manager: silence, and nothing breaks.
    for (AudioSource* s : oneShots()) engine.DestroyImmediate(s->gameObject());
    Collision hard;
    hard.relativeVelocity = Vector3(0, 30, 0);
    hard.contacts.resize(2);
    car->crashSounds.clear();
    car->OnCollisionEnter(hard);
    EXPECT_TRUE(oneShots().empty());
    car->crashSounds.resize(1);
    car->crashSounds[0].Set(clip.get(), "crash");
    engine.DestroyImmediate(SoundManager::instance->gameObject());
    EXPECT_EQ(SoundManager::instance, nullptr);
    car->OnCollisionEnter(hard);
    EXPECT_TRUE(oneShots().empty());
}

// The same rule through the physics: a car driven into a wall at 40 mph is heard once per contact point.
TEST_F(CarTest, DrivingIntoAWallPlaysACrash) {
    engine.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
    std::unique_ptr<AudioClip> clip = AudioClip::Create("crash", 44100, 1, 44100);
    GameObject* wall = engine.CreateGameObject("Wall");
    wall->transform()->SetPosition(Vector3(0, 1, 60));
    wall->AddComponent<BoxCollider>()->size = Vector3(20, 2, 1);
    wall->GetComponent<BoxCollider>()->ShapeChanged();
    Car_Controller* car = SpawnCar();
    Simulate(kFrame);
    car->crashSounds.resize(1);
    car->crashSounds[0].Set(clip.get(), "crash");
    std::vector<AudioSource*> sounds;
    for (int i = 0; i < 500 && sounds.empty(); ++i) {
        car->motorInput = car->currentSpeed < 40 ? 1 : 0;
        engine.RunFrame(kFrame);
        for (AudioSource* s : engine.FindObjectsOfType<AudioSource>())
            if (s->gameObject()->name == "One shot audio") sounds.push_back(s);
    }
    ASSERT_FALSE(sounds.empty()) << "no crash heard";
    for (AudioSource* s : sounds) {
        EXPECT_GT(s->volume(), 0.2f);
        EXPECT_LT(s->volume(), 0.5f);
        EXPECT_NEAR(s->transform()->position().z, 59.5f, 0.6f) << "played away from the wall";
    }
}

// A template that lost a wheel collider: one clear message per missing part, and a car that sits still
// instead of crashing.
TEST_F(CarTest, MissingWheelColliderLeavesAnInertCar) {
    LogCapture log;
    Car_Controller* car =
        SpawnCar(Vector3(0, 0.05f, 0), 0, [](Car_Controller& cc) { cc.RR_WheelCollider = nullptr; });
    Simulate(1, [&] { car->motorInput = 1; });
    EXPECT_TRUE(log.Contains(LogLevel::Error, "RR_WheelCollider is not set"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_LT(Body(car)->velocity().magnitude(), 3);
    EXPECT_TRUE(Finite(car->transform()->position()));
}

}  // namespace
}  // namespace nl
