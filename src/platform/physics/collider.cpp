// The collider's serialized side, its own material copy and its registration with the engine's
// physics world. What touches Bullet lives in bullet_world.cpp.
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_ABSTRACT_COMPONENT(Collider)
NL_REGISTER_COMPONENT(BoxCollider, 0)
NL_REGISTER_COMPONENT(SphereCollider, 0)
NL_REGISTER_COMPONENT(CapsuleCollider, 0)
NL_REGISTER_COMPONENT(MeshCollider, 0)
NL_REGISTER_COMPONENT(TerrainCollider, 0)

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger).Field("sharedMaterial", &Collider::sharedMaterial);
}

PhysicMaterial* Collider::material() {
    if (instance_) return instance_.get();
    const PhysicMaterial* shared = sharedMaterial.get();
    if (!shared) return nullptr;
    // A copy so that tuning one collider's grip never changes every road that shares the asset.
    instance_ = std::make_unique<PhysicMaterial>();
    instance_->name = shared->name + " (Instance)";
    instance_->dynamicFriction = shared->dynamicFriction;
    instance_->staticFriction = shared->staticFriction;
    instance_->bounciness = shared->bounciness;
    instance_->frictionCombine = shared->frictionCombine;
    instance_->bounceCombine = shared->bounceCombine;
    return instance_.get();
}

void Collider::SetSharedMaterial(PhysicMaterial* m) { sharedMaterial.Set(m); }

void Collider::OnEnable() {
    if (!gameObject()->isTemplate()) gameObject()->engine().physics().AddCollider(this);
}

void Collider::OnDisable() { gameObject()->engine().physics().RemoveCollider(this); }

void Collider::OnDestroy() { gameObject()->engine().physics().RemoveCollider(this); }

}  // namespace nl
