// A terrain: a height field over a rectangle with painted texture layers. The physics backend builds its
// collider from the heights; wheels read the layer weights to know what they stand on.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/component_macros.h"

namespace nl {

struct TerrainLayer {
    std::string name;
    AssetRef<Texture2D> diffuseTexture;
    static void Reflect(RecordBuilder<TerrainLayer>& r) {
        r.Field("name", &TerrainLayer::name).Field("diffuseTexture", &TerrainLayer::diffuseTexture);
    }
};

struct TerrainData {
    Vector3 size = Vector3(100, 20, 100);  ///< m: width (x), height range (y), length (z)
    int heightmapResolution = 33;           // samples per side
    std::vector<float> heights;             // row-major [z][x], each 0..1 of size.y; empty = flat
    int alphamapWidth = 16;
    int alphamapHeight = 16;
    std::vector<TerrainLayer> terrainLayers;
    std::vector<float> alphamaps;  // [z][x][layer] weights, alphamapHeight × alphamapWidth × layers

    static void Reflect(RecordBuilder<TerrainData>& r) {
        r.Field("size", &TerrainData::size)
            .Field("heightmapResolution", &TerrainData::heightmapResolution)
            .Field("heights", &TerrainData::heights)
            .Field("alphamapWidth", &TerrainData::alphamapWidth)
            .Field("alphamapHeight", &TerrainData::alphamapHeight)
            .Field("terrainLayers", &TerrainData::terrainLayers)
            .Field("alphamaps", &TerrainData::alphamaps);
    }

    float HeightAt(int x, int z) const;  ///< m above the terrain's origin, clamped indices
    // Weight of each layer in the alpha-map cell (x, z); zeros outside or when unpainted.
    std::vector<float> GetAlphamap(int x, int z) const;
};

class Terrain : public Component {
    NL_COMPONENT(Terrain, Component)

public:
    TerrainData terrainData;
    static void Reflect(TypeBuilder<Terrain>& t) { t.Field("terrainData", &Terrain::terrainData); }

    Vector3 GetPosition() const;                     // the terrain's origin (its object's position)
    float SampleHeight(const Vector3& worldPosition) const;  ///< m above the origin, bilinear

    // The first active terrain of the loaded scenes, or none.
    static Terrain* activeTerrain();
};

}  // namespace nl
