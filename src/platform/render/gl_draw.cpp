// What one camera draws: the scene's drawables gathered once per picture, culled per camera, opaque
// sub-meshes batched by shader, material and mesh into instanced draws, the sun's shadow map, and the
// transparent queue (meshes, particles, world text) from back to front.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

namespace {

bool IsUnlit(const Material& m) {
    return m.shader.find("Unlit") != std::string::npos;
}
bool IsCutout(const Material& m) {
    return m.shader.find("Cutout") != std::string::npos;
}

// Drawn for a sub-mesh whose renderer and mesh give no material at all.
const Material& FallbackMaterial() {
    // One shared instance, so sub-meshes without a material all carry the same pointer and can
    // still be batched together.
    static const Material m;
    return m;
}



// Reads the six frustum planes out of the matrix: OpenGL keeps -w <= x <= w, so row 3 plus row 0
// is the left side and row 3 minus row 0 the right, and likewise for y and z. The normals point
// inwards and are not normalised, which is enough for the sign test in BoxInside but not for
// measuring distances.
void Planes(const Matrix4x4& viewProj, Vector4 (&planes)[6]) {
    const Vector4 r0 = viewProj.GetRow(0), r1 = viewProj.GetRow(1), r2 = viewProj.GetRow(2),
                  r3 = viewProj.GetRow(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
}

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

}  // namespace

// A colour alpha below 1 makes a material transparent whatever its shader, which moves its
// sub-meshes from the instanced opaque batches to the sorted queue. DrawShadowMap uses the same
// test to leave meshes out.
bool IsTransparentMaterial(const Material& m) {
    auto startsWith = [&m](std::string_view prefix) { return m.shader.rfind(prefix, 0) == 0; };
    return startsWith("Transparent/") || startsWith("Particles/") || m.color.a < 1;
}

void WorldBox(const Matrix4x4& world, Vector3 localMin, Vector3 localMax, Vector3& outMin, Vector3& outMax) {
    // Works with centre and half size: each world half size sums the absolute matrix entries times
    // the local half sizes, which bounds the turned box without transforming eight corners. A 2 x
    // 2 x 2 cube turned 45 degrees about y gets 0.707 + 0.707 = 1.414 along x and z, and 1 along
    // y.
    const Vector3 c = (localMin + localMax) * 0.5f, e = (localMax - localMin) * 0.5f;
    const Vector3 wc = world.MultiplyPoint3x4(c);
    const Vector3 we(
        std::fabs(world(0, 0)) * e.x + std::fabs(world(0, 1)) * e.y + std::fabs(world(0, 2)) * e.z,
        std::fabs(world(1, 0)) * e.x + std::fabs(world(1, 1)) * e.y + std::fabs(world(1, 2)) * e.z,
        std::fabs(world(2, 0)) * e.x + std::fabs(world(2, 1)) * e.y + std::fabs(world(2, 2)) * e.z);
    outMin = wc - we;
    outMax = wc + we;
}

// Tests just the corner farthest along each plane's inward normal: if even that one lies outside,
// the whole box does. A box near a frustum edge can pass without being visible, so true means it
// may be seen, while false is certain.
bool BoxInside(const Vector4 (&planes)[6], const Vector3& lo, const Vector3& hi) {
    for (const Vector4& p : planes) {
        const float x = p.x >= 0 ? hi.x : lo.x, y = p.y >= 0 ? hi.y : lo.y, z = p.z >= 0 ? hi.z : lo.z;
        if (p.x * x + p.y * y + p.z * z + p.w < 0) return false;
    }
    return true;
}

// Refills the lists that the shadow and colour passes read. They hold plain pointers to components
// and meshes, so nothing in them may be destroyed between this call and the drawing that uses
// them.
void GlRenderer::CollectScene() {
    items_.clear();
    particleSystems_.clear();
    texts_.clear();
    terrains_.clear();
    Engine* engine = Engine::TryCurrent();
    if (!engine) return;
    engine->ForEachObject(
        [&](GameObject* go) {
            for (const auto& c : go->components()) {
                Component* component = c.get();
                if (component->destroyed()) continue;
                if (auto* mr = dynamic_cast<MeshRenderer*>(component)) {
                    if (!mr->enabled()) continue;
                    const MeshFilter* mf = go->GetComponent<MeshFilter>();
                    Mesh* mesh = mf ? mf->mesh() : nullptr;
                    if (!mesh || mesh->triangles().empty()) continue;
                    GpuMesh* gpu = MeshFor(mesh);
                    if (!gpu) continue;
                    DrawItem d;
                    d.world = DrawMatrix(go->transform());
                    Vector3 lo = gpu->boundsMin, hi = gpu->boundsMax;
                    // Bounds carried by the mesh itself win over those of its GPU copy, unless
                    // their size is zero.
                    if (mesh->boundsSize().sqrMagnitude() > 0) {
                        lo = mesh->boundsCenter() - mesh->boundsSize() * 0.5f;
                        hi = mesh->boundsCenter() + mesh->boundsSize() * 0.5f;
                    }
                    WorldBox(d.world, lo, hi, d.boundsMin, d.boundsMax);
                    d.renderer = mr;
                    d.mesh = mesh;
                    d.layer = go->layer();
                    d.objectId = go->instanceId();
                    items_.push_back(d);
                } else if (auto* ps = dynamic_cast<ParticleSystem*>(component)) {
                    if (ps->enabled() && ps->particleCount() > 0) particleSystems_.push_back(ps);
                } else if (auto* tm = dynamic_cast<TextMesh*>(component)) {
                    if (tm->enabled() && !tm->text.empty()) texts_.push_back(tm);
                } else if (auto* terrain = dynamic_cast<Terrain*>(component)) {
                    if (terrain->enabled()) terrains_.push_back(terrain);
                }
            }
            return true;
        },
        false);
    sun_ = Light::sun();
    settings_ = RenderSettings::current();
    MergeStatic();
}

void GlRenderer::UploadInstances(const std::vector<Matrix4x4>& matrices) {
    // Room for one matrix even when the list is empty, so the binding at instance 0 in
    // DrawParticles stays inside the store.
    const size_t bytes = std::max<size_t>(1, matrices.size()) * sizeof(Matrix4x4);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Growth at least doubles the store, so a slowly growing scene does not resize it each time:
    // with 6400 bytes held and 7000 needed it becomes 12800.
    if (bytes > instanceBytes_) instanceBytes_ = std::max(bytes, instanceBytes_ * 2);
    // A fresh store each pass: draws still in flight keep the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);
    if (!matrices.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(matrices.size() * sizeof(Matrix4x4)),
                        matrices.data());
}

// Points attributes 4 to 7 at the matrix columns from `firstInstance` on. The pointers are stored
// in the bound vertex array, so the caller must bind that first. Shifting them lets many draws
// share one upload: with 64-byte matrices, column 2 of instance 3 starts at byte 3 * 64 + 2 * 16 =
// 224.
void GlRenderer::BindInstanceAttributes(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const uintptr_t base = firstInstance * sizeof(Matrix4x4);
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<void*>(base + c * 16));
}

void GlRenderer::SetShadowMapSize(int texels) {
    // The largest power of two not above the request, held to 256..4096: 1500 gives 1024, 5000
    // gives 4096, and zero or a negative number gives 256.
    int size = 256;
    while (size * 2 <= std::min(texels, 4096)) size *= 2;
    if (size == shadowSize_) return;
    shadowSize_ = size;
    // Made again at the new size by the next picture that draws shadows.
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowMap_) glDeleteTextures(1, &shadowMap_);
    shadowFbo_ = 0;
    shadowMap_ = 0;
}

// Renders depth as the sun sees it and leaves the matching lookup matrix in shadowMatrix_ for
// BindWorldProgram. Returns false when the sun, its shadow mode, the distance or the driver rules
// shadows out. On success the shadow framebuffer and viewport are still set, so the caller must
// set its own before drawing colour.
bool GlRenderer::DrawShadowMap(const View& v) {
    const Light* sun = sun_;
    const RenderSettings* settings = Settings();
    const float distance = settings->shadowDistance;
    // Written as !(distance > 0) so that NaN is refused along with zero and negative distances.
    if (!sun || sun->shadows == LightShadows::None || !(distance > 0) || !std::isfinite(distance))
        return false;
    if (!shadowMap_) {
        glGenTextures(1, &shadowMap_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns the result of testing a reference depth against the
        // map, not the stored depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("GlRenderer: the shadow map cannot be drawn into on this driver; shadows are off");
            shadowsEnabled_ = false;
            return false;
        }
    }

    // One square around the part of the view nearest the camera; its centre moves in whole texels so
    // shadow edges do not crawl as the camera moves.
    Vector3 dir = sun->transform()->forward();
    if (dir.sqrMagnitude() < 1e-8f) return false;
    dir = dir.normalized();
    const float radius = distance * 0.5f;
    // A sun pointing almost straight up or down is nearly parallel to the up vector, which leaves
    // LookRotation no clear sideways axis, so forward takes its place.
    const Quaternion rot =
        Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::forward : Vector3::up);
    const Quaternion inv = Quaternion::Inverse(rot);
    // A sphere of this radius round the centre touches the camera and reaches `distance` ahead.
    // The centre is first turned into the light's own axes, because only there does rounding line
    // up with texels. With distance 100 and 2048 texels, one texel is 100 / 2048, about 0.049 m.
    Vector3 center = inv * (v.position + v.forward * radius);
    const float texel = 2 * radius / static_cast<float>(shadowSize_);
    center.x = std::floor(center.x / texel) * texel;
    center.y = std::floor(center.y / texel) * texel;
    center = rot * center;
    constexpr float kCasterReach = 300;  ///< m towards the sun that casters are looked for
    const Matrix4x4 lightView =
        Matrix4x4::Scale(Vector3(1, 1, -1)) * Matrix4x4::TRS(inv * -center, inv, Vector3::one);
    // The near value is negative, so the volume reaches back towards the sun: with radius 50 it
    // runs from 350 m on the sun's side of the centre to 50 m beyond it. Objects outside the view
    // can then still throw shadows into it.
    const Matrix4x4 lightProj =
        Matrix4x4::Ortho(-radius, radius, -radius, radius, -radius - kCasterReach, radius);
    const Matrix4x4 lightViewProj = lightProj * lightView;
    // Moves -1..1 into the 0..1 range of texture coordinates and stored depth.
    shadowMatrix_ = Matrix4x4::Translate(Vector3(0.5f, 0.5f, 0.5f)) *
                    Matrix4x4::Scale(Vector3(0.5f, 0.5f, 0.5f)) * lightViewProj;
    Vector4 planes[6];
    Planes(lightViewProj, planes);

    // Casters grouped by mesh: material does not matter for depth, so one draw per mesh.
    std::vector<const DrawItem*> casters;
    for (const DrawItem& item : items_) {
        if (item.renderer->shadowCastingMode != ShadowCastingMode::On) continue;
        if (!v.camera->IsLayerVisible(item.layer)) continue;
        const Material* m = item.renderer->material();
        // One material speaks for the whole mesh here: if it is transparent, no part of the mesh
        // casts, and with no material at all the mesh does cast.
        if (!m && !item.mesh->materials.empty()) m = item.mesh->materials.front().get();
        if (m && IsTransparentMaterial(*m)) continue;
        if (BoxInside(planes, item.boundsMin, item.boundsMax)) casters.push_back(&item);
    }
    // Sorting by address puts equal meshes side by side; the order itself means nothing. The
    // matrices follow it, so an index into `casters` is also an instance index, and the chunks'
    // instances start at firstChunk.
    std::sort(casters.begin(), casters.end(),
              [](const DrawItem* a, const DrawItem* b) { return a->mesh < b->mesh; });
    std::vector<Matrix4x4> matrices;
    matrices.reserve(casters.size() + 1);
    for (const DrawItem* c : casters) matrices.push_back(c->world);
    std::vector<const StaticChunk*> chunkCasters;
    for (const StaticChunk* c : casterChunks_)
        if (v.camera->IsLayerVisible(c->layer) && BoxInside(planes, c->boundsMin, c->boundsMax))
            chunkCasters.push_back(c);
    std::sort(chunkCasters.begin(), chunkCasters.end(),
              [](const StaticChunk* a, const StaticChunk* b) { return a->geometry < b->geometry; });
    const size_t firstChunk = matrices.size();
    for (const StaticChunk* c : chunkCasters) matrices.push_back(c->world);
    // Both groups go up together before the first draw, because a second upload would replace the
    // contents that the remaining draws read.
    UploadInstances(matrices);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    // The scissor test and the depth mask both limit glClear, so they are set before it; otherwise
    // old depth could survive in the map.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // thin parts (quads, leaves) cast from either side
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on steep slopes, so that lit surfaces
    // do not shadow themselves.
    glPolygonOffset(1.5f, 3.0f);
    const ProgramInfo& p = programs_[kShadow];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, lightViewProj.m);
    for (size_t i = 0; i < casters.size();) {
        size_t j = i + 1;
        while (j < casters.size() && MeshFor(casters[j]->mesh) == MeshFor(casters[i]->mesh)) ++j;
        GpuMesh* gpu = MeshFor(casters[i]->mesh);
        glBindVertexArray(gpu->vao);
        BindInstanceAttributes(i);
        glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int64_t>(gpu->indexCount / 3) * static_cast<int64_t>(j - i);
        i = j;
    }
    for (size_t i = 0; i < chunkCasters.size();) {
        size_t j = i + 1;
        while (j < chunkCasters.size() && chunkCasters[j]->geometry == chunkCasters[i]->geometry) ++j;
        const GpuMesh& g = chunkCasters[i]->geometry->mesh;
        glBindVertexArray(g.vao);
        BindInstanceAttributes(firstChunk + i);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int64_t>(g.indexCount / 3) * static_cast<int64_t>(j - i);
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    return true;
}

// Sets what stays the same for all batches of one program and shadow flag within a view; the
// values of each material follow in BindMaterial.
void GlRenderer::BindWorldProgram(int program, const View& v, bool receiveShadows) {
    const ProgramInfo& p = programs_[program];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, v.viewProj.m);
    glUniformMatrix4fv(p.view, 1, GL_FALSE, v.view.m);
    glUniform3f(p.cameraPos, v.position.x, v.position.y, v.position.z);
    const RenderSettings* s = Settings();
    glUniform3f(p.ambient, s->ambientLight.r, s->ambientLight.g, s->ambientLight.b);
    const int fogMode = !s->fog                              ? 0
                        : s->fogMode == FogMode::Linear      ? 1
                        : s->fogMode == FogMode::Exponential ? 2
                                                             : 3;
    glUniform1i(p.fogMode, fogMode);
    glUniform3f(p.fogColor, s->fogColor.r, s->fogColor.g, s->fogColor.b);
    glUniform3f(p.fogParams, s->fogDensity, s->fogStartDistance, s->fogEndDistance);
    const Light* sun = sun_;
    if (sun) {
        const Vector3 d = sun->transform()->forward().normalized();
        const Color c = sun->color * sun->intensity;
        glUniform3f(p.sunDir, d.x, d.y, d.z);
        glUniform3f(p.sunColor, c.r, c.g, c.b);
    } else {
        glUniform3f(p.sunDir, 0, -1, 0);
        glUniform3f(p.sunColor, 0, 0, 0);
    }
    const bool shadows = v.shadows && receiveShadows && sun && sun->shadows != LightShadows::None;
    // Shadows are switched off by a strength of 0 rather than by a separate program.
    glUniform1f(p.shadowStrength, shadows ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f);
    glUniform1f(p.shadowTexel, 1.0f / static_cast<float>(shadowSize_));
    glUniform1f(p.shadowBias, shadowBias_);
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix_.m);
    glActiveTexture(GL_TEXTURE1);
    // Without shadows the unit gets emptyShadow_, so it does not keep a map bound by an earlier
    // batch.
    glBindTexture(GL_TEXTURE_2D, shadows && shadowMap_ ? shadowMap_ : emptyShadow_);
    glActiveTexture(GL_TEXTURE0);
}

// The same program must already be in use: glUniform writes to the current program, and `p` only
// supplies the locations.
void GlRenderer::BindMaterial(int program, const Material* material) {
    const Material& m = material ? *material : FallbackMaterial();
    const ProgramInfo& p = programs_[program];
    glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform1f(p.glossiness, m.GetFloat("_Glossiness", 0.2f));
    glUniform1f(p.emission, m.GetFloat("_Emission", 0));
    glUniform1f(p.alphaCutoff, IsCutout(m) ? m.GetFloat("_Cutoff", 0.5f) : -1.0f);
    // A planar reflection's picture, looked up where the surface lands on screen; never while drawing
    // into that very texture (the mirror view itself).
    float reflection = 0;
    if (const RenderTexture* rt = m.GetTexture("_ReflectionTex")) {
        const unsigned id = TextureFor(rt);
        // Sampling a texture while drawing into it is undefined in OpenGL. In that case, or with
        // no texture id, the strength stays 0.
        if (id && id != currentTarget_) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, id);
            reflection = std::clamp(m.GetFloat("_ReflectionStrength", 0.5f), 0.0f, 1.0f);
        }
    }
    glUniform1f(p.reflection, reflection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture.get()));
}

void GlRenderer::DrawBatch(const View& v, const Batch& b, int& boundProgram) {
    // Packs program and shadow flag into one number, as both change what BindWorldProgram sets:
    // program 1 gives 3 with shadows and 2 without. Callers start from -1, which matches no key
    // and forces the first bind.
    const int key = b.program * 2 + (b.receiveShadows ? 1 : 0);
    if (boundProgram != key) {
        BindWorldProgram(b.program, v, b.receiveShadows);
        boundProgram = key;
    }
    BindMaterial(b.program, b.material);
    glBindVertexArray(b.mesh->vao);
    BindInstanceAttributes(b.firstInstance);
    // The offset is in bytes: a sub-mesh that starts at index 300 begins at byte 1200 of the
    // 32-bit index buffer.
    glDrawElementsInstanced(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(b.indexStart) * sizeof(uint32_t)),
                            static_cast<GLsizei>(b.instanceCount));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int64_t>(b.indexCount / 3) * static_cast<int64_t>(b.instanceCount);
}

// Works in two phases: everything is sorted and its matrices gathered, then they are uploaded once
// and drawn, opaque before transparent. Batches and queue entries remember where their matrices
// sit in `matrices`, so that list may be appended to but not reordered, and it must be complete
// before the upload.
void GlRenderer::DrawOpaqueAndTransparent(const View& v, std::vector<const DrawItem*>& visible,
                                          const std::vector<const StaticChunk*>& chunks) {
    const auto batching = std::chrono::steady_clock::now();
    struct Entry {
        const DrawItem* item;
        const Material* material;
        GpuMesh* mesh;
        int sub;
        int program;
        bool receive;
        unsigned texture;
    };
    std::vector<Entry> opaque, transparent;
    for (const DrawItem* item : visible) {
        GpuMesh* gpu = MeshFor(item->mesh);
        const auto& own = item->renderer->materials;
        const int subs = item->mesh->subMeshCount();
        for (int s = 0; s < subs; ++s) {
            const Material* m = nullptr;
            // The renderer's own list replaces the mesh's as a whole, with no mixing slot by slot:
            // two own materials on a mesh with three sub-meshes leave the third undrawn. An empty
            // slot gets the fallback, and so does each sub-mesh when both lists are empty.
            if (!own.empty()) {
                if (s >= static_cast<int>(own.size())) break;  // a sub-mesh without a material is not drawn
                m = own[static_cast<size_t>(s)].get();
            } else if (!item->mesh->materials.empty()) {
                if (s >= static_cast<int>(item->mesh->materials.size())) break;
                m = item->mesh->materials[static_cast<size_t>(s)].get();
            }
            const Material& mat = m ? *m : FallbackMaterial();
            Entry e{item,
                    &mat,
                    gpu,
                    s,
                    IsUnlit(mat) ? kUnlit : kLit,
                    item->renderer->receiveShadows,
                    TextureFor(mat.mainTexture.get())};
            (IsTransparentMaterial(mat) ? transparent : opaque).push_back(e);
        }
    }
    // Program and shadow flag come first so that DrawBatch rebinds the program as rarely as
    // possible; the later keys bring equal material, mesh and sub-mesh together for the loop
    // below.
    std::sort(opaque.begin(), opaque.end(), [](const Entry& a, const Entry& b) {
        if (a.program != b.program) return a.program < b.program;
        if (a.receive != b.receive) return a.receive < b.receive;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.sub < b.sub;
    });

    std::vector<Matrix4x4> matrices;
    matrices.reserve(opaque.size() + transparent.size() + terrains_.size());
    std::vector<Batch> batches;
    for (size_t i = 0; i < opaque.size();) {
        const Entry& e = opaque[i];
        Batch b;
        b.material = e.material;
        b.mesh = e.mesh;
        const SubMesh sm = e.item->mesh->subMesh(e.sub);
        b.indexStart = sm.indexStart;
        b.indexCount = sm.indexCount;
        b.program = e.program;
        b.receiveShadows = e.receive;
        b.firstInstance = matrices.size();
        size_t j = i;
        // The texture needs no check, as it comes from the material. Three objects with the same
        // mesh and material become one batch per sub-mesh, with instanceCount 3.
        while (j < opaque.size() && opaque[j].material == e.material && opaque[j].mesh == e.mesh &&
               opaque[j].sub == e.sub && opaque[j].program == e.program && opaque[j].receive == e.receive) {
            matrices.push_back(opaque[j].item->world);
            ++j;
        }
        b.instanceCount = j - i;
        // An empty sub-mesh is not drawn but leaves its matrices in the list; later batches take
        // firstInstance from the current size, so their offsets still hold.
        if (b.indexCount > 0) batches.push_back(b);
        i = j;
    }

    // Merged chunks, those that share a mesh and a material (the same parts of cars of one model) instanced.
    std::vector<const StaticChunk*> sortedChunks(chunks.begin(), chunks.end());
    std::sort(sortedChunks.begin(), sortedChunks.end(), [](const StaticChunk* a, const StaticChunk* b) {
        return std::tie(a->program, a->receiveShadows, a->material, a->geometry) <
               std::tie(b->program, b->receiveShadows, b->material, b->geometry);
    });
    for (size_t i = 0; i < sortedChunks.size();) {
        const StaticChunk* c = sortedChunks[i];
        Batch b;
        b.material = c->material;
        b.mesh = &c->geometry->mesh;
        b.indexCount = c->geometry->mesh.indexCount;
        b.program = c->program;
        b.receiveShadows = c->receiveShadows;
        b.firstInstance = matrices.size();
        size_t j = i;
        while (j < sortedChunks.size() && sortedChunks[j]->geometry == c->geometry &&
               sortedChunks[j]->material == c->material && sortedChunks[j]->program == c->program &&
               sortedChunks[j]->receiveShadows == c->receiveShadows) {
            matrices.push_back(sortedChunks[j]->world);
            ++j;
        }
        b.instanceCount = j - i;
        if (b.indexCount > 0) batches.push_back(b);
        i = j;
    }
    // Terrains seen by this camera, each one instance.
    std::vector<std::pair<Terrain*, size_t>> terrains;
    for (Terrain* t : terrains_) {
        if (!v.camera->IsLayerVisible(t->gameObject()->layer())) continue;
        // The box runs from the position to position plus size because the matrix only moves the
        // terrain, without rotation or scale. The 0.01 gives flat ground some height.
        const Vector3 o = t->GetPosition(), size = t->terrainData.size;
        if (!BoxInside(v.planes, o, o + Vector3(size.x, std::max(size.y, 0.01f), size.z))) continue;
        terrains.emplace_back(t, matrices.size());
        matrices.push_back(Matrix4x4::Translate(o));
    }

    // The transparent queue: meshes, particle systems and texts, farthest first.
    struct Queued {
        // Squared distance, which sorts like the real one without a square root. Which list
        // `index` points into depends on `kind`.
        float distance;
        int kind;  // 0 mesh batch, 1 particles, 2 text
        size_t index;
        size_t instance;
    };
    std::vector<Queued> queue;
    std::vector<Batch> clear;
    for (const Entry& e : transparent) {
        Batch b;
        b.material = e.material;
        b.mesh = e.mesh;
        const SubMesh sm = e.item->mesh->subMesh(e.sub);
        b.indexStart = sm.indexStart;
        b.indexCount = sm.indexCount;
        b.program = e.program;
        b.receiveShadows = e.receive;
        b.transparent = true;
        b.firstInstance = matrices.size();
        // One instance each: blending needs every mesh at its own place by distance, and something
        // else may lie between two copies.
        b.instanceCount = 1;
        matrices.push_back(e.item->world);
        const Vector3 c = (e.item->boundsMin + e.item->boundsMax) * 0.5f;
        if (b.indexCount > 0) {
            queue.push_back({(c - v.position).sqrMagnitude(), 0, clear.size(), 0});
            clear.push_back(b);
        }
    }
    for (size_t i = 0; i < particleSystems_.size(); ++i) {
        ParticleSystem* ps = particleSystems_[i];
        if (!v.camera->IsLayerVisible(ps->gameObject()->layer())) continue;
        // Particle systems and texts are tested by layer alone here, not against the frustum. The
        // instance stays 0 because DrawParticles builds its quads in world space.
        queue.push_back({(ps->transform()->position() - v.position).sqrMagnitude(), 1, i, 0});
    }
    for (size_t i = 0; i < texts_.size(); ++i) {
        TextMesh* t = texts_[i];
        if (!v.camera->IsLayerVisible(t->gameObject()->layer())) continue;
        // The slot is read before the matrix is appended; the other way round, the text would
        // point one matrix too far.
        queue.push_back({(t->transform()->position() - v.position).sqrMagnitude(), 2, i, matrices.size()});
        matrices.push_back(TextMatrix(*t));
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [](const Queued& a, const Queued& b) { return a.distance > b.distance; });

    CountSceneTime(batching);
    UploadInstances(matrices);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    int bound = -1;
    for (const Batch& b : batches) DrawBatch(v, b, bound);
    for (const auto& [terrain, instance] : terrains) DrawTerrain(v, *terrain, instance);

    if (queue.empty()) {
        glBindVertexArray(0);
        return;
    }
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha, while alpha itself uses a factor of one so that coverage
    // adds up: alpha 0.5 over an empty target stores 0.5, where the colour factors would store
    // 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces leave the depth buffer as the opaque pass wrote it, so one of them
    // cannot block another that is drawn later.
    glDepthMask(GL_FALSE);
    bound = -1;
    for (const Queued& q : queue) {
        if (q.kind == 0) {
            DrawBatch(v, clear[q.index], bound);
        } else if (q.kind == 1) {
            DrawParticles(v, *particleSystems_[q.index]);
            // DrawParticles has put its own program in use, so the next mesh batch must bind
            // again.
            bound = -1;
        } else {
            DrawWorldText(v, *texts_[q.index], q.instance);
            bound = -1;
        }
    }
    // glClear skips depth while the mask is off, so writes are turned back on before leaving.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Builds one quad per particle on the CPU and draws the system in a single call. The quads share
// the view's right and up vectors, so they all lie parallel to the picture.
void GlRenderer::DrawParticles(const View& v, ParticleSystem& system) {
    const auto& particles = system.particles();
    if (particles.empty()) return;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(particles.size() * 4);
    indices.reserve(particles.size() * 6);
    // The age is divided by this, so a lifetime that is zero, negative or not finite becomes 1.
    const float lifetime =
        std::isfinite(system.startLifetime) && system.startLifetime > 0 ? system.startLifetime : 1;
    // Half the side, since the corners run from -1 to 1. A negative size gives 0, and one that is
    // not finite gives a side of 1.
    const float half = std::isfinite(system.startSize) ? std::max(0.0f, system.startSize) * 0.5f : 0.5f;
    const Vector3 right = v.right * half, up = v.up * half;
    const Color base = system.startColor;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const ParticleSystem::Particle& p : particles) {
        // Fades out over the last part of its life instead of popping away.
        const float life = std::clamp(1 - p.age / lifetime, 0.0f, 1.0f);
        // Fading starts in the last third: with a lifetime of 3, an age of 2 leaves life 0.333 and
        // full alpha, and an age of 2.5 leaves 0.167 and half of it.
        const Color32 c(Color(base.r, base.g, base.b, base.a * std::min(1.0f, life * 3)));
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        for (const auto& k : corners) {
            const Vector3 pos = p.position + right * k[0] + up * k[1];
            vertices.push_back({{pos.x, pos.y, pos.z},
                                {0, 1, 0},
                                {(k[0] + 1) * 0.5f, (k[1] + 1) * 0.5f},
                                {c.r, c.g, c.b, c.a}});
        }
        // Clockwise as the camera sees it, the front-face winding.
        const uint32_t quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
        indices.insert(indices.end(), quad, quad + 6);
    }
    UploadGeometry(particleMesh_, vertices.data(), vertices.size() * sizeof(Vertex), indices.data(),
                   indices.size(), true);
    const ProgramInfo& p = programs_[kParticle];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, v.viewProj.m);
    glUniformMatrix4fv(p.view, 1, GL_FALSE, v.view.m);
    const RenderSettings* s = Settings();
    const int fogMode = !s->fog                              ? 0
                        : s->fogMode == FogMode::Linear      ? 1
                        : s->fogMode == FogMode::Exponential ? 2
                                                             : 3;
    glUniform1i(p.fogMode, fogMode);
    glUniform3f(p.fogColor, s->fogColor.r, s->fogColor.g, s->fogColor.b);
    glUniform3f(p.fogParams, s->fogDensity, s->fogStartDistance, s->fogEndDistance);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, particleTexture_);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleMesh_.vao);
    BindInstanceAttributes(0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    // Transparent meshes may follow in the queue and rely on culling, so it goes back on.
    glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int64_t>(indices.size() / 3);
}

}  // namespace nl
