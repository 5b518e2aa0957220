// The window's keyboard, mouse and touch: one state per game frame, nothing lost between two frames,
// positions in drawable pixels from the bottom-left, and the system's events reach it.
#include "platform/input/sdl_input_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app/window.h"

namespace nl {
namespace {

bool Held(const InputFrame& f, KeyCode k) {
    return f.keys[static_cast<size_t>(k)];
}

InputFrame Poll(SdlInputBackend& input) {
    InputFrame f;
    input.Poll(0, f);
    return f;
}

TEST(SdlInputBackendTest, APressAndReleaseBetweenTwoFramesIsHeldForOneFrame) {
    SdlInputBackend input;
    input.KeyChanged(KeyCode::Space, true);
    input.KeyChanged(KeyCode::Space, false);
    input.KeyChanged(KeyCode::A, true);
    InputFrame first = Poll(input);
    EXPECT_TRUE(Held(first, KeyCode::Space));
    EXPECT_TRUE(Held(first, KeyCode::A));
    InputFrame second = Poll(input);
    EXPECT_FALSE(Held(second, KeyCode::Space));
    EXPECT_TRUE(Held(second, KeyCode::A));
    // Alt-tab away with the key down: the key-up goes to another program, so nothing may stay held.
    input.ReleaseAll();
    EXPECT_FALSE(Held(Poll(input), KeyCode::A));
}

TEST(SdlInputBackendTest, MouseButtonsMovesAndTheWheelAreReportedPerFrame) {
    SdlInputBackend input;
    input.MouseMoved({10, 20});
    Poll(input);
    input.MouseButtonChanged(0, true, {30, 50});
    input.Wheel({0, 1});
    input.Wheel({0, 2});
    InputFrame f = Poll(input);
    EXPECT_TRUE(Held(f, KeyCode::Mouse0));
    EXPECT_EQ(f.mousePosition, Vector2(30, 50));
    EXPECT_EQ(f.mouseDelta, Vector2(20, 30));
    EXPECT_EQ(f.mouseScroll, Vector2(0, 3));
    input.MouseButtonChanged(0, false, {30, 50});
    input.MouseButtonChanged(1, true, {30, 50});
    f = Poll(input);
    EXPECT_FALSE(Held(f, KeyCode::Mouse0));
    EXPECT_TRUE(Held(f, KeyCode::Mouse1));
    EXPECT_EQ(f.mouseDelta, Vector2(0, 0));
    EXPECT_EQ(f.mouseScroll, Vector2(0, 0));
}

TEST(SdlInputBackendTest, ATapBetweenTwoFramesBeginsInOneAndEndsInTheNext) {
    SdlInputBackend input;
    input.FingerDown(7001, {100, 200});
    input.FingerDown(9002, {300, 400});
    input.FingerUp(7001, {104, 203});
    InputFrame f = Poll(input);
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[0].fingerId, 0);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(f.touches[1].fingerId, 1);
    EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);
    input.FingerMoved(9002, {310, 400});
    f = Poll(input);
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(f.touches[0].position, Vector2(104, 203));
    EXPECT_EQ(f.touches[1].phase, TouchPhase::Moved);
    EXPECT_EQ(f.touches[1].deltaPosition, Vector2(10, 0));
    f = Poll(input);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
    // The freed id goes to the next finger down.
    input.FingerDown(5, {1, 1});
    f = Poll(input);
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[1].fingerId, 0);
}

TEST(SdlInputBackendTest, SystemKeysMapToTheGamesCodes) {
    struct Case {
        SDL_Keycode sdl;
        KeyCode game;
    } cases[] = {
        {SDLK_a, KeyCode::A},
        {SDLK_z, KeyCode::Z},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_1, KeyCode::Alpha1},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_F1, KeyCode::F1},
        {SDLK_F12, KeyCode::F12},
        {SDLK_F15, KeyCode::F15},
        {SDLK_LSHIFT, KeyCode::LeftShift},
        {SDLK_RCTRL, KeyCode::RightControl},
        {SDLK_KP_0, KeyCode::Keypad0},
        {SDLK_KP_9, KeyCode::Keypad9},
        {SDLK_KP_ENTER, KeyCode::KeypadEnter},
        {SDLK_PAGEDOWN, KeyCode::PageDown},
        {SDLK_VOLUMEUP, KeyCode::None},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCodeFromSdl(c.sdl), c.game) << SDL_GetKeyName(c.sdl);
}

TEST(SdlInputBackendTest, TheSystemsEventsReachItInDrawablePixels) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.hidden = true;
    std::string error;
    auto window = CreateSdlWindow(config, error);
    ASSERT_TRUE(window) << error;
    SdlInputBackend input;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_LSHIFT;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 9;
    e.motion.y = 0;  // the top row
    SDL_PushEvent(&e);
    WindowEvents events;
    window->PumpEvents(events);
    InputFrame f = Poll(input);
    EXPECT_TRUE(Held(f, KeyCode::LeftShift));
    const float sx = static_cast<float>(window->drawableWidth()) / 320.0f;
    const float sy = static_cast<float>(window->drawableHeight()) / 200.0f;
    EXPECT_FLOAT_EQ(f.mousePosition.x, 9.5f * sx);
    EXPECT_FLOAT_EQ(f.mousePosition.y, static_cast<float>(window->drawableHeight()) - 0.5f * sy);
}

}  // namespace
}  // namespace nl
