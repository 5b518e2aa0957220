#include "platform/physics/physics_world.h"

#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/project_settings.h"

namespace nl {

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    return Engine::Current().physics().Raycast(origin, direction, maxDistance, hit, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            uint32_t layerMask) {
    return Engine::Current().physics().RaycastAll(origin, direction, maxDistance, layerMask);
}

int LayerMask::NameToLayer(std::string_view name) { return Engine::Current().settings().NameToLayer(name); }

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Engine::Current().settings().layers[static_cast<size_t>(layer)];
}

}  // namespace nl
