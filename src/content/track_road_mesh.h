// Draws a track piece's collider: on creation it turns the MeshCollider on the same object into the
// MeshFilter's mesh, with normals and ground-plane texture coordinates, so the road that wheels drive on
// is exactly the road that is drawn. Track scenes are plain data and meshes cannot be written in scene
// files, so the drawn mesh is made here from the collider's vertices.
#pragma once

#include <memory>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

class TrackRoadMesh : public Component {
    NL_COMPONENT(TrackRoadMesh, Component)

  public:
    float uvScale = 8;  ///< m of ground per repeat of the texture

    static void Reflect(TypeBuilder<TrackRoadMesh>& t) { t.Field("uvScale", &TrackRoadMesh::uvScale); }

    void Awake() override;

    // The mesh made from the collider, also handed to the MeshFilter; empty before Awake or without a
    // MeshCollider.
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

  private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace nl
