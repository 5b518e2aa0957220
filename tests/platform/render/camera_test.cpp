// Cameras as data: which one is main, drawing order, the projection and the screen conversions
// against hand-computed values, and the oblique near plane used by reflections.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

Camera* MakeCamera(const char* name, float depth, const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->tag = tag;
    auto* c = go->AddComponent<Camera>();
    c->depth = depth;
    return c;
}

TEST(CameraTest, MainIsTheFirstEnabledTaggedCameraAndAllCamerasFollowDepth) {
    Engine engine;
    NullRenderer renderer;
    engine.AddService(&renderer);
    Camera* off = MakeCamera("OffMain", 5, "MainCamera");
    Camera* chase = MakeCamera("Chase", 2, "MainCamera");
    Camera* minimap = MakeCamera("Minimap", -1);
    Camera* hidden = MakeCamera("Hidden", 0);
    Camera* rear = MakeCamera("Rear", 2);  // same depth as Chase: hierarchy order decides
    off->SetEnabled(false);
    hidden->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), chase);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{minimap, chase, rear}));

    engine.RunFrame(0.02f);
    engine.RunFrame(0.02f);
    EXPECT_EQ(renderer.framesDrawn(), 2u);
    EXPECT_EQ(renderer.lastCameraNames(), (std::vector<std::string>{"Minimap", "Chase", "Rear"}));

    chase->SetEnabled(false);
    off->SetEnabled(true);
    EXPECT_EQ(Camera::main(), off);
    off->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    engine.RunFrame(0.02f);
    EXPECT_EQ(renderer.lastCameraNames(), (std::vector<std::string>{"Minimap", "Rear"}));
    engine.RemoveService(&renderer);
}

TEST(CameraTest, PerspectiveProjectionMatchesTheHandComputedMatrix) {
    Engine engine;
    Camera* cam = MakeCamera("Cam", 0);
    cam->fieldOfView = 90;
    cam->nearClipPlane = 1;
    cam->farClipPlane = 101;
    Matrix4x4 p = cam->projectionMatrix();  // 1280x720: aspect 16/9, tan(45°) = 1
    EXPECT_NEAR(p(0, 0), 9.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(p(2, 2), -102.0f / 100.0f, 1e-6f);
    EXPECT_NEAR(p(2, 3), -202.0f / 100.0f, 1e-6f);
    EXPECT_EQ(p(3, 2), -1.0f);
    EXPECT_EQ(p(3, 3), 0.0f);
    // Camera space looks down -z: a point ahead of the camera has negative camera z.
    cam->transform()->SetPosition({1, 2, 3});
    EXPECT_TRUE(ApproxEqual(cam->worldToCameraMatrix().MultiplyPoint({1, 2, 13}), Vector3(0, 0, -10)));
}

struct ScreenCase {
    const char* what;
    Vector3 cameraPosition;
    Vector3 cameraEuler;
    Rect viewport;
    bool orthographic;
    Vector3 world;
    Vector3 screen;
};

TEST(CameraTest, WorldToScreenPointAndBackMatchHandComputedPoints) {
    // 1280x720, fov 90: x_ndc = (9/16)·x/z, y_ndc = y/z; screen = (ndc + 1) / 2 · size.
    const ScreenCase cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, false, {0, 0, 10}, {640, 360, 10}},
        {"right of centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, false, {10, 0, 10}, {1000, 360, 10}},
        {"above centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, false, {0, 5, 10}, {640, 540, 10}},
        // Turned 90° about y the camera looks along +x and its right is -z.
        {"turned camera", {0, 0, -10}, {0, 90, 0}, {0, 0, 1, 1}, false, {10, 0, -15}, {820, 360, 10}},
        // Right half of the screen: 640x720, aspect 8/9, so x_ndc = (9/8)·x/z = 0.5.
        {"viewport", {0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0.5f, 1}, false, {4, 0, 9}, {1120, 360, 9}},
        // Orthographic size 5: the top edge is 5 above the axis at any distance.
        {"orthographic", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, true, {0, 5, 3}, {640, 720, 3}},
    };
    Engine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera("Cam", 0);
        cam->fieldOfView = 90;
        cam->orthographic = c.orthographic;
        cam->rect = c.viewport;
        cam->transform()->SetPositionAndRotation(c.cameraPosition, Quaternion::Euler(c.cameraEuler));
        EXPECT_TRUE(ApproxEqual(cam->WorldToScreenPoint(c.world), c.screen, 1e-3f)) << cam->WorldToScreenPoint(c.world);
        EXPECT_TRUE(ApproxEqual(cam->ScreenToWorldPoint(c.screen), c.world, 1e-3f)) << cam->ScreenToWorldPoint(c.screen);
        Rect px = cam->pixelRect();
        Vector3 vp = cam->WorldToViewportPoint(c.world);
        EXPECT_TRUE(ApproxEqual(Vector3(px.x + vp.x * px.width, px.y + vp.y * px.height, vp.z), c.screen, 1e-3f));
        DestroyImmediate(cam->gameObject());
    }
}

TEST(CameraTest, ObliqueMatrixPutsTheNearPlaneOnTheClipPlane) {
    Engine engine;
    Camera* cam = MakeCamera("Cam", 0);
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 200;
    // A tilted plane in camera space with the camera behind it: 0.6y - 0.8z - 2 = 0.
    const Vector4 plane(0, 0.6f, -0.8f, -2);
    Matrix4x4 oblique = cam->CalculateObliqueMatrix(plane);
    auto ndcZ = [&](Vector3 p) {
        Vector4 clip = oblique * ToVector4(p, 1);
        return clip.z / clip.w;
    };
    for (Vector3 onPlane : {Vector3(0, 0, -2.5f), Vector3(1, 0, -2.5f), Vector3(0, 1, -1.75f), Vector3(-2, -1, -3.25f)}) {
        SCOPED_TRACE(testing::Message() << onPlane);
        EXPECT_NEAR(0.6f * onPlane.y - 0.8f * onPlane.z - 2, 0, 1e-5f);  // the case itself lies on the plane
        EXPECT_NEAR(ndcZ(onPlane), -1, 1e-4f);
    }
    // Beyond the plane and inside the frustum: depth within range; x and y are those of the plain projection.
    float beyond = ndcZ({0, 0, -50});
    EXPECT_GT(beyond, -1);
    EXPECT_LE(beyond, 1);
    Matrix4x4 plain = cam->projectionMatrix();
    for (int row : {0, 1, 3}) EXPECT_TRUE(ApproxEqual(oblique.GetRow(row), plain.GetRow(row)));
    // A plane the camera stands in front of cannot be a near plane.
    EXPECT_TRUE(ApproxEqual(cam->CalculateObliqueMatrix({0, 0, -1, 2}), plain));

    cam->SetProjectionMatrix(oblique);
    EXPECT_TRUE(cam->hasCustomProjection());
    Vector3 s = cam->WorldToScreenPoint({1, 1, 10});
    cam->ResetProjectionMatrix();
    Vector3 t = cam->WorldToScreenPoint({1, 1, 10});
    EXPECT_NEAR(s.x, t.x, 1e-3f);
    EXPECT_NEAR(s.y, t.y, 1e-3f);
}

TEST(CameraTest, FieldsLoadFromASceneWithDefaultsForTheRest) {
    Engine engine;
    std::string error;
    Json doc = Json::parse(R"({"objects": [{"name": "Cam", "tag": "MainCamera", "components": [
        {"type": "Camera", "fields": {"depth": 3, "rect": [0, 0, 0.5, 1], "cullingMask": 257, "clearFlags": "SolidColor"}}]}]})");
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, "S", &error)) << error;
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->depth, 3);
    EXPECT_EQ(cam->fieldOfView, 60);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_TRUE(cam->IsLayerVisible(0));
    EXPECT_TRUE(cam->IsLayerVisible(8));
    EXPECT_FALSE(cam->IsLayerVisible(4));
    EXPECT_NEAR(cam->aspect(), 640.0f / 720.0f, 1e-6f);

    Json bad = Json::parse(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "fields": {"rect": [0, 0, 1]}}]}]})");
    EXPECT_FALSE(engine.sceneManager().LoadSceneFromJson(bad, "Bad", &error));
    EXPECT_NE(error.find("rect"), std::string::npos) << error;
}

}  // namespace
}  // namespace nl
