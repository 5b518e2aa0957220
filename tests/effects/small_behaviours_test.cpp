// The small behaviours: the on-screen button's rising and falling value, the frame-rate counter's text
// and colours (and its pause), and the flashing logo colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/framerate_counter.h"
#include "effects/random_color.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/material.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/text.h"

namespace nl {
namespace {

class SmallBehavioursTest : public scenetest::SceneTest {};

TEST_F(SmallBehavioursTest, AButtonRisesWhileHeldAndFallsAfterAtItsSensitivity) {
    struct Case {
        float sensitivity;
        float hold, release;  // seconds
        float atRelease, after;
    } cases[] = {
        {1.5f, 0.4f, 0.4f, 0.6f, 0},  // the default: full in two thirds of a second
        {1.5f, 1.0f, 0.2f, 1, 0.7f},  // held past full stays at 1
        {1.5f, 0.2f, 1.0f, 0.3f, 0},  // falls no lower than 0
        {3.0f, 0.2f, 0.1f, 0.6f, 0.3f}, {0.0f, 0.5f, 0.5f, 0, 0},
    };
    for (const auto& c : cases) {
        auto* button = GameObject::Create("Gas")->AddComponent<UIButton>();
        button->inputSensitivity = c.sensitivity;
        Frame();
        EXPECT_TRUE(PointerEvents::Down(button->gameObject()));
        EXPECT_TRUE(button->buttonPressed);
        Simulate(c.hold);
        EXPECT_NEAR(button->inputValue, c.atRelease, 1e-5f) << c.sensitivity << " held " << c.hold;
        EXPECT_TRUE(PointerEvents::Up(button->gameObject()));
        EXPECT_FALSE(button->buttonPressed);
        Simulate(c.release);
        EXPECT_NEAR(button->inputValue, c.after, 1e-5f) << c.sensitivity << " released " << c.release;
    }
}

TEST_F(SmallBehavioursTest, AButtonHoldsItsValueWhileTheGameIsPaused) {
    auto* button = GameObject::Create("Gas")->AddComponent<UIButton>();
    button->OnPointerDown();
    Simulate(0.2f);
    Time::SetTimeScale(0);
    Simulate(0.5f);
    EXPECT_NEAR(button->inputValue, 0.3f, 1e-5f);
    button->OnPointerUp();
    Simulate(0.5f);
    EXPECT_NEAR(button->inputValue, 0.3f, 1e-5f);
}

class FramerateCounterTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        go = GameObject::Create("FPS");
        text = go->AddComponent<Text>();
        counter = go->AddComponent<FramerateCounter>();
        Frame();  // the counter starts
    }
    GameObject* go = nullptr;
    Text* text = nullptr;
    FramerateCounter* counter = nullptr;
};

TEST_F(FramerateCounterTest, ShowsTheWholeFrameRateGreenYellowOrRed) {
    struct Case {
        float fps;
        const char* text;
        Color color;  // blue: the colour from before stays
    } cases[] = {{31.5f, "31 FPS", Color::green}, {30.5f, "30 FPS", Color::green},
                 {30, "30 FPS", Color::blue},     {25, "25 FPS", Color::yellow},
                 {20, "20 FPS", Color::blue},     {19.5f, "19 FPS", Color::red},
                 {0.5f, "0 FPS", Color::red}};
    for (const auto& c : cases) {
        counter->color = Color::blue;
        // Nine frames already measured; one more frame of 0.25 s (a rate of 4) ends the interval with an
        // average of exactly c.fps.
        counter->frames = 9;
        counter->accum = c.fps * 10 - 4;
        counter->timeleft = 0.25f;
        Frame(0.25f);
        EXPECT_EQ(text->text, c.text) << c.fps;
        EXPECT_EQ(counter->color, c.color) << c.fps;
        EXPECT_EQ(text->color, c.color) << c.fps;
        EXPECT_EQ(counter->frames, 0);
        EXPECT_EQ(counter->accum, 0.0f);
        EXPECT_EQ(counter->timeleft, counter->updateInterval);
    }
}

TEST_F(FramerateCounterTest, UpdatesEveryIntervalAndKeepsItsTextWhilePaused) {
    counter->accum = 0;  // forget the start-up frame
    counter->frames = 0;
    counter->timeleft = counter->updateInterval;
    for (int i = 0; i < 15; ++i) Frame(0.03125f);  // 32 frames a second
    EXPECT_EQ(text->text, "");
    Frame(0.03125f);  // half a second
    EXPECT_EQ(text->text, "32 FPS");
    EXPECT_EQ(text->color, Color::green);

    Frame(0.03125f);
    const float timeleft = counter->timeleft;
    Time::SetTimeScale(0);
    Simulate(2.0f);
    EXPECT_EQ(text->text, "32 FPS");
    EXPECT_EQ(counter->timeleft, timeleft);
    EXPECT_TRUE(std::isfinite(counter->accum));

    Time::SetTimeScale(1);
    for (int i = 0; i < 8; ++i) Frame(0.0625f);  // 16 a second: the interval ends on the eighth
    EXPECT_EQ(text->text, "17 FPS");             // one frame at 32, seven at 16
    EXPECT_EQ(text->color, Color::red);
}

TEST_F(FramerateCounterTest, WithoutATextItSaysSoOnceAndStillCounts) {
    GameObject* bare = GameObject::Create("Bare");
    LogCapture log;
    auto* alone = bare->AddComponent<FramerateCounter>();
    Simulate(1.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "FramerateCounter on \"Bare\" has no Text"));
    EXPECT_EQ(alone->color, Color::green);
}

TEST_F(SmallBehavioursTest, TheLogoTakesANewOpaqueColourInRangeEveryFifthOfASecond) {
    auto material = std::make_unique<Material>();
    material->color = Color(0.5f, 0.5f, 0.5f, 0.25f);
    auto* flasher = GameObject::Create("Logo")->AddComponent<RandomColor>();
    flasher->baslogo.Set(material.get());
    Color last = material->color;
    int changes = 0;
    float lowest = 1, highest = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        Frame(0.0625f);  // four frames make 0.25 s, the first at or past 0.2 s
        const Color now = material->color;
        const bool changed = !(now == last);
        EXPECT_EQ(changed, frame % 4 == 0) << "frame " << frame;
        if (!changed) continue;
        ++changes;
        EXPECT_EQ(now.a, 1.0f);
        for (float v : {now.r, now.g, now.b}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(flasher->timer, 0.0f);
        last = now;
    }
    EXPECT_EQ(changes, 100);
    EXPECT_LT(lowest, 0.05f);  // spread over the whole range
    EXPECT_GT(highest, 0.95f);

    Time::SetTimeScale(0);  // paused: the logo holds still
    Simulate(1.0f);
    EXPECT_TRUE(material->color == last);
}

TEST_F(SmallBehavioursTest, ALogoWithoutAMaterialSaysSoOnce) {
    LogCapture log;
    GameObject::Create("Logo")->AddComponent<RandomColor>();
    Simulate(2.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RandomColor on \"Logo\" has no material"));
}

}  // namespace
}  // namespace nl
