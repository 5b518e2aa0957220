// The physics service the frame steps and game code queries. The base class is the null world: nothing
// collides and rays hit nothing. The rigid-body backend derives from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace nl {

class Component;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Component* collider = nullptr;
    Transform* transform = nullptr;  // the hit collider's object
};

// Layer masks: bit n selects layer n. Rays skip the IgnoreRaycast layer (2) unless asked for it.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    virtual void Step(float /*dt*/) {}
    virtual bool Raycast(const Vector3& /*origin*/, const Vector3& /*direction*/, float /*maxDistance*/,
                         RaycastHit& /*hit*/, uint32_t /*layerMask*/) {
        return false;
    }
    virtual std::vector<RaycastHit> RaycastAll(const Vector3& /*origin*/, const Vector3& /*direction*/,
                                               float /*maxDistance*/, uint32_t /*layerMask*/) {
        return {};
    }
};

// Queries through the current engine's world.
struct Physics {
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, uint32_t layerMask = kDefaultRaycastLayers);
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              uint32_t layerMask = kDefaultRaycastLayers);
};

// Layer names of the project settings.
struct LayerMask {
    static int NameToLayer(std::string_view name);  // -1 when the project has no such layer
    static std::string LayerToName(int layer);
};

}  // namespace nl
