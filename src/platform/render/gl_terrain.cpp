// The terrain: a grid mesh from its height map (built once, again only if the data's shape changes), its
// texture layers blended by their painted weights, lit and fogged like the rest of the world.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/terrain.h"
#include "platform/render/gl_renderer.h"
#include "platform/scene/game_object.h"

namespace nl {

namespace {

constexpr float kLayerTiling = 8;  ///< m of ground one repeat of a layer texture covers
constexpr int kMaxResolution = 1025;
constexpr int kChunkCells = 32;  // cells along a side of one culled square of the grid



uint64_t Signature(const TerrainData& d) {
    // The shape of the data and a sample of its values: enough to notice a terrain rebuilt in code.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(d.heightmapResolution));
    mix(d.heights.size());
    mix(d.alphamaps.size());
    mix(d.terrainLayers.size());
    mix(static_cast<uint64_t>(d.alphamapWidth) << 32 | static_cast<uint32_t>(d.alphamapHeight));
    for (float f : {d.size.x, d.size.y, d.size.z}) mix(static_cast<uint64_t>(std::lround(f * 1000)));
    for (size_t i = 0; i < d.heights.size(); i += std::max<size_t>(1, d.heights.size() / 64))
        mix(static_cast<uint64_t>(std::lround(d.heights[i] * 1e6)));
    for (size_t i = 0; i < d.alphamaps.size(); i += std::max<size_t>(1, d.alphamaps.size() / 64))
        mix(static_cast<uint64_t>(std::lround(d.alphamaps[i] * 1e6)));
    return h;
}

}  // namespace

GlRenderer::TerrainGpu* GlRenderer::TerrainFor(Terrain& terrain) {
    TerrainGpu& t = terrainsGpu_[&terrain];
    if (t.ref.get() != &terrain) {
        t.ref = &terrain;
        t.signature = 0;
    }
    const TerrainData& d = terrain.terrainData;
    const uint64_t signature = Signature(d);
    if (t.signature == signature && t.mesh.vao) return &t;
    t.signature = signature;

    const int n = std::clamp(d.heightmapResolution, 2, kMaxResolution);
    const float sx = std::isfinite(d.size.x) ? d.size.x : 0, sz = std::isfinite(d.size.z) ? d.size.z : 0;
    auto height = [&](int x, int z) {
        const float h = d.HeightAt(std::clamp(x, 0, n - 1), std::clamp(z, 0, n - 1));
        return std::isfinite(h) ? h : 0.0f;
    };
    const float dx = sx / static_cast<float>(n - 1), dz = sz / static_cast<float>(n - 1);
    std::vector<GlVertex> vertices(static_cast<size_t>(n) * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            GlVertex& v = vertices[static_cast<size_t>(z) * n + x];
            v.position[0] = x * dx;
            v.position[1] = height(x, z);
            v.position[2] = z * dz;
            // Central differences; the slope across two cells.
            const Vector3 normal =
                Vector3(-(height(x + 1, z) - height(x - 1, z)) / std::max(2 * dx, 1e-4f), 1,
                        -(height(x, z + 1) - height(x, z - 1)) / std::max(2 * dz, 1e-4f))
                    .normalized();
            v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
            v.uv[0] = static_cast<float>(x) / (n - 1);
            v.uv[1] = static_cast<float>(z) / (n - 1);
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
        }
    // The grid in squares of kChunkCells cells, each a run of the index list with its own box, so a camera
    // draws only the squares it sees (most of the land is behind or beside a chase camera).
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
    t.chunks.clear();
    for (int cz = 0; cz + 1 < n; cz += kChunkCells)
        for (int cx = 0; cx + 1 < n; cx += kChunkCells) {
            TerrainChunk chunk;
            chunk.indexStart = static_cast<uint32_t>(indices.size());
            float lo = vertices[static_cast<size_t>(cz) * n + cx].position[1], hi = lo;
            const int zEnd = std::min(cz + kChunkCells, n - 1), xEnd = std::min(cx + kChunkCells, n - 1);
            for (int z = cz; z < zEnd; ++z)
                for (int x = cx; x < xEnd; ++x) {
                    const uint32_t a = static_cast<uint32_t>(z * n + x), b = a + static_cast<uint32_t>(n), c = a + 1,
                                   e = b + 1;
                    // Clockwise seen from above.
                    const uint32_t quad[6] = {a, b, c, c, b, e};
                    indices.insert(indices.end(), quad, quad + 6);
                }
            for (int z = cz; z <= zEnd; ++z)
                for (int x = cx; x <= xEnd; ++x) {
                    const float y = vertices[static_cast<size_t>(z) * n + x].position[1];
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
            chunk.indexCount = static_cast<uint32_t>(indices.size()) - chunk.indexStart;
            chunk.min = Vector3(cx * dx, lo, cz * dz);
            chunk.max = Vector3(xEnd * dx, hi + 0.01f, zEnd * dz);
            t.chunks.push_back(chunk);
        }
    UploadGeometry(t.mesh, vertices.data(), vertices.size() * sizeof(GlVertex), indices.data(), indices.size(),
                   false);

    // Layer weights, up to four layers in the channels of one texture.
    const int w = std::clamp(d.alphamapWidth, 1, 4096), h = std::clamp(d.alphamapHeight, 1, 4096);
    std::vector<uint8_t> weights(static_cast<size_t>(w) * h * 4, 0);
    const bool painted =
        !d.terrainLayers.empty() && d.alphamaps.size() == static_cast<size_t>(w) * h * d.terrainLayers.size();
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &weights[(static_cast<size_t>(z) * w + x) * 4];
            if (!painted) {
                p[0] = 255;  // unpainted: the first layer everywhere
                continue;
            }
            const std::vector<float> cell = d.GetAlphamap(x, z);
            for (size_t l = 0; l < std::min<size_t>(4, cell.size()); ++l)
                p[l] = static_cast<uint8_t>(
                    std::lround(std::clamp(std::isfinite(cell[l]) ? cell[l] : 0.0f, 0.0f, 1.0f) * 255));
        }
    if (!t.splat) glGenTextures(1, &t.splat);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.splat);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, weights.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return &t;
}

void GlRenderer::DrawTerrain(const View& v, Terrain& terrain, size_t instance) {
    TerrainGpu* t = TerrainFor(terrain);
    if (!t || t->mesh.indexCount == 0) return;
    const TerrainData& d = terrain.terrainData;
    BindWorldProgram(kTerrain, v, true);
    const ProgramInfo& p = programs_[kTerrain];
    const bool layered = !d.terrainLayers.empty();
    // Without layers the ground is a plain earthy colour rather than white.
    if (layered)
        glUniform4f(p.color, 1, 1, 1, 1);
    else
        glUniform4f(p.color, 0.42f, 0.47f, 0.34f, 1);
    glUniform1f(p.glossiness, 0.05f);
    glUniform1f(p.emission, 0);
    glUniform1f(p.alphaCutoff, -1);
    glUniform1f(p.reflection, 0);
    glUniform2f(p.terrainSize, d.size.x, d.size.z);
    glUniform1f(p.layerTiling, kLayerTiling);
    const int layers = std::clamp(static_cast<int>(d.terrainLayers.size()), 1, 4);
    glUniform1i(p.layerCount, layers);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, t->splat);
    for (int l = 0; l < 4; ++l) {
        const Texture2D* tex = l < static_cast<int>(d.terrainLayers.size())
                                   ? d.terrainLayers[static_cast<size_t>(l)].diffuseTexture.get()
                                   : nullptr;
        const unsigned id = TextureFor(tex);
        glActiveTexture(GL_TEXTURE4 + static_cast<GLenum>(l));
        glBindTexture(GL_TEXTURE_2D, id);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(t->mesh.vao);
    BindInstanceAttributes(instance);
    // The squares this camera sees, neighbouring ones in a row drawn as one run.
    const Vector3 o = terrain.GetPosition();
    auto draw = [&](uint32_t start, uint32_t count) {
        if (count == 0) return;
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(uint32_t)), 1);
        ++stats_.drawCalls;
        stats_.triangles += count / 3;
    };
    uint32_t runStart = 0, runCount = 0;
    for (const TerrainChunk& c : t->chunks) {
        if (!BoxInside(v.planes, o + c.min, o + c.max)) continue;
        if (runCount > 0 && runStart + runCount == c.indexStart) {
            runCount += c.indexCount;
            continue;
        }
        draw(runStart, runCount);
        runStart = c.indexStart;
        runCount = c.indexCount;
    }
    draw(runStart, runCount);
}

}  // namespace nl
