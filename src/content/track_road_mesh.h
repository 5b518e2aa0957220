// Draws a track piece's collider: on creation it turns the MeshCollider on the same object into the
// MeshFilter's mesh, so the road that wheels drive on is exactly the road that is drawn. Track scenes are
// plain data and meshes cannot be written in scene files, so the drawn mesh is made here from the
// collider's vertices.
//
// Ground pieces (road, verges) get smooth normals and texture coordinates on the ground plane, and may
// carry paint as a second sub-mesh (drawn with the renderer's second material): a road piece (two
// vertices per cross-section, left and right edge) its white edge lines, a verge piece (four: left
// outside, left road edge, right road edge, right outside) kerbs along both road edges. The paint stands a
// few centimetres proud of the surface and follows the drawn road's own cross-sections exactly. Wall
// pieces (the barriers) get flat faces and coordinates that run along the wall, so a striped texture
// shows stripes of the same length all round the lap; their collider is laid out as the track builder
// makes it: cross-sections of eight vertices in driving order, each side's four being inner foot, inner
// top, outer top, outer foot.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

class TrackRoadMesh : public Component {
    NL_COMPONENT(TrackRoadMesh, Component)

  public:
    enum class Mapping { Ground, Wall };

    Mapping mapping = Mapping::Ground;
    float uvScale = 8;  ///< m per repeat of the texture: of ground (Ground), along the wall (Wall)
    float along = 0;    ///< m where along the lap the piece starts, so stripes run on across pieces
    // Verge pieces: runs [first, end) of the piece's strips (one strip per pair of cross-sections, in
    // order) that get kerbs, as pairs of numbers.
    std::vector<int> kerbs;
    bool edgeLines = false;  // road pieces: white lines just inside both edges
    // More pieces of the same kind drawn as part of this one's mesh, in order: their colliders are
    // merged in (the strips and sections above count across them), and they draw nothing themselves.
    std::vector<Ref<MeshCollider>> alsoDraw;

    static constexpr float kKerbStripe = 2;     ///< m, one red and one white block
    static constexpr float kKerbWidth = 1;      ///< m across
    static constexpr float kKerbLift = 0.05f;   ///< m, the top above the surface
    static constexpr float kLineLift = 0.025f;  ///< m, enough to stay clear of the road in depth
    static constexpr float kLineInset = 0.25f;  ///< m from the road's edge to the line's outside
    static constexpr float kLineWidth = 0.2f;   ///< m

    static constexpr int kWallSection = 8;

    static void Reflect(TypeBuilder<TrackRoadMesh>& t) {
        t.Field("mapping", &TrackRoadMesh::mapping)
            .Field("uvScale", &TrackRoadMesh::uvScale)
            .Field("along", &TrackRoadMesh::along)
            .Field("kerbs", &TrackRoadMesh::kerbs)
            .Field("edgeLines", &TrackRoadMesh::edgeLines)
            .Field("alsoDraw", &TrackRoadMesh::alsoDraw);
    }

    void Awake() override;

    // The mesh made from the collider, also handed to the MeshFilter; empty before Awake, without a
    // MeshCollider, or for a wall collider not laid out in sections of eight (logged).
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

  private:
    using Vertices = std::vector<Vector3>;
    using Triangles = std::vector<int>;
    // This piece's collider and those of alsoDraw, in this object's frame.
    void Gather(Vertices& v, Triangles& t) const;
    std::shared_ptr<Mesh> GroundMesh(const Vertices& v, const Triangles& t) const;
    // The paint's triangles over the gathered arrays; false (logged) when they are not laid out as the
    // paint needs.
    bool Paint(const Vertices& v, const Triangles& t, Vertices& pv, std::vector<Vector2>& puv,
               Triangles& pt) const;
    std::shared_ptr<Mesh> WallMesh(const Vertices& v, const Triangles& t) const;

    std::shared_ptr<Mesh> mesh_;
};

NL_ENUM(TrackRoadMesh::Mapping, Ground, Wall)

}  // namespace nl
