/*
 * Registers the mesh renderer component and replaces its material list with one material or none.
 */
#include "platform/render/mesh_renderer.h"

namespace nl {

NL_REGISTER_COMPONENT(MeshRenderer, 0)

void MeshRenderer::SetMaterial(Material* m, std::string path) {
    materials.clear();
    if (!m) return;
    materials.emplace_back();
    materials.back().Set(m, std::move(path));
}

}  // namespace nl
