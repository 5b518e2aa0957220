// What an input device layer reports once per frame. The input service polls one backend at the start of
// every frame; the windowed game's backend reads the real keyboard, mouse, pads, touch screen and
// sensors, and ScriptedInput plays a script for tests and headless runs.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_code.h"

namespace nl {

// Buttons of the standard game-controller layout; the number is the button's index (its joystick key
// code is JoystickButton(pad, index)).
enum class PadButton : int32_t {
    A = 0,
    B = 1,
    X = 2,
    Y = 3,
    Back = 4,
    Guide = 5,
    Start = 6,
    LeftStick = 7,
    RightStick = 8,
    LeftShoulder = 9,
    RightShoulder = 10,
    DPadUp = 11,
    DPadDown = 12,
    DPadLeft = 13,
    DPadRight = 14,
    Misc1 = 15,
    Paddle1 = 16,
    Paddle2 = 17,
    Paddle3 = 18,
    Paddle4 = 19,
};

// Axes of the standard layout: sticks read -1..1 with x to the right and y downwards, as pads report
// them; triggers read 0 (released) to 1.
enum class PadAxis : int32_t {
    LeftX = 0,
    LeftY = 1,
    RightX = 2,
    RightY = 3,
    TriggerLeft = 4,
    TriggerRight = 5
};
inline constexpr int kPadAxisCount = 6;

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;       ///< pixels from the bottom-left of the screen
    Vector2 deltaPosition;  ///< pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

struct PadState {
    bool connected = false;
    std::bitset<kPadButtonsPerPad> buttons;   // held, by PadButton index
    std::array<float, kPadAxisCount> axes{};  // by PadAxis
};

// One poll. A press and release that both happen between two polls is reported as held for that poll,
// so no press is lost.
struct InputFrame {
    std::bitset<kKeyCodeCount> keys;  // keyboard keys and mouse buttons held (the pad codes come from `pads`)
    std::array<PadState, kMaxPads> pads;  // pads 1..8 at index 0..7
    Vector2 mousePosition;                ///< pixels from the bottom-left of the screen
    Vector2 mouseDelta;                   ///< pixels moved since the last poll
    Vector2 mouseScroll;                  ///< wheel steps since the last poll
    Vector3 acceleration;  ///< g, in the device's frame (x right, y up the screen, z out of it)
    std::vector<Touch> touches;
};

class InputBackend {
  public:
    virtual ~InputBackend() = default;
    // Fills `out` (cleared by the caller) with the state at frame `frame` (the engine's frame count).
    virtual void Poll(int frame, InputFrame& out) = 0;
};

}  // namespace nl
