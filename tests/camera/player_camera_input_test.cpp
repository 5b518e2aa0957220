// The player camera read through the input manager: the keyboard's switch key and look keys.
#include <gtest/gtest.h>

#include "camera/child_camera_position.h"
#include "camera/player_camera.h"
#include "control/input_manager.h"
#include "platform/input/input_test_support.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"

namespace nl {
namespace {

class PlayerCameraInputTest : public inputtest::InputTest {};

// The camera finds its racer by the "Player" tag and collects the mounts below it in the first
// frame, so racer and mount must both exist before that frame.
TEST_F(PlayerCameraInputTest, TheKeyboardSwitchesViewsAndLooksAround) {
    // The camera gets its keys through this component, so the scripted presses need one in the
    // scene.
    GameObject::Create("InputManager")->AddComponent<InputManager>();
    GameObject* racer = GameObject::Create("CAR_1");
    racer->tag = "Player";
    racer->AddComponent<BoxCollider>();
    racer->AddComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* mount = GameObject::Create("Bonnet");
    mount->transform()->SetParent(racer->transform(), false);
    mount->AddComponent<ChildCameraPosition>();
    GameObject* go = GameObject::Create("Player Camera");
    go->AddComponent<Camera>();
    auto* camera = go->AddComponent<PlayerCamera>();
    Frame();
    ASSERT_EQ(camera->fixedCamPosition.size(), 1u);

    script().TapKey(KeyCode::V, nextFrame());
    Frame();
    EXPECT_EQ(camera->index, 0) << "one press, one view further";
    // The second frame has no new press. With a single mount, another switch would wrap from 0
    // back to -1, so a repeat would show.
    Frame();
    EXPECT_EQ(camera->index, 0);

    script().PressKey(KeyCode::Q, nextFrame());
    script().PressKey(KeyCode::E, nextFrame());
    // Both keys stay down for two frames, so the look flags must last as long as the keys are held
    // and not just for the frame of the press.
    Frame();
    Frame();
    EXPECT_TRUE(camera->lookLeft);
    EXPECT_TRUE(camera->lookRight);
    EXPECT_TRUE(camera->lookBack) << "both look keys together look back";
    script().ReleaseKey(KeyCode::Q, nextFrame());
    script().ReleaseKey(KeyCode::E, nextFrame());
    Frame();
    Frame();
    EXPECT_FALSE(camera->lookLeft || camera->lookRight || camera->lookBack);
}

}  // namespace
}  // namespace nl
