/*
 * Answers height and layer-weight queries from a terrain's flat sample arrays. World-space
 * sampling subtracts the object's position, scales to grid units and blends four clamped grid
 * reads. Arrays whose length disagrees with their stated dimensions read as zeros, so callers need
 * no check of their own.
 */
#include "platform/physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"

namespace nl {

NL_REGISTER_COMPONENT(Terrain, 0)

float TerrainData::HeightAt(int x, int z) const {
    int n = std::max(heightmapResolution, 1);
    if (heights.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) return 0;
    x = std::clamp(x, 0, n - 1);
    z = std::clamp(z, 0, n - 1);
    float h = heights[static_cast<size_t>(z) * static_cast<size_t>(n) + static_cast<size_t>(x)];
    return std::isfinite(h) ? h * size.y : 0;
}

std::vector<float> TerrainData::GetAlphamap(int x, int z) const {
    size_t layers = terrainLayers.size();
    std::vector<float> out(layers, 0.0f);
    // Past this test both dimensions are positive, so the casts to size_t below cannot wrap.
    if (x < 0 || z < 0 || x >= alphamapWidth || z >= alphamapHeight) return out;
    size_t cells = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight);
    if (layers == 0 || alphamaps.size() != cells * layers) return out;
    // A cell's weights lie side by side: with width 16 and 3 layers, cell (2, 1) starts at (1 * 16
    // + 2) * 3 = 54.
    size_t base = (static_cast<size_t>(z) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * layers;
    for (size_t i = 0; i < layers; ++i) out[i] = alphamaps[base + i];
    return out;
}

Vector3 Terrain::GetPosition() const { return transform()->position(); }

float Terrain::SampleHeight(const Vector3& worldPosition) const {
    const TerrainData& d = terrainData;
    int n = std::max(d.heightmapResolution, 2);
    // Only the position is removed; the object's rotation and scale play no part.
    Vector3 local = worldPosition - GetPosition();
    float fx = d.size.x > 0 ? std::clamp(local.x / d.size.x, 0.0f, 1.0f) * static_cast<float>(n - 1) : 0;
    float fz = d.size.z > 0 ? std::clamp(local.z / d.size.z, 0.0f, 1.0f) * static_cast<float>(n - 1) : 0;
    // A NaN passes through clamp, and converting it to int would be undefined.
    if (!std::isfinite(fx) || !std::isfinite(fz)) return 0;
    // Keeps x0 + 1 on the grid: at the far edge with n = 33, fx = 32 gives x0 = 31 and tx = 1.
    int x0 = std::min(static_cast<int>(fx), n - 2);
    int z0 = std::min(static_cast<int>(fz), n - 2);
    float tx = fx - static_cast<float>(x0);
    float tz = fz - static_cast<float>(z0);
    float h00 = d.HeightAt(x0, z0), h10 = d.HeightAt(x0 + 1, z0);
    float h01 = d.HeightAt(x0, z0 + 1), h11 = d.HeightAt(x0 + 1, z0 + 1);
    return (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz;
}

Terrain* Terrain::activeTerrain() {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    for (Terrain* t : engine->FindObjectsOfType<Terrain>())
        if (t->enabled()) return t;
    return nullptr;
}

}  // namespace nl
