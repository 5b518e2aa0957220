// The frame of the OpenGL renderer: start-up, driver messages, recorded poses and interpolation, the
// cameras of a picture and the screen read-back.
#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_hooks.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace nl {

namespace {

// A respawn or a teleport is drawn where the body now is, not swept across the track.
constexpr float kSnapDistance = 10;  ///< m in one game frame

// Registered by Create with the renderer as user. Only messages of type error get through, so
// performance hints and notices neither count nor reach the log.
void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum, GLsizei, const GLchar* message,
                               const void* user) {
    // A shader that does not compile is reported by Create with its file and line instead.
    if (type != GL_DEBUG_TYPE_ERROR || source == GL_DEBUG_SOURCE_SHADER_COMPILER || !user) return;
    static_cast<GlRenderer*>(const_cast<void*>(user))->ReportGlError(id, message ? message : "");
}

// Inverts a pose of unit scale without a general matrix inverse: x goes to R⁻¹x + R⁻¹(-p). For
// position (0, 0, 5) and no rotation the result is a shift by (0, 0, -5). A scaled transform would
// come out wrong here.
Matrix4x4 RigidInverse(const Vector3& position, const Quaternion& rotation) {
    const Quaternion inv = Quaternion::Inverse(rotation);
    return Matrix4x4::TRS(inv * -position, inv, Vector3::one);
}

}  // namespace

// Needs a current context on the calling thread. On failure it fills error and returns null;
// otherwise the caller owns the renderer.
std::unique_ptr<GlRenderer> GlRenderer::Create(const std::filesystem::path& shaderFolder,
                                               std::string& error) {
    if (epoxy_gl_version() < 30) {
        error = "GlRenderer: no current OpenGL 3.3 context";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    // Debug messages are core from 4.3 (43 here) and an extension before that. debugOutput_
    // remembers which way errors arrive: by callback, or by polling glGetError at the end of
    // start-up and of DrawFrame.
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output makes the driver call back inside the failing GL call, on the same
        // thread, so ReportGlError can change its counters and list without a lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(OnDebugMessage, r.get());
        r->debugOutput_ = true;
    }
    // Old error flags are drained first, or the poll at the end would blame start-up for them. One
    // call returns one flag, hence the loop.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The early return destroys the half-built renderer, so the destructor and its ReleaseAll also
    // run when none of the buffers and textures below exist yet.
    if (!r->LoadPrograms(shaderFolder, error)) return nullptr;

    // The per-instance matrices of every draw come from one stream buffer.
    glGenBuffers(1, &r->instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, r->instanceVbo_);
    // instanceBytes_ holds the allocated size, at first room for 256 matrices. The null data
    // pointer below reserves storage without filling it.
    r->instanceBytes_ = 256 * sizeof(Matrix4x4);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r->instanceBytes_), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes. DrawSky binds this one.
    glGenVertexArrays(1, &r->emptyVao_);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r->whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, r->whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The soft round particle: white, alpha falling off smoothly to the rim.
    constexpr int kSprite = 64;
    std::vector<uint8_t> sprite(kSprite * kSprite * 4);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            // Pixel centres are mapped to -1..1: x = 0 gives -0.984 and x = 63 gives 0.984, so the
            // sprite is symmetric about its middle.
            const float dx = (x + 0.5f) / kSprite * 2 - 1, dy = (y + 0.5f) / kSprite * 2 - 1;
            // The cap keeps the corners transparent. They lie at about 1.39, where the curve below
            // has turned back up and would give an alpha of 0.58.
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            // One minus a smoothstep, flat at the centre and at the rim: d = 0 gives 1, d = 0.5
            // gives 0.5 (stored as 128) and d = 1 gives 0.
            const float a = 1 - d * d * (3 - 2 * d);
            uint8_t* p = &sprite[static_cast<size_t>(y * kSprite + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    glGenTextures(1, &r->particleTexture_);
    glBindTexture(GL_TEXTURE_2D, r->particleTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSprite, kSprite, 0, GL_RGBA, GL_UNSIGNED_BYTE, sprite.data());
    // The trilinear filter set next needs the smaller levels; without them the texture would be
    // incomplete.
    GenerateMipmaps();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // What surfaces sample while there is no shadow map: everything lit.
    const float one = 1;
    glGenTextures(1, &r->emptyShadow_);
    glBindTexture(GL_TEXTURE_2D, r->emptyShadow_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With comparison on, a lookup returns the result of reference <= stored depth. The stored
    // depth is 1, so references up to 1 pass and count as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces are clockwise. cullWinding_ mirrors this GL state so that RenderCamera can
    // restore it without asking the driver; change the two together.
    glFrontFace(GL_CW);
    r->cullWinding_ = GL_CW;
    if (!r->debugOutput_) {
        for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) r->ReportGlError(e, "error during start-up");
    }
    return r;
}

// The context must still be current, since GL is called here. Resources go first, while the
// callback is still attached, so errors raised by their release are still reported.
GlRenderer::~GlRenderer() {
    ReleaseAll();
    if (debugOutput_) {
        // The driver must not call back into a renderer that is gone (another may have taken over).
        void* user = nullptr;
        // The callback is one per context. If a later Create has registered another renderer, the
        // pointer differs and that registration is left alone.
        glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &user);
        if (user == this) glDebugMessageCallback(nullptr, nullptr);
    }
}

// Counts each report but logs a text only once: an error repeated in 60 pictures adds 60 to
// glErrors_ and one line to the log. The id is part of the text, so the same message under another
// id is logged again.
void GlRenderer::ReportGlError(unsigned id, const char* message) {
    ++glErrors_;
    std::string text = "OpenGL error " + std::to_string(id) + ": " + message;
    if (std::find(loggedErrors_.begin(), loggedErrors_.end(), text) != loggedErrors_.end()) return;
    loggedErrors_.push_back(text);
    Log::Error(text);
}

// ---- poses ----------------------------------------------------------------------------------------------

void GlRenderer::RecordPoses() {
    // Meant to run once per game frame: a further call would shift current into previous and lose
    // the motion. With no engine it returns before poseFrame_ advances, leaving the recorded poses
    // as they were.
    Engine* engine = Engine::TryCurrent();
    if (!engine) return;
    ++poseFrame_;
    auto record = [this](std::unordered_map<uint64_t, RecordedPose>& map, uint64_t id, const Transform* t) {
        auto [it, inserted] = map.try_emplace(id);
        RecordedPose& r = it->second;
        // A root with several drawn children arrives here once for each of them. Recording it
        // again would fail the frame test below and set previous to now, wiping out its motion.
        if (!inserted && r.frame == poseFrame_) return;
        const Pose now{t->position(), t->rotation()};
        // Squared lengths spare a square root: a move of 12 m gives 144 > 100 and snaps, one of
        // 0.5 m gives 0.25 and is swept.
        if (inserted || r.frame + 1 != poseFrame_ ||
            (now.position - r.current.position).sqrMagnitude() > kSnapDistance * kSnapDistance) {
            r.previous = now;  // new, missed a frame, or jumped: no sweep from the old place
        } else {
            r.previous = r.current;
        }
        r.current = now;
        r.frame = poseFrame_;
        // An unchanged pose lets DrawMatrix and CameraPose skip the interpolation altogether.
        r.moving =
            !(r.previous.position == r.current.position) || !(r.previous.rotation == r.current.rotation);
    };
    engine->ForEachObject(
        [&](GameObject* go) {
            Camera* camera = go->GetComponent<Camera>();
            if (camera || go->GetComponent<MeshRenderer>() || go->GetComponent<TextMesh>()) {
                // Drawn objects are recorded by their root alone, so DrawMatrix smooths the motion
                // of the whole hierarchy, while a child's movement relative to its root appears in
                // game-frame steps.
                const Transform* root = go->transform()->root();
                record(rootPoses_, root->gameObject()->instanceId(), root);
            }
            // A camera is recorded by its own world pose, not its root's, under the id of the
            // component. CameraPose looks it up by the same id.
            if (camera) record(cameraPoses_, camera->instanceId(), go->transform());
            return true;
        },
        false);
    // Entries not stamped in this frame belong to objects that are gone or no longer drawn.
    // Dropping them keeps the maps from growing, and an object that returns starts as new.
    std::erase_if(rootPoses_, [this](const auto& kv) { return kv.second.frame != poseFrame_; });
    std::erase_if(cameraPoses_, [this](const auto& kv) { return kv.second.frame != poseFrame_; });
}

// Shifts the world matrix by the offset between the root's interpolated and current pose. With a
// root going from x = 0 to x = 2 and alpha 0.25, the root is drawn at 0.5, the offset is -1.5, and
// a child at x = 3 is drawn at 1.5.
Matrix4x4 GlRenderer::DrawMatrix(const Transform* t) const {
    const Matrix4x4& world = t->localToWorldMatrix();
    if (alpha_ >= 1) return world;
    const Transform* root = t->root();
    auto it = rootPoses_.find(root->gameObject()->instanceId());
    if (it == rootPoses_.end() || !it->second.moving) return world;
    const RecordedPose& r = it->second;
    // Objects under one root share the offset, so it is computed once per picture. That holds
    // because alpha_ stays fixed within a picture and pictures_ advances before the next.
    if (r.deltaPicture != pictures_) {
        const Vector3 p = Vector3::Lerp(r.previous.position, r.current.position, alpha_);
        const Quaternion q = Quaternion::Slerp(r.previous.rotation, r.current.rotation, alpha_);
        r.delta = Matrix4x4::TRS(p, q, Vector3::one) * RigidInverse(r.current.position, r.current.rotation);
        r.deltaPicture = pictures_;
    }
    return r.delta * world;
}

// Falls back to the live transform when alpha is 1 or when the camera is unrecorded, at rest or
// moved since recording.
GlRenderer::Pose GlRenderer::CameraPose(const Camera& camera) const {
    const Transform* t = camera.transform();
    if (alpha_ < 1) {
        auto it = cameraPoses_.find(camera.instanceId());
        if (it != cameraPoses_.end() && it->second.moving) {
            const RecordedPose& r = it->second;
            // The camera may have been moved since the game frame (a mirror placed for this picture):
            // only a camera still where it was recorded is interpolated.
            if (t->position() == r.current.position && t->rotation() == r.current.rotation)
                return {Vector3::Lerp(r.previous.position, r.current.position, alpha_),
                        Quaternion::Slerp(r.previous.rotation, r.current.rotation, alpha_)};
        }
    }
    return {t->position(), t->rotation()};
}

// Adds to the total instead of setting it, because one picture calls this for the collection and
// again for the culling of each camera.
void GlRenderer::CountSceneTime(std::chrono::steady_clock::time_point start) {
    stats_.sceneMilliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Never returns null, so callers such as DrawSky use the result unchecked.
const RenderSettings* GlRenderer::Settings() const {
    static const RenderSettings defaults;
    return settings_ ? settings_ : &defaults;
}

// ---- the picture ----------------------------------------------------------------------------------------

void GlRenderer::DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases,
                           float alpha) {
    const auto start = std::chrono::steady_clock::now();
    stats_ = RenderStats{};
    // Advancing the number outdates the offsets cached by DrawMatrix, which must be rebuilt for
    // the new alpha.
    ++pictures_;
    alpha_ = alpha;
    inPicture_ = true;
    if (pictures_ % 120 == 0) SweepResources();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth(), screenHeight());
    // glClear obeys the scissor box and the write masks. Left over from earlier drawing, they
    // could confine the clear to one camera's rectangle or leave the old depth in place.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    shadowMapDrawn_ = false;
    const auto collect = std::chrono::steady_clock::now();
    // The scene is collected once, and the cameras then only cull from it. The interface comes
    // last so that it lies on top of their pictures.
    CollectScene();
    CountSceneTime(collect);
    for (Camera* camera : cameras) DrawCamera(*camera, true);
    DrawInterface(canvases);

    inPicture_ = false;
    // Outside a picture alpha_ rests at 1, which makes DrawMatrix and CameraPose return the live
    // poses.
    alpha_ = 1;
    if (!debugOutput_)
        for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) ReportGlError(e, "reported by glGetError");
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void GlRenderer::RenderCamera(Camera& camera) {
    // nesting_ counts the DrawCamera calls in progress. A camera of the picture is level 1, so
    // three further levels can be drawn inside it.
    if (nesting_ >= 4) return;  // a mirror inside a mirror inside ... stops here
    if (!inPicture_) {
        // Asked from game code between pictures: draw what stands now.
        const auto start = std::chrono::steady_clock::now();
        stats_ = RenderStats{};
        ++pictures_;
        alpha_ = 1;
        inPicture_ = true;
        shadowMapDrawn_ = false;
        const auto collect = std::chrono::steady_clock::now();
        CollectScene();
        CountSceneTime(collect);
        DrawCamera(camera, false);
        inPicture_ = false;
        stats_.cpuMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return;
    }
    // Inside a picture (a reflection about to be drawn by another camera): keep the outer camera's state.
    GLint fbo = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    const int winding = cullWinding_;
    const Matrix4x4 shadowMatrix = shadowMatrix_;
    const float shadowBias = shadowBias_;
    // Not interpolated: the camera is drawn exactly where the caller has just placed it.
    DrawCamera(camera, false);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    // The GL state and its mirror cullWinding_ go back together, or the next restore would use the
    // wrong winding.
    glFrontFace(static_cast<GLenum>(winding));
    cullWinding_ = winding;
    shadowMatrix_ = shadowMatrix;
    shadowBias_ = shadowBias;
}

// Fills v and returns false when there is nothing to draw into: no GPU target for the texture, or
// a rectangle of less than one pixel.
bool GlRenderer::SetUpView(Camera& camera, bool interpolated, View& v) {
    v.camera = &camera;
    const RenderTexture* target = camera.targetTexture.get();
    if (target) {
        GpuTarget* t = TargetFor(target);
        if (!t) return false;
        v.fbo = t->fbo;
        v.targetColor = t->color;
    }
    const Rect r = camera.pixelRect();
    v.x = static_cast<int>(std::lround(r.x));
    v.y = static_cast<int>(std::lround(r.y));
    // The edges are rounded, not the size, so neighbouring views meet without gap or overlap. A
    // screen 1365 wide split in half gives 0 to 683 and 683 to 1365; rounding both widths of 682.5
    // would give 1366.
    v.width = static_cast<int>(std::lround(r.x + r.width)) - v.x;
    v.height = static_cast<int>(std::lround(r.y + r.height)) - v.y;
    if (v.width < 1 || v.height < 1) return false;
    if (camera.hasCustomWorldToCamera()) {
        // A view set as a whole (a mirror): where the eye is and which way it looks come from the matrix.
        v.view = camera.worldToCameraMatrix();
        const Matrix4x4 toWorld = v.view.inverse();
        v.position = toWorld.MultiplyPoint3x4(Vector3::zero);
        v.right = toWorld.MultiplyVector(Vector3::right).normalized();
        v.up = toWorld.MultiplyVector(Vector3::up).normalized();
        // View space looks along -z, so that axis taken back to the world is the viewing
        // direction. Normalizing removes a scale the matrix may carry.
        v.forward = toWorld.MultiplyVector(Vector3(0, 0, -1)).normalized();
    } else {
        const Pose pose = interpolated ? CameraPose(camera)
                                       : Pose{camera.transform()->position(), camera.transform()->rotation()};
        v.position = pose.position;
        v.forward = pose.rotation * Vector3::forward;
        v.right = pose.rotation * Vector3::right;
        v.up = pose.rotation * Vector3::up;
        // Transforms look along +z but the view space along -z, hence the flip: a point 5 m ahead
        // has z = 5 in the camera's frame and -5 in the view.
        v.view = Matrix4x4::Scale(Vector3(1, 1, -1)) * RigidInverse(pose.position, pose.rotation);
    }
    v.projection = camera.projectionMatrix();
    v.viewProj = v.projection * v.view;
    // Frustum planes (inside: dot >= 0) from the rows of the combined matrix.
    const Vector4 r0 = v.viewProj.GetRow(0), r1 = v.viewProj.GetRow(1), r2 = v.viewProj.GetRow(2),
                  r3 = v.viewProj.GetRow(3);
    // A point is in view when -w <= x <= w, and likewise for y and z. Row 3 plus row 0 yields w +
    // x: x = -3 with w = 2 gives -1, outside on the left. The planes are not normalized, so only
    // the sign of a result means something.
    v.planes[0] = r3 + r0;
    v.planes[1] = r3 - r0;
    v.planes[2] = r3 + r1;
    v.planes[3] = r3 - r1;
    v.planes[4] = r3 + r2;
    v.planes[5] = r3 - r2;
    if (Engine* engine = Engine::TryCurrent()) v.mirrored = RenderHooks::Of(*engine).invertCulling;
    return true;
}

void GlRenderer::DrawCamera(Camera& camera, bool interpolated) {
    View v;
    // Leaves before nesting_ is raised, so this path needs no matching decrement.
    if (!SetUpView(camera, interpolated, v)) return;
    ++nesting_;
    ++stats_.cameras;

    // What the camera sees, and the reflections that must be drawn before it (they draw other cameras).
    const auto cull = std::chrono::steady_clock::now();
    // These point into items_, which must not change until the drawing below is done. Cameras
    // drawn from the listeners keep to that, because RenderCamera does not collect again inside a
    // picture.
    std::vector<const DrawItem*> visible;
    visible.reserve(items_.size());
    for (const DrawItem& item : items_) {
        if (!camera.IsLayerVisible(item.layer)) continue;
        bool inside = true;
        for (const Vector4& p : v.planes) {
            // Takes the box corner farthest along the plane's normal; if even that is outside, the
            // whole box is. For the plane x + 4 >= 0, a box from -9 to -5 gives -1 and is culled,
            // one from -9 to -3 gives 1 and stays.
            const Vector3 far(p.x >= 0 ? item.boundsMax.x : item.boundsMin.x,
                              p.y >= 0 ? item.boundsMax.y : item.boundsMin.y,
                              p.z >= 0 ? item.boundsMax.z : item.boundsMin.z);
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) {
                inside = false;
                break;
            }
        }
        if (inside)
            visible.push_back(&item);
        else
            ++stats_.objectsCulled;
    }
    std::vector<const StaticChunk*> chunks;
    for (const StaticChunk* c : staticChunks_) {
        if (!camera.IsLayerVisible(c->layer)) continue;
        bool inside = true;
        // A chunk is tested as one box and drawn or dropped whole; the statistics still count its
        // members.
        for (const Vector4& p : v.planes) {
            const Vector3 far(p.x >= 0 ? c->boundsMax.x : c->boundsMin.x,
                              p.y >= 0 ? c->boundsMax.y : c->boundsMin.y,
                              p.z >= 0 ? c->boundsMax.z : c->boundsMin.z);
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) {
                inside = false;
                break;
            }
        }
        if (inside) {
            chunks.push_back(c);
            stats_.objectsVisible += c->members;
        } else {
            stats_.objectsCulled += c->members;
        }
    }
    stats_.objectsVisible += static_cast<int>(visible.size());
    CountSceneTime(cull);
    if (Engine* engine = Engine::TryCurrent()) {
        // A copy, because a listener may add or remove listeners while the loop runs. The callback
        // may also call RenderCamera, which comes back into this function.
        const std::vector<WillRenderObjectListener*> listeners = RenderHooks::Of(*engine).listeners();
        for (WillRenderObjectListener* listener : listeners) {
            const GameObject* watched = listener->watchedObject();
            if (!watched) continue;
            const uint64_t id = watched->instanceId();
            if (std::any_of(visible.begin(), visible.end(),
                            [id](const DrawItem* d) { return d->objectId == id; }))
                listener->OnWillRenderObject(camera);
        }
    }

    // A listener's camera may be drawn within this one, so the outer target is kept and put back
    // at the end.
    const unsigned outerTarget = currentTarget_;
    currentTarget_ = v.targetColor;
    v.shadows = shadowsEnabled_ && !camera.targetTexture.get() && !v.mirrored;
    if (v.shadows) {
        // One shadow map a picture, around the first camera that wants one; later cameras reuse it.
        if (!shadowMapDrawn_) {
            // Set before the attempt, so a shadow map that fails is not tried again by later
            // cameras; they find shadowMapValid_ false and draw without shadows.
            shadowMapDrawn_ = true;
            shadowMapValid_ = DrawShadowMap(v);
        }
        v.shadows = shadowMapValid_;
    }

    // Bound only after the listeners and the shadow map, which may bind framebuffers of their own.
    glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
    glViewport(v.x, v.y, v.width, v.height);
    // The viewport does not limit glClear, the scissor box does. Without it, a camera covering
    // part of the screen would wipe the others' pictures.
    glScissor(v.x, v.y, v.width, v.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            // Colour needs no clearing, as the sky covers the whole view.
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawSky(v);
            break;
        case CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            // Keeps the colours of earlier cameras and draws over them, with depth starting
            // afresh.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    // A reflected view reverses the winding on screen, so front faces turn counter-clockwise; with
    // the usual setting their back sides would be drawn.
    cullWinding_ = v.mirrored ? GL_CCW : GL_CW;
    glFrontFace(static_cast<GLenum>(cullWinding_));
    DrawOpaqueAndTransparent(v, visible, chunks);
    glDisable(GL_SCISSOR_TEST);
    currentTarget_ = outerTarget;
    --nesting_;
}

void GlRenderer::DrawSky(const View& v) {
    const RenderSettings* s = Settings();
    const ProgramInfo& p = programs_[kSky];
    glUseProgram(p.id);
    Color zenith = s->skyZenithColor;
    int flat = 0;
    // An enabled Skybox on the camera with a material replaces the gradient by that material's
    // colour.
    if (const Skybox* sky = v.camera->GetComponent<Skybox>(); sky && sky->enabled() && sky->material.get()) {
        zenith = sky->material->color;
        flat = 1;
    }
    glUniform4f(p.skyZenith, zenith.r, zenith.g, zenith.b, 1);
    glUniform4f(p.skyHorizon, s->skyHorizonColor.r, s->skyHorizonColor.g, s->skyHorizonColor.b, 1);
    glUniform4f(p.skyGround, s->groundColor.r, s->groundColor.g, s->groundColor.b, 1);
    glUniform1i(p.skyFlat, flat);
    glUniform3f(p.cameraPos, v.position.x, v.position.y, v.position.z);
    const Matrix4x4 inv = v.viewProj.inverse();
    glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, inv.m);
    // The sky neither tests nor writes depth, so the cleared depth remains and later surfaces pass
    // in front of it. Depth and culling are switched back on below, blending is not.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    // One triangle without vertex data, taken from the empty vertex array.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
    ++stats_.triangles;
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Returns the screen as RGBA rows from the top down. With an empty screen it returns false with
// the sizes set and rgba untouched. Framebuffer 0 stays bound afterwards.
bool GlRenderer::ReadScreen(int& width, int& height, std::vector<uint8_t>& rgba) {
    width = screenWidth();
    height = screenHeight();
    if (width < 1 || height < 1) return false;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The back buffer holds the finished picture only until the buffers are swapped, so the read
    // has to come before that.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first, so the rows are copied in reverse: at height 3, row 0
    // comes from row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(height - 1 - y) * row],
                    row);
    return true;
}

}  // namespace nl
