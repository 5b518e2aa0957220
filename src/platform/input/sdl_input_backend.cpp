/*
 * Collects SDL input as events arrive and hands it to the game one frame at a time. Watch
 * translates events and calls the backend's methods, which update shared state under mutex_. Poll
 * copies that state out and clears what counts per frame: presses, scroll and movement. Pads take
 * a detour: plugging and unplugging only queue device ids, and Poll does the closing and opening
 * outside the lock. SDL's sensor and game controller subsystems must be running before
 * construction, or those devices are skipped.
 */
#include "platform/input/sdl_input_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace nl {

namespace {

// Sint16 reaches -32768, which divides to slightly below -1, hence the clamp.
float PadAxisValue(Sint16 value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Window points to drawable pixels from the bottom-left (the drawable is larger on high-DPI screens).
struct WindowScale {
    // With no window these defaults stay: mouse points keep their scale but are measured from
    // height 0, and touch points all become (0, 0).
    float sx = 1, sy = 1;
    float drawableHeight = 0;
    float drawableWidth = 0;
};

WindowScale ScaleOf(Uint32 windowId) {
    WindowScale s;
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    // Events without a window id, or whose window is gone, fall back to the window of the current
    // GL context.
    if (!window) window = SDL_GL_GetCurrentWindow();
    if (!window) return s;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // Without a usable drawable size, the window size stands in, which makes the scale 1.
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

// In an 800x600 window with a 1600x1200 drawable, point (0, 0) becomes (1, 1199) and the bottom
// row, y = 599, becomes y = 1.
Vector2 FromWindowPoint(Uint32 windowId, int x, int y) {
    const WindowScale s = ScaleOf(windowId);
    // The pixel's centre, counted from the bottom row.
    return {(static_cast<float>(x) + 0.5f) * s.sx, s.drawableHeight - (static_cast<float>(y) + 0.5f) * s.sy};
}

// SDL gives touches as fractions of the window from the top-left, so no window size is needed:
// (0.25, 0.25) on a 1600x1200 drawable is (400, 900).
Vector2 FromTouchPoint(Uint32 windowId, float x, float y) {
    const WindowScale s = ScaleOf(windowId);
    return {x * s.drawableWidth, (1 - y) * s.drawableHeight};
}

// SDL numbers the middle button 2 and the right one 3, while the game's order is left, right,
// middle, so the first buttons cannot simply be shifted down by one.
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
            // Further buttons 6 and 7 become 5 and 6; -1 makes Watch drop the event.
            return button >= 6 && button <= 7 ? button - 1 : -1;
    }
}

// SDL may call this on whichever thread adds the event, so it must reach the backend's changing
// state through methods that take the lock.
int Watch(void* user, SDL_Event* e) {
    auto* input = static_cast<SdlInputBackend*>(user);
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A repeat would count as a fresh press, and could turn a key back on after ReleaseAll
            // let it go.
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
            // With a flipped wheel SDL reports both axes negated; multiplying by -1 turns them
            // back.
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
            // Releases that happen while another window has the focus may not arrive here, and
            // would leave keys stuck down.
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) input->ReleaseAll();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is the device's index here and its id from now on.
            input->PadAdded(SDL_JoystickGetDeviceInstanceID(e->cdevice.which));
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            input->PadRemoved(e->cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // The layout's buttons are numbered as PadButton; the touch pad's click (20) has no place.
            if (e->cbutton.button < kPadButtonsPerPad)
                input->PadButtonChanged(e->cbutton.which, static_cast<PadButton>(e->cbutton.button),
                                        e->type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e->caxis.axis < kPadAxisCount)
                input->PadAxisChanged(e->caxis.which, static_cast<PadAxis>(e->caxis.axis),
                                      PadAxisValue(e->caxis.value));
            break;
        case SDL_SENSORUPDATE:
            // The cast below needs ScreenOrientation to number its values as
            // SDL_DisplayOrientation does. Display 0 is the one consulted.
            if (input->IsOurAccelerometer(e->sensor.which))
                input->AccelerationChanged(AccelerationFromSensor(
                    e->sensor.data, static_cast<ScreenOrientation>(SDL_GetDisplayOrientation(0))));
            break;
        default:
            break;
    }
    // SDL ignores what an event watch returns.
    return 1;
}

}  // namespace

// Works on the stick's length, not on each axis, so the direction is kept. With a dead zone of
// 0.2, (0.6, 0) gives (0.6 - 0.2) / 0.8 = 0.5, so output grows from 0 at the zone's edge without a
// jump. A corner reading of (1, 1) is cut to length 1.
Vector2 StickWithDeadZone(Vector2 raw, float deadZone) {
    const float m = raw.magnitude();
    // Written as !(m > deadZone) so that NaN also lands here; a centred stick returns too, before
    // the division by m.
    if (!(m > deadZone) || !std::isfinite(m)) return {};
    const float stretched = std::min((m - deadZone) / (1 - deadZone), 1.0f);
    return raw * (stretched / m);
}

Vector3 AccelerationFromSensor(const float reading[3], ScreenOrientation orientation) {
    // The sensor reports the push that holds the device up; the game wants the pull of gravity.
    const float x = -reading[0] / SDL_STANDARD_GRAVITY;
    const float y = -reading[1] / SDL_STANDARD_GRAVITY;
    const float z = -reading[2] / SDL_STANDARD_GRAVITY;
    // One bad component discards the whole reading and yields a zero vector.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return {};
    // Turns device axes into screen axes. In Landscape with the right edge up, gravity is x = -1,
    // y = 0 on the device and comes out as (0, -1): down the screen.
    switch (orientation) {
        case ScreenOrientation::Landscape:  // turned a quarter left: the device's right edge is up
            return {-y, x, z};
        case ScreenOrientation::LandscapeFlipped:
            return {y, -x, z};
        case ScreenOrientation::PortraitFlipped:
            return {-x, -y, z};
        default:
            return {x, y, z};
    }
}

KeyCode KeyCodeFromSdl(int32_t sdlKey) {
    // Printable keys and the few control characters share their ASCII codes with the game's codes.
    if (sdlKey >= 0 && sdlKey < 128) {
        // SDL names letter keys by their lower-case codes; upper-case ones are folded onto them.
        if (sdlKey >= 'A' && sdlKey <= 'Z') sdlKey += 'a' - 'A';
        const auto k = static_cast<KeyCode>(sdlKey);
        // An ASCII code for which the game has no key name counts as no key.
        return KeyName(k).empty() ? KeyCode::None : k;
    }
    // These ranges rely on both sides numbering the keys in one run: SDLK_F1 + 2 becomes F1 + 2,
    // which is F3. SDL keeps F13 onwards in a separate block, and puts keypad 0 after 9, so both
    // are handled apart.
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
        // Two SDL keys share one code, so letting go of either releases Menu.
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
    if (SDL_WasInit(SDL_INIT_SENSOR))
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                if (SDL_Sensor* sensor = SDL_SensorOpen(i))
                    accelerometers_.push_back(SDL_SensorGetInstanceID(sensor));
    // Pads already plugged in: the system announces them only to whoever listened when they came.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i)) PadAdded(SDL_JoystickGetDeviceInstanceID(i));
    // Added last: accelerometers_ is complete by then, and IsOurAccelerometer reads it without the
    // lock. A pad announced again after the loop above is ignored by PadAdded.
    SDL_AddEventWatch(Watch, this);
}

SdlInputBackend::~SdlInputBackend() {
    // Comes first, so that no new event is passed to an object being taken apart.
    SDL_DelEventWatch(Watch, this);
    // By id, not by handle: when the window has already stopped the subsystems, they are closed already.
    for (const Pad& p : pads_)
        if (p.device >= 0) ClosePad(p.device);
    // Pads unplugged since the last poll have left their slots but still await closing. Those in
    // padsToOpen_ were never opened and need nothing.
    for (int32_t device : padsToClose_) ClosePad(device);
    if (SDL_WasInit(SDL_INIT_SENSOR))
        for (int32_t id : accelerometers_)
            if (SDL_Sensor* sensor = SDL_SensorFromInstanceID(id)) SDL_SensorClose(sensor);
}

bool SdlInputBackend::IsOurAccelerometer(int32_t sensor) const {
    return std::find(accelerometers_.begin(), accelerometers_.end(), sensor) != accelerometers_.end();
}

// The caller must hold mutex_ while events can arrive, and for as long as it uses the pointer.
// Negative ids are refused because they mark free slots, which would otherwise match.
SdlInputBackend::Pad* SdlInputBackend::PadOf(int32_t device) {
    if (device < 0) return nullptr;
    for (Pad& p : pads_)
        if (p.device == device) return &p;
    return nullptr;
}

int SdlInputBackend::PadNumber(int32_t device) {
    std::lock_guard lock(mutex_);
    const Pad* p = PadOf(device);
    // The distance from the first slot, counted from 1: the third slot gives 3. A pad still
    // waiting to be opened gives 0.
    return p ? static_cast<int>(p - pads_.data()) + 1 : 0;
}

// Only queues the id; the pad gets a slot at the next Poll. An id already in a slot or in the
// queue is ignored, so repeated announcements do no harm.
void SdlInputBackend::PadAdded(int32_t device) {
    if (device < 0) return;
    std::lock_guard lock(mutex_);
    if (PadOf(device) || std::find(padsToOpen_.begin(), padsToOpen_.end(), device) != padsToOpen_.end())
        return;
    padsToOpen_.push_back(device);
}

void SdlInputBackend::PadRemoved(int32_t device) {
    std::lock_guard lock(mutex_);
    // A pad that leaves before Poll opened it just drops out of the queue, with no handle to
    // close.
    padsToOpen_.erase(std::remove(padsToOpen_.begin(), padsToOpen_.end(), device), padsToOpen_.end());
    if (Pad* p = PadOf(device)) {
        *p = Pad();  // everything it held is let go, and the slot is free for the next pad
        padsToClose_.push_back(device);
    }
}

void SdlInputBackend::PadButtonChanged(int32_t device, PadButton button, bool down) {
    const int b = static_cast<int>(button);
    if (b < 0 || b >= kPadButtonsPerPad) return;
    std::lock_guard lock(mutex_);
    Pad* p = PadOf(device);
    // A pad has no slot while it is being opened, so its events are dropped here; OpenPads reads
    // the current buttons and axes itself.
    if (!p) return;
    p->held[static_cast<size_t>(b)] = down;
    // Remembered apart from held, so that a press and release between two polls still shows as
    // down for one frame.
    if (down) p->pressedSincePoll[static_cast<size_t>(b)] = true;
}

void SdlInputBackend::PadAxisChanged(int32_t device, PadAxis axis, float value) {
    const int a = static_cast<int>(axis);
    // A value that is not finite leaves the axis as it was. std::clamp would let NaN through.
    if (a < 0 || a >= kPadAxisCount || !std::isfinite(value)) return;
    std::lock_guard lock(mutex_);
    // Kept raw, because the dead zone needs both axes of a stick and is applied in Poll.
    if (Pad* p = PadOf(device)) p->axes[static_cast<size_t>(a)] = std::clamp(value, -1.0f, 1.0f);
}

void SdlInputBackend::AccelerationChanged(Vector3 g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) return;
    std::lock_guard lock(mutex_);
    acceleration_ = g;
}

void SdlInputBackend::ClosePad(int32_t device) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;  // stopped, and every pad closed with it
    // The lookup gives null for a pad that is no longer open, so closing it again does nothing.
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(device)) SDL_GameControllerClose(pad);
}

void SdlInputBackend::OpenPads(const std::vector<int32_t>& devices) {
    // Outside the lock: opening a pad may send its first events, which land in the listener.
    for (int32_t device : devices) {
        int index = -1;
        // Opening takes a device index, and indexes shift as devices come and go, so the queued id
        // is looked up afresh.
        for (int i = 0; i < SDL_NumJoysticks() && index < 0; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == device && SDL_IsGameController(i)) index = i;
        if (index < 0) continue;  // unplugged again before it could be opened
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller) continue;
        Pad state;
        state.device = device;
        // Starts from the pad's present state: a button already held when the pad is plugged in
        // would send no new event.
        for (int b = 0; b < kPadButtonsPerPad; ++b)
            state.held[static_cast<size_t>(b)] =
                SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0;
        for (int a = 0; a < kPadAxisCount; ++a)
            state.axes[static_cast<size_t>(a)] =
                PadAxisValue(SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a)));
        std::lock_guard lock(mutex_);
        // The lowest free slot wins: with pads 1 and 3 in use, the newcomer becomes pad 2, and the
        // others keep their numbers.
        auto free = std::find_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.device < 0; });
        if (PadOf(device) || free == pads_.end()) {
            // Already in a slot, or a ninth pad: the game reads eight.
            SDL_GameControllerClose(controller);
            continue;
        }
        *free = state;
    }
}

// Mouse buttons come through here too, as key codes from Mouse0 on. Code 0 and codes outside the
// bitset are dropped.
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
        // The lock ends with this block because KeyChanged takes it again.
        std::lock_guard lock(mutex_);
        mouse_ = position;
    }
    KeyChanged(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down);
}

void SdlInputBackend::Wheel(Vector2 steps) {
    std::lock_guard lock(mutex_);
    // Adds up until Poll clears it, so several wheel events within one frame all count.
    scroll_ = scroll_ + steps;
}

void SdlInputBackend::FingerDown(int64_t finger, Vector2 position) {
    std::lock_guard lock(mutex_);
    // A finger the system forgot to lift is lifted now, so its id cannot come back twice.
    for (Finger& f : fingers_)
        if (f.systemId == finger) f.ended = true;
    // The lowest id not in use, as touch screens number their fingers.
    int id = 0;
    // Ended fingers hold their ids until the end is reported. With 0 and 2 in use the new finger
    // gets 1; a quick second tap gets 1 while the first, id 0, is still listed.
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
    // An ended entry may share its system id with a newer finger, so the ended one is skipped.
    for (Finger& f : fingers_)
        if (f.systemId == finger && !f.ended) {
            // Stays set until the poll: a finger that moves away and back reports Moved with a
            // delta of zero.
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

// Pads keep their slots, and axes read 0 until their next motion event. pressedSincePoll is left
// alone, so a press made just before the release still shows for one frame. Fingers report their
// end through the next polls.
void SdlInputBackend::ReleaseAll() {
    std::lock_guard lock(mutex_);
    held_.reset();
    for (Pad& p : pads_) {
        p.held.reset();
        p.axes.fill(0);
    }
    for (Finger& f : fingers_) f.ended = true;
}

void SdlInputBackend::Poll(int, InputFrame& out) {
    std::vector<int32_t> toOpen, toClose;
    {
        // The queues are taken under the lock but worked off outside it, since the SDL calls may
        // send events that need the same lock.
        std::lock_guard lock(mutex_);
        toOpen.swap(padsToOpen_);
        toClose.swap(padsToClose_);
    }
    // Slots were freed in PadRemoved already; closing before opening just finishes with the old
    // devices first.
    for (int32_t device : toClose) ClosePad(device);
    OpenPads(toOpen);

    // Held to the end, so the snapshot and the resets belong together and no event falls between
    // them.
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < pads_.size(); ++i) {
        Pad& p = pads_[i];
        // The entry of a free slot is not written, so it keeps whatever the caller left in out.
        if (p.device < 0) continue;
        PadState& pad = out.pads[i];
        pad.connected = true;
        pad.buttons = p.held | p.pressedSincePoll;
        p.pressedSincePoll.reset();
        const auto axis = [&p](PadAxis a) { return p.axes[static_cast<size_t>(a)]; };
        const Vector2 left = StickWithDeadZone({axis(PadAxis::LeftX), axis(PadAxis::LeftY)});
        const Vector2 right = StickWithDeadZone({axis(PadAxis::RightX), axis(PadAxis::RightY)});
        pad.axes[static_cast<size_t>(PadAxis::LeftX)] = left.x;
        pad.axes[static_cast<size_t>(PadAxis::LeftY)] = left.y;
        pad.axes[static_cast<size_t>(PadAxis::RightX)] = right.x;
        pad.axes[static_cast<size_t>(PadAxis::RightY)] = right.y;
        // Triggers rest at 0 and have no negative half, so they skip the dead zone and are cut to
        // 0..1.
        pad.axes[static_cast<size_t>(PadAxis::TriggerLeft)] =
            std::clamp(axis(PadAxis::TriggerLeft), 0.0f, 1.0f);
        pad.axes[static_cast<size_t>(PadAxis::TriggerRight)] =
            std::clamp(axis(PadAxis::TriggerRight), 0.0f, 1.0f);
    }
    out.acceleration = acceleration_;
    // Held keys stay on from poll to poll; the second set adds those pressed since the last one,
    // even if already released.
    out.keys = held_ | pressedSincePoll_;
    pressedSincePoll_.reset();
    out.mousePosition = mouse_;
    // Measured between polls, whatever the number of motion events: from (100, 50) to (110, 45)
    // gives (10, -5).
    out.mouseDelta = mouse_ - polledMouse_;
    polledMouse_ = mouse_;
    out.mouseScroll = scroll_;
    scroll_ = Vector2();
    out.touches.clear();
    for (Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        // For a new finger polledPosition is where it came down, so even the Began touch can carry
        // a delta.
        t.deltaPosition = f.position - f.polledPosition;
        // A touch that began and ended between two frames begins in this one and ends in the next.
        t.phase = f.began   ? TouchPhase::Began
                  : f.ended ? TouchPhase::Ended
                  : f.moved ? TouchPhase::Moved
                            : TouchPhase::Stationary;
        out.touches.push_back(t);
        f.polledPosition = f.position;
        f.moved = false;
        // A finger's end is marked as reported only in a poll after its Began. Down and up between
        // polls 5 and 6 gives Began at 6, Ended at 7, and then the entry is removed.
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
