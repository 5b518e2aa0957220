// Static batching. Opaque meshes that keep their place for a few pictures are merged per material,
// layer and shadow flags into one mesh per anchor: the world (split into 128 m ground cells, for
// culling) for objects without a rigid body, or the root of a body, for the rigid parts of a car, which
// then move with the body's matrix as one. Each anchor also gets one caster mesh of all its materials for
// the shadow map. A member that moves against its anchor, changes or goes away makes its chunk rebuild
// without it; wheels that spin stay on their own and are instanced. Objects a render listener watches
// stay on their own too, so they are still seen one by one.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/physics/rigidbody.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/mesh.h"
#include "platform/render/render_hooks.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

namespace {

constexpr int kStillPictures = 3;  // pictures without a change before an object counts as still
constexpr float kCellSize = 256;   ///< m, edge of the ground cells world chunks are split by
constexpr uint64_t kForgetPictures = 120;

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};


// Bodies turn and move every frame, so their parts' matrices relative to the root carry float noise.
bool NearlySame(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f) return false;
    return true;
}


// Materials made one per object with the same look (a builder's copies) merge as one.
std::string LookOf(const Material& m) {
    std::string key = m.shader;
    key.append(reinterpret_cast<const char*>(&m.color), sizeof m.color);
    const Texture2D* t = m.mainTexture.get();
    key.append(reinterpret_cast<const char*>(&t), sizeof t);
    for (const auto& [name, value] : m.floats) {
        key += name;
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return key;
}

}  // namespace

void GlRenderer::MergeStatic() {
    staticChunks_.clear();
    casterChunks_.clear();
    if (!staticBatching_) return;
    std::unordered_set<uint64_t> watched;
    if (Engine* engine = Engine::TryCurrent())
        for (WillRenderObjectListener* l : RenderHooks::Of(*engine).listeners())
            if (const GameObject* go = l->watchedObject()) watched.insert(go->instanceId());

    struct Member {
        const DrawItem* item;
        Matrix4x4 relative;  // mesh space to anchor space
        int sub;             // -1: every sub-mesh (the caster mesh)
    };
    using Key = std::tuple<const Material*, int, int, bool, bool, int64_t>;
    std::map<Key, std::vector<Member>> groups;
    std::unordered_map<const Transform*, std::pair<Matrix4x4, Matrix4x4>> anchors;  // draw matrix, inverse
    std::vector<DrawItem> loose;
    loose.reserve(items_.size());
    std::unordered_map<const Material*, const Material*> canonical;
    std::unordered_map<std::string, const Material*> byLook;
    auto canonicalOf = [&](const Material* m) {
        auto [it, fresh] = canonical.try_emplace(m, m);
        if (fresh && m->renderTextures.empty()) it->second = byLook.try_emplace(LookOf(*m), m).first->second;
        return it->second;
    };
    for (const DrawItem& item : items_) {
        const Transform* root = item.renderer->transform()->root();
        const bool body = root->gameObject()->GetComponent<Rigidbody>() != nullptr;
        Matrix4x4 relative = item.world;
        const Transform* anchor = nullptr;
        if (body) {
            auto [it, fresh] = anchors.try_emplace(root);
            if (fresh) {
                it->second.first = DrawMatrix(root);
                it->second.second = it->second.first.inverse();
            }
            relative = it->second.second * item.world;
            anchor = root;
        }
        Stillness& s = stillness_[item.renderer->instanceId()];
        if (s.picture + 1 == pictures_ && s.meshVersion == item.mesh->version() &&
            NearlySame(s.relative, relative))
            ++s.pictures;
        else
            s.pictures = 0;
        s.picture = pictures_;
        s.relative = relative;
        s.meshVersion = item.mesh->version();
        if (s.pictures < kStillPictures || item.mesh->isDynamic() || watched.count(item.objectId)) {
            loose.push_back(item);
            continue;
        }
        const auto& own = item.renderer->materials;
        const int subs = item.mesh->subMeshCount();
        bool mergeable = true;
        std::vector<std::pair<const Material*, int>> parts;
        for (int sub = 0; sub < subs && mergeable; ++sub) {
            const Material* m = nullptr;
            if (!own.empty()) {
                if (sub >= static_cast<int>(own.size())) break;
                m = own[static_cast<size_t>(sub)].get();
            } else if (!item.mesh->materials.empty()) {
                if (sub >= static_cast<int>(item.mesh->materials.size())) break;
                m = item.mesh->materials[static_cast<size_t>(sub)].get();
            }
            if (!m || IsTransparentMaterial(*m))
                mergeable = false;  // transparent parts need sorting: the object stays whole
            else
                parts.emplace_back(canonicalOf(m), sub);
        }
        if (!mergeable || parts.empty()) {
            loose.push_back(item);
            continue;
        }
        int64_t place = static_cast<int64_t>(root->gameObject()->instanceId());
        if (!anchor) {
            const Vector3 c = (item.boundsMin + item.boundsMax) * 0.5f;
            // World chunks by ground cell; negative ids keep them apart from bodies' ids.
            place = -1 - ((static_cast<int64_t>(std::floor(c.x / kCellSize)) & 0xFFFFFF) << 24 |
                          (static_cast<int64_t>(std::floor(c.z / kCellSize)) & 0xFFFFFF));
        }
        const bool cast = item.renderer->shadowCastingMode == ShadowCastingMode::On;
        for (const auto& [m, sub] : parts) {
            const bool unlit = m->shader.find("Unlit") != std::string::npos;
            groups[Key{m, unlit ? kUnlit : kLit, item.layer, item.renderer->receiveShadows, cast, place}]
                .push_back({&item, relative, sub});
        }
        if (cast)
            groups[Key{nullptr, kShadow, item.layer, false, true, place}].push_back({&item, relative, -1});
    }
    if (pictures_ % kForgetPictures == 0)
        std::erase_if(stillness_, [this](const auto& kv) { return kv.second.picture != pictures_; });

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    for (auto& [key, members] : groups) {
        // What the merged mesh holds: the same parts in the same places give the same mesh, so every car of
        // one model draws its trim (say) from one buffer.
        uint64_t content = 1469598103934665603ull;
        auto mix = [&content](uint64_t v) { content = (content ^ v) * 1099511628211ull; };
        for (const Member& m : members) {
            mix(m.item->mesh->instanceId());
            mix(m.item->mesh->version());
            mix(static_cast<uint64_t>(m.sub + 1));
            for (float f : m.relative.m)
                mix(static_cast<uint64_t>(std::llround(static_cast<double>(f) * 1000)));
        }
        StaticChunk& chunk = chunks_[key];
        chunk.usedPicture = pictures_;
        const Transform* anchor =
            std::get<5>(key) >= 0 ? members.front().item->renderer->transform()->root() : nullptr;
        chunk.anchor = anchor;
        chunk.world = anchor ? anchors[anchor].first : Matrix4x4::identity;
        chunk.material = std::get<0>(key);
        chunk.program = std::get<1>(key);
        chunk.layer = std::get<2>(key);
        chunk.receiveShadows = std::get<3>(key);
        chunk.castShadows = std::get<4>(key);
        chunk.members = static_cast<int>(members.size());
        (std::get<0>(key) ? staticChunks_ : casterChunks_).push_back(&chunk);
        ChunkGeometry& g = geometries_[content];
        g.usedPicture = pictures_;
        chunk.geometry = &g;
        if (!g.mesh.vao) {
            vertices.clear();
            indices.clear();
            bool first = true;
            for (const Member& m : members) {
                const Mesh& mesh = *m.item->mesh;
                const Matrix4x4& w = m.relative;
                const auto& tris = mesh.triangles();
                const auto& pos = mesh.vertices();
                const auto& nrm = mesh.normals();
                const auto& uv = mesh.uv();
                const auto& col = mesh.colors32();
                const int start = m.sub < 0 ? 0 : mesh.subMesh(m.sub).indexStart;
                const int count = m.sub < 0 ? static_cast<int>(tris.size()) : mesh.subMesh(m.sub).indexCount;
                std::unordered_map<int, uint32_t> remap;  // only the vertices this part uses
                const bool mirrored = w.determinant() < 0;
                for (int i = start; i + 2 < start + count; i += 3) {
                    uint32_t tri[3];
                    for (int k = 0; k < 3; ++k) {
                        const int src = tris[static_cast<size_t>(i + k)];
                        auto [it, fresh] = remap.try_emplace(src, static_cast<uint32_t>(vertices.size()));
                        if (fresh) {
                            const size_t v = static_cast<size_t>(src);
                            const Vector3 p = w.MultiplyPoint3x4(pos[v]);
                            Vector3 n = w.MultiplyVector(nrm.size() == pos.size() ? nrm[v] : Vector3::up);
                            n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up;
                            const Vector2 t = uv.size() == pos.size() ? uv[v] : Vector2();
                            const Color32 c = col.size() == pos.size() ? col[v] : Color32(255, 255, 255, 255);
                            vertices.push_back(
                                {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}, {c.r, c.g, c.b, c.a}});
                            if (first) g.localMin = g.localMax = p;
                            first = false;
                            g.localMin = Vector3::Min(g.localMin, p);
                            g.localMax = Vector3::Max(g.localMax, p);
                        }
                        tri[k] = it->second;
                    }
                    if (mirrored) std::swap(tri[1], tri[2]);  // a mirroring matrix turns the winding over
                    indices.insert(indices.end(), tri, tri + 3);
                }
            }
            UploadGeometry(g.mesh, vertices.data(), vertices.size() * sizeof(Vertex), indices.data(),
                           indices.size(), false);
        }
        WorldBox(chunk.world, g.localMin, g.localMax, chunk.boundsMin, chunk.boundsMax);
    }
    // Chunks and merged meshes nobody used for a while (their members moved or went away) are let go.
    if (pictures_ % kForgetPictures == 0) {
        std::erase_if(chunks_,
                      [this](const auto& kv) { return pictures_ - kv.second.usedPicture > kForgetPictures; });
        for (auto it = geometries_.begin(); it != geometries_.end();) {
            if (pictures_ - it->second.usedPicture > kForgetPictures) {
                GpuMesh& m = it->second.mesh;
                if (m.vao) glDeleteVertexArrays(1, &m.vao);
                if (m.vbo) glDeleteBuffers(1, &m.vbo);
                if (m.ibo) glDeleteBuffers(1, &m.ibo);
                it = geometries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    items_.swap(loose);
}

}  // namespace nl
