// Geometry a renderer can upload: vertex arrays, 8-bit vertex colours, one UV set, a triangle list and
// bounds. Every change bumps `version`, so a renderer re-uploads a mesh only when its version moved
// since the last draw. A dynamic mesh (MarkDynamic) is one that is rewritten often, like the tyre marks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/object.h"

namespace nl {

class Material;

// A run of the triangle list drawn with one material.
struct SubMesh {
    int indexStart = 0;  // into triangles(), a multiple of 3
    int indexCount = 0;  // a multiple of 3
};

class Mesh final : public Object {
public:
    std::string name;
    // Where a model's mesh came from, as a scene file names it ("Models/CAR_1#Body"); empty for a mesh
    // built in code, which a scene file cannot name.
    std::string source;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Color32>& colors32() const { return colors32_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }

    // The setters copy into the mesh's own storage (no allocation once the sizes are reached). The
    // attribute arrays must be empty or as long as the vertex array; triangles must come in threes and
    // index existing vertices. A refused array is logged with the mesh's name and leaves the mesh as it
    // was (returns false). Setting fewer vertices drops the attribute arrays and triangles that no
    // longer fit, so the mesh is never inconsistent.
    bool SetVertices(const std::vector<Vector3>& v);
    bool SetNormals(const std::vector<Vector3>& n);
    bool SetTangents(const std::vector<Vector4>& t);
    bool SetColors(const std::vector<Color32>& c);
    bool SetUVs(const std::vector<Vector2>& uv);
    bool SetTriangles(const std::vector<int>& t);

    // Sub-meshes over the triangle list, drawn with the renderer's materials in order. None set: the
    // whole list is one sub-mesh. Refused (logged, false) unless each run lies inside the list and
    // starts and ends on a whole triangle. Setting triangles again drops sub-meshes that no longer fit.
    bool SetSubMeshes(const std::vector<SubMesh>& subMeshes);
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    int subMeshCount() const { return subMeshes_.empty() ? 1 : static_cast<int>(subMeshes_.size()); }
    SubMesh subMesh(int i) const {
        return subMeshes_.empty() ? SubMesh{0, static_cast<int>(triangles_.size())} : subMeshes_[static_cast<size_t>(i)];
    }

    // The materials a model file gave the sub-meshes, in order; a MeshRenderer without materials of its
    // own draws with these.
    std::vector<std::shared_ptr<Material>> materials;

    // Removes every vertex, attribute and triangle (bounds stay).
    void Clear();

    void MarkDynamic() { isDynamic_ = true; }
    bool isDynamic() const { return isDynamic_; }

    Vector3 boundsCenter() const { return boundsCenter_; }
    Vector3 boundsSize() const { return boundsSize_; }
    void SetBounds(Vector3 center, Vector3 size);
    // Tight box around the vertices (zero box for none).
    void RecalculateBounds();

    uint64_t version() const { return version_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

private:
    bool CheckAttribute(size_t count, const char* what) const;
    void Touch() { ++version_; }

    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color32> colors32_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    std::vector<SubMesh> subMeshes_;
    Vector3 boundsCenter_, boundsSize_;
    uint64_t version_ = 0;
    bool isDynamic_ = false;
};

}  // namespace nl

// The components that draw a mesh come with it, so code that builds meshes needs one include.
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
