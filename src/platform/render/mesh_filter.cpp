#include "platform/render/mesh_filter.h"

namespace nl {

NL_REGISTER_COMPONENT(MeshFilter, 0)

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    ++assignCount_;
}

}  // namespace nl
