/*
 * Static entry points that let game code query physics and layers without holding an engine. Each
 * physics call goes to the world of Engine::Current(), and the layer helpers read that engine's
 * project settings. Nothing is cached here, so results follow whichever engine is current at the
 * call.
 */
#include "platform/physics/physics_world.h"

#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/project_settings.h"

namespace nl {

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    // The world takes maxDistance before hit, the reverse of this signature.
    return Engine::Current().physics().Raycast(origin, direction, maxDistance, hit, layerMask);
}

bool Physics::RaycastIgnoring(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                              const Rigidbody* ignore, float maxDistance, uint32_t layerMask) {
    return Engine::Current().physics().RaycastIgnoring(origin, direction, maxDistance, hit, layerMask, ignore);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            uint32_t layerMask) {
    return Engine::Current().physics().RaycastAll(origin, direction, maxDistance, layerMask);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, uint32_t layerMask) {
    return Engine::Current().physics().SphereCast(origin, radius, direction, maxDistance, hit, layerMask);
}

Vector3 Physics::gravity() { return Engine::Current().physics().gravity; }

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        // Unknown names come back as -1 and are skipped, since a negative shift is undefined.
        // Layers 0 and 2 give 1 | 4 = 5; no known name gives 0.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) { return Engine::Current().settings().NameToLayer(name); }

std::string LayerMask::LayerToName(int layer) {
    // Rejects numbers without a bit in a 32-bit mask; the cast below would turn -1 into a huge
    // index.
    if (layer < 0 || layer > 31) return {};
    return Engine::Current().settings().layers[static_cast<size_t>(layer)];
}

}  // namespace nl
