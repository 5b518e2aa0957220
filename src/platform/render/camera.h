// A viewpoint the renderer draws from: depth order, field of view or orthographic size, clip planes,
// culling mask, clear mode, viewport and an optional render-texture target. Everything here is data
// plus the matrices and screen conversions the game needs, so cameras work headless too.
//
// Conventions: the world is left-handed (z forward); camera space is the OpenGL view space, which looks
// down -z, so worldToCameraMatrix() flips z. Screen points are pixels from the bottom-left of the
// screen (or target texture), with z the distance in front of the camera in world units.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

// An off-screen colour (and depth) buffer a camera can draw into, such as a reflection. Loaded from
// "<name>.rendertexture.json" ({"width": 512, "height": 512, "depth": 24}) or made in code.
class RenderTexture final : public Object {
public:
    std::string name;
    int width = 256;
    int height = 256;
    int depth = 24;  ///< depth-buffer bits: 0, 16 or 24

    // Refuses (nullptr and the reason) a side below 1 or above 16384, or a depth other than 0, 16, 24.
    static std::unique_ptr<RenderTexture> Create(std::string name, int width, int height, int depth,
                                                 std::string& error);
    static std::unique_ptr<RenderTexture> FromJson(std::string_view text, std::string& error);
};

template <>
struct AssetLoader<RenderTexture> {
    static constexpr std::string_view kExtension = ".rendertexture.json";
    static std::unique_ptr<RenderTexture> Load(const std::filesystem::path& file, std::string& error);
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
NL_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing)

class Camera : public Behaviour {
    NL_COMPONENT(Camera, Behaviour)

public:
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0};
    int cullingMask = -1;         // one bit per layer; -1 draws every layer
    bool orthographic = false;
    float orthographicSize = 5;   ///< half the view height in world units
    float fieldOfView = 60;       ///< degrees, vertical
    float nearClipPlane = 0.3f;   ///< m
    float farClipPlane = 1000;    ///< m
    Rect rect{0, 0, 1, 1};        // viewport as fractions of the screen or target
    float depth = 0;              // lower draws first; the highest depth ends on top
    AssetRef<RenderTexture> targetTexture;  // empty: the screen

    static void Reflect(TypeBuilder<Camera>& t) {
        t.Field("clearFlags", &Camera::clearFlags)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("cullingMask", &Camera::cullingMask)
            .Field("orthographic", &Camera::orthographic)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("rect", &Camera::rect)
            .Field("depth", &Camera::depth)
            .Field("targetTexture", &Camera::targetTexture)
            .AllowMultiple(false);
    }

    // The first enabled camera on an active object tagged "MainCamera", in hierarchy order; nullptr if none.
    static Camera* main();
    // Every enabled camera on an active object, lowest depth first (ties keep hierarchy order): the
    // order the renderer draws them in.
    static std::vector<Camera*> allCameras();

    // Draws this camera once, now, into its target, through the engine's renderer (nothing without one).
    // The camera need not be enabled: mirror cameras are disabled so they draw only when asked.
    void Render();

    bool IsLayerVisible(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer & 1) != 0; }

    // The size of what the camera draws into: its target texture, else the screen the renderer reports.
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    // The viewport in pixels of the target (rect times the target size, clipped to it).
    Rect pixelRect() const;
    float aspect() const;  // the viewport's width over height unless SetAspect overrides it
    void SetAspect(float value) { aspectOverride_ = value; }
    void ResetAspect() { aspectOverride_.reset(); }

    // World to camera space: the object's position and rotation (not its scale), with z flipped, unless
    // a matrix was set: a mirrored view (a reflection) is no rotation, so it is set as a whole.
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m) { customWorldToCamera_ = m; }
    void ResetWorldToCameraMatrix() { customWorldToCamera_.reset(); }
    bool hasCustomWorldToCamera() const { return customWorldToCamera_.has_value(); }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    // From fieldOfView/orthographicSize, aspect and clip planes, unless a custom matrix was set.
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) { customProjection_ = m; }
    void ResetProjectionMatrix() { customProjection_.reset(); }
    bool hasCustomProjection() const { return customProjection_.has_value(); }

    // The projection with its near plane moved onto `clipPlane` (a, b, c, d in camera space:
    // a·x + b·y + c·z + d = 0, the kept side positive), far plane adjusted to keep depth in range.
    // Reflections use it to clip away what lies below the mirror. A plane the camera is not behind
    // (d >= 0) cannot be a near plane: the projection is returned unchanged.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // screen.z is the distance in front of the camera (world units) at which the point is placed.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

private:
    // Clip-space x, y over w and the distance in front of the camera.
    Vector3 WorldToNdc(const Vector3& world) const;
    Vector3 NdcToWorld(float ndcX, float ndcY, float distance) const;

    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    std::optional<float> aspectOverride_;
    std::optional<Matrix4x4> customProjection_;
    std::optional<Matrix4x4> customWorldToCamera_;
};

}  // namespace nl
