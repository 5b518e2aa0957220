/*
 * Turns a camera's settings into matrices, converts points between world, viewport and screen,
 * finds the active cameras, and builds render textures. The conversions share one path: pixelRect
 * gives the viewport in target pixels, aspect follows from it, projectionMatrix uses the aspect,
 * and WorldToNdc and NdcToWorld combine that with worldToCameraMatrix for the public functions.
 * Nothing is cached, so a changed field or transform shows in the next call. An aspect, projection
 * or view matrix set by hand replaces the computed one until it is reset. Render texture files go
 * through FromJson into Create, which has the final say on size and depth.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(Camera, 0)

void Camera::Render() {
    if (Engine* engine = Engine::TryCurrent())
        if (Renderer* renderer = engine->FindService<Renderer>()) renderer->RenderCamera(*this);
}

// ---- RenderTexture ------------------------------------------------------------------------------------

std::unique_ptr<RenderTexture> RenderTexture::Create(std::string name, int width, int height, int depth,
                                                     std::string& error) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        error = "render texture \"" + name + "\": size " + std::to_string(width) + "x" + std::to_string(height) +
                " is outside 1..16384";
        return nullptr;
    }
    if (depth != 0 && depth != 16 && depth != 24) {
        error = "render texture \"" + name + "\": depth " + std::to_string(depth) + " is not 0, 16 or 24";
        return nullptr;
    }
    auto rt = std::make_unique<RenderTexture>();
    rt->name = std::move(name);
    rt->width = width;
    rt->height = height;
    rt->depth = depth;
    return rt;
}

std::unique_ptr<RenderTexture> RenderTexture::FromJson(std::string_view text, std::string& error) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test turns into an error message.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "expected a JSON object {\"width\": ..., \"height\": ..., \"depth\": ...}";
        return nullptr;
    }
    // Keys left out of the JSON keep these defaults, so a file with just a width of 512 gives
    // 512x256 with 24 depth bits.
    int values[3] = {256, 256, 24};
    const char* keys[3] = {"width", "height", "depth"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        int* slot = nullptr;
        for (int k = 0; k < 3; ++k)
            if (it.key() == keys[k]) slot = &values[k];
        if (!slot) {
            error = "unknown key \"" + it.key() + "\" (keys: width, height, depth)";
            return nullptr;
        }
        // The 1 << 20 ceiling only keeps the later conversion to int in range; 20000 passes here
        // and is then refused by Create.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 1 << 20) {
            error = "\"" + it.key() + "\" must be a whole number";
            return nullptr;
        }
        *slot = it->get<int>();
    }
    return Create("", values[0], values[1], values[2], error);
}

std::unique_ptr<RenderTexture> AssetLoader<RenderTexture>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return RenderTexture::FromJson(text, error);
}

// ---- finding cameras ----------------------------------------------------------------------------------

Camera* Camera::main() {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    Camera* found = nullptr;
    // The callback returns true to go on and false to stop at the first match. A tagged object
    // whose cameras are all disabled does not end the search.
    engine->ForEachObject([&](GameObject* go) {
        if (!go->CompareTag("MainCamera")) return true;
        for (Camera* c : go->GetComponents<Camera>())
            if (c->enabled()) {
                found = c;
                return false;
            }
        return true;
    }, false);
    return found;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Engine* engine = Engine::TryCurrent();
    if (!engine) return out;
    for (Camera* c : engine->FindObjectsOfType<Camera>(false))
        if (c->enabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// ---- viewport -----------------------------------------------------------------------------------------

void Camera::SetScreenSize(int width, int height) {
    // At least one pixel each way, so a reported size of 0x0 cannot give pixelRect an empty
    // screen.
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(screenWidth_), h = static_cast<float>(screenHeight_);
    if (const RenderTexture* rt = targetTexture.get()) {
        w = static_cast<float>(rt->width);
        h = static_cast<float>(rt->height);
    }
    // Both edges are clamped, not the width: x = -0.25 with width 0.5 on a 1280 pixel target gives
    // edges 0 and 0.25, a viewport 320 pixels wide.
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    // The max turns a negative width or height into an empty rectangle instead of one that is
    // inside out.
    return Rect::MinMaxRect(x0 * w, y0 * h, std::max(x0, x1) * w, std::max(y0, y1) * h);
}

float Camera::aspect() const {
    if (aspectOverride_) return *aspectOverride_;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// ---- matrices -----------------------------------------------------------------------------------------

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customWorldToCamera_) return *customWorldToCamera_;
    Matrix4x4 cameraToWorld = Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one);
    // The flip comes after the inverse: a point 5 units ahead is at z = 5 in the object's frame
    // and at -5 in view space.
    return Matrix4x4::Scale(Vector3(1, 1, -1)) * cameraToWorld.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return *customProjection_;
    if (orthographic) {
        float a = aspect();
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}


Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    // The near plane of an OpenGL projection is row3 + row2 = 0 in camera space; replacing row 2 by
    // (scaled plane - row 3) makes it the clip plane, and the scale is chosen so the far plane passes
    // through the frustum corner opposite the plane: depth stays in [-1, 1] for everything visible.
    Matrix4x4 p = projectionMatrix();
    if (!(clipPlane.w < 0)) return p;
    Matrix4x4 inv;
    if (!p.TryInverse(inv)) return p;
    // Camera-space position of the far corner on the side the plane's normal points to. Its
    // product with row 3 is the clip w, 1, so once the plane is scaled to give 2 there, the new
    // depth is 2 - 1 = 1, exactly on the far plane.
    Vector4 corner = inv * Vector4(Mathf::SignOrZero(clipPlane.x), Mathf::SignOrZero(clipPlane.y), 1, 1);
    float dot = Vector4::Dot(clipPlane, corner);
    // A plane through that corner would need an endless scale, so the projection stays as it was.
    if (std::fabs(dot) < 1e-12f || !std::isfinite(dot)) return p;
    Vector4 c = clipPlane * (2.0f / dot);
    Vector4 row3 = p.GetRow(3);
    p.SetRow(2, c - row3);
    return p;
}

// ---- conversions --------------------------------------------------------------------------------------

Vector3 Camera::WorldToNdc(const Vector3& world) const {
    Vector4 view = worldToCameraMatrix() * ToVector4(world, 1);
    Vector4 clip = projectionMatrix() * view;
    float w = clip.w;
    // Under perspective a point level with the camera has w = 0; a tiny value of the same sign
    // avoids dividing by zero.
    if (std::fabs(w) < 1e-20f) w = w < 0 ? -1e-20f : 1e-20f;
    return {clip.x / w, clip.y / w, -view.z};
}

Vector3 Camera::NdcToWorld(float ndcX, float ndcY, float distance) const {
    Matrix4x4 proj = projectionMatrix();
    // The depth the projection gives a point `distance` in front, so any projection (oblique too) inverts.
    Vector4 onAxis = proj * Vector4(0, 0, -distance, 1);
    float ndcZ = std::fabs(onAxis.w) > 1e-20f ? onAxis.z / onAxis.w : 0;
    Matrix4x4 inv;
    // Without an inverse there is no point to find, so the camera's own position is the fallback.
    if (!(proj * worldToCameraMatrix()).TryInverse(inv)) return transform()->position();
    Vector4 p = inv * Vector4(ndcX, ndcY, ndcZ, 1);
    if (std::fabs(p.w) < 1e-20f) return transform()->position();
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 ndc = WorldToNdc(world);
    Rect r = pixelRect();
    // Maps -1..1 onto the viewport: x = 0.5 in one 1280 pixels wide that starts at 0 gives 1.5 *
    // 0.5 * 1280 = 960.
    return {r.x + (ndc.x + 1) * 0.5f * r.width, r.y + (ndc.y + 1) * 0.5f * r.height, ndc.z};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 ndc = WorldToNdc(world);
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, ndc.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    Rect r = pixelRect();
    // An empty viewport has no width to divide by; 0 picks its centre.
    float nx = r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0;
    float ny = r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0;
    return NdcToWorld(nx, ny, screen.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    return NdcToWorld(viewport.x * 2 - 1, viewport.y * 2 - 1, viewport.z);
}

}  // namespace nl
