/*
 * Drives a four-wheeled car by turning the pedal and steering values held in its fields into wheel
 * torques, steer angles and forces on the body. Start prepares body, wheels, gears and sound, and
 * the outcome is kept in ready_, which Operational tests before the per-frame and per-step work.
 * Update handles gears, sound, slip flags and the speed reading; FixedUpdate handles the forces.
 * The two meet in currentSpeed, which Update writes and the physics step compares with speedLimit.
 */
#include "vehicle/car_controller.h"

#include <cmath>
#include <string>

#include "effects/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/particle_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/wheels.h"

namespace nl {

namespace {

constexpr float kMph = 2.237f;  // m/s to miles per hour, as the speedometer shows it
constexpr float kKph = 3.6f;
// These indices match the order in which SetupWheels fills its three lists: front left, front
// right, rear left, rear right. Changing one side without the other would steer or drive the wrong
// wheels.
constexpr int kFL = 0;
constexpr int kFR = 1;
constexpr int kRL = 2;
constexpr int kRR = 3;

// An exact test is enough here: a real ground normal has length one, so a normal of all zeros can
// only mean no contact.
bool IsZero(const Vector3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

}  // namespace

void Car_Controller::Reflect(TypeBuilder<Car_Controller>& t) {
    t.Field("_propulsion", &Car_Controller::_propulsion)
        .Field("_speedUnit", &Car_Controller::_speedUnit)
        .Field("FL_Wheel", &Car_Controller::FL_Wheel)
        .Field("FR_Wheel", &Car_Controller::FR_Wheel)
        .Field("RL_Wheel", &Car_Controller::RL_Wheel)
        .Field("RR_Wheel", &Car_Controller::RR_Wheel)
        .Field("wheeltransformList", &Car_Controller::wheeltransformList)
        .Field("FL_WheelCollider", &Car_Controller::FL_WheelCollider)
        .Field("FR_WheelCollider", &Car_Controller::FR_WheelCollider)
        .Field("RL_WheelCollider", &Car_Controller::RL_WheelCollider)
        .Field("RR_WheelCollider", &Car_Controller::RR_WheelCollider)
        .Field("wheelcolliderList", &Car_Controller::wheelcolliderList)
        .Field("wheelsComponent", &Car_Controller::wheelsComponent)
        .Field("engineTorque", &Car_Controller::engineTorque)
        .Field("brakeTorque", &Car_Controller::brakeTorque)
        .Field("handbrakeTourque", &Car_Controller::handbrakeTourque)
        .Field("maxSteerAngle", &Car_Controller::maxSteerAngle)
        .Field("topSpeed", &Car_Controller::topSpeed)
        .Field("boost", &Car_Controller::boost)
        .Field("currentSpeed", &Car_Controller::currentSpeed)
        .Field("maxReverseSpeed", &Car_Controller::maxReverseSpeed)
        .Field("currentSteerAngle", &Car_Controller::currentSteerAngle)
        .Field("brakeForce", &Car_Controller::brakeForce)
        .Field("numberOfGears", &Car_Controller::numberOfGears)
        .Field("currentGear", &Car_Controller::currentGear)
        .Field("gearSpeeds", &Car_Controller::gearSpeeds)
        .Field("rigid", &Car_Controller::rigid)
        .Field("centerOfMass", &Car_Controller::centerOfMass)
        .Field("antiRollAmount", &Car_Controller::antiRollAmount)
        .Field("downforce", &Car_Controller::downforce)
        .Field("steerHelper", &Car_Controller::steerHelper)
        .Field("traction", &Car_Controller::traction)
        .Field("forwardSlipLimit", &Car_Controller::forwardSlipLimit)
        .Field("sidewaySlipLimit", &Car_Controller::sidewaySlipLimit)
        .Field("engineAudioSource", &Car_Controller::engineAudioSource)
        .Field("nitroAudioSource", &Car_Controller::nitroAudioSource)
        .Field("engineSound", &Car_Controller::engineSound)
        .Field("nitroSound", &Car_Controller::nitroSound)
        .Field("crashSounds", &Car_Controller::crashSounds)
        .Field("controllable", &Car_Controller::controllable)
        .Field("reversing", &Car_Controller::reversing)
        .Field("enableSlipstream", &Car_Controller::enableSlipstream)
        .Field("enableNitro", &Car_Controller::enableNitro)
        .Field("usingNitro", &Car_Controller::usingNitro)
        .Field("onPenaltySurface", &Car_Controller::onPenaltySurface)
        .Field("brakelightGroup", &Car_Controller::brakelightGroup)
        .Field("steeringWheel", &Car_Controller::steeringWheel)
        .Field("speedLimit", &Car_Controller::speedLimit)
        .Field("velocityDir", &Car_Controller::velocityDir)
        .Field("currentRotation", &Car_Controller::currentRotation)
        .Field("topspeedCache", &Car_Controller::topspeedCache)
        .Field("slipstreamRayHeight", &Car_Controller::slipstreamRayHeight)
        .Field("slipstreamRayLength", &Car_Controller::slipstreamRayLength)
        .Field("slipstreamStrength", &Car_Controller::slipstreamStrength)
        .Field("nitroStrength", &Car_Controller::nitroStrength)
        .Field("addedNitroSpeed", &Car_Controller::addedNitroSpeed)
        .Field("nitroRegenerationRate", &Car_Controller::nitroRegenerationRate)
        .Field("nitroDepletionRate", &Car_Controller::nitroDepletionRate)
        .Field("nitroCapacity", &Car_Controller::nitroCapacity)
        .Field("nitroAddedSpeed", &Car_Controller::nitroAddedSpeed)
        .Field("nitroTopSpeed", &Car_Controller::nitroTopSpeed)
        .Field("nitroGroup", &Car_Controller::nitroGroup)
        .Field("motorInput", &Car_Controller::motorInput)
        .Field("brakeInput", &Car_Controller::brakeInput)
        .Field("steerInput", &Car_Controller::steerInput)
        .Field("handbrakeInput", &Car_Controller::handbrakeInput);
}

// ---- set-up ---------------------------------------------------------------------------------------

void Car_Controller::Start() {
    // The order matters: the body must be found before SetupWheels, which uses it to set ready_,
    // and the gear count must be corrected before SetupGears divides by it.
    const std::string who = "Car_Controller on \"" + gameObject()->name + "\"";

    // 1. The body.
    rigid = GetComponent<Rigidbody>();
    if (rigid) {
        rigid->SetCenterOfMass(centerOfMass);
        // These replace any drag set on the body beforehand. With so little of it, the slowing
        // when both pedals are released comes from the coasting force in Brakes.
        rigid->SetDrag(0.01f);
        rigid->SetAngularDrag(0);
    } else {
        Log::Error(who + ": the car has no Rigidbody; it will not drive");
    }

    // 2. Wheels, and the drift race's own handling.
    SetupWheels();
    if (RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::Drift) {
        // Zero steerHelper gives a gain of 0, so SteerHelper no longer turns the velocity with the
        // nose; zero traction leaves the driven tyres at a sideways stiffness of 1. Both let the
        // car slide.
        steerHelper = 0;
        traction = 0;
        if (_propulsion == Propulsion::FWD) {
            _propulsion = Propulsion::RWD;
            Log::Info("Setting propulsion to RWD for the drift race");
        }
    }

    // 3. Gears.
    if (numberOfGears < 2) {
        Log::Warning(who + ": numberOfGears " + std::to_string(numberOfGears) + " is below 2; using 2");
        // Two is the least that works: slot 0 of the table is the lower bound of gear 1, and gear
        // 1 needs a slot of its own.
        numberOfGears = 2;
    }
    SetupGears();

    // 4. Sound. A source without a clip would only complain, so the engine loop starts when it has one.
    if (engineAudioSource) {
        engineAudioSource->SetClip(engineSound.get());
        engineAudioSource->loop = true;
        engineAudioSource->spatialBlend = 1;
        engineAudioSource->minDistance = 3;
        if (engineSound) engineAudioSource->Play();
    } else {
        Log::Error(who + ": engineAudioSource is not set; the car drives without engine sound");
    }
    if (nitroAudioSource) {
        nitroAudioSource->SetClip(nitroSound.get());
        nitroAudioSource->loop = true;
        nitroAudioSource->spatialBlend = 1;
        nitroAudioSource->minDistance = 3;
        nitroAudioSource->Stop();
    }

    // 5. The rest of the state.
    topspeedCache = speedLimit = topSpeed;
    // Nitro switches topSpeed between this value and topspeedCache. Both are taken once, here, so
    // code that changes topSpeed later has to update them as well, or the next Nitro call puts the
    // old figure back.
    nitroTopSpeed = topSpeed + nitroAddedSpeed;
    if (brakelightGroup) brakelightGroup->SetActive(false);
    if (nitroGroup) {
        nitroGroup->SetActive(true);
        // The flames are emitted by hand while the nitro burns.
        for (Transform* child : nitroGroup->transform()->children())
            if (auto* particles = child->gameObject()->GetComponent<ParticleSystem>())
                particles->emissionEnabled = false;
    }
    // In a race the start of the race hands over control; a car on its own keeps what it was given.
    if (controllable && RaceManager::instance) controllable = false;
}

// Rebuilds the lists from the named wheel fields, so it can be run again without doubling entries.
// An unset wheel still gets an empty entry, which keeps the later ones at their fixed index.
void Car_Controller::SetupWheels() {
    const std::string who = "Car_Controller on \"" + gameObject()->name + "\"";
    wheeltransformList.clear();
    wheelcolliderList.clear();
    wheelsComponent.clear();
    const Ref<Transform> models[4] = {FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel};
    const Ref<WheelCollider> colliders[4] = {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider,
                                             RR_WheelCollider};
    static const char* const kNames[4] = {"FL", "FR", "RL", "RR"};
    bool allColliders = true;
    for (int i = 0; i < 4; ++i) {
        wheeltransformList.push_back(models[i]);
        wheelcolliderList.push_back(colliders[i]);
        // The Wheels component is looked up on the collider's object, not on the visible model's.
        Wheels* wheels = colliders[i] ? colliders[i]->gameObject()->GetComponent<Wheels>() : nullptr;
        wheelsComponent.emplace_back(wheels);
        if (!models[i]) Log::Error(who + ": " + kNames[i] + "_Wheel is not set; that wheel model stays put");
        if (!colliders[i]) {
            Log::Error(who + ": " + kNames[i] + "_WheelCollider is not set; the car will not drive");
            allColliders = false;
        } else if (!wheels) {
            Log::Error(who + ": the " + kNames[i] + " wheel collider's object has no Wheels component");
        }
    }
    for (const Ref<Wheels>& w : wheelsComponent)
        if (w) w->SetupWheelCollider(50, 25000, 2000);
    // A missing collider or body stops the car altogether. A missing model or Wheels component
    // does not: the code that uses those skips the empty entry.
    ready_ = allColliders && rigid;
}

// Slot i holds the speed at which gear i shifts up, and slot i - 1 the speed below which it shifts
// down. With topSpeed 200 and 5 gears the table is 0, 40, 80, 120, 260, and the gears in use are 1
// to 4.
void Car_Controller::SetupGears() {
    gearSpeeds.assign(static_cast<size_t>(numberOfGears), 0.0f);
    for (int i = 0; i < numberOfGears; ++i)
        gearSpeeds[static_cast<size_t>(i)] =
            topSpeed * static_cast<float>(i) / static_cast<float>(numberOfGears);
    // The last slot lies 60 above topSpeed, not below it as the formula would put it, so the pitch
    // ratio in the top gear stays under 1 at top speed.
    gearSpeeds.back() = topSpeed + 60;
    currentGear = 1;
}

// ---- every frame ----------------------------------------------------------------------------------

void Car_Controller::Update() {
    // Gears and sound run before currentSpeed is refreshed, so they work with the previous frame's
    // reading.
    if (!Operational()) return;
    ShiftGears();
    EngineSound();
    UpdateSlipFlags();
    // The rear-right wheel alone decides this; without its Wheels component the flag keeps its
    // value.
    if (Wheels* rr = wheelsComponent[kRR].get()) onPenaltySurface = rr->wheelOnPenaltySurface;
    // Rounded to a whole number in the display unit. It is a magnitude, so it is positive in
    // reverse too.
    currentSpeed = Mathf::Round(ToDisplaySpeed(rigid->velocity().magnitude()));
}

// Moves at most one gear up per frame. With the limits 0, 40, 80, 120, 260, a reading of 85 in
// gear 2 shifts to 3, and a later 79 drops back to 2. The front-left wheel must roll forward for a
// shift up, since the speed alone cannot tell reverse from forward.
void Car_Controller::ShiftGears() {
    // numberOfGears is public and may change after set-up: keep the table in step so nothing reads past it.
    if (numberOfGears < 2) numberOfGears = 2;
    // Only a changed gear count rebuilds the table; a changed topSpeed, as during nitro, leaves
    // the shift points alone.
    if (gearSpeeds.size() != static_cast<size_t>(numberOfGears)) SetupGears();
    currentGear = Mathf::Clamp(currentGear, 1, numberOfGears - 1);
    if (currentSpeed >= gearSpeeds[static_cast<size_t>(currentGear)] && Wheel(kFL)->rpm() > 0)
        currentGear = Mathf::Min(currentGear + 1, numberOfGears - 1);
    if (currentSpeed < gearSpeeds[static_cast<size_t>(currentGear - 1)]) currentGear -= 1;
    if (currentGear < 1) currentGear = 1;
}

void Car_Controller::EngineSound() {
    AudioSource* engine = engineAudioSource.get();
    if (!engine) return;
    // Steps per frame on purpose: that is how the engine note has always moved.
    float shiftSpeed = gearSpeeds[static_cast<size_t>(currentGear)];
    // The note climbs within a gear and falls on a shift: at 78 in a gear ending at 80 the target
    // is about 1.98, at 80 in the next, ending at 120, about 1.67. A zero limit counts as ratio 0
    // to avoid the division.
    float targetPitch = (shiftSpeed > 0 ? currentSpeed / shiftSpeed : 0) + 1;
    engine->pitch = Mathf::MoveTowards(engine->pitch, targetPitch, 0.05f);
    engine->SetVolume(Mathf::MoveTowards(engine->volume(), Mathf::Abs(motorInput) + 0.75f, 0.05f));
}

void Car_Controller::PreRender() {
    if (Operational()) UpdateWheelModels();
}

// Copies each collider's pose, suspension travel and spin included, to its visible model. A
// missing model is skipped; the colliders need no test because PreRender has asked Operational
// first.
void Car_Controller::UpdateWheelModels() {
    for (int i = 0; i < 4; ++i) {
        Transform* model = wheeltransformList[static_cast<size_t>(i)].get();
        if (!model) continue;
        Vector3 position;
        Quaternion rotation;
        Wheel(i)->GetWorldPose(position, rotation);
        model->SetRotation(rotation);
        model->SetPosition(position);
    }
}

// Either kind of slip makes a wheel emit. Drifting is stricter: it takes sideways slip at the
// rear-left wheel, beyond the limit and not just at it, so spinning the wheels in a straight line
// does not count.
void Car_Controller::UpdateSlipFlags() {
    for (int i = 0; i < 4; ++i) {
        WheelHit hit;
        Wheel(i)->GetGroundHit(hit);
        if (Wheels* w = wheelsComponent[static_cast<size_t>(i)].get())
            w->shouldEmit = Mathf::Abs(hit.forwardSlip) >= forwardSlipLimit ||
                            Mathf::Abs(hit.sidewaysSlip) >= sidewaySlipLimit;
    }
    if (auto* drift = GetComponent<DriftPointController>()) {
        WheelHit hit;
        Wheel(kRL)->GetGroundHit(hit);
        drift->drifting = Mathf::Abs(hit.sidewaysSlip) > sidewaySlipLimit;
    }
}

// ---- every physics step ---------------------------------------------------------------------------

void Car_Controller::FixedUpdate() {
    // The limiter must follow Drive, because it takes back torque that Drive has just set.
    // velocityDir is refreshed last, so Drive sees the direction of the step before. Without
    // control only Drive is skipped: the limit, downforce and roll bars still act.
    if (!Operational()) return;
    if (controllable) Drive();
    SpeedLimiter();
    Downforce();
    AntiRollBars();
    velocityDir = transform()->InverseTransformDirection(rigid->velocity());
}

void Car_Controller::Drive() {
    const float dt = Time::fixedDeltaTime();
    Rigidbody* body = rigid.get();

    // 1. Motor torque; above the limit the limiter zeroes it later in this step.
    if (currentSpeed <= speedLimit) {
        // While reversing, the brake pedal acts as the throttle, with the sign turned round.
        float torque = reversing ? -(engineTorque * brakeInput) : engineTorque * motorInput;
        for (int i = 0; i < 4; ++i)
            if (IsDriven(i)) Wheel(i)->motorTorque = torque;
    }

    // 2.
    Brakes();
    SteerHelper();
    Traction();

    // 3. Speed-sensitive lock: full at standstill, three quarters at top speed.
    currentSteerAngle =
        Mathf::Lerp(maxSteerAngle, 0.5f * maxSteerAngle, topSpeed != 0 ? currentSpeed / (2 * topSpeed) : 0);
    // With a lock of 30 and half of top speed the limit is 26.25, as the blend factor is 50 / 200
    // = 0.25. The clamp keeps an input beyond 1 from exceeding maxSteerAngle.
    float steer = Mathf::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);
    Wheel(kFL)->steerAngle = steer;
    Wheel(kFR)->steerAngle = steer;

    // 4. Reverse decision; it takes effect on the next step.
    if (brakeInput > 0 && velocityDir.z <= 0.01f) {
        // From forward motion the pedal first brakes; once the forward speed is down to 0.01 m/s
        // or less, it starts to drive backwards. Releasing it restores the forward limit.
        reversing = true;
        speedLimit = maxReverseSpeed;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }

    // 5. Cockpit steering wheel.
    if (Transform* wheel = steeringWheel.get()) {
        // The rim turns ten degrees for each degree of road wheel, so 6 degrees of steer give 60.
        // It is built on the car's rotation to stay put in the cockpit, and the blend smooths
        // sudden input.
        Quaternion target = transform()->rotation() * Quaternion::Euler(10, 0, -10 * Wheel(kFL)->steerAngle);
        wheel->SetRotation(Quaternion::Lerp(wheel->rotation(), target, 5 * dt));
    }

    // 6. Boost.
    if (currentSpeed < speedLimit && motorInput > 0) body->AddForce(transform()->forward() * boost);

    // 7.
    if (enableSlipstream) Slipstream();
    // Runs after speedLimit was taken from topSpeed, so a top speed raised or restored here
    // reaches the limit one step later.
    if (enableNitro) Nitro();
}

// Settles all brake torque anew each step: foot brake or zero first, then the handbrake over it. A
// handbrake of 0.1 or more switches the foot brake off, and while reversing the pedal does not
// brake at all.
void Car_Controller::Brakes() {
    Rigidbody* body = rigid.get();
    if (!reversing && brakeInput > 0 && handbrakeInput < 0.1f) {
        // This push is on or off and does not scale with the pedal; only the wheel torque below
        // does.
        body->AddForce(-transform()->forward() * brakeForce);
        for (int i = 0; i < 4; ++i) {
            if (IsDriven(i)) {
                Wheel(i)->brakeTorque = brakeInput * brakeTorque;
                // Cancels the throttle set earlier in the same step, so the brakes do not work
                // against the engine.
                Wheel(i)->motorTorque = 0;
            } else {
                // The undriven axle never gets foot-brake torque.
                Wheel(i)->brakeTorque = 0;
            }
        }
    } else {
        for (int i = 0; i < 4; ++i) Wheel(i)->brakeTorque = 0;
    }

    // Always the rear wheels, whichever axle is driven. It replaces the value written above and
    // does not add to it.
    if (handbrakeInput > 0) {
        Wheel(kRL)->brakeTorque = handbrakeInput * handbrakeTourque;
        Wheel(kRR)->brakeTorque = handbrakeInput * handbrakeTourque;
    }

    // Coasting drag: let go of both pedals and the car rolls out.
    if (motorInput == 0 && brakeInput == 0 && body->velocity().magnitude() > 1) {
        Vector3 forward = transform()->forward();
        // A constant 250 against the direction of travel. The test for speed above 1 m/s keeps it
        // from pushing a nearly still car to and fro.
        body->AddForce(velocityDir.z >= 0.01f ? -forward * 250 : forward * 250);
    }

    if (GameObject* lights = brakelightGroup.get()) lights->SetActive(brakeInput > 0.3f);
}

// Turns the velocity by a share of the yaw the body has made since the last stored heading, so the
// car travels where it points. With steerHelper 1 the gain is 0.5: a nose going from 90 to 92
// degrees turns the velocity by 1.
void Car_Controller::SteerHelper() {
    for (int i = 0; i < 4; ++i) {
        WheelHit hit;
        Wheel(i)->GetGroundHit(hit);
        // Leaving here also keeps the old currentRotation. After a jump in which the car turned 10
        // degrees or more, the first step on the ground only stores the new heading.
        if (IsZero(hit.normal)) return;  // a wheel in the air: no help this step
    }
    float yaw = transform()->eulerAngles().y;
    // No wrap-around: the step that crosses north gets no correction.
    if (Mathf::Abs(currentRotation - yaw) < 10) {
        // The velocity turns with the body, never further: a gain above 1 swings the velocity ahead of
        // the nose every step and the car spins out at a tenth of the steering (at the stock 20 the
        // gain would be 10).
        float gain = Mathf::Clamp(steerHelper * 0.5f, 0, 1);
        Quaternion turn = Quaternion::AngleAxis((yaw - currentRotation) * gain, Vector3::up);
        rigid->SetVelocity(turn * rigid->velocity());
    }
    // Stored even when the correction was skipped; otherwise the gap would stay above 10 and the
    // help would never come back.
    currentRotation = yaw;
}

void Car_Controller::Traction() {
    // The left wheel's curve goes to both wheels of the driven axle, stiffness and all.
    WheelCollider* left = Wheel(_propulsion == Propulsion::RWD ? kRL : kFL);
    WheelCollider* right = Wheel(_propulsion == Propulsion::RWD ? kRR : kFR);
    // The curve is a copy, so the new stiffness takes effect only when it is written back. This
    // happens on every driven step, which means a changed traction value needs no further call.
    WheelFrictionCurve curve = left->sidewaysFriction;
    curve.stiffness = traction + 1;
    left->sidewaysFriction = curve;
    right->sidewaysFriction = curve;
}

// Pushes the car forward when the ray from its nose direction meets another racer. Only the first
// hit counts, so scenery in between blocks the effect, and a Statistics on the root object is what
// marks a racer. The threshold of 40 is in the display unit.
void Car_Controller::Slipstream() {
    Vector3 origin = transform()->position() + Vector3::up * slipstreamRayHeight;
    RaycastHit hit;
    if (!Physics::Raycast(origin, transform()->forward(), hit, slipstreamRayLength)) return;
    if (!hit.collider || !hit.transform) return;
    GameObject* other = hit.collider->gameObject();
    if (other->layer() == LayerMask::NameToLayer("IgnoreCollision")) return;
    Transform* otherRoot = hit.transform->root();
    // A ray that starts inside our own body would otherwise pull us along behind ourselves.
    if (otherRoot == transform()->root()) return;
    if (!otherRoot->gameObject()->GetComponent<Statistics>()) return;
    if (currentSpeed > 40 && motorInput > 0)
        rigid->AddForce(transform()->forward() * slipstreamStrength, ForceMode::Acceleration);
}

// Burning needs the button, some reserve and throttle together. The reserve runs between 0 and 1:
// at a depletion rate of 0.25 a full one lasts 4 seconds. MoveTowards stops exactly at either end,
// so it can neither go negative nor overfill.
void Car_Controller::Nitro() {
    const float dt = Time::fixedDeltaTime();
    AudioSource* sound = nitroAudioSource.get();
    if (usingNitro && nitroCapacity > 0 && motorInput > 0) {
        topSpeed = nitroTopSpeed;
        nitroCapacity = Mathf::MoveTowards(nitroCapacity, 0, nitroDepletionRate * dt);
        rigid->AddForce(transform()->forward() * nitroStrength, ForceMode::Acceleration);
        if (sound) {
            // Play only when silent, or the loop would start afresh on every step. After the burn
            // it is faded and not stopped.
            if (!sound->isPlaying() && sound->clip) sound->Play();
            sound->SetVolume(Mathf::Lerp(sound->volume(), 0.5f, 2 * dt));
            sound->pitch = Mathf::Lerp(sound->pitch, 1.5f, 2 * dt);
        }
        if (GameObject* group = nitroGroup.get())
            for (Transform* child : group->transform()->children())
                if (auto* particles = child->gameObject()->GetComponent<ParticleSystem>()) particles->Emit(1);
        return;
    }
    if (sound) {
        sound->SetVolume(Mathf::Lerp(sound->volume(), 0, 2 * dt));
        sound->pitch = Mathf::Lerp(sound->pitch, 1, 2 * dt);
    }
    // When a burn ends, a car above the normal top speed is cut back to it by the limiter in the
    // next driven step.
    topSpeed = topspeedCache;
    // Holding the button with an empty reserve keeps it empty.
    if (!usingNitro && nitroRegenerationRate > 0)
        nitroCapacity = Mathf::MoveTowards(nitroCapacity, 1, nitroRegenerationRate * dt);
}

// Rescales the velocity, so the car loses speed but not direction. With a limit of 120 mph, or
// 53.64 m/s, a car at 60 m/s is scaled by 0.894. Sideways and vertical motion shrink by the same
// factor.
void Car_Controller::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    if (_propulsion != Propulsion::RWD && _propulsion != Propulsion::FWD) return;
    Vector3 velocity = rigid->velocity();
    float magnitude = velocity.magnitude();
    if (magnitude > 0) rigid->SetVelocity(velocity * (FromDisplaySpeed(speedLimit) / magnitude));
    for (int i = 0; i < 4; ++i)
        if (IsDriven(i)) Wheel(i)->motorTorque = 0;
}

// Grows in line with the speed in m/s: a downforce of 100 at 30 m/s presses with 3000, and a
// standing car gets nothing. It acts along the car's own down axis, so on a banked road it still
// presses towards the surface.
void Car_Controller::Downforce() {
    rigid->AddForce(-transform()->up() * (downforce * rigid->velocity().magnitude()));
}

void Car_Controller::AntiRollBars() {
    // Each axle has its own bar; left and right must be passed in that order, as the sign of the
    // force depends on it.
    AntiRoll(Wheel(kFL), Wheel(kFR));
    AntiRoll(Wheel(kRL), Wheel(kRR));
    // Yaw assist: only with the rear-left tyre on the ground.
    if (Wheel(kRL)->isGrounded() && currentSpeed > 5)
        rigid->AddRelativeTorque(Vector3(0, steerInput * motorInput * 5000, 0));
}

// Works out how far each spring is extended, from 0 pressed in to 1 hanging free, and pushes the
// more compressed side up and the other down. With travels of 0.5 and 0.8 and an amount of 5000,
// the force is -1500: the left side is lifted by 1500 and the right pressed down by as much, which
// counters the roll.
void Car_Controller::AntiRoll(WheelCollider* left, WheelCollider* right) {
    auto travel = [](WheelCollider* wheel, bool& grounded) {
        WheelHit hit;
        grounded = wheel->GetGroundHit(hit);
        // A wheel in the air counts as fully extended, and so does one without suspension travel,
        // which would otherwise divide by zero.
        if (!grounded || wheel->suspensionDistance <= 0) return 1.0f;
        float y = wheel->transform()->InverseTransformPoint(hit.point).y;
        // The contact point lies below the wheel's origin, so y is negative. With y -0.45, radius
        // 0.35 and a travel of 0.2 the result is 0.5.
        return (-y - wheel->radius) / wheel->suspensionDistance;
    };
    bool leftGrounded = false;
    bool rightGrounded = false;
    float leftTravel = travel(left, leftGrounded);
    float rightTravel = travel(right, rightGrounded);
    float force = (leftTravel - rightTravel) * antiRollAmount;
    // Only a wheel on the ground passes its force on; one in the air still influences its partner
    // through its travel of 1.
    if (leftGrounded)
        rigid->AddForceAtPosition(left->transform()->up() * -force, left->transform()->position());
    if (rightGrounded)
        rigid->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
}

// ---- contacts ---------------------------------------------------------------------------------------

void Car_Controller::OnCollisionEnter(const Collision& collision) {
    if (collision.relativeVelocity.magnitude() < 5) return;
    // The impact only decides whether there is a sound; its loudness follows the car's own speed
    // reading, from 0 at 5 over 0.5 at 52.5 to full at 100.
    float volume = Mathf::Clamp01((currentSpeed - 5) / 95);
    for (const ContactPoint& contact : collision.contacts) {
        // The list must not be empty when the random index is drawn, as there would be no valid
        // one.
        if (!SoundManager::instance || crashSounds.empty()) continue;
        int pick = crashSoundPicks_.Range(0, static_cast<int>(crashSounds.size()));
        SoundManager::instance->PlayClip(crashSounds[static_cast<size_t>(pick)].get(), contact.point, volume,
                                         1);
    }
}

// ---- helpers --------------------------------------------------------------------------------------

bool Car_Controller::Operational() const {
    // Callers must pass this test before using Wheel, which hands out the pointer unchecked. It is
    // repeated on each frame and step because ready_ describes only the moment of set-up.
    if (!ready_ || !rigid) return false;
    // Parts of a car can be destroyed while it runs (a ghost copy loses some): never touch a dead wheel.
    for (const Ref<WheelCollider>& wheel : wheelcolliderList)
        if (!wheel) return false;
    return true;
}

bool Car_Controller::IsDriven(int wheelIndex) const {
    bool rear = wheelIndex == kRL || wheelIndex == kRR;
    // Any setting other than RWD drives the front axle, so exactly two wheels are driven in each
    // case.
    return _propulsion == Propulsion::RWD ? rear : !rear;
}

// Takes an index from 0 to 3 and relies on SetupWheels having filled the list.
WheelCollider* Car_Controller::Wheel(int index) const {
    return wheelcolliderList[static_cast<size_t>(index)].get();
}

// 10 m/s reads 22.37 in MPH and 36 otherwise. Limits and gear speeds are compared with this
// reading, so changing _speedUnit changes what they mean: 100 is about 44.7 m/s in MPH but 27.8 in
// the other unit.
float Car_Controller::ToDisplaySpeed(float metresPerSecond) const {
    return metresPerSecond * (_speedUnit == SpeedUnit::MPH ? kMph : kKph);
}

// The exact inverse of ToDisplaySpeed. The two must use the same factors, or the limiter would
// settle the car at a speed other than the limit it checks.
float Car_Controller::FromDisplaySpeed(float displaySpeed) const {
    return displaySpeed / (_speedUnit == SpeedUnit::MPH ? kMph : kKph);
}

NL_REGISTER_COMPONENT(Car_Controller, 0)

}  // namespace nl
