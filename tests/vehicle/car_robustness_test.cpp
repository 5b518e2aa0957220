// Minutes of random driving over the test ground (plane, ramp, humped terrain) by two cars that also
// meet each other: nothing may turn into NaN, fall through the ground or run away past 1.5 × top speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "content/test_ground.h"
#include "effects/sound_manager.h"
#include "platform/core/random.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

// Drives two copies of one car template through a fixed-step simulation and checks their physics
// state after each step. Each RandomDriver writes pedal and steering inputs into its car, the
// engine then runs one frame, and the loop reads the body back to look for failures, gather
// figures and respawn a car that is stuck or has left the ground. The seeds of the engine and both
// drivers are fixed, so their random draws repeat from run to run. The closing expectations reject
// a run in which the cars hardly moved or missed the ramp or terrain.
constexpr float kMinutes = 10;  // a few seconds of wall time, even in the sanitizer build
constexpr float kStep = 0.02f;

// One bad component is enough to fail. The test needs this explicit check because a comparison
// with NaN is false, so the speed and height limits would let a NaN pass unnoticed.
bool AllFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A driver that mashes the controls at random, but steers back towards its current goal (the ramp or
// the middle of the terrain) when it strays, so it keeps meeting the interesting ground.
struct RandomDriver {
    // Not owned, and null until the test has instantiated the car; Drive dereferences it without a
    // check, so it must be set first.
    Car_Controller* car = nullptr;
    RandomGenerator random;
    float nextChange = 0;
    float steer = 0;
    Vector3 goal;

    explicit RandomDriver(uint64_t seed) : random(seed) {}

    // Call once per frame, before the engine runs it. The pedals hold between random changes,
    // while the steering is worked out anew on each call because the direction to the goal keeps
    // shifting.
    void Drive(float t) {
        if (t >= nextChange) {
            nextChange = t + random.Range(0.2f, 2.5f);
            // One draw decides both pedals, so throttle and brake are never pressed together:
            // below 0.65 the car accelerates, above 0.8 it brakes, and in between it coasts.
            float pedal = random.value();
            car->motorInput = pedal < 0.65f ? random.Range(0.3f, 1.0f) : 0;
            car->brakeInput = pedal > 0.8f ? random.Range(0.2f, 1.0f) : 0;
            car->handbrakeInput = random.value() < 0.15f ? random.Range(0.0f, 1.0f) : 0;
            car->usingNitro = random.value() < 0.25f;
            steer = random.Range(-1.0f, 1.0f);
        }
        Vector3 toGoal = car->transform()->InverseTransformPoint(goal);
        // The goal is in the car's own space, so x is its sideways offset. A goal 10 m to the
        // right and 40 m ahead gives 10 / 40 = 0.25. The absolute z keeps the sign right when the
        // goal lies behind, and the floor of 1 avoids dividing by almost zero.
        float homing = Mathf::Clamp(toGoal.x / std::max(1.0f, std::fabs(toGoal.z)), -1, 1);
        float away = Vector3(toGoal.x, 0, toGoal.z).magnitude();
        // Beyond 15 m the random part only adds up to 0.3 either way, so a homing of 0.25 ends
        // between -0.05 and 0.55. Closer in, the driver steers purely at random and crosses the
        // goal area from varying directions.
        car->steerInput = away > 15 ? Mathf::Clamp(homing + 0.3f * steer, -1, 1) : steer;
    }
};

TEST(CarRobustnessTest, RandomDrivingOverRampAndTerrainStaysSane) {
    EngineConfig config;
    config.seed = 12345;
    Engine engine(config);
    engine.SetPhysics(CreateBulletWorld(engine));
    TestGroundOptions options;
    options.terrainHill = 3;
    TestGround ground;
    std::string error;
    ASSERT_TRUE(BuildTestGround(engine, ground, &error, options)) << error;
    engine.CreateGameObject("SoundManager")->AddComponent<SoundManager>();
    GameObject* original = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
    ASSERT_NE(original, nullptr) << error;

    const Vector3 terrainMiddle =
        ground.terrain->GetPosition() + Vector3(options.terrainSize / 2, 0, options.terrainSize / 2);
    const Vector3 goals[2] = {options.rampCenter, terrainMiddle};
    RandomDriver drivers[2] = {RandomDriver(7), RandomDriver(8)};
    const Vector3 spawns[2] = {Vector3(-5, 0.1f, 0), Vector3(5, 0.1f, 0)};
    for (int k = 0; k < 2; ++k) {
        GameObject* car = engine.Instantiate(original, spawns[k], Quaternion::identity);
        drivers[k].car = car->GetComponent<Car_Controller>();
        drivers[k].car->controllable = true;
        drivers[k].car->enableNitro = true;
        drivers[k].car->enableSlipstream = true;
        drivers[k].goal = goals[k];
    }

    // Inside the plane or the terrain, with a margin: beyond it the car is put back, as a race would.
    auto onGround = [&](const Vector3& p) {
        // The 5 m margin puts a car back before it reaches the outer edge. On the positive x side
        // the plane counts up to its full half size, and the terrain test has no margin at its low
        // x edge, so a car can cross over without being respawned.
        const float half = options.planeSize / 2 - 5;
        Vector3 o = ground.terrain->GetPosition();
        bool plane =
            p.x > -half && p.x <= options.planeSize / 2 && std::fabs(p.z) < half;  // open towards the terrain
        bool terrain = p.x > o.x && p.x < o.x + options.terrainSize - 5 && p.z > o.z + 5 &&
                       p.z < o.z + options.terrainSize - 5;
        return plane || terrain;
    };

    // 150 mph times 1.5 is 225 mph; dividing by 2.237 gives about 100.6 m/s.
    const float limit = 1.5f * 150 / 2.237f;  // m/s
    float fastest = 0;
    int respawns = 0;
    float upsideDown[2] = {0, 0};
    int failures = 0;
    int onTerrain = 0;
    int onRamp = 0;
    int airborne = 0;
    // 10 min × 60 / 0.02 s makes 30000 frames. The loop stops early after five failures, so a
    // broken run does not flood the log.
    const int frames = static_cast<int>(kMinutes * 60 / kStep);
    for (int i = 0; i < frames && failures < 5; ++i) {
        float t = static_cast<float>(i) * kStep;
        // 20 / 0.02 is 1000 frames. At frame 0 car k gets goals[k], at frame 1000 goals[(k + 1) %
        // 2], at frame 2000 its first goal again. The crossing routes give the cars a chance to
        // meet.
        if (i % static_cast<int>(20 / kStep) == 0)  // every 20 s the two cars swap goals
            for (int k = 0; k < 2; ++k) drivers[k].goal = goals[(k + i / static_cast<int>(20 / kStep)) % 2];
        // Both drivers set their inputs before the frame runs, so neither car reacts to a state
        // the other has already left.
        for (RandomDriver& d : drivers) d.Drive(t);
        engine.RunFrame(kStep);
        for (int k = 0; k < 2; ++k) {
            Car_Controller* car = drivers[k].car;
            Rigidbody* body = car->rigid.get();
            Vector3 p = body->position();
            Vector3 v = body->velocity();
            Vector3 com = body->worldCenterOfMass();
            if (!AllFinite(p) || !AllFinite(v) || !AllFinite(body->angularVelocity()) ||
                !std::isfinite(car->currentSpeed)) {
                ADD_FAILURE() << "not finite at " << t << " s, car " << k;
                ++failures;
                // The remaining checks and figures would be meaningless with values that are not
                // finite, so this car is skipped for the frame.
                continue;
            }
            fastest = std::max(fastest, v.magnitude());
            if (v.magnitude() > limit) {
                ADD_FAILURE() << "car " << k << " at " << v.magnitude() * 2.237f << " mph at " << t << " s";
                ++failures;
            }
            // The centre of mass is tested, with 0.1 m of tolerance. onGround comes first so that
            // the height is compared only where there is ground to compare with.
            if (onGround(com) && com.y < ground.GroundHeightAt(com) - 0.1f) {
                ADD_FAILURE() << "car " << k << " below the ground at " << t << " s: centre of mass " << com.y
                              << ", ground " << ground.GroundHeightAt(com);
                ++failures;
            }
            Vector3 o = ground.terrain->GetPosition();
            if (p.x > o.x && p.x < o.x + options.terrainSize && p.z > o.z && p.z < o.z + options.terrainSize)
                ++onTerrain;
            if (std::fabs(p.x - options.rampCenter.x) < options.rampWidth / 2 &&
                std::fabs(p.z - options.rampCenter.z) < options.rampLength / 2)
                ++onRamp;
            if (!car->FL_WheelCollider->isGrounded() && !car->RR_WheelCollider->isGrounded()) ++airborne;
            // An up.y below 0.3 means a tilt of more than about 72 degrees. The time adds up only
            // while the car is also slower than 2 m/s, and one frame outside these conditions
            // resets it, so a car still rolling over is left alone.
            upsideDown[k] = car->transform()->up().y < 0.3f && v.magnitude() < 2 ? upsideDown[k] + kStep : 0;
            if (!onGround(p) || upsideDown[k] > 3) {
                // Both velocities are cleared along with the pose; otherwise the car would carry
                // its old motion into the respawn. It is set down 0.3 m above its first spawn
                // height, at y = 0.4.
                body->SetVelocity(Vector3::zero);
                body->SetAngularVelocity(Vector3::zero);
                body->SetRotation(Quaternion::identity);
                body->SetPosition(spawns[k] + Vector3(0, 0.3f, 0));
                Vector3 o = ground.terrain->GetPosition();
                if (p.x > o.x && p.x < o.x + options.terrainSize && p.z > o.z &&
                    p.z < o.z + options.terrainSize)
                    ++onTerrain;
                if (std::fabs(p.x - options.rampCenter.x) < options.rampWidth / 2 &&
                    std::fabs(p.z - options.rampCenter.z) < options.rampLength / 2)
                    ++onRamp;
                if (!car->FL_WheelCollider->isGrounded() && !car->RR_WheelCollider->isGrounded()) ++airborne;
                upsideDown[k] = 0;
                ++respawns;
            }
        }
    }
    std::printf(
        "[figures] %.0f simulated minutes, 2 cars: fastest %.1f mph, %d respawns, %.0f s on the terrain, "
        "%.0f s on the ramp, %.0f s with two wheels in the air\n",
        kMinutes, fastest * 2.237f, respawns, onTerrain * kStep, onRamp * kStep, airborne * kStep);
    // Otherwise the run would prove nothing about the interesting ground.
    EXPECT_GT(fastest * 2.237f, 60);
    // Counts from both cars go into one total, and each stands for 0.02 s, so this needs more than
    // 500 of them.
    EXPECT_GT(onTerrain * kStep, 10);
    EXPECT_GT(onRamp * kStep, 1);
}

}  // namespace
}  // namespace nl
