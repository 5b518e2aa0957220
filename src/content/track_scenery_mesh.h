// Draws a piece of track dressing (kerbs, lines, the start gantry, an arch) from geometry the track
// builder wrote into the scene: on creation it hands the MeshFilter a mesh made of these arrays, with
// normals from the triangles. Meshes cannot be written in scene files, hence the plain arrays. It is only
// drawn: nothing here has a collider, so the race never feels it.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

// Per-vertex normals from the triangles' area-weighted normals; a vertex used by one face only keeps that
// face's, so a builder makes hard edges by giving each face its own vertices.
std::vector<Vector3> SmoothNormals(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);

class TrackSceneryMesh : public Component {
    NL_COMPONENT(TrackSceneryMesh, Component)

  public:
    std::vector<Vector3> vertices;  // in the object's own frame
    std::vector<Vector2> uv;        // empty, or one per vertex
    std::vector<int> triangles;
    // Triangle counts of the runs drawn with the renderer's materials in order; empty: one run.
    std::vector<int> subMeshes;

    static void Reflect(TypeBuilder<TrackSceneryMesh>& t) {
        t.Field("vertices", &TrackSceneryMesh::vertices)
            .Field("uv", &TrackSceneryMesh::uv)
            .Field("triangles", &TrackSceneryMesh::triangles)
            .Field("subMeshes", &TrackSceneryMesh::subMeshes);
    }

    void Awake() override;

    // The mesh made on creation, also handed to the MeshFilter; empty before Awake or when the arrays
    // were refused (the reason is logged with the object's name).
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

  private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace nl
