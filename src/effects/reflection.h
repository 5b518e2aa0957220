// A flat mirror (a floor, a wet road): whenever a camera is about to draw the surface, the scene is drawn
// once more from that camera mirrored in the surface's plane, into a texture the surface's materials
// sample as "_ReflectionTex". Every viewing camera gets its own hidden mirror camera; the texture is
// shared. Reflections never show other reflections.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_hooks.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Camera;
class RenderTexture;

class Reflection : public Behaviour, public WillRenderObjectListener {
    NL_COMPONENT(Reflection, Behaviour)

  public:
    enum class ReflectionQuality : int32_t { Low = 0, Medium = 1, High = 2 };

    // The layer that never shows in a reflection (the reflective surfaces' own, so a mirror never draws
    // itself).
    static constexpr int kNeverReflectedLayer = 4;
    static constexpr const char* kTextureProperty = "_ReflectionTex";

    // One viewing camera and the mirror camera made for it.
    struct MirrorCamera {
        Ref<Camera> viewer;
        Ref<Camera> mirror;
    };

    ReflectionQuality reflectionQuality = ReflectionQuality::Low;
    bool m_DisablePixelLights = true;               // draw the reflection with the sun only
    int m_TextureSize = 256;                        ///< pixels, the texture's edge (set from the quality)
    float m_ClipPlaneOffset = 0.02f;                ///< m above the surface where the reflection is cut
    int m_ReflectLayers = -1;                       // layers that show in the reflection; -1 is all
    std::vector<MirrorCamera> m_ReflectionCameras;  // one per viewing camera (made while running)
    std::unique_ptr<RenderTexture> m_ReflectionTexture;  // shared by every mirror camera
    int m_OldReflectionTextureSize = 0;                  ///< pixels, the edge of the existing texture

    // Set while any reflection draws: the mirror view does not draw reflections of its own.
    static bool s_InsideRendering;

    Reflection();
    ~Reflection() override;

    static void Reflect(TypeBuilder<Reflection>& t);

    void OnEnable() override;
    void OnDisable() override;

    GameObject* watchedObject() const override { return gameObject(); }
    // The rendering step, for the camera about to draw the surface.
    void OnWillRenderObject(Camera& camera) override;

    // The reflection in the plane a·x + b·y + c·z + d = 0 (a, b, c a unit normal).
    static Matrix4x4 CalculateReflectionMatrix(const Vector4& plane);
    // The plane through `pos` (raised by m_ClipPlaneOffset) with `normal`, in `cam`'s camera space,
    // facing `sideSign`.
    Vector4 CameraSpacePlane(const Camera& cam, const Vector3& pos, const Vector3& normal,
                             float sideSign) const;
    // Makes `dest` see like `src`: clearing, sky, clip distances, projection kind and shape.
    static void UpdateCameraModes(const Camera& src, Camera* dest);
    // The texture (made or remade at the quality's size) and the mirror camera of `currentCamera`
    // (made on first use). False, with nothing made, when the texture cannot be made.
    bool CreateMirrorObjects(Camera& currentCamera, Camera*& reflectionCamera);
    static float sgn(float a) { return a > 0 ? 1.0f : (a < 0 ? -1.0f : 0.0f); }

    // The texture's edge for a quality, in pixels.
    static int TextureSizeFor(ReflectionQuality quality);

  private:
    void Release();
    bool registered_ = false;
    bool reportedTextureFailure_ = false;
};

NL_ENUM(Reflection::ReflectionQuality, Low, Medium, High)

}  // namespace nl
