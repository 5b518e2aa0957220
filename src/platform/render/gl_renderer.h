// The OpenGL 3.3 core renderer (the shaders also build as GLES 3.0 with another version line). A forward
// renderer: per camera a sky or clear, the sun's shadow map, opaque meshes batched by material and mesh
// (instanced), the terrain, then the transparent queue back to front (meshes, particles, world text),
// and the interface on top of every camera. GL handles are plain unsigned numbers here, so the game never
// sees an OpenGL header.
//
// Front faces are the ones whose triangles run clockwise as seen by the camera (the left-handed
// world's convention: Cross(b - a, c - a) points at the viewer); RenderHooks::invertCulling swaps that
// while a mirrored view is drawn. Lighting is the sun alone: RenderHooks::pixelLightCount has nothing
// more to switch off.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_draw_list.h"

namespace nl {

class Camera;
class Canvas;
class Material;
class Light;
class Mesh;
class RenderSettings;
class MeshRenderer;
class ParticleSystem;
class RenderTexture;
class Terrain;
class TextMesh;
class Texture2D;
class Transform;

// The interleaved vertex every mesh the renderer uploads is turned into: position, normal, uv, colour.
struct GlVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};
static_assert(sizeof(GlVertex) == 36);

// Drawn in the transparent queue, blended and never merged: "Transparent/*", "Particles/*", or see-through colour.
bool IsTransparentMaterial(const Material& m);
// The world-axis box around a local box carried by `world`.
void WorldBox(const Matrix4x4& world, Vector3 localMin, Vector3 localMax, Vector3& outMin, Vector3& outMax);
// True when the box (world axes) is at least partly inside the six planes (inside: dot >= 0).
bool BoxInside(const Vector4 (&planes)[6], const Vector3& lo, const Vector3& hi);

class GlRenderer final : public Renderer {
  public:
    // Needs a current OpenGL context. Compiles every shader of `shaderFolder`; a shader that does not
    // compile or link is an error naming the file and line ("shaders/lit.frag:12: ...").
    static std::unique_ptr<GlRenderer> Create(const std::filesystem::path& shaderFolder, std::string& error);
    ~GlRenderer() override;

    void RenderCamera(Camera& camera) override;

    // OpenGL errors the driver reported (debug output of type error) since the renderer was made; each
    // distinct message is logged once.
    int glErrorCount() const { return glErrors_; }
    // The default framebuffer's last picture, rows from the top, 4 bytes a pixel. Call it before the
    // window swaps buffers (after a swap the back buffer's content is undefined).
    bool ReadScreen(int& width, int& height, std::vector<uint8_t>& rgba);

    // The quality switch for the sun's shadows (RenderSettings::shadowDistance 0 also turns them off).
    void SetShadowsEnabled(bool on) { shadowsEnabled_ = on; }
    bool shadowsEnabled() const { return shadowsEnabled_; }
    // The shadow map's side in texels (a power of two, 256..4096; others are rounded down into that).
    // A software driver spends much of a picture filling it: a smaller map is the cheaper quality level.
    void SetShadowMapSize(int texels);
    int shadowMapSize() const { return shadowSize_; }
    // Merging still geometry into few draws (on by default; off to compare).
    void SetStaticBatching(bool on) { staticBatching_ = on; }

    // The GL colour texture behind a render texture (made with its framebuffer on first use), so
    // materials and interface images can show what a camera drew into it. 0 for none.
    unsigned TextureFor(const RenderTexture* texture);

    // Counts a driver error; public only for the driver's callback.
    void ReportGlError(unsigned id, const char* message);

  protected:
    void RecordPoses() override;
    void DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases,
                   float alpha) override;

  private:
    GlRenderer() = default;

    // ---- programs (gl_shaders.cpp) ----
    enum Program { kLit, kUnlit, kTerrain, kSky, kShadow, kParticle, kUi, kProgramCount };
    struct ProgramInfo {
        unsigned id = 0;
        int viewProj = -1, view = -1, cameraPos = -1, color = -1, glossiness = -1, emission = -1;
        int sunDir = -1, sunColor = -1, ambient = -1, fogMode = -1, fogColor = -1, fogParams = -1;
        int shadowMatrix = -1, shadowStrength = -1, shadowTexel = -1, shadowBias = -1, reflection = -1,
            alphaCutoff = -1;
        int skyZenith = -1, skyHorizon = -1, skyGround = -1, invViewProj = -1, skyFlat = -1;
        int terrainSize = -1, layerTiling = -1, layerCount = -1;
    };
    bool LoadPrograms(const std::filesystem::path& folder, std::string& error);

    // ---- GPU resources (gl_resources.cpp) ----
    struct GpuMesh {
        Ref<Mesh> ref;  // reads empty once the mesh is gone
        uint64_t version = ~0ull;
        unsigned vao = 0, vbo = 0, ibo = 0;
        size_t vboBytes = 0, iboBytes = 0;
        int indexCount = 0;
        Vector3 boundsMin, boundsMax;  // of the vertices, for meshes that never set their bounds
        // Another mesh with the very same content already on the GPU (copies a loader made per car):
        // drawn from its buffers, so the two instance together.
        GpuMesh* same = nullptr;
        size_t content = 0;
    };
    struct GpuTexture {
        Ref<Texture2D> ref;
        uint64_t revision = ~0ull;
        unsigned id = 0;
        int width = 0, height = 0;
        bool mipmaps = true, clamp = false;
    };
    struct GpuTarget {
        Ref<RenderTexture> ref;
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, depthBits = 0;
    };
    // A square of the terrain's grid, a run of its index list, culled by its own box.
    struct TerrainChunk {
        uint32_t indexStart = 0;
        uint32_t indexCount = 0;
        Vector3 min, max;  ///< m, in the terrain's frame
    };
    struct TerrainGpu {
        Ref<Terrain> ref;
        GpuMesh mesh;
        std::vector<TerrainChunk> chunks;  // row by row, so neighbours in a row are neighbours in the list
        unsigned splat = 0;
        uint64_t signature = 0;
    };
    GpuMesh* MeshFor(Mesh* mesh);
    // Uploads raw interleaved geometry (pos3 normal3 uv2 colour4ub) into `m`, growing its buffers.
    void UploadGeometry(GpuMesh& m, const void* vertices, size_t vertexBytes, const uint32_t* indices,
                        size_t indexCount, bool dynamic);
    void CreateVertexArray(GpuMesh& m);
    static void GenerateMipmaps();  // of the texture bound to unit 0's 2D target
    unsigned TextureFor(const Texture2D* texture);
    GpuTarget* TargetFor(const RenderTexture* texture);
    void SweepResources();
    void ReleaseAll();

    // ---- poses (gl_renderer.cpp) ----
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    struct RecordedPose {
        Pose previous, current;
        uint64_t frame = 0;
        // interpolated root x current root⁻¹, worked out once per picture
        mutable Matrix4x4 delta = Matrix4x4::identity;
        mutable uint64_t deltaPicture = 0;
        mutable bool moving = false;
    };
    // The world matrix `t` is drawn with at the picture's alpha (its root between two game frames).
    Matrix4x4 DrawMatrix(const Transform* t) const;
    Pose CameraPose(const Camera& camera) const;

    // ---- a camera's picture (gl_renderer.cpp, gl_draw.cpp) ----
    struct DrawItem {
        Matrix4x4 world;
        Vector3 boundsMin, boundsMax;  // world box
        MeshRenderer* renderer = nullptr;
        Mesh* mesh = nullptr;
        int layer = 0;
        uint64_t objectId = 0;
    };
    struct Batch {  // one draw call
        const Material* material = nullptr;
        GpuMesh* mesh = nullptr;
        int indexStart = 0, indexCount = 0;
        int program = kLit;
        bool transparent = false, receiveShadows = true;
        size_t firstInstance = 0, instanceCount = 0;
        float distance = 0;  // transparent queue sort key
    };
    struct View {
        Camera* camera = nullptr;
        Matrix4x4 view, projection, viewProj;
        Vector3 position, forward, right, up;
        Vector4 planes[6];
        int x = 0, y = 0, width = 1, height = 1;
        unsigned fbo = 0;
        unsigned targetColor = 0;  // the colour texture drawn into (0: the screen); never sampled meanwhile
        bool shadows = false;
        bool mirrored = false;
    };
    void CollectScene();
    // Opaque geometry that has stood still for a while is merged per material, layer and ground cell
    // (gl_static.cpp), so a track's many pieces cost a few draw calls.
    // Merged vertices in an anchor's space; bodies of the same model share theirs (drawn instanced).
    struct ChunkGeometry {
        GpuMesh mesh;
        Vector3 localMin, localMax;
        uint64_t usedPicture = 0;
    };
    struct StaticChunk {
        const Material* material = nullptr;  // none: every shadow caster of the anchor, for the shadow map
        int program = 0, layer = 0;
        bool receiveShadows = true, castShadows = true;
        ChunkGeometry* geometry = nullptr;
        // Where the vertices are: the world, or a body's root (they move with it: a car's rigid parts).
        const Transform* anchor = nullptr;
        Matrix4x4 world = Matrix4x4::identity;  // this picture's anchor matrix
        Vector3 boundsMin, boundsMax;           // this picture's world box
        int members = 0;
        uint64_t usedPicture = 0;
    };
    struct Stillness {
        Matrix4x4 relative;  // to the anchor
        uint64_t meshVersion = 0;
        uint64_t picture = 0;
        int pictures = 0;  // in a row without a change
    };
    void MergeStatic();
    // The scene's look and its sun, found once a picture (a default look when the scene has none).
    const RenderSettings* Settings() const;
    const RenderSettings* settings_ = nullptr;
    const Light* sun_ = nullptr;
    std::vector<StaticChunk*> staticChunks_;  // this picture's, drawn in colour
    std::vector<StaticChunk*> casterChunks_;  // this picture's, drawn into the shadow map
    void DrawCamera(Camera& camera, bool interpolated);
    bool SetUpView(Camera& camera, bool interpolated, View& v);
    void DrawSky(const View& v);
    bool DrawShadowMap(const View& v);
    void DrawOpaqueAndTransparent(const View& v, std::vector<const DrawItem*>& visible,
                                  const std::vector<const StaticChunk*>& chunks);
    void BindWorldProgram(int program, const View& v, bool receiveShadows);
    void BindMaterial(int program, const Material* material);
    void DrawBatch(const View& v, const Batch& b, int& boundProgram);
    void DrawTerrain(const View& v, Terrain& terrain, size_t instance);
    TerrainGpu* TerrainFor(Terrain& terrain);
    void DrawParticles(const View& v, ParticleSystem& system);
    void DrawWorldText(const View& v, TextMesh& text, size_t instance);
    Matrix4x4 TextMatrix(TextMesh& text) const;
    void DrawInterface(const std::vector<Canvas*>& canvases);
    void UploadInstances(const std::vector<Matrix4x4>& matrices);
    void BindInstanceAttributes(size_t firstInstance);

    // ---- state ----
    ProgramInfo programs_[kProgramCount];
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<size_t, const Mesh*> meshesByContent_;  // static meshes' owners of their buffers
    std::unordered_map<const Texture2D*, GpuTexture> textures_;
    std::unordered_map<const RenderTexture*, GpuTarget> targets_;
    std::unordered_map<uint64_t, RecordedPose> rootPoses_;    // by root object instance id
    std::unordered_map<uint64_t, RecordedPose> cameraPoses_;  // by camera instance id
    uint64_t poseFrame_ = 0;
    float alpha_ = 1;
    bool inPicture_ = false;
    int nesting_ = 0;

    // This picture's drawables, gathered once and shared by every camera.
    std::vector<DrawItem> items_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<TextMesh*> texts_;
    std::vector<Terrain*> terrains_;

    unsigned whiteTexture_ = 0, particleTexture_ = 0, emptyShadow_ = 0, emptyVao_ = 0;
    unsigned instanceVbo_ = 0;
    size_t instanceBytes_ = 0;
    unsigned shadowFbo_ = 0, shadowMap_ = 0;
    int shadowSize_ = 2048;
    Matrix4x4 shadowMatrix_ = Matrix4x4::identity;
    float shadowBias_ = 0;  // depth units of the map per texel of ground
    bool shadowsEnabled_ = true;
    bool debugOutput_ = false;

    std::unordered_map<const Terrain*, TerrainGpu> terrainsGpu_;
    std::map<std::tuple<const Material*, int, int, bool, bool, int64_t>, StaticChunk>
        chunks_;                                         // by material, program, layer, shadow flags, anchor
    std::unordered_map<uint64_t, Stillness> stillness_;  // by renderer instance id
    std::unordered_map<uint64_t, ChunkGeometry> geometries_;  // by what they hold
    bool staticBatching_ = true;
    bool shadowMapDrawn_ = false;  // this picture's; later cameras reuse it
    bool shadowMapValid_ = false;
    GpuMesh particleMesh_, textMesh_, uiMesh_;
    UiDrawList uiList_;
    struct UiGpuVertex {
        float position[3], normal[3], uv[2];
        uint8_t color[4];
    };
    std::vector<UiGpuVertex> uiVertices_;

    // Adds the time since `start` to the picture's own (GL-free) work.
    void CountSceneTime(std::chrono::steady_clock::time_point start);
    int glErrors_ = 0;
    std::vector<std::string> loggedErrors_;
    uint64_t pictures_ = 0;
    int cullWinding_ = 0;         // the GL front-face value last set
    unsigned currentTarget_ = 0;  // colour texture of the camera being drawn (0: the screen)
};

}  // namespace nl
