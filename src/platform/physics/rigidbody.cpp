// The body's serialized side and its registration with the engine's physics world. Everything that
// reads or moves the Bullet body lives in bullet_world.cpp.
#include "platform/physics/rigidbody.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(Rigidbody, 0)

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
        .Field("sleepingAllowed", &Rigidbody::sleepingAllowed)
        .Field("constraints", &Rigidbody::constraints);
}

void Rigidbody::Awake() {}

void Rigidbody::OnEnable() {
    if (!gameObject()->isTemplate()) gameObject()->engine().physics().AddRigidbody(this);
}

void Rigidbody::OnDisable() { gameObject()->engine().physics().RemoveRigidbody(this); }

void Rigidbody::OnDestroy() { gameObject()->engine().physics().RemoveRigidbody(this); }

}  // namespace nl
