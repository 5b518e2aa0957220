// GPU copies of meshes, textures and render targets, made on first use and refreshed when the source's
// version (or revision) moves. Entries hold Refs, so a destroyed source reads empty and its GL objects
// are released by the next sweep.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/mesh.h"
#include "platform/render/texture2d.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace nl {

namespace {

// One interleaved vertex: what every world shader reads.


}  // namespace

// Builds the smaller levels from level 0 of whatever 2D texture is bound on the active unit, so
// the caller must have selected unit 0, bound its texture and uploaded the full-size image before
// calling this.
void GlRenderer::GenerateMipmaps() {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's software driver keeps the blit program it makes for the first mipmap chain of a context and
    // never frees it, from code the leak checker cannot unwind (so no suppression can name it). What the
    // driver allocates here is the driver's.
    __lsan::ScopedDisabler driverOwned;
#endif
    glGenerateMipmap(GL_TEXTURE_2D);
}

// Records the GlVertex layout and the instance matrix layout once, so a later draw only has to
// bind the vertex array. instanceVbo_ must already have been generated, because attributes 4 to 7
// are tied to it here.
void GlRenderer::CreateVertexArray(GpuMesh& m) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // The index buffer binding is stored in the vertex array itself, so it has to be made while
    // m.vao is bound. The GL_ARRAY_BUFFER binding is not stored; each glVertexAttribPointer call
    // captures the one current at that moment.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, uv)));
    glEnableVertexAttribArray(3);
    // GL_TRUE turns the bytes 0..255 into 0..1 floats for the shader, so 255 arrives as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, color)));
    // Per-instance model matrix, four columns, from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // A matrix attribute takes one location per column: column c sits at location 4 + c and byte
    // offset c * 16, so 0, 16, 32 and 48. The divisor of 1 moves to the next matrix once per
    // instance instead of once per vertex.
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(4 + c);
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(c * 16)));
        glVertexAttribDivisor(4 + c, 1);
    }
    glBindVertexArray(0);
}

// Makes the vertex array on first use, then either reallocates a buffer or overwrites its start.
// The element buffer calls act on the bound vertex array, which is why m.vao is bound before them.
void GlRenderer::UploadGeometry(GpuMesh& m, const void* vertices, size_t vertexBytes, const uint32_t* indices,
                                size_t indexCount, bool dynamic) {
    if (!m.vao) CreateVertexArray(m);
    const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Dynamic buffers only grow. With 100 vertices (3600 bytes) held, an upload of 50 rewrites the
    // first 1800 bytes and keeps the storage, while one of 200 reallocates to 7200. Static data is
    // reallocated at its exact size each time.
    if (vertexBytes > m.vboBytes || !dynamic) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, usage);
        m.vboBytes = vertexBytes;
    } else if (vertexBytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices);
    }
    const size_t indexBytes = indexCount * sizeof(uint32_t);
    if (indexBytes > m.iboBytes || !dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indices, usage);
        m.iboBytes = indexBytes;
    } else if (indexBytes > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), indices);
    }
    glBindVertexArray(0);
    // The draw count comes from this upload and not from iboBytes, which may still cover a longer,
    // older index list.
    m.indexCount = static_cast<int>(indexCount);
}

// Returns the entry to draw from, which may belong to another mesh with equal content. The pointer
// leads into meshes_, whose elements keep their address when the map grows, but it dies when
// SweepResources erases that entry.
GlRenderer::GpuMesh* GlRenderer::MeshFor(Mesh* mesh) {
    if (!mesh) return nullptr;
    GpuMesh& m = meshes_[mesh];
    // The all-ones version is the mark for "nothing valid uploaded", so resetting it forces the
    // path below. GL buffers already in the entry are kept and filled again.
    if (m.ref.get() != mesh) {  // new, or an old entry whose mesh died and left its address to this one
        m.ref = mesh;
        m.version = ~0ull;
    }
    // The ref is tested first because the last test reads through it. An owner that has changed
    // but not yet been uploaded again also counts, since its buffers may soon hold something
    // different.
    if (m.same && (!m.same->ref || m.same->content != m.content || m.same->version != m.same->ref->version()))
        m.version = ~0ull;  // its owner went away or changed
    if (m.version == mesh->version()) return m.same ? m.same : &m;
    m.same = nullptr;
    if (!mesh->isDynamic()) {
        // The same geometry in another Mesh object shares that one's buffers.
        auto bytes = [](const auto& v) {
            return std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
        const std::hash<std::string_view> h;
        // Each array is hashed on its own and then folded in. Multiplying before every xor makes
        // the order matter, so the same bytes moved from one array to another give a different
        // result.
        size_t content = h(bytes(mesh->vertices()));
        for (size_t part : {h(bytes(mesh->normals())), h(bytes(mesh->uv())), h(bytes(mesh->colors32())),
                            h(bytes(mesh->triangles()))})
            content = content * 1099511628211ull ^ part;
        m.content = content;
        // The first mesh with this content becomes the owner. A mesh that finds itself registered
        // already stays the owner and goes on to upload.
        auto [it, fresh] = meshesByContent_.try_emplace(content, mesh);
        if (!fresh && it->second != mesh) {
            auto owner = meshes_.find(it->second);
            const Mesh* other = owner == meshes_.end() ? nullptr : owner->second.ref.get();
            // An equal hash is not trusted alone. The owner must be alive, uploaded, at its
            // current version and still filed under this content, and its positions and triangles
            // are compared in full.
            if (other && other == it->second && owner->second.vao && owner->second.content == content &&
                owner->second.version == other->version() && other->vertices() == mesh->vertices() &&
                other->triangles() == mesh->triangles()) {
                m.same = &owner->second;
                // Storing this mesh's own version lets the next call return the shared entry at
                // the early test, without hashing again.
                m.version = mesh->version();
                m.boundsMin = owner->second.boundsMin;
                m.boundsMax = owner->second.boundsMax;
                return m.same;
            }
            it->second = mesh;  // the old owner is gone or changed: this one uploads and owns
        }
    }
    const auto& pos = mesh->vertices();
    const auto& nrm = mesh->normals();
    const auto& uv = mesh->uv();
    const auto& col = mesh->colors32();
    std::vector<GlVertex> vertices(pos.size());
    // The box starts at the first vertex and not at the origin: positions with x from 5 to 7 would
    // otherwise give 0 to 7. An empty mesh gets a zero box.
    m.boundsMin = pos.empty() ? Vector3() : pos[0];
    m.boundsMax = m.boundsMin;
    for (size_t i = 0; i < pos.size(); ++i) {
        GlVertex& v = vertices[i];
        v.position[0] = pos[i].x, v.position[1] = pos[i].y, v.position[2] = pos[i].z;
        m.boundsMin = Vector3::Min(m.boundsMin, pos[i]);
        m.boundsMax = Vector3::Max(m.boundsMax, pos[i]);
        // An optional array is used only when it has one entry per position. Otherwise all
        // vertices get the default: normal up, uv zero or opaque white, so a partly filled array
        // is never read past its end.
        const Vector3 n = nrm.size() == pos.size() ? nrm[i] : Vector3::up;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        const Vector2 t = uv.size() == pos.size() ? uv[i] : Vector2();
        v.uv[0] = t.x, v.uv[1] = t.y;
        const Color32 c = col.size() == pos.size() ? col[i] : Color32(255, 255, 255, 255);
        v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
    }
    const auto& tris = mesh->triangles();
    std::vector<uint32_t> indices(tris.begin(), tris.end());
    UploadGeometry(m, vertices.data(), vertices.size() * sizeof(GlVertex), indices.data(), indices.size(),
                   mesh->isDynamic());
    m.version = mesh->version();
    return &m;
}

// Uploads only when the pixels or sampling flags differ from the cached copy. An upload leaves the
// texture bound on unit 0 and a cache hit binds nothing, so callers must bind the returned name
// themselves, and resolve it before setting up unit 0.
unsigned GlRenderer::TextureFor(const Texture2D* texture) {
    if (!texture) return whiteTexture_;
    GpuTexture& t = textures_[texture];
    if (t.ref.get() != texture) {
        t.ref = const_cast<Texture2D*>(texture);
        t.revision = ~0ull;
    }
    // A 2 by 2 image needs 16 bytes. The cast to size_t comes before the multiplications, so large
    // sizes are not computed in int. Missing or short pixel data shows as the white texture, even
    // if an earlier upload exists.
    const bool pixelsOk = texture->width > 0 && texture->height > 0 &&
                          texture->rgba.size() >= static_cast<size_t>(texture->width) * texture->height * 4;
    if (!pixelsOk) return whiteTexture_;
    // The two flags are compared apart from the revision, so switching mipmaps or clamping takes
    // effect even when the revision stays the same.
    if (t.id && t.revision == texture->revision && t.mipmaps == texture->mipmaps &&
        t.clamp == texture->clampEdges)
        return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Our rows run from the top; GL's first row is the bottom one, so v = 0 is the image's bottom edge.
    const size_t row = static_cast<size_t>(texture->width) * 4;
    std::vector<uint8_t> flipped(texture->rgba.size());
    // With a height of 4, output row 0 is source row 3 and output row 3 is source row 0.
    for (int y = 0; y < texture->height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * row],
                    &texture->rgba[static_cast<size_t>(texture->height - 1 - y) * row], row);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    const GLint wrap = texture->clampEdges ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps, and a texture without them would then be
    // incomplete. The filter is therefore set on both paths.
    if (texture->mipmaps) {
        GenerateMipmaps();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    t.revision = texture->revision;
    t.mipmaps = texture->mipmaps;
    t.clamp = texture->clampEdges;
    t.width = texture->width;
    t.height = texture->height;
    return t.id;
}

// Keeps one framebuffer per render texture and rebuilds it when the size or depth bits change. A
// rebuild gives the colour texture a new name, so callers should ask again instead of storing the
// old one.
GlRenderer::GpuTarget* GlRenderer::TargetFor(const RenderTexture* texture) {
    if (!texture) return nullptr;
    GpuTarget& t = targets_[texture];
    if (t.ref.get() != texture) t.ref = const_cast<RenderTexture*>(texture);
    if (t.fbo && t.width == texture->width && t.height == texture->height && t.depthBits == texture->depth)
        return &t;
    if (t.fbo) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t.fbo = t.color = t.depth = 0;
    }
    // Only the allocation is clamped: a width of 0 becomes 1 and 20000 becomes 16384.
    const int w = std::clamp(texture->width, 1, 16384), h = std::clamp(texture->height, 1, 16384);
    glGenTextures(1, &t.color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The current framebuffer is saved and put back below, because a target can be made while a
    // camera is drawing into another one.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // A depth of 0 means no depth buffer at all. 16 gives 16 bits, and any other positive value
    // gives 24.
    if (texture->depth > 0) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              texture->depth == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // A fresh target starts clear rather than with whatever memory the driver hands out.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The requested size is stored, not the clamped one, so the test at the top matches next time
    // and an out-of-range size is not rebuilt on each call.
    t.width = texture->width;
    t.height = texture->height;
    t.depthBits = texture->depth;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("GlRenderer: render texture \"" + texture->name + "\" (" + std::to_string(w) + "x" +
                   std::to_string(h) + ") cannot be drawn into: framebuffer status " +
                   std::to_string(status));
        glDeleteFramebuffers(1, &t.fbo);
        t.fbo = 0;
        return nullptr;
    }
    return &t;
}

// Gives 0 both for a null texture and for one whose framebuffer GL refused.
unsigned GlRenderer::TextureFor(const RenderTexture* texture) {
    GpuTarget* t = TargetFor(texture);
    return t ? t->color : 0;
}

// Frees the GL objects of entries whose source is gone. Links between meshes are cut first,
// because erasing an owner would leave the others' `same` pointing at freed memory.
void GlRenderer::SweepResources() {
    // Meshes drawn from a dead mesh's buffers upload their own again.
    for (auto& [key, m] : meshes_)
        if (m.same && !m.same->ref) {
            m.same = nullptr;
            m.version = ~0ull;
        }
    // The mesh addresses stored here serve only as keys into meshes_ and are never dereferenced,
    // so a dead one can be looked up.
    std::erase_if(meshesByContent_, [this](const auto& kv) {
        auto it = meshes_.find(kv.second);
        return it == meshes_.end() || !it->second.ref;
    });
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.ref) {
            ++it;
            continue;
        }
        // GL ignores the name 0 in these deletes, so an entry that shared another's buffers and
        // never made its own needs no test.
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = meshes_.erase(it);
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref) {
            ++it;
            continue;
        }
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (it->second.ref) {
            ++it;
            continue;
        }
        if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
        if (it->second.color) glDeleteTextures(1, &it->second.color);
        if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
        it = targets_.erase(it);
    }
    for (auto it = terrainsGpu_.begin(); it != terrainsGpu_.end();) {
        if (it->second.ref) {
            ++it;
            continue;
        }
        glDeleteVertexArrays(1, &it->second.mesh.vao);
        glDeleteBuffers(1, &it->second.mesh.vbo);
        glDeleteBuffers(1, &it->second.mesh.ibo);
        if (it->second.splat) glDeleteTextures(1, &it->second.splat);
        it = terrainsGpu_.erase(it);
    }
}

// Deletes the GL objects held by the maps and members, which needs the context still current. The
// map entries and meshes are reset, but the single handles at the end keep their old numbers, so
// nothing may be drawn afterwards.
void GlRenderer::ReleaseAll() {
    auto dropMesh = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = GpuMesh{};
    };
    // Each entry drops only the buffers it made and does not follow `same`, so shared buffers are
    // deleted once, through their owner.
    for (auto& [k, m] : meshes_) dropMesh(m);
    meshes_.clear();
    meshesByContent_.clear();
    for (auto& [k, t] : textures_)
        if (t.id) glDeleteTextures(1, &t.id);
    textures_.clear();
    for (auto& [k, t] : targets_) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    targets_.clear();
    for (auto& [k, t] : terrainsGpu_) {
        dropMesh(t.mesh);
        if (t.splat) glDeleteTextures(1, &t.splat);
    }
    terrainsGpu_.clear();
    // Chunks own no GL objects and only point into geometries_, so they go before the geometry
    // they refer to.
    chunks_.clear();
    for (auto& [k, g] : geometries_) dropMesh(g.mesh);
    geometries_.clear();
    dropMesh(particleMesh_);
    dropMesh(textMesh_);
    dropMesh(uiMesh_);
    unsigned textures[] = {whiteTexture_, particleTexture_, emptyShadow_, shadowMap_};
    for (unsigned t : textures)
        if (t) glDeleteTextures(1, &t);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    for (ProgramInfo& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

}  // namespace nl
