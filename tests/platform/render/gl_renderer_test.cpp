// The OpenGL renderer on the offscreen driver: what a camera shows (a lit box against the sky, depth,
// viewports, transparency, culling masks, render textures, world text), shader errors with their file
// and line, and the frame's statistics. A few small frames each; pixels are read back.
#include <epoxy/gl.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/gl_test_support.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_hooks.h"
#include "platform/render/text_mesh.h"

namespace nl::gltest {
namespace {

using GlRendererTest = GlRenderTest;

TEST_F(GlRendererTest, ALitBoxShowsItsColourAtTheCentreAndTheSkyAroundIt) {
    MakeSun();
    Camera* cam = MakeCamera("Camera", Vector3(0, 0, -4));
    cam->clearFlags = CameraClearFlags::Skybox;
    MakeObject("Box", MakeBoxMesh(1), MakeMaterial("Standard", Color(0.9f, 0.1f, 0.1f)), Vector3::zero);
    DrawFrame();
    WritePng("lit_box");
    const Rgba c = Centre();
    EXPECT_GT(c.r, 120);
    EXPECT_LT(c.g, 60);
    EXPECT_LT(c.b, 60);
    // The default sky: pale blue, bluer than it is red, and no box colour in the corner.
    const Rgba sky = Pixel(2, 2);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(sky.b, 150);
    EXPECT_EQ(renderer_->lastStats().cameras, 1);
    EXPECT_EQ(renderer_->lastStats().objectsVisible, 1);
}

TEST_F(GlRendererTest, TheSunLightsFacesTurnedTowardsItMoreThanFacesTurnedAway) {
    MakeClearAir()->ambientLight = Color(0.2f, 0.2f, 0.2f);
    MakeSun(Vector3(0, 90, 0));  // the light travels along +x: the box's -x face is lit
    Camera* cam = MakeCamera("Camera", Vector3(0, 0, -6));
    cam->transform()->SetEulerAngles(Vector3(0, 0, 0));
    MakeObject("Lit", MakeBoxMesh(1), MakeMaterial("Standard", Color::white), Vector3(0, 0, 0))
        ->transform()
        ->SetEulerAngles(Vector3(0, 45, 0));
    DrawFrame();
    // Turned 45°, the box shows its -x face on the left of the screen and its -z face on the right.
    const Rgba left = Pixel(width_ / 2 - 8, height_ / 2), right = Pixel(width_ / 2 + 8, height_ / 2);
    EXPECT_GT(left.r, right.r + 40);
    EXPECT_GT(right.r, 30);  // ambient light keeps the shaded side visible
}

TEST_F(GlRendererTest, TheNearBoxHidesTheFarOne) {
    MakeSun();
    MakeCamera("Camera", Vector3(0, 0, -5));
    MakeObject("Far", MakeBoxMesh(3), MakeMaterial("Unlit/Color", Color::red), Vector3(0, 0, 5));
    MakeObject("Near", MakeBoxMesh(1), MakeMaterial("Unlit/Color", Color::green), Vector3(0, 0, 0));
    MakeClearAir();
    DrawFrame();
    const Rgba c = Centre();
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.r, 30);
    // Beside the near box the far one shows.
    const Rgba side = Pixel(width_ / 2 + width_ / 10, height_ / 2);
    EXPECT_GT(side.r, 200);
}

TEST_F(GlRendererTest, CamerasDrawByDepthIntoTheirViewports) {
    Camera* back = MakeCamera("Back", Vector3(0, 0, -5), Color(0, 0, 1, 1));
    back->depth = 0;
    Camera* inset = MakeCamera("Inset", Vector3(0, 0, -5), Color(1, 0, 0, 1));
    inset->depth = 1;
    inset->rect = Rect(0, 0, 0.5f, 1);
    Camera* under = MakeCamera("Under", Vector3(0, 0, -5), Color(0, 1, 0, 1));
    under->depth = -1;  // drawn first, then covered by Back everywhere
    DrawFrame();
    const Rgba left = Pixel(10, height_ / 2), right = Pixel(width_ - 10, height_ / 2);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.b, 0);
    EXPECT_EQ(right.b, 255);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.g, 0);
    EXPECT_EQ(renderer_->lastStats().cameras, 3);
}

TEST_F(GlRendererTest, ATransparentQuadBlendsWithWhatIsBehindIt) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -3), Color(0, 0, 1, 1));
    MakeObject("Glass", MakeQuadMesh(2), MakeMaterial("Transparent/Unlit", Color(1, 0, 0, 0.5f)),
               Vector3::zero);
    DrawFrame();
    const Rgba c = Centre();
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.b, 127, 3);
    EXPECT_EQ(c.g, 0);
}

TEST_F(GlRendererTest, TransparentSurfacesBlendFarthestFirst) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -3), Color::black);
    // Made near first: drawing in creation order would put the far one on top.
    MakeObject("Near", MakeQuadMesh(2), MakeMaterial("Transparent/Unlit", Color(0, 1, 0, 0.5f)),
               Vector3(0, 0, 0));
    MakeObject("Far", MakeQuadMesh(2), MakeMaterial("Transparent/Unlit", Color(1, 0, 0, 0.5f)),
               Vector3(0, 0, 1));
    DrawFrame();
    const Rgba c = Centre();
    // Far red over black (0.5 red), then near green over that: 0.25 red, 0.5 green.
    EXPECT_NEAR(c.g, 128, 3);
    EXPECT_NEAR(c.r, 64, 3);
}

TEST_F(GlRendererTest, TheCullingMaskHidesALayer) {
    MakeClearAir();
    Camera* cam = MakeCamera("Camera", Vector3(0, 0, -4), Color::black);
    GameObject* box =
        MakeObject("Box", MakeBoxMesh(1), MakeMaterial("Unlit/Color", Color::white), Vector3::zero);
    box->SetLayer(8);
    DrawFrame();
    EXPECT_EQ(Centre().r, 255);
    cam->cullingMask = ~(1 << 8);
    DrawFrame();
    EXPECT_EQ(Centre().r, 0);
    EXPECT_EQ(renderer_->lastStats().objectsVisible, 0);
}

TEST_F(GlRendererTest, ObjectsOutsideTheViewAreCulledAndSharedMeshesDrawInOneCall) {
    MakeClearAir();
    MakeSun();
    MakeCamera("Camera", Vector3(0, 0, -10), Color::black);
    auto mesh = MakeBoxMesh(0.5f);
    Material* m = MakeMaterial("Standard", Color::white);
    for (int i = 0; i < 20; ++i)
        MakeObject("Seen", mesh, m, Vector3(static_cast<float>(i % 5) - 2, static_cast<float>(i / 5) - 2, 0));
    for (int i = 0; i < 5; ++i) MakeObject("Behind", mesh, m, Vector3(0, 0, -20 - static_cast<float>(i)));
    renderer_->SetShadowsEnabled(false);
    DrawFrame();
    const RenderStats& s = renderer_->lastStats();
    EXPECT_EQ(s.objectsVisible, 20);
    EXPECT_EQ(s.objectsCulled, 5);
    EXPECT_EQ(s.drawCalls, 1);  // solid clear: no sky; twenty boxes, one instanced call
    EXPECT_EQ(s.triangles, 20 * 12);
    EXPECT_GT(s.cpuMilliseconds, 0);
}

TEST_F(GlRendererTest, StillGeometryIsMergedPerMaterialAndLeavesTheMergeWhenItMoves) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(3, 0, -10), Color::black);
    Material* m = MakeMaterial("Unlit/Color", Color::white);
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 6; ++i)  // a mesh of its own each, as track pieces are
        pieces.push_back(MakeObject("Piece", MakeBoxMesh(0.8f + 0.01f * static_cast<float>(i)), m,
                                    Vector3(static_cast<float>(i) + 0.5f, 0, 0)));
    renderer_->SetShadowsEnabled(false);
    DrawFrame();
    EXPECT_EQ(renderer_->lastStats().drawCalls, 6);
    for (int i = 0; i < 4; ++i) DrawFrame();
    EXPECT_EQ(renderer_->lastStats().drawCalls, 1);
    EXPECT_EQ(renderer_->lastStats().objectsVisible, 6);
    // Half the view is 7.39 m wide at the boxes' front faces.
    const auto column = [&](float x) {
        return width_ / 2 + static_cast<int>((x - 3) / 7.39f * static_cast<float>(width_) / 2);
    };
    EXPECT_EQ(Pixel(column(0.5f), height_ / 2).r, 255);
    // One piece moves up out of line: it is drawn where it went, and nothing is left behind.
    pieces[0]->transform()->SetPosition(Vector3(0.5f, 2, 0));
    DrawFrame();
    EXPECT_EQ(renderer_->lastStats().drawCalls, 2);
    EXPECT_EQ(Pixel(column(0.5f), height_ / 2).r, 0);
    EXPECT_EQ(Pixel(column(1.5f), height_ / 2).r, 255);

    // A body's parts are never merged: they move whenever the body does.
    GameObject* car = MakeObject("Car", MakeBoxMesh(0.5f), m, Vector3(3, -2, 0));
    car->AddComponent<Rigidbody>()->isKinematic = true;
    for (int i = 0; i < 5; ++i) DrawFrame();
    EXPECT_EQ(renderer_->lastStats().drawCalls,
              2);  // the merged five (with the moved one back in) and the car
}

TEST_F(GlRendererTest, CopiesOfOneMeshShareItsBuffersAndDrawInstanced) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -10), Color::black);
    Material* m = MakeMaterial("Unlit/Color", Color::white);
    renderer_->SetShadowsEnabled(false);
    renderer_->SetStaticBatching(false);
    // A loader's copies: separate Mesh objects with the same content, and one that differs.
    for (int i = 0; i < 4; ++i)
        MakeObject("Wheel", MakeBoxMesh(0.5f), m, Vector3(static_cast<float>(i) - 1.5f, 0, 0));
    MakeObject("Odd", MakeBoxMesh(0.7f), m, Vector3(0, 2, 0));
    DrawFrame();
    EXPECT_EQ(renderer_->lastStats().drawCalls, 2);
    EXPECT_EQ(renderer_->lastStats().triangles, 5 * 12);
    for (float x : {-1.5f, 1.5f})
        EXPECT_EQ(Pixel(width_ / 2 + static_cast<int>(x / 7.5f * 80), height_ / 2).r, 255);
}

TEST_F(GlRendererTest, ARenderTextureReceivesACamerasPicture) {
    MakeClearAir();
    std::string error;
    auto target = RenderTexture::Create("Mirror", 64, 64, 16, error);
    ASSERT_TRUE(target) << error;
    // An off-screen camera: green behind a red box.
    Camera* off = MakeCamera("Off", Vector3(100, 0, -4), Color::green);
    off->targetTexture.Set(target.get());
    off->SetEnabled(false);  // drawn only when asked
    MakeObject("Box", MakeBoxMesh(1), MakeMaterial("Unlit/Color", Color::red), Vector3(100, 0, 0));
    // The screen camera looks at a quad that shows the render texture where it lands on screen.
    MakeCamera("Camera", Vector3(0, 0, -1), Color::black);
    Material* screen = MakeMaterial("Unlit/Texture", Color::black);
    screen->SetTexture("_ReflectionTex", target.get());
    screen->SetFloat("_ReflectionStrength", 1);
    MakeObject("Screen", MakeQuadMesh(10), screen, Vector3::zero);

    engine_.RunFrame(0.02f);
    off->Render();  // between pictures: the camera draws now into its texture
    DrawFrame();
    WritePng("render_texture");
    const Rgba c = Centre(), corner = Pixel(3, 3);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 30);
    EXPECT_GT(corner.g, 200);
    EXPECT_LT(corner.r, 30);
    EXPECT_NE(renderer_->TextureFor(target.get()), 0u);
}

// Draws a watched object's mirror camera when the main camera is about to draw it, like a reflection.
class MirrorListener final : public WillRenderObjectListener {
  public:
    GameObject* watched = nullptr;
    Camera* mirror = nullptr;
    std::vector<std::string> calls;
    GameObject* watchedObject() const override { return watched; }
    void OnWillRenderObject(Camera& camera) override {
        calls.push_back(camera.gameObject()->name);
        if (&camera != mirror) mirror->Render();
    }
};

TEST_F(GlRendererTest, ListenersHearOncePerCameraAndMayDrawAnotherCameraInsideThePicture) {
    MakeClearAir();
    std::string error;
    auto target = RenderTexture::Create("Reflection", 32, 32, 16, error);
    ASSERT_TRUE(target) << error;
    Camera* mirror = MakeCamera("Mirror", Vector3(0, 0, -4), Color::green);
    mirror->targetTexture.Set(target.get());
    mirror->cullingMask = ~(1 << 4);  // like a reflection: the mirror never shows the surface itself
    mirror->SetEnabled(false);
    MakeCamera("Camera", Vector3(0, 0, -4), Color::black);
    Material* floor = MakeMaterial("Unlit/Color", Color::black);
    floor->SetTexture("_ReflectionTex", target.get());
    floor->SetFloat("_ReflectionStrength", 1);
    GameObject* surface = MakeObject("Surface", MakeQuadMesh(1), floor, Vector3::zero);
    surface->SetLayer(4);
    MakeObject("Elsewhere", MakeQuadMesh(1), floor, Vector3(0, 0, -40))->SetLayer(4);

    MirrorListener listener;
    listener.watched = surface;
    listener.mirror = mirror;
    RenderHooks::Of(engine_).Add(&listener);
    DrawFrame();
    RenderHooks::Of(engine_).Remove(&listener);
    // Only the main camera sees the surface, once; the mirror camera drawn inside does not.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Camera"}));
    // The mirror's green picture shows on the surface; the outer camera's target and viewport survived.
    EXPECT_GT(Centre().g, 200);
    EXPECT_EQ(Pixel(2, 2).g, 0);
}

TEST_F(GlRendererTest, InvertedCullingShowsTheOtherSideOfEveryTriangle) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -3), Color::black);
    MakeObject("Front", MakeQuadMesh(2), MakeMaterial("Unlit/Color", Color::white), Vector3::zero);
    GameObject* back =
        MakeObject("Back", MakeQuadMesh(2), MakeMaterial("Unlit/Color", Color::red), Vector3(0, 0, 1));
    back->transform()->SetEulerAngles(Vector3(0, 180, 0));  // faces away from the camera
    DrawFrame();
    EXPECT_EQ(Centre().r, 255);
    EXPECT_EQ(Centre().g, 255);
    RenderHooks::Of(engine_).invertCulling = true;
    DrawFrame();
    RenderHooks::Of(engine_).invertCulling = false;
    EXPECT_EQ(Centre().r, 255);
    EXPECT_EQ(Centre().g, 0);  // the white quad is turned over; the red one behind it now faces us
}

TEST_F(GlRendererTest, AWorldTextDrawsInsideItsBoundsAndNowhereElse) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -10), Color::black);
    GameObject* go = GameObject::Create("Plate");
    auto* text = go->AddComponent<TextMesh>();
    text->text = "NL 42";
    text->anchor = TextAlign::MiddleCenter;
    text->characterSize = 2;
    text->color = Color::white;
    DrawFrame();
    WritePng("world_text");
    // The text sits around the screen's centre: some lit pixels there, none in the outer band.
    int inside = 0, outside = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const bool lit = Pixel(x, y).r > 100;
            const bool central =
                std::abs(x - width_ / 2) < width_ / 3 && std::abs(y - height_ / 2) < height_ / 5;
            (central ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(GlRendererTest, ParticlesDrawAsOneCallPerSystem) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -6), Color::black);
    GameObject* go = GameObject::Create("Smoke");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startSize = 2;
    ps->startColor = Color(1, 1, 0, 1);
    ps->startLifetime = 100;
    ps->Emit(30);
    DrawFrame();
    const Rgba c = Centre();
    EXPECT_GT(c.r, 200);
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.b, 30);
    EXPECT_LT(Pixel(2, 2).r, 10);  // a soft round sprite, not the whole screen
    EXPECT_EQ(renderer_->lastStats().drawCalls, 1);
}

TEST_F(GlRendererTest, ShadowsDarkenTheGroundUnderABoxUnlessSwitchedOff) {
    RenderSettings* air = MakeClearAir();
    air->ambientLight = Color(0.3f, 0.3f, 0.3f);
    Light* sun = MakeSun(Vector3(90, 0, 0));  // straight down
    sun->shadowStrength = 1;
    Camera* cam = MakeCamera("Camera", Vector3(0, 6, -6), Color::black);
    cam->transform()->LookAt(Vector3::zero);
    GameObject* ground =
        MakeObject("Ground", MakeBoxMesh(1), MakeMaterial("Standard", Color::white), Vector3(0, -0.5f, 0));
    ground->transform()->SetLocalScale(Vector3(20, 1, 20));
    MakeObject("Box", MakeBoxMesh(1), MakeMaterial("Standard", Color::white), Vector3(2, 2, 0));
    // Where the ground under the box lands on screen, and a patch away from it.
    engine_.RunFrame(0.02f);
    const Vector3 under = cam->WorldToScreenPoint(Vector3(2, 0, 0)),
                  away = cam->WorldToScreenPoint(Vector3(-2, 0, 0));
    auto at = [&](const Vector3& p) {
        return Pixel(static_cast<int>(p.x), height_ - 1 - static_cast<int>(p.y));
    };
    Capture();
    WritePng("shadow");
    EXPECT_LT(at(under).r + 60, at(away).r);
    renderer_->SetShadowsEnabled(false);
    DrawFrame();
    EXPECT_NEAR(at(under).r, at(away).r, 3);
    renderer_->SetShadowsEnabled(true);
    // The cheaper quality level: a smaller map, made again at its size, still shadows.
    renderer_->SetShadowMapSize(1000);
    EXPECT_EQ(renderer_->shadowMapSize(), 512);
    DrawFrame();
    EXPECT_LT(at(under).r + 60, at(away).r);
    air->shadowDistance = 0;
    DrawFrame();
    EXPECT_NEAR(at(under).r, at(away).r, 3);
}

TEST(GlShaderErrorTest, AShaderThatDoesNotCompileIsReportedWithItsFileAndLine) {
    std::string error;
    if (!SharedWindow(error)) GTEST_SKIP() << "no OpenGL window: " << error;
    const auto folder = std::filesystem::temp_directory_path() / "nitrolap_broken_shaders";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(ShaderFolder(), folder);
    // Line 12 of the world's fragment shader becomes nonsense.
    std::ifstream in(folder / "world.frag");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    ASSERT_GT(lines.size(), 12u);
    lines[11] = "this is not glsl;";
    std::ofstream out(folder / "world.frag");
    for (const auto& l : lines) out << l << "\n";
    out.close();
    auto renderer = GlRenderer::Create(folder, error);
    EXPECT_FALSE(renderer);
    EXPECT_NE(error.find("world.frag:12:"), std::string::npos) << error;
    std::filesystem::remove_all(folder);

    EXPECT_FALSE(
        GlRenderer::Create(std::filesystem::temp_directory_path() / "nitrolap_no_such_folder", error));
    EXPECT_NE(error.find("world.vert: cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace nl::gltest
