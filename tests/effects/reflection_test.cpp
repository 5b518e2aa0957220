// Planar reflection: the mirror matrix and the camera-space clip plane against hand-computed values, the
// mirror cameras and the shared texture it makes (drawn through the renderer on request, recorded by
// the null renderer), what it switches off while the mirror view draws, and what it releases.
#include "effects/reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_hooks.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

// Lets a matrix be written row by row, as on paper. It must get at most four rows of four values,
// since nothing checks the indices.
Matrix4x4 Rows(std::initializer_list<std::initializer_list<float>> rows) {
    Matrix4x4 m;
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

// A plane is given as its normal and d, with normal · point + d = 0, so a floor at y = 2 has d =
// -2. Its mirror maps y to 4 - y, which takes 5 to -1.
TEST(PlanarReflectionMatrix, MatchesTheHandComputedMirrors) {
    struct Case {
        const char* what;
        Vector4 plane;
        Matrix4x4 expected;
        Vector3 point, mirrored;
    };
    const std::vector<Case> cases = {
        {"the ground",
         {0, 1, 0, 0},
         Rows({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
         {3, 5, 7},
         {3, -5, 7}},
        {"a floor 2 m up",
         {0, 1, 0, -2},
         Rows({{1, 0, 0, 0}, {0, -1, 0, 4}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
         {3, 5, 7},
         {3, -1, 7}},
        // 0.6x + 0.8y = 1: the origin lies 1 m below it along the normal, so it mirrors to twice the normal.
        {"a slope",
         {0.6f, 0.8f, 0, -1},
         Rows({{0.28f, -0.96f, 0, 1.2f}, {-0.96f, -0.28f, 0, 1.6f}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
         {0, 0, 0},
         {1.2f, 1.6f, 0}},
    };
    for (const Case& c : cases) {
        // For the slope, the entries follow from 1 - 2 x 0.6 x 0.6 = 0.28, -2 x 0.6 x 0.8 = -0.96
        // and 1 - 2 x 0.8 x 0.8 = -0.28, and the shift is -2d times the normal: (1.2, 1.6, 0).
        const Matrix4x4 r = Reflection::CalculateReflectionMatrix(c.plane);
        EXPECT_TRUE(ApproxEqual(r, c.expected, 1e-5f)) << c.what;
        EXPECT_TRUE(ApproxEqual(r.MultiplyPoint3x4(c.point), c.mirrored, 1e-5f)) << c.what;
        // The negative determinant also reverses the winding of triangles, which is why the mirror
        // view has to be drawn with culling inverted.
        EXPECT_NEAR(r.determinant(), -1, 1e-5f) << c.what << ": a mirror turns space over";
    }
}

TEST(PlanarReflectionSign, IsOneMinusOneOrZero) {
    EXPECT_EQ(Reflection::sgn(3.5f), 1);
    EXPECT_EQ(Reflection::sgn(-0.001f), -1);
    EXPECT_EQ(Reflection::sgn(0), 0);
}

// The fixture owns the renderer and both materials, and the scene refers to them by pointer.
// Floors made in one test share the same mirrorMaterial, so they also share its reflection slot.
class PlanarReflectionTest : public scenetest::SceneTest {
  protected:
    void SetUp() override { engine().AddService(&renderer); }
    void TearDown() override {
        // The engine was given the address of a member, so it has to let go of it before the scene
        // is taken down.
        engine().RemoveService(&renderer);
        SceneTest::TearDown();
    }

    // A floor at `height` that reflects, drawn with a material that samples the reflection, plus one
    // that does not.
    Reflection* Floor(float height = 0) {
        GameObject* go = GameObject::Create("WetRoad");
        go->transform()->SetPosition({0, height, 0});
        auto* surface = go->AddComponent<MeshRenderer>();
        mirrorMaterial.name = "WetAsphalt";
        // The entry with a null texture is what declares the slot. Reflection fills the slot only
        // on materials that have it, and plainMaterial is left without one to show that.
        mirrorMaterial.renderTextures["_ReflectionTex"] = nullptr;
        plainMaterial.name = "Kerb";
        surface->materials.push_back({});
        surface->materials.back().Set(&mirrorMaterial);
        surface->materials.push_back({});
        surface->materials.back().Set(&plainMaterial);
        return go->AddComponent<Reflection>();
    }
    Camera* Viewer(const std::string& name, const Vector3& at, const Vector3& euler) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPositionAndRotation(at, Quaternion::Euler(euler));
        return go->AddComponent<Camera>();
    }
    // The argument true widens the search, so that mirror cameras, which stay switched off, are
    // counted as well.
    size_t CamerasInScene() { return engine().FindObjectsOfType<Camera>(true).size(); }

    NullRenderer renderer;
    Material mirrorMaterial;
    Material plainMaterial;
};

TEST_F(PlanarReflectionTest, CameraSpacePlaneMatchesHandComputedPlanes) {
    Reflection* floor = Floor();
    struct Case {
        const char* what;
        Vector3 euler;
        float sideSign;
        Vector4 expected;
    };
    // The camera 5 m above the floor; the plane is raised by the 0.02 m clip offset.
    const std::vector<Case> cases = {
        {"looking ahead", {0, 0, 0}, 1, {0, 1, 0, 4.98f}},
        {"looking ahead, other side", {0, 0, 0}, -1, {0, -1, 0, -4.98f}},
        // Looking straight down, the world's up is the camera's backwards: +z in camera space.
        {"looking down", {90, 0, 0}, 1, {0, 0, 1, 4.98f}},
    };
    for (const Case& c : cases) {
        Camera* cam = Viewer("Cam", {0, 5, 0}, c.euler);
        // The raised plane lies at y = 0.02, which is 4.98 m below a camera at y = 5. In camera
        // space its point is (0, -4.98, 0), so w = -(-4.98 x 1) = 4.98. A side sign of -1 turns
        // around the normal and w together.
        const Vector4 plane = floor->CameraSpacePlane(*cam, {0, 0, 0}, {0, 1, 0}, c.sideSign);
        EXPECT_NEAR(plane.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(plane.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(plane.z, c.expected.z, 1e-5f) << c.what;
        EXPECT_NEAR(plane.w, c.expected.w, 1e-5f) << c.what;
    }
}

TEST_F(PlanarReflectionTest, TheMirrorViewIsDrawnIntoASharedTextureTheMaterialsGet) {
    Reflection* floor = Floor();
    // The pose, field of view and far plane are chosen by hand, so the checks below can tell that
    // the mirror camera took them from this viewer.
    Camera* chase = Viewer("Chase", {0, 2, -10}, {10, 30, 0});
    chase->fieldOfView = 50;
    chase->farClipPlane = 400;
    floor->OnWillRenderObject(*chase);

    // The list has to hold an entry before the first one is read.
    ASSERT_EQ(renderer.requestedCameras().size(), 1u);
    Camera* mirror = renderer.requestedCameras()[0].get();
    ASSERT_NE(mirror, nullptr);
    EXPECT_FALSE(mirror->enabled()) << "drawn on request only";
    // The name carries the ids of both the surface and the viewer, which keeps the mirror cameras
    // of different pairs apart.
    EXPECT_EQ(mirror->gameObject()->name, "Mirror Refl Camera id" + std::to_string(floor->instanceId()) +
                                              " for " + std::to_string(chase->instanceId()));
    EXPECT_NE(mirror->GetComponent<Skybox>(), nullptr);

    ASSERT_NE(floor->m_ReflectionTexture, nullptr);
    const RenderTexture* texture = floor->m_ReflectionTexture.get();
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    EXPECT_EQ(texture->depth, 16);
    EXPECT_EQ(texture->name, "__MirrorReflection" + std::to_string(floor->instanceId()));
    EXPECT_EQ(mirror->targetTexture.get(), texture);
    EXPECT_EQ(mirrorMaterial.GetTexture("_ReflectionTex"), texture);
    EXPECT_FALSE(plainMaterial.HasProperty("_ReflectionTex")) << "a material without the slot is left alone";

    // It sees like the viewer, from the mirrored eye, and is put back afterwards.
    EXPECT_EQ(mirror->fieldOfView, 50);
    EXPECT_EQ(mirror->farClipPlane, 400);
    EXPECT_NEAR(mirror->aspect(), chase->aspect(), 1e-6f) << "the viewer's shape, not the square texture's";
    EXPECT_TRUE(ApproxEqual(mirror->transform()->position(), chase->transform()->position()));
    // Of the viewer's rotation only the heading of 30 degrees stays on the mirror's transform; the
    // pitch of 10 is dropped.
    EXPECT_NEAR(mirror->transform()->eulerAngles().x, 0, 1e-3f);
    // DeltaAngle compares around the full circle, so -330 degrees would count as 30.
    EXPECT_NEAR(Mathf::DeltaAngle(mirror->transform()->eulerAngles().y, 30), 0, 1e-3f);
    // The rightmost matrix acts first: a world point is mirrored, then seen by the viewer. The
    // plane's d is -0.02 because the floor at height 0 is raised by the clip offset. The view
    // comes from this matrix, not from the transform checked above.
    const Matrix4x4 expectedView =
        chase->worldToCameraMatrix() * Reflection::CalculateReflectionMatrix({0, 1, 0, -0.02f});
    EXPECT_TRUE(ApproxEqual(mirror->worldToCameraMatrix(), expectedView, 1e-5f));
}

TEST_F(PlanarReflectionTest, NothingBelowTheSurfaceIsDrawnIntoTheReflection) {
    Reflection* floor = Floor(1);
    Camera* chase = Viewer("Chase", {0, 3, -10}, {0, 0, 0});
    floor->OnWillRenderObject(*chase);
    ASSERT_EQ(renderer.requestedCameras().size(), 1u);
    Camera* mirror = renderer.requestedCameras()[0].get();
    // The mirror camera's own matrices are used, so the test sees the same clipping as a draw with
    // this camera would.
    const Matrix4x4 viewProj = mirror->projectionMatrix() * mirror->worldToCameraMatrix();
    auto ndcDepth = [&](const Vector3& p) {
        const Vector4 clip = viewProj * Vector4(p.x, p.y, p.z, 1);
        // Dividing by w gives the depth after projection. What falls outside -1 to 1 is clipped,
        // so this one number tells whether the surface cuts a point away.
        return clip.z / clip.w;
    };
    struct Case {
        const char* what;
        Vector3 point;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"a car on the road", {0, 2, 10}, true},
        {"a sign high up", {-3, 8, 30}, true},
        {"under the road", {0, 0.5f, 10}, false},
        {"deep below", {2, -20, 40}, false},
    };
    for (const Case& c : cases) {
        const float z = ndcDepth(c.point);
        // Only depth is judged, not whether a point lies within the sides of the picture. The high
        // and distant sign checks that cutting at the surface does not also cut off what lies far
        // above it.
        EXPECT_EQ(z >= -1 && z <= 1, c.drawn) << c.what << ": depth " << z;
    }
}

// One surface goes through three quality settings, from 256 to 1024 and down to 512. The change of
// the setting alone does nothing; the next render for a viewer compares the sizes and acts.
TEST_F(PlanarReflectionTest, RaisingTheQualityRemakesTheTextureOnTheNextRender) {
    Reflection* floor = Floor();
    Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
    floor->OnWillRenderObject(*chase);
    ASSERT_EQ(floor->m_ReflectionTexture->width, 256);

    floor->reflectionQuality = Reflection::ReflectionQuality::High;
    EXPECT_EQ(floor->m_ReflectionTexture->width, 256) << "nothing changes until the surface is drawn";
    floor->OnWillRenderObject(*chase);
    EXPECT_EQ(floor->m_TextureSize, 1024);
    // This field remembers the size the present texture was made with; it has to follow each
    // remake, or the next change could not be told from no change.
    EXPECT_EQ(floor->m_OldReflectionTextureSize, 1024);
    EXPECT_EQ(floor->m_ReflectionTexture->width, 1024);
    EXPECT_EQ(floor->m_ReflectionTexture->height, 1024);
    // The old texture is gone after the remake, so both the material and the mirror camera must
    // point to the new one.
    EXPECT_EQ(mirrorMaterial.GetTexture("_ReflectionTex"), floor->m_ReflectionTexture.get());
    ASSERT_EQ(renderer.requestedCameras().size(), 2u);
    EXPECT_EQ(renderer.requestedCameras()[1].get(), renderer.requestedCameras()[0].get())
        << "same mirror camera";
    EXPECT_EQ(renderer.requestedCameras()[1]->targetTexture.get(), floor->m_ReflectionTexture.get());

    floor->reflectionQuality = Reflection::ReflectionQuality::Medium;
    // Going down in quality remakes the texture too, not only going up.
    floor->OnWillRenderObject(*chase);
    EXPECT_EQ(floor->m_ReflectionTexture->width, 512);
}

TEST_F(PlanarReflectionTest, LayerFourNeverShowsInTheReflection) {
    struct Case {
        int reflectLayers;
        int mask;
    };
    // Layer 4 is bit 16. From all layers (-1) that bit is taken out, 16 alone leaves nothing, 0x13
    // (layers 0, 1 and 4) leaves 0x3, and 0x100 has no such bit and stays as it is.
    const std::vector<Case> cases = {{-1, ~16}, {16, 0}, {0x13, 0x3}, {0x100, 0x100}};
    Reflection* floor = Floor();
    Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
    for (const Case& c : cases) {
        floor->m_ReflectLayers = c.reflectLayers;
        floor->OnWillRenderObject(*chase);
        // The same mirror camera serves all the cases, so its mask has to be set anew at each
        // render; back() is the request just made.
        EXPECT_EQ(renderer.requestedCameras().back()->cullingMask, c.mask) << c.reflectLayers;
        EXPECT_FALSE(renderer.requestedCameras().back()->IsLayerVisible(Reflection::kNeverReflectedLayer));
    }
}

TEST_F(PlanarReflectionTest, EachViewerGetsItsOwnMirrorCameraAndDisablingRemovesThem) {
    Reflection* floor = Floor();
    Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
    Camera* minimap = Viewer("Minimap", {0, 100, 0}, {90, 0, 0});
    // Counted after both viewers exist, so the difference later is made up of mirror cameras
    // alone.
    const size_t before = CamerasInScene();
    floor->OnWillRenderObject(*chase);
    floor->OnWillRenderObject(*minimap);
    // Drawing for the first viewer again must find its existing mirror camera: three draws, but
    // only two cameras.
    floor->OnWillRenderObject(*chase);
    ASSERT_EQ(floor->m_ReflectionCameras.size(), 2u);
    EXPECT_EQ(CamerasInScene(), before + 2);
    // These references turn false once their camera is destroyed, which is how the checks below
    // can still ask about it.
    Ref<Camera> first = floor->m_ReflectionCameras[0].mirror;
    Ref<Camera> second = floor->m_ReflectionCameras[1].mirror;
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(renderer.requestedCameras()[2].get(), first.get());
    // This is a reference to the live list, not a copy, so the check after disabling sees the
    // surface gone from it.
    const auto& listeners = RenderHooks::Of(engine()).listeners();
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), floor), listeners.end());

    floor->SetEnabled(false);
    EXPECT_FALSE(first) << "destroyed at once";
    EXPECT_FALSE(second);
    EXPECT_TRUE(floor->m_ReflectionCameras.empty());
    EXPECT_EQ(floor->m_ReflectionTexture, nullptr);
    EXPECT_EQ(mirrorMaterial.GetTexture("_ReflectionTex"), nullptr) << "the material no longer holds it";
    EXPECT_EQ(CamerasInScene(), before);
    EXPECT_EQ(std::find(listeners.begin(), listeners.end(), floor), listeners.end());

    // Enabling alone brings no camera back. Only the chase view is drawn afterwards, so one mirror
    // camera is made and not two.
    floor->SetEnabled(true);
    floor->OnWillRenderObject(*chase);
    EXPECT_EQ(floor->m_ReflectionCameras.size(), 1u) << "made again when next needed";
}

TEST_F(PlanarReflectionTest, AViewerThatGoesTakesItsMirrorCameraWithIt) {
    Reflection* floor = Floor();
    Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
    Camera* preview = Viewer("Preview", {5, 2, -10}, {0, 0, 0});
    floor->OnWillRenderObject(*chase);
    floor->OnWillRenderObject(*preview);
    Ref<Camera> previewMirror = floor->m_ReflectionCameras[1].mirror;
    // The viewer is gone at once, without a frame in between. Its mirror camera is looked for only
    // after the surface has been drawn for the other viewer.
    DestroyImmediate(preview->gameObject());
    floor->OnWillRenderObject(*chase);
    EXPECT_EQ(floor->m_ReflectionCameras.size(), 1u);
    EXPECT_FALSE(previewMirror);
}

TEST_F(PlanarReflectionTest, NothingIsDrawnWithoutAnEnabledRendererWithAMaterialOrWhileSwitchedOff) {
    struct Case {
        const char* what;
        // Each case breaks one condition on a fresh surface; the lambdas capture nothing and so
        // fit a plain function pointer.
        void (*spoil)(Reflection&);
    };
    const std::vector<Case> cases = {
        {"renderer off", [](Reflection& r) { r.GetComponent<MeshRenderer>()->SetEnabled(false); }},
        {"no material", [](Reflection& r) { r.GetComponent<MeshRenderer>()->materials.clear(); }},
        {"component off", [](Reflection& r) { r.SetEnabled(false); }},
        {"object hidden", [](Reflection& r) { r.gameObject()->SetActive(false); }},
    };
    for (const Case& c : cases) {
        Reflection* floor = Floor();
        Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
        c.spoil(*floor);
        // The renderer keeps its requests across the cases, so the count is compared with the one
        // before the draw, not with zero.
        const size_t requested = renderer.requestedCameras().size();
        floor->OnWillRenderObject(*chase);
        EXPECT_EQ(renderer.requestedCameras().size(), requested) << c.what;
        EXPECT_TRUE(floor->m_ReflectionCameras.empty()) << c.what;
        Destroy(floor->gameObject());
        Destroy(chase->gameObject());
        // Destroy takes effect in the course of a frame, so one is run to clear this case's
        // objects before the next case makes its own.
        Frame();
    }
}

// A renderer that, like the real one, asks every watching surface before it draws them in a view, also
// inside the mirror view, and notes the drawing state each view is drawn with.
class ProbingRenderer final : public Renderer {
  public:
    explicit ProbingRenderer(Engine& engine) : engine_(engine) {}
    void RenderCamera(Camera& camera) override {
        RenderHooks& hooks = RenderHooks::Of(engine_);
        // The state is noted before the listeners are called, so it is what this view is drawn
        // with.
        views.push_back({camera.gameObject()->name, hooks.invertCulling, hooks.pixelLightCount,
                         Reflection::s_InsideRendering});
        // The loop runs over a copy, because a listener may add or remove listeners while it is
        // being called.
        auto listeners = hooks.listeners();
        // Called from inside a mirror view, this asks the surfaces for reflections once more.
        // Without the inside-rendering flag, surfaces seen in each other's mirror views would go
        // on asking without end.
        for (WillRenderObjectListener* l : listeners) l->OnWillRenderObject(camera);
    }
    struct View {
        std::string camera;
        bool inverted;
        int pixelLights;
        bool insideReflection;
    };
    std::vector<View> views;

  protected:
    void DrawFrame(const std::vector<Camera*>&, const std::vector<Canvas*>&, float) override {}

  private:
    Engine& engine_;
};

TEST_F(PlanarReflectionTest, TheMirrorViewDrawsTurnedOverWithoutPixelLightsAndShowsNoReflections) {
    // The probe takes the place of the recording renderer. It is a local object, so it is removed
    // again at the end, and the fixture's renderer is put back for TearDown to remove.
    engine().RemoveService(&renderer);
    ProbingRenderer probe(engine());
    engine().AddService(&probe);
    Reflection* floor = Floor();
    GameObject* puddle = GameObject::Create("Puddle");
    puddle->AddComponent<MeshRenderer>()->SetMaterial(&mirrorMaterial);
    auto* puddleReflection = puddle->AddComponent<Reflection>();
    // The two surfaces differ in this setting: the floor draws its mirror view with 0 pixel
    // lights, the puddle with the 3 set below.
    puddleReflection->m_DisablePixelLights = false;
    Camera* chase = Viewer("Chase", {0, 2, -10}, {0, 0, 0});
    RenderHooks& hooks = RenderHooks::Of(engine());
    hooks.pixelLightCount = 3;

    floor->OnWillRenderObject(*chase);
    ASSERT_EQ(probe.views.size(), 1u) << "the puddle seen in the mirror view draws no reflection of its own";
    EXPECT_TRUE(probe.views[0].inverted);
    EXPECT_EQ(probe.views[0].pixelLights, 0);
    EXPECT_TRUE(probe.views[0].insideReflection);
    // These three are shared by everything that draws, so a value left over from the mirror view
    // would spoil the normal picture after it.
    EXPECT_FALSE(hooks.invertCulling) << "put back";
    EXPECT_EQ(hooks.pixelLightCount, 3);
    EXPECT_FALSE(Reflection::s_InsideRendering);

    puddleReflection->OnWillRenderObject(*chase);
    ASSERT_EQ(probe.views.size(), 2u);
    EXPECT_EQ(probe.views[1].pixelLights, 3) << "this one keeps its lights";
    engine().RemoveService(&probe);
    engine().AddService(&renderer);
}

TEST_F(PlanarReflectionTest, TheSurfaceMaterialDeclaresItsReflectionSlotInItsFile) {
    // A null texture in the file declares the slot without naming a picture; naming one, as the
    // second file does, makes the load fail.
    WriteAsset(
        "resources/Materials/WetRoad.mat.json",
        R"({"shader": "Standard", "floats": {"_Reflection": 0.4}, "textures": {"_ReflectionTex": null}})");
    WriteAsset("resources/Materials/Broken.mat.json",
               R"({"textures": {"_ReflectionTex": "Textures/Asphalt"}})");
    std::string why;
    Material* wet = engine().resources().Load<Material>("Materials/WetRoad", &why);
    ASSERT_NE(wet, nullptr) << why;
    EXPECT_TRUE(wet->HasProperty("_ReflectionTex"));
    EXPECT_EQ(wet->GetTexture("_ReflectionTex"), nullptr) << "filled by the game, not the file";
    EXPECT_TRUE(wet->HasProperty("_Reflection"));
    // The entry is counted instead of read, because GetTexture gives null both for an empty slot
    // and for none at all.
    EXPECT_NE(wet->Clone()->renderTextures.count("_ReflectionTex"), 0u);

    LogCapture log;
    EXPECT_EQ(engine().resources().Load<Material>("Materials/Broken", &why), nullptr);
    // The reason has to name the material as well as the rule, so that the file can be found from
    // the message.
    EXPECT_NE(why.find("Broken"), std::string::npos) << why;
    EXPECT_NE(why.find("\"_ReflectionTex\" must be null"), std::string::npos) << why;
}

}  // namespace
}  // namespace nl
