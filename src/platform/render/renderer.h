// The drawing service: the engine's frame calls Render() after LateUpdate. A renderer draws every
// enabled camera in depth order, then the interface canvases by sorting order. NullRenderer draws nothing but keeps
// count of what it would have drawn, for headless runs and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace nl {

class Camera;
class Canvas;

class Renderer : public EngineService {
public:
    // The drawable size in pixels (the window, or the headless screen).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);

    void Render() override;

protected:
    // One frame: the enabled cameras, lowest depth first, then the enabled root canvases of the
    // interface, lowest sorting order first. Each has been told the screen size.
    virtual void DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases) = 0;

private:
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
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

protected:
    void DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases) override;

private:
    uint64_t framesDrawn_ = 0;
    std::vector<Ref<Camera>> lastCameras_;
    std::vector<Ref<Canvas>> lastCanvases_;
};

}  // namespace nl
