// Blinking interface text: a triangle wave of real time on the alpha, colour kept, nothing done to a
// text that is switched off or empty.
#include "ui/text_alpha.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace nl {
namespace {

class TextAlphaTest : public scenetest::SceneTest {
  protected:
    Text* MakeBlinkingText(const std::string& content) {
        GameObject* go = GameObject::Create("Blink");
        go->AddComponent<RectTransform>();
        auto* text = go->AddComponent<Text>();
        text->text = content;
        text->color = Color(0.2f, 0.4f, 0.6f, 1);
        blink = go->AddComponent<TextAlpha>();
        return text;
    }
    TextAlpha* blink = nullptr;
};

TEST_F(TextAlphaTest, AlphaFollowsATriangleWaveOfRealTimeAndKeepsTheColour) {
    Text* text = MakeBlinkingText("TAP TO START");
    blink->fadeSpeed = 2;
    // Frames of 0.125 s: unscaled time 0.125, 0.25, ... so time × 2 steps by a quarter.
    const std::vector<float> expected = {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f};
    Time::SetTimeScale(0.25f);  // scaled time plays no part
    for (float a : expected) {
        Frame(0.125f);
        EXPECT_NEAR(text->color.a, a, 1e-4f) << "at " << Time::unscaledTime() << " s";
    }
    EXPECT_TRUE(
        ApproxEqual(Color(text->color.r, text->color.g, text->color.b, 1), Color(0.2f, 0.4f, 0.6f, 1)));
    EXPECT_EQ(blink->text.get(), text);
}

TEST_F(TextAlphaTest, ASwitchedOffOrEmptyTextIsLeftAlone) {
    struct Case {
        const char* what;
        const char* content;
        bool enabled;
    };
    const std::vector<Case> cases = {{"empty", "", true}, {"switched off", "PAUSED", false}};
    for (const Case& c : cases) {
        Text* text = MakeBlinkingText(c.content);
        text->SetEnabled(c.enabled);
        Simulate(0.3f, 0.1f);
        EXPECT_EQ(text->color.a, 1) << c.what;
        Destroy(text->gameObject());
        Frame();
    }
}

TEST_F(TextAlphaTest, NoTextOnTheObjectIsNoFault) {
    auto* lonely = GameObject::Create("NoText")->AddComponent<TextAlpha>();
    Simulate(0.1f);
    EXPECT_FALSE(lonely->text);
}

}  // namespace
}  // namespace nl
