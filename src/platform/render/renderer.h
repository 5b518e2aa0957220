// The drawing service: the engine's frame calls Render() after LateUpdate. A renderer draws every
// enabled camera in depth order, then the interface canvases by sorting order. NullRenderer draws nothing but keeps
// count of what it would have drawn, for headless runs and tests.
//
// Two ways to draw. Immediate (the default: screenshots, tests): Render() draws the frame that just ran.
// Deferred (the window): Render() only records where everything stands after the game frame, and the
// window's loop calls DrawInterpolated(alpha) at the display's rate, between game frames, with bodies and
// cameras placed between their last two recorded poses. Drawing never changes a simulated number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace nl {

class Camera;
class Canvas;

// What the last drawn picture cost, for the benchmarks and the frame-rate overlay.
struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int64_t triangles = 0;
    int objectsVisible = 0;  // renderers that passed the cameras' culling
    int objectsCulled = 0;
    double cpuMilliseconds = 0;  ///< ms of the game thread spent traversing, culling and submitting
    // Of that, the renderer's own gathering, culling and batching without the GL calls (a software
    // driver shades vertices on the calling thread, inside the submission).
    double sceneMilliseconds = 0;  ///< ms
};

class Renderer : public EngineService {
public:
    // The drawable size in pixels (the window, or the headless screen).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);

    // End of a game frame: records the poses (for interpolation); in immediate mode also draws.
    void Render() override;
    void SetDeferred(bool deferred) { deferred_ = deferred; }
    bool deferred() const { return deferred_; }
    // A picture between the last two game frames: alpha 0 shows the poses before the last game frame,
    // 1 those after it. Runs the engine's pre-render step first. Called outside the engine's frame.
    void DrawInterpolated(float alpha);

    // Draws one camera at once into its target (a mirror camera, a preview); the camera need not be
    // enabled. Called from inside drawing (a reflection) or from game code.
    virtual void RenderCamera(Camera& camera) { (void)camera; }

    const RenderStats& lastStats() const { return stats_; }

protected:
    // Records the poses of what is drawn (the last frame's become the previous ones). Nothing to record
    // for a renderer that does not interpolate.
    virtual void RecordPoses() {}
    // One picture: the enabled cameras, lowest depth first, then the enabled root canvases of the
    // interface, lowest sorting order first. Each has been told the screen size. `alpha` as above (1 in
    // immediate mode).
    virtual void DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases,
                           float alpha) = 0;

    RenderStats stats_;

private:
    void Draw(float alpha);

    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    bool deferred_ = false;
};

class NullRenderer final : public Renderer {
public:
    uint64_t framesDrawn() const { return framesDrawn_; }
    // The cameras of the last frame, in drawing order (empty Refs once destroyed).
    const std::vector<Ref<Camera>>& lastCameras() const { return lastCameras_; }
    // The names of the objects holding those cameras, which tests compare with a list.
    std::vector<std::string> lastCameraNames() const;
    // The root canvases of the last frame, in drawing order.
    const std::vector<Ref<Canvas>>& lastCanvases() const { return lastCanvases_; }
    // Cameras drawn on request (RenderCamera), in order, since the renderer was made.
    const std::vector<Ref<Camera>>& requestedCameras() const { return requested_; }

    void RenderCamera(Camera& camera) override;

protected:
    void DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases, float alpha) override;

private:
    uint64_t framesDrawn_ = 0;
    std::vector<Ref<Camera>> lastCameras_;
    std::vector<Ref<Canvas>> lastCanvases_;
    std::vector<Ref<Camera>> requested_;
};

}  // namespace nl
