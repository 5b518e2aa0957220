#include "platform/input/sdl_input_backend.h"

#include <SDL.h>

#include <algorithm>

namespace nl {

namespace {

// Window points to drawable pixels from the bottom-left (the drawable is larger on high-DPI screens).
struct WindowScale {
    float sx = 1, sy = 1;
    float drawableHeight = 0;
    float drawableWidth = 0;
};

WindowScale ScaleOf(Uint32 windowId) {
    WindowScale s;
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!window) window = SDL_GL_GetCurrentWindow();
    if (!window) return s;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    if (ww > 0) s.sx = static_cast<float>(dw) / static_cast<float>(ww);
    if (wh > 0) s.sy = static_cast<float>(dh) / static_cast<float>(wh);
    s.drawableWidth = static_cast<float>(dw);
    s.drawableHeight = static_cast<float>(dh);
    return s;
}

Vector2 FromWindowPoint(Uint32 windowId, int x, int y) {
    const WindowScale s = ScaleOf(windowId);
    // The pixel's centre, counted from the bottom row.
    return {(static_cast<float>(x) + 0.5f) * s.sx, s.drawableHeight - (static_cast<float>(y) + 0.5f) * s.sy};
}

Vector2 FromTouchPoint(Uint32 windowId, float x, float y) {
    const WindowScale s = ScaleOf(windowId);
    return {x * s.drawableWidth, (1 - y) * s.drawableHeight};
}

int MouseButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return button >= 6 && button <= 7 ? button - 1 : -1;
    }
}

int Watch(void* user, SDL_Event* e) {
    auto* input = static_cast<SdlInputBackend*>(user);
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e->key.repeat) break;
            if (KeyCode k = KeyCodeFromSdl(e->key.keysym.sym); k != KeyCode::None)
                input->KeyChanged(k, e->type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            // Touches also arrive as mouse events; the touch events already carry them.
            if (e->motion.which == SDL_TOUCH_MOUSEID) break;
            input->MouseMoved(FromWindowPoint(e->motion.windowID, e->motion.x, e->motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e->button.which == SDL_TOUCH_MOUSEID) break;
            if (int b = MouseButtonIndex(e->button.button); b >= 0)
                input->MouseButtonChanged(b, e->type == SDL_MOUSEBUTTONDOWN,
                                          FromWindowPoint(e->button.windowID, e->button.x, e->button.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (e->wheel.which == SDL_TOUCH_MOUSEID) break;
            const float flip = e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input->Wheel({e->wheel.preciseX * flip, e->wheel.preciseY * flip});
            break;
        }
        case SDL_FINGERDOWN:
            input->FingerDown(e->tfinger.fingerId,
                              FromTouchPoint(e->tfinger.windowID, e->tfinger.x, e->tfinger.y));
            break;
        case SDL_FINGERMOTION:
            input->FingerMoved(e->tfinger.fingerId,
                               FromTouchPoint(e->tfinger.windowID, e->tfinger.x, e->tfinger.y));
            break;
        case SDL_FINGERUP:
            input->FingerUp(e->tfinger.fingerId,
                            FromTouchPoint(e->tfinger.windowID, e->tfinger.x, e->tfinger.y));
            break;
        case SDL_WINDOWEVENT:
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) input->ReleaseAll();
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

KeyCode KeyCodeFromSdl(int32_t sdlKey) {
    // Printable keys and the few control characters share their ASCII codes with the game's codes.
    if (sdlKey >= 0 && sdlKey < 128) {
        if (sdlKey >= 'A' && sdlKey <= 'Z') sdlKey += 'a' - 'A';
        const auto k = static_cast<KeyCode>(sdlKey);
        return KeyName(k).empty() ? KeyCode::None : k;
    }
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sdlKey - SDLK_F1));
    if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F15)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F13) + (sdlKey - SDLK_F13));
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sdlKey - SDLK_KP_1));
    switch (sdlKey) {
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS:
            return KeyCode::KeypadEquals;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDLK_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDLK_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RGUI:
            return KeyCode::RightCommand;
        case SDLK_LGUI:
            return KeyCode::LeftCommand;
        case SDLK_MODE:
            return KeyCode::AltGr;
        case SDLK_HELP:
            return KeyCode::Help;
        case SDLK_PRINTSCREEN:
            return KeyCode::Print;
        case SDLK_SYSREQ:
            return KeyCode::SysReq;
        case SDLK_PAUSE:
            return KeyCode::Pause;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return KeyCode::Menu;
        case SDLK_CLEAR:
            return KeyCode::Clear;
        default:
            return KeyCode::None;
    }
}

SdlInputBackend::SdlInputBackend() {
    SDL_AddEventWatch(Watch, this);
}

SdlInputBackend::~SdlInputBackend() {
    SDL_DelEventWatch(Watch, this);
}

void SdlInputBackend::KeyChanged(KeyCode key, bool down) {
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCodeCount) return;
    std::lock_guard lock(mutex_);
    held_[static_cast<size_t>(code)] = down;
    if (down) pressedSincePoll_[static_cast<size_t>(code)] = true;
}

void SdlInputBackend::MouseMoved(Vector2 position) {
    std::lock_guard lock(mutex_);
    mouse_ = position;
}

void SdlInputBackend::MouseButtonChanged(int button, bool down, Vector2 position) {
    if (button < 0 || button > 6) return;
    {
        std::lock_guard lock(mutex_);
        mouse_ = position;
    }
    KeyChanged(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down);
}

void SdlInputBackend::Wheel(Vector2 steps) {
    std::lock_guard lock(mutex_);
    scroll_ = scroll_ + steps;
}

void SdlInputBackend::FingerDown(int64_t finger, Vector2 position) {
    std::lock_guard lock(mutex_);
    // A finger the system forgot to lift is lifted now, so its id cannot come back twice.
    for (Finger& f : fingers_)
        if (f.systemId == finger) f.ended = true;
    // The lowest id not in use, as touch screens number their fingers.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.fingerId == id; }))
        ++id;
    Finger f;
    f.systemId = finger;
    f.fingerId = id;
    f.position = f.polledPosition = position;
    fingers_.push_back(f);
}

void SdlInputBackend::FingerMoved(int64_t finger, Vector2 position) {
    std::lock_guard lock(mutex_);
    for (Finger& f : fingers_)
        if (f.systemId == finger && !f.ended) {
            f.moved = f.moved || !(position == f.position);
            f.position = position;
        }
}

void SdlInputBackend::FingerUp(int64_t finger, Vector2 position) {
    std::lock_guard lock(mutex_);
    for (Finger& f : fingers_)
        if (f.systemId == finger && !f.ended) {
            f.moved = f.moved || !(position == f.position);
            f.position = position;
            f.ended = true;
        }
}

void SdlInputBackend::ReleaseAll() {
    std::lock_guard lock(mutex_);
    held_.reset();
    for (Finger& f : fingers_) f.ended = true;
}

void SdlInputBackend::Poll(int, InputFrame& out) {
    std::lock_guard lock(mutex_);
    out.keys = held_ | pressedSincePoll_;
    pressedSincePoll_.reset();
    out.mousePosition = mouse_;
    out.mouseDelta = mouse_ - polledMouse_;
    polledMouse_ = mouse_;
    out.mouseScroll = scroll_;
    scroll_ = Vector2();
    out.touches.clear();
    for (Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        t.deltaPosition = f.position - f.polledPosition;
        // A touch that began and ended between two frames begins in this one and ends in the next.
        t.phase = f.began   ? TouchPhase::Began
                  : f.ended ? TouchPhase::Ended
                  : f.moved ? TouchPhase::Moved
                            : TouchPhase::Stationary;
        out.touches.push_back(t);
        f.polledPosition = f.position;
        f.moved = false;
        if (f.began)
            f.began = false;
        else if (f.ended)
            f.endReported = true;
    }
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.endReported; }),
        fingers_.end());
}

}  // namespace nl
