// The handling lab: drives each shipped car over flat ground with scripted inputs and prints what its
// handling is made of, so a change to the tyres or the driving aids can be judged at a glance.
//
//   steady circles   speed (held by a throttle controller) x steering x surface -> radius of a circle
//                    fitted through the path, lateral g, mean front/rear tyre slip angles, speed held?
//   step steer       from a straight at 60 mph, steer 0.5 at once: time to 90 % of the steady yaw rate
//   handbrake turn   from 60 mph, handbrake and full lock for 1 s: peak body slip, heading change,
//                    speed lost, spun (body slip past 120 degrees)?
//   held drift       from 60 mph a handbrake kick, then counter-steer in proportion to the body slip
//                    with throttle: the longest stretch above 15 degrees of slip without a spin, and how
//                    long the car takes to straighten once the driver lets go; the best of a small grid
//                    of kick lengths, counter-steer gains and throttles is printed
//
// Every run has an engine and a ground of its own, physics stepped at 20 ms. A car that leaves the
// ground, rolls over or goes non-finite ends its run and the fault is printed in the table.
//
//   nitrolap_handling_lab [--json] [--car CAR_N]...   (exit status 1 when a car cannot be measured)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/track_definition.h"
#include "control/player_control.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physic_material.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "vehicle/car_controller.h"
#include "vehicle/surface_manager.h"

namespace nl {
namespace {

using Json = nlohmann::json;

constexpr float kStep = 0.02f;     ///< s, one frame and one physics step
constexpr float kMph = 2.23694f;   ///< mph per m/s
constexpr float kG = 9.81f;        ///< m/s²
constexpr float kDeg = 57.29578f;  ///< degrees per radian
constexpr float kSpinSlip = 120;   ///< degrees of body slip that count as a spin
constexpr float kDriftSlip = 15;   ///< degrees of body slip that count as drifting

const char* const kCars[] = {"CAR_1", "CAR_2", "CAR_3", "CAR_4"};
const float kCircleSpeeds[] = {60, 100, 140};  ///< mph
const float kCircleSteers[] = {0.25f, 0.5f, 1.0f};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Heading about the world's up axis, radians, 0 along +z and growing towards +x (a right turn).
float Heading(const Vector3& forward) {
    return std::atan2(forward.x, forward.z);
}

float WrapPi(float a) {
    while (a > Mathf::PI) a -= 2 * Mathf::PI;
    while (a < -Mathf::PI) a += 2 * Mathf::PI;
    return a;
}

// What one step looked like.
struct Sample {
    float t = 0;
    Vector3 position;
    float mph = 0;
    float heading = 0;    ///< radians, unwrapped along the run
    float yawRate = 0;    ///< rad/s about the body's up axis, positive turning right
    float bodySlip = 0;   ///< degrees between the nose and the velocity, negative with the velocity left
    float frontSlip = 0;  ///< degrees, mean |slip angle| of the grounded front tyres
    float rearSlip = 0;   ///< degrees, mean |slip angle| of the grounded rear tyres
    int grounded = 0;     // wheels touching the ground
};

// One car on one surface in an engine of its own.
class Run {
  public:
    Run(const char* carName, const TrackSurface& surface) {
        engine_.SetPhysics(CreateBulletWorld(engine_));
        std::string error;
        PhysicMaterial* material = engine_.resources().Load<PhysicMaterial>(surface.physicMaterial, &error);
        if (!material) {
            fault_ = std::string("no ground: ") + error;
            return;
        }
        // The surface table the track builder writes, so the wheels read the surface as on a track.
        GameObject* root = engine_.CreateGameObject("Track");
        auto* surfaces = root->AddComponent<SurfaceManager>();
        for (const TrackSurface& s : TrackSurfaces()) {
            PhysicMaterial* m = engine_.resources().Load<PhysicMaterial>(s.physicMaterial);
            if (!m) continue;
            SurfaceManager::PhysicMaterialSurface entry;
            entry.surfaceName = s.name;
            entry.surfaceType = s.type;
            entry.physicMaterial.Set(m, s.physicMaterial);
            entry.allowSkidmark = true;
            entry.isPenaltySurface = s.isPenaltySurface;
            surfaces->physicMaterialSurface.push_back(entry);
        }
        // A two-triangle mesh 8 km across: a box this large gives unreliable ray hits in Bullet.
        GameObject* ground = engine_.CreateGameObject("Ground");
        ground->transform()->SetParent(root->transform(), false);
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        auto* mesh = ground->AddComponent<MeshCollider>();
        mesh->SetSharedMaterial(material);
        mesh->sharedMaterial.path = surface.physicMaterial;
        const float h = 4000;
        mesh->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, {0, 1, 2, 0, 2, 3});

        GameObject* original =
            engine_.resources().LoadTemplate(std::string("PlayerVehicles/") + carName, &error);
        if (!original) {
            fault_ = std::string("no car: ") + error;
            return;
        }
        // Starts at the -z end heading +z, so a straight run to speed stays on the ground.
        GameObject* object = engine_.Instantiate(original, Vector3(0, 0.05f, -3800), Quaternion::identity);
        car_ = object->GetComponent<Car_Controller>();
        if (!car_) {
            fault_ = "the template has no car controller";
            return;
        }
        car_->controllable = true;
        if (auto* player = object->GetComponent<PlayerControl>()) player->SetEnabled(false);
        for (int i = 0; i < 50; ++i) Step();  // settled on its springs
        samples_.clear();
    }

    bool ok() const { return fault_.empty(); }
    const std::string& fault() const { return fault_; }
    Car_Controller* car() const { return car_; }
    const std::vector<Sample>& samples() const { return samples_; }
    float time() const { return time_; }
    const Sample& last() const { return last_; }

    // One frame with the inputs as the caller left them. False once the run has a fault.
    bool Step() {
        if (!ok()) return false;
        engine_.RunFrame(kStep);
        time_ += kStep;
        Measure();
        return ok();
    }

    void Inputs(float motor, float brake, float steer, float handbrake) {
        car_->motorInput = std::clamp(motor, 0.0f, 1.0f);
        car_->brakeInput = std::clamp(brake, 0.0f, 1.0f);
        car_->steerInput = std::clamp(steer, -1.0f, 1.0f);
        car_->handbrakeInput = std::clamp(handbrake, 0.0f, 1.0f);
    }

    // Throttle (and brake) that hold `mph`; the steering is the caller's.
    void HoldSpeed(float mph, float steer) {
        const float error = mph - last_.mph;
        const float motor = 0.4f + 0.2f * error;
        const float brake = error < -4 ? 0.1f * (-error - 4) : 0.0f;
        Inputs(motor, brake, steer, 0);
    }

    // Straight to `mph`; false if the car cannot reach it within `limit` seconds (or faults).
    bool ReachSpeed(float mph, float limit = 60) {
        for (float t = 0; t < limit; t += kStep) {
            if (last_.mph >= mph - 0.5f) return true;
            HoldSpeed(mph, 0);
            if (!Step()) return false;
        }
        return last_.mph >= mph - 3;
    }

    void Record(bool on) {
        recording_ = on;
        if (on) samples_.clear();
    }

  private:
    void Measure() {
        Rigidbody* body = car_->GetComponent<Rigidbody>();
        Transform* t = car_->transform();
        Sample s;
        s.t = time_;
        s.position = body->position();
        const Vector3 v = body->velocity();
        const Vector3 w = body->angularVelocity();
        if (!Finite(s.position) || !Finite(v) || !Finite(w)) {
            fault_ = "NaN";
            return;
        }
        const Vector3 forward = t->forward(), right = t->right(), up = t->up();
        s.mph = v.magnitude() * kMph;
        const float h = Heading(forward);
        s.heading = haveHeading_ ? last_.heading + WrapPi(h - lastRawHeading_) : h;
        lastRawHeading_ = h;
        haveHeading_ = true;
        s.yawRate = Vector3::Dot(w, up);
        const float vf = Vector3::Dot(v, forward), vr = Vector3::Dot(v, right);
        s.bodySlip = v.magnitude() > 2 ? std::atan2(vr, std::fabs(vf)) * kDeg : 0;
        float front = 0, rear = 0;
        int nFront = 0, nRear = 0;
        for (size_t i = 0; i < car_->wheelcolliderList.size() && i < 4; ++i) {
            WheelCollider* wheel = car_->wheelcolliderList[i].get();
            WheelHit hit;
            if (!wheel || !wheel->GetGroundHit(hit)) continue;
            ++s.grounded;
            const Vector3 pv = body->GetPointVelocity(hit.point);
            const float along = Vector3::Dot(pv, hit.forwardDir), across = Vector3::Dot(pv, hit.sidewaysDir);
            const float alpha =
                pv.magnitude() > 2 ? std::fabs(std::atan2(across, std::fabs(along))) * kDeg : 0;
            (i < 2 ? front : rear) += alpha;
            ++(i < 2 ? nFront : nRear);
        }
        s.frontSlip = nFront ? front / static_cast<float>(nFront) : 0;
        s.rearSlip = nRear ? rear / static_cast<float>(nRear) : 0;

        if (Vector3::Dot(up, Vector3::up) < 0.5f) fault_ = "rolled over";
        airborne_ = s.grounded < 2 ? airborne_ + kStep : 0;
        if (airborne_ > 0.3f) fault_ = "left the ground";
        last_ = s;
        if (recording_) samples_.push_back(s);
    }

    Engine engine_{EngineConfig{}};
    Car_Controller* car_ = nullptr;
    std::string fault_;
    float time_ = 0;
    float airborne_ = 0;
    float lastRawHeading_ = 0;
    bool haveHeading_ = false;
    bool recording_ = true;
    Sample last_;
    std::vector<Sample> samples_;
};

// Least-squares circle through the path on the ground plane (x, z). Radius infinite for a straight line.
struct Circle {
    double radius = INFINITY;
    double rms = 0;  ///< m, how far the path strays from the circle
};

Circle FitCircle(const std::vector<Sample>& path) {
    Circle c;
    if (path.size() < 3) return c;
    double mx = 0, mz = 0;
    for (const Sample& s : path) mx += s.position.x, mz += s.position.z;
    mx /= static_cast<double>(path.size());
    mz /= static_cast<double>(path.size());
    // x² + z² + D x + E z + F = 0 in centred coordinates: normal equations of a 3 x 3 system.
    double a[3][4] = {};
    for (const Sample& s : path) {
        const double x = s.position.x - mx, z = s.position.z - mz, b = -(x * x + z * z);
        const double row[3] = {x, z, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
            a[i][3] += row[i] * b;
        }
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-9) return c;
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
        }
    }
    const double D = a[0][3] / a[0][0], E = a[1][3] / a[1][1], F = a[2][3] / a[2][2];
    const double cx = -D / 2, cz = -E / 2, r2 = cx * cx + cz * cz - F;
    if (!(r2 > 0) || !std::isfinite(r2) || r2 > 1e8) return c;
    c.radius = std::sqrt(r2);
    double sum = 0;
    for (const Sample& s : path) {
        const double d = std::hypot(s.position.x - mx - cx, s.position.z - mz - cz) - c.radius;
        sum += d * d;
    }
    c.rms = std::sqrt(sum / static_cast<double>(path.size()));
    return c;
}

template <class F>
float Mean(const std::vector<Sample>& samples, F field) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (const Sample& s : samples) sum += field(s);
    return static_cast<float>(sum / static_cast<double>(samples.size()));
}

// ---- the four manoeuvres ------------------------------------------------------------------------------

struct CircleResult {
    std::string surface;
    float mph = 0, steer = 0;
    std::string fault;
    float radius = INFINITY, rms = 0, lateralG = 0, frontSlip = 0, rearSlip = 0, bodySlip = 0, meanMph = 0;
    bool held = false;
};

// To speed, steering eased in over half a second, 4 s to settle, then 6 s of path.
CircleResult SteadyCircle(const char* carName, const TrackSurface& surface, float mph, float steer) {
    CircleResult r;
    r.surface = surface.name;
    r.mph = mph;
    r.steer = steer;
    Run run(carName, surface);
    if (run.ok()) run.ReachSpeed(mph);
    for (float t = 0; run.ok() && t < 4.5f; t += kStep) {
        run.HoldSpeed(mph, steer * std::min(1.0f, t / 0.5f));
        run.Step();
    }
    run.Record(true);
    for (float t = 0; run.ok() && t < 6; t += kStep) {
        run.HoldSpeed(mph, steer);
        run.Step();
    }
    r.fault = run.fault();
    const std::vector<Sample>& path = run.samples();
    if (path.size() < 10) return r;
    const Circle c = FitCircle(path);
    r.radius = static_cast<float>(c.radius);
    r.rms = static_cast<float>(c.rms);
    r.meanMph = Mean(path, [](const Sample& s) { return s.mph; });
    const float v = r.meanMph / kMph;
    r.lateralG = std::isfinite(r.radius) ? v * v / (r.radius * kG) : 0;
    r.frontSlip = Mean(path, [](const Sample& s) { return s.frontSlip; });
    r.rearSlip = Mean(path, [](const Sample& s) { return s.rearSlip; });
    r.bodySlip = Mean(path, [](const Sample& s) { return std::fabs(s.bodySlip); });
    r.held = r.fault.empty() && std::fabs(r.meanMph - mph) <= 3;
    return r;
}

struct StepResult {
    std::string fault;
    float steadyYawRate = 0;  ///< deg/s
    float peakYawRate = 0;    ///< deg/s
    float t90 = -1;           ///< s from the step, -1 if never reached
};

StepResult StepSteer(const char* carName) {
    StepResult r;
    Run run(carName, TrackSurfaces()[0]);
    if (run.ok()) run.ReachSpeed(60);
    for (float t = 0; run.ok() && t < 1; t += kStep) {  // a steady straight before the step
        run.HoldSpeed(60, 0);
        run.Step();
    }
    run.Record(true);
    for (float t = 0; run.ok() && t < 4; t += kStep) {
        run.HoldSpeed(60, 0.5f);
        run.Step();
    }
    r.fault = run.fault();
    const std::vector<Sample>& s = run.samples();
    if (s.size() < 100) return r;
    const std::vector<Sample> tail(s.end() - 50, s.end());
    const float steady = Mean(tail, [](const Sample& x) { return x.yawRate; });
    r.steadyYawRate = steady * kDeg;
    for (const Sample& x : s) r.peakYawRate = std::max(r.peakYawRate, std::fabs(x.yawRate) * kDeg);
    if (std::fabs(steady) < 1e-3f) return r;
    const float t0 = s.front().t - kStep;
    for (const Sample& x : s)
        if (x.yawRate / steady >= 0.9f) {
            r.t90 = x.t - t0;
            break;
        }
    return r;
}

struct HandbrakeResult {
    std::string fault;
    float peakSlip = 0;       ///< degrees of body slip, over the turn and 2 s after it
    float headingChange = 0;  ///< degrees over the 1 s turn
    float speedLost = 0;      ///< mph over the 1 s turn
    bool spun = false;
};

HandbrakeResult HandbrakeTurn(const char* carName) {
    HandbrakeResult r;
    Run run(carName, TrackSurfaces()[0]);
    if (run.ok()) run.ReachSpeed(60);
    for (float t = 0; run.ok() && t < 0.5f; t += kStep) {
        run.HoldSpeed(60, 0);
        run.Step();
    }
    const Sample start = run.last();
    for (float t = 0; run.ok() && t < 1; t += kStep) {
        run.Inputs(0, 0, 1, 1);
        run.Step();
        r.peakSlip = std::max(r.peakSlip, std::fabs(run.last().bodySlip));
    }
    const Sample end = run.last();
    r.headingChange = (end.heading - start.heading) * kDeg;
    r.speedLost = start.mph - end.mph;
    for (float t = 0; run.ok() && t < 2; t += kStep) {  // let go and watch it settle
        run.Inputs(0, 0, 0, 0);
        run.Step();
        r.peakSlip = std::max(r.peakSlip, std::fabs(run.last().bodySlip));
    }
    r.spun = r.peakSlip > kSpinSlip;
    r.fault = run.fault();
    return r;
}

struct DriftResult {
    std::string fault;
    float kick = 0, gain = 0, throttle = 0;  // the controller that did best
    float longest = 0;                       ///< s above 15 degrees of slip without a spin
    float peakSlip = 0;                      ///< degrees
    bool spun = false;
    float recovery = -1;  ///< s from letting go until straight (slip < 5 degrees, yaw < 6 deg/s); -1 never
};

// Handbrake and full lock for `kick` seconds, then the handbrake off, throttle on and steering against
// the slip (steer = gain x slip in radians) for 6 s; then hands off for 3 s.
DriftResult DriftOnce(const char* carName, float kick, float gain, float throttle) {
    DriftResult r;
    r.kick = kick;
    r.gain = gain;
    r.throttle = throttle;
    Run run(carName, TrackSurfaces()[0]);
    if (run.ok()) run.ReachSpeed(60);
    for (float t = 0; run.ok() && t < kick; t += kStep) {
        run.Inputs(0, 0, 1, 1);
        run.Step();
    }
    float stretch = 0;
    for (float t = 0; run.ok() && t < 6; t += kStep) {
        const float slip = run.last().bodySlip;
        run.Inputs(throttle, 0, gain * slip / kDeg, 0);
        run.Step();
        const float a = std::fabs(run.last().bodySlip);
        r.peakSlip = std::max(r.peakSlip, a);
        if (a > kSpinSlip) {
            r.spun = true;
            stretch = 0;
            break;
        }
        stretch = a > kDriftSlip ? stretch + kStep : 0;
        r.longest = std::max(r.longest, stretch);
    }
    if (r.spun) {
        // The stretch that ended in the spin does not count.
        r.longest = 0;
    }
    for (float t = 0; run.ok() && !r.spun && t < 3; t += kStep) {
        run.Inputs(0, 0, 0, 0);
        run.Step();
        const Sample& s = run.last();
        if (std::fabs(s.bodySlip) < 5 && std::fabs(s.yawRate) * kDeg < 6) {
            r.recovery = t + kStep;
            break;
        }
    }
    r.fault = run.fault();
    return r;
}

// The best of a few controllers: the one with the longest clean stretch (ties: the larger peak slip).
DriftResult HeldDrift(const char* carName) {
    DriftResult best;
    bool first = true;
    for (float kick : {0.3f, 0.6f})
        for (float gain : {0.5f, 1.0f, 2.0f})
            for (float throttle : {0.5f, 1.0f}) {
                DriftResult r = DriftOnce(carName, kick, gain, throttle);
                const bool better =
                    r.fault.empty() &&
                    (r.longest > best.longest || (r.longest == best.longest && r.peakSlip > best.peakSlip));
                if (first || better) best = r;
                first = false;
            }
    return best;
}

// ---- the report ---------------------------------------------------------------------------------------

struct CarReport {
    std::string car;
    std::string fault;  // set when the car cannot be measured at all
    std::vector<CircleResult> circles;
    StepResult step;
    HandbrakeResult handbrake;
    DriftResult drift;
};

CarReport Measure(const char* carName) {
    CarReport report;
    report.car = carName;
    for (const TrackSurface& surface : TrackSurfaces()) {
        Run probe(carName, surface);
        if (!probe.ok()) {
            report.fault = probe.fault();
            return report;
        }
    }
    for (const TrackSurface& surface : TrackSurfaces())
        for (float mph : kCircleSpeeds)
            for (float steer : kCircleSteers)
                report.circles.push_back(SteadyCircle(carName, surface, mph, steer));
    report.step = StepSteer(carName);
    report.handbrake = HandbrakeTurn(carName);
    report.drift = HeldDrift(carName);
    return report;
}

std::string Cell(const CircleResult& c) {
    char text[64];
    if (!c.fault.empty()) {
        std::snprintf(text, sizeof text, "%s", c.fault.c_str());
    } else if (!std::isfinite(c.radius)) {
        std::snprintf(text, sizeof text, "straight");
    } else {
        std::snprintf(text, sizeof text, "%6.1f m %5.2f g %4.1f/%4.1f%s%s", c.radius, c.lateralG, c.frontSlip,
                      c.rearSlip, c.held ? "" : " *", c.rms > 0.05f * c.radius ? " ~" : "");
    }
    return text;
}

const CircleResult* FindCircle(const CarReport& r, const std::string& surface, float mph, float steer) {
    for (const CircleResult& c : r.circles)
        if (c.surface == surface && c.mph == mph && c.steer == steer && c.fault.empty()) return &c;
    return nullptr;
}

// The figures that say whether the tyres limit the cornering: the largest lateral g on asphalt, how
// the radius grows with speed at one steering input (a car on the limit of its tyres grows it with v²),
// and what the other surfaces hold against asphalt.
void PrintSummary(const CarReport& r) {
    float peak = 0;
    for (const CircleResult& c : r.circles)
        if (c.surface == TrackSurfaces()[0].name && c.fault.empty()) peak = std::max(peak, c.lateralG);
    std::printf("summary: peak lateral g on %s %.2f", TrackSurfaces()[0].name, peak);
    const CircleResult* slow = FindCircle(r, TrackSurfaces()[0].name, 60, 0.5f);
    const CircleResult* fast = FindCircle(r, TrackSurfaces()[0].name, 140, 0.5f);
    if (slow && fast && std::isfinite(slow->radius) && std::isfinite(fast->radius) && slow->radius > 0 &&
        slow->meanMph > 0) {
        const float v = fast->meanMph / slow->meanMph;
        std::printf("; radius at steer 0.5 from 60 to 140 mph x%.2f (x%.2f at a fixed lateral g)",
                    fast->radius / slow->radius, v * v);
    }
    const CircleResult* base = FindCircle(r, TrackSurfaces()[0].name, 100, 1.0f);
    for (size_t i = 1; i < TrackSurfaces().size() && base && base->lateralG > 0; ++i)
        if (const CircleResult* c = FindCircle(r, TrackSurfaces()[i].name, 100, 1.0f))
            std::printf("; %s/%s g at 100 mph full lock %.2f", TrackSurfaces()[i].name,
                        TrackSurfaces()[0].name, c->lateralG / base->lateralG);
    std::printf("\n");
}

void PrintText(const std::vector<CarReport>& reports) {
    std::printf(
        "Handling lab: flat ground, physics at %.0f ms. Circle cells: radius, lateral g (v^2 / r g),\n"
        "front/rear mean tyre slip angle in degrees; '*' the speed was not held (mean shown below),\n"
        "'~' the path strays from the fitted circle by more than 5 %% of its radius (rms).\n",
        kStep * 1000);
    for (const CarReport& r : reports) {
        std::printf("\n=== %s ===\n", r.car.c_str());
        if (!r.fault.empty()) {
            std::printf("cannot be measured: %s\n", r.fault.c_str());
            continue;
        }
        std::printf("%-8s %-5s | %-30s | %-30s | %-30s\n", "surface", "mph", "steer 0.25", "steer 0.5",
                    "full lock");
        for (size_t i = 0; i < r.circles.size(); i += 3) {
            const CircleResult& c = r.circles[i];
            std::printf("%-8s %-5.0f", c.surface.c_str(), c.mph);
            for (size_t k = i; k < i + 3 && k < r.circles.size(); ++k)
                std::printf(" | %-30s", Cell(r.circles[k]).c_str());
            std::printf("\n");
        }
        std::string missed;
        for (const CircleResult& c : r.circles)
            if (c.fault.empty() && !c.held) {
                char text[96];
                std::snprintf(text, sizeof text, " %s %.0f/%.2f: %.0f mph;", c.surface.c_str(), c.mph,
                              c.steer, c.meanMph);
                missed += text;
            }
        if (!missed.empty()) std::printf("speed not held:%s\n", missed.c_str());

        PrintSummary(r);
        const StepResult& s = r.step;
        if (!s.fault.empty())
            std::printf("step steer 0.5 at 60 mph: %s\n", s.fault.c_str());
        else if (s.t90 < 0)
            std::printf("step steer 0.5 at 60 mph: never reached 90 %% (steady %.1f deg/s)\n",
                        s.steadyYawRate);
        else
            std::printf(
                "step steer 0.5 at 60 mph: 90 %% of yaw rate after %.2f s (steady %.1f deg/s, peak %.1f)\n",
                s.t90, s.steadyYawRate, s.peakYawRate);

        const HandbrakeResult& h = r.handbrake;
        if (!h.fault.empty())
            std::printf("handbrake turn from 60 mph: %s\n", h.fault.c_str());
        else
            std::printf(
                "handbrake turn from 60 mph: peak slip %.1f deg, heading %+.1f deg in 1 s, %.1f mph lost, "
                "%s\n",
                h.peakSlip, h.headingChange, h.speedLost, h.spun ? "SPUN" : "no spin");

        const DriftResult& d = r.drift;
        if (!d.fault.empty())
            std::printf("held drift: %s\n", d.fault.c_str());
        else {
            char recovery[32];
            if (d.longest <= 0 && !d.spun)
                std::snprintf(recovery, sizeof recovery, "never drifted");
            else if (d.recovery >= 0)
                std::snprintf(recovery, sizeof recovery, "straight after %.2f s", d.recovery);
            else
                std::snprintf(recovery, sizeof recovery,
                              d.spun ? "spun, no recovery" : "not straight within 3 s");
            std::printf(
                "held drift (kick %.1f s, gain %.1f, throttle %.1f): %.2f s above %.0f deg, peak slip "
                "%.1f deg, %s, %s\n",
                d.kick, d.gain, d.throttle, d.longest, kDriftSlip, d.peakSlip, d.spun ? "SPUN" : "no spin",
                recovery);
        }
    }
}

Json Number(float v) {
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

void PrintJson(const std::vector<CarReport>& reports) {
    Json out = Json::array();
    for (const CarReport& r : reports) {
        Json circles = Json::array();
        for (const CircleResult& c : r.circles)
            circles.push_back({{"surface", c.surface},
                               {"mph", c.mph},
                               {"steer", c.steer},
                               {"fault", c.fault},
                               {"radius_m", Number(c.radius)},
                               {"fit_rms_m", Number(c.rms)},
                               {"lateral_g", Number(c.lateralG)},
                               {"front_slip_deg", Number(c.frontSlip)},
                               {"rear_slip_deg", Number(c.rearSlip)},
                               {"body_slip_deg", Number(c.bodySlip)},
                               {"mean_mph", Number(c.meanMph)},
                               {"speed_held", c.held}});
        out.push_back({{"car", r.car},
                       {"fault", r.fault},
                       {"steady_circles", circles},
                       {"step_steer",
                        {{"fault", r.step.fault},
                         {"t90_s", Number(r.step.t90)},
                         {"steady_yaw_deg_s", Number(r.step.steadyYawRate)},
                         {"peak_yaw_deg_s", Number(r.step.peakYawRate)}}},
                       {"handbrake_turn",
                        {{"fault", r.handbrake.fault},
                         {"peak_slip_deg", Number(r.handbrake.peakSlip)},
                         {"heading_change_deg", Number(r.handbrake.headingChange)},
                         {"speed_lost_mph", Number(r.handbrake.speedLost)},
                         {"spun", r.handbrake.spun}}},
                       {"held_drift",
                        {{"fault", r.drift.fault},
                         {"kick_s", r.drift.kick},
                         {"gain", r.drift.gain},
                         {"throttle", r.drift.throttle},
                         {"longest_s", Number(r.drift.longest)},
                         {"peak_slip_deg", Number(r.drift.peakSlip)},
                         {"spun", r.drift.spun},
                         {"recovery_s", Number(r.drift.recovery)}}}});
    }
    std::printf("%s\n", out.dump(1).c_str());
}

}  // namespace
}  // namespace nl

int main(int argc, char** argv) {
    bool json = false;
    std::vector<const char*> cars;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json")) {
            json = true;
        } else if (!std::strcmp(argv[i], "--car") && i + 1 < argc) {
            cars.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--json] [--car CAR_N]...\n", argv[0]);
            return 2;
        }
    }
    if (cars.empty()) cars.assign(std::begin(nl::kCars), std::end(nl::kCars));
    // The headless runs need no sound device, and the engine's chatter would bury the tables.
    setenv("ALSOFT_DRIVERS", "null", 0);
    nl::Log::SetSink([](nl::LogLevel level, std::string_view text) {
        if (level == nl::LogLevel::Error)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    });
    std::vector<nl::CarReport> reports;
    for (const char* car : cars) reports.push_back(nl::Measure(car));
    if (json)
        nl::PrintJson(reports);
    else
        nl::PrintText(reports);
    for (const nl::CarReport& r : reports)
        if (!r.fault.empty()) return 1;
    return 0;
}
