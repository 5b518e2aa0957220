#include "control/opponent_control.h"

#include "control/brakezone.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"

namespace nl {

namespace {

// Below this speed (in the vehicle's unit) a racer counts as stuck.
constexpr float kStuckSpeed = 3;
// Seconds stuck with something ahead before backing out, and seconds spent backing out.
constexpr float kReverseAfter = 3;
constexpr float kReverseFor = 3;
// Seconds of collision-free driving a stuck racer gets after its respawn.
constexpr float kRespawnGhostTime = 3;
constexpr float kNitroTime = 5;  ///< s of nitro per marker

}  // namespace

void OpponentControl::Reflect(TypeBuilder<OpponentControl>& t) {
    t.Field("difficulty", &OpponentControl::difficulty)
        .Field("aiState", &OpponentControl::aiState)
        .Field("stats", &OpponentControl::stats)
        .Field("car_controller", &OpponentControl::car_controller)
        .Field("accelerationSensitivity", &OpponentControl::accelerationSensitivity)
        .Field("accelerationWander", &OpponentControl::accelerationWander)
        .Field("accelerationFluctationRate", &OpponentControl::accelerationFluctationRate)
        .Field("brakeSensitivity", &OpponentControl::brakeSensitivity)
        .Field("steerSensitivity", &OpponentControl::steerSensitivity)
        .Field("avoidanceSensitivity", &OpponentControl::avoidanceSensitivity)
        .Field("maxWanderDistance", &OpponentControl::maxWanderDistance)
        .Field("wanderRate", &OpponentControl::wanderRate)
        .Field("cautionSpeed", &OpponentControl::cautionSpeed)
        .Field("overtakeStrength", &OpponentControl::overtakeStrength)
        .Field("nitroProbability", &OpponentControl::nitroProbability)
        .Field("cautionAngle", &OpponentControl::cautionAngle)
        .Field("cautionAmount", &OpponentControl::cautionAmount)
        .Field("maxOvertakeTime", &OpponentControl::maxOvertakeTime)
        .Field("randomBehaviour", &OpponentControl::randomBehaviour)
        .Field("forwardDistance", &OpponentControl::forwardDistance)
        .Field("forwardLateralDistance", &OpponentControl::forwardLateralDistance)
        .Field("sidewayDistance", &OpponentControl::sidewayDistance)
        .Field("angleDistance", &OpponentControl::angleDistance)
        .Field("sensorHeight", &OpponentControl::sensorHeight)
        .Field("respawnTime", &OpponentControl::respawnTime)
        .Field("target", &OpponentControl::target)
        .Field("overtakeTarget", &OpponentControl::overtakeTarget)
        .Field("offsetTargetPos", &OpponentControl::offsetTargetPos)
        .Field("steerVector", &OpponentControl::steerVector)
        .Field("newSteer", &OpponentControl::newSteer)
        .Field("avoidanceSteer", &OpponentControl::avoidanceSteer)
        .Field("avoidOffset", &OpponentControl::avoidOffset)
        .Field("randomValue", &OpponentControl::randomValue)
        .Field("requiredSpeed", &OpponentControl::requiredSpeed)
        .Field("aproachingAngle", &OpponentControl::aproachingAngle)
        .Field("spinningAngle", &OpponentControl::spinningAngle)
        .Field("cautionRequired", &OpponentControl::cautionRequired)
        .Field("throttleSensitvity", &OpponentControl::throttleSensitvity)
        .Field("throttle", &OpponentControl::throttle)
        .Field("targetAngle", &OpponentControl::targetAngle)
        .Field("stuckTimer", &OpponentControl::stuckTimer)
        .Field("reverseTimer", &OpponentControl::reverseTimer)
        .Field("topSpeed", &OpponentControl::topSpeed)
        .Field("currentSpeed", &OpponentControl::currentSpeed)
        .Field("brakeSpeed", &OpponentControl::brakeSpeed)
        .Field("overtakeCounter", &OpponentControl::overtakeCounter)
        .Field("overtakeNow", &OpponentControl::overtakeNow)
        .Field("reverse", &OpponentControl::reverse)
        .Field("somethingFront", &OpponentControl::somethingFront)
        .Field("somethingLeft", &OpponentControl::somethingLeft)
        .Field("somethingRight", &OpponentControl::somethingRight)
        .Field("brakezone", &OpponentControl::brakezone);
}

// ---- creation and start -------------------------------------------------------------------------------

void OpponentControl::Awake() {
    stats = GetComponent<Statistics>();
    car_controller = GetComponent<Car_Controller>();
    // The motorbike controller is looked up here too once bikes exist.
    body_ = GetComponent<Rigidbody>();
    ignoreCollisionLayer_ = LayerMask::NameToLayer("IgnoreCollision");
    randomValue = Random::value() * 100;
}

void OpponentControl::Start() {
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
    InvokeRepeating(
        "Sensors", [this] { Sensors(); }, 1, 0.1f);
}

void OpponentControl::SetDifficulty(AiDifficulty d) {
    if (d == AiDifficulty::Custom) return;
    difficulty = d;
    switch (d) {
        case AiDifficulty::Easy:
            accelerationSensitivity = 0.5f;
            brakeSensitivity = 0.5f;
            accelerationWander = Random::Range(0.5f, 0.75f);
            nitroProbability = Random::Range(0.0f, 0.25f);
            break;
        case AiDifficulty::Meduim:
            accelerationSensitivity = 0.8f;
            brakeSensitivity = 0.8f;
            accelerationWander = Random::Range(0.1f, 0.25f);
            nitroProbability = Random::Range(0.25f, 0.75f);
            break;
        case AiDifficulty::Hard:
            accelerationSensitivity = 1;
            brakeSensitivity = 1;
            accelerationWander = 0;
            nitroProbability = Random::Range(0.5f, 1.0f);
            break;
        case AiDifficulty::Custom:
            break;
    }
}

void OpponentControl::RandomizeAIBehaviour() {
    if (!randomBehaviour) return;
    wanderRate = Random::Range(0.01f, 0.25f);
    accelerationFluctationRate = Random::Range(0.1f, 1.0f);
}

// ---- driving ------------------------------------------------------------------------------------------

void OpponentControl::FixedUpdate() {
    if (!stats) return;
    if (Car_Controller* car = car_controller.get()) {
        currentSpeed = car->currentSpeed;
        topSpeed = brakezone || stats->knockedOut ? brakeSpeed : car->topSpeed;
    }
    // A motorbike controller, when present, would overwrite both read-outs here.
    NavigateAI();
}

void OpponentControl::NavigateAI() {
    if (!stats) return;
    target = stats->target;
    GameObject* aim = target.get();
    if (!aim) return;  // nothing to drive at yet
    Transform* self = transform();
    Transform* goal = aim->transform();
    requiredSpeed = topSpeed;

    // Caution: lift for a bend ahead (the target's heading differs from ours) or while spinning.
    aproachingAngle = Vector3::Angle(goal->forward(), self->forward());
    const Rigidbody* body = body_.get();
    spinningAngle = body ? body->angularVelocity().magnitude() * cautionAmount : 0.0f;
    cautionRequired = Mathf::InverseLerp(0, cautionAngle, Mathf::Max(spinningAngle, aproachingAngle));
    requiredSpeed = topSpeed + (topSpeed * cautionSpeed - topSpeed) * cautionRequired;

    // Sideways offset from the racing line: a slow per-racer wander, or away from the racer we pass.
    const float now = Time::time();
    const float offset =
        aiState == AiState::Overtaking
            ? avoidOffset
            : maxWanderDistance * (2 * Mathf::PerlinNoise(now * wanderRate, randomValue) - 1);
    offsetTargetPos = goal->position() + goal->right() * offset;

    throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    const float fluctuation =
        (1 - accelerationWander) +
        Mathf::PerlinNoise(now * accelerationFluctationRate, randomValue) * accelerationWander;
    throttle = Mathf::Clamp((requiredSpeed - currentSpeed) * throttleSensitvity, -1, 1) * fluctuation;

    steerVector = self->InverseTransformPoint(offsetTargetPos);
    targetAngle = Mathf::Atan2(steerVector.x, steerVector.z) * Mathf::Rad2Deg;
    newSteer = Mathf::Clamp(targetAngle * steerSensitivity, -1, 1) * Mathf::Sign(currentSpeed);

    FeedInput(throttle, throttle, newSteer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
    float motorValue;
    float brakeValue;
    if (reverse) {
        // Backing out: full brake is reverse throttle for a slow car, and the steering mirrors.
        motorValue = 0;
        brakeValue = 1;
        steer = -steer;
    } else {
        motorValue = Mathf::Clamp(motor, 0, 1);
        brakeValue = brake < 0 ? Mathf::Min(-brake, 1.0f) : 0.0f;  // a negative throttle brakes
    }
    const float steerValue = steer + avoidanceSteer;

    if (Car_Controller* car = car_controller.get()) {
        car->motorInput = motorValue;
        car->brakeInput = brakeValue;
        car->handbrakeInput = 0;
        // The avoidance is added once more on purpose: the sensors' nudge has to be felt at speed,
        // where the path steering is small.
        car->steerInput = steerValue + avoidanceSteer;
    }
    // A motorbike gets motorValue, brakeValue and steerValue + avoidanceSteer the same way.
}

// ---- sensors ------------------------------------------------------------------------------------------

bool OpponentControl::Sense(const Vector3& origin, const Vector3& direction, float length,
                            RaycastHit& hit) const {
    if (!(length > 0)) return false;
    // Our own body is skipped by the query itself; only parts of ours outside it need the slow path.
    const Rigidbody* body = car_controller ? car_controller->rigid.get() : nullptr;
    if (!Physics::RaycastIgnoring(origin, direction, hit, body, length)) return false;
    const Transform* self = transform()->root();
    if (!hit.transform || hit.transform->root() != self) return true;
    // The ray started inside our own body; look past it. Rare, so the list query is fine here.
    for (const RaycastHit& h : Physics::RaycastAll(origin, direction, length)) {
        if (h.transform && h.transform->root() == self) continue;
        hit = h;
        return true;
    }
    return false;
}

bool OpponentControl::IsRacer(const RaycastHit& hit) const {
    if (!hit.collider || !hit.transform) return false;
    if (hit.collider->gameObject()->layer() == ignoreCollisionLayer_) return false;
    return hit.transform->root()->gameObject()->GetComponent<Statistics>() != nullptr;
}

void OpponentControl::Sensors() {
    avoidanceSteer = 0;
    somethingFront = false;
    somethingLeft = false;
    somethingRight = false;

    const Transform* self = transform();
    const Vector3 origin = self->position() + Vector3::up * sensorHeight;
    const Vector3 forward = self->forward();
    const Vector3 right = self->right();
    const Vector3 up = self->up();
    const float nudge = 0.5f * avoidanceSensitivity;
    RaycastHit hit;

    // Straight ahead: the centre ray also picks the racer to overtake.
    if (Sense(origin, forward, forwardDistance, hit)) {
        somethingFront = true;
        if (IsRacer(hit)) {
            overtakeTarget = hit.transform->gameObject();
            if (aiState != AiState::Overtaking) StartOvertake();
        }
    }
    if (Sense(origin + right * forwardLateralDistance, forward, forwardDistance, hit)) somethingFront = true;
    if (Sense(origin - right * forwardLateralDistance, forward, forwardDistance, hit)) somethingFront = true;

    // Diagonals, then the sides; a later ray's avoidance wins over an earlier one's.
    struct Ray {
        float degrees;  // about our up axis, positive to the right
        float length;
    };
    const Ray rays[] = {
        {30, angleDistance}, {-30, angleDistance}, {90, sidewayDistance}, {-90, sidewayDistance}};
    for (const Ray& ray : rays) {
        const Vector3 direction = Quaternion::AngleAxis(ray.degrees, up) * forward;
        if (!Sense(origin, direction, ray.length, hit)) continue;
        const bool onRight = ray.degrees > 0;
        (onRight ? somethingRight : somethingLeft) = true;
        if (IsRacer(hit)) avoidanceSteer = onRight ? -nudge : nudge;  // steer away from it
    }
}

// ---- overtaking ---------------------------------------------------------------------------------------

void OpponentControl::StartOvertake() {
    StartCoroutine(AttemptOvertake());
}

Coroutine OpponentControl::AttemptOvertake() {
    const uint32_t run = ++overtakeRun_;
    aiState = AiState::Overtaking;
    overtakeNow = true;
    while (overtakeNow && run == overtakeRun_) {
        overtakeCounter += Time::deltaTime();
        const Vector3 here = transform()->position();
        if (overtakeCounter > maxOvertakeTime) {
            EndOvertake();
        } else if (GameObject* other = overtakeTarget.get()) {
            const Vector3 p = transform()->InverseTransformPoint(other->transform()->position());
            // Pass on the side away from it; to the left when it is dead ahead.
            avoidOffset = -overtakeStrength * Mathf::Sign(Mathf::Atan2(p.x, p.z));
        }
        if (GameObject* other = overtakeTarget.get()) {
            const Vector3 there = other->transform()->position();
            const float distance = PositionDifference(here, there);
            if (Vector3::Angle(transform()->forward(), there - here) > 90 && distance > 5) EndOvertake();
            if (distance > 20) EndOvertake();
        }
        co_await NextFrame{};
    }
}

void OpponentControl::EndOvertake() {
    overtakeNow = false;
    aiState = AiState::FollowingPath;
    overtakeCounter = 0;
}

float OpponentControl::PositionDifference(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(a, b);
}

void OpponentControl::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    Transform* root = other->transform()->root();
    if (root == transform()->root() || !root->gameObject()->GetComponent<Statistics>()) return;
    const Vector3 toOther = other->transform()->position() - transform()->position();
    if (Vector3::Angle(transform()->forward(), toOther) >= 90)
        return;  // only a racer ahead of us is one to pass
    overtakeTarget = other;
    if (aiState != AiState::Overtaking) StartOvertake();
}

// ---- stuck, reversing and respawn ---------------------------------------------------------------------

void OpponentControl::Update() {
    CheckIfStuck();
}

void OpponentControl::CheckIfStuck() {
    const RaceManager* race = RaceManager::instance;
    const Statistics* s = stats.get();
    if (!race || !race->raceStarted || !s || s->finishedRace || s->knockedOut) return;

    if (currentSpeed <= kStuckSpeed) {
        stuckTimer += Time::deltaTime();
        if (stuckTimer >= kReverseAfter && !reverse && somethingFront) StartCoroutine(Reverse());
    } else {
        stuckTimer = 0;
    }
    if (stuckTimer >= respawnTime) RespawnRacer();
}

Coroutine OpponentControl::Reverse() {
    reverse = true;
    while (reverse) {
        if (reverseTimer < kReverseFor) {
            reverseTimer += Time::deltaTime();
        } else {
            reverse = false;
            reverseTimer = 0;
        }
        co_await NextFrame{};
    }
}

void OpponentControl::RespawnRacer() {
    stuckTimer = 0;
    RaceManager* race = RaceManager::instance;
    const Statistics* s = stats.get();
    if (!race || !s) return;
    race->RespawnRacer(gameObject(), s->lastPassedNode.get(), kRespawnGhostTime);
}

// ---- nitro and speed limits ---------------------------------------------------------------------------

void OpponentControl::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag("NitroTrigger")) return;
    if (Random::value() <= nitroProbability) StartCoroutine(UseNitro(kNitroTime));
}

Coroutine OpponentControl::UseNitro(float time) {
    if (!enabled()) co_return;
    if (const Statistics* s = stats.get(); s && s->knockedOut) co_return;
    if (Car_Controller* car = car_controller.get()) {
        if (car->usingNitro) co_return;
        // A car keeps its nitro for a clear road.
        car->usingNitro = !somethingFront;
        co_await WaitForSeconds(time);
        if (Car_Controller* still = car_controller.get()) still->usingNitro = false;
    }
    // A motorbike fires its nitro whatever is ahead: skipped if already burning, otherwise on for `time`.
}

void OpponentControl::OnTriggerStay(Collider* other) {
    if (!other) return;
    if (const Brakezone* zone = other->GetComponent<Brakezone>()) {
        brakezone = true;
        brakeSpeed = zone->targetSpeed;
    }
}

void OpponentControl::OnTriggerExit(Collider* other) {
    // brakeSpeed keeps the zone's limit: a knocked-out racer drives on at it.
    if (other && other->GetComponent<Brakezone>()) brakezone = false;
}

NL_REGISTER_COMPONENT(OpponentControl, -10)

}  // namespace nl
