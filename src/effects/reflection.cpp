/*
 * Draws a planar mirror image into a texture and hands it to the surface's materials. While
 * enabled, the component is registered with the engine's RenderHooks, and OnWillRenderObject does
 * the work for the camera passed to it: it finds or makes that camera's mirror camera, reflects
 * the view about the surface plane, renders and assigns the texture. Mirror cameras are kept per
 * viewing camera but share one texture. A static flag shared by all instances stops reflections
 * from nesting, and disabling the component releases everything it made.
 */
#include "effects/reflection.h"

#include <string>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(Reflection, 0)

bool Reflection::s_InsideRendering = false;

Reflection::Reflection() = default;
Reflection::~Reflection() = default;

void Reflection::Reflect(TypeBuilder<Reflection>& t) {
    t.Field("reflectionQuality", &Reflection::reflectionQuality)
        .Field("m_DisablePixelLights", &Reflection::m_DisablePixelLights)
        .Field("m_TextureSize", &Reflection::m_TextureSize)
        .Field("m_ClipPlaneOffset", &Reflection::m_ClipPlaneOffset)
        .Field("m_ReflectLayers", &Reflection::m_ReflectLayers)
        .Field("m_OldReflectionTextureSize", &Reflection::m_OldReflectionTextureSize);
    // The mirror cameras and the texture are made while the game runs and belong to this copy alone.
}

void Reflection::OnEnable() {
    RenderHooks::Of(gameObject()->engine()).Add(this);
    registered_ = true;
}

void Reflection::OnDisable() {
    // Remove is called only to match an earlier Add, so a disable without a registration leaves
    // the hooks alone.
    if (registered_) RenderHooks::Of(gameObject()->engine()).Remove(this);
    registered_ = false;
    Release();
}

void Reflection::Release() {
    // Materials hold the texture by Ref, so they read empty from here on.
    m_ReflectionTexture.reset();
    // Zero matches none of the quality sizes, and with the texture gone the next render step makes
    // a new one.
    m_OldReflectionTextureSize = 0;
    for (MirrorCamera& entry : m_ReflectionCameras)
        if (entry.mirror) DestroyImmediate(entry.mirror->gameObject());
    m_ReflectionCameras.clear();
}

// Gives the side of the square texture in pixels. Any value not listed gives 0, which
// CreateMirrorObjects takes as "keep m_TextureSize as it is".
int Reflection::TextureSizeFor(ReflectionQuality quality) {
    switch (quality) {
        case ReflectionQuality::Low:
            return 256;
        case ReflectionQuality::Medium:
            return 512;
        case ReflectionQuality::High:
            return 1024;
    }
    return 0;
}

namespace {

// Everything the mirror view changes about drawing, put back however the step ends.
class DrawingStateGuard {
  public:
    // The light count and culling flag are copied before the caller changes them, so the guard has
    // to be built ahead of those changes. It is only built while s_InsideRendering is false, which
    // is why the destructor can simply clear the flag.
    explicit DrawingStateGuard(RenderHooks& hooks)
        : hooks_(hooks), pixelLights_(hooks.pixelLightCount), invert_(hooks.invertCulling) {
        Reflection::s_InsideRendering = true;
    }
    ~DrawingStateGuard() {
        hooks_.pixelLightCount = pixelLights_;
        hooks_.invertCulling = invert_;
        Reflection::s_InsideRendering = false;
    }
    DrawingStateGuard(const DrawingStateGuard&) = delete;
    DrawingStateGuard& operator=(const DrawingStateGuard&) = delete;

  private:
    RenderHooks& hooks_;
    int pixelLights_;
    bool invert_;
};

}  // namespace

// Runs the whole mirror pass for one viewing camera. The s_InsideRendering test matters because
// mirror->Render() below can reach reflective surfaces again, this one included; without it they
// would start further mirror passes without end.
void Reflection::OnWillRenderObject(Camera& camera) {
    if (!enabled() || !gameObject()->activeInHierarchy() || s_InsideRendering) return;
    auto* surface = GetComponent<MeshRenderer>();
    if (!surface || !surface->enabled() || !surface->material()) return;

    RenderHooks& hooks = RenderHooks::Of(gameObject()->engine());
    DrawingStateGuard guard(hooks);

    Camera* mirror = nullptr;
    // Leaving here still restores the drawing state, through the guard's destructor.
    if (!CreateMirrorObjects(camera, mirror) || !mirror) return;

    const Vector3 pos = transform()->position();
    const Vector3 normal = transform()->up();

    if (m_DisablePixelLights) hooks.pixelLightCount = 0;
    UpdateCameraModes(camera, mirror);

    // The plane is written as dot(normal, p) + d = 0, moved along the normal by m_ClipPlaneOffset.
    // With an upward normal, a surface at y = 2 and an offset of 0.1, d is -2.1 and the mirror
    // plane lies at y = 2.1.
    const float d = -Vector3::Dot(normal, pos) - m_ClipPlaneOffset;
    const Matrix4x4 reflection = CalculateReflectionMatrix(Vector4(normal.x, normal.y, normal.z, d));
    const Vector3 oldPosition = camera.transform()->position();
    const Vector3 newPosition = reflection.MultiplyPoint3x4(oldPosition);
    // World points are reflected first and then seen through the viewer's own view matrix. This
    // must be set before CameraSpacePlane, which reads the matrix back from the mirror camera.
    mirror->SetWorldToCameraMatrix(camera.worldToCameraMatrix() * reflection);

    // The surface becomes the near plane: nothing below it is drawn into the reflection.
    const Vector4 clipPlane = CameraSpacePlane(*mirror, pos, normal, 1.0f);
    mirror->SetProjectionMatrix(camera.CalculateObliqueMatrix(clipPlane));

    // The excluded layer is masked out even when m_ReflectLayers contains it.
    mirror->cullingMask = m_ReflectLayers & ~(1 << kNeverReflectedLayer);
    mirror->targetTexture.Set(m_ReflectionTexture.get());

    // A mirrored view turns every triangle over.
    hooks.invertCulling = true;
    Transform* mirrorTransform = mirror->transform();
    mirrorTransform->SetPosition(newPosition);
    const Vector3 euler = camera.transform()->eulerAngles();
    // The viewer's x angle is dropped: angles of (30, 90, 0) become (0, 90, 0).
    mirrorTransform->SetEulerAngles(Vector3(0, euler.y, euler.z));
    mirror->Render();
    mirrorTransform->SetPosition(oldPosition);
    hooks.invertCulling = false;

    // Only materials that have the texture property receive the reflection; empty slots and other
    // materials are passed over.
    for (const AssetRef<Material>& slot : surface->materials)
        if (Material* material = slot.get(); material && material->HasProperty(kTextureProperty))
            material->SetTexture(kTextureProperty, m_ReflectionTexture.get());
}

// Builds the matrix for p' = p - 2 (dot(n, p) + d) n, which is a true reflection only when the
// plane's normal n has length 1. For the plane (0, 1, 0, -2.1), r(1, 1) is -1 and r(1, 3) is 4.2,
// so a camera at y = 5 lands at y = -0.8.
Matrix4x4 Reflection::CalculateReflectionMatrix(const Vector4& plane) {
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    Matrix4x4 r = Matrix4x4::identity;
    r(0, 0) = 1 - 2 * a * a;
    r(0, 1) = -2 * a * b;
    r(0, 2) = -2 * a * c;
    r(0, 3) = -2 * d * a;
    r(1, 0) = -2 * b * a;
    r(1, 1) = 1 - 2 * b * b;
    r(1, 2) = -2 * b * c;
    r(1, 3) = -2 * d * b;
    r(2, 0) = -2 * c * a;
    r(2, 1) = -2 * c * b;
    r(2, 2) = 1 - 2 * c * c;
    r(2, 3) = -2 * d * c;
    r(3, 0) = 0;
    r(3, 1) = 0;
    r(3, 2) = 0;
    r(3, 3) = 1;
    return r;
}

// Returns the surface plane in the camera's own space, as a normal in xyz and a distance in w. The
// point is shifted by the same offset as the mirror plane, so the two agree; a sideSign of -1
// would face the plane the other way.
Vector4 Reflection::CameraSpacePlane(const Camera& cam, const Vector3& pos, const Vector3& normal,
                                     float sideSign) const {
    const Vector3 offsetPos = pos + normal * m_ClipPlaneOffset;
    const Matrix4x4 m = cam.worldToCameraMatrix();
    const Vector3 cpos = m.MultiplyPoint3x4(offsetPos);
    const Vector3 cnormal = m.MultiplyVector(normal).normalized() * sideSign;
    // w is chosen so that the plane equation gives zero at cpos.
    return Vector4(cnormal.x, cnormal.y, cnormal.z, -Vector3::Dot(cpos, cnormal));
}

// Copies the viewer's settings at each mirror pass, so changes to its field of view, clip planes
// or background show up in the reflection.
void Reflection::UpdateCameraModes(const Camera& src, Camera* dest) {
    if (!dest) return;
    dest->clearFlags = src.clearFlags;
    dest->backgroundColor = src.backgroundColor;
    if (src.clearFlags == CameraClearFlags::Skybox) {
        const auto* sky = src.GetComponent<Skybox>();
        auto* mysky = dest->GetComponent<Skybox>();
        if (mysky) {
            if (!sky || !sky->material) {
                // Switched off so that a sky copied in an earlier pass does not linger once the
                // viewer has none.
                mysky->SetEnabled(false);
            } else {
                mysky->SetEnabled(true);
                mysky->material = sky->material;
            }
        }
    }
    dest->farClipPlane = src.farClipPlane;
    dest->nearClipPlane = src.nearClipPlane;
    dest->orthographic = src.orthographic;
    dest->fieldOfView = src.fieldOfView;
    // The target texture is square, so the viewer's aspect is carried over explicitly.
    dest->SetAspect(src.aspect());
    dest->orthographicSize = src.orthographicSize;
}

// Makes sure the texture and the mirror camera for currentCamera exist. Returns false, with
// reflectionCamera null, only when the texture cannot be created.
bool Reflection::CreateMirrorObjects(Camera& currentCamera, Camera*& reflectionCamera) {
    reflectionCamera = nullptr;
    if (const int size = TextureSizeFor(reflectionQuality); size > 0) m_TextureSize = size;

    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        m_ReflectionTexture.reset();
        std::string error;
        m_ReflectionTexture = RenderTexture::Create("__MirrorReflection" + std::to_string(instanceId()),
                                                    m_TextureSize, m_TextureSize, 16, error);
        if (!m_ReflectionTexture) {
            // The next call tries again, while the flag below keeps the error to a single log
            // entry.
            m_OldReflectionTextureSize = 0;
            if (!reportedTextureFailure_)
                Log::Error("Reflection on \"" + gameObject()->name + "\": " + error +
                           "; the surface shows no reflection");
            reportedTextureFailure_ = true;
            return false;
        }
        m_OldReflectionTextureSize = m_TextureSize;
        // Mirror cameras made for the old texture draw into the new one from their next render.
    }

    // A viewing camera that has gone takes its mirror camera with it.
    for (auto it = m_ReflectionCameras.begin(); it != m_ReflectionCameras.end();) {
        if (!it->viewer) {
            if (it->mirror) DestroyImmediate(it->mirror->gameObject());
            // erase returns the following entry, so the iterator advances only in the other
            // branch.
            it = m_ReflectionCameras.erase(it);
        } else {
            ++it;
        }
    }
    for (const MirrorCamera& entry : m_ReflectionCameras) {
        if (entry.viewer.get() != &currentCamera) continue;
        // An entry whose mirror camera has been destroyed falls through, and a new camera is made
        // below.
        if (entry.mirror) {
            reflectionCamera = entry.mirror.get();
            return true;
        }
    }

    GameObject* holder = GameObject::Create("Mirror Refl Camera id" + std::to_string(instanceId()) + " for " +
                                            std::to_string(currentCamera.instanceId()));
    auto* mirror = holder->AddComponent<Camera>();
    // Drawn only on request, from the rendering step; never as a camera of its own.
    mirror->SetEnabled(false);
    holder->AddComponent<Skybox>();
    holder->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());

    bool replaced = false;
    for (MirrorCamera& entry : m_ReflectionCameras)
        if (entry.viewer.get() == &currentCamera) {
            // Reuses the entry that lost its mirror, which keeps one entry per viewer instead of
            // adding a duplicate.
            entry.mirror = mirror;
            replaced = true;
        }
    if (!replaced) m_ReflectionCameras.push_back({Ref<Camera>(&currentCamera), Ref<Camera>(mirror)});
    reflectionCamera = mirror;
    return true;
}

}  // namespace nl
