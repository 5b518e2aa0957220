// The physics service the frame steps and game code queries. The engine's world is Bullet-backed
// (bullet_world.cpp); components register with it when they are enabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace nl {

class Collider;
class Rigidbody;
class Transform;
class WheelCollider;
class Engine;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the hit collider's object
    Rigidbody* rigidbody = nullptr;
    int triangleIndex = -1;  // the triangle hit on a static mesh collider (nearest-hit queries), or -1
};

// Layer masks: bit n selects layer n. Rays skip the IgnoreRaycast layer (2) unless asked for it.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    Vector3 gravity = Vector3(0, -9.81f, 0);  ///< m/s²

    // One physics step: wheels, integration, then contact and trigger callbacks.
    virtual void Step(float /*dt*/) {}
    virtual bool Raycast(const Vector3& /*origin*/, const Vector3& /*direction*/, float /*maxDistance*/,
                         RaycastHit& /*hit*/, uint32_t /*layerMask*/) {
        return false;
    }
    // Every hit along the ray, nearest first.
    virtual std::vector<RaycastHit> RaycastAll(const Vector3& /*origin*/, const Vector3& /*direction*/,
                                               float /*maxDistance*/, uint32_t /*layerMask*/) {
        return {};
    }
    // The nearest hit that is not part of `ignore` (a wheel's own car): what a wheel's suspension ray
    // stands on. The default filters RaycastAll; a backend may answer it without collecting every hit.
    virtual bool RaycastIgnoring(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                                 uint32_t layerMask, const Rigidbody* ignore) {
        for (const RaycastHit& h : RaycastAll(origin, direction, maxDistance, layerMask)) {
            if (ignore && h.rigidbody == ignore) continue;
            hit = h;
            return true;
        }
        return false;
    }
    virtual bool SphereCast(const Vector3& /*origin*/, float /*radius*/, const Vector3& /*direction*/,
                            float /*maxDistance*/, RaycastHit& /*hit*/, uint32_t /*layerMask*/) {
        return false;
    }

    // Registration, called by the components.
    virtual void AddRigidbody(Rigidbody*) {}
    virtual void RemoveRigidbody(Rigidbody*) {}
    virtual void AddCollider(Collider*) {}
    virtual void RemoveCollider(Collider*) {}
    virtual void AddWheel(WheelCollider*) {}
    virtual void RemoveWheel(WheelCollider*) {}
};

// The Bullet world the engine uses unless a test installs another.
std::unique_ptr<PhysicsWorld> CreateBulletWorld(Engine& engine);

// Queries through the current engine's world.
struct Physics {
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, uint32_t layerMask = kDefaultRaycastLayers);
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              uint32_t layerMask = kDefaultRaycastLayers);
    // The nearest hit that is not part of the body `ignore` (a car looking out of itself).
    static bool RaycastIgnoring(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                                const Rigidbody* ignore, float maxDistance = Mathf::Infinity,
                                uint32_t layerMask = kDefaultRaycastLayers);
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, uint32_t layerMask = kDefaultRaycastLayers);
    static Vector3 gravity();
};

// Layer names of the project settings.
struct LayerMask {
    static int NameToLayer(std::string_view name);  // -1 when the project has no such layer
    static std::string LayerToName(int layer);
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace nl
