// Trees and rocks round a track, drawn as one merged mesh per patch of land: the builder scatters them
// and writes where each one stands; on creation this builds the low-poly shapes (pines and leafy trees
// of a cone or a faceted crown on a trunk, faceted rocks) with their colours in the vertices, so one
// material draws the whole patch. Only drawn: no collider, nothing the race can touch.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

class TrackProps : public Component {
    NL_COMPONENT(TrackProps, Component)

  public:
    // Five numbers per tree: x, y, z of the foot (on the ground, in the object's frame), height in m and
    // a turn about the vertical in degrees. The kind of tree and its shade follow from those numbers.
    std::vector<float> trees;
    // Five numbers per rock: x, y, z of its middle on the ground, size (m across) and turn (degrees).
    std::vector<float> rocks;

    static constexpr int kStride = 5;
    static constexpr float kTrunkSink = 0.4f;  ///< m a trunk reaches below its foot, for uneven ground

    static void Reflect(TypeBuilder<TrackProps>& t) {
        t.Field("trees", &TrackProps::trees).Field("rocks", &TrackProps::rocks);
    }

    void Awake() override;

    // The mesh made on creation (also the MeshFilter's); empty before Awake, or when the lists were
    // refused (not whole groups of five, or a number that is not finite: logged with the object's name).
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

    // How far a tree of `height` m reaches out from its trunk's axis, and a rock of `size` from its
    // middle, in m: what the builder keeps clear of the track.
    static float TreeReach(float height) { return 0.32f * height; }
    static float RockReach(float size) { return 0.6f * size; }

  private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace nl
