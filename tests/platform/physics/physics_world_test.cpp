// The Bullet world through the components: bodies, forces, constraints, colliders of every kind, rays,
// layers and the events behaviours receive after each step.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_test_support.h"

namespace nl {

// Writes what the world tells it as "<object>:<event>:<other object>".
class PhysicsProbe : public Behaviour {
    // Used on both sides of a pair, so a test can check that each side hears about the other.
    NL_COMPONENT(PhysicsProbe, Behaviour)
public:
    // Kept whole as well as logged, so a test can look at contacts, relative velocity and bodies
    // after the steps. The entries hold plain pointers: compare them only while the objects they
    // name still exist.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider* other) override { Note("enter", other); }
    void OnTriggerStay(Collider* other) override { Note("stay", other); }
    void OnTriggerExit(Collider* other) override { Note("exit", other); }
    // One stored entry goes with one logged line, so collisions.size() and the count of this
    // probe's "collision" events rise together.
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Note("collision", c.collider);
    }

private:
    // The first name is that of the object the probe sits on, which need not own the touching
    // collider: a probe on a body's parent writes "Car:collision:Ground" though the contact is on
    // the child "Hull". The second name is read through the other collider, so that object must
    // still be alive when the event arrives.
    void Note(const char* what, Collider* other) {
        scenetest::Record(gameObject()->name + ":" + what + ":" + other->gameObject()->name);
    }
};
NL_REGISTER_COMPONENT(PhysicsProbe, 0)

// Destroys at once whatever lands on it.
class CrateBreaker : public Behaviour {
    NL_COMPONENT(CrateBreaker, Behaviour)
public:
    // The name is recorded first because DestroyImmediate takes away the object it is read from.
    // "Ground" is fixed text here, not the name of the object that carries the behaviour.
    void OnCollisionEnter(const Collision& c) override {
        scenetest::Record("Ground:broke:" + c.gameObject->name);
        DestroyImmediate(c.gameObject);
    }
};
NL_REGISTER_COMPONENT(CrateBreaker, 0)

namespace {

// The expected values below treat one frame of this length as exactly one physics step, so 50
// frames are one second. A change here also changes how far things fall or roll in the tests that
// give a plain number of steps.
constexpr float kDt = 0.02f;

class PhysicsTest : public scenetest::SceneTest {
protected:
    // A mass of 0 adds no Rigidbody, which makes the box fixed scenery. The ray tests depend on
    // that when they expect a hit without a rigidbody.
    GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size, float mass = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        if (mass > 0) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }
    // With gravity and angular drag off, what a test applies is what changes the motion, so one
    // step can be compared with a formula. Linear drag is left as the component sets it. The body
    // is a 1 m cube, from which the inertia of mass / 6 follows.
    Rigidbody* FloatingBody(const std::string& name, float mass = 2, const Vector3& at = Vector3(0, 10, 0)) {
        GameObject* go = Box(name, at, Vector3::one, mass);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetAngularDrag(0);
        return rb;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame(kDt);
    }
    // Compares whole strings, so "Hull:collision:Ground" does not count towards
    // "Car:collision:Ground". The record is not cleared in the middle of a test: a second landing
    // raises the count from 1 to 2. The comparison adds 0 or 1 for each entry.
    size_t CountEvents(const std::string& event) {
        size_t n = 0;
        for (const auto& e : scenetest::Events()) n += e == event;
        return n;
    }
};

// After 10 steps the speed is 9.81 * 10 * 0.02 = 1.962 m/s and the drop is 9.81 * 0.0004 * 55 =
// 0.2158 m. The continuous formula g t² / 2 would give 0.1962 m, so a tolerance of 0.1 mm also
// pins the order in which velocity and position are updated. The mass of 3 must not matter.
TEST_F(PhysicsTest, FreeFallFollowsTheIntegratorExactlyAndTheTransformIsTheObjects) {
    GameObject* box = Box("Box", Vector3(0, 100, 0), Vector3::one, 3);
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    const int n = 10;
    Steps(n);
    // Semi-implicit Euler: v_n = -g n dt, y_n = y0 - g dt² n(n+1)/2.
    EXPECT_NEAR(rb->velocity().y, -9.81f * n * kDt, 1e-4f);
    EXPECT_NEAR(box->transform()->position().y, 100 - 9.81f * kDt * kDt * n * (n + 1) / 2, 1e-4f);
    // The body's position is that of the object's origin, so the two must agree after a step.
    EXPECT_NEAR(rb->position().y, box->transform()->position().y, 1e-5f);
}

// The name does two jobs: it picks the branch in MakeGround and it becomes the suffix of the
// test's name.
struct GroundCase {
    const char* name;
    // The ground's top plus half the box: 0 + 0.5 for the box, 1 + 0.5 for plane and mesh, 2 + 0.5
    // for the terrain.
    float restingCentre;  // of a 1 m box dropped on it
};

class GroundTest : public PhysicsTest, public ::testing::WithParamInterface<GroundCase> {
protected:
    // A kind that matches none of the named branches gets the mesh, so a misspelt case would
    // quietly test the mesh instead of failing.
    void MakeGround(const std::string& kind) {
        if (kind == "box") {
            Box("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
        } else if (kind == "plane") {
            // The top is at 0.95 + 0.1 / 2 = 1 m.
            Box("Ground", Vector3(0, 0.95f, 0), Vector3(200, 0.1f, 200));
        } else if (kind == "terrain") {
            GameObject* go = GameObject::Create("Ground");
            // A terrain extends from its object's position towards +x and +z, so half its size is
            // taken off to put the middle under the falling box.
            go->transform()->SetPosition(Vector3(-20, 0, -20));
            auto* terrain = go->AddComponent<Terrain>();
            terrain->terrainData.size = Vector3(40, 20, 40);
            // Five samples a side make 25 heights and four cells of 10 m. Heights are fractions of
            // size.y, so 0.1 stands for 0.1 * 20 = 2 m. The lowered first sample bends only the
            // cell in the far corner, well away from where the box lands.
            terrain->terrainData.heightmapResolution = 5;
            terrain->terrainData.heights.assign(25, 0.1f);  // 2 m, off the origin: exercises the centring
            terrain->terrainData.heights[0] = 0;            // a height range that is not symmetric
            // The collider reads its heights from the Terrain on the same object; without one it
            // only logs a warning, as BadShapesAreReportedAndSkipped checks.
            go->AddComponent<TerrainCollider>();
        } else {
            GameObject* go = GameObject::Create("Ground");
            // Two triangles share the diagonal from vertex 0 to vertex 2 and form a 20 m square at
            // y = 1. For both, Cross(b - a, c - a) points down, yet the box has to come to rest on
            // the upper side.
            go->AddComponent<MeshCollider>()->SetMesh(
                {Vector3(-10, 1, -10), Vector3(10, 1, -10), Vector3(10, 1, 10), Vector3(-10, 1, 10)}, {0, 1, 2, 0, 2, 3});
        }
    }
};

TEST_P(GroundTest, DroppedBoxComesToRestOnTop) {
    MakeGround(GetParam().name);
    GameObject* box = Box("Box", Vector3(0.3f, 4, 0.2f), Vector3::one, 1);
    // Three seconds. The longest fall, 3.5 m onto the box ground, takes about 0.85 s, which leaves
    // more than two seconds for the bounce to die out.
    Steps(150);
    EXPECT_NEAR(box->transform()->position().y, GetParam().restingCentre, 0.03f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and they must be
// unique within the suite, so a new GroundCase needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Grounds, GroundTest,
                         ::testing::Values(GroundCase{"box", 0.5f}, GroundCase{"plane", 1.5f},
                                           GroundCase{"terrain", 2.5f}, GroundCase{"mesh", 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// With 10 units on 2 kg for one step of 0.02 s the speeds are 0.1, 0.2, 5 and 10 m/s. Each mode
// gives a different number, so two modes swapped by mistake cannot pass.
TEST_F(PhysicsTest, ForceModesScaleByMassAndTimeAsTheySay) {
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one step of 10 N (or 10 m/s², ...) on 2 kg
    } cases[] = {{ForceMode::Force, 10.0f / 2 * kDt},
                 {ForceMode::Acceleration, 10 * kDt},
                 {ForceMode::Impulse, 10.0f / 2},
                 {ForceMode::VelocityChange, 10}};
    for (const Case& c : cases) {
        Rigidbody* rb = FloatingBody("Body", 2);
        // This frame comes before the push so that exactly one step, the next one, carries the
        // force.
        Frame(kDt);  // built and at rest
        rb->AddForce(Vector3(10, 0, 0), c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        // AddForce acts at the centre of mass, so it must not turn the body.
        EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-6f);
        // The next case puts its body at the same point, so this one has to be gone at once or the
        // two cubes would overlap and push each other.
        DestroyImmediate(rb->gameObject());
    }
}

// First a pure torque, then a force beside the centre, each checked after one step against torque
// / inertia * dt.
TEST_F(PhysicsTest, TorqueAndOffCentreForcesSpinTheBody) {
    Rigidbody* rb = FloatingBody("Body", 2);
    Frame(kDt);
    Vector3 inertia = rb->inertiaTensor();
    // For a cube the inertia is mass * side² / 6, here 0.333 kg m². A torque of 1 N m for 0.02 s
    // then gives 0.06 rad/s.
    EXPECT_NEAR(inertia.x, 2.0f / 6, 1e-3f);  // a 1 m cube of 2 kg
    rb->AddTorque(Vector3(0, 1, 0), ForceMode::Force);
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 1 / inertia.y * kDt, 1e-4f);

    // Placed 10 m to the side because the first body is still there and still spinning.
    Rigidbody* other = FloatingBody("Other", 2, Vector3(10, 10, 0));
    Frame(kDt);
    // A push along +x above the centre turns the body about -z: torque = r × F.
    other->AddForceAtPosition(Vector3(10, 0, 0), other->worldCenterOfMass() + Vector3(0, 0.5f, 0));
    Steps(1);
    EXPECT_NEAR(other->velocity().x, 10.0f / 2 * kDt, 1e-4f);
    // r × F is (0, 0.5, 0) × (10, 0, 0) = (0, 0, -5), which gives -5 / 0.333 * 0.02 = -0.3 rad/s.
    // The line above shows that the same push still moves the centre as if it had gone through it.
    EXPECT_NEAR(other->angularVelocity().z, -5 / inertia.z * kDt, 1e-3f);
    Vector3 top = other->worldCenterOfMass() + Vector3(0, 0.5f, 0);
    // The velocity of a point on a rigid body is v + ω × r. Here 0.1 m/s from the push and 0.3 *
    // 0.5 = 0.15 m/s from the spin add up to 0.25 m/s along x.
    Vector3 expected = other->velocity() + Vector3::Cross(other->angularVelocity(), Vector3(0, 0.5f, 0));
    EXPECT_NEAR(Vector3::Distance(other->GetPointVelocity(top), expected), 0, 1e-5f);
}

TEST_F(PhysicsTest, CentreOfMassMovesTheBodyFrameButNotTheObject) {
    Rigidbody* rb = FloatingBody("Body", 1);
    Frame(kDt);
    Vector3 before = rb->transform()->position();
    // The offset is in the object's own space. Setting it must move the reported centre at once
    // while the transform stays where it was.
    rb->SetCenterOfMass(Vector3(0, -1, 0));
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -1, 0));
    EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), before + Vector3(0, -1, 0)), 0, 1e-5f);
    // A push at the object's origin is now above the centre of mass: it spins.
    rb->AddForceAtPosition(Vector3(1, 0, 0), rb->transform()->position());
    // Opposite to the push above but through the centre of mass, so the net force is zero and only
    // the turning effect is left: (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    rb->AddForce(Vector3(-1, 0, 0));
    Steps(1);
    EXPECT_LT(rb->angularVelocity().z, -1e-3f);
    // It turns about the centre of mass, so the object's origin swings around it.
    Steps(20);
    // With no net force the centre of mass stays put and the origin moves on a 1 m circle around
    // it. It starts straight above, and a turn about -z carries it towards +x.
    Vector3 fromCom = rb->transform()->position() - rb->worldCenterOfMass();
    EXPECT_NEAR(fromCom.magnitude(), 1, 1e-4f);
    EXPECT_GT(fromCom.x, 1e-3f);
}

// Position is frozen along the world's axes and rotation about the body's own. The quarter turn
// about y keeps the two apart: a freeze applied about world x would let this torque through.
TEST_F(PhysicsTest, ConstraintsFreezeWorldPositionAndLocalRotation) {
    Rigidbody* rb = FloatingBody("Body", 1);
    rb->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // local x is world -z
    // Gravity is on here so that the frozen height has something to resist.
    rb->SetUseGravity(true);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX);
    Frame(kDt);
    Vector3 localX = rb->transform()->right();
    // The torque is given once and so acts in the first of the ten steps. The others show that
    // nothing builds up later.
    rb->AddTorque(localX * 5, ForceMode::Force);
    Steps(10);
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-5f);
    EXPECT_NEAR(rb->transform()->position().y, 10, 1e-5f);
    rb->AddTorque(rb->transform()->forward() * 5, ForceMode::Force);  // about local z: free
    Steps(1);
    // 5 N m on an inertia of 1/6 for 0.02 s is about 0.6 rad/s, well above the limit.
    EXPECT_GT(rb->angularVelocity().magnitude(), 0.1f);
    // The allowed spin must not leak into the frozen axis.
    EXPECT_NEAR(Vector3::Dot(rb->angularVelocity(), rb->transform()->right()), 0, 1e-4f);
}

// MovePosition and MoveRotation only store a target. The transform must still read its old value
// until a step has run, and then reach the target in full, not part of the way.
TEST_F(PhysicsTest, KinematicBodiesReachTheirMoveTargetAtTheEndOfTheNextStep) {
    GameObject* go = Box("Platform", Vector3(0, 0, 0), Vector3(4, 1, 4), 10);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetKinematic(true);
    Frame(kDt);
    rb->MovePosition(Vector3(1, 2, 0));
    rb->MoveRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_EQ(go->transform()->position(), Vector3(0, 0, 0));
    Steps(1);
    EXPECT_NEAR(Vector3::Distance(go->transform()->position(), Vector3(1, 2, 0)), 0, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(go->transform()->rotation(), Quaternion::Euler(0, 30, 0)), 0, 0.01f);
    Steps(5);  // no target: it stays, gravity or not
    EXPECT_NEAR(Vector3::Distance(go->transform()->position(), Vector3(1, 2, 0)), 0, 1e-5f);
}

// The speed is divided by 1 + drag * dt in each step: 10 / 1.02^50 = 3.715 m/s after a second. A
// true exponential would give 10 / e = 3.679, which the tolerance of 0.001 rejects.
TEST_F(PhysicsTest, DragDividesTheVelocityEachStep) {
    Rigidbody* rb = FloatingBody("Body", 1);
    rb->SetDrag(1);
    rb->SetVelocity(Vector3(10, 0, 0));
    Steps(50);
    EXPECT_NEAR(rb->velocity().x, 10 / std::pow(1 + kDt, 50.0f), 1e-3f);
}

// The new position is taken over before the step, which then adds 1 m/s * 0.02 s. The jump of 50 m
// must not be turned into a speed.
TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    Rigidbody* rb = FloatingBody("Body", 1);
    rb->SetVelocity(Vector3(1, 0, 0));
    Frame(kDt);
    rb->transform()->SetPosition(Vector3(50, 3, 0));
    Steps(1);
    EXPECT_NEAR(rb->transform()->position().x, 50 + kDt, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

// ---- rays ----

class RayTest : public PhysicsTest {
protected:
    // The targets stand 100 m apart along x, so a downward ray meets one of them at most. No ray
    // test runs a frame first: a cast has to see colliders, layers and trigger flags as they were
    // set just before it.
    void SetUp() override {
        box = Box("BoxTarget", Vector3(0, 0, 0), Vector3(2, 2, 2));
        GameObject* m = GameObject::Create("MeshTarget");
        m->transform()->SetPosition(Vector3(100, 0, 0));
        m->AddComponent<MeshCollider>()->SetMesh(
            {Vector3(-5, 0.5f, -5), Vector3(5, 0.5f, -5), Vector3(5, 0.5f, 5), Vector3(-5, 0.5f, 5)}, {0, 1, 2, 0, 2, 3});
        GameObject* t = GameObject::Create("TerrainTarget");
        t->transform()->SetPosition(Vector3(200, 0, 0));
        auto* terrain = t->AddComponent<Terrain>();
        terrain->terrainData.size = Vector3(10, 10, 10);
        // Three samples over 10 m make cells of 5 m. The ground rises 10 m over 10 m, a slope of
        // 45 degrees, and its height equals the distance from the edge in x.
        terrain->terrainData.heightmapResolution = 3;
        // A slope rising along x: 0, 0.5, 1 of 10 m.
        terrain->terrainData.heights = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
        t->AddComponent<TerrainCollider>();
    }
    GameObject* box = nullptr;
};

TEST_F(RayTest, RaysHitEachKindOfColliderWhereItIs) {
    struct Case {
        Vector3 origin;
        const char* target;
        Vector3 point;
        Vector3 normal;
    } cases[] = {
        {Vector3(0.5f, 10, 0.2f), "BoxTarget", Vector3(0.5f, 1, 0.2f), Vector3::up},
        {Vector3(101, 10, 2), "MeshTarget", Vector3(101, 0.5f, 2), Vector3::up},
        // Halfway up the slope (5 m per 5 m): the normal leans back towards -x.
        {Vector3(202.5f, 20, 5), "TerrainTarget", Vector3(202.5f, 2.5f, 5), Vector3(-1, 1, 0).normalized()},
    };
    // The expected distances are 10 - 1 = 9 m, 10 - 0.5 = 9.5 m and 20 - 2.5 = 17.5 m.
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, Vector3::down, hit)) << c.target;
        EXPECT_NEAR(Vector3::Distance(hit.point, c.point), 0, 1e-3f) << c.target;
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 1e-3f) << c.target;
        EXPECT_NEAR(hit.distance, c.origin.y - c.point.y, 1e-3f) << c.target;
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->gameObject()->name, c.target);
        EXPECT_EQ(hit.transform, hit.collider->transform());
        // None of the three targets has a Rigidbody.
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    RaycastHit hit;
    // The top face is 9 m below the origin, so a reach of 8.5 m ends just short of it.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 0), Vector3::down, hit, 8.5f)) << "beyond max distance";
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 0), Vector3::up, hit));
    // A zero vector gives no direction to follow, so the answer is a miss.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 0), Vector3::zero, hit));
}

// The same ray is cast throughout, and only the box's layer, the mask or the trigger changes
// between casts.
TEST_F(RayTest, LayerMasksIgnoreRaycastAndTriggers) {
    RaycastHit hit;
    const Vector3 from(0, 10, 0);
    box->SetLayer(LayerMask::NameToLayer("Ground"));
    EXPECT_FALSE(Physics::Raycast(from, Vector3::down, hit, 100, ~LayerMask::GetMask({"Ground"})));
    EXPECT_TRUE(Physics::Raycast(from, Vector3::down, hit, 100, LayerMask::GetMask({"Ground"})));
    box->SetLayer(LayerMask::NameToLayer("IgnoreRaycast"));
    // Without a mask the cast leaves this layer out. With kAllLayers the same box is found, which
    // shows that the mask decides and not the layer itself.
    EXPECT_FALSE(Physics::Raycast(from, Vector3::down, hit));
    EXPECT_TRUE(Physics::Raycast(from, Vector3::down, hit, 100, kAllLayers));
    box->SetLayer(0);
    // Its top at y = 5.5 is nearer than the box's at y = 1, and its layer is one the ray hits, so
    // only the trigger flag can let the ray through to the box.
    GameObject* trigger = Box("Trigger", Vector3(0, 5, 0), Vector3(3, 1, 3));
    trigger->GetComponent<BoxCollider>()->SetTrigger(true);
    ASSERT_TRUE(Physics::Raycast(from, Vector3::down, hit));
    EXPECT_EQ(hit.collider->gameObject(), box);
}

// The boxes are made in the order far, near, middle, so a list in creation order would fail.
TEST_F(RayTest, RaycastAllReturnsEveryColliderNearestFirst) {
    GameObject* far = Box("Far", Vector3(0, 0, 30), Vector3::one);
    GameObject* near = Box("Near", Vector3(0, 0, 10), Vector3::one);
    GameObject* body = Box("Body", Vector3(0, 0, 20), Vector3::one, 1);
    body->GetComponent<Rigidbody>()->SetKinematic(true);
    // Starts at z = 3, beyond the fixture's own box, which ends at z = 1 and lies behind the ray.
    // The nearest face is at 10 - 0.5 = 9.5, hence 6.5 m.
    auto hits = Physics::RaycastAll(Vector3(0, 0, 3), Vector3::forward);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject(), near);
    EXPECT_EQ(hits[1].collider->gameObject(), body);
    EXPECT_EQ(hits[1].rigidbody, body->GetComponent<Rigidbody>());
    EXPECT_EQ(hits[2].collider->gameObject(), far);
    EXPECT_NEAR(hits[0].distance, 6.5f, 1e-3f);
    RaycastHit hit;
    // The distance is how far the sphere's centre travels: it stops one radius before the face,
    // 6.5 - 0.5 = 6 m. The hit point is on the face itself.
    ASSERT_TRUE(Physics::SphereCast(Vector3(0.2f, 0, 3), 0.5f, Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 6.0f, 0.005f);
    EXPECT_NEAR(hit.point.z, 9.5f, 0.005f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    // The centre passes 0.4 m outside the box's edge at x = 0.5, so the round side touches the
    // edge. At that offset the sphere reaches forward √(0.25 - 0.16) = 0.3 m, which makes the
    // distance 6.2 m.
    ASSERT_TRUE(Physics::SphereCast(Vector3(0.9f, 0, 3), 0.5f, Vector3::forward, hit)) << "grazing the edge";
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 6.5f - std::sqrt(0.5f * 0.5f - 0.4f * 0.4f), 0.05f);
}

// ---- events, layers, materials ----

TEST_F(PhysicsTest, CollisionEnterReachesBothObjectsOncePerContactStart) {
    GameObject* ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition(Vector3(0, 1.5f, 0));
    car->AddComponent<Rigidbody>()->SetMass(100);
    GameObject* hull = GameObject::Create("Hull");
    hull->transform()->SetParent(car->transform(), false);
    hull->AddComponent<BoxCollider>()->size = Vector3(2, 1, 2);
    auto* groundProbe = ground->AddComponent<PhysicsProbe>();
    auto* carProbe = car->AddComponent<PhysicsProbe>();
    auto* hullProbe = hull->AddComponent<PhysicsProbe>();
    // Two seconds cover the fall and a long rest. Resting contact must not count as a new start.
    Steps(100);
    // The other side is named by the object of its collider, the hull, and not by that of its
    // body, the car.
    EXPECT_EQ(CountEvents("Ground:collision:Hull"), 1u);
    EXPECT_EQ(CountEvents("Hull:collision:Ground"), 1u);
    EXPECT_EQ(CountEvents("Car:collision:Ground"), 1u);  // the body's object hears about its child's contact
    ASSERT_EQ(carProbe->collisions.size(), 1u);
    const Collision& c = carProbe->collisions[0];
    // Falling 1 m: about 4.4 m/s down, so the ground comes up at it.
    EXPECT_GT(c.relativeVelocity.y, 3.5f);
    EXPECT_LT(c.relativeVelocity.y, 5.0f);
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    // Each side gets the contact from its own view: the normal points towards the receiver, up for
    // the car and down for the ground, and otherCollider is the far side's.
    for (const ContactPoint& p : c.contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3f);
        EXPECT_NEAR(p.point.y, 0, 0.05f);
        EXPECT_EQ(p.otherCollider, ground->GetComponent<Collider>());
    }
    // The ground gets the mirror image: the velocity and normal change sign, and the rigidbody is
    // the car's, found from the hull that touched.
    ASSERT_EQ(groundProbe->collisions.size(), 1u);
    EXPECT_LT(groundProbe->collisions[0].relativeVelocity.y, -3.5f);
    EXPECT_NEAR(groundProbe->collisions[0].contacts[0].normal.y, -1, 1e-3f);
    EXPECT_EQ(groundProbe->collisions[0].rigidbody, car->GetComponent<Rigidbody>());
    EXPECT_EQ(hullProbe->collisions.size(), 1u);
    // Lifted and dropped again: a new contact start.
    car->transform()->SetPosition(Vector3(0, 3, 0));
    // The hull's underside is now 2.5 m up. The fall takes about 0.7 s, so two seconds are ample
    // for the second landing.
    Steps(100);
    EXPECT_EQ(CountEvents("Car:collision:Ground"), 2u);
}

TEST_F(PhysicsTest, TriggersReportEnterStayAndExitToBothSides) {
    GameObject* gate = Box("Gate", Vector3(0, 0, 5), Vector3(4, 4, 1));
    gate->GetComponent<BoxCollider>()->SetTrigger(true);
    gate->AddComponent<PhysicsProbe>();
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // With no gravity the ball moves 0.2 m in each step and is at z = 20 after 100 steps. The gate
    // covers z from 4.5 to 5.5, so the ball of radius 0.5 overlaps it while its centre is between
    // 4 and 6.
    rb->SetVelocity(Vector3(0, 0, 10));
    ball->AddComponent<PhysicsProbe>();
    Steps(100);
    EXPECT_NEAR(ball->transform()->position().z, 20, 0.01f) << "a trigger never stops anything";
    // Each string is used as a format with one %s for the event's name. The longest result,
    // "Gate:enter:Ball", fits the 32 characters easily.
    for (const char* side : {"Gate:%s:Ball", "Ball:%s:Gate"}) {
        char enter[32], exit[32], stay[32];
        std::snprintf(enter, sizeof enter, side, "enter");
        std::snprintf(exit, sizeof exit, side, "exit");
        std::snprintf(stay, sizeof stay, side, "stay");
        EXPECT_EQ(CountEvents(enter), 1u) << side;
        EXPECT_EQ(CountEvents(exit), 1u) << side;
        // 2 m of overlap at 0.2 m per step, less the entering step.
        EXPECT_GE(CountEvents(stay), 7u) << side;
        // Ten steps of overlap less the first give 9 stays. The range allows two either way for
        // the steps in which the edges just touch.
        EXPECT_LE(CountEvents(stay), 11u) << side;
    }
    // Counts alone would not show the order: the enter must come before the stays and the exit
    // after them.
    auto gateEvents = scenetest::EventsWith("Gate:");
    ASSERT_GE(gateEvents.size(), 3u);
    EXPECT_EQ(gateEvents.front(), "Gate:enter:Ball");
    EXPECT_EQ(gateEvents.back(), "Gate:exit:Ball");
}

TEST_F(PhysicsTest, CallbacksMayDestroyWhatTheyHear) {
    // Two crates land in the same step. A pair's events go to the older collider first, so the ground
    // hears first and destroys the crate at once: the crate's own pending event must not arrive.
    GameObject* ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    // The ground has to be created before the crates, since the test rests on its being the older
    // collider.
    ground->AddComponent<CrateBreaker>();
    GameObject* a = Box("A", Vector3(0, 0.6f, 0), Vector3::one, 1);
    // At the same height as the first crate so that both land together, and 3 m away so that they
    // do not touch each other. Both fall 0.1 m, which takes well under the 30 steps.
    GameObject* b = Box("B", Vector3(3, 0.6f, 0), Vector3::one, 1);
    a->AddComponent<PhysicsProbe>();
    b->AddComponent<PhysicsProbe>();
    Steps(30);
    auto broken = scenetest::EventsWith("Ground:broke:");
    // Both crates must be broken: destroying the first must not lose the event of the second.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(CountEvents("A:collision:Ground") + CountEvents("B:collision:Ground"), 0u);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(PhysicsTest, CollisionMatrixAndLayerChangesTakeEffectNextStep) {
    const int vehicle = LayerMask::NameToLayer("Vehicle");
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    // Checks the layer names first, so that a missing layer fails here instead of giving puzzling
    // heights below.
    ASSERT_GE(vehicle, 0);
    ASSERT_GE(ignore, 0);
    // The rest of the test depends on this pair being switched off in the settings.
    EXPECT_FALSE(engine().settings().LayersCollide(vehicle, ignore));
    GameObject* prop = Box("Prop", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    prop->SetLayer(ignore);
    GameObject* racer = Box("Racer", Vector3(0, 0.5f, 0), Vector3::one, 1);
    racer->SetLayer(vehicle);
    GameObject* crate = Box("Crate", Vector3(5, 0.5f, 0), Vector3::one, 1);
    // Free fall over 25 steps is 9.81 * 0.0004 * 325 = 1.275 m, from 0.5 down to about -0.78. The
    // limit of -0.5 thus shows real falling and not slow sinking.
    Steps(25);
    EXPECT_LT(racer->transform()->position().y, -0.5f) << "a racer passes through IgnoreCollision";
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f) << "anything else stands on it";
    // The crate becomes a racer: it drops from the next step on.
    crate->SetLayer(vehicle);
    // The crate has to start its fall almost at once. From rest at 0.5 m, three steps of delay
    // would leave it just above the limit.
    Steps(25);
    EXPECT_LT(crate->transform()->position().y, -0.5f);
}

// A racer's collider sits on a child object; moving the children into another layer (a knockout does)
// is what changes the racer's contacts, the top object keeping its own layer.
TEST_F(PhysicsTest, ABodyCollidesWithTheLayerOfItsColliderObjects) {
    const int vehicle = LayerMask::NameToLayer("Vehicle");
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    GameObject* wreck = Box("Wreck", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    // Both sides start in the Vehicle layer, which collides with itself, so the first half shows
    // contact before the change.
    wreck->SetLayer(vehicle);
    GameObject* racer = GameObject::Create("Racer");
    racer->SetLayer(vehicle);
    racer->transform()->SetPosition(Vector3(0, 0.5f, 0));
    racer->AddComponent<Rigidbody>()->SetMass(1);
    GameObject* body = GameObject::Create("Body");
    body->SetLayer(vehicle);
    body->transform()->SetParent(racer->transform(), false);
    body->AddComponent<BoxCollider>()->size = Vector3::one;
    Steps(25);
    EXPECT_NEAR(racer->transform()->position().y, 0.5f, 0.02f) << "two racers collide";
    // Only the child that holds the collider moves to the other layer. If the body used its top
    // object's layer, the racer would stay up.
    body->SetLayer(ignore);
    Steps(25);
    EXPECT_LT(racer->transform()->position().y, -0.5f) << "the racer's body now passes through racers";
    EXPECT_EQ(racer->layer(), vehicle);
}

TEST_F(PhysicsTest, MaterialsFromResourcesGiveEachColliderItsOwnInstance) {
    // With "Minimum" the smaller friction of the two sides counts, so 0 on the ground is enough
    // and the puck needs no material.
    WriteAsset("resources/PhysicMaterials/Ice.json", R"({"dynamicFriction": 0, "staticFriction": 0, "frictionCombine": "Minimum"})");
    WriteAsset("resources/PhysicMaterials/Bad.json", R"({"dynamicFriction": "slippery"})");
    std::string error;
    // Text where a number belongs refuses the whole asset, and the error must name the field so
    // that its author can find it.
    EXPECT_EQ(engine().resources().Load<PhysicMaterial>("PhysicMaterials/Bad", &error), nullptr);
    EXPECT_NE(error.find("dynamicFriction"), std::string::npos) << error;
    PhysicMaterial* ice = engine().resources().Load<PhysicMaterial>("PhysicMaterials/Ice");
    ASSERT_NE(ice, nullptr);

    struct Case {
        bool icy;
        bool slides;
    } cases[] = {{true, true}, {false, false}};
    // Runs once with ice and once without, so the sliding is shown to come from the material and
    // not from the set-up.
    for (const Case& c : cases) {
        GameObject* ground = Box("Ground", Vector3(0, -0.5f, 0), Vector3(200, 1, 200));
        if (c.icy) ground->GetComponent<Collider>()->SetSharedMaterial(ice);
        GameObject* puck = Box("Puck", Vector3(0, 0.5f, 0), Vector3::one, 1);
        // Lets the puck settle on the ground before it is pushed.
        Steps(5);
        puck->GetComponent<Rigidbody>()->SetVelocity(Vector3(5, 0, 0));
        // One second. On ice the puck must keep its 5 m/s. On plain ground it must lose nearly all
        // of it.
        Steps(50);
        float speed = puck->GetComponent<Rigidbody>()->velocity().x;
        if (c.slides) EXPECT_NEAR(speed, 5, 0.05f);
        else EXPECT_LT(speed, 0.1f);
        // Both go at once because the next case builds its boxes in the same places.
        DestroyImmediate(ground);
        DestroyImmediate(puck);
    }

    GameObject* road = Box("Road", Vector3::zero, Vector3::one);
    auto* collider = road->GetComponent<Collider>();
    EXPECT_EQ(collider->material(), nullptr) << "no shared material, no copy";
    collider->SetSharedMaterial(ice);
    // Asking for material() makes the collider's own copy on first use, and later calls return
    // that same copy. Without a shared material there is nothing to copy and it gives null.
    PhysicMaterial* own = collider->material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "Ice (Instance)");
    EXPECT_EQ(collider->material(), own);
    // A change to the copy must stay with this collider, or one road's grip would change every
    // object that shares the asset.
    own->dynamicFriction = 0.9f;
    EXPECT_EQ(ice->dynamicFriction, 0) << "the shared asset is untouched";
}

TEST_F(PhysicsTest, BodiesThatLeaveTheWorldArePutBackWithOneWarning) {
    LogCapture log;
    Rigidbody* rb = FloatingBody("Runaway", 1);
    // The body floats, so this is a good position for the world to return to.
    Steps(2);
    Vector3 start = rb->transform()->position();
    // One step at this speed covers 20,000 m.
    rb->SetVelocity(Vector3(0, -1e6f, 0));
    Steps(1);
    EXPECT_NEAR(Vector3::Distance(rb->transform()->position(), start), 0, 1e-4f);
    // The speed has to go too, or the next step would throw the body out again.
    EXPECT_EQ(rb->velocity(), Vector3::zero);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Runaway\""));
    // Bad numbers from game code are refused, never integrated.
    rb->AddForce(Vector3(NAN, 0, 0));
    rb->SetVelocity(Vector3(INFINITY, 0, 0));
    Steps(3);
    EXPECT_TRUE(std::isfinite(rb->transform()->position().x));
    EXPECT_EQ(rb->velocity(), Vector3::zero);
}

TEST_F(PhysicsTest, BadShapesAreReportedAndSkipped) {
    LogCapture log;
    GameObject* go = GameObject::Create("Broken");
    // Index 7 points past the three vertices, so the mesh must be refused before anything reads
    // that far.
    go->AddComponent<MeshCollider>()->SetMesh({Vector3::zero, Vector3::one, Vector3::right}, {0, 1, 7});
    GameObject* noTerrain = GameObject::Create("Bare");
    noTerrain->AddComponent<TerrainCollider>();
    Steps(2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Broken\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no Terrain"));
    RaycastHit hit;
    // The ray goes through the place where the three vertices would form a triangle, so a hit
    // would mean that some shape had been built after all.
    EXPECT_FALSE(Physics::Raycast(Vector3(0.5f, 5, 0.1f), Vector3::down, hit));
}

TEST_F(PhysicsTest, ReplacingTheWorldLeavesComponentsUsable) {
    Rigidbody* rb = FloatingBody("Body", 1);
    rb->SetVelocity(Vector3(2, 0, 0));
    Steps(1);
    // From here on the component has to answer from its own state: the velocity of 2 must survive
    // the change.
    engine().SetPhysics(nullptr);  // the null world
    EXPECT_NEAR(rb->velocity().x, 2, 1e-5f);
    // The change shows at once, with no step between: 2 + 1 = 3 m/s.
    rb->AddForce(Vector3(1, 0, 0), ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().x, 3, 1e-5f);
    // Nothing is compared after this. Stepping and then destroying the body must simply work
    // without a world behind it.
    Steps(2);
    DestroyImmediate(rb->gameObject());
}

}  // namespace
}  // namespace nl
