// The tyre marks of every vehicle in the race scene, drawn as one dynamic mesh. Wheels that skid lay
// one section at a time; consecutive sections of a wheel join into a strip of quads just above the
// ground. The mesh is a fixed ring of MAX_MARKS sections: once full, the oldest quad is overwritten.
// Marks never fade; their opacity is fixed when laid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Skidmark : public Behaviour {
    NL_COMPONENT(Skidmark, Behaviour)

public:
    static constexpr int MAX_MARKS = 1024;          // sections in the ring
    static constexpr float MARK_WIDTH = 0.35f;      ///< m
    static constexpr float GROUND_OFFSET = 0.02f;   ///< m above the contact point, along its normal
    static constexpr float MIN_DISTANCE = 1.0f;     ///< m; kept for reference, the squared form is used
    static constexpr float MIN_SQR_DISTANCE = 1.0f; ///< m², between consecutive sections of a strip

    struct MarkSection {
        Vector3 Pos;      // contact point raised by GROUND_OFFSET along the normal
        Vector3 Normal;   // ground normal
        Vector4 Tangent;  // unit sideways direction of the strip here, w = 1
        Vector3 Posl;     // left edge: Pos + sideways × MARK_WIDTH / 2
        Vector3 Posr;     // right edge: Pos − sideways × MARK_WIDTH / 2
        uint8_t Intensity = 0;  // opacity 0..255
        int LastIndex = 0;      // previous section of the same strip, −1 when this one starts a strip
    };

    // Set in the scene: the marks' material (its shader uses the vertex colour's alpha).
    AssetRef<Material> skidmarksMaterial;

    static void Reflect(TypeBuilder<Skidmark>& t) { t.Field("skidmarksMaterial", &Skidmark::skidmarksMaterial); }

    // Lays a section at contact point `pos` with ground normal `normal` and opacity `intensity` (0..1),
    // continuing the strip whose last section is `lastIndex` (−1 starts a new strip). Returns the index
    // of the section that now ends the strip, to pass back next time; −1 when nothing was laid for a
    // negative (or NaN) intensity. The ring is created on first use if Start has not run yet. A
    // lastIndex outside the ring starts a new strip; a non-finite pos or normal lays nothing and
    // returns lastIndex.
    int AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex);
    // Removes every mark from view. The ring and markIndex stay, so a strip in progress continues.
    void ClearSkidmarks();

    void Start() override;
    // Hands the sections laid since the last picture to the mesh, once per drawn frame.
    void PreRender() override;

    // Read access for the renderer, the replay and tests.
    int markIndex = 0;  // the ring slot the next section goes to
    const std::vector<MarkSection>& skidmarks() const { return skidmarks_; }
    Mesh* marksMesh() const { return marksMesh_.get(); }
    MeshRenderer* mr() const { return mr_.get(); }
    MeshFilter* mf() const { return mf_.get(); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Color32>& colors() const { return colors_; }
    const std::vector<Vector2>& uvs() const { return uvs_; }
    const std::vector<int>& triangles() const { return triangles_; }
    bool updated() const { return updated_; }
    bool haveSetBounds() const { return haveSetBounds_; }

private:
    void Create();  // the ring, the mesh, the components and the arrays, once
    void UpdateSkidmarksMesh();

    std::vector<MarkSection> skidmarks_;
    std::shared_ptr<Mesh> marksMesh_;
    Ref<MeshRenderer> mr_;
    Ref<MeshFilter> mf_;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color32> colors_;
    std::vector<Vector2> uvs_;
    std::vector<int> triangles_;
    bool updated_ = false;
    bool haveSetBounds_ = false;
};

}  // namespace nl
