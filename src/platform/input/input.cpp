/*
 * Turns the state polled from an input backend into held keys, press and release edges, smoothed
 * axes and pointer events, and answers queries by key or by axis name. Sample does the work for a
 * frame: it records edges against the previous held set, replaces that set and the frame, moves
 * the key axes, and only then routes pointers. The queries read the state it leaves behind. Key
 * axis values sit in a vector parallel to the settings' axes, so code that changes the axis list
 * must keep both in step. The Input facade finds or creates the service belonging to an engine.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/selectable.h"

namespace nl {

namespace {

constexpr int kMousePointer = -1;  // the left mouse button's pointer id beside the touches' finger ids

// Refuses code 0, negative codes and codes from kKeyCodeCount up, so Index stays within the held
// set and the edge arrays.
bool ValidCode(KeyCode key) {
    int code = static_cast<int>(key);
    return code > 0 && code < kKeyCodeCount;
}

// Does no range check; a key that comes from a caller has to pass ValidCode first.
size_t Index(KeyCode key) {
    return static_cast<size_t>(key);
}

}  // namespace

// A backend exists from the start, so sampling works before SetBackend is called. A failed
// settings load does not stop construction.
InputService::InputService(Engine& engine) : engine_(engine), backend_(std::make_unique<ScriptedInput>()) {
    LoadSettings(engine.assetsFolder() / "input_settings.json");
}

// Null falls back to ScriptedInput, which lets Sample use backend_ unchecked. The held set is
// kept, so keys the new backend does not report as held get a release edge at the next sample.
void InputService::SetBackend(std::unique_ptr<InputBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<ScriptedInput>();
}

bool InputService::LoadSettings(const std::filesystem::path& file) {
    InputSettings loaded;
    std::string error;
    if (!InputSettings::Load(file, loaded, error)) {
        Log::Error("input settings: " + error + "; the game runs without named axes and buttons");
        // Both copies are emptied, so RestoreLoadedSettings cannot bring back axes from an earlier
        // file.
        settings_ = InputSettings();
        loaded_ = InputSettings();
        keyAxisValues_.clear();
        settingsLabel_ = file.string();
        // Silences Lookup's error for each missing name, since the load failure has already been
        // logged.
        settingsBroken_ = true;
        reported_.clear();
        return false;
    }
    SetSettings(std::move(loaded), file.string());
    return true;
}

void InputService::SetSettings(InputSettings settings, std::string label) {
    settings_ = std::move(settings);
    // Keeps an untouched copy for RestoreLoadedSettings; SetAxisKeys and ButtonFor change only
    // settings_.
    loaded_ = settings_;
    keyAxisValues_.assign(settings_.axes().size(), 0.0f);
    settingsLabel_ = std::move(label);
    settingsBroken_ = false;
    reported_.clear();
}

// Rebinds the first Keys entry under this name and leaves its mouse, pad and further Keys entries
// alone. Returns false if the name is unknown or has no Keys entry.
bool InputService::SetAxisKeys(std::string_view name, const AxisKeys& keys) {
    const std::vector<size_t>* entries = settings_.Find(name);
    if (!entries) return false;
    for (size_t i : *entries)
        if (settings_.axes()[i].type == InputAxisSettings::Type::Keys) {
            settings_.SetKeys(i, keys);
            return true;
        }
    return false;
}

// Undoes rebinding and also drops entries added by ButtonFor. Every key axis restarts from 0.
void InputService::RestoreLoadedSettings() {
    settings_ = loaded_;
    keyAxisValues_.assign(settings_.axes().size(), 0.0f);
}

// Returns the name of a button that answers to this key alone, adding one called newName only if
// none exists. Inverted axes and those with a negative or alternative key are passed over, as they
// would react to more than a plain press.
std::string InputService::ButtonFor(KeyCode key, std::string_view newName) {
    for (const InputAxisSettings& a : settings_.axes())
        if (a.type == InputAxisSettings::Type::Keys && a.positive == key && !a.invert &&
            a.negative == KeyCode::None && a.altNegative == KeyCode::None && a.altPositive == KeyCode::None)
            return a.name;
    InputAxisSettings button;
    button.name = std::string(newName);
    button.positive = key;
    // A button is held or not: no ramp.
    button.gravity = 1000;
    // At a frame time of 0.016 s this allows a step of 16, far beyond the 0 to 1 range, so the
    // value arrives within one frame.
    button.sensitivity = 1000;
    settings_.Add(button);
    // Keeps the values parallel to the axes; UpdateKeyAxes and AxisValue index both with the same
    // number.
    keyAxisValues_.push_back(0);
    return button.name;
}

// ---- the frame -----------------------------------------------------------------------------------------

void InputService::BeginFrame() {
    Sample();
}

void InputService::Sample() {
    const TimeState& time = engine_.time();
    sampledFrame_ = time.frameCount;

    InputFrame next;
    backend_->Poll(sampledFrame_, next);
    std::bitset<kKeyCodeCount> held = next.keys;
    for (int code = static_cast<int>(KeyCode::JoystickButton0); code < kKeyCodeCount; ++code)
        held.reset(static_cast<size_t>(code));  // pad buttons come from the pads only
    // Disconnected pads add nothing, so unplugging one with a button held produces a release edge.
    for (int pad = 1; pad <= kMaxPads; ++pad) {
        const PadState& p = next.pads[static_cast<size_t>(pad - 1)];
        if (!p.connected) continue;
        for (int b = 0; b < kPadButtonsPerPad; ++b)
            if (p.buttons.test(static_cast<size_t>(b))) {
                held.set(Index(JoystickButton(pad, b)));
                // Number 0 stands for any pad: its button b is held while at least one connected
                // pad holds b.
                held.set(Index(JoystickButton(0, b)));
            }
    }
    // An edge stores both clocks because WentNow compares the frame number in ordinary updates and
    // the fixed time inside physics steps.
    const Edge now{sampledFrame_, time.fixedTime};
    for (size_t code = 1; code < static_cast<size_t>(kKeyCodeCount); ++code) {
        if (held.test(code) == held_.test(code)) continue;
        if (held.test(code)) {
            down_[code] = now;
            anyDown_ = now;
        } else {
            up_[code] = now;
        }
    }
    // Replaced only after the loop, which needs the previous set to detect changes. UpdateKeyAxes
    // then reads the new one through GetKey.
    held_ = held;
    frame_ = std::move(next);
    // Smoothing runs on real time, so a paused game still lets go of its keys.
    UpdateKeyAxes(time.unscaledDeltaTime);
    // Runs last, so control handlers that query input see this frame's complete state.
    if (routePointers) RoutePointers();
}

// Says whether a change counts as happening now. With a fixed clock of 2.00 at the change and
// steps of 0.02, the step reading 2.02 answers true and the one reading 2.04 false. If the frame
// of the change runs no physics step, a later frame's first step still reads 2.02, so physics code
// does not miss the press. A negative frame means no change was recorded.
bool InputService::WentNow(const Edge& edge) const {
    if (edge.frame < 0) return false;
    const TimeState& time = engine_.time();
    // The first physics step after the frame of the change is the only one whose clock reads one step past
    // the clock at that frame's start (no step ran in between, or the clock would have moved on).
    if (time.inFixedStep) return time.fixedTime == edge.fixedBase + time.fixedDeltaTime;
    return edge.frame == sampledFrame_;
}

bool InputService::GetKey(KeyCode key) const {
    return ValidCode(key) && held_.test(Index(key));
}
bool InputService::GetKeyDown(KeyCode key) const {
    return ValidCode(key) && WentNow(down_[Index(key)]);
}
bool InputService::GetKeyUp(KeyCode key) const {
    return ValidCode(key) && WentNow(up_[Index(key)]);
}

// Pads are numbered from 1. Any other number gives a default PadState, static so that the returned
// reference stays valid.
const PadState& InputService::pad(int number) const {
    static const PadState none;
    if (number < 1 || number > kMaxPads) return none;
    return frame_.pads[static_cast<size_t>(number - 1)];
}

// ---- axes and buttons ----------------------------------------------------------------------------------

float InputService::KeysTarget(const InputAxisSettings& a) const {
    bool positive = GetKey(a.positive) || GetKey(a.altPositive);
    bool negative = GetKey(a.negative) || GetKey(a.altNegative);
    // Opposite keys held together cancel: 1 - 1 = 0, and the axis then falls back as if released.
    float target = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
    return a.invert ? -target : target;
}

void InputService::UpdateKeyAxes(float dt) {
    const auto& axes = settings_.axes();
    for (size_t i = 0; i < axes.size(); ++i) {
        const InputAxisSettings& a = axes[i];
        if (a.type != InputAxisSettings::Type::Keys) continue;
        float& value = keyAxisValues_[i];
        float target = KeysTarget(a);
        if (target != 0) {
            // With snap, a reversal starts from the centre: a value of 0.8 and a target of -1
            // multiply to -0.8, so the value drops to 0 before moving.
            if (a.snap && value * target < 0) value = 0;
            // Sensitivity is the speed in units per second: 3 at a dt of 0.02 moves the value by
            // 0.06. Gravity plays the same part on the way back to 0.
            value = Mathf::MoveTowards(value, target, a.sensitivity * dt);
        } else {
            value = Mathf::MoveTowards(value, 0.0f, a.gravity * dt);
        }
    }
}

// Joystick 0 reads all connected pads and keeps the strongest deflection, sign included; on a tie
// the lower pad number wins. Non-finite readings are skipped.
float InputService::PadValue(const InputAxisSettings& a) const {
    float raw = 0;
    for (int pad = 1; pad <= kMaxPads; ++pad) {
        if (a.joystick != 0 && a.joystick != pad) continue;
        const PadState& p = frame_.pads[static_cast<size_t>(pad - 1)];
        if (!p.connected) continue;
        float v = p.axes[static_cast<size_t>(a.padAxis)];
        if (std::isfinite(v) && std::fabs(v) > std::fabs(raw)) raw = v;
    }
    float magnitude = std::min(std::fabs(raw), 1.0f);
    // For a dead zone of 0.2, a raw -0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, then -0.5 times the
    // sensitivity.
    if (magnitude < a.dead || magnitude == 0) return 0;
    // The range outside the dead zone is stretched back to 0..1, so a stick still reaches full lock.
    float value = std::copysign((magnitude - a.dead) / (1 - a.dead), raw) * a.sensitivity;
    return a.invert ? -value : value;
}

float InputService::MouseValue(const InputAxisSettings& a) const {
    // Any mouse axis other than X and Y reads the vertical scroll.
    float d = a.mouseAxis == MouseAxis::X   ? frame_.mouseDelta.x
              : a.mouseAxis == MouseAxis::Y ? frame_.mouseDelta.y
                                            : frame_.mouseScroll.y;
    if (!std::isfinite(d)) return 0;
    float value = d * a.sensitivity;
    // The dead zone applies after sensitivity, and the remainder is neither stretched nor capped
    // at 1, unlike a pad's.
    if (std::fabs(value) < a.dead) return 0;
    return a.invert ? -value : value;
}

// raw matters only for Keys entries, where it skips the ramp and the dead zone; mouse and pad
// values are the same either way.
float InputService::AxisValue(size_t index, bool raw) const {
    const InputAxisSettings& a = settings_.axes()[index];
    switch (a.type) {
        case InputAxisSettings::Type::Keys: {
            if (raw) return KeysTarget(a);
            float v = keyAxisValues_[index];
            // Only the reported value is cut to 0; the stored one goes on ramping.
            return std::fabs(v) < a.dead ? 0.0f : v;
        }
        case InputAxisSettings::Type::Mouse:
            return MouseValue(a);
        case InputAxisSettings::Type::Pad:
            return PadValue(a);
    }
    return 0;
}

const std::vector<size_t>* InputService::Lookup(std::string_view name) {
    const std::vector<size_t>* entries = settings_.Find(name);
    // insert reports true only for a new name, so a query repeated every frame logs once until the
    // settings are loaded or set again.
    if (!entries && !settingsBroken_ && reported_.insert(std::string(name)).second)
        Log::Error("input: no axis or button named \"" + std::string(name) + "\" in " + settingsLabel_);
    return entries;
}

// Entries sharing a name compete and the largest magnitude wins, sign kept: keys at -0.7 and a pad
// at 0.4 give -0.7. An unknown name gives 0.
float InputService::GetAxis(std::string_view name) {
    const std::vector<size_t>* entries = Lookup(name);
    if (!entries) return 0;
    float best = 0;
    for (size_t i : *entries) {
        float v = AxisValue(i, false);
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}

float InputService::GetAxisRaw(std::string_view name) {
    const std::vector<size_t>* entries = Lookup(name);
    if (!entries) return 0;
    float best = 0;
    for (size_t i : *entries) {
        float v = AxisValue(i, true);
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}

// Only the positive keys of Keys entries act as buttons; negative keys, mouse axes and pad axes
// are ignored.
bool InputService::GetButton(std::string_view name) {
    const std::vector<size_t>* entries = Lookup(name);
    if (!entries) return false;
    for (size_t i : *entries) {
        const InputAxisSettings& a = settings_.axes()[i];
        if (a.type == InputAxisSettings::Type::Keys && (GetKey(a.positive) || GetKey(a.altPositive)))
            return true;
    }
    return false;
}

// Edges are judged per key, so pressing the alternative key while the main one is held counts as a
// new press.
bool InputService::GetButtonDown(std::string_view name) {
    const std::vector<size_t>* entries = Lookup(name);
    if (!entries) return false;
    for (size_t i : *entries) {
        const InputAxisSettings& a = settings_.axes()[i];
        if (a.type == InputAxisSettings::Type::Keys && (GetKeyDown(a.positive) || GetKeyDown(a.altPositive)))
            return true;
    }
    return false;
}

bool InputService::GetButtonUp(std::string_view name) {
    const std::vector<size_t>* entries = Lookup(name);
    if (!entries) return false;
    for (size_t i : *entries) {
        const InputAxisSettings& a = settings_.axes()[i];
        if (a.type == InputAxisSettings::Type::Keys && (GetKeyUp(a.positive) || GetKeyUp(a.altPositive)))
            return true;
    }
    return false;
}

// ---- the interface -------------------------------------------------------------------------------------

void InputService::PointerPressed(int pointerId, Vector2 position) {
    GameObject* target = PointerEvents::Raycast(position);
    // Recorded even when nothing was hit, and before Down runs the control's handlers.
    pressed_.push_back({pointerId, target});
    if (target) PointerEvents::Down(target);
}

// Ends the press begun by this pointer and ignores an id with no recorded press. A cancelled touch
// passes click = false, so its target gets Up but no click.
void InputService::PointerReleased(int pointerId, Vector2 position, bool click) {
    auto it = std::find_if(pressed_.begin(), pressed_.end(),
                           [&](const Pressed& p) { return p.pointerId == pointerId; });
    if (it == pressed_.end()) return;
    GameObject* target = it->target.get();
    // Erased before any handler runs, as the iterator could not be relied on if a handler changed
    // pressed_.
    pressed_.erase(it);
    if (!target) return;
    // Sent wherever the pointer is released. Its handlers may destroy the target, hence the
    // destroyed() test before the click.
    PointerEvents::Up(target);
    // A click is a release over the control the press began on.
    if (!click || target->destroyed() || PointerEvents::Raycast(position) != target) return;
    for (Selectable* s : target->GetComponents<Selectable>())
        if (s->IsInteractable()) s->HandlePointerClick();
}

void InputService::RoutePointers() {
    // Copies: a control's handler may change the scene, never this frame's touches.
    const std::vector<Touch> touches = frame_.touches;
    for (const Touch& t : touches) {
        if (t.phase == TouchPhase::Began)
            PointerPressed(t.fingerId, t.position);
        else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
            PointerReleased(t.fingerId, t.position, t.phase == TouchPhase::Ended);
    }
    // Copied for the same reason as the touches: the press handlers run before the release uses
    // it.
    const Vector2 mouse = frame_.mousePosition;
    if (GetKeyDown(KeyCode::Mouse0)) PointerPressed(kMousePointer, mouse);
    if (GetKeyUp(KeyCode::Mouse0)) PointerReleased(kMousePointer, mouse, true);
}

// ---- the facade ----------------------------------------------------------------------------------------

Touch Input::GetTouch(int index) {
    const auto& touches = Current().touches();
    // An index out of range gives a default Touch instead of failing.
    if (index < 0 || index >= static_cast<int>(touches.size())) return Touch{};
    return touches[static_cast<size_t>(index)];
}

// Returns the engine's one InputService, creating it on first use and handing ownership to the
// engine.
InputService& Input::Of(Engine& engine) {
    if (auto* service = engine.FindOwnedService<InputService>()) return *service;
    InputService& service = engine.SetOwnedService<InputService>(std::make_unique<InputService>(engine));
    engine.AddService(&service);
    // Made in the middle of a frame: take this frame's state now rather than a frame late.
    if (engine.inFrame()) service.BeginFrame();
    return service;
}

InputService& Input::Current() {
    return Of(Engine::Current());
}

}  // namespace nl
