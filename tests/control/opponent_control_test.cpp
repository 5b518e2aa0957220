// The computer driver: difficulty presets, caution, throttle and steering decisions, the sensor rays and
// their avoidance steering, overtakes, nitro at the markers, speed-limit zones, backing out of a wall and
// the respawn of a stuck racer, and whole laps of a loop in a real physics world.
#include "control/opponent_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "control/brakezone.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

constexpr float kDriverFrame = 0.02f;  // one frame, one physics step
using Difficulty = OpponentControl::AiDifficulty;

// A fresh engine with Bullet and a flat static mesh ground whose top is y = 0.
class OpponentTest : public ::testing::Test {
  protected:
    explicit OpponentTest(uint64_t seed = 1)
        : engine(std::make_unique<Engine>(EngineConfig{seed, {}, nullptr})) {}

    void SetUp() override { BuildGround(); }

    // A fresh engine with another seed, for tests that run the same scene twice.
    void Restart(uint64_t seed) {
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{seed, {}, nullptr});
        BuildGround();
    }

    void BuildGround() {
        engine->SetPhysics(CreateBulletWorld(*engine));
        GameObject* ground = engine->CreateGameObject("Ground");
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        const float h = 600;
        ground->AddComponent<MeshCollider>()->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                                      {0, 1, 2, 0, 2, 3});
    }

    GameObject* Child(GameObject* parent, const std::string& name, const Vector3& local = Vector3::zero) {
        GameObject* child = engine->CreateGameObject(name);
        child->transform()->SetParent(parent->transform(), false);
        child->transform()->SetLocalPosition(local);
        return child;
    }

    // A car-sized box body on "Vehicle" under `root`, as on the shipped cars.
    void AddBody(GameObject* root, int layer) {
        GameObject* body = Child(root, "Body");
        body->SetLayer(layer);
        auto* box = body->AddComponent<BoxCollider>();
        box->center = Vector3(0, 0.8f, 0);
        box->size = Vector3(1.8f, 1, 4.2f);
        box->ShapeChanged();
    }

    // A racer whose decisions can be looked at one by one: a kinematic body with a box, its
    // statistics with a look-ahead target, a car controller without wheels that only receives the inputs,
    // and the driver. Wander and throttle fluctuation are off so every decision is exact.
    struct Driver {
        GameObject* root = nullptr;
        OpponentControl* ai = nullptr;
        Car_Controller* car = nullptr;
        Statistics* stats = nullptr;
        Rigidbody* body = nullptr;
        GameObject* target = nullptr;
    };
    Driver MakeDriver(const Vector3& position = Vector3::zero, float yaw = 0) {
        Driver d;
        d.root = engine->CreateGameObject("AI");
        d.root->SetLayer(LayerMask::NameToLayer("Vehicle"));
        d.root->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
        d.body = d.root->AddComponent<Rigidbody>();
        d.body->SetKinematic(true);
        AddBody(d.root, LayerMask::NameToLayer("Vehicle"));
        d.stats = d.root->AddComponent<Statistics>();
        d.car = d.root->AddComponent<Car_Controller>();
        d.ai = d.root->AddComponent<OpponentControl>();
        d.ai->maxWanderDistance = 0;
        d.ai->accelerationWander = 0;
        d.ai->sensorHeight = 0.8f;  // the middle of the body: the rays start inside our own box
        d.target = engine->CreateGameObject("Target");
        d.stats->target = d.target;
        return d;
    }

    // Another racer (statistics on its top object) standing at `position`, facing +z.
    GameObject* MakeOtherRacer(const Vector3& position, const std::string& layer = "Vehicle") {
        GameObject* root = engine->CreateGameObject("Other");
        root->SetLayer(LayerMask::NameToLayer("Vehicle"));
        root->transform()->SetPosition(position);
        root->AddComponent<Statistics>();
        AddBody(root, LayerMask::NameToLayer(layer));
        return root;
    }

    GameObject* MakeWall(const Vector3& position, const Vector3& size) {
        GameObject* wall = engine->CreateGameObject("Wall");
        wall->transform()->SetPosition(position);
        auto* box = wall->AddComponent<BoxCollider>();
        box->size = size;
        box->ShapeChanged();
        return wall;
    }

    void Simulate(float seconds, const std::function<void()>& eachFrame = {}) {
        const int frames = static_cast<int>(std::lround(seconds / kDriverFrame));
        for (int i = 0; i < frames; ++i) {
            engine->RunFrame(kDriverFrame);
            if (eachFrame) eachFrame();
        }
    }

    std::unique_ptr<Engine> engine;
};

// ---- difficulty ---------------------------------------------------------------------------------------

struct PresetCase {
    Difficulty difficulty;
    float sensitivity;  // both acceleration and brake
    float wanderLo, wanderHi;
    float nitroLo, nitroHi;
};

TEST_F(OpponentTest, DifficultyPresetsSetSensitivitiesAndDrawWanderAndNitroChanceInTheirRanges) {
    const PresetCase cases[] = {
        {Difficulty::Easy, 0.5f, 0.5f, 0.75f, 0, 0.25f},
        {Difficulty::Meduim, 0.8f, 0.1f, 0.25f, 0.25f, 0.75f},
        {Difficulty::Hard, 1, 0, 0, 0.5f, 1},
    };
    Driver d = MakeDriver();
    for (const PresetCase& c : cases) {
        float wanderMin = 2, wanderMax = -1, nitroMin = 2, nitroMax = -1;
        for (int trial = 0; trial < 300; ++trial) {
            d.ai->SetDifficulty(c.difficulty);
            ASSERT_EQ(d.ai->difficulty, c.difficulty);
            ASSERT_FLOAT_EQ(d.ai->accelerationSensitivity, c.sensitivity);
            ASSERT_FLOAT_EQ(d.ai->brakeSensitivity, c.sensitivity);
            wanderMin = std::min(wanderMin, d.ai->accelerationWander);
            wanderMax = std::max(wanderMax, d.ai->accelerationWander);
            nitroMin = std::min(nitroMin, d.ai->nitroProbability);
            nitroMax = std::max(nitroMax, d.ai->nitroProbability);
        }
        SCOPED_TRACE(static_cast<int>(c.difficulty));
        EXPECT_GE(wanderMin, c.wanderLo);
        EXPECT_LE(wanderMax, c.wanderHi);
        EXPECT_GE(nitroMin, c.nitroLo);
        EXPECT_LE(nitroMax, c.nitroHi);
        // The draws use the whole range, not one value of it (300 draws miss a tenth of a range at one
        // end with a chance of 1 in 10^13).
        const float wanderSpan = c.wanderHi - c.wanderLo, nitroSpan = c.nitroHi - c.nitroLo;
        EXPECT_LE(wanderMin, c.wanderLo + 0.1f * wanderSpan);
        EXPECT_GE(wanderMax, c.wanderHi - 0.1f * wanderSpan);
        EXPECT_LE(nitroMin, c.nitroLo + 0.1f * nitroSpan);
        EXPECT_GE(nitroMax, c.nitroHi - 0.1f * nitroSpan);
    }
}

TEST_F(OpponentTest, CustomDifficultyKeepsTheTemplatesOwnTuning) {
    Driver d = MakeDriver();
    d.ai->SetDifficulty(Difficulty::Hard);
    d.ai->accelerationSensitivity = 0.33f;
    d.ai->brakeSensitivity = 0.44f;
    d.ai->accelerationWander = 0.55f;
    d.ai->nitroProbability = 0.66f;
    d.ai->SetDifficulty(Difficulty::Custom);
    EXPECT_EQ(d.ai->difficulty, Difficulty::Hard) << "Custom does not even record itself";
    EXPECT_FLOAT_EQ(d.ai->accelerationSensitivity, 0.33f);
    EXPECT_FLOAT_EQ(d.ai->brakeSensitivity, 0.44f);
    EXPECT_FLOAT_EQ(d.ai->accelerationWander, 0.55f);
    EXPECT_FLOAT_EQ(d.ai->nitroProbability, 0.66f);
}

TEST_F(OpponentTest, StartAppliesTheDifficultyAndRandomizesTheRatesUnlessTold) {
    struct Case {
        Difficulty difficulty;
        bool randomBehaviour;
    };
    for (const Case c :
         {Case{Difficulty::Hard, true}, Case{Difficulty::Easy, false}, Case{Difficulty::Custom, true}}) {
        Driver d = MakeDriver();
        d.ai->difficulty = c.difficulty;
        d.ai->randomBehaviour = c.randomBehaviour;
        d.ai->accelerationSensitivity = 0.2f;  // as a Custom template might have it
        d.ai->wanderRate = 0.5f;
        d.ai->accelerationFluctationRate = 2;
        LogCapture quiet;  // the wheel-less car complains at its start
        Simulate(kDriverFrame);
        SCOPED_TRACE(static_cast<int>(c.difficulty));
        const float expectedSensitivity =
            c.difficulty == Difficulty::Hard ? 1.0f : (c.difficulty == Difficulty::Easy ? 0.5f : 0.2f);
        EXPECT_FLOAT_EQ(d.ai->accelerationSensitivity, expectedSensitivity);
        if (c.randomBehaviour) {
            EXPECT_GE(d.ai->wanderRate, 0.01f);
            EXPECT_LE(d.ai->wanderRate, 0.25f);
            EXPECT_GE(d.ai->accelerationFluctationRate, 0.1f);
            EXPECT_LE(d.ai->accelerationFluctationRate, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(d.ai->wanderRate, 0.5f);
            EXPECT_FLOAT_EQ(d.ai->accelerationFluctationRate, 2);
        }
        EXPECT_GE(d.ai->randomValue, 0);
        EXPECT_LE(d.ai->randomValue, 100);
        engine->DestroyImmediate(d.root);
    }
}

TEST_F(OpponentTest, EveryRacerGetsItsOwnNoiseCoordinate) {
    Driver a = MakeDriver();
    Driver b = MakeDriver(Vector3(10, 0, 0));
    EXPECT_NE(a.ai->randomValue, b.ai->randomValue);
}

// ---- speed, throttle and steering ---------------------------------------------------------------------

struct CautionCase {
    const char* name;
    float targetYaw;  // degrees, the target's heading against ours
    float spin;       // rad/s about the vertical
    float cautionAngle;
    float cautionSpeed;
    float required;  // of a top speed of 100
};

void PrintTo(const CautionCase& c, std::ostream* os) {
    *os << c.name;
}

class OpponentCautionTest : public OpponentTest, public ::testing::WithParamInterface<CautionCase> {};

TEST_P(OpponentCautionTest, RequiredSpeedFallsWithTheBendAheadAndTheSpin) {
    const CautionCase& c = GetParam();
    Driver d = MakeDriver();
    d.target->transform()->SetPositionAndRotation(Vector3(0, 0, 20), Quaternion::Euler(0, c.targetYaw, 0));
    d.body->SetAngularVelocity(Vector3(0, c.spin, 0));
    d.ai->cautionAngle = c.cautionAngle;
    d.ai->cautionSpeed = c.cautionSpeed;
    d.ai->topSpeed = 100;
    d.ai->currentSpeed = 50;
    d.ai->NavigateAI();
    EXPECT_NEAR(d.ai->requiredSpeed, c.required, 1e-3f);
    EXPECT_GE(d.ai->cautionRequired, 0);
    EXPECT_LE(d.ai->cautionRequired, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpponentCautionTest,
    ::testing::Values(CautionCase{"Straight", 0, 0, 45, 0.3f, 100},
                      CautionCase{"RightAngleIsFullCaution", 90, 0, 45, 0.3f, 30},
                      CautionCase{"HalfTheCautionAngle", 22.5f, 0, 45, 0.3f, 65},
                      CautionCase{"LeftBendCountsTheSame", -22.5f, 0, 45, 0.3f, 65},
                      CautionCase{"BehindIsClampedToFull", 180, 0, 45, 0.3f, 30},
                      CautionCase{"WiderCautionAngle", 45, 0, 90, 0.3f, 65},
                      CautionCase{"OtherCautionSpeed", 90, 0, 45, 0.5f, 50},
                      // 1 rad/s x 30 = 30 degrees of caution, more than the 9 degree bend.
                      CautionCase{"SpinWinsOverASmallBend", 9, 1, 45, 0.3f, 100 - 70 * 30.0f / 45},
                      CautionCase{"BendWinsOverASmallSpin", 36, 0.2f, 45, 0.3f, 100 - 70 * 36.0f / 45},
                      CautionCase{"NoCautionAngleMeansNoCaution", 90, 0, 0, 0.3f, 100}),
    [](const ::testing::TestParamInfo<CautionCase>& info) { return std::string(info.param.name); });

TEST_F(OpponentTest, ThrottleAndBrakeFollowTheSpeedShortfall) {
    struct Case {
        float current;
        float accelerationSensitivity;
        float brakeSensitivity;
        float motor;
        float brake;
    };
    const Case cases[] = {
        {50, 1, 1, 1, 0},          // far below: full throttle
        {99.5f, 1, 1, 0.5f, 0},    // half a unit short
        {98, 0.25f, 1, 0.5f, 0},   // the acceleration sensitivity scales the shortfall
        {100, 1, 1, 0, 0},         // on the mark
        {102, 1, 0.25f, 0, 0.5f},  // over: the brake sensitivity scales the excess
        {150, 1, 1, 0, 1},         // far over: full brake
    };
    Driver d = MakeDriver();
    d.target->transform()->SetPosition(Vector3(0, 0, 20));
    for (const Case& c : cases) {
        d.ai->topSpeed = 100;
        d.ai->currentSpeed = c.current;
        d.ai->accelerationSensitivity = c.accelerationSensitivity;
        d.ai->brakeSensitivity = c.brakeSensitivity;
        d.ai->NavigateAI();
        SCOPED_TRACE(c.current);
        EXPECT_NEAR(d.car->motorInput, c.motor, 1e-5f);
        EXPECT_NEAR(d.car->brakeInput, c.brake, 1e-5f);
        EXPECT_FLOAT_EQ(d.car->handbrakeInput, 0);
    }
}

TEST_F(OpponentTest, ThrottleFluctuatesWithinTheWanderDepthOnly) {
    Driver d = MakeDriver();
    d.target->transform()->SetPosition(Vector3(0, 0, 20));
    d.ai->accelerationWander = 0.4f;
    d.ai->accelerationFluctationRate = 1;
    d.ai->topSpeed = 100;
    d.ai->currentSpeed = 0;
    float lowest = 2, highest = -1;
    for (int i = 0; i < 500; ++i) {
        engine->time().time = 0.37f * static_cast<float>(i);
        d.ai->NavigateAI();
        lowest = std::min(lowest, d.car->motorInput);
        highest = std::max(highest, d.car->motorInput);
    }
    EXPECT_GE(lowest, 0.6f - 1e-6f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_LT(lowest, 0.8f) << "the throttle never fluctuated";
}

struct SteerCase {
    const char* name;
    Vector3 target;  // in the racer's frame (the racer stands at the origin facing +z)
    float currentSpeed;
    bool reversing;
    float avoidance;
    float steer;  // expected steerInput
    float motor;
    float brake;
};

void PrintTo(const SteerCase& c, std::ostream* os) {
    *os << c.name;
}

class OpponentSteerTest : public OpponentTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(OpponentSteerTest, SteeringAimsAtTheTargetAndMirrorsWhenBackingOut) {
    const SteerCase& c = GetParam();
    Driver d = MakeDriver();
    d.target->transform()->SetPosition(c.target);
    d.ai->topSpeed = 100;
    d.ai->currentSpeed = c.currentSpeed;
    d.ai->reverse = c.reversing;
    d.ai->avoidanceSteer = c.avoidance;
    d.ai->NavigateAI();
    EXPECT_NEAR(d.car->steerInput, c.steer, 1e-4f);
    EXPECT_NEAR(d.car->motorInput, c.motor, 1e-5f);
    EXPECT_NEAR(d.car->brakeInput, c.brake, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpponentSteerTest,
    ::testing::Values(
        SteerCase{"StraightAhead", {0, 0, 20}, 50, false, 0, 0, 1, 0},
        SteerCase{"FortyFiveRight", {10, 0, 10}, 50, false, 0, 0.45f, 1, 0},
        SteerCase{"FortyFiveLeft", {-10, 0, 10}, 50, false, 0, -0.45f, 1, 0},
        SteerCase{"BehindIsFullLock", {5, 0, -20}, 50, false, 0, 1, 1, 0},
        SteerCase{"StandingStillSteersForwards", {10, 0, 10}, 0, false, 0, 0.45f, 1, 0},
        SteerCase{"DrivingBackwardsMirrors", {10, 0, 10}, -5, false, 0, -0.45f, 1, 0},
        SteerCase{"BackingOutMirrorsAndBrakes", {10, 0, 10}, 50, true, 0, -0.45f, 0, 1},
        // The avoidance enters twice: 2 x 0.05 on top of the path steering.
        SteerCase{"AvoidanceAddsTwice", {0, 0, 20}, 50, false, 0.05f, 0.1f, 1, 0},
        SteerCase{"AvoidanceIsNotMirroredWhenBackingOut", {10, 0, 10}, 50, true, -0.05f, -0.55f, 0, 1}),
    [](const ::testing::TestParamInfo<SteerCase>& info) { return std::string(info.param.name); });

TEST_F(OpponentTest, WanderShiftsTheAimAlongTheTargetsRightAndOvertakingUsesTheAvoidOffset) {
    Driver d = MakeDriver();
    d.target->transform()->SetPositionAndRotation(Vector3(0, 0, 20), Quaternion::Euler(0, 90, 0));
    d.ai->cautionAngle = 1000;  // keep the bend out of the way
    d.ai->maxWanderDistance = 3;
    d.ai->topSpeed = 100;
    float most = 0;
    for (int i = 0; i < 200; ++i) {
        engine->time().time = 1.3f * static_cast<float>(i);
        d.ai->NavigateAI();
        const Vector3 shift = d.ai->offsetTargetPos - d.target->transform()->position();
        // The target faces +x, so its right is -z: the wander moves the aim along z only.
        ASSERT_NEAR(shift.x, 0, 1e-4f);
        ASSERT_LE(std::fabs(shift.z), 3 + 1e-4f);
        most = std::max(most, std::fabs(shift.z));
    }
    EXPECT_GT(most, 0.5f) << "the aim never wandered";

    d.ai->aiState = OpponentControl::AiState::Overtaking;
    d.ai->avoidOffset = -1.5f;
    d.ai->NavigateAI();
    EXPECT_NEAR(d.ai->offsetTargetPos.z, 20 + 1.5f, 1e-4f);
}

// ---- sensors ------------------------------------------------------------------------------------------

struct Obstacle {
    enum Kind { Racer, GhostRacer, Wall } kind;
    Vector3 position;
};

struct SensorCase {
    const char* name;
    std::vector<Obstacle> obstacles;
    bool front, left, right;
    float avoidance;
    bool overtakes;
};

void PrintTo(const SensorCase& c, std::ostream* os) {
    *os << c.name;
}

class OpponentSensorTest : public OpponentTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(OpponentSensorTest, RaysFlagWhatIsAroundAndSteerAwayFromRacers) {
    const SensorCase& c = GetParam();
    Driver d = MakeDriver();
    std::vector<GameObject*> others;
    for (const Obstacle& o : c.obstacles) {
        switch (o.kind) {
            case Obstacle::Racer:
                others.push_back(MakeOtherRacer(o.position));
                break;
            case Obstacle::GhostRacer:
                others.push_back(MakeOtherRacer(o.position, "IgnoreCollision"));
                break;
            case Obstacle::Wall:
                others.push_back(MakeWall(o.position + Vector3(0, 1, 0), Vector3(1, 2, 6)));
                break;
        }
    }
    d.ai->avoidanceSteer = 0.7f;  // left over from an earlier scan
    d.ai->Sensors();
    EXPECT_EQ(d.ai->somethingFront, c.front);
    EXPECT_EQ(d.ai->somethingLeft, c.left);
    EXPECT_EQ(d.ai->somethingRight, c.right);
    EXPECT_NEAR(d.ai->avoidanceSteer, c.avoidance, 1e-6f);
    EXPECT_EQ(d.ai->aiState == OpponentControl::AiState::Overtaking, c.overtakes);
    if (c.overtakes) {
        ASSERT_TRUE(d.ai->overtakeTarget);
        EXPECT_EQ(d.ai->overtakeTarget->transform()->root()->gameObject(), others.front());
    }

    // The avoidance shows in the steering input twice on top of the path steering (straight ahead here).
    d.target->transform()->SetPosition(Vector3(0, 0, 30));
    d.ai->aiState = OpponentControl::AiState::FollowingPath;
    d.ai->topSpeed = 100;
    d.ai->NavigateAI();
    EXPECT_NEAR(d.car->steerInput, 2 * c.avoidance, 1e-6f);
}

using O = Obstacle;
INSTANTIATE_TEST_SUITE_P(
    Cases, OpponentSensorTest,
    ::testing::Values(
        // The rays start inside our own body and must not see it.
        SensorCase{"NothingAround", {}, false, false, false, 0, false},
        SensorCase{"RacerAtTheLeftSide", {{O::Racer, {-2.6f, 0, 0}}}, false, true, false, 0.05f, false},
        SensorCase{"RacerAtTheRightSide", {{O::Racer, {2.6f, 0, 0}}}, false, false, true, -0.05f, false},
        SensorCase{"RacerOnTheRightDiagonal", {{O::Racer, {3, 0, 5.2f}}}, false, false, true, -0.05f, false},
        SensorCase{"RacerOnTheLeftDiagonal", {{O::Racer, {-3, 0, 5.2f}}}, false, true, false, 0.05f, false},
        SensorCase{"RacerAheadStartsAnOvertake", {{O::Racer, {0, 0, 12}}}, true, false, false, 0, true},
        SensorCase{"RacerAheadOnTheRightLane", {{O::Racer, {1.4f, 0, 14}}}, true, false, false, 0, false},
        SensorCase{"RacerBeyondTheForwardRays", {{O::Racer, {0, 0, 21}}}, false, false, false, 0, false},
        SensorCase{"RacerBehind", {{O::Racer, {0, 0, -8}}}, false, false, false, 0, false},
        SensorCase{"WallAtTheLeftIsNoRacer", {{O::Wall, {-2.3f, 0, 0}}}, false, true, false, 0, false},
        SensorCase{"GhostAtTheLeftIsNoRacer", {{O::GhostRacer, {-2.6f, 0, 0}}}, false, true, false, 0, false},
        SensorCase{"GhostAheadStartsNoOvertake", {{O::GhostRacer, {0, 0, 12}}}, true, false, false, 0, false},
        // The side rays come last: a racer at the left side wins over one on the right diagonal.
        SensorCase{"LeftSideWinsOverRightDiagonal",
                   {{O::Racer, {-2.6f, 0, 0}}, {O::Racer, {3, 0, 5.2f}}},
                   false,
                   true,
                   true,
                   0.05f,
                   false}),
    [](const ::testing::TestParamInfo<SensorCase>& info) { return std::string(info.param.name); });

TEST_F(OpponentTest, RaysDoNotSeeTheRacersOwnParts) {
    Driver d = MakeDriver();
    // Pieces of our own car that the rays leave from outside: a front splitter and a side mirror.
    for (const auto& [name, at] :
         {std::pair{"Splitter", Vector3(0, 0.8f, 3)}, std::pair{"Mirror", Vector3(-1.5f, 0.8f, 0)}}) {
        GameObject* piece = Child(d.root, name, at);
        piece->SetLayer(LayerMask::NameToLayer("Vehicle"));
        piece->AddComponent<BoxCollider>()->size = Vector3(0.4f, 0.4f, 0.4f);
    }
    GameObject* other = MakeOtherRacer(Vector3(0, 0, 12));  // seen past our own splitter
    d.ai->Sensors();
    EXPECT_TRUE(d.ai->somethingFront);
    EXPECT_FALSE(d.ai->somethingLeft);
    EXPECT_FLOAT_EQ(d.ai->avoidanceSteer, 0);
    ASSERT_TRUE(d.ai->overtakeTarget);
    EXPECT_EQ(d.ai->overtakeTarget->transform()->root()->gameObject(), other);
}

TEST_F(OpponentTest, SensorsScanFromOneSecondAfterStartTenTimesASecond) {
    LogCapture quiet;  // the wheel-less car complains at its start
    Driver d = MakeDriver();
    GameObject* other = MakeOtherRacer(Vector3(-2.6f, 0, 0));
    Simulate(0.96f);
    EXPECT_FALSE(d.ai->somethingLeft) << "no scan before the first second";
    Simulate(0.1f);
    EXPECT_TRUE(d.ai->somethingLeft);
    EXPECT_FLOAT_EQ(d.ai->avoidanceSteer, 0.05f);
    // Gone from the side: the next scan, at most a tenth of a second later, clears the flag.
    engine->DestroyImmediate(other);
    Simulate(0.1f);
    EXPECT_FALSE(d.ai->somethingLeft);
    EXPECT_FLOAT_EQ(d.ai->avoidanceSteer, 0);
}

// ---- overtaking ---------------------------------------------------------------------------------------

TEST_F(OpponentTest, OvertakePassesOnTheSideAwayFromTheOtherRacer) {
    struct Case {
        Vector3 other;
        float offset;
    };
    const Case cases[] = {
        {{1, 0, 10}, -1.5f},  // ahead on the right: pass on the left
        {{-1, 0, 10}, 1.5f},  // ahead on the left: pass on the right
        {{0, 0, 10}, -1.5f},  // dead ahead: to the left
    };
    for (const Case& c : cases) {
        Driver d = MakeDriver();
        GameObject* other = MakeOtherRacer(c.other);
        d.ai->overtakeTarget = other;
        d.ai->StartCoroutine(d.ai->AttemptOvertake());
        EXPECT_EQ(d.ai->aiState, OpponentControl::AiState::Overtaking);
        EXPECT_TRUE(d.ai->overtakeNow);
        EXPECT_FLOAT_EQ(d.ai->avoidOffset, c.offset) << c.other.x;
        d.ai->StopAllCoroutines();
        engine->DestroyImmediate(d.root);
        engine->DestroyImmediate(other);
    }
}

TEST_F(OpponentTest, OvertakeEndsOnTimeoutWhenLeftBehindOrWhenFarAway) {
    struct Case {
        const char* name;
        Vector3 other;
        float endsAfterLo, endsAfterHi;  ///< s after the start
    };
    const Case cases[] = {
        {"AheadUntilTheTimeout", {0, 0, 10}, 2.9f, 3.1f},  // maxOvertakeTime 3 below
        {"FarAhead", {0, 0, 25}, 0, 0.03f},
        {"BehindAndMoreThanFiveAway", {0, 0, -6}, 0, 0.03f},
        {"BehindButClose", {4, 0, -2}, 2.9f, 3.1f},
    };
    LogCapture quiet;  // the wheel-less car complains at its start
    for (const Case& c : cases) {
        Driver d = MakeDriver();
        d.ai->maxOvertakeTime = 3;
        GameObject* other = MakeOtherRacer(c.other);
        Simulate(kDriverFrame);
        d.ai->CancelInvoke("Sensors");  // only the routine decides here
        d.ai->overtakeTarget = other;
        d.ai->StartCoroutine(d.ai->AttemptOvertake());
        const float started = Time::time();
        float endedAt = -1;
        Simulate(4, [&] {
            if (endedAt < 0 && d.ai->aiState == OpponentControl::AiState::FollowingPath)
                endedAt = Time::time();
        });
        SCOPED_TRACE(c.name);
        ASSERT_GE(endedAt, 0);
        EXPECT_GE(endedAt - started, c.endsAfterLo);
        EXPECT_LE(endedAt - started, c.endsAfterHi);
        EXPECT_FALSE(d.ai->overtakeNow);
        EXPECT_FLOAT_EQ(d.ai->overtakeCounter, 0);
        engine->DestroyImmediate(d.root);
        engine->DestroyImmediate(other);
    }
}

TEST_F(OpponentTest, OvertakeStartedRightAfterAnotherEndedRunsOneClock) {
    LogCapture quiet;
    Driver d = MakeDriver();
    GameObject* other = MakeOtherRacer(Vector3(0, 0, 10));
    Simulate(kDriverFrame);
    d.ai->CancelInvoke("Sensors");
    d.ai->overtakeTarget = other;
    d.ai->StartCoroutine(d.ai->AttemptOvertake());
    Simulate(0.5f);
    // Ended and begun again within one frame, as a sensor scan can do; the first routine has not yet
    // made its last pass.
    d.ai->EndOvertake();
    d.ai->StartCoroutine(d.ai->AttemptOvertake());
    Simulate(1);
    EXPECT_NEAR(d.ai->overtakeCounter, 1, 0.03f);
}

TEST_F(OpponentTest, BumpingIntoARacerAheadStartsAnOvertake) {
    struct Case {
        const char* name;
        Obstacle::Kind kind;
        float otherZ;   // where the other stands; the one moving closes in at 6 m/s along +z
        bool theyMove;  // the other runs into us rather than we into it
        bool overtakes;
    };
    const Case cases[] = {
        {"RacerAhead", Obstacle::Racer, 5.5f, false, true},
        {"RacerBehindRunsIntoUs", Obstacle::Racer, -5.5f, true, false},
        {"WallAhead", Obstacle::Wall, 5.5f, false, false},
    };
    for (const Case& c : cases) {
        Driver d = MakeDriver(Vector3(0, 0.01f, 0));
        d.body->SetKinematic(false);
        d.body->SetUseGravity(false);
        d.body->SetMass(1000);
        GameObject* other = c.kind == Obstacle::Racer ? MakeOtherRacer(Vector3(0, 0.01f, c.otherZ))
                                                      : MakeWall(Vector3(0, 1, c.otherZ), Vector3(4, 2, 1));
        Rigidbody* otherBody = nullptr;
        if (c.kind == Obstacle::Racer) {
            otherBody = other->AddComponent<Rigidbody>();
            otherBody->SetMass(1000);
            otherBody->SetUseGravity(false);
        }
        LogCapture quiet;
        Simulate(kDriverFrame);
        Rigidbody* mover = c.theyMove ? otherBody : d.body;
        mover->SetVelocity(Vector3(0, 0, 6));
        Simulate(0.6f);  // well before the first sensor scan
        SCOPED_TRACE(c.name);
        EXPECT_LT(mover->velocity().z, 5) << "no contact happened";
        EXPECT_EQ(d.ai->aiState == OpponentControl::AiState::Overtaking, c.overtakes);
        if (c.overtakes) {
            ASSERT_TRUE(d.ai->overtakeTarget);
            EXPECT_EQ(d.ai->overtakeTarget->transform()->root()->gameObject(), other);
        }
        engine->DestroyImmediate(d.root);
        engine->DestroyImmediate(other);
    }
}

// ---- nitro and speed limits ---------------------------------------------------------------------------

TEST_F(OpponentTest, NitroAtAMarkerFiresWithThePresetsChance) {
    struct Case {
        Difficulty difficulty;
        float expectedRate;  // the mean of the preset's chance range
    };
    const Case cases[] = {{Difficulty::Easy, 0.125f}, {Difficulty::Meduim, 0.5f}, {Difficulty::Hard, 0.75f}};
    GameObject* marker = MakeWall(Vector3(0, 1, 50), Vector3(10, 2, 1));
    marker->tag = "NitroTrigger";
    auto* markerCollider = marker->GetComponent<BoxCollider>();
    markerCollider->SetTrigger(true);
    Driver d = MakeDriver();
    for (const Case& c : cases) {
        const int trials = 1000;
        int fired = 0;
        for (int i = 0; i < trials; ++i) {
            d.ai->StopAllCoroutines();
            d.car->usingNitro = false;
            d.ai->SetDifficulty(c.difficulty);
            // The draw the driver is about to make, read from a copy of the engine's generator.
            RandomGenerator peek = Random::Current();
            const bool expected = peek.value() <= d.ai->nitroProbability;
            d.ai->OnTriggerEnter(markerCollider);
            ASSERT_EQ(d.car->usingNitro, expected) << "trial " << i;
            fired += d.car->usingNitro ? 1 : 0;
        }
        // Seeded, so the same every run; the tolerance is over four standard deviations anyway.
        EXPECT_NEAR(static_cast<float>(fired) / trials, c.expectedRate, 0.07f)
            << static_cast<int>(c.difficulty);
    }
}

TEST_F(OpponentTest, NitroRulesAtAMarker) {
    struct Case {
        const char* name;
        const char* tag;
        bool somethingAhead;
        bool alreadyBurning;
        bool knockedOut;
        bool disabled;
        bool burning;       // right after the marker
        bool burningAfter;  // 5.1 s later
    };
    const Case cases[] = {
        {"ClearRoad", "NitroTrigger", false, false, false, false, true, false},
        {"SomethingAheadKeepsItForLater", "NitroTrigger", true, false, false, false, false, false},
        {"AlreadyBurningIsLeftAlone", "NitroTrigger", false, true, false, false, true, true},
        {"KnockedOut", "NitroTrigger", false, false, true, false, false, false},
        {"Disabled", "NitroTrigger", false, false, false, true, false, false},
        {"NotAMarker", "Untagged", false, false, false, false, false, false},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        Driver d = MakeDriver();
        d.ai->nitroProbability = 1;
        GameObject* marker = MakeWall(Vector3(0, 1, 200), Vector3(10, 2, 1));
        marker->tag = c.tag;
        marker->GetComponent<BoxCollider>()->SetTrigger(true);
        Simulate(kDriverFrame);
        d.ai->CancelInvoke("Sensors");  // the flags below stay as set
        d.ai->somethingFront = c.somethingAhead;
        d.car->usingNitro = c.alreadyBurning;
        d.stats->knockedOut = c.knockedOut;
        d.ai->SetEnabled(!c.disabled);
        d.ai->OnTriggerEnter(marker->GetComponent<BoxCollider>());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.car->usingNitro, c.burning);
        Simulate(4.9f);
        EXPECT_EQ(d.car->usingNitro, c.burning) << "nitro burns for 5 s";
        Simulate(0.2f);
        EXPECT_EQ(d.car->usingNitro, c.burningAfter);
        engine->DestroyImmediate(d.root);
        engine->DestroyImmediate(marker);
    }
}

TEST_F(OpponentTest, SpeedLimitZonesAndKnockoutsCapTheTopSpeed) {
    Driver d = MakeDriver();
    d.car->topSpeed = 150;
    d.target->transform()->SetPosition(Vector3(0, 0, 20));
    GameObject* zoneObject = MakeWall(Vector3(0, 1, 0), Vector3(10, 2, 10));
    auto* zoneCollider = zoneObject->GetComponent<BoxCollider>();
    zoneCollider->SetTrigger(true);
    zoneObject->AddComponent<Brakezone>()->targetSpeed = 35;
    GameObject* plain = MakeWall(Vector3(0, 1, 40), Vector3(10, 2, 10));
    auto* plainCollider = plain->GetComponent<BoxCollider>();
    plainCollider->SetTrigger(true);

    EXPECT_FLOAT_EQ(Brakezone().targetSpeed, 50);
    d.ai->FixedUpdate();
    EXPECT_FLOAT_EQ(d.ai->topSpeed, 150);
    d.ai->OnTriggerStay(plainCollider);  // a trigger without a zone changes nothing
    d.ai->FixedUpdate();
    EXPECT_FALSE(d.ai->brakezone);
    EXPECT_FLOAT_EQ(d.ai->topSpeed, 150);
    d.ai->OnTriggerStay(zoneCollider);
    d.ai->FixedUpdate();
    EXPECT_TRUE(d.ai->brakezone);
    EXPECT_FLOAT_EQ(d.ai->topSpeed, 35);
    EXPECT_FLOAT_EQ(d.ai->requiredSpeed, 35);
    d.ai->OnTriggerExit(plainCollider);
    EXPECT_TRUE(d.ai->brakezone) << "leaving another trigger keeps the zone";
    d.ai->OnTriggerExit(zoneCollider);
    d.ai->FixedUpdate();
    EXPECT_FALSE(d.ai->brakezone);
    EXPECT_FLOAT_EQ(d.ai->topSpeed, 150);
    // A knocked-out racer drives on at the last zone's limit.
    d.stats->knockedOut = true;
    d.ai->FixedUpdate();
    EXPECT_FLOAT_EQ(d.ai->topSpeed, 35);
}

// ---- real cars on a loop ------------------------------------------------------------------------------

// A flat oval: two straights along z joined by half circles, driven from (radius, 0) towards +z and round
// to the left. The road is 16 m wide.
struct Oval {
    float straight = 100;  ///< m
    float radius = 40;     ///< m
    static constexpr float kHalfWidth = 8;

    float Length() const { return 2 * straight + 2 * Mathf::PI * radius; }
    Vector3 At(float s) const {
        const float half = straight / 2, bend = Mathf::PI * radius;
        s = Mathf::Repeat(s, Length());
        if (s < half) return Vector3(radius, 0, s);
        s -= half;
        if (s < bend) return Vector3(radius * std::cos(s / radius), 0, half + radius * std::sin(s / radius));
        s -= bend;
        if (s < straight) return Vector3(-radius, 0, half - s);
        s -= straight;
        if (s < bend) {
            const float a = Mathf::PI + s / radius;
            return Vector3(radius * std::cos(a), 0, -half + radius * std::sin(a));
        }
        return Vector3(radius, 0, -half + (s - bend));
    }
    // Distance of a point from the centre line, on the ground plane.
    float Deviation(const Vector3& p) const {
        const float half = straight / 2;
        if (p.z > half) return std::fabs(std::hypot(p.x, p.z - half) - radius);
        if (p.z < -half) return std::fabs(std::hypot(p.x, p.z + half) - radius);
        return std::fabs(std::fabs(p.x) - radius);
    }
};

class OpponentDrivingTest : public OpponentTest {
  protected:
    // The path of `oval` (nodes every 12 m with their circuit) and a race manager that has started the
    // race. The manager's own start is left out: there is nothing for it to spawn here.
    void BuildRace() {
        path = engine->CreateGameObject("Path");
        circuit = path->AddComponent<WaypointCircuit>();
        const int count = static_cast<int>(std::lround(oval.Length() / 12));
        for (int k = 0; k < count; ++k) {
            GameObject* node = Child(path, "Node" + std::to_string(k));
            node->transform()->SetPosition(oval.At(oval.Length() * static_cast<float>(k) / count) +
                                           Vector3(0, 0.5f, 0));
            circuit->waypointList.items.emplace_back(node->transform());
        }
        circuit->CachePositionsAndDistances();
        circuit->numPoints = count;
        GameObject* managerObject = engine->CreateGameObject("RaceManager");
        race = managerObject->AddComponent<RaceManager>();
        race->SetEnabled(false);
        race->pathContainer = path;
        race->totalLaps = 100;
        race->raceStarted = true;
    }

    // The shipped opponent at `position` facing `yaw`, its sensors at the middle of its body.
    OpponentControl* SpawnRival(const Vector3& position, float yaw = 0,
                                Difficulty difficulty = Difficulty::Hard) {
        std::string error;
        GameObject* original = engine->resources().LoadTemplate("Opponents/Rival_1", &error);
        EXPECT_NE(original, nullptr) << error;
        if (!original) return nullptr;
        GameObject* racer = engine->Instantiate(original, position, Quaternion::Euler(0, yaw, 0));
        auto* ai = racer->GetComponent<OpponentControl>();
        ai->difficulty = difficulty;
        ai->sensorHeight = 0.8f;
        return ai;
    }

    // The race start hands out control; this race never ran its start, so the test does.
    static void MakeControllable(OpponentControl* ai) {
        ai->GetComponent<Car_Controller>()->controllable = true;
    }

    Oval oval;
    GameObject* path = nullptr;
    WaypointCircuit* circuit = nullptr;
    RaceManager* race = nullptr;
};

TEST_F(OpponentDrivingTest, PinnedAgainstAWallForThreeSecondsItBacksOutForThree) {
    LogCapture quiet;
    BuildRace();
    MakeWall(Vector3(40, 1.5f, 12), Vector3(20, 3, 1));
    OpponentControl* ai = SpawnRival(Vector3(40, 0.05f, 0));
    ASSERT_NE(ai, nullptr);
    auto* car = ai->GetComponent<Car_Controller>();
    Simulate(kDriverFrame);
    MakeControllable(ai);

    float lastMoving = 0, reverseFrom = -1, reverseTo = -1, zAtReverse = 0, zAtEnd = 0;
    bool inputsWhileReversing = true, jumped = false;
    Vector3 previous = ai->transform()->position();
    Simulate(14, [&] {
        const float now = Time::time();
        const Vector3 here = ai->transform()->position();
        jumped = jumped || Vector3::Distance(here, previous) > 1;
        previous = here;
        if (reverseFrom < 0) {
            if (ai->currentSpeed > 3) lastMoving = now;
            if (ai->reverse) {
                reverseFrom = now;
                zAtReverse = here.z;
                EXPECT_TRUE(ai->somethingFront);
            }
        } else if (reverseTo < 0) {
            if (ai->reverse) {
                inputsWhileReversing = inputsWhileReversing && car->motorInput == 0 && car->brakeInput == 1;
            } else {
                reverseTo = now;
                zAtEnd = here.z;
            }
        }
    });
    ASSERT_GE(reverseFrom, 0) << "never backed out";
    EXPECT_GT(zAtReverse, 12 - 0.5f - 2.1f - 0.6f) << "backed out before reaching the wall";
    EXPECT_NEAR(reverseFrom - lastMoving, 3, 0.1f);
    ASSERT_GE(reverseTo, 0) << "still backing out";
    EXPECT_NEAR(reverseTo - reverseFrom, 3, 0.1f);
    EXPECT_TRUE(inputsWhileReversing) << "backing out is full brake and no throttle";
    EXPECT_LT(zAtEnd, zAtReverse - 2) << "the car did not move back";
    EXPECT_FALSE(jumped) << "backing out is no respawn";
}

TEST_F(OpponentDrivingTest, SlowForTenSecondsIsRespawnedAtTheLastPassedNode) {
    struct Case {
        const char* name;
        bool raceStarted;
        bool finished;
        bool knockedOut;
        bool respawns;
    };
    const Case cases[] = {
        {"Racing", true, false, false, true},
        {"BeforeTheStart", false, false, false, false},
        {"Finished", true, true, false, false},
        {"KnockedOut", true, false, true, false},
    };
    LogCapture quiet;
    BuildRace();
    for (const Case& c : cases) {
        race->raceStarted = c.raceStarted;
        // Never made controllable: the car stands where it is with nothing in front of it.
        OpponentControl* ai = SpawnRival(Vector3(40, 0.05f, 30));
        ASSERT_NE(ai, nullptr);
        auto* stats = ai->GetComponent<Statistics>();
        Simulate(kDriverFrame);
        stats->finishedRace = c.finished;
        stats->knockedOut = c.knockedOut;
        float respawnedAt = -1;
        Vector3 expected;
        Vector3 previous = ai->transform()->position();
        const float start = Time::time();
        Simulate(12, [&] {
            const Vector3 here = ai->transform()->position();
            if (respawnedAt < 0 && Vector3::Distance(here, previous) > 1) {
                respawnedAt = Time::time() - start;
                ASSERT_TRUE(stats->lastPassedNode);
                expected = stats->lastPassedNode->position() + Vector3(0, 0.3f, 0);
                EXPECT_LT(Vector3::Distance(here, expected), 0.05f) << c.name;
            }
            previous = here;
            EXPECT_FALSE(ai->reverse) << "nothing in front: no reason to back out";
        });
        SCOPED_TRACE(c.name);
        if (c.respawns) {
            EXPECT_NEAR(respawnedAt, 10, 0.05f);
        } else {
            EXPECT_LT(respawnedAt, 0);
        }
        engine->DestroyImmediate(ai->gameObject());
        Simulate(kDriverFrame);
    }
}

// Laps of the oval by the angle swept round its middle: the oval is convex, so the angle only grows
// while a car drives the right way.
struct LapCounter {
    float laps = 0;
    float lastAngle = 0;
    bool started = false;
    void Add(const Vector3& p) {
        const float a = std::atan2(p.x, p.z);  // turns the same way as the loop
        if (started) laps -= Mathf::DeltaAngle(lastAngle * Mathf::Rad2Deg, a * Mathf::Rad2Deg) / 360;
        lastAngle = a;
        started = true;
    }
};

TEST_F(OpponentDrivingTest, OpponentsLapTheLoopOnTheRoadAndKeepTheSpeedLimitZone) {
    LogCapture quiet;
    BuildRace();
    // The whole back straight is a 30 mph zone.
    GameObject* zone =
        MakeWall(Vector3(-oval.radius, 1.5f, 0), Vector3(2 * Oval::kHalfWidth, 3, oval.straight));
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    zone->AddComponent<Brakezone>()->targetSpeed = 30;

    struct Racer {
        OpponentControl* ai;
        LapCounter laps;
        float worstDeviation = 0;
        float fastest = 0;
        float fastestInZone = 0;
        int jumps = 0;
        Vector3 previous;
    };
    std::vector<Racer> racers;
    for (const auto& [position, difficulty] :
         {std::pair{Vector3(oval.radius + 2.5f, 0.05f, -6), Difficulty::Hard},
          std::pair{Vector3(oval.radius - 2.5f, 0.05f, -11), Difficulty::Easy},
          std::pair{Vector3(oval.radius + 2.5f, 0.05f, -16), Difficulty::Meduim}}) {
        OpponentControl* ai = SpawnRival(position, 0, difficulty);
        ASSERT_NE(ai, nullptr);
        racers.push_back({ai, {}, 0, 0, 0, 0, position});
    }
    Simulate(kDriverFrame);
    for (Racer& r : racers) MakeControllable(r.ai);

    const float seconds = 100;
    Simulate(seconds, [&] {
        for (Racer& r : racers) {
            const Vector3 p = r.ai->transform()->position();
            r.laps.Add(p);
            r.worstDeviation = std::max(r.worstDeviation, oval.Deviation(p));
            if (Vector3::Distance(p, r.previous) > 2) ++r.jumps;
            r.previous = p;
            const float speed = r.ai->currentSpeed;
            // Well inside the zone (its second half), where even a late brake has taken effect.
            if (p.x < 0 && p.z < 0 && p.z > -oval.straight / 2)
                r.fastestInZone = std::max(r.fastestInZone, speed);
            else
                r.fastest = std::max(r.fastest, speed);
        }
    });
    for (const Racer& r : racers) {
        SCOPED_TRACE(static_cast<int>(r.ai->difficulty));
        EXPECT_GE(r.laps.laps, 3);
        EXPECT_LT(r.worstDeviation, Oval::kHalfWidth) << "left the road";
        EXPECT_EQ(r.jumps, 0) << "needed a respawn";
        EXPECT_GT(r.fastest, 45) << "never got going";
        EXPECT_LE(r.fastestInZone, 33);
    }
}

TEST_F(OpponentDrivingTest, TheSameSeedDrivesTheSameRace) {
    LogCapture quiet;
    auto run = [&](uint64_t seed) {
        Restart(seed);
        BuildRace();
        std::vector<OpponentControl*> ais;
        for (float z : {-6.0f, -11.0f, -16.0f})
            ais.push_back(SpawnRival(Vector3(oval.radius, 0.05f, z), 0, Difficulty::Meduim));
        Simulate(kDriverFrame);
        for (OpponentControl* ai : ais) MakeControllable(ai);
        Simulate(20);
        std::vector<float> state;
        for (OpponentControl* ai : ais) {
            const Vector3 p = ai->transform()->position();
            state.insert(state.end(), {p.x, p.y, p.z, ai->randomValue, ai->wanderRate, ai->nitroProbability});
        }
        return state;
    };
    const std::vector<float> first = run(5);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first) << "the seed should change the drivers";
}

}  // namespace
}  // namespace nl
