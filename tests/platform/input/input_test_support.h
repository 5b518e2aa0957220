// What input tests share: a scene test whose engine reads the game's real input settings and is driven by
// a scripted backend. Changes are scheduled for engine frame numbers; nextFrame() is the frame the next
// Frame() call runs.
//
//   class MyTest : public nl::inputtest::InputTest {};
//   TEST_F(MyTest, Something) {
//       script().TapKey(KeyCode::Return, nextFrame());
//       Frame();                                   // Return went down in this frame
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/scene_test_support.h"

namespace nl::inputtest {

class InputTest : public scenetest::SceneTest {
  public:  // tables of cases script through lambdas that take the fixture
    InputTest() {
        // Before the engine's input service exists: it reads the file when it is made.
        WriteAsset("input_settings.json", scenetest::ReadText(std::filesystem::path(NITROLAP_SOURCE_ASSETS) /
                                                              "input_settings.json"));
    }

    InputService& input() { return Input::Of(engine()); }
    ScriptedInput& script() { return *input().scripted(); }
    // The number of the frame the next Frame() runs.
    int nextFrame() { return engine().time().frameCount + 1; }
};

}  // namespace nl::inputtest
