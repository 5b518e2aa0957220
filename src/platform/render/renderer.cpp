/*
 * Gathers what one picture needs and hands it to the concrete renderer's DrawFrame. Immediate and
 * deferred drawing meet in Draw and differ in who calls it and with which alpha; the null renderer
 * just remembers what it was given.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace nl {

void Renderer::SetScreenSize(int width, int height) {
    // A size of 0 or below becomes 1, so cameras and canvases are never told an empty screen.
    screenWidth_ = std::max(width, 1);
    screenHeight_ = std::max(height, 1);
}

void Renderer::Render() {
    RecordPoses();
    if (!deferred_) Draw(1);
}

void Renderer::DrawInterpolated(float alpha) {
    // Runs before Draw gathers anything, so what the pre-render hooks change shows in this
    // picture.
    if (Engine* engine = Engine::TryCurrent()) engine->RunPreRender();
    Draw(std::clamp(alpha, 0.0f, 1.0f));
}

void Renderer::Draw(float alpha) {
    std::vector<Camera*> cameras = Camera::allCameras();
    for (Camera* c : cameras) c->SetScreenSize(screenWidth_, screenHeight_);
    std::vector<Canvas*> canvases;
    if (Engine* engine = Engine::TryCurrent())
        for (Canvas* c : engine->FindObjectsOfType<Canvas>(false))
            if (c->enabled() && c->isRootCanvas()) {
                c->SetScreenSize(screenWidth_, screenHeight_);
                canvases.push_back(c);
            }
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    DrawFrame(cameras, canvases, alpha);
}

void NullRenderer::DrawFrame(const std::vector<Camera*>& cameras, const std::vector<Canvas*>& canvases, float) {
    ++framesDrawn_;
    lastCameras_.assign(cameras.begin(), cameras.end());
    lastCanvases_.assign(canvases.begin(), canvases.end());
}

void NullRenderer::RenderCamera(Camera& camera) { requested_.emplace_back(&camera); }

std::vector<std::string> NullRenderer::lastCameraNames() const {
    std::vector<std::string> names;
    for (const auto& c : lastCameras_) names.push_back(c ? c->gameObject()->name : std::string("(destroyed)"));
    return names;
}

}  // namespace nl
