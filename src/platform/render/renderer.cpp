#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace nl {

void Renderer::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

void Renderer::Render() {
    std::vector<Camera*> cameras = Camera::allCameras();
    for (Camera* c : cameras) c->SetScreenSize(screenWidth_, screenHeight_);
    DrawFrame(cameras);
}

void NullRenderer::DrawFrame(const std::vector<Camera*>& cameras) {
    ++framesDrawn_;
    lastCameras_.assign(cameras.begin(), cameras.end());
}

std::vector<std::string> NullRenderer::lastCameraNames() const {
    std::vector<std::string> names;
    for (const auto& c : lastCameras_) names.push_back(c ? c->gameObject()->name : std::string("(destroyed)"));
    return names;
}

}  // namespace nl
