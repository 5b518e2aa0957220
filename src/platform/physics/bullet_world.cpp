// The physics world on Bullet: broad phase, narrow phase and rigid-body integration are Bullet's; the
// scene side (which colliders make up which body, transforms, layers, events) is ours.
//
// How the scene maps onto Bullet:
// - Every Rigidbody is one btRigidBody whose shape is a compound of the solid colliders on its object
//   and its children (placed by their transforms relative to the body). The body's Bullet transform sits
//   at the centre of mass; the object's Transform is that pose shifted back by the centre of mass, so the
//   game always sees the object's own pose.
// - A collider with no body above it is a static btCollisionObject. A trigger always gets an object of
//   its own (static, or following its body), so one compound never mixes solid and trigger shapes.
// - Layers: a body's contacts use the layer of its first solid collider's object (its own object's layer
//   when it has no collider), so moving a racer's parts into another layer, as knockouts and respawns
//   do, changes what the racer collides with; rays test each collider's own layer. The project's
//   collision matrix is applied in the broad phase, and a layer change re-inserts the object at the
//   next step so its pairs are filtered afresh.
// - Drag is ours, not Bullet's damping: each step v *= 1 / (1 + drag * dt) and likewise the angular
//   velocity with angularDrag, before integration. At 50 steps a second this matches the familiar
//   feel of arcade drag numbers and never reverses a velocity, whatever the drag.
// - Rotation constraints freeze rotation about the body's LOCAL axes by giving those axes infinite
//   inertia (a zero in the local inverse inertia), and removing any spin left about them each step.
//   Position constraints freeze world axes (Bullet's linear factor).
// - Friction at a contact is each side's dynamicFriction combined by the materials' combine modes (a
//   contact-added hook, since Bullet would multiply them); bounciness likewise.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

namespace {

// Bullet and the game both store a quaternion as x, y, z, w, so these conversions copy the
// components straight across without reordering them.
btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
// A rigid pose with no scale: Bullet transforms cannot carry one, so scale is baked into the
// shapes by BuildShape instead.
btTransform MakePose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }
// A pure translation. Multiplied on the right of a pose it moves along that pose's own axes, which
// is how PlaceBody and ObjectPose go between the object's origin and the centre of mass.
btTransform Shift(const Vector3& p) { return btTransform(btQuaternion::getIdentity(), ToBt(p)); }

// Catches NaN as well as infinity. A NaN let into Bullet would spread through contacts to other
// bodies, so values are tested with this before they get there.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Scales may be negative on mirrored objects, while Bullet wants positive extents. The sizes use
// this, and the offsets keep the signed scale.
Vector3 Abs(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

std::string Describe(const Component* c) { return "\"" + c->gameObject()->name + "\""; }

// Past these the body has left the playable world: put it back.
constexpr float kLowestY = -1000;
// Applies to x and z separately; upwards there is no limit. FinishStep tests both limits after the
// simulation and hands the body to PutBack.
constexpr float kFarthest = 100000;
// Rays longer than this lose too much precision in single-precision Bullet; the world is smaller anyway.
constexpr float kLongestRay = 500000;

}  // namespace

class BulletWorld;

// What a Bullet collision object stands for: a body (its compound), or one collider's own object.
struct PhysicsTag {
    // The two pointers together tell the cases apart: body alone is a compound, collider alone is
    // a static object or static trigger, and both set is a trigger riding on a body. The tag lives
    // inside the backend and Bullet keeps a plain pointer to it, so the object must leave the
    // world before its backend is freed.
    RigidbodyBackend* body = nullptr;      // the body, or the body a trigger rides on
    ColliderBackend* collider = nullptr;  // set for a collider's own object (static or trigger)
    bool trigger = false;
};

// Bullet's side of one collider, owned by the Collider and pointed to by the world's list, the
// owner's lists and the tag. A collider is either a child of its owner's compound (solid, with an
// owner) or has its own object (a trigger, or no owner). Bullet holds the shape by plain pointer,
// so the compound or the object has to be taken down before the shape is replaced.
struct ColliderBackend {
    BulletWorld* world = nullptr;
    Collider* collider = nullptr;
    RigidbodyBackend* owner = nullptr;  // the body this collider belongs to (compound or riding trigger)
    bool trigger = false;                // as built
    bool shapeDirty = true;
    bool builtForBody = false;           // shape built as part of a moving body (meshes become hulls)
    std::unique_ptr<btCollisionShape> shape;
    // Bullet's mesh and height field shapes do not copy their input; they read these buffers
    // during queries and steps. The buffers must stay allocated and unresized as long as the shape
    // exists.
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<btScalar> vertexData;
    std::vector<int> indexData;
    std::vector<float> heightData;
    btTransform shapeOffset = btTransform::getIdentity();  // shape in the collider object's frame
    // The absolute world scale the shape was built with. PrepareStep compares it with the current
    // one to notice that an object of its own needs a new shape.
    Vector3 builtScale = Vector3::one;
    // Used as the collider's share of the body's mass and to weigh the centre of mass. For hulls
    // it is an estimate.
    float volume = 0;
    // Pose of the collider's object relative to its body, as last built into the compound.
    Vector3 relPos;
    Quaternion relRot;
    // The parent when the owner was last decided. A different parent may mean a different body
    // above, so PrepareStep takes a mismatch as a reason to look for owners again.
    Transform* parentSeen = nullptr;
    // The collider's own Bullet object (static or trigger).
    std::unique_ptr<btCollisionObject> object;
    PhysicsTag tag;
    // The scene pose last copied to the own object, compared exactly so that an unmoved collider
    // costs no bounds update.
    Vector3 writtenPos;
    Quaternion writtenRot;
    int layer = 0;
    // Keeps a collider that is rebuilt repeatedly from logging the same problem each time;
    // ShapeChanged clears it.
    bool warned = false;
    bool resolved = false;  // owner and trigger state decided at least once
};

// Bullet's side of one Rigidbody. The btRigidBody is made once and survives rebuilds of the
// compound, so velocities and pointers to it stay good when colliders come and go. Between
// compounds it points at the empty shape, because Bullet must not be left with a freed one.
struct RigidbodyBackend {
    BulletWorld* world = nullptr;
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderBackend*> colliders;       // solid colliders of the compound
    // Runs parallel to the compound's children. Contacts and rays report a child index, and
    // ColliderAt turns it into a collider through this list, so both have to be filled in the same
    // order.
    std::vector<ColliderBackend*> childColliders;  // compound child index -> collider
    bool compoundDirty = true;
    bool inWorld = false;
    bool hasShape = false;
    Vector3 com;                       // centre of mass in the object's frame
    Vector3 unitInertia = Vector3::one;  // principal moments for 1 kg
    // The pose as read back from the Transform after the last write. If the Transform differs at
    // the next step, game code has moved the object.
    Vector3 writtenPos;
    Quaternion writtenRot;
    // The last pose that passed the checks in FinishStep, or the last one the game set. PutBack
    // returns the body here.
    Vector3 goodPos;
    Quaternion goodRot;
    // Targets from MovePosition and MoveRotation wait here until the next step. A dynamic body
    // consumes them in PrepareStep, a kinematic one in FinishStep.
    bool hasMovePosition = false, hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    // Sum of the torques given as plain angular accelerations since the last step, in the world
    // frame. Bullet's torque would divide by the inertia, so Step adds these to the spin itself
    // and then clears them.
    Vector3 pendingAngularAcceleration;
    // Motion just before Bullet solves the step. Collision events need the speed of the impact,
    // and by the time the contacts can be read the solver has already changed the velocities.
    btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0}, preCom{0, 0, 0};
    int layer = 0;
    PhysicsTag tag;
};

int ContactLayer(const RigidbodyBackend& b) {
    // The list is in the order FindOwners attached the colliders, so the answer is stable until
    // the structure changes.
    for (const ColliderBackend* cb : b.colliders)
        if (cb->collider) return cb->collider->gameObject()->layer();
    return b.rb->gameObject()->layer();
}

// Registration only records components and marks things dirty; SyncStructure later turns the marks
// into Bullet objects. Step then copies scene changes into Bullet, runs the wheels, applies drag,
// simulates one step, writes the poses back and finally reports triggers and new contacts. Queries
// and getters also call SyncStructure first, so a component added a moment ago already takes part.
class BulletWorld final : public PhysicsWorld {
public:
    explicit BulletWorld(Engine& engine);
    ~BulletWorld() override;

    void Step(float dt) override;
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override;
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       uint32_t layerMask) override;
    bool RaycastIgnoring(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                         uint32_t layerMask, const Rigidbody* ignore) override;
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                    RaycastHit& hit, uint32_t layerMask) override;

    void AddRigidbody(Rigidbody* rb) override;
    void RemoveRigidbody(Rigidbody* rb) override;
    void AddCollider(Collider* c) override;
    void RemoveCollider(Collider* c) override;
    void AddWheel(WheelCollider* w) override;
    void RemoveWheel(WheelCollider* w) override;

    // Brings Bullet's objects up to date with registrations, ownership and shapes.
    void SyncStructure();
    // Puts off the search for owners to the next sync, so several changes in one frame cost one
    // search.
    void MarkStructureDirty() { structureDirty_ = true; }
    void ApplyBodySettings(RigidbodyBackend& b);
    void PlaceBody(RigidbodyBackend& b, const Vector3& pos, const Quaternion& rot);
    void ObjectPose(const RigidbodyBackend& b, Vector3& pos, Quaternion& rot) const;
    bool Owns(const RigidbodyBackend* b) const { return b && b->world == this; }

    static Collider* ColliderAt(const PhysicsTag* tag, int childIndex);
    static const PhysicMaterial* EffectiveMaterial(const Collider* c);

private:
    // CollectEvents stores the collider with the lower instance id as a, so the two orders of one
    // pair share a key. Comparing reads the ids through the pointers, which is why ForgetPairs has
    // to run before a collider goes away.
    struct Pair {
        Collider* a;
        Collider* b;
        // By creation order, so events come out in the same order on every run.
        bool operator<(const Pair& o) const {
            return a != o.a ? a->instanceId() < o.a->instanceId() : b->instanceId() < o.b->instanceId();
        }
    };
    // Gathered over the touching points of a pair, which may be spread over several Bullet
    // manifolds. The other side's view is made later by flipping signs.
    struct ContactInfo {
        std::vector<ContactPoint> points;  // from a's side
        Vector3 impulse;                   // on a
        Vector3 relativeVelocity;          // of b relative to a
        bool haveVelocity = false;
    };
    enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    struct Event {
        EventKind kind;
        // Handlers run game code that may destroy either collider, so these are Refs and Deliver
        // tests them again before each call.
        Ref<Collider> self, other;
        Collision collision;  // CollisionEnter only
    };

    void FindOwners();
    // Walks from the collider's own object up to the root and returns the first live Rigidbody
    // registered with this world, so the nearest body wins and one on the same object comes first.
    // Null makes the collider static.
    Rigidbody* FindOwner(Collider* c) const;
    void DetachCollider(ColliderBackend& cb);
    // Takes the body out of the world and drops its compound, but keeps the btRigidBody with its
    // velocities. It leaves compoundDirty set, so the next sync rebuilds the body and puts it
    // back. It has to come before a child's shape is freed, since the compound points to it.
    void DetachCompound(RigidbodyBackend& b);
    void RebuildBody(RigidbodyBackend& b);
    void RebuildOwnObject(ColliderBackend& cb);
    bool BuildShape(ColliderBackend& cb, bool forBody);
    // Carries what the scene changed since the last step into Bullet: layers, reparenting, moved
    // or rescaled objects, teleports and move targets. It compares against the remembered values,
    // so unchanged objects cost little, and ends with a sync that carries out the rebuilds it
    // asked for.
    void PrepareStep(float dt);
    void FinishStep(float dt);
    void PutBack(RigidbodyBackend& b, const char* why);
    void CollectEvents();
    void Deliver(std::vector<Event>& events);
    void ForgetPairs(Collider* c);
    // The velocity a contact point had on one side before the solver ran. Static colliders give
    // zero.
    Vector3 PreStepVelocityAt(const PhysicsTag* tag, const btVector3& point) const;
    bool RayQuery(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                  std::vector<RaycastHit>& out);
    RaycastHit MakeHit(const btCollisionObject* obj, int childIndex, const btVector3& point,
                       const btVector3& normal, float distance) const;

    Engine& engine_;
    // Bullet's world keeps plain pointers to these four parts. They are declared before it so that
    // it is destroyed before them.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::vector<RigidbodyBackend*> bodies_;
    std::vector<ColliderBackend*> colliders_;
    std::vector<WheelCollider*> wheels_;
    // Both lists are refilled at each step; they are members so that their memory can be reused.
    std::vector<std::pair<Rigidbody*, int>> wheelBodies_;  // this step's enabled wheels per body
    std::vector<Rigidbody*> wheelBody_;                    // this step's body of each wheel
    bool structureDirty_ = false;
    // True while Step is walking wheels_. RemoveWheel then blanks the slot instead of erasing it.
    bool steppingWheels_ = false;
    // Two generations of pairs. Comparing this step with the last one is what tells enter, stay
    // and exit apart.
    std::set<Pair> triggersNow_, triggersBefore_;
    std::set<Pair> contactsBefore_;
    std::map<Pair, ContactInfo> contactsNow_;
};

namespace {

// The project's layer matrix in the broad phase, plus the pairs that can never matter: a body against
// its own riding triggers, and two unmoving objects unless one is a trigger on a (kinematic) body.
struct LayerFilter final : btOverlapFilterCallback {
    // This callback replaces Bullet's own group and mask test. Bullet asks it when two bounding
    // boxes start to overlap and then keeps the pair, so an answer that would change later has no
    // effect until the object is inserted again.
    const ProjectSettings* settings = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        auto* ta = static_cast<const PhysicsTag*>(a->getUserPointer());
        auto* tb = static_cast<const PhysicsTag*>(b->getUserPointer());
        if (!ta || !tb) return false;
        // A riding trigger overlaps its own body nearly all the time; without this the body would
        // keep triggering itself.
        if (ta->body && ta->body == tb->body) return false;
        // Example: two pieces of track are both static and neither is a trigger, so they are
        // dropped here. A static checkpoint trigger against a kinematic body passes, because one
        // side is a trigger and the other a body, and goes on to the layer matrix.
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
            bool trigger = ta->trigger || tb->trigger;
            bool onBody = ta->body || tb->body;
            if (!trigger || !onBody) return false;
        }
        // The user index of a Bullet object carries its layer; whoever changes the layer has to
        // set it there too.
        return settings->LayersCollide(a->getUserIndex(), b->getUserIndex());
    }
};

// Bullet calls this for contacts where at least one object has CF_CUSTOM_MATERIAL_CALLBACK, which
// ApplyBodySettings and RebuildOwnObject set. For a compound the index names the child that was
// hit, so two parts of one body can have different materials. A collider without a material uses a
// default PhysicMaterial.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    auto* t0 = static_cast<const PhysicsTag*>(w0->getCollisionObject()->getUserPointer());
    auto* t1 = static_cast<const PhysicsTag*>(w1->getCollisionObject()->getUserPointer());
    if (!t0 || !t1) return true;
    static const PhysicMaterial kDefault;
    const PhysicMaterial* m0 = BulletWorld::EffectiveMaterial(BulletWorld::ColliderAt(t0, index0));
    const PhysicMaterial* m1 = BulletWorld::EffectiveMaterial(BulletWorld::ColliderAt(t1, index1));
    if (!m0) m0 = &kDefault;
    if (!m1) m1 = &kDefault;
    // Overwrites the values Bullet has just combined, before the solver reads them.
    cp.m_combinedFriction =
        PhysicMaterial::Combine(m0->dynamicFriction, m0->frictionCombine, m1->dynamicFriction, m1->frictionCombine);
    cp.m_combinedRestitution =
        PhysicMaterial::Combine(m0->bounciness, m0->bounceCombine, m1->bounciness, m1->bounceCombine);
    return true;
}

// The pose of `t` in the frame of its ancestor `root` (position scaled by the scales in between and by
// the root's own), from the local values, so it is exact and cheap to compare step to step.
bool RelativePose(const Transform* t, const Transform* root, Vector3& pos, Quaternion& rot) {
    pos = Vector3::zero;
    rot = Quaternion::identity;
    if (t == root) return true;
    pos = t->localPosition();
    rot = t->localRotation();
    const Transform* x = t->parent();
    // Goes up one ancestor at a time, applying its scale, then its rotation, then its position.
    // Example without rotation: a local position (1, 0, 0) under a parent at (0, 1, 0) with scale
    // 2 becomes (2, 1, 0); if the root has scale 3 the result is (6, 3, 0).
    for (; x && x != root; x = x->parent()) {
        pos = x->localRotation() * Vector3::Scale(x->localScale(), pos) + x->localPosition();
        rot = x->localRotation() * rot;
    }
    // Ran out of parents without meeting the root, so the object is not below it and the position
    // gathered so far means nothing.
    if (!x) return false;
    pos = Vector3::Scale(root->lossyScale(), pos);
    return true;
}

}  // namespace

// Turns what Bullet reports into a collider. An object that belongs to one collider ignores the
// index, which may be a triangle number there. For a body the index picks the compound child; an
// index outside the list, such as -1, falls back to the first child. Null means no tag or a body
// without colliders.
Collider* BulletWorld::ColliderAt(const PhysicsTag* tag, int childIndex) {
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider->collider;
    if (!tag->body) return nullptr;
    const auto& children = tag->body->childColliders;
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < children.size())
        return children[static_cast<size_t>(childIndex)]->collider;
    return children.empty() ? nullptr : children.front()->collider;
}

// A collider's own material instance wins over the shared one; null lets the caller choose the
// default.
const PhysicMaterial* BulletWorld::EffectiveMaterial(const Collider* c) {
    if (!c) return nullptr;
    if (c->instance_) return c->instance_.get();
    return c->sharedMaterial.get();
}

BulletWorld::BulletWorld(Engine& engine) : engine_(engine) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    auto filter = std::make_unique<LayerFilter>();
    filter->settings = &engine_.settings();
    filter_ = std::move(filter);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Static objects are refreshed by hand when they move; every step need not touch them.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(gravity));
    // A global of the Bullet library, not a member of the world, so it is shared by every world in
    // the process. The hook therefore keeps no state of a world and finds what it needs through
    // the tags.
    gContactAddedCallback = ContactAdded;
}

BulletWorld::~BulletWorld() {
    // Components may outlive the world (a test installs another): they lose their backends and keep
    // their settings, so they simply stop simulating.
    for (ColliderBackend* cb : colliders_) {
        // Taken down in stages: first everything leaves Bullet's world, then the compounds go, and
        // the backends with the shapes and tags come last, because bodies and colliders point into
        // each other until then.
        if (cb->object) world_->removeCollisionObject(cb->object.get());
        cb->object.reset();
    }
    for (RigidbodyBackend* b : bodies_) {
        if (b->inWorld) world_->removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->body) {
            // The velocities move back into the component, where the getters look when there is no
            // backend.
            b->rb->velocity_ = FromBt(b->body->getLinearVelocity());
            b->rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
            b->body->setCollisionShape(&b->empty);
        }
        b->compound.reset();
    }
    for (ColliderBackend* cb : colliders_) cb->collider->backend_.reset();
    for (RigidbodyBackend* b : bodies_) b->rb->backend_.reset();
    colliders_.clear();
    bodies_.clear();
}

// ---- registration ------------------------------------------------------------------------------------

void BulletWorld::AddRigidbody(Rigidbody* rb) {
    // A body already registered is left alone. Nothing reaches Bullet here; a new backend starts
    // with compoundDirty set, and the next sync builds the body.
    if (!rb || rb->backend_) return;
    rb->backend_ = std::make_unique<RigidbodyBackend>();
    RigidbodyBackend* b = rb->backend_.get();
    b->world = this;
    b->rb = rb;
    b->tag.body = b;
    bodies_.push_back(b);
    structureDirty_ = true;
}

void BulletWorld::RemoveRigidbody(Rigidbody* rb) {
    if (!rb || !rb->backend_ || rb->backend_->world != this) return;
    RigidbodyBackend* b = rb->backend_.get();
    for (ColliderBackend* cb : colliders_) {
        // Covers solid children and riding triggers alike, since both name the body as owner and
        // would be left pointing at a freed backend.
        if (cb->owner != b) continue;
        // Its colliders become static or join a body above at the next sync.
        if (cb->object) {
            world_->removeCollisionObject(cb->object.get());
            cb->object.reset();
        }
        cb->owner = nullptr;
        // Forces a new shape: one built for a moving body may be a convex hull where a static
        // collider needs the full triangle mesh.
        cb->shapeDirty = true;
    }
    if (b->inWorld) world_->removeRigidBody(b->body.get());
    b->inWorld = false;
    if (b->body) {
        rb->velocity_ = FromBt(b->body->getLinearVelocity());
        rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
        // The btRigidBody still points at the compound, so it is given the empty shape before the
        // compound is freed.
        b->body->setCollisionShape(&b->empty);
    }
    b->compound.reset();
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
    rb->backend_.reset();
    structureDirty_ = true;
}

void BulletWorld::AddCollider(Collider* c) {
    if (!c || c->backend_) return;
    c->backend_ = std::make_unique<ColliderBackend>();
    ColliderBackend* cb = c->backend_.get();
    cb->world = this;
    cb->collider = c;
    cb->tag.collider = cb;
    colliders_.push_back(cb);
    structureDirty_ = true;
}

// The pairs are forgotten before the backend is freed, so a removed collider takes part in no
// later event, and its partner gets no TriggerExit for it. If it was part of a compound, the body
// is rebuilt without it at the next sync.
void BulletWorld::RemoveCollider(Collider* c) {
    if (!c || !c->backend_ || c->backend_->world != this) return;
    ColliderBackend* cb = c->backend_.get();
    DetachCollider(*cb);
    ForgetPairs(c);
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), cb), colliders_.end());
    c->backend_.reset();
}

void BulletWorld::AddWheel(WheelCollider* w) {
    if (w && std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w);
}

void BulletWorld::RemoveWheel(WheelCollider* w) {
    auto it = std::find(wheels_.begin(), wheels_.end(), w);
    if (it == wheels_.end()) return;
    // Erasing would shift the later wheels, and wheelBody_ is matched to wheels_ by index.
    if (steppingWheels_) *it = nullptr;  // compacted after the wheel pass
    else wheels_.erase(it);
}

// Needed in all four containers: last step's pairs would otherwise bring the pointer back as an
// exit event or be compared through a dead collider.
void BulletWorld::ForgetPairs(Collider* c) {
    auto drop = [c](std::set<Pair>& s) {
        for (auto it = s.begin(); it != s.end();) it = (it->a == c || it->b == c) ? s.erase(it) : std::next(it);
    };
    drop(triggersNow_);
    drop(triggersBefore_);
    drop(contactsBefore_);
    for (auto it = contactsNow_.begin(); it != contactsNow_.end();)
        it = (it->first.a == c || it->first.b == c) ? contactsNow_.erase(it) : std::next(it);
}

// ---- structure ----------------------------------------------------------------------------------------

Rigidbody* BulletWorld::FindOwner(Collider* c) const {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        for (const auto& comp : t->gameObject()->components()) {
            auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            if (rb && !rb->destroyed() && rb->backend_ && rb->backend_->world == this) return rb;
        }
    }
    return nullptr;
}

void BulletWorld::DetachCompound(RigidbodyBackend& b) {
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
    if (b.body) b.body->setCollisionShape(&b.empty);
    b.compound.reset();
    b.childColliders.clear();
    b.compoundDirty = true;
}

// Undoes whichever form the collider has. A riding trigger has an owner but is not in the owner's
// list, so removing it leaves the compound alone; removing a solid one takes the whole compound
// down.
void BulletWorld::DetachCollider(ColliderBackend& cb) {
    if (cb.object) {
        world_->removeCollisionObject(cb.object.get());
        cb.object.reset();
    }
    if (cb.owner) {
        auto& list = cb.owner->colliders;
        auto it = std::find(list.begin(), list.end(), &cb);
        if (it != list.end()) {
            list.erase(it);
            DetachCompound(*cb.owner);
        }
    }
    cb.owner = nullptr;
}

// Decides again for each collider which body it belongs to and whether it is a trigger, and takes
// apart only what changed. Both the body it left and the body it joins lose their compound here
// and are rebuilt by SyncStructure.
void BulletWorld::FindOwners() {
    for (ColliderBackend* cb : colliders_) {
        Rigidbody* ownerRb = FindOwner(cb->collider);
        RigidbodyBackend* owner = ownerRb ? ownerRb->backend_.get() : nullptr;
        bool trigger = cb->collider->isTrigger;
        cb->parentSeen = cb->collider->transform()->parent();
        // The resolved test lets a new static collider through the first time, although its
        // defaults (no owner, no trigger) already match.
        if (cb->resolved && owner == cb->owner && trigger == cb->trigger) continue;
        cb->resolved = true;
        DetachCollider(*cb);
        cb->owner = owner;
        cb->trigger = trigger;
        cb->shapeDirty = true;
        // A trigger keeps its owner, so that it follows the body and is not tested against it, but
        // stays out of the compound.
        if (owner && !trigger) {
            owner->colliders.push_back(cb);
            DetachCompound(*owner);
        }
    }
}

// Does little when nothing is dirty, so it can be called ahead of every query. The order matters:
// owners first, because they decide which bodies and which own objects need building.
void BulletWorld::SyncStructure() {
    if (structureDirty_) {
        structureDirty_ = false;
        FindOwners();
    }
    for (RigidbodyBackend* b : bodies_) {
        bool dirty = b->compoundDirty || !b->body;
        // A collider whose shape changed takes the whole body with it, since the mass centre and
        // inertia depend on every child.
        for (ColliderBackend* cb : b->colliders) dirty = dirty || cb->shapeDirty;
        if (dirty) RebuildBody(*b);
    }
    for (ColliderBackend* cb : colliders_) {
        bool own = cb->trigger || !cb->owner;
        if (own && cb->shapeDirty) RebuildOwnObject(*cb);
    }
}

// Builds the Bullet shape from the collider's settings, with the world scale baked in, and records
// its offset and volume. It returns false with a warning when there is nothing usable to build.
// forBody asks for a shape that can move, which turns meshes into hulls and rules out terrain.
bool BulletWorld::BuildShape(ColliderBackend& cb, bool forBody) {
    Collider* c = cb.collider;
    // Cleared before the checks, so a collider that fails is not tried again at each sync; it
    // waits for ShapeChanged or another cause for a rebuild.
    cb.shapeDirty = false;
    cb.builtForBody = forBody;
    cb.shape.reset();
    cb.meshData.reset();
    cb.vertexData.clear();
    cb.indexData.clear();
    cb.heightData.clear();
    cb.shapeOffset = btTransform::getIdentity();
    cb.volume = 0;
    Vector3 scale = Abs(c->transform()->lossyScale());
    cb.builtScale = scale;
    // Logs once per collider. Most callers return its false, but a few ignore it and go on with a
    // fallback: the y axis for a capsule, a hull for a moving mesh, flat ground for a terrain.
    auto fail = [&](const std::string& why) {
        if (!cb.warned) Log::Warning("physics: " + std::string(c->GetType().name) + " on " + Describe(c) + ": " + why);
        cb.warned = true;
        return false;
    };
    const float kTiny = 1e-4f;

    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        // Example: size (2, 1, 4) at scale (1, 2, 1) gives half extents (1, 1, 2) and a volume of
        // 8 * 1 * 1 * 2 = 16. A zero size is raised to a tiny thickness so that volume and inertia
        // stay positive.
        Vector3 half = Vector3::Scale(Abs(box->size), scale) * 0.5f;
        if (!Finite(half) || !Finite(box->center)) return fail("size or center is not a finite number");
        half = Vector3::Max(half, Vector3(kTiny, kTiny, kTiny));
        cb.shape = std::make_unique<btBoxShape>(ToBt(half));
        // The centre uses the signed scale, so on a mirrored object the box lands on the mirrored
        // side.
        cb.shapeOffset = Shift(Vector3::Scale(box->center, c->transform()->lossyScale()));
        cb.volume = 8 * half.x * half.y * half.z;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        float r = std::fabs(sphere->radius) * std::max({scale.x, scale.y, scale.z});
        if (!std::isfinite(r) || !Finite(sphere->center)) return fail("radius or center is not a finite number");
        r = std::max(r, kTiny);
        cb.shape = std::make_unique<btSphereShape>(r);
        cb.shapeOffset = Shift(Vector3::Scale(sphere->center, c->transform()->lossyScale()));
        // 4.18879 is 4/3 of pi.
        cb.volume = 4.18879f * r * r * r;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
        int axis = capsule->direction;
        if (axis < 0 || axis > 2) {
            fail("direction " + std::to_string(axis) + " is not 0 (x), 1 (y) or 2 (z); using y");
            axis = 1;
        }
        // The height follows the scale along the capsule's axis and the radius the larger of the
        // other two. The modulo picks those two: for axis 2 they are 0 and 1.
        float along = scale[axis];
        float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::max(std::fabs(capsule->radius) * across, kTiny);
        float h = std::fabs(capsule->height) * along;
        if (!std::isfinite(r) || !std::isfinite(h) || !Finite(capsule->center))
            return fail("radius, height or center is not a finite number");
        // The collider's height includes the round caps, while Bullet wants the straight part
        // alone. Height 2 with radius 0.5 leaves 1; height 0.8 with the same radius leaves 0,
        // which is a sphere.
        float cylinder = std::max(0.0f, h - 2 * r);
        if (axis == 0) cb.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1) cb.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else cb.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        cb.shapeOffset = Shift(Vector3::Scale(capsule->center, c->transform()->lossyScale()));
        cb.volume = 3.14159265f * r * r * (cylinder + 4.0f / 3.0f * r);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
        // Vertices are scaled here with the sign kept, so a mirrored mesh is mirrored in the
        // physics too and the shape itself needs no scaling.
        Vector3 signedScale = c->transform()->lossyScale();
        if (mesh->vertices.empty()) return fail("the mesh has no vertices");
        for (const Vector3& v : mesh->vertices) {
            if (!Finite(v)) return fail("the mesh has a vertex that is not a finite number");
            Vector3 s = Vector3::Scale(v, signedScale);
            cb.vertexData.insert(cb.vertexData.end(), {s.x, s.y, s.z});
        }
        bool hull = mesh->convex || forBody;
        if (!mesh->convex && forBody)
            fail("a triangle mesh cannot move with a body; using its convex hull (set convex)");
        if (hull) {
            auto shape = std::make_unique<btConvexHullShape>(cb.vertexData.data(),
                                                             static_cast<int>(mesh->vertices.size()),
                                                             static_cast<int>(3 * sizeof(btScalar)));
            // Drops the points that do not shape the hull, which makes later collision tests
            // cheaper.
            shape->optimizeConvexHull();
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 e = hi - lo;
            // Half of the bounding box stands in for the hull's real volume. It affects how mass
            // is shared between the parts of a body, not the body's total mass.
            cb.volume = std::max(e.x() * e.y() * e.z() * 0.5f, kTiny);
            cb.shape = std::move(shape);
        } else {
            if (mesh->triangles.empty() || mesh->triangles.size() % 3 != 0)
                return fail("the mesh has " + std::to_string(mesh->triangles.size()) +
                            " triangle indices; a triangle mesh needs a positive multiple of 3");
            int count = static_cast<int>(mesh->vertices.size());
            // Bullet looks vertices up by index without checking, so one bad index would read
            // outside the buffer.
            for (size_t i = 0; i < mesh->triangles.size(); ++i) {
                int index = mesh->triangles[i];
                if (index < 0 || index >= count)
                    return fail("triangle index " + std::to_string(i) + " is " + std::to_string(index) +
                                ", outside the " + std::to_string(count) + " vertices");
            }
            // Copied, so that Bullet's pointer stays valid whatever the game later does to its
            // mesh.
            cb.indexData = mesh->triangles;
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(cb.indexData.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(cb.indexData.data());
            // Strides are in bytes from one triangle or vertex to the next. PHY_FLOAT below holds
            // because btScalar is a float in a single-precision Bullet.
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = count;
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(cb.vertexData.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            cb.meshData = std::make_unique<btTriangleIndexVertexArray>();
            cb.meshData->addIndexedMesh(part, PHY_INTEGER);
            // Bullet builds a tree over the triangles with compressed bounds, so a ray or contact
            // looks at a few triangles rather than the whole mesh. That cost is paid at each
            // rebuild.
            cb.shape = std::make_unique<btBvhTriangleMeshShape>(cb.meshData.get(), true, true);
        }
    } else if (dynamic_cast<TerrainCollider*>(c)) {
        if (forBody) return fail("a terrain cannot move with a body");
        Terrain* terrain = c->GetComponent<Terrain>();
        if (!terrain) return fail("there is no Terrain on the object");
        const TerrainData& d = terrain->terrainData;
        // The field is a square grid of n by n samples, and at least two per side are needed to
        // make one cell.
        int n = d.heightmapResolution;
        if (n < 2) return fail("heightmapResolution " + std::to_string(n) + " is less than 2");
        if (!(d.size.x > 0) || !(d.size.z > 0) || !std::isfinite(d.size.x) || !std::isfinite(d.size.z) ||
            !std::isfinite(d.size.y))
            return fail("the terrain size must be finite with positive width and length");
        // Widened before multiplying, so a large resolution does not overflow an int. A terrain
        // without heights is flat without a warning; a wrong number of them is flat with one.
        size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
        if (!d.heights.empty() && d.heights.size() != count)
            fail("the terrain has " + std::to_string(d.heights.size()) + " heights, expected " +
                 std::to_string(count) + "; using a flat terrain");
        // Heights are stored as fractions of size.y: 0.5 with a size.y of 20 becomes 10 m. A
        // sample that is not finite becomes 0, so one bad value does not spoil the range computed
        // below.
        cb.heightData.assign(count, 0.0f);
        if (d.heights.size() == count)
            for (size_t i = 0; i < count; ++i)
                cb.heightData[i] = std::isfinite(d.heights[i]) ? d.heights[i] * d.size.y : 0.0f;
        auto [lo, hi] = std::minmax_element(cb.heightData.begin(), cb.heightData.end());
        float minH = *lo, maxH = *hi;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(n, n, cb.heightData.data(), minH, maxH, 1, false);
        // Bullet spaces the samples one unit apart, so the horizontal scale is the size of a cell.
        // With 513 samples over 1024 m there are 512 cells of 2 m. Heights are already in metres
        // and keep scale 1.
        shape->setLocalScaling(btVector3(d.size.x / static_cast<float>(n - 1), 1, d.size.z / static_cast<float>(n - 1)));
        // Bullet centres the field on its bounds: the middle of the area and of the height range.
        cb.shapeOffset = Shift(Vector3(d.size.x * 0.5f, (minH + maxH) * 0.5f, d.size.z * 0.5f));
        cb.shape = std::move(shape);
    } else {
        return fail("this collider type has no shape");
    }
    return true;
}

// The inverse of PlaceBody: steps back from the centre of mass to the object's origin. With the
// centre at (0, 0.5, 0) and an unrotated body at (10, 1, 0), the object is at (10, 0.5, 0). The
// body must exist.
void BulletWorld::ObjectPose(const RigidbodyBackend& b, Vector3& pos, Quaternion& rot) const {
    btTransform t = b.body->getWorldTransform() * Shift(-b.com);
    pos = FromBt(t.getOrigin());
    rot = FromBt(t.getRotation());
}

// Takes the object's pose and moves Bullet's body to match, leaving its velocities alone. Bullet
// keeps a second pose for interpolation, which would still hold the old place if it were not set
// too.
void BulletWorld::PlaceBody(RigidbodyBackend& b, const Vector3& pos, const Quaternion& rot) {
    btTransform t = MakePose(pos, rot.normalized()) * Shift(b.com);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    // The bounds in the broad phase exist only while the body is in the world; updating them now
    // lets a query before the next step find the body in its new place.
    if (b.inWorld) world_->updateSingleAabb(b.body.get());
}

// Brings Bullet's body in line with the component's mass, kinematic state, constraints and
// sleeping. It leaves shape and pose alone, so the setters can call it without a rebuild.
void BulletWorld::ApplyBodySettings(RigidbodyBackend& b) {
    if (!b.body) return;
    Rigidbody* rb = b.rb;
    // Written as a negated comparison so that NaN is caught as well. The component's own mass is
    // corrected, because later code divides and multiplies by it.
    if (!(rb->mass > 0) || !std::isfinite(rb->mass)) {
        Log::Warning("physics: Rigidbody on " + Describe(rb) + ": mass " + std::to_string(rb->mass) +
                     " is not a positive number; using 1 kg");
        rb->mass = 1;
    }
    // The flags set by an earlier call are cleared first, so a body that stopped being kinematic
    // or gained a shape does not keep them.
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb->isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!b.hasShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.body->setCollisionFlags(flags);
    using C = RigidbodyConstraints;
    // The stored moments are for 1 kg, so a new mass needs no rebuild: 1/6 per kilogram at 1200 kg
    // gives 200. Bullet reads a 0 as an axis that cannot be turned.
    Vector3 inertia = b.unitInertia * rb->mass;
    if (HasFlag(rb->constraints, C::FreezeRotationX)) inertia.x = 0;
    if (HasFlag(rb->constraints, C::FreezeRotationY)) inertia.y = 0;
    if (HasFlag(rb->constraints, C::FreezeRotationZ)) inertia.z = 0;
    if (rb->isKinematic) b.body->setMassProps(0, btVector3(0, 0, 0));
    else b.body->setMassProps(rb->mass, ToBt(inertia));
    // setMassProps changes the inertia in the body's own frame; the world-frame version the solver
    // uses has to be recomputed from it.
    b.body->updateInertiaTensor();
    b.body->setLinearFactor(btVector3(HasFlag(rb->constraints, C::FreezePositionX) ? 0 : 1,
                                      HasFlag(rb->constraints, C::FreezePositionY) ? 0 : 1,
                                      HasFlag(rb->constraints, C::FreezePositionZ) ? 0 : 1));
    // Bullet's own damping stays off because Step applies the drag; with both, bodies would be
    // slowed twice.
    b.body->setDamping(0, 0);
    b.body->setSleepingThresholds(0.05f, 0.05f);
    // The forced call is needed because Bullet's ordinary setter does not leave
    // DISABLE_DEACTIVATION once it is set.
    if (!rb->sleepingAllowed || rb->isKinematic) b.body->forceActivationState(DISABLE_DEACTIVATION);
    else if (b.body->getActivationState() == DISABLE_DEACTIVATION) b.body->forceActivationState(ACTIVE_TAG);
    b.body->activate(true);
}

// Builds the compound from the body's solid colliders, works out mass centre and inertia, and puts
// the body back into the world where it was. The btRigidBody is made on the first call and reused
// afterwards. A body without usable colliders gets the empty shape and still falls and moves.
void BulletWorld::RebuildBody(RigidbodyBackend& b) {
    Rigidbody* rb = b.rb;
    Transform* root = rb->transform();
    Vector3 pos;
    Quaternion rot;
    bool existed = b.body != nullptr;
    // Read before anything else changes: the pose is derived from the old centre of mass, which is
    // replaced below. Keeping the object's pose rather than Bullet's means a new mass centre does
    // not move the object.
    if (existed) ObjectPose(b, pos, rot);
    else {
        pos = root->position();
        rot = root->rotation();
    }
    DetachCompound(b);

    struct Child {
        ColliderBackend* cb;
        btTransform frame;  // in the object's frame
    };
    std::vector<Child> children;
    for (ColliderBackend* cb : b.colliders) {
        // A shape built while the collider stood alone may be a triangle mesh, which cannot move,
        // so it is built again for the body.
        if (cb->shapeDirty || !cb->builtForBody) BuildShape(*cb, true);
        if (!RelativePose(cb->collider->transform(), root, cb->relPos, cb->relRot)) continue;
        cb->parentSeen = cb->collider->transform()->parent();
        // A collider whose shape could not be built is left out; the rest of the body still works.
        if (cb->shape) children.push_back({cb, MakePose(cb->relPos, cb->relRot) * cb->shapeOffset});
    }
    float totalVolume = 0;
    Vector3 centroid;
    for (const Child& ch : children) {
        totalVolume += ch.cb->volume;
        centroid += FromBt(ch.frame.getOrigin()) * ch.cb->volume;
    }
    // A centre set by the game wins. Otherwise it is the average weighted by volume: volumes 3 at
    // x = 0 and 1 at x = 4 put it at x = 1.
    b.com = rb->centerOfMassSet_ ? rb->centerOfMass_ : (totalVolume > 0 ? centroid / totalVolume : Vector3::zero);

    // Principal moments for 1 kg: each child's own inertia (mass shared by volume) moved to the centre of
    // mass, keeping the diagonal in the object's axes.
    Vector3 inertia;
    for (const Child& ch : children) {
        float m = totalVolume > 0 ? ch.cb->volume / totalVolume : 1.0f / static_cast<float>(children.size());
        btVector3 local;
        ch.cb->shape->calculateLocalInertia(m, local);
        btMatrix3x3 basis = ch.frame.getBasis();
        // Turns the child's inertia from its own axes into the object's: rotation, diagonal,
        // inverse rotation. Only the diagonal of the result is used.
        btMatrix3x3 tensor = basis.scaled(local) * basis.transpose();
        Vector3 d = FromBt(ch.frame.getOrigin()) - b.com;
        // The parallel axis theorem: a part away from the mass centre adds its mass times the
        // squared distance from each axis. Half the mass at (2, 0, 0) adds 0.5 * 4 = 2 about y and
        // z and nothing about x.
        inertia += Vector3(tensor[0][0] + m * (d.y * d.y + d.z * d.z), tensor[1][1] + m * (d.x * d.x + d.z * d.z),
                           tensor[2][2] + m * (d.x * d.x + d.y * d.y));
    }
    if (children.empty() || !(inertia.x > 0 && inertia.y > 0 && inertia.z > 0) || !Finite(inertia))
        inertia = Vector3(1.0f / 6, 1.0f / 6, 1.0f / 6);  // a 1 m cube
    b.unitInertia = inertia;

    b.hasShape = !children.empty();
    btCollisionShape* shape = &b.empty;
    if (b.hasShape) {
        // The flag asks Bullet for a bounding tree over the children, which is worth its upkeep
        // when there are more than eight.
        b.compound = std::make_unique<btCompoundShape>(children.size() > 8);
        for (const Child& ch : children) {
            // Bullet takes a body's origin as its centre of mass, so the children are shifted to
            // put that point at zero.
            b.compound->addChildShape(Shift(-b.com) * ch.frame, ch.cb->shape.get());
            b.childColliders.push_back(ch.cb);
        }
        shape = b.compound.get();
    }
    if (!existed) {
        btRigidBody::btRigidBodyConstructionInfo info(rb->mass > 0 ? rb->mass : 1, nullptr, shape,
                                                      ToBt(inertia * rb->mass));
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.tag);
        // A velocity given before the body existed was stored in the component and takes effect
        // here.
        b.body->setLinearVelocity(ToBt(rb->velocity_));
        b.body->setAngularVelocity(ToBt(rb->angularVelocity_));
    }
    b.body->setCollisionShape(shape);
    ApplyBodySettings(b);
    // Fast cars against thin walls: sweep when a step moves more than half the body's smallest size.
    if (b.hasShape) {
        // Example: a car about 4 by 1.2 by 1.8 m has a smallest side of 1.2, so sweeping starts at
        // 0.6 m per step, which is 30 m/s at 50 steps a second, with a sphere of radius 0.48. The
        // floor of 0.02 keeps very thin bodies from asking for a sweep of no size.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = hi - lo;
        float smallest = std::max(0.02f, std::min({e.x(), e.y(), e.z()}));
        b.body->setCcdMotionThreshold(smallest * 0.5f);
        b.body->setCcdSweptSphereRadius(smallest * 0.4f);
    }
    // Placed and given its layer before being added, because adding computes the bounds from the
    // pose and the pair filter reads the layer.
    PlaceBody(b, pos, rot);
    b.layer = ContactLayer(b);
    b.body->setUserIndex(b.layer);
    world_->addRigidBody(b.body.get());
    b.inWorld = true;
    b.compoundDirty = false;
    // Done for a new body only. On a rebuild these keep their old values, so a move the game made
    // through the Transform in the meantime is still noticed by PrepareStep.
    if (!existed) {
        b.writtenPos = root->position();
        b.writtenRot = root->rotation();
        b.goodPos = pos;
        b.goodRot = rot;
    }
}

void BulletWorld::RebuildOwnObject(ColliderBackend& cb) {
    if (cb.object) {
        world_->removeCollisionObject(cb.object.get());
        cb.object.reset();
    }
    // Without a shape there is no object at all, so the collider touches nothing and no ray hits
    // it until it is rebuilt.
    if (!BuildShape(cb, false)) return;
    Collider* c = cb.collider;
    cb.object = std::make_unique<btCollisionObject>();
    cb.object->setCollisionShape(cb.shape.get());
    // The body is named for a riding trigger alone; a static collider's tag has none, which
    // LayerFilter and PreStepVelocityAt rely on.
    cb.tag.body = cb.trigger ? cb.owner : nullptr;
    cb.tag.trigger = cb.trigger;
    cb.object->setUserPointer(&cb.tag);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Bullet still finds the trigger's contact points, which CollectEvents needs, but the solver
    // does not push anything apart.
    if (cb.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= cb.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    cb.object->setCollisionFlags(flags);
    if (cb.owner) cb.object->setActivationState(DISABLE_DEACTIVATION);
    // Solid static ground never moves by itself: asleep, Bullet skips it when it refreshes the bounds of
    // everything each step (a track has hundreds of such pieces). A move from the scene updates its
    // bounds explicitly (SyncStructure). Static triggers stay awake so they keep reporting bodies at rest.
    else if (!cb.trigger) cb.object->setActivationState(ISLAND_SLEEPING);
    Transform* t = c->transform();
    cb.writtenPos = t->position();
    cb.writtenRot = t->rotation();
    cb.object->setWorldTransform(MakePose(cb.writtenPos, cb.writtenRot.normalized()) * cb.shapeOffset);
    cb.layer = c->gameObject()->layer();
    cb.object->setUserIndex(cb.layer);
    world_->addCollisionObject(cb.object.get());
}

// ---- the step -----------------------------------------------------------------------------------------

void BulletWorld::PrepareStep(float dt) {
    for (RigidbodyBackend* b : bodies_) {
        if (!b->body) continue;
        Rigidbody* rb = b->rb;
        Transform* root = rb->transform();
        int layer = ContactLayer(*b);
        if (layer != b->layer) {
            // Re-inserting drops the old pairs so the matrix is asked again about every neighbour.
            b->layer = layer;
            b->body->setUserIndex(layer);
            if (b->inWorld) {
                world_->removeRigidBody(b->body.get());
                world_->addRigidBody(b->body.get());
            }
        }
        for (ColliderBackend* cb : b->colliders) {
            Transform* t = cb->collider->transform();
            // A collider under a new parent may belong to another body, so the relative pose is
            // not worth comparing; the sync at the end of this method sorts it out.
            if (t->parent() != cb->parentSeen) {
                structureDirty_ = true;
                continue;
            }
            Vector3 p;
            Quaternion q;
            // A collider on the body's own object has no relative pose to change. For the others
            // the comparison is exact: moving a part relative to its body rebuilds the compound,
            // mass centre and inertia included.
            if (t != root && (!RelativePose(t, root, p, q) || p != cb->relPos || q != cb->relRot)) b->compoundDirty = true;
        }
        // Game code moved the object: teleport the body there, velocities kept.
        Vector3 pos = root->position();
        Quaternion rot = root->rotation();
        if (pos != b->writtenPos || rot != b->writtenRot) {
            // A quaternion of almost zero length has no direction and cannot be normalised, so it
            // is refused like a NaN.
            if (Finite(pos) && Finite(rot) && rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w > 1e-6f) {
                PlaceBody(*b, pos, rot);
                b->goodPos = pos;
                b->goodRot = rot.normalized();
                b->body->activate(true);
            } else {
                Log::Warning("physics: " + Describe(rb) + " was moved to a pose that is not a finite number; kept where it was");
                Vector3 p;
                Quaternion q;
                ObjectPose(*b, p, q);
                // Writes the body's pose over the bad one, so that game code does not read the
                // broken values back.
                root->SetPositionAndRotation(p, q);
            }
            b->writtenPos = root->position();
            b->writtenRot = root->rotation();
        }
        if (rb->isKinematic) {
            // Kinematic moves: a velocity that reaches the target by the end of the step, so what the
            // body pushes feels the motion; the pose is set exactly afterwards.
            btVector3 v(0, 0, 0), w(0, 0, 0);
            Vector3 cur;
            Quaternion curRot;
            ObjectPose(*b, cur, curRot);
            if (b->hasMovePosition) v = ToBt((b->movePosition - cur) / dt);
            if (b->hasMoveRotation) {
                // The rotation that leads from the current pose to the target, in the world frame.
                Quaternion delta = b->moveRotation.normalized() * Quaternion::Inverse(curRot);
                btQuaternion d = ToBt(delta);
                // A quaternion and its negative are the same rotation, but one goes the long way
                // round. Flipping to a positive w picks the short way: 10 degrees back instead of
                // 350 forward.
                if (d.w() < 0) d = -d;
                btScalar angle = d.getAngle();
                if (angle > 1e-7f) w = d.getAxis() * (angle / dt);
            }
            b->body->setLinearVelocity(v);
            b->body->setAngularVelocity(w);
        } else if (b->hasMovePosition || b->hasMoveRotation) {
            Vector3 cur;
            Quaternion curRot;
            ObjectPose(*b, cur, curRot);
            // For a dynamic body a move is a teleport; the part without a target keeps its current
            // value.
            PlaceBody(*b, b->hasMovePosition ? b->movePosition : cur, b->hasMoveRotation ? b->moveRotation : curRot);
            b->hasMovePosition = b->hasMoveRotation = false;
        }
    }
    for (ColliderBackend* cb : colliders_) {
        if (!cb->object) continue;
        Transform* t = cb->collider->transform();
        if (cb->owner == nullptr && t->parent() != cb->parentSeen) structureDirty_ = true;
        int layer = cb->collider->gameObject()->layer();
        if (layer != cb->layer) {
            cb->layer = layer;
            cb->object->setUserIndex(layer);
            world_->removeCollisionObject(cb->object.get());
            world_->addCollisionObject(cb->object.get());
        }
        // A new scale needs a new shape. The pose is skipped because RebuildOwnObject, run by the
        // sync below, reads it from the Transform anyway.
        if (Abs(t->lossyScale()) != cb->builtScale) {
            cb->shapeDirty = true;
            continue;
        }
        Vector3 pos = t->position();
        Quaternion rot = t->rotation();
        // This is also how a riding trigger follows its body: its Transform moved when the last
        // step wrote the body's pose, so during a step the trigger stands where the body was at
        // its start.
        if (pos != cb->writtenPos || rot != cb->writtenRot) {
            cb->writtenPos = pos;
            cb->writtenRot = rot;
            // A pose that is not finite is not passed on; the object stays where it last was.
            if (Finite(pos) && Finite(rot)) {
                cb->object->setWorldTransform(MakePose(pos, rot.normalized()) * cb->shapeOffset);
                world_->updateSingleAabb(cb->object.get());
            }
        }
    }
    // Carries out the rebuilds and owner changes marked above, so that the simulation sees them in
    // this same step.
    SyncStructure();
}

void BulletWorld::PutBack(RigidbodyBackend& b, const char* why) {
    Log::Warning("physics: " + Describe(b.rb) + " " + why + "; put back at its last good pose");
    PlaceBody(b, b.goodPos, b.goodRot);
    // The velocities and gathered forces go too; otherwise whatever threw the body out would do it
    // again at the next step.
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->clearForces();
}

void BulletWorld::Step(float dt) {
    // The negated comparison also refuses NaN. A step of zero length would divide by zero in the
    // kinematic moves.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    world_->setGravity(ToBt(gravity));
    // Runs ahead of PrepareStep, which compares against Bullet bodies and objects and so needs
    // them to exist.
    SyncStructure();
    PrepareStep(dt);

    // Each wheel's body, and the enabled wheels of each body, found once for the step.
    wheelBodies_.clear();
    wheelBody_.assign(wheels_.size(), nullptr);
    for (size_t i = 0; i < wheels_.size(); ++i) {
        // Wheels without a body are counted together under null. The slot itself may be null if
        // the wheel was removed.
        Rigidbody* rb = wheels_[i] ? wheels_[i]->attachedRigidbody() : nullptr;
        wheelBody_[i] = rb;
        auto it = std::find_if(wheelBodies_.begin(), wheelBodies_.end(), [&](const auto& e) { return e.first == rb; });
        if (it == wheelBodies_.end()) wheelBodies_.push_back({rb, 1});
        else ++it->second;
    }
    steppingWheels_ = true;
    // The wheels run before the velocities are updated and Bullet integrates, so a force one puts
    // on its body acts in this step. Each is told how many wheels share its body.
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider* w = wheels_[i];
        if (!w) continue;
        Rigidbody* rb = wheelBody_[i];
        int count = 1;
        for (const auto& e : wheelBodies_)
            if (e.first == rb) count = e.second;
        w->PhysicsStep(dt, count, rb);
    }
    steppingWheels_ = false;
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), nullptr), wheels_.end());

    btVector3 g = Finite(gravity) ? ToBt(gravity) : btVector3(0, 0, 0);
    for (RigidbodyBackend* b : bodies_) {
        if (!b->inWorld) continue;
        btRigidBody* body = b->body.get();
        Rigidbody* rb = b->rb;
        if (!rb->isKinematic) {
            // Set again at each step, which is why SetUseGravity has nothing to do but store the
            // flag and why a changed world gravity reaches every body.
            body->setGravity(rb->useGravity ? g : btVector3(0, 0, 0));
            // Example: drag 2 at dt 0.02 gives 1 / 1.04, so 10 m/s becomes about 9.62. The divisor
            // is at least 1, so the result cannot overshoot zero.
            btVector3 v = body->getLinearVelocity() * (1 / (1 + std::max(0.0f, rb->drag) * dt));
            btVector3 w = body->getAngularVelocity() * (1 / (1 + std::max(0.0f, rb->angularDrag) * dt));
            w += ToBt(b->pendingAngularAcceleration * dt);
            body->setLinearVelocity(v);
            body->setAngularVelocity(w);
        }
        b->pendingAngularAcceleration = Vector3::zero;
        // Taken after the drag and before the solver, which makes it the speed at which bodies run
        // into each other in this step.
        b->preVelocity = body->getLinearVelocity();
        b->preAngular = body->getAngularVelocity();
        b->preCom = body->getWorldTransform().getOrigin();
    }

    // Zero substeps tells Bullet to advance by exactly dt in one go. Otherwise it would collect
    // time and split it by its own fixed step, and one call here would no longer be one step.
    world_->stepSimulation(dt, 0, dt);
    // Poses are written to the scene before the events go out, so handlers see the objects where
    // the step left them.
    FinishStep(dt);
    CollectEvents();
}

// Brings Bullet's result back to the scene: finishes kinematic moves, limits spin, rescues bodies
// that left the world and writes the poses to the Transforms.
void BulletWorld::FinishStep(float /*dt*/) {
    using C = RigidbodyConstraints;
    for (RigidbodyBackend* b : bodies_) {
        if (!b->inWorld) continue;
        btRigidBody* body = b->body.get();
        Rigidbody* rb = b->rb;
        if (rb->isKinematic) {
            if (b->hasMovePosition || b->hasMoveRotation) {
                Vector3 cur;
                Quaternion curRot;
                ObjectPose(*b, cur, curRot);
                // Bullet does not move kinematic bodies by itself, so the target is set exactly
                // here and then consumed.
                PlaceBody(*b, b->hasMovePosition ? b->movePosition : cur, b->hasMoveRotation ? b->moveRotation : curRot);
                b->hasMovePosition = b->hasMoveRotation = false;
            }
        } else if (body->isActive()) {
            // Spin about frozen local axes is removed, then the spin limit applied.
            btVector3 w = body->getAngularVelocity();
            const btMatrix3x3& basis = body->getWorldTransform().getBasis();
            const C flags[3] = {C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ};
            for (int i = 0; i < 3; ++i) {
                if (!HasFlag(rb->constraints, flags[i])) continue;
                // Column i of the rotation is the body's local axis i in world space. Taking away
                // the part of the spin along it leaves the rest: a spin of (1, 2, 3) with y frozen
                // and the body upright becomes (1, 0, 3).
                btVector3 axis = basis.getColumn(i);
                w -= axis * axis.dot(w);
            }
            float limit = std::max(0.0f, rb->maxAngularVelocity);
            // Shortens the spin to the limit and keeps its axis: 14 rad/s with a limit of 7 is
            // halved.
            if (w.length2() > limit * limit && w.length2() > 0) w *= limit / w.length();
            body->setAngularVelocity(w);
        }
        const btVector3& o = body->getWorldTransform().getOrigin();
        btQuaternion r = body->getWorldTransform().getRotation();
        bool finite = Finite(o) && Finite(body->getLinearVelocity()) && Finite(body->getAngularVelocity()) &&
                      std::isfinite(r.w()) && std::isfinite(r.x());
        if (!finite) PutBack(*b, "got a pose or velocity that is not a finite number");
        else if (o.y() < kLowestY) PutBack(*b, "fell below the world");
        else if (std::fabs(o.x()) > kFarthest || std::fabs(o.z()) > kFarthest) PutBack(*b, "left the world");
        // Leaving the Transforms of sleeping bodies alone saves the cost of updating their
        // children at each step.
        if (!body->isActive() && !rb->isKinematic) continue;  // asleep: nothing moved
        Vector3 pos;
        Quaternion rot;
        ObjectPose(*b, pos, rot);
        b->goodPos = pos;
        b->goodRot = rot;
        Transform* root = rb->transform();
        root->SetPositionAndRotation(pos, rot);
        // Read back instead of copied from pos and rot: a Transform under a parent stores local
        // values, and rounding on the way could return a slightly different pose. Comparing with
        // the read-back value keeps that from looking like a move by the game.
        b->writtenPos = root->position();
        b->writtenRot = root->rotation();
    }
    // Refreshes the bounds of the awake objects, so that queries made between steps find the
    // bodies in their new places.
    world_->updateAabbs();
}

// ---- events ---------------------------------------------------------------------------------------------

Vector3 BulletWorld::PreStepVelocityAt(const PhysicsTag* tag, const btVector3& point) const {
    if (!tag) return Vector3::zero;
    const RigidbodyBackend* b = tag->body;
    if (!b || (tag->collider && !tag->trigger)) return Vector3::zero;
    // Linear velocity plus spin crossed with the arm from the mass centre. Spinning at 2 rad/s
    // about y, a point 1 m along x moves at (0, 0, -2).
    return FromBt(b->preVelocity + b->preAngular.cross(point - b->preCom));
}

// Reads the contacts Bullet kept from this step, sorts them into trigger and collision pairs, and
// compares them with the last step to decide the events. Triggers report enter, stay and exit;
// collisions report their start alone.
void BulletWorld::CollectEvents() {
    // After the swap the last step's pairs are in triggersBefore_, and the older set is emptied
    // for reuse.
    triggersBefore_.swap(triggersNow_);
    triggersNow_.clear();
    contactsBefore_.clear();
    for (const auto& [pair, info] : contactsNow_) contactsBefore_.insert(pair);
    contactsNow_.clear();

    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        auto* ta = static_cast<const PhysicsTag*>(m->getBody0()->getUserPointer());
        auto* tb = static_cast<const PhysicsTag*>(m->getBody1()->getUserPointer());
        if (!ta || !tb) continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > 0.01f) continue;  // kept by Bullet for stability, not touching
            Collider* ca = ColliderAt(ta, pt.m_index0);
            Collider* cb = ColliderAt(tb, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            // Bullet may list a pair either way round, and differently from step to step. Ordering
            // by instance id keeps it one pair, so that it does not seem to end and begin again.
            bool swap = cb->instanceId() < ca->instanceId();
            Pair key{swap ? cb : ca, swap ? ca : cb};
            if (ta->trigger || tb->trigger) {
                // A set, so many contact points between the same two colliders still make one
                // event.
                triggersNow_.insert(key);
                continue;
            }
            ContactInfo& info = contactsNow_[key];
            // Bullet's normal points from body 1 to body 0; ours, for key.a, from the other towards it.
            btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            btVector3 mid = (pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f;
            ContactPoint cp;
            cp.point = FromBt(mid);
            cp.normal = FromBt(normal);
            cp.separation = pt.getDistance();
            cp.thisCollider = key.a;
            cp.otherCollider = key.b;
            info.points.push_back(cp);
            // Adds up the impulses along the normals; friction is not included.
            info.impulse += FromBt(normal * pt.getAppliedImpulse());
            // The first touching point gives the velocity for the whole pair. If a moves at (10,
            // 0, 0) into a standing b, the velocity of b relative to a is (-10, 0, 0).
            if (!info.haveVelocity) {
                Vector3 va = PreStepVelocityAt(swap ? tb : ta, mid);
                Vector3 vb = PreStepVelocityAt(swap ? ta : tb, mid);
                info.relativeVelocity = vb - va;
                info.haveVelocity = true;
            }
        }
    }

    // The whole list is made before the first handler runs. Handlers may remove colliders, and
    // ForgetPairs would then change the very sets being walked.
    std::vector<Event> events;
    auto add = [&](EventKind kind, Collider* self, Collider* other) { events.push_back({kind, self, other, {}}); };
    for (const Pair& p : triggersNow_) {
        EventKind kind = triggersBefore_.count(p) ? EventKind::TriggerStay : EventKind::TriggerEnter;
        add(kind, p.a, p.b);
        add(kind, p.b, p.a);
    }
    for (const Pair& p : triggersBefore_) {
        if (triggersNow_.count(p)) continue;
        add(EventKind::TriggerExit, p.a, p.b);
        add(EventKind::TriggerExit, p.b, p.a);
    }
    for (const auto& [p, info] : contactsNow_) {
        if (contactsBefore_.count(p)) continue;
        // One event for each side. The stored values are seen from a, so b gets normals, impulse
        // and relative velocity with the opposite sign.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? p.a : p.b;
            Collider* other = side == 0 ? p.b : p.a;
            Event e{EventKind::CollisionEnter, self, other, {}};
            Collision& c = e.collision;
            c.collider = other;
            c.gameObject = other->gameObject();
            c.transform = other->transform();
            c.rigidbody = other->attachedRigidbody();
            float sign = side == 0 ? 1.0f : -1.0f;
            c.relativeVelocity = info.relativeVelocity * sign;
            c.impulse = info.impulse * sign;
            for (ContactPoint cp : info.points) {
                cp.normal = cp.normal * sign;
                cp.thisCollider = self;
                cp.otherCollider = other;
                c.contacts.push_back(cp);
            }
            events.push_back(std::move(e));
        }
    }
    if (!events.empty()) Deliver(events);
}

// Calls the handlers on the collider's object and, if the body sits on another object, on the
// body's as well, so a script on the racer hears about contacts of its parts.
void BulletWorld::Deliver(std::vector<Event>& events) {
    for (Event& e : events) {
        Collider* self = e.self.get();
        // An earlier handler in the same list may have destroyed, unregistered or deactivated this
        // collider; its remaining events are dropped.
        if (!self || !e.other || !self->backend_ || !self->gameObject()->activeInHierarchy()) continue;
        // The collider's object, and the body's object when the collider sits on a child.
        Ref<GameObject> targets[2] = {self->gameObject(), nullptr};
        if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != self->gameObject())
            targets[1] = rb->gameObject();
        for (const Ref<GameObject>& target : targets) {
            GameObject* go = target.get();
            if (!go) continue;
            // A copy of the list, since a handler may add or destroy components on the object it
            // is called for.
            std::vector<Ref<Behaviour>> behaviours;
            for (Behaviour* b : go->GetComponents<Behaviour>()) behaviours.emplace_back(b);
            for (const Ref<Behaviour>& ref : behaviours) {
                Behaviour* b = ref.get();
                // Tested again before each behaviour: the one called just before may have
                // destroyed this behaviour or either collider.
                if (!b || !e.self || !e.other) continue;
                switch (e.kind) {
                    case EventKind::TriggerEnter: b->OnTriggerEnter(e.other.get()); break;
                    case EventKind::TriggerStay: b->OnTriggerStay(e.other.get()); break;
                    case EventKind::TriggerExit: b->OnTriggerExit(e.other.get()); break;
                    case EventKind::CollisionEnter: b->OnCollisionEnter(e.collision); break;
                }
            }
        }
    }
}

// ---- queries --------------------------------------------------------------------------------------------

namespace {

bool LayerAllowed(const Collider* c, uint32_t mask) {
    int layer = c->gameObject()->layer();
    // Bit n of the mask stands for layer n: mask 5 has bits 0 and 2, so layer 2 passes and layer 1
    // does not. The range test comes first because shifting by 32 or more is undefined.
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
}

// Triggers never block rays; layers are each collider's own.
bool QueryWants(const btBroadphaseProxy* proxy) {
    // A quick test on the whole object. Layers cannot be decided here, because the children of one
    // compound may lie in different layers; AcceptRayHit does that for each hit.
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* tag = static_cast<const PhysicsTag*>(obj->getUserPointer());
    return tag && !tag->trigger && (tag->collider || (tag->body && tag->body->hasShape));
}

// One hit reported by Bullet's ray test, as the queries see it: the compound child it hit (-1 for a
// collider's own object), the triangle of a collider's own mesh (or -1) and the world normal. False for a
// collider outside the layer mask.
struct RayHitInfo {
    int child = -1;
    int triangle = -1;
    btVector3 normal{0, 1, 0};
};

bool AcceptRayHit(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace, uint32_t mask, RayHitInfo& out) {
    auto* tag = static_cast<const PhysicsTag*>(r.m_collisionObject->getUserPointer());
    // Bullet uses this one field for two things: the child number in a compound and the triangle
    // number in a mesh or height field. Whether the tag names a collider tells which it is.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const bool own = tag && tag->collider;
    Collider* c = BulletWorld::ColliderAt(tag, own ? -1 : index);
    if (!c || !LayerAllowed(c, mask)) return false;
    // Written only once the hit is accepted. NearestRay passes its stored result in here, so a
    // refused hit must not disturb it.
    out.child = own ? -1 : index;
    out.triangle = own ? index : -1;
    // Some Bullet shapes give the normal in the object's frame; the object's rotation brings it to
    // world space.
    out.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return true;
}

// Every hit along the ray (RaycastAll).
struct RayCollector final : btCollisionWorld::RayResultCallback {
    struct Found {
        const btCollisionObject* object;
        int child;
        float fraction;
        btVector3 normal;
    };
    uint32_t mask = kAllLayers;
    std::vector<Found> found;
    // Bullet's default ray test against convex shapes is approximate: against a large ground box it is
    // centimetres off, and that noise shakes every wheel's spring. The GJK cast is exact.
    RayCollector() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        RayHitInfo info;
        if (AcceptRayHit(r, normalInWorldSpace, mask, info))
            found.push_back({r.m_collisionObject, info.child, r.m_hitFraction, info.normal});
        // The fraction is handed back unchanged, so Bullet does not shorten the ray and goes on to
        // report the hits further away.
        return m_closestHitFraction;
    }
};

// Keeps the nearest hit of a swept shape.
struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
    uint32_t mask = kAllLayers;
    const btCollisionObject* object = nullptr;
    int child = -1;
    btVector3 point, normal;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryWants(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        auto* tag = static_cast<const PhysicsTag*>(r.m_hitCollisionObject->getUserPointer());
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // For a collider's own object the number is a triangle, not a child, so it is dropped.
        if (tag && tag->collider) index = -1;
        Collider* c = BulletWorld::ColliderAt(tag, index);
        // Returning the old fraction for a refused collider lets the sweep pass through it to
        // whatever is behind.
        if (!c || !LayerAllowed(c, mask)) return m_closestHitFraction;
        object = r.m_hitCollisionObject;
        child = index;
        point = r.m_hitPointLocal;  // Bullet reports the sweep's point in world space
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Bullet reports only hits nearer than this, so the last one accepted is the nearest.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

// Fills in the game's view of a hit. The normal is made unit length, or straight up if Bullet gave
// none, so callers can use it without a test.
RaycastHit BulletWorld::MakeHit(const btCollisionObject* obj, int childIndex, const btVector3& point,
                                const btVector3& normal, float distance) const {
    RaycastHit hit;
    auto* tag = static_cast<const PhysicsTag*>(obj->getUserPointer());
    hit.collider = ColliderAt(tag, childIndex);
    hit.transform = hit.collider ? hit.collider->transform() : nullptr;
    hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    hit.point = FromBt(point);
    btVector3 n = normal.length2() > 0 ? normal.normalized() : btVector3(0, 1, 0);
    hit.normal = FromBt(n);
    hit.distance = distance;
    return hit;
}

// Collects at most one hit per collider, nearest first. A request that makes no sense (a value
// that is not finite, no direction, no positive length) finds nothing.
bool BulletWorld::RayQuery(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                           std::vector<RaycastHit>& out) {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0) || direction.sqrMagnitude() < 1e-12f) return false;
    // Builds what is new or dirty, but does not look for moved Transforms; an object moved through
    // its Transform since the last step is still found at its old place.
    SyncStructure();
    // An infinite distance is allowed and becomes the longest ray.
    float length = std::min(maxDistance, kLongestRay);
    Vector3 dir = direction.normalized();
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector rays;
    rays.mask = layerMask;
    world_->rayTest(from, to, rays);
    // Bullet reports hits in the order it visits its tree, not by distance.
    std::sort(rays.found.begin(), rays.found.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    std::set<const Collider*> seen;  // one hit per collider: the nearest (a mesh is crossed twice)
    for (const auto& f : rays.found) {
        // The fraction runs from 0 at the origin to 1 at the end of the ray: 0.25 on a ray of 40 m
        // is a hit at 10 m.
        RaycastHit hit = MakeHit(f.object, f.child, from.lerp(to, f.fraction), f.normal, f.fraction * length);
        if (!seen.insert(hit.collider).second) continue;
        out.push_back(hit);
    }
    return !out.empty();
}

bool BulletWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                          uint32_t layerMask) {
    return RaycastIgnoring(origin, direction, maxDistance, hit, layerMask, nullptr);
}

namespace {

// The nearest hit, skipping one body, with nothing allocated: the wheels cast four of these per car and
// step. Bullet shortens the ray to each hit it accepts, which prunes the rest of the walk.
struct NearestRay final : btCollisionWorld::RayResultCallback {
    uint32_t mask = kAllLayers;
    const Rigidbody* ignore = nullptr;
    const btCollisionObject* object = nullptr;
    RayHitInfo info;
    NearestRay() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!QueryWants(proxy)) return false;
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = static_cast<const PhysicsTag*>(obj->getUserPointer());
        // Leaves out the ignored body as a whole, so a wheel's ray can start inside its own car.
        return !(ignore && tag->body && tag->body->rb == ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (!AcceptRayHit(r, normalInWorldSpace, mask, info)) return m_closestHitFraction;
        object = r.m_collisionObject;
        // The base class answers its own hasHit from this member, so it is kept in step with
        // object.
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

// The nearest hit, or false with hit left as it was. ignore may be null.
bool BulletWorld::RaycastIgnoring(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  RaycastHit& hit, uint32_t layerMask, const Rigidbody* ignore) {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0) || direction.sqrMagnitude() < 1e-12f) return false;
    SyncStructure();
    const float length = std::min(maxDistance, kLongestRay);
    const Vector3 dir = direction.normalized();
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    NearestRay ray;
    ray.mask = layerMask;
    ray.ignore = ignore;
    world_->rayTest(from, to, ray);
    if (!ray.object) return false;
    hit = MakeHit(ray.object, ray.info.child, from.lerp(to, ray.m_closestHitFraction), ray.info.normal,
                  ray.m_closestHitFraction * length);
    // A triangle number makes sense for a static mesh or terrain alone; a body's meshes are hulls.
    hit.triangleIndex = hit.rigidbody ? -1 : ray.info.triangle;
    return true;
}

std::vector<RaycastHit> BulletWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                uint32_t layerMask) {
    std::vector<RaycastHit> hits;
    RayQuery(origin, direction, maxDistance, layerMask, hits);
    return hits;
}

// Sweeps a sphere along the ray and reports the first thing it touches. The distance is how far
// the centre travelled, not the distance to the point: radius 0.5 cast down from 3 m above flat
// ground gives 2.5.
bool BulletWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                             RaycastHit& hit, uint32_t layerMask) {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0) || !(radius > 0) || !std::isfinite(radius) ||
        direction.sqrMagnitude() < 1e-12f)
        return false;
    SyncStructure();
    float length = std::min(maxDistance, kLongestRay);
    Vector3 dir = direction.normalized();
    // Lives on the stack: it is only the query's shape and does not enter the world.
    btSphereShape sphere(radius);
    SweepCollector sweep;
    sweep.mask = layerMask;
    btTransform from = Shift(origin), to = Shift(origin + dir * length);
    world_->convexSweepTest(&sphere, from, to, sweep);
    if (!sweep.object) return false;
    hit = MakeHit(sweep.object, sweep.child, sweep.point, sweep.normal, sweep.m_closestHitFraction * length);
    return true;
}

std::unique_ptr<PhysicsWorld> CreateBulletWorld(Engine& engine) { return std::make_unique<BulletWorld>(engine); }

// ---- Rigidbody, the Bullet side -------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;
// Defined here and not in the header, because destroying the backend needs its full type, which
// only this file has.
Rigidbody::~Rigidbody() = default;

namespace {
// The body's Bullet object, built on demand (a getter right after AddComponent sees the real body).
btRigidBody* BodyOf(const Rigidbody* rb) {
    // Null without a backend, and the callers then use the values stored in the component. The
    // sync may build other dirty bodies as well. The object returned stays the same through later
    // rebuilds, until the Rigidbody is removed from the world.
    RigidbodyBackend* b = rb->backend();
    if (!b) return nullptr;
    if (!b->body || b->compoundDirty) b->world->SyncStructure();
    return b->body.get();
}

// Used by the setters to refuse bad input with a warning, so that the previous value stays in
// force.
bool Usable(const Vector3& v, const char* what, const Rigidbody* rb) {
    if (Finite(v)) return true;
    Log::Warning(std::string("physics: ") + what + " on " + Describe(rb) + " is not a finite number; ignored");
    return false;
}
}  // namespace

void Rigidbody::SetMass(float kg) {
    if (!(kg > 0) || !std::isfinite(kg)) {
        Log::Warning("physics: mass " + std::to_string(kg) + " for " + Describe(this) + " is not positive; ignored");
        return;
    }
    // Stored first, so that a body built by the call below already gets the new mass.
    mass = kg;
    if (BodyOf(this)) backend_->world->ApplyBodySettings(*backend_);
}

// Step and FinishStep read these fields at each step, so nothing has to be passed on to Bullet.
// With 0 as the first argument std::max also turns NaN into 0.
void Rigidbody::SetDrag(float perSecond) { drag = std::max(0.0f, perSecond); }
void Rigidbody::SetAngularDrag(float perSecond) { angularDrag = std::max(0.0f, perSecond); }
void Rigidbody::SetUseGravity(bool on) { useGravity = on; }
void Rigidbody::SetMaxAngularVelocity(float radPerSecond) { maxAngularVelocity = std::max(0.0f, radPerSecond); }

void Rigidbody::SetKinematic(bool on) {
    if (isKinematic == on) return;
    isKinematic = on;
    if (backend_) {
        // Bullet files kinematic and dynamic bodies differently in the broad phase: re-insert.
        backend_->compoundDirty = true;
        // Move targets mean a swept motion for a kinematic body and a teleport for a dynamic one,
        // so those still waiting are dropped at the change.
        backend_->hasMovePosition = backend_->hasMoveRotation = false;
        backend_->world->SyncStructure();
        if (!on && backend_->body) backend_->body->setLinearVelocity(btVector3(0, 0, 0));
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints = c;
    if (BodyOf(this)) backend_->world->ApplyBodySettings(*backend_);
}

void Rigidbody::SetSleepingAllowed(bool allowed) {
    sleepingAllowed = allowed;
    if (BodyOf(this)) backend_->world->ApplyBodySettings(*backend_);
}

// Reads Bullet's live value; velocity_ stands in while there is no body and holds the last
// velocity after it was removed.
Vector3 Rigidbody::velocity() const {
    btRigidBody* body = BodyOf(this);
    return body ? FromBt(body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!Usable(v, "velocity", this)) return;
    // Stored before BodyOf, because a body built by that call takes its starting velocity from
    // here.
    velocity_ = v;
    if (btRigidBody* body = BodyOf(this)) {
        // The linear factor is 0 on frozen world axes: with y frozen, (3, 5, 1) becomes (3, 0, 1).
        body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
        body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    btRigidBody* body = BodyOf(this);
    return body ? FromBt(body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!Usable(w, "angular velocity", this)) return;
    angularVelocity_ = w;
    if (btRigidBody* body = BodyOf(this)) {
        // Spin about a frozen local axis is not filtered here; FinishStep takes it out at the next
        // step.
        body->setAngularVelocity(ToBt(w));
        body->activate(true);
    }
}

Vector3 Rigidbody::centerOfMass() const {
    if (centerOfMassSet_) return centerOfMass_;
    return BodyOf(this) ? backend_->com : centerOfMass_;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    if (!Usable(local, "centre of mass", this)) return;
    centerOfMass_ = local;
    centerOfMassSet_ = true;
    if (backend_) {
        // The compound's children are placed relative to the mass centre and the inertia is
        // measured about it, so both have to be rebuilt. The object itself does not move.
        backend_->compoundDirty = true;
        backend_->world->SyncStructure();
    }
}

void Rigidbody::ResetCenterOfMass() {
    // Goes back to the centre worked out from the colliders' volumes.
    centerOfMassSet_ = false;
    centerOfMass_ = Vector3::zero;
    if (backend_) {
        backend_->compoundDirty = true;
        backend_->world->SyncStructure();
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* body = BodyOf(this)) return FromBt(body->getWorldTransform().getOrigin());
    return transform()->TransformPoint(centerOfMass());
}

Vector3 Rigidbody::inertiaTensor() const {
    // The principal moments for the current mass, without regard to frozen axes. Without a body it
    // is that of a 1 m cube, mass / 6 on each axis.
    if (BodyOf(this)) return backend_->unitInertia * mass;
    return Vector3(mass / 6, mass / 6, mass / 6);
}

// Bullet's pose rather than the Transform's. The two differ after game code moves the Transform,
// until the next step carries the move over.
Vector3 Rigidbody::position() const {
    if (BodyOf(this)) {
        Vector3 p;
        Quaternion q;
        backend_->world->ObjectPose(*backend_, p, q);
        return p;
    }
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (BodyOf(this)) {
        Vector3 p;
        Quaternion q;
        backend_->world->ObjectPose(*backend_, p, q);
        return q;
    }
    return transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    if (!Usable(p, "position", this)) return;
    // The Transform is set first and the body placed from what it reads back. Recording the same
    // value as written keeps the next step from treating it as another move, and as the good pose
    // it is where PutBack would return.
    transform()->SetPosition(p);
    if (BodyOf(this)) {
        RigidbodyBackend& b = *backend_;
        b.world->PlaceBody(b, transform()->position(), transform()->rotation());
        b.writtenPos = b.goodPos = transform()->position();
        b.writtenRot = b.goodRot = transform()->rotation();
        b.body->activate(true);
    }
}

void Rigidbody::SetRotation(const Quaternion& q) {
    if (!Finite(q)) {
        Log::Warning("physics: rotation for " + Describe(this) + " is not a finite number; ignored");
        return;
    }
    transform()->SetRotation(q.normalized());
    if (BodyOf(this)) {
        RigidbodyBackend& b = *backend_;
        b.world->PlaceBody(b, transform()->position(), transform()->rotation());
        b.writtenPos = b.goodPos = transform()->position();
        b.writtenRot = b.goodRot = transform()->rotation();
        b.body->activate(true);
    }
}

// Takes effect in the next step, and a second call before then replaces the first. Without a
// backend there is no step to wait for, so the object moves at once.
void Rigidbody::MovePosition(const Vector3& p) {
    if (!Usable(p, "MovePosition target", this)) return;
    if (!backend_) {
        transform()->SetPosition(p);
        return;
    }
    backend_->hasMovePosition = true;
    backend_->movePosition = p;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!Finite(q)) {
        Log::Warning("physics: MoveRotation target for " + Describe(this) + " is not a finite number; ignored");
        return;
    }
    if (!backend_) {
        transform()->SetRotation(q.normalized());
        return;
    }
    backend_->hasMoveRotation = true;
    backend_->moveRotation = q.normalized();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Kinematic bodies are moved by their targets and take no forces.
    if (!Usable(force, "force", this) || isKinematic) return;
    btRigidBody* body = BodyOf(this);
    if (!body) {
        // No world to integrate over: only the instantaneous modes mean anything.
        if (mode == ForceMode::Impulse) velocity_ += force / mass;
        else if (mode == ForceMode::VelocityChange) velocity_ += force;
        return;
    }
    btVector3 f = ToBt(force);
    // Forces add up in Bullet and act over the next step, while impulses change the velocity at
    // once. The two modes that ignore mass are multiplied by it, because Bullet divides by it
    // again: 3 m/s² on 1000 kg is applied as 3000 N.
    switch (mode) {
        case ForceMode::Force: body->applyCentralForce(f); break;
        case ForceMode::Acceleration: body->applyCentralForce(f * mass); break;
        case ForceMode::Impulse: body->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: body->applyCentralImpulse(f * mass); break;
    }
    // A sleeping body is not integrated, so without waking it the force would have no visible
    // effect.
    body->activate();
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    // Turned by the object's rotation only; its scale does not change the strength.
    AddForce(transform()->rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    if (!Usable(force, "force", this) || !Usable(worldPoint, "force position", this) || isKinematic) return;
    btRigidBody* body = BodyOf(this);
    // Without a body there is no lever arm to work with, so the force acts as if it went through
    // the mass centre.
    if (!body) return AddForce(force, mode);
    btVector3 f = ToBt(force);
    // Bullet wants the point relative to the mass centre, though along world axes. A force of (0,
    // 100, 0) at (2, 0, 0) from it also makes a torque of (0, 0, 200).
    btVector3 r = ToBt(worldPoint) - body->getWorldTransform().getOrigin();
    switch (mode) {
        case ForceMode::Force: body->applyForce(f, r); break;
        case ForceMode::Acceleration: body->applyForce(f * mass, r); break;
        case ForceMode::Impulse: body->applyImpulse(f, r); break;
        case ForceMode::VelocityChange: body->applyImpulse(f * mass, r); break;
    }
    body->activate();
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!Usable(torque, "torque", this) || isKinematic) return;
    btRigidBody* body = BodyOf(this);
    if (!body) {
        // The other modes need an inertia or a step to act over, so without a body they do
        // nothing.
        if (mode == ForceMode::VelocityChange) angularVelocity_ += torque;
        return;
    }
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: body->applyTorque(t); break;
        case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
        // These two ignore the inertia: the torque is the angular acceleration (or change) itself.
        case ForceMode::Acceleration: backend_->pendingAngularAcceleration += torque; break;
        // Added to the spin directly, since an impulse would be divided by the inertia.
        case ForceMode::VelocityChange: body->setAngularVelocity(body->getAngularVelocity() + t); break;
    }
    body->activate();
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    AddTorque(transform()->rotation() * localTorque, mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (btRigidBody* body = BodyOf(this))
        return FromBt(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getWorldTransform().getOrigin()));
    // The same sum by hand from the stored velocities: linear plus spin crossed with the arm from
    // the mass centre.
    return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - transform()->TransformPoint(centerOfMass()));
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* body = BodyOf(this);
    // A Rigidbody without a Bullet body counts as awake.
    return body && !body->isActive();
}

void Rigidbody::Sleep() {
    btRigidBody* body = BodyOf(this);
    if (!body || !sleepingAllowed || isKinematic) return;
    // Stopped first, so that the body does not wake up later with the speed it fell asleep with.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = BodyOf(this)) body->activate(true);
}

// ---- Collider, the Bullet side --------------------------------------------------------------------------

Collider::Collider() = default;
// In this file for the same reason as Rigidbody's: the backend's type is complete only here.
Collider::~Collider() = default;

void Collider::SetTrigger(bool trigger) {
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    // FindOwners notices the difference at the next sync and moves the collider between its body's
    // compound and an object of its own.
    if (backend_) backend_->world->MarkStructureDirty();
}

// To be called after a change to the settings a shape is built from; the fields themselves are not
// watched. Clearing warned lets the new settings report their own problem.
void Collider::ShapeChanged() {
    if (!backend_) return;
    backend_->shapeDirty = true;
    backend_->warned = false;
    // A solid collider on a body has no object of its own to rebuild, and BodyOf looks at this
    // flag alone to see whether a sync is due.
    if (backend_->owner && !backend_->trigger) backend_->owner->compoundDirty = true;
}

Rigidbody* Collider::attachedRigidbody() const {
    // After the first sync the answer comes from the stored owner, without a walk up the
    // hierarchy. Before that the scene is searched, so a collider just added gives a sensible
    // answer too.
    if (backend_ && backend_->resolved) return backend_->owner ? backend_->owner->rb : nullptr;
    return GetComponentInParent<Rigidbody>();
}

namespace {
// The collider's world box, or a point at its object when it has no shape.
void Bounds(const Collider* c, const ColliderBackend* cb, btVector3& lo, btVector3& hi) {
    lo = hi = ToBt(c->transform()->position());
    if (!cb) return;
    // May build the shape for the first time, so it has to come before the shape is looked at.
    cb->world->SyncStructure();
    if (!cb->shape) return;
    // Uses the Transform's current pose instead of a Bullet object's, because a collider inside a
    // compound has none. The result is a box along the world axes and grows when the shape is
    // turned.
    btTransform pose = MakePose(c->transform()->position(), c->transform()->rotation().normalized()) * cb->shapeOffset;
    cb->shape->getAabb(pose, lo, hi);
}
}  // namespace

Vector3 Collider::boundsMin() const {
    btVector3 lo, hi;
    Bounds(this, backend_.get(), lo, hi);
    return FromBt(lo);
}

Vector3 Collider::boundsMax() const {
    btVector3 lo, hi;
    Bounds(this, backend_.get(), lo, hi);
    return FromBt(hi);
}

}  // namespace nl
