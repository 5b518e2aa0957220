/*
 * Keeps one key and, for some actions, one pad button per driving action, stores them by name and
 * pushes them into the input settings and the input manager. Load starts from the defaults and
 * replays the stored values through the same swaps that BindKey and BindPadButton use, which keeps
 * a key from serving two actions. A change runs in a fixed order: swap, save both sides,
 * Store::Save, Apply. ApplyTo does the pushing; ApplyStored runs it for a new manager only when
 * something is stored.
 */
#include "control/input_bindings.h"

#include "control/input_manager.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/storage/key_value_store.h"

namespace nl {

namespace {

using Action = InputBindings::Action;

// The name is part of the store key, so renaming it orphans bindings already stored. An empty pad
// marks an action that has no pad button.
struct ActionInfo {
    Action action;
    const char* name;
    KeyCode key;
    std::optional<PadButton> pad;
};

// The defaults are the shipped input settings' primary keys and the input manager's own defaults.
constexpr ActionInfo kActionInfo[InputBindings::kActionCount] = {
    {Action::Throttle, "Throttle", KeyCode::UpArrow, std::nullopt},
    {Action::Brake, "Brake", KeyCode::DownArrow, std::nullopt},
    {Action::SteerLeft, "SteerLeft", KeyCode::LeftArrow, std::nullopt},
    {Action::SteerRight, "SteerRight", KeyCode::RightArrow, std::nullopt},
    {Action::Handbrake, "Handbrake", KeyCode::Space, PadButton::B},
    {Action::Nitro, "Nitro", KeyCode::LeftShift, PadButton::A},
    {Action::Respawn, "Respawn", KeyCode::Return, PadButton::Y},
    {Action::Pause, "Pause", KeyCode::Escape, PadButton::Start},
    {Action::SwitchCamera, "SwitchCamera", KeyCode::V, PadButton::Back},
    {Action::LookLeft, "LookLeft", KeyCode::Q, PadButton::LeftShoulder},
    {Action::LookRight, "LookRight", KeyCode::E, PadButton::RightShoulder},
    {Action::LookBack, "LookBack", KeyCode::C, PadButton::RightStick},
};

// Indexed by the button's numeric value, so the order must follow the PadButton enumeration. These
// names are also what the store holds.
constexpr const char* kPadButtonNames[kPadButtonsPerPad] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Guide",
    "Start",
    "LeftStick",
    "RightStick",
    "LeftShoulder",
    "RightShoulder",
    "DPadUp",
    "DPadDown",
    "DPadLeft",
    "DPadRight",
    "Misc1",
    "Paddle1",
    "Paddle2",
    "Paddle3",
    "Paddle4",
};

// The enum's value is the row number, so the table's rows must stand in the enum's order: Nitro is
// 5 and finds the sixth row.
const ActionInfo& InfoOf(Action action) {
    return kActionInfo[static_cast<size_t>(action)];
}

}  // namespace

// Built from the table on the first call and shared afterwards. Load, the swaps and the reset all
// walk the actions in this order.
const std::array<Action, InputBindings::kActionCount>& InputBindings::Actions() {
    static const std::array<Action, kActionCount> all = [] {
        std::array<Action, kActionCount> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = kActionInfo[i].action;
        return a;
    }();
    return all;
}

std::string_view InputBindings::Name(Action action) {
    return InfoOf(action).name;
}
bool InputBindings::HasPadButton(Action action) {
    return InfoOf(action).pad.has_value();
}
KeyCode InputBindings::DefaultKey(Action action) {
    return InfoOf(action).key;
}
std::optional<PadButton> InputBindings::DefaultPadButton(Action action) {
    return InfoOf(action).pad;
}
std::string InputBindings::KeyStoreKey(Action action) {
    return "Binding.Key." + std::string(Name(action));
}
std::string InputBindings::PadStoreKey(Action action) {
    return "Binding.Pad." + std::string(Name(action));
}

// A value outside the table gives an empty name, which BindPadButton takes as a reason to refuse
// the button.
std::string_view InputBindings::PadButtonName(PadButton button) {
    const int b = static_cast<int>(button);
    return b >= 0 && b < kPadButtonsPerPad ? kPadButtonNames[b] : "";
}

// The match is exact and case-sensitive: "Start" is found, "start" is not.
std::optional<PadButton> InputBindings::PadButtonFromName(std::string_view name) {
    for (int b = 0; b < kPadButtonsPerPad; ++b)
        if (name == kPadButtonNames[b]) return static_cast<PadButton>(b);
    return std::nullopt;
}

// Zero, negative codes and everything from Mouse0 up are refused. So is a code in between without
// a name, because bindings are stored by name and such a key could not be read back.
bool InputBindings::IsBindableKey(KeyCode key) {
    const int code = static_cast<int>(key);
    return code > 0 && code < static_cast<int>(KeyCode::Mouse0) && !KeyName(key).empty();
}

// Actions without a pad button keep a zero entry in pads_, which would read as button "A", so code
// using pads_ has to ask HasPadButton first.
InputBindings InputBindings::Defaults() {
    InputBindings b;
    for (const ActionInfo& info : kActionInfo) {
        b.keys_[Index(info.action)] = info.key;
        if (info.pad) b.pads_[Index(info.action)] = *info.pad;
    }
    return b;
}

// With only Throttle stored, as "DownArrow", the swap also moves Brake to UpArrow. A refused value
// leaves its action on whatever it holds at that moment, which an earlier swap may already have
// changed from the default.
InputBindings InputBindings::Load() {
    InputBindings b = Defaults();
    // In the actions' order, by the same swaps that wrote them: what BindKey stored reads back as it was,
    // and even a store edited by hand can never give one key to two actions.
    for (Action action : Actions()) {
        const std::string keyKey = KeyStoreKey(action);
        if (Store::HasKey(keyKey)) {
            const std::string value = Store::GetString(keyKey);
            const std::optional<KeyCode> key = KeyFromName(value);
            if (key && IsBindableKey(*key))
                b.SwapKey(action, *key);
            else
                Log::Warning("input bindings: the stored " + keyKey + " \"" + value + "\" names no key; " +
                             std::string(Name(action)) + " stays on " + std::string(KeyName(b.key(action))));
        }
        const std::string padKey = PadStoreKey(action);
        if (HasPadButton(action) && Store::HasKey(padKey)) {
            const std::string value = Store::GetString(padKey);
            if (const std::optional<PadButton> button = PadButtonFromName(value))
                b.SwapPadButton(action, *button);
            else
                Log::Warning("input bindings: the stored " + padKey + " \"" + value +
                             "\" names no pad button; " + std::string(Name(action)) + " stays on " +
                             std::string(PadButtonName(b.pads_[Index(action)])));
        }
    }
    return b;
}

std::optional<PadButton> InputBindings::padButton(Action action) const {
    if (!HasPadButton(action)) return std::nullopt;
    return pads_[Index(action)];
}

// When Throttle on UpArrow takes Space, Handbrake, which held Space, gets UpArrow and is returned
// so that the caller can save it too. Taking the key the action already has displaces nobody and
// returns nothing.
std::optional<Action> InputBindings::SwapKey(Action action, KeyCode key) {
    const KeyCode old = keys_[Index(action)];
    std::optional<Action> other;
    for (Action a : Actions())
        if (a != action && keys_[Index(a)] == key) {
            keys_[Index(a)] = old;
            other = a;
        }
    keys_[Index(action)] = key;
    return other;
}

// HasPadButton is asked in the loop because throttle, brake and steering carry unused zero
// entries; without it they would be taken for holders of "A" and be rewritten.
std::optional<Action> InputBindings::SwapPadButton(Action action, PadButton button) {
    const PadButton old = pads_[Index(action)];
    std::optional<Action> other;
    for (Action a : Actions())
        if (a != action && HasPadButton(a) && pads_[Index(a)] == button) {
            pads_[Index(a)] = old;
            other = a;
        }
    pads_[Index(action)] = button;
    return other;
}

// Writes the key and the pad button together, so a change of the key alone also stores the
// action's current pad button. Store::Save is left to the caller, which calls it once after both
// sides of a swap are written.
void InputBindings::Save(Action action) const {
    Store::SetString(KeyStoreKey(action), KeyName(keys_[Index(action)]));
    if (HasPadButton(action)) Store::SetString(PadStoreKey(action), PadButtonName(pads_[Index(action)]));
}

bool InputBindings::BindKey(Action action, KeyCode key) {
    if (!IsBindableKey(key)) return false;
    const std::optional<Action> other = SwapKey(action, key);
    Save(action);
    // The displaced action must be written as well, since its own stored entry may still name the
    // key it just lost.
    if (other) Save(*other);
    Store::Save();
    Apply();
    return true;
}

// The same order of steps as BindKey. A button without a name is refused because there would be
// nothing to store for it.
bool InputBindings::BindPadButton(Action action, PadButton button) {
    if (!HasPadButton(action) || PadButtonName(button).empty()) return false;
    const std::optional<Action> other = SwapPadButton(action, button);
    Save(action);
    if (other) Save(*other);
    Store::Save();
    Apply();
    return true;
}

void InputBindings::ResetToDefaults() {
    *this = Defaults();
    for (Action action : Actions()) {
        // Deleting the entries, rather than storing the defaults, lets ApplyStored find nothing
        // for the next manager and leave that scene's own keys alone.
        Store::DeleteKey(KeyStoreKey(action));
        Store::DeleteKey(PadStoreKey(action));
    }
    Store::Save();
    Apply();
}

void InputBindings::Apply() const {
    ApplyTo(InputManager::instance, Input::Current());
}

// Throttle, brake, steering and handbrake keys go into the input settings' axes; the remaining
// keys and all pad button names go into the manager's records, which is why the work stops halfway
// when there is no manager.
void InputBindings::ApplyTo(InputManager* manager, InputService& input) const {
    // Without a manager (the menu) the axes still change: the next race's manager names the same ones.
    const InputManager::KeyboardInput names =
        manager ? manager->keyboardInput : InputManager::KeyboardInput();
    // Looks through the keys of every action, so a spare axis key also gives way when an action
    // without an axis, such as Nitro, takes it.
    const auto bound = [this](KeyCode k) {
        for (KeyCode mine : keys_)
            if (mine == k) return true;
        return false;
    };
    // The settings' second keys (W, A, S, D) stay unless an action now has them, so a key never does two
    // things; they come from the settings as loaded, so a key given back gets its old use again.
    const auto axis = [&](const std::string& name, std::optional<KeyCode> negative, KeyCode positive) {
        AxisKeys keys;
        // Takes the first entry of that name that is a keys axis, to carry over its spare keys;
        // entries of other types under the same name are passed over.
        if (const std::vector<size_t>* entries = input.loadedSettings().Find(name))
            for (size_t i : *entries) {
                const InputAxisSettings& a = input.loadedSettings().axes()[i];
                if (a.type != InputAxisSettings::Type::Keys) continue;
                keys = {a.negative, a.positive, a.altNegative, a.altPositive};
                break;
            }
        keys.positive = positive;
        if (negative) keys.negative = *negative;
        // With Nitro moved to W, the W that was the throttle's second key becomes None. A negative
        // key set just above is exempt, as is the positive one: both are in keys_ as the action's
        // own and would otherwise be wiped.
        for (KeyCode* k : {&keys.negative, &keys.altNegative, &keys.altPositive})
            if ((k != &keys.negative || !negative) && bound(*k)) *k = KeyCode::None;
        if (!input.SetAxisKeys(name, keys))
            Log::Warning("input bindings: the input settings have no keys axis named \"" + name +
                         "\", so its keys cannot be moved");
    };
    axis(names.verticalAxis, key(Action::Brake), key(Action::Throttle));
    axis(names.horizontalAxis, key(Action::SteerLeft), key(Action::SteerRight));
    // The handbrake works in one direction only, so the axis's loaded negative key is treated like
    // a spare one: it stays unless an action holds it.
    axis(names.handbrakeAxis, std::nullopt, key(Action::Handbrake));
    if (!manager) return;

    InputManager::KeyboardInput& k = manager->keyboardInput;
    k.nitroKey = key(Action::Nitro);
    k.respawnKey = key(Action::Respawn);
    k.pauseKey = key(Action::Pause);
    k.switchCamera = key(Action::SwitchCamera);
    k.cameraLookLEFT = key(Action::LookLeft);
    k.cameraLookRIGHT = key(Action::LookRight);
    k.cameraLookBACK = key(Action::LookBack);

    // The pad record names buttons of the input settings: the shipped one for a button when there is
    // one ("B", "LB"), else one made for it.
    const auto button = [&](Action action) {
        // Reads pads_ without asking HasPadButton, so call this only for actions that have a pad
        // button, as all those below do.
        const PadButton b = pads_[Index(action)];
        return input.ButtonFor(JoystickButton(0, static_cast<int>(b)), "Pad" + std::string(PadButtonName(b)));
    };
    InputManager::XboxControllerInput& pad = manager->xboxControllerInput;
    pad.handbrakeButton = button(Action::Handbrake);
    pad.nitroButton = button(Action::Nitro);
    pad.respawnButton = button(Action::Respawn);
    pad.pauseButton = button(Action::Pause);
    pad.switchCamera = button(Action::SwitchCamera);
    pad.cameraLookLEFT = button(Action::LookLeft);
    pad.cameraLookRIGHT = button(Action::LookRight);
    pad.cameraLookBACK = button(Action::LookBack);
}

void InputBindings::ApplyStored(InputManager& manager) {
    // One stored entry is enough to apply the whole set, so actions with nothing stored then take
    // the defaults of the table here, even where the scene names other keys.
    bool stored = false;
    for (Action action : Actions())
        stored = stored || Store::HasKey(KeyStoreKey(action)) || Store::HasKey(PadStoreKey(action));
    if (stored) {
        Load().ApplyTo(&manager, Input::Current());
        return;
    }
    // Nothing rebound: the scene's own keys stand, and an input that bindings since forgotten had moved
    // gets the keys of its settings back. An input not made yet reads its file fresh anyway.
    if (InputService* input = Engine::Current().FindOwnedService<InputService>())
        input->RestoreLoadedSettings();
}

}  // namespace nl
