// An input backend that plays a script: keys, mouse, pads, tilt and touches change at given frames.
// Tests and the headless runner use it; with an empty script nobody touches anything.
//
//   ScriptedInput& script = *Input::Scripted();
//   int f = script.nextFrame();
//   script.TapKey(KeyCode::Return, f + 2);            // down in frame f + 2, up in f + 3
//   script.SetPadAxis(PadAxis::TriggerRight, 1, f);   // pad 1's right trigger fully in from frame f
//   script.TouchDown(0, {200, 100}, f); script.TouchUp(0, f + 30);
//
// Frames are the engine's frame numbers (Time::frameCount during that frame). A change for a frame that
// was already polled takes effect at the next poll. Changes for the same frame apply in the order given.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/input_backend.h"

namespace nl {

class ScriptedInput final : public InputBackend {
  public:
    // Held from `frame` until released (pad button codes press that pad's button; JoystickButtonN pad 1's).
    void PressKey(KeyCode key, int frame);
    void ReleaseKey(KeyCode key, int frame);
    // Held during `frame` only: down in `frame`, up in the next.
    void TapKey(KeyCode key, int frame);

    // Pads are 1..8; touching a pad connects it.
    void PressPadButton(PadButton button, int frame, int pad = 1);
    void ReleasePadButton(PadButton button, int frame, int pad = 1);
    void SetPadAxis(PadAxis axis, float value, int frame, int pad = 1);
    void SetPadConnected(bool connected, int frame, int pad = 1);

    void SetMousePosition(Vector2 position, int frame);
    // Movement and wheel steps within `frame` only.
    void MoveMouse(Vector2 delta, int frame);
    void ScrollMouse(Vector2 steps, int frame);

    // The accelerometer, in g (a phone lying flat reads (0, 0, -1); tilted right a quarter turn, x = 1).
    void SetAcceleration(Vector3 g, int frame);

    // A finger on the screen: it begins in `frame`, is stationary or moved afterwards, and ends in the
    // frame of TouchUp (or the frame after it began, for a tap that ends in its first frame).
    void TouchDown(int fingerId, Vector2 position, int frame);
    void TouchMove(int fingerId, Vector2 position, int frame);
    void TouchUp(int fingerId, int frame);

    // The frame of the last poll (0 before any), and the first frame a change can still be scheduled for.
    int lastPolledFrame() const { return lastPolled_; }
    int nextFrame() const { return lastPolled_ + 1; }

    void Poll(int frame, InputFrame& out) override;

  private:
    struct Finger {
        int id = 0;
        Vector2 position;
        Vector2 polledPosition;  // where the last poll saw it
        bool began = true;       // not yet reported
        bool moved = false;
        bool ending = false;
        bool gone = false;
    };
    struct State {
        std::bitset<kKeyCodeCount> keys;
        std::array<PadState, kMaxPads> pads;
        Vector2 mousePosition, mouseDelta, mouseScroll;
        Vector3 acceleration;
        std::vector<Finger> fingers;
    };
    struct Change {
        int frame;
        uint64_t order;
        std::function<void(State&)> apply;
    };

    void At(int frame, std::function<void(State&)> apply);
    static PadState* Pad(State& s, int pad);
    static Finger* FindFinger(State& s, int id);

    State state_;
    std::vector<Change> pending_;
    uint64_t nextOrder_ = 0;
    int lastPolled_ = 0;
};

}  // namespace nl
