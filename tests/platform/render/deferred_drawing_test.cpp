// Drawing between game frames: in deferred mode the frame only records, pictures come from
// DrawInterpolated, and the pre-render step runs before each picture and never in a game frame.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

class PreRenderCounter : public Behaviour {
    NL_COMPONENT(PreRenderCounter, Behaviour)

  public:
    int preRenders = 0;
    int updates = 0;
    void Update() override { ++updates; }
    void PreRender() override { ++preRenders; }
};

NL_REGISTER_COMPONENT(PreRenderCounter, 0)

namespace {

TEST(DeferredDrawingTest, PicturesComeOnlyFromDrawInterpolatedAndRunThePreRenderStep) {
    Engine engine;
    NullRenderer renderer;
    engine.AddService(&renderer);
    GameObject::Create("Camera")->AddComponent<Camera>();
    auto* counter = GameObject::Create("Wheels")->AddComponent<PreRenderCounter>();
    auto* off = GameObject::Create("Parked")->AddComponent<PreRenderCounter>();
    off->SetEnabled(false);

    engine.RunFrame(0.02f);  // immediate: the frame draws, but a game frame never runs the visual step
    EXPECT_EQ(renderer.framesDrawn(), 1u);
    EXPECT_EQ(counter->preRenders, 0);

    renderer.SetDeferred(true);
    for (int i = 0; i < 3; ++i) engine.RunFrame(0.02f);
    EXPECT_EQ(renderer.framesDrawn(), 1u);
    renderer.DrawInterpolated(0.5f);
    renderer.DrawInterpolated(2.0f);  // clamped, still a picture
    EXPECT_EQ(renderer.framesDrawn(), 3u);
    EXPECT_EQ(counter->preRenders, 2);
    EXPECT_EQ(counter->updates, 4);
    EXPECT_EQ(off->preRenders, 0);
}

TEST(DeferredDrawingTest, CameraRenderAsksTheEnginesRenderer) {
    Engine engine;
    auto* mirror = GameObject::Create("Mirror")->AddComponent<Camera>();
    mirror->SetEnabled(false);
    mirror->Render();  // no renderer: nothing happens
    NullRenderer renderer;
    engine.AddService(&renderer);
    mirror->Render();
    ASSERT_EQ(renderer.requestedCameras().size(), 1u);
    EXPECT_EQ(renderer.requestedCameras()[0].get(), mirror);
    engine.RemoveService(&renderer);
}

}  // namespace
}  // namespace nl
