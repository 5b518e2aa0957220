#include "content/track_road_mesh.h"

#include <cmath>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(TrackRoadMesh, 0)

void TrackRoadMesh::Awake() {
    auto* collider = GetComponent<MeshCollider>();
    if (!collider || collider->convex) return;
    const std::vector<Vector3>& v = collider->vertices;
    const std::vector<int>& tris = collider->triangles;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gameObject()->name;
    if (!mesh->SetVertices(v) || !mesh->SetTriangles(tris)) return;  // refused arrays are logged by the mesh

    // Smooth normals: each vertex takes the area-weighted normals of its triangles.
    std::vector<Vector3> normals(v.size(), Vector3::zero);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const auto a = static_cast<size_t>(tris[i]), b = static_cast<size_t>(tris[i + 1]),
                   c = static_cast<size_t>(tris[i + 2]);
        const Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up;
    mesh->SetNormals(normals);

    const float scale = std::isfinite(uvScale) && uvScale > 0 ? uvScale : 8.0f;
    std::vector<Vector2> uv(v.size());
    for (size_t i = 0; i < v.size(); ++i) uv[i] = Vector2(v[i].x / scale, v[i].z / scale);
    mesh->SetUVs(uv);
    mesh->RecalculateBounds();
    mesh_ = mesh;
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh);
}

}  // namespace nl
