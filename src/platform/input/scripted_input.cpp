/*
 * Turns scheduled input changes into per-frame snapshots. The scheduling calls queue closures
 * through At, and nothing happens to the input state until Poll. Poll sorts the queue by frame and
 * order, runs what is due against state_, and copies the result out. state_ lives on between
 * polls, so keys, axes and fingers hold their values until another change. Pad and finger numbers
 * are therefore checked, and warned about, at the poll rather than at the call.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>

#include "platform/core/log.h"

namespace nl {

void ScriptedInput::At(int frame, std::function<void(State&)> apply) {
    pending_.push_back({frame, nextOrder_++, std::move(apply)});
}

// Connecting is a side effect of the lookup, so any pad change plugs the pad in. Callers must test
// for null, which is the answer for a number out of range.
PadState* ScriptedInput::Pad(State& s, int pad) {
    if (pad < 1 || pad > kMaxPads) {
        Log::Warning("scripted input: there is no pad " + std::to_string(pad) + " (pads are 1 to " +
                     std::to_string(kMaxPads) + ")");
        return nullptr;
    }
    PadState& p = s.pads[static_cast<size_t>(pad - 1)];
    p.connected = true;
    return &p;
}

ScriptedInput::Finger* ScriptedInput::FindFinger(State& s, int id) {
    for (Finger& f : s.fingers)
        if (f.id == id) return &f;
    return nullptr;
}

namespace {
// The pad and button of a pad key code; "any pad" codes mean pad 1.
bool SplitJoystickCode(KeyCode key, int& pad, int& button) {
    if (!IsJoystickButton(key)) return false;
    int code = static_cast<int>(key);
    if (code < static_cast<int>(KeyCode::Joystick1Button0)) {
        pad = 1;
        button = code - static_cast<int>(KeyCode::JoystickButton0);
    } else {
        // Pads lie one after another, kPadButtonsPerPad codes each: an offset of kPadButtonsPerPad
        // + 3 gives pad 2, button 3.
        int offset = code - static_cast<int>(KeyCode::Joystick1Button0);
        pad = offset / kPadButtonsPerPad + 1;
        button = offset % kPadButtonsPerPad;
    }
    return true;
}
}  // namespace

void ScriptedInput::PressKey(KeyCode key, int frame) {
    int pad = 0, button = 0;
    if (SplitJoystickCode(key, pad, button))
        return PressPadButton(static_cast<PadButton>(button), frame, pad);
    int code = static_cast<int>(key);
    // Code 0 and codes past the bitset are dropped here, since bitset::set throws on a position
    // out of range.
    if (code <= 0 || code >= kKeyCodeCount) return;
    At(frame, [code](State& s) { s.keys.set(static_cast<size_t>(code)); });
}

void ScriptedInput::ReleaseKey(KeyCode key, int frame) {
    int pad = 0, button = 0;
    if (SplitJoystickCode(key, pad, button))
        return ReleasePadButton(static_cast<PadButton>(button), frame, pad);
    int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCodeCount) return;
    At(frame, [code](State& s) { s.keys.reset(static_cast<size_t>(code)); });
}

void ScriptedInput::TapKey(KeyCode key, int frame) {
    // Needs a frame not yet polled. With frame 10 already polled, a tap for 10 has its press and
    // release both run at poll 11, and the key never shows as down.
    PressKey(key, frame);
    ReleaseKey(key, frame + 1);
}

void ScriptedInput::PressPadButton(PadButton button, int frame, int pad) {
    At(frame, [button, pad](State& s) {
        if (PadState* p = Pad(s, pad)) p->buttons.set(static_cast<size_t>(button));
    });
}

void ScriptedInput::ReleasePadButton(PadButton button, int frame, int pad) {
    At(frame, [button, pad](State& s) {
        if (PadState* p = Pad(s, pad)) p->buttons.reset(static_cast<size_t>(button));
    });
}

void ScriptedInput::SetPadAxis(PadAxis axis, float value, int frame, int pad) {
    At(frame, [axis, value, pad](State& s) {
        if (PadState* p = Pad(s, pad)) p->axes[static_cast<size_t>(axis)] = value;
    });
}

void ScriptedInput::SetPadConnected(bool connected, int frame, int pad) {
    At(frame, [connected, pad](State& s) {
        // Pad() has already set connected, which is all that connecting needs; disconnecting then
        // overwrites the whole slot.
        PadState* p = Pad(s, pad);
        if (p && !connected) *p = PadState{};  // a pad that goes away lets go of everything
    });
}

void ScriptedInput::SetMousePosition(Vector2 position, int frame) {
    // Leaves mouseDelta alone, so a jump made this way reports no movement, unlike MoveMouse.
    At(frame, [position](State& s) { s.mousePosition = position; });
}

void ScriptedInput::MoveMouse(Vector2 delta, int frame) {
    At(frame, [delta](State& s) {
        s.mouseDelta = s.mouseDelta + delta;
        s.mousePosition = s.mousePosition + delta;
    });
}

void ScriptedInput::ScrollMouse(Vector2 steps, int frame) {
    At(frame, [steps](State& s) { s.mouseScroll = s.mouseScroll + steps; });
}

void ScriptedInput::SetAcceleration(Vector3 g, int frame) {
    At(frame, [g](State& s) { s.acceleration = g; });
}

void ScriptedInput::TouchDown(int fingerId, Vector2 position, int frame) {
    At(frame, [fingerId, position](State& s) {
        // A finger stays listed until its end is reported. After TouchUp in frame 30, the same id
        // can normally come down again from frame 31, not in 30.
        if (FindFinger(s, fingerId)) {
            Log::Warning("scripted input: finger " + std::to_string(fingerId) + " is already down");
            return;
        }
        Finger f;
        f.id = fingerId;
        f.position = f.polledPosition = position;
        s.fingers.push_back(f);
    });
}

void ScriptedInput::TouchMove(int fingerId, Vector2 position, int frame) {
    At(frame, [fingerId, position](State& s) {
        if (Finger* f = FindFinger(s, fingerId); f && !f->ending) {
            f->position = position;
            f->moved = true;
        }
    });
}

void ScriptedInput::TouchUp(int fingerId, int frame) {
    At(frame, [fingerId](State& s) {
        if (Finger* f = FindFinger(s, fingerId)) f->ending = true;
    });
}

void ScriptedInput::Poll(int frame, InputFrame& out) {
    lastPolled_ = std::max(lastPolled_, frame);
    // Movement and scroll last for one poll, so they are cleared before the due changes add to
    // them.
    state_.mouseDelta = Vector2();
    state_.mouseScroll = Vector2();
    std::stable_sort(pending_.begin(), pending_.end(), [](const Change& a, const Change& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    size_t applied = 0;
    while (applied < pending_.size() && pending_[applied].frame <= frame) pending_[applied++].apply(state_);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));

    out.keys = state_.keys;
    out.pads = state_.pads;
    out.mousePosition = state_.mousePosition;
    out.mouseDelta = state_.mouseDelta;
    out.mouseScroll = state_.mouseScroll;
    out.acceleration = state_.acceleration;
    out.touches.clear();
    for (Finger& f : state_.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.deltaPosition = f.position - f.polledPosition;
        // Began outranks ending: a finger down and up in frame 5 reports Began at 5 and Ended at
        // 6, so neither phase is lost.
        if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.ending)
            t.phase = TouchPhase::Ended;
        else if (f.moved)
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        out.touches.push_back(t);
        f.polledPosition = f.position;
        f.moved = false;
        f.gone = t.phase == TouchPhase::Ended;  // reported; not there at the next poll
        f.began = false;
    }
    // Runs after the loop, so that a finger's Ended touch is in the output before its entry goes.
    state_.fingers.erase(
        std::remove_if(state_.fingers.begin(), state_.fingers.end(), [](const Finger& f) { return f.gone; }),
        state_.fingers.end());
}

}  // namespace nl
