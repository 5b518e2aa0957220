// The renderer's frame around the cameras: pictures between game frames (interpolated bodies, children
// that follow, respawns that snap, nothing simulated written), the interface drawn over every camera,
// and the terrain's texture layers.
#include "platform/physics/terrain.h"
#include "platform/render/gl_test_support.h"
#include "platform/render/texture2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"

namespace nl::gltest {
namespace {

// Each test builds a small scene with the fixture's helpers, runs whole engine frames and judges
// the result by the pixels read back. Tests of pictures between frames switch the renderer to
// deferred mode, run RunFrame to record poses, then call DrawInterpolated followed by Capture
// before looking at pixels; the others use DrawFrame. The coordinate helpers here are tied to the
// flat camera's view, centred on the origin, so they mean nothing for the perspective cameras of
// the interface and terrain tests.
class GlFrameTest : public GlRenderTest {
  protected:
    // An orthographic camera 8 m wide (4:3) looking along +z at the x-y plane.
    Camera* MakeFlatCamera() {
        Camera* cam = MakeCamera("Camera", Vector3(0, 0, -10), Color::black);
        cam->orthographic = true;
        // Half the view's height: 6 m from top to bottom, which at 4:3 gives the 8 m width. Column
        // and RedAt have these extents written in, so they must change together.
        cam->orthographicSize = 3;
        return cam;
    }
    // Screen column of world x on that camera, at mid-height.
    int Column(float x) const { return static_cast<int>((x + 4) / 8 * static_cast<float>(width_)); }
    bool RedAt(float x, float y = 0) const {
        // Rows count down from the top while y points up, hence 3 - y: y = 1.5 lands a quarter of
        // the way down.
        const int row = static_cast<int>((3 - y) / 6 * static_cast<float>(height_));
        return Pixel(Column(x), row).r > 200;
    }
};

TEST_F(GlFrameTest, PicturesBetweenGameFramesPlaceBodiesAndTheirChildrenBetweenTwoPoses) {
    MakeClearAir();
    MakeFlatCamera();
    Material* red = MakeMaterial("Unlit/Color", Color::red);
    GameObject* car = MakeObject("Car", MakeBoxMesh(1), red, Vector3(-2, 0, 0));
    MakeObject("Roof", MakeBoxMesh(0.5f), red, Vector3(0, 1.5f, 0), car->transform());
    renderer_->SetDeferred(true);
    engine_.RunFrame(0.02f);
    // The step of 4 m is short enough to be blended; the 12 m step in the next test is not. A snap
    // limit must stay between the two for both tests to hold.
    car->transform()->SetPosition(Vector3(2, 0, 0));
    engine_.RunFrame(0.02f);

    // Halfway between the recorded x = -2 and x = 2 is 0, so neither end pose may show red.
    renderer_->DrawInterpolated(0.5f);
    Capture();
    EXPECT_TRUE(RedAt(0));
    EXPECT_TRUE(RedAt(0, 1.5f));  // the child follows its root
    EXPECT_FALSE(RedAt(-2));
    EXPECT_FALSE(RedAt(2));
    EXPECT_EQ(car->transform()->position(), Vector3(2, 0, 0));  // drawing moved nothing

    // No game frame runs in between, so the same two poses serve again: 0 gives the earlier one
    // and 1 the later.
    renderer_->DrawInterpolated(0);
    Capture();
    EXPECT_TRUE(RedAt(-2));
    EXPECT_FALSE(RedAt(0));
    renderer_->DrawInterpolated(1);
    Capture();
    EXPECT_TRUE(RedAt(2));
    EXPECT_TRUE(RedAt(2, 1.5f));
}

TEST_F(GlFrameTest, ABodyThatJumpsFarInOneFrameOrIsNewIsDrawnWhereItNowIs) {
    MakeClearAir();
    MakeFlatCamera();
    Material* red = MakeMaterial("Unlit/Color", Color::red);
    GameObject* car = MakeObject("Car", MakeBoxMesh(1), red, Vector3(-12, 0, 0));
    renderer_->SetDeferred(true);
    engine_.RunFrame(0.02f);
    car->transform()->SetPosition(Vector3(0, 0, 0));  // a respawn: 12 m at once
    MakeObject("Spawned", MakeBoxMesh(1), red, Vector3(3, 0, 0));
    engine_.RunFrame(0.02f);
    // Factor 0 asks for the earlier pose, the hardest case: a blended car would be at x = -12,
    // outside the view's -4 to 4, and the spawned box has no earlier pose at all.
    renderer_->DrawInterpolated(0);
    Capture();
    EXPECT_TRUE(RedAt(0));
    EXPECT_TRUE(RedAt(3));
    EXPECT_FALSE(RedAt(-2));
}

TEST_F(GlFrameTest, TheInterfaceDrawsOverEveryCamera) {
    MakeClearAir();
    MakeCamera("Camera", Vector3(0, 0, -4), Color(0, 0, 1, 1));
    MakeObject("Box", MakeBoxMesh(1), MakeMaterial("Unlit/Color", Color::green), Vector3::zero);
    GameObject* root = GameObject::Create("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    // Keeps one interface unit equal to one pixel, so the positions below can be compared directly
    // with pixel coordinates.
    canvas->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    root->AddComponent<RectTransform>();
    auto element = [&](const char* name, Vector2 centre, Vector2 size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        // With both anchors on the parent's lower-left corner, anchoredPosition is an offset from
        // that corner and sizeDelta is the full size.
        rt->anchorMin = rt->anchorMax = Vector2(0, 0);
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return go;
    };
    // A red panel over the box, and a half-transparent white one over the background.
    element("Panel", Vector2(80, 60), Vector2(20, 20))->AddComponent<Image>()->color = Color::red;
    element("Veil", Vector2(20, 20), Vector2(20, 20))->AddComponent<Image>()->color = Color(1, 1, 1, 0.5f);
    DrawFrame();
    WritePng("interface");
    // Interface y counts up from the bottom and pixel rows down from the top, hence height_ - y.
    // The panel reaches 10 pixels from its centre, so the box sample at 14 is outside it.
    const Rgba panel = Pixel(80, height_ - 60), veil = Pixel(20, height_ - 20),
               box = Pixel(80 + 14, height_ - 60);
    EXPECT_EQ(panel.r, 255);
    EXPECT_EQ(panel.g, 0);
    // Half white over blue: red rises from 0 to about 0.5 · 255 = 128, while blue is 255 in both
    // and stays full.
    EXPECT_NEAR(veil.r, 128, 2);
    EXPECT_EQ(veil.b, 255);
    EXPECT_EQ(box.g, 255);  // the camera's picture around the panel
}

TEST_F(GlFrameTest, AnInterfaceImageShowsARenderTexture) {
    MakeClearAir();
    std::string error;
    auto target = RenderTexture::Create("Minimap", 32, 32, 16, error);
    ASSERT_TRUE(target) << error;
    // Nothing stands in front of this camera, so its texture holds just the green background.
    Camera* map = MakeCamera("Map", Vector3(50, 0, -4), Color::green);
    map->targetTexture.Set(target.get());
    // Lower depth draws first, so the texture is filled before the main camera's picture.
    map->depth = -1;
    MakeCamera("Camera", Vector3(0, 0, -4), Color::black);
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>()->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    root->AddComponent<RectTransform>();
    GameObject* go = GameObject::Create("Minimap");
    go->transform()->SetParent(root->transform(), false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vector2(0, 0);
    rt->anchoredPosition = Vector2(30, 30);
    rt->sizeDelta = Vector2(40, 40);
    go->AddComponent<RawImage>()->SetRenderTexture(target.get());
    DrawFrame();
    EXPECT_GT(Pixel(30, height_ - 30).g, 200);
    // The corner lies outside the image and stays black, so the green came through the texture and
    // not from the map camera drawing on the screen.
    EXPECT_EQ(Pixel(width_ - 5, 5).g, 0);
}

TEST_F(GlFrameTest, TheTerrainBlendsItsLayersByTheirPaintedWeights) {
    RenderSettings* air = MakeClearAir();
    air->ambientLight = Color(0.4f, 0.4f, 0.4f);
    MakeSun(Vector3(90, 0, 0));
    Camera* cam = MakeCamera("Camera", Vector3(0, 30, 0), Color::black);
    cam->transform()->SetEulerAngles(Vector3(90, 0, 0));  // looking straight down, +z up the screen
    auto redTex = Texture2D::Create("Red", 4, 4, Color32(255, 0, 0));
    auto greenTex = Texture2D::Create("Green", 4, 4, Color32(0, 255, 0));
    GameObject* go = GameObject::Create("Terrain");
    // Centres the 40 m square on the origin, putting the seam between the layers at x = 0, under
    // the camera.
    go->transform()->SetPosition(Vector3(-20, 0, -20));
    auto* terrain = go->AddComponent<Terrain>();
    TerrainData& d = terrain->terrainData;
    d.size = Vector3(40, 10, 40);
    d.terrainLayers.resize(2);
    d.terrainLayers[0].diffuseTexture.Set(redTex.get());
    d.terrainLayers[1].diffuseTexture.Set(greenTex.get());
    d.alphamapWidth = d.alphamapHeight = 8;
    d.alphamaps.assign(8 * 8 * 2, 0);
    // Weights are stored by row, then column, then layer. In row 0, x = 3 sets index 6 (red) and x
    // = 4 sets index 9 (green), so each cell belongs wholly to one layer.
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) d.alphamaps[static_cast<size_t>((z * 8 + x) * 2 + (x < 4 ? 0 : 1))] = 1;
    DrawFrame();
    WritePng("terrain");
    const Rgba left = Pixel(width_ / 2 - 30, height_ / 2), right = Pixel(width_ / 2 + 30, height_ / 2);
    EXPECT_GT(left.r, 150);
    EXPECT_LT(left.g, 40);
    EXPECT_GT(right.g, 150);
    EXPECT_LT(right.r, 40);
    // Both layers are blended within a single draw, not one pass per layer.
    EXPECT_EQ(renderer_->lastStats().drawCalls, 1);
}

TEST_F(GlFrameTest, OnlyTheSquaresOfTheTerrainACameraSeesAreDrawn) {
    MakeClearAir();
    MakeSun(Vector3(90, 0, 0));
    // Above the middle of one square of the grid (each square is 32 cells, 500 m, a side).
    Camera* cam = MakeCamera("Camera", Vector3(-750, 30, -750), Color::black);
    cam->transform()->SetEulerAngles(Vector3(90, 0, 0));
    GameObject* go = GameObject::Create("Terrain");
    go->transform()->SetPosition(Vector3(-1000, 0, -1000));
    auto* terrain = go->AddComponent<Terrain>();
    TerrainData& d = terrain->terrainData;
    d.size = Vector3(2000, 10, 2000);
    d.heightmapResolution = 129;  // 128 x 128 cells, 32 768 triangles in all
    // Heights sit on cell corners, so each side needs one more sample than it has cells.
    d.heights.assign(static_cast<size_t>(129) * 129, 0);
    DrawFrame();
    const int64_t all = 128 * 128 * 2;
    const int64_t seen = renderer_->lastStats().triangles;
    EXPECT_EQ(seen, all / 16) << "a 60-degree view from 30 m up sees one square of the 4 x 4";
    EXPECT_EQ(renderer_->lastStats().drawCalls, 1);

    // x = -500 is the border between the first two squares, so both are seen: 2 · 2048 = 4096
    // triangles.
    cam->transform()->SetPosition(Vector3(-500, 30, -750));  // over the edge between two squares of a row
    DrawFrame();
    EXPECT_EQ(renderer_->lastStats().triangles, all / 8);
    EXPECT_EQ(renderer_->lastStats().drawCalls, 1) << "neighbours in a row are one draw";
    const Rgba centre = Pixel(width_ / 2, height_ / 2);
    EXPECT_GT(centre.r + centre.g + centre.b, 30) << "the ground under the camera is drawn";
}

}  // namespace
}  // namespace nl::gltest
