/*
 * Stores a mesh's arrays and keeps them in step with one another. Attributes and triangles are
 * checked against the current vertices, and sub-meshes against the current triangle list, so a
 * mesh is filled in that order: vertices, then attributes and triangles, then sub-meshes. The
 * checking setters validate the whole input before writing, and the version moves only when a
 * change is accepted.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace nl {

// A count of zero passes whatever the vertex count, which is how a caller removes an attribute.
bool Mesh::CheckAttribute(size_t count, const char* what) const {
    if (count == 0 || count == vertices_.size()) return true;
    Log::Error("Mesh \"" + name + "\": " + what + " array of " + std::to_string(count) + " entries refused; the mesh has " +
               std::to_string(vertices_.size()) + " vertices");
    return false;
}

bool Mesh::SetVertices(const std::vector<Vector3>& v) {
    // Must be taken before the assignment below overwrites the old size.
    const bool shrinking = v.size() < vertices_.size();
    vertices_.assign(v.begin(), v.end());
    if (shrinking) {
        // Whatever no longer matches the vertex array goes, rather than leaving indices out of range.
        if (!normals_.empty() && normals_.size() != v.size()) normals_.clear();
        if (!tangents_.empty() && tangents_.size() != v.size()) tangents_.clear();
        if (!colors32_.empty() && colors32_.size() != v.size()) colors32_.clear();
        if (!uv_.empty() && uv_.size() != v.size()) uv_.clear();
        const int n = static_cast<int>(v.size());
        // One index out of range discards the whole list. Going from 100 to 50 vertices keeps a
        // list whose highest index is 49 and clears one that uses 50.
        if (std::any_of(triangles_.begin(), triangles_.end(), [n](int i) { return i >= n; })) triangles_.clear();
    }
    Touch();
    return true;
}

bool Mesh::SetNormals(const std::vector<Vector3>& n) {
    if (!CheckAttribute(n.size(), "normal")) return false;
    normals_.assign(n.begin(), n.end());
    Touch();
    return true;
}

bool Mesh::SetTangents(const std::vector<Vector4>& t) {
    if (!CheckAttribute(t.size(), "tangent")) return false;
    tangents_.assign(t.begin(), t.end());
    Touch();
    return true;
}

bool Mesh::SetColors(const std::vector<Color32>& c) {
    if (!CheckAttribute(c.size(), "colour")) return false;
    colors32_.assign(c.begin(), c.end());
    Touch();
    return true;
}

bool Mesh::SetUVs(const std::vector<Vector2>& uv) {
    if (!CheckAttribute(uv.size(), "UV")) return false;
    uv_.assign(uv.begin(), uv.end());
    Touch();
    return true;
}

// An empty list is accepted and removes the triangles. Each index is checked before the old list
// is touched, so a bad one late in the input costs nothing already stored.
bool Mesh::SetTriangles(const std::vector<int>& t) {
    if (t.size() % 3 != 0) {
        Log::Error("Mesh \"" + name + "\": triangle list of " + std::to_string(t.size()) +
                   " indices refused; it must be a multiple of 3");
        return false;
    }
    const int n = static_cast<int>(vertices_.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] < 0 || t[i] >= n) {
            Log::Error("Mesh \"" + name + "\": triangle index " + std::to_string(t[i]) + " at position " + std::to_string(i) +
                       " refused; the mesh has " + std::to_string(n) + " vertices");
            return false;
        }
    }
    triangles_.assign(t.begin(), t.end());
    // Drops the runs that end past the new list. With 30 indices, a run starting at 24 with 12
    // indices would end at 36 and goes; one from 0 with 30 ends exactly at the limit and stays.
    std::erase_if(subMeshes_, [n = static_cast<int>(t.size())](const SubMesh& s) {
        return s.indexStart + s.indexCount > n;
    });
    Touch();
    return true;
}

// An empty vector brings back the single implicit sub-mesh over the whole list. Overlaps and gaps
// between runs are not checked.
bool Mesh::SetSubMeshes(const std::vector<SubMesh>& subMeshes) {
    const int n = static_cast<int>(triangles_.size());
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        const SubMesh& s = subMeshes[i];
        if (s.indexStart < 0 || s.indexCount < 0 || s.indexStart % 3 != 0 || s.indexCount % 3 != 0 ||
            s.indexStart + s.indexCount > n) {
            Log::Error("Mesh \"" + name + "\": sub-mesh " + std::to_string(i) + " (" + std::to_string(s.indexStart) +
                       ", " + std::to_string(s.indexCount) + ") refused; the triangle list has " + std::to_string(n) +
                       " indices");
            return false;
        }
    }
    subMeshes_ = subMeshes;
    Touch();
    return true;
}

// Materials, source and the dynamic mark stay as well. Clearing a vector keeps its capacity, so
// refilling to a similar size needs no new storage.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors32_.clear();
    uv_.clear();
    triangles_.clear();
    subMeshes_.clear();
    Touch();
}

void Mesh::SetBounds(Vector3 center, Vector3 size) {
    boundsCenter_ = center;
    boundsSize_ = size;
    Touch();
}

// Setting vertices does not call this, so bounds follow new geometry only when the caller asks.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        SetBounds(Vector3(), Vector3());
        return;
    }
    // Starting from the first vertex rather than zero keeps the origin out of the box unless the
    // vertices surround it. For x from -1 to 3 the centre is 1 and the size 4.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    SetBounds((lo + hi) * 0.5f, hi - lo);
}

}  // namespace nl
