// The window's keyboard, mouse, touch, game pads and tilt: one state per game frame, nothing lost between
// two frames, positions in drawable pixels from the bottom-left, pads plugged in and out while the game
// runs, and the system's events reach it.
#include "platform/input/sdl_input_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/window.h"
#include "platform/input/virtual_pad.h"

namespace nl {
namespace {

// The key table is indexed by the numeric key code itself, mouse buttons included.
bool Held(const InputFrame& f, KeyCode k) {
    return f.keys[static_cast<size_t>(k)];
}

// Each call fills a new InputFrame, so whatever carries over from one poll to the next is state
// held by the backend.
InputFrame Poll(SdlInputBackend& input) {
    InputFrame f;
    input.Poll(0, f);
    return f;
}

// Space goes down and up before the first poll. Reading only the current state would miss it, so
// the backend has to remember the press until one frame has seen it. A, which is not released,
// stays held across polls.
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
    // This poll uses up the first position, so the movement below is measured from (10, 20): (30 -
    // 10, 50 - 20) = (20, 30).
    Poll(input);
    // A button event carries a position of its own and moves the pointer without a separate move
    // event.
    input.MouseButtonChanged(0, true, {30, 50});
    input.Wheel({0, 1});
    // Wheel turns between two polls add up: 1 + 2 = 3.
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
    // Polling clears the movement and the wheel, so without new ones both are zero in the next
    // frame.
    EXPECT_EQ(f.mouseDelta, Vector2(0, 0));
    EXPECT_EQ(f.mouseScroll, Vector2(0, 0));
}

TEST(SdlInputBackendTest, ATapBetweenTwoFramesBeginsInOneAndEndsInTheNext) {
    SdlInputBackend input;
    // The system's finger ids may be any number. The game gets small ones instead, handed out from
    // 0 in the order the fingers come down.
    input.FingerDown(7001, {100, 200});
    input.FingerDown(9002, {300, 400});
    // The finger is already up before the first poll, but that frame still reports Began. The end
    // is held back for the next poll, so the game never misses the start of a tap.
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
    // Id 0 is free again, yet its touch is second in the list, after the older finger with id 1.
    // The place in the list is therefore not the finger's id.
    EXPECT_EQ(f.touches[1].fingerId, 0);
}

// Letters have the same value on both sides, but SDL builds the codes of keys without a character,
// such as arrows and function keys, from the scancode with a high bit set. These have to be
// translated, and a key the game has no code for becomes None.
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
    // The offscreen driver lets the test run without a display. A driver already chosen in the
    // environment is kept.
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
    // SDL_Event is a union, so it is cleared before reuse; otherwise the key event's fields would
    // remain in the memory of the motion event.
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 9;
    e.motion.y = 0;  // the top row
    SDL_PushEvent(&e);
    WindowEvents events;
    // The events go through SDL's own queue and the window's pump. The backend is not passed to
    // either, so this checks that it receives them by itself.
    window->PumpEvents(events);
    InputFrame f = Poll(input);
    EXPECT_TRUE(Held(f, KeyCode::LeftShift));
    // The drawable may have more pixels than the window has units, so positions are scaled by the
    // ratio of the two.
    const float sx = static_cast<float>(window->drawableWidth()) / 320.0f;
    const float sy = static_cast<float>(window->drawableHeight()) / 200.0f;
    // SDL gives whole units from the top-left, and the position is taken at the middle of the
    // unit. At a scale of 1, x = 9 becomes 9.5 and the top row, y = 0, becomes 200 - 0.5 = 199.5
    // from the bottom.
    EXPECT_FLOAT_EQ(f.mousePosition.x, 9.5f * sx);
    EXPECT_FLOAT_EQ(f.mousePosition.y, static_cast<float>(window->drawableHeight()) - 0.5f * sy);
}

using inputtest::SdlDeviceWindow;
using inputtest::VirtualPad;

// Pads are numbered from 1 and stored from index 0, so the number passed here must be at least 1.
bool PadHeld(const InputFrame& f, int pad, PadButton b) {
    return f.pads[static_cast<size_t>(pad - 1)].buttons[static_cast<size_t>(b)];
}
float PadAxisOf(const InputFrame& f, int pad, PadAxis a) {
    return f.pads[static_cast<size_t>(pad - 1)].axes[static_cast<size_t>(a)];
}
bool Connected(const InputFrame& f, int pad) {
    return f.pads[static_cast<size_t>(pad - 1)].connected;
}

TEST(SdlInputBackendTest, PadsTakeTheFirstFreeSlotAndKeepItWhileConnected) {
    SdlDeviceWindow window;
    auto early = std::make_unique<VirtualPad>();  // plugged in before the game listens
    SdlInputBackend input;
    VirtualPad second;
    window.Pump();
    InputFrame f = Poll(input);
    EXPECT_EQ(input.PadNumber(early->id), 1);
    EXPECT_EQ(input.PadNumber(second.id), 2);
    EXPECT_TRUE(Connected(f, 1));
    EXPECT_TRUE(Connected(f, 2));
    EXPECT_FALSE(Connected(f, 3));

    early.reset();
    window.Pump();
    f = Poll(input);
    EXPECT_FALSE(Connected(f, 1));
    EXPECT_EQ(input.PadNumber(second.id), 2);  // the second pad does not move up
    EXPECT_TRUE(Connected(f, 2));

    // Slot 1 was freed and slot 3 was never used; the new pad must get the lowest free one.
    VirtualPad third;
    window.Pump();
    f = Poll(input);
    EXPECT_EQ(input.PadNumber(third.id), 1);
    EXPECT_TRUE(Connected(f, 1));
}

TEST(SdlInputBackendTest, PadButtonsSticksAndTriggersReadAsTheGameExpects) {
    SdlDeviceWindow window;
    SdlInputBackend input;
    VirtualPad pad;
    window.Pump();
    Poll(input);
    ASSERT_EQ(input.PadNumber(pad.id), 1);

    // A tap between two frames, a drifting left stick, the right stick pushed fully down and the right
    // trigger fully in.
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    // Pumping here passes on the press before the release is set, so that both reach the backend
    // ahead of a single poll.
    window.Pump();
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    // 2000 of 32767 is about 0.061 on each axis, or 0.086 from the centre, which is inside the
    // stick's dead zone of 0.1. Both axes must therefore read exactly 0.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 2000);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -2000);
    pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    pad.SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    window.Pump();
    InputFrame f = Poll(input);
    EXPECT_TRUE(PadHeld(f, 1, PadButton::A));
    EXPECT_TRUE(PadHeld(f, 1, PadButton::LeftShoulder));
    EXPECT_FALSE(PadHeld(f, 1, PadButton::B));
    EXPECT_EQ(PadAxisOf(f, 1, PadAxis::LeftX), 0.0f);
    EXPECT_EQ(PadAxisOf(f, 1, PadAxis::LeftY), 0.0f);
    EXPECT_FLOAT_EQ(PadAxisOf(f, 1, PadAxis::RightY), 1.0f);  // downwards is positive
    EXPECT_FLOAT_EQ(PadAxisOf(f, 1, PadAxis::TriggerRight), 1.0f);
    EXPECT_EQ(PadAxisOf(f, 1, PadAxis::TriggerLeft), 0.0f);
    f = Poll(input);
    // The tap was kept for one poll only, while the shoulder button, still down, stays held.
    EXPECT_FALSE(PadHeld(f, 1, PadButton::A));
    EXPECT_TRUE(PadHeld(f, 1, PadButton::LeftShoulder));

    // Unplugged with a button and the trigger held: nothing of it stays pressed.
    pad.Unplug();
    window.Pump();
    f = Poll(input);
    EXPECT_FALSE(Connected(f, 1));
    EXPECT_FALSE(PadHeld(f, 1, PadButton::LeftShoulder));
    EXPECT_EQ(PadAxisOf(f, 1, PadAxis::TriggerRight), 0.0f);
    // Zero is the answer for a pad that has no slot.
    EXPECT_EQ(input.PadNumber(pad.id), 0);
}

// The zone is a circle of radius 0.1 and the rest is stretched to the full range: (0.55 - 0.1) /
// 0.9 = 0.5. The corner (0.8, 0.8) is 1.13 long and is cut to length 1, keeping its direction,
// hence 0.7071 on each axis. A reading that is not a number counts as rest.
TEST(SdlInputBackendTest, StickDeadZoneIsRadialAndKeepsFullDeflection) {
    struct Case {
        Vector2 raw;
        Vector2 expected;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{0.07f, 0.07f}, {0, 0}},                    // 0.099 from the centre, diagonally: still resting
        {{0.1f, 0}, {0, 0}},                         // exactly on the edge
        {{0.55f, 0}, {0.5f, 0}},                     // halfway out of the zone reads half
        {{0, -1}, {0, -1}},                          // full deflection stays full
        {{0.8f, 0.8f}, {0.70710677f, 0.70710677f}},  // a square pad's corner is no more than full
        {{NAN, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vector2 v = StickWithDeadZone(c.raw);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.raw.x << ", " << c.raw.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.raw.x << ", " << c.raw.y;
    }
}

// A sensor at rest reports the push against gravity, so the result is negated and divided by g,
// and x and y are turned to match the screen. In landscape the screen's x is the sensor's y and
// its y is minus the sensor's x: (g, 0, 0) becomes (0, -1, 0). An unknown orientation is treated
// as portrait, and one broken component zeroes the whole vector.
TEST(SdlInputBackendTest, TheAccelerometerReadsGravityInTheScreensFrame) {
    const float g = SDL_STANDARD_GRAVITY;
    using O = ScreenOrientation;
    struct Case {
        const char* what;
        Vector3 reading;  // what the sensor reports, m/s²
        O orientation;
        Vector3 expected;  // g
    } cases[] = {
        {"flat on the table", {0, 0, g}, O::Portrait, {0, 0, -1}},
        {"upright", {0, g, 0}, O::Unknown, {0, -1, 0}},
        {"upright in landscape", {g, 0, 0}, O::Landscape, {0, -1, 0}},
        {"upright in flipped landscape", {-g, 0, 0}, O::LandscapeFlipped, {0, -1, 0}},
        {"landscape, tilted a quarter turn right", {0, g, 0}, O::Landscape, {1, 0, 0}},
        {"flipped landscape, tilted a quarter turn right", {0, -g, 0}, O::LandscapeFlipped, {1, 0, 0}},
        {"upside down", {0, -g, 0}, O::PortraitFlipped, {0, -1, 0}},
        {"a broken reading", {NAN, g, 0}, O::Portrait, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const float reading[3] = {c.reading.x, c.reading.y, c.reading.z};
        Vector3 v = AccelerationFromSensor(reading, c.orientation);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f) << c.what;
    }
    // Without an accelerometer nothing tilts; a tilt reported is the frame's until the next.
    SdlInputBackend input;
    EXPECT_EQ(Poll(input).acceleration, Vector3(0, 0, 0));
    input.AccelerationChanged({0.5f, -0.8f, -0.2f});
    EXPECT_EQ(Poll(input).acceleration, Vector3(0.5f, -0.8f, -0.2f));
    // Unlike mouse movement, the tilt is not cleared by a poll.
    EXPECT_EQ(Poll(input).acceleration, Vector3(0.5f, -0.8f, -0.2f));
}

}  // namespace
}  // namespace nl
