// The wheel: its tyre model by hand (curve, slips, spin, suspension), then a four-wheeled box on the
// Bullet world: settling, parking on a slope, driving, braking, steering, frame-rate independence, and
// random abuse without NaN.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

using namespace wheel_model;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- the friction curve ----

TEST(WheelFrictionCurveTest, DefaultForwardCurvePassesThroughItsPoints) {
    // The rise t (2 - t) is level at t = 1, and a smoothstep is level at both ends, so the pieces
    // meet at the peak and at the asymptote without a kink.
    const WheelFrictionCurve c = WheelFrictionCurve::Forward();  // (0.4, 1) -> (0.8, 0.5)
    struct Case {
        float slip, value;
    };
    const Case cases[] = {
        {0, 0},         {0.2f, 0.75f},  // half way up: t (2 - t) at t = 0.5
        {0.4f, 1},      {0.6f, 0.75f},  // half way down the smoothstep
        {0.8f, 0.5f},   {3, 0.5f},      // flat past the asymptote
        {-0.4f, 1},     {-3, 0.5f},     // the curve is of |slip|
    };
    for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.slip), k.value, 1e-5f) << "slip " << k.slip;
}

// Walks each curve in steps of 0.001 up to a slip of 1.5. The forward curve is steepest at the
// start, 2 / 0.4 = 5 per unit of slip, which is 0.005 per step and within the allowed jump of
// 0.01.
TEST(WheelFrictionCurveTest, RisesToThePeakThenFallsToTheAsymptoteWithoutJumps) {
    for (const WheelFrictionCurve& c : {WheelFrictionCurve::Forward(), WheelFrictionCurve::Sideways()}) {
        float last = c.Evaluate(0);
        for (int i = 1; i < 1500; ++i) {
            const float s = i * 0.001f, v = c.Evaluate(s);
            EXPECT_LE(std::fabs(v - last), 0.01f) << "jump at " << s;
            if (s <= c.extremumSlip) EXPECT_GE(v, last) << "falls before the peak at " << s;
            else EXPECT_LE(v, last + 1e-5f) << "rises after the peak at " << s;
            // The peak is an upper bound everywhere; the friction ellipse needs that to treat it
            // as the limit.
            EXPECT_LE(v, c.extremumValue + 1e-6f);
            last = v;
        }
    }
}

// The implicit spin step trusts this slope; a wrong one would make the wheel ring.
TEST(WheelFrictionCurveTest, SlopeMatchesTheCurve) {
    // Compares with a central difference over 0.002 of slip. A sample placed across a joint of the
    // curve would average two pieces, so keep new samples clear of the joints.
    const WheelFrictionCurve c = WheelFrictionCurve::Sideways();
    for (float s : {0.01f, 0.1f, 0.19f, 0.25f, 0.35f, 0.45f, 0.7f}) {
        const float h = 1e-3f;
        const float numeric = (c.Evaluate(s + h) - c.Evaluate(s - h)) / (2 * h);
        EXPECT_NEAR(CurveSlope(c, s), numeric, 0.02f) << "slip " << s;
    }
}

// Force is curve value * stiffness * load with the sign of the slip: at the peak 1 * 3000 N, far
// past it 0.5 * 3000 = 1500 N, and at half stiffness 1500 N again at the peak.
TEST(WheelFrictionCurveTest, ForceScalesWithStiffnessAndLoadAndFollowsTheSlipSign) {
    WheelFrictionCurve c = WheelFrictionCurve::Forward();
    EXPECT_NEAR(CurveForce(c, 0.4f, 3000), 3000, 1e-2f);
    EXPECT_NEAR(CurveForce(c, -0.4f, 3000), -3000, 1e-2f);
    EXPECT_NEAR(CurveForce(c, 2, 3000), 1500, 1e-2f);
    c.stiffness = 0.5f;
    EXPECT_NEAR(CurveForce(c, 0.4f, 3000), 1500, 1e-2f);
    c.stiffness = 0;
    EXPECT_EQ(CurveForce(c, 0.4f, 3000), 0);
    EXPECT_EQ(CurveForce(WheelFrictionCurve::Forward(), 0.4f, -100), 0) << "a negative load pulls nothing";
}

TEST(WheelFrictionCurveTest, BrokenCurvesAndInputsStayFinite) {
    // The order is extremum slip and value, asymptote slip and value, then stiffness. The first
    // row has a rise of zero width, where a plain slip / extremumSlip would divide by zero.
    const WheelFrictionCurve broken[] = {
        {0, 1, 0, 0.5f, 1},          // no rise at all
        {0.5f, 1, 0.2f, 0.5f, 1},    // asymptote before the extremum
        {kNaN, kNaN, kNaN, kNaN, 1}, // garbage from a template
        {-1, -1, -2, -3, -1},
    };
    // Only finiteness is asked for; what value a broken curve gives is left open.
    for (const WheelFrictionCurve& c : broken)
        for (float s : {0.0f, 0.1f, 0.3f, 0.6f, 5.0f, kNaN, kInf, -kInf}) {
            EXPECT_TRUE(std::isfinite(c.Evaluate(s))) << "slip " << s;
            EXPECT_TRUE(std::isfinite(CurveSlope(c, s))) << "slip " << s;
            EXPECT_TRUE(std::isfinite(CurveForce(c, s, 1000))) << "slip " << s;
        }
}

// ---- slips ----

TEST(WheelSlipTest, HandBuiltCases) {
    struct Case {
        const char* what;
        float surface, vf, vs, forward, sideways;
    };
    // The rows fit forward = (surface - vf) / max(|vf|, 1) and sideways = vs / max(|vf|, 1). For
    // example (14 - 10) / 10 = 0.4, and from rest (5 - 0) / 1 = 5. The floor of 1 m/s keeps the
    // slip finite when the car stands still, and |vf| keeps the sign right when it rolls
    // backwards.
    const Case cases[] = {
        {"free rolling", 20, 20, 0, 0, 0},
        {"locked at speed", 0, 20, 0, -1, 0},
        {"half the road speed", 10, 20, 0, -0.5f, 0},
        {"40 % wheelspin", 14, 10, 0, 0.4f, 0},
        {"spinning from rest uses the floor", 5, 0, 0, 5, 0},
        {"free rolling backwards", -10, -10, 0, 0, 0},
        {"slower than the road backwards", -5, -10, 0, 0.5f, 0},
        {"11 degrees of slip angle", 10, 10, 2, 0, 0.2f},
        {"sliding right at a standstill", 0, 0, 0.5f, 0, 0.5f},
        {"sliding left at a crawl", 0, 0.3f, -0.5f, -0.3f, -0.5f},
    };
    for (const Case& k : cases) {
        const Slip s = ComputeSlip(k.surface, k.vf, k.vs);
        EXPECT_NEAR(s.forward, k.forward, 1e-5f) << k.what;
        EXPECT_NEAR(s.sideways, k.sideways, 1e-5f) << k.what;
    }
    const Slip bad = ComputeSlip(kNaN, kInf, kNaN);
    EXPECT_TRUE(std::isfinite(bad.forward) && std::isfinite(bad.sideways));
}

TEST(WheelSlipTest, FrictionEllipseKeepsTheTotalWithinThePeaks) {
    // Measured against the peaks this is (0.3, 0.4), length 0.5: within the limit, so the forces
    // come back unchanged.
    const Vector2 inside = FrictionEllipse(300, 400, 1000, 1000);
    EXPECT_FLOAT_EQ(inside.x, 300);
    EXPECT_FLOAT_EQ(inside.y, 400);
    // Against the peaks this is (3, -2), length √13 = 3.61. Both parts are divided by that same
    // length, giving about 832 and -1109 N, which is why the direction stays the same.
    const Vector2 outside = FrictionEllipse(3000, -4000, 1000, 2000);
    const float nf = outside.x / 1000, ns = outside.y / 2000;
    EXPECT_NEAR(nf * nf + ns * ns, 1, 1e-4f);
    EXPECT_NEAR(outside.x / outside.y, 3000.0f / -4000.0f, 1e-4f) << "direction kept";
    // With no grip at all the answer is zero and not 0 / 0.
    const Vector2 none = FrictionEllipse(100, 100, 0, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

// ---- wheel spin ----

constexpr float kInertia = 0.5f * 20 * 0.5f * 0.5f;  // the default wheel: 2.5 kg m²

// Rounds the number of steps because a float quotient such as 0.1 / 0.002 can come out just under
// 50, and cutting it off would lose a step.
float Spin(float omega, float seconds, float h, const SpinTorques& t) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / h)); i < n; ++i) omega = StepSpin(omega, h, t);
    return omega;
}

// The final spin is 100 / 5 = 20 rad/s and the time constant 2.5 / 5 = 0.5 s, so the four times
// cover the early rise, the bend and the settled state.
TEST(WheelSpinTest, MotorAgainstDampingReachesTheAnalyticSpin) {
    SpinTorques t;
    t.inertia = kInertia;
    t.motor = 100;
    t.damping = 5;
    for (float seconds : {0.1f, 0.5f, 2.0f, 10.0f}) {
        // I dw/dt = T - c w  =>  w(t) = T/c (1 - exp(-c t / I))
        const float expected = t.motor / t.damping * (1 - std::exp(-t.damping * seconds / kInertia));
        EXPECT_NEAR(Spin(0, seconds, 0.002f, t), expected, 0.01f * expected) << seconds << " s";
    }
    t.damping = 0;
    // With nothing to resist it the wheel gains 100 / 2.5 = 40 rad/s in a second. It also shows
    // that zero damping is a valid input.
    EXPECT_NEAR(Spin(0, 1, 0.002f, t), 100 / kInertia, 0.01f) << "undamped: T t / I";
}

TEST(WheelSpinTest, DampingAloneDecaysExponentially) {
    SpinTorques t;
    t.inertia = kInertia;
    t.damping = 1;
    // After 2 s, 100 * exp(-0.8) is about 44.9 rad/s.
    EXPECT_NEAR(Spin(100, 2, 0.002f, t), 100 * std::exp(-2 / kInertia), 0.5f);
}

// A brake takes off a fixed amount per step: 200 / 2.5 * 0.002 = 0.16 rad/s. From 50 rad/s the
// wheel stops after 0.625 s, and the last step has to end at zero instead of crossing it.
TEST(WheelSpinTest, BrakeStopsTheWheelOnTimeAndNeverReversesIt) {
    for (float start : {50.0f, -50.0f}) {
        SpinTorques t;
        t.inertia = kInertia;
        t.brake = 200;
        float omega = start, stoppedAt = -1;
        for (int i = 1; i <= 1000; ++i) {
            omega = StepSpin(omega, 0.002f, t);
            // The product is negative only if the spin has changed sign against the start, so one
            // check serves both directions.
            ASSERT_GE(omega * start, 0) << "reversed at step " << i;
            if (omega == 0 && stoppedAt < 0) stoppedAt = i * 0.002f;
        }
        // Compared exactly: the loop runs on for more than a second after the stop, and the brake
        // must hold true zero without trembling around it.
        EXPECT_EQ(omega, 0);
        EXPECT_NEAR(stoppedAt, 50 * kInertia / 200, 0.004f) << "|w| I / brake";
    }
}

// The brake resists with no more than the torque it meets. Against 200 N m it holds the wheel at
// exactly zero, and against 500 N m the remaining 200 give 80 rad/s after a second.
TEST(WheelSpinTest, BrakeHoldsAgainstASmallerMotorAndYieldsToALargerOne) {
    SpinTorques t;
    t.inertia = kInertia;
    t.brake = 300;
    t.motor = 200;
    EXPECT_EQ(Spin(0, 1, 0.002f, t), 0);
    t.motor = 500;
    EXPECT_NEAR(Spin(0, 1, 0.002f, t), (500 - 300) / kInertia, 0.1f);
}

// A tyre on the road resists slip with a torque of k (w - w_road). With k this large an explicit step
// overshoots and rings; ours must settle on the road speed from one side.
TEST(WheelSpinTest, StiffGroundCouplingConvergesWithoutRinging) {
    const float k = 5000, roadOmega = 40, h = 0.002f;
    ASSERT_GT(k * h / kInertia, 2) << "the case must be one an explicit step would blow up on";
    float omega = 0;
    for (int i = 0; i < 100; ++i) {
        SpinTorques t;
        t.inertia = kInertia;
        // Positive torque slows the wheel. It is worked out anew from the current spin in each
        // step, and groundStiffness is its slope against the spin, which StepSpin needs to look
        // ahead.
        t.groundTorque = k * (omega - roadOmega);
        t.groundStiffness = k;
        omega = StepSpin(omega, h, t);
        // Ending up at the right speed is not enough: a spin above the road's at any step would be
        // the ringing this test is for.
        ASSERT_LE(omega, roadOmega + 1e-3f) << "overshot at step " << i;
    }
    EXPECT_NEAR(omega, roadOmega, 1e-3f);
}

TEST(WheelSpinTest, GarbageTorquesGiveAFiniteSpin) {
    SpinTorques t;
    t.inertia = kNaN;
    t.motor = kNaN;
    t.brake = kInf;
    t.damping = -kInf;
    t.groundTorque = kInf;
    t.groundStiffness = kNaN;
    // The spin itself may be broken too, so that one bad step cannot spoil all the later ones.
    for (float omega : {0.0f, 10.0f, kNaN, kInf}) EXPECT_TRUE(std::isfinite(StepSpin(omega, 0.002f, t)));
    EXPECT_TRUE(std::isfinite(StepSpin(10, kNaN, SpinTorques{})));
}

// ---- suspension ----

TEST(WheelSuspensionTest, SpringIsPreloadedByTheWeightAndNeverPulls) {
    const JointSpring s;  // 35000 N/m, 4500 N s/m, target 0.5
    // 2943 N is a quarter of 1200 kg times 9.81, the share of one wheel of the car below.
    const float travel = 0.3f, weight = 2943;
    struct Case {
        const char* what;
        float compression, speed, force;
    };
    // The spring rests at (1 - 0.5) * 0.3 = 0.15 m of compression, where it carries just the
    // weight. Fully extended the sum would be 2943 - 35000 * 0.15 = -2307 N, and rebounding at 2
    // m/s it would be 2943 - 9000 N. Both are cut to zero, since a wheel cannot pull the road.
    const Case cases[] = {
        {"rest point holds the weight", 0.15f, 0, weight},
        {"deeper pushes harder", 0.25f, 0, weight + 35000 * 0.1f},
        {"compressing adds the damper", 0.15f, 0.2f, weight + 4500 * 0.2f},
        {"fully extended pulls nothing", 0, 0, 0},
        {"rebounding fast pulls nothing", 0.15f, -2, 0},
        {"past the travel counts as full travel", 0.5f, 0, weight + 35000 * 0.15f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(SuspensionForce(s, travel, k.compression, k.speed, weight), k.force, 1e-2f) << k.what;

    JointSpring extended = s;
    extended.targetPosition = 1;  // rests fully extended
    // With target 1 the rest point is at zero compression, so the weight is carried there.
    EXPECT_NEAR(SuspensionForce(extended, travel, 0, 0, weight), weight, 1e-2f);
    JointSpring broken{kNaN, kInf, kNaN};
    EXPECT_TRUE(std::isfinite(SuspensionForce(broken, kNaN, kInf, kNaN, kNaN)));
    EXPECT_GE(SuspensionForce(broken, travel, 0.1f, -kInf, weight), 0);
}

// ---- on a body ----

// A 1200 kg box on four default wheels, 2.6 m wheelbase, 1.6 m track, on a large static ground box whose
// top face passes through the origin (tilted by `slopeDegrees` about x, rising forward).
class WheelCarTest : public ::testing::Test {
protected:
    static constexpr float kMass = 1200;
    static constexpr int kTiles = 2;  // 200 m of ground
    // At rest each wheel is compressed (1 - target) * travel: the mount stands travel + radius - that.
    static constexpr float kRestMountHeight = 0.3f + 0.5f - 0.15f;

    // Owns the world and everything in it. The pointers below lead into it and go stale at the
    // next Build, which sets them again.
    std::unique_ptr<Engine> engine;
    GameObject* car = nullptr;
    BoxCollider* groundBox = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};  // FL, FR, RL, RR
    // Turns the slope's frame into the world's; OnSlope uses its inverse to go back.
    Quaternion slope;

    // A fresh world each time, so one test may compare runs.
    void Build(float slopeDegrees = 0, float dropHeight = 0.5f) {
        // The old engine is destroyed before the new one is made, so two never exist at once.
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{1, {}, nullptr});
        engine->SetPhysics(CreateBulletWorld(*engine));
        // A positive angle about x turns forward downwards, so the sign is changed to make the
        // road rise ahead.
        slope = Quaternion::Euler(-slopeDegrees, 0, 0);

        // Tiles of 40 m: Bullet's ray against one huge box is centimetres off, which would shake the springs.
        for (int i = -kTiles; i <= kTiles; ++i)
            for (int j = -kTiles; j <= kTiles; ++j) {
                GameObject* ground = engine->CreateGameObject("Ground");
                // Kept inactive until its size and pose are set, so that it enters the world
                // complete.
                ground->SetActive(false);
                auto* box = ground->AddComponent<BoxCollider>();
                box->size = Vector3(40, 2, 40);
                // The offset is turned with the slope. Each tile's centre is 1 m below the face,
                // half its thickness, so all the tops lie in one plane through the origin.
                ground->transform()->SetPositionAndRotation(slope * Vector3(40.0f * i, -1, 40.0f * j), slope);
                ground->SetActive(true);
                // The middle tile reaches 20 m each way and so lies under all four wheels at the
                // start. GroundHitAndPoseDescribeTheRestingWheel expects to hit this one.
                if (i == 0 && j == 0) groundBox = box;
            }

        car = engine->CreateGameObject("Car");
        car->SetActive(false);
        body = car->AddComponent<Rigidbody>();
        body->mass = kMass;
        // A resting car must go on being simulated, or sleep could hide the creep that the
        // settling test looks for.
        body->sleepingAllowed = false;
        auto* hull = car->AddComponent<BoxCollider>();
        // The hull's underside is 0.25 m above the mounts, about 0.9 m above the road at rest, so
        // it is the wheels that carry the car.
        hull->center = Vector3(0, 0.5f, 0);
        hull->size = Vector3(1.8f, 0.5f, 4);
        // The two front mounts come first: Set steers and drives wheels by index and relies on
        // this order.
        const Vector3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = engine->CreateGameObject("Wheel" + std::to_string(i));
            w->transform()->SetParent(car->transform(), false);
            w->transform()->SetLocalPosition(mounts[i]);
            wheels[i] = w->AddComponent<WheelCollider>();
        }
        // A drop height of 0 starts the car just where the springs balance its weight, for tests
        // that want no bounce.
        car->transform()->SetPositionAndRotation(slope * Vector3(0, kRestMountHeight + dropHeight, 0), slope);
        car->SetActive(true);
    }

    // Frames of `frame` seconds until `seconds` of physics have run, checking every step's state.
    void Run(float seconds, float frame = 0.02f) {
        // The small allowance keeps rounding in the summed time from adding one more step.
        const double end = engine->time().fixedTime + seconds - 1e-4;
        while (engine->time().fixedTime < end) {
            engine->RunFrame(frame);
            // A failed ASSERT leaves only this function. A caller with a long loop has to ask
            // HasFatalFailure to stop as well.
            ASSERT_TRUE(Sane()) << "at " << engine->time().fixedTime << " s";
        }
    }

    // Wheel spin and wheel pose are checked too, because a bad number may show there before it
    // reaches the body.
    bool Sane() const {
        const Vector3 p = body->position(), v = body->velocity(), w = body->angularVelocity();
        for (float f : {p.x, p.y, p.z, v.x, v.y, v.z, w.x, w.y, w.z})
            if (!std::isfinite(f)) return false;
        for (WheelCollider* wc : wheels) {
            Vector3 pos;
            Quaternion rot;
            wc->GetWorldPose(pos, rot);
            for (float f : {wc->rpm(), pos.x, pos.y, pos.z, rot.x, rot.y, rot.z, rot.w})
                if (!std::isfinite(f)) return false;
        }
        return true;
    }

    // The settings stay on the wheels until the next call, through as many Runs as follow. The
    // brake works on all four, the steering on the front pair only.
    void Set(float motorFront, float motorRear, float brake, float steer) {
        for (int i = 0; i < 4; ++i) {
            wheels[i]->motorTorque = i < 2 ? motorFront : motorRear;
            wheels[i]->brakeTorque = brake;
            wheels[i]->steerAngle = i < 2 ? steer : 0;
        }
    }

    // Position in the slope's frame: y is the height above the ground face.
    Vector3 OnSlope(const Vector3& world) const { return Quaternion::Inverse(slope) * world; }
    // In degrees, measured in the plane of the slope. Turning towards +x is positive, the same
    // sign as a steer angle to the right.
    float Heading() const { return Vector3::SignedAngle(slope * Vector3::forward, car->transform()->forward(), slope * Vector3::up); }
};

struct SettleCase {
    const char* name;
    float slopeDegrees;
    float brake;
    bool holds;  // false: free wheels roll down the slope
};

class WheelSettleTest : public WheelCarTest, public ::testing::WithParamInterface<SettleCase> {};

// Two seconds for the drop to settle, then 20 more in which the car may move less than 1 cm.
// Friction that works only on slip speed tends to let a parked car creep, which a short run would
// not show.
TEST_P(WheelSettleTest, DroppedCarSettlesAtTheSpringRestHeightAndStays) {
    const SettleCase& c = GetParam();
    Build(c.slopeDegrees);
    Set(0, 0, c.brake, 0);
    Run(2);
    // The pull along a 5 degree slope is 9.81 * sin 5° = 0.86 m/s², enough for several metres in
    // five seconds, so 0.5 m is a low bar. Forward is uphill, hence the negative z.
    if (!c.holds) {
        Run(3);
        EXPECT_LT(OnSlope(body->position()).z, -0.5f) << "unbraked wheels must roll down the slope";
        return;
    }
    EXPECT_LT(body->velocity().magnitude(), 0.05f);
    EXPECT_NEAR(OnSlope(body->position()).y, kRestMountHeight, 0.01f);
    for (WheelCollider* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        // Compression is reported as a share of the travel: 0.15 m of 0.3 m is 0.5.
        EXPECT_NEAR(w->suspensionCompression(), 0.5f, 0.05f);
    }
    const Vector3 settled = body->position();
    Run(20);
    EXPECT_LT(Vector3::Distance(body->position(), settled), 0.01f) << "crept";
    EXPECT_LT(body->velocity().magnitude(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Ground, WheelSettleTest,
                         ::testing::Values(SettleCase{"Flat", 0, 0, true}, SettleCase{"FlatBraked", 0, 1000, true},
                                           SettleCase{"SlopeBraked", 5, 1000, true},
                                           SettleCase{"SlopeFree", 5, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelCarTest, GroundHitAndPoseDescribeTheRestingWheel) {
    Build(0, 0);
    Run(2);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_TRUE(ApproxEqual(hit.normal, Vector3::up, 1e-3f));
    EXPECT_TRUE(ApproxEqual(hit.forwardDir, Vector3::forward, 1e-3f));
    EXPECT_TRUE(ApproxEqual(hit.sidewaysDir, Vector3::right, 1e-3f));
    // 300 kg * 9.81 = 2943 N, with about 1 % allowed for what is left of the settling.
    EXPECT_NEAR(hit.force, kMass / 4 * 9.81f, 30);
    EXPECT_EQ(hit.collider, groundBox);
    Vector3 centre;
    Quaternion rotation;
    wheels[0]->GetWorldPose(centre, rotation);
    EXPECT_NEAR(centre.y, 0.5f, 0.01f) << "the wheel's centre one radius above the road";

    // Lifted clear of the ground: no hit, fully extended.
    body->SetPosition(Vector3(0, 5, 0));
    // Any speed left from before is cleared, so the single frame below cannot move the car
    // noticeably.
    body->SetVelocity(Vector3::zero);
    engine->RunFrame(0.02f);
    EXPECT_FALSE(wheels[0]->isGrounded());
    EXPECT_FALSE(wheels[0]->GetGroundHit(hit));
    // The struct still holds the earlier hit, so a failed query has to clear it and not leave the
    // old values behind.
    EXPECT_EQ(hit.normal, Vector3::zero);
    EXPECT_EQ(hit.force, 0);
    wheels[0]->GetWorldPose(centre, rotation);
    // The mounts are level with the body's origin, so a hanging wheel is one full travel, 0.3 m,
    // below it.
    EXPECT_NEAR(body->position().y - centre.y, 0.3f, 0.02f);
}

TEST_F(WheelCarTest, MotorTorqueDrivesStraightAndTheWheelsRollWithTheRoad) {
    Build(0, 0);
    Run(1);
    Set(0, 300, 0, 0);
    Run(3);
    // 2 x 300 N m / 0.5 m = 1200 N on 1200 kg plus the four wheels' 10 kg of rolling inertia each.
    const float expected = 1200.0f / (kMass + 40) * 3;
    EXPECT_NEAR(body->velocity().z, expected, 0.1f * expected);
    EXPECT_NEAR(body->position().x, 0, 0.05f);
    EXPECT_NEAR(Heading(), 0, 1);
    // Speed / radius gives rad/s, and 60 / 2π turns that into rpm: 2.9 m/s is about 55 rpm.
    const float rollingRpm = body->velocity().z / 0.5f * 60 / 6.2831853f;
    EXPECT_NEAR(wheels[0]->rpm(), rollingRpm, 0.05f * rollingRpm) << "a free front wheel rolls with the road";
    WheelHit hit;
    ASSERT_TRUE(wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0) << "a driven wheel turns faster than the road";
    EXPECT_LT(hit.forwardSlip, 0.4f) << "300 N m is well within grip";
}

TEST_F(WheelCarTest, BrakeTorqueStopsTheCarWithoutReversing) {
    Build(0, 0);
    Run(1);
    Set(0, 1000, 0, 0);  // drive up to 10 m/s so the wheels roll with the road
    // Ends at 10 m/s, or after 20 s at the latest so that a car that never moves fails below
    // instead of looping for ever.
    for (int i = 0; i < 1000 && body->velocity().z < 10; ++i) Run(0.02f);
    ASSERT_GE(body->velocity().z, 10);
    const float v0 = body->velocity().z, startZ = body->position().z;
    Set(0, 0, 500, 0);
    float time = 0;
    // The limit of 6 s is about twice the expected stop of 10 / 3.2 = 3.1 s, so brakes that do not
    // hold end the loop and fail the time check.
    while (body->velocity().magnitude() > 0.05f && time < 6) {
        Run(0.02f);
        time += 0.02f;
        ASSERT_GT(body->velocity().z, -0.05f) << "rolled back at " << time << " s";
    }
    // 4 x 500 N m / 0.5 m = 4000 N against 1200 kg and 40 kg of wheel inertia: 3.2 m/s². Within grip
    // even on the rear wheels, which the weight transfer (1.15 m high, 2.6 m wheelbase) unloads by 30 %.
    const float decel = 4000.0f / (kMass + 40);
    EXPECT_NEAR(time, v0 / decel, 0.3f);
    EXPECT_NEAR(body->position().z - startZ, v0 * v0 / (2 * decel), 1.5f);
    // Exactly zero, since the brake clamps the spin and does not merely bring it close.
    for (WheelCollider* w : wheels) EXPECT_EQ(w->rpm(), 0) << "held by the brake";
    const Vector3 stopped = body->position();
    Run(3);
    EXPECT_LT(body->velocity().magnitude(), 0.01f);
    EXPECT_LT(Vector3::Distance(body->position(), stopped), 0.1f) << "only the pitch settling back";
}

TEST_F(WheelCarTest, SteerAngleTurnsTheCarTheRightWay) {
    for (float steer : {20.0f, -20.0f}) {
        Build(0, 0);
        Run(1);
        body->SetVelocity(Vector3(0, 0, 5));
        Set(0, 100, 0, steer);
        Run(2);
        // Kinematically a 2.6 m wheelbase at 20 degrees turns on 7.1 m, about 80 degrees in 2 s at 5 m/s.
        EXPECT_GT(Heading() * steer, 40 * 20) << "steer " << steer;
        // Heading and steer share a sign when the car turns the right way, so the product is
        // positive for both directions. Divided by the 20 degrees of steer, the limits are a
        // heading of 40 and 120 degrees.
        EXPECT_LT(Heading() * steer, 120 * 20) << "steer " << steer;
        EXPECT_GT(body->position().x * steer, 0) << "steer " << steer;
    }
}

TEST_F(WheelCarTest, SameResultAtEveryFrameRate) {
    Vector3 results[2];
    // Three seconds are 180 frames or 90. Physics advances in fixed steps whatever the frame
    // length, so both runs must end in the same place. Drive and steering together make even a
    // small difference add up along the curve.
    const float frames[2] = {1.0f / 60, 1.0f / 30};
    for (int i = 0; i < 2; ++i) {
        Build(0, 0.3f);
        Set(0, 400, 0, 10);
        Run(3, frames[i]);
        results[i] = body->position();
    }
    EXPECT_TRUE(ApproxEqual(results[0], results[1], 1e-3f))
        << results[0].x << "," << results[0].z << " vs " << results[1].x << "," << results[1].z;
}

// 120 rounds of half a second each, with new settings every round.
TEST_F(WheelCarTest, RandomAbuseForAMinuteNeverProducesNaN) {
    Build(0, 1);
    for (int second = 0; second < 120; ++second) {
        // One draw picks the bad input: below 0.05 the motor, above 0.95 the brake, from 0.5 to
        // 0.52 the steering. The ranges do not overlap, so a round has one bad value at most and
        // the other two stay in their normal range.
        const float pick = Random::Range(0.0f, 1.0f);
        const float motor = pick < 0.05f ? kNaN : Random::Range(-2000.0f, 2000.0f);
        const float brake = pick > 0.95f ? kInf : (Random::Range(0.0f, 1.0f) < 0.3f ? Random::Range(0.0f, 3000.0f) : 0);
        const float steer = pick > 0.5f && pick < 0.52f ? kNaN : Random::Range(-40.0f, 40.0f);
        Set(motor, motor, brake, steer);
        Run(0.5f);
        // Keep it on the ground we built: a teleport back is part of the abuse.
        if (std::fabs(body->position().x) > 80 || std::fabs(body->position().z) > 80)
            body->SetPosition(Vector3(0, body->position().y, 0));
        // Stops the loop after a failed check inside Run, which would otherwise repeat in every
        // later round.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(body->position().y, 0) << "fell through at " << second * 0.5f << " s";
    }
}

}  // namespace
}  // namespace nl
