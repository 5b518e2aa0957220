// Materials and meshes as the renderer draws them: sub-meshes with their own materials or the model's,
// vertex colours, textures, meshes edited after their first picture, fog, a camera's own sky and a
// camera that moves between game frames.
#include "platform/render/gl_test_support.h"
#include "platform/render/texture2d.h"

namespace nl::gltest {
namespace {

using GlMaterialsTest = GlRenderTest;

// Two quads side by side (left x < 0, right x > 0), one sub-mesh each.
std::shared_ptr<Mesh> MakeTwoPartMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "TwoParts";
    mesh->SetVertices({Vector3(-2, -1, 0), Vector3(-2, 1, 0), Vector3(0, 1, 0), Vector3(0, -1, 0),
                       Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(2, 1, 0), Vector3(2, -1, 0)});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    mesh->SetSubMeshes({{0, 6}, {6, 6}});
    mesh->RecalculateBounds();
    return mesh;
}

TEST_F(GlMaterialsTest, SubMeshesDrawWithTheRenderersMaterialsOrElseTheModelsOwn) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -4), Color::black);
    auto mesh = MakeTwoPartMesh();
    GameObject* go = MakeObject("Parts", mesh, MakeMaterial("Unlit/Color", Color::red), Vector3::zero);
    auto* renderer = go->GetComponent<MeshRenderer>();
    renderer->materials.emplace_back();
    renderer->materials.back().Set(MakeMaterial("Unlit/Color", Color::green));
    DrawFrame();
    const int left = width_ / 2 - 20, right = width_ / 2 + 20, mid = height_ / 2;
    EXPECT_EQ(Pixel(left, mid).r, 255);
    EXPECT_EQ(Pixel(right, mid).g, 255);
    EXPECT_EQ(Pixel(right, mid).r, 0);

    // No materials of its own: the model's, in order.
    renderer->materials.clear();
    auto blue = std::make_shared<Material>(), white = std::make_shared<Material>();
    blue->shader = white->shader = "Unlit/Color";
    blue->color = Color::blue;
    mesh->materials = {blue, white};
    DrawFrame();
    EXPECT_EQ(Pixel(left, mid).b, 255);
    EXPECT_EQ(Pixel(left, mid).r, 0);
    EXPECT_EQ(Pixel(right, mid).r, 255);
    EXPECT_EQ(Pixel(right, mid).g, 255);
}

TEST_F(GlMaterialsTest, VertexColoursAndTheMainTextureMultiplyTheColour) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -2), Color::black);
    auto mesh = MakeQuadMesh(4);
    mesh->SetColors({Color32(255, 128, 0), Color32(255, 128, 0), Color32(255, 128, 0), Color32(255, 128, 0)});
    // A texture whose bottom half (v < 0.5) is white and top half is black, rows stored from the top.
    auto texture = Texture2D::Create("Halves", 2, 2, Color32(255, 255, 255));
    texture->SetPixel(0, 0, Color32(0, 0, 0));
    texture->SetPixel(1, 0, Color32(0, 0, 0));
    texture->mipmaps = false;
    texture->clampEdges = true;
    Material* m = MakeMaterial("Unlit/Texture", Color(1, 1, 0.5f));
    m->mainTexture.Set(texture.get());
    MakeObject("Quad", mesh, m, Vector3::zero);
    DrawFrame();
    const Rgba low = Pixel(width_ / 2, height_ - 5), high = Pixel(width_ / 2, 5);
    EXPECT_EQ(low.r, 255);
    EXPECT_NEAR(low.g, 128, 1);
    EXPECT_EQ(low.b, 0);
    EXPECT_EQ(high.r, 0);
    // Changed pixels are uploaded again.
    texture->SetPixel(0, 0, Color32(255, 255, 255));
    texture->SetPixel(1, 0, Color32(255, 255, 255));
    DrawFrame();
    EXPECT_EQ(Pixel(width_ / 2, 5).r, 255);
}

TEST_F(GlMaterialsTest, AMeshChangedAfterItsFirstPictureIsDrawnAsItNowIs) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -4), Color::black);
    auto mesh = MakeQuadMesh(1);
    mesh->MarkDynamic();
    MakeObject("Marks", mesh, MakeMaterial("Unlit/Color", Color::white), Vector3::zero);
    DrawFrame();
    EXPECT_EQ(Centre().r, 255);
    EXPECT_EQ(Pixel(10, height_ / 2).r, 0);
    // Moved to the left edge and grown: new vertices, new bounds.
    mesh->SetVertices(
        {Vector3(-3, -0.5f, 0), Vector3(-3, 0.5f, 0), Vector3(-1.5f, 0.5f, 0), Vector3(-1.5f, -0.5f, 0)});
    mesh->RecalculateBounds();
    DrawFrame();
    EXPECT_EQ(Centre().r, 0);
    EXPECT_EQ(Pixel(20, height_ / 2).r, 255);
}

TEST_F(GlMaterialsTest, FogFadesDistantSurfacesIntoTheFogColour) {
    RenderSettings* air = MakeClearAir();
    air->fog = true;
    air->fogMode = FogMode::Linear;
    air->fogStartDistance = 5;
    air->fogEndDistance = 15;
    air->fogColor = Color(0, 1, 0);
    MakeCamera("Camera", Vector3(0, 0, 0), Color::black);
    MakeObject("Near", MakeQuadMesh(1), MakeMaterial("Unlit/Color", Color::red), Vector3(-0.6f, 0, 3));
    MakeObject("Middle", MakeQuadMesh(2), MakeMaterial("Unlit/Color", Color::red), Vector3(0, 0, 10));
    MakeObject("Far", MakeQuadMesh(4), MakeMaterial("Unlit/Color", Color::red), Vector3(4, 0, 30));
    DrawFrame();
    const Rgba near = Pixel(width_ / 2 - 26, height_ / 2), middle = Centre(),
               far = Pixel(width_ / 2 + 16, height_ / 2);
    EXPECT_EQ(near.r, 255);
    EXPECT_EQ(near.g, 0);
    EXPECT_NEAR(middle.r, 128, 8);  // halfway into the fog
    EXPECT_NEAR(middle.g, 128, 8);
    EXPECT_EQ(far.r, 0);
    EXPECT_EQ(far.g, 255);
}

TEST_F(GlMaterialsTest, ACameraWithItsOwnSkyMaterialDrawsThatColourInPlaceOfTheScenesSky) {
    Camera* cam = MakeCamera("Camera", Vector3::zero);
    cam->clearFlags = CameraClearFlags::Skybox;
    DrawFrame();
    const Rgba sceneSky = Centre();
    EXPECT_GT(sceneSky.b, sceneSky.r);
    Material* night = MakeMaterial("Skybox/Flat", Color(0.2f, 0, 0.4f));
    cam->gameObject()->AddComponent<Skybox>()->material.Set(night);
    DrawFrame();
    EXPECT_NEAR(Centre().r, 51, 1);
    EXPECT_EQ(Centre().g, 0);
    EXPECT_NEAR(Centre().b, 102, 1);
}

TEST_F(GlMaterialsTest, ACameraMovingBetweenGameFramesIsDrawnBetweenItsTwoPoses) {
    MakeClearAir();
    Camera* cam = MakeCamera("Camera", Vector3(-2, 0, -10), Color::black);
    cam->orthographic = true;
    cam->orthographicSize = 3;
    MakeObject("Post", MakeBoxMesh(1), MakeMaterial("Unlit/Color", Color::red), Vector3::zero);
    renderer_->SetDeferred(true);
    engine_.RunFrame(0.02f);
    cam->transform()->SetPosition(Vector3(2, 0, -10));
    engine_.RunFrame(0.02f);
    renderer_->DrawInterpolated(0.5f);
    Capture();
    EXPECT_EQ(Centre().r, 255);  // the camera is at x = 0, right in front of the post
    renderer_->DrawInterpolated(1);
    Capture();
    EXPECT_EQ(Centre().r, 0);
    EXPECT_EQ(Pixel(width_ / 4, height_ / 2).r, 255);  // the post 2 m left of the camera
    EXPECT_EQ(cam->transform()->position(), Vector3(2, 0, -10));
}

}  // namespace
}  // namespace nl::gltest
