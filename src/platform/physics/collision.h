// What a contact reports to the behaviours of both objects after the physics step.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace nl {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // from the other collider towards this one
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other's body, if any
    Vector3 relativeVelocity;        ///< m/s of the other relative to this one at first contact
    Vector3 impulse;                 ///< N·s, total over the contact points
    std::vector<ContactPoint> contacts;
};

}  // namespace nl
