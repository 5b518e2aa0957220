/*
 * Turns the plain vertex, uv and triangle arrays of a scene object into a render mesh once, in
 * Awake. The arrays are checked first, then normals are derived from the triangles and the
 * sub-mesh runs are laid end to end. The mesh is stored and handed to the MeshFilter only at the
 * end, so a refused array leaves both untouched.
 */
#include "content/track_scenery_mesh.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(TrackSceneryMesh, 0)

std::vector<Vector3> SmoothNormals(const std::vector<Vector3>& v, const std::vector<int>& tris) {
    std::vector<Vector3> normals(v.size(), Vector3::zero);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const auto a = static_cast<size_t>(tris[i]), b = static_cast<size_t>(tris[i + 1]),
                   c = static_cast<size_t>(tris[i + 2]);
        // The cross product's length is twice the triangle's area, so summing it unnormalised
        // weights each face by its size.
        const Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // A vertex whose sum is zero, for instance one no triangle uses, has no direction to normalise
    // and gets up instead.
    for (Vector3& n : normals) n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up;
    return normals;
}

void TrackSceneryMesh::Awake() {
    const std::string& name = gameObject()->name;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // The mesh checks the arrays against each other (and logs with its name); the runs are checked here.
    if (!mesh->SetVertices(vertices) || !mesh->SetTriangles(triangles)) return;
    if (!uv.empty() && !mesh->SetUVs(uv)) return;
    mesh->SetNormals(SmoothNormals(mesh->vertices(), mesh->triangles()));
    if (!subMeshes.empty()) {
        std::vector<SubMesh> runs;
        int start = 0;
        for (int count : subMeshes) {
            if (count < 0) {
                Log::Error("TrackSceneryMesh on \"" + name + "\": a sub-mesh has a negative triangle count");
                return;
            }
            runs.push_back({start, count * 3});
            start += count * 3;
        }
        // Counts {2, 3} give runs {0, 6} and {6, 9}; start ends at 15, so the array must hold 15
        // indices.
        if (start != static_cast<int>(triangles.size())) {
            Log::Error("TrackSceneryMesh on \"" + name + "\": the sub-meshes hold " +
                       std::to_string(start / 3) + " triangles, the mesh " +
                       std::to_string(triangles.size() / 3));
            return;
        }
        if (!mesh->SetSubMeshes(runs)) return;
    }
    mesh->RecalculateBounds();
    mesh_ = mesh;
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh);
}

}  // namespace nl
