// The driving controls a player may move to other keys and pad buttons. Each action has one keyboard key
// and, when it is a button on the pad, one pad button (the pad's pedals and steering stay on its
// triggers and left stick). A binding lives in the store under
//
//   "Binding.Key.<Action>" = a key's name, as the key enumeration writes it ("UpArrow", "Space", "Q")
//   "Binding.Pad.<Action>" = a pad button's name ("A", "B", "Start", "LeftShoulder", "RightStick")
//
// with <Action> one of Throttle, Brake, SteerLeft, SteerRight, Handbrake, Nitro, Respawn, Pause,
// SwitchCamera, LookLeft, LookRight, LookBack. An action with nothing stored has its default. Moving an
// action to a key another action holds gives that action the key this one had, so no key ever does two
// things.
//
// Applied, they set the keys of the input settings' axes the keyboard record names (vertical: throttle
// and brake, horizontal: steering, handbrake) and the input manager's keyboard keys and pad button names.
// The input manager applies the stored bindings when it is created, so each race starts with them; a
// change made while a race runs applies at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/input_backend.h"
#include "platform/input/key_code.h"

namespace nl {

class InputManager;
class InputService;

class InputBindings {
  public:
    enum class Action : int32_t {
        Throttle = 0,
        Brake,
        SteerLeft,
        SteerRight,
        Handbrake,
        Nitro,
        Respawn,
        Pause,
        SwitchCamera,
        LookLeft,
        LookRight,
        LookBack,
    };
    static constexpr int kActionCount = 12;

    static const std::array<Action, kActionCount>& Actions();
    static std::string_view Name(Action action);  // "Throttle", as in the store keys
    // Whether the action has a pad button (throttle, brake and steering are the pad's axes).
    static bool HasPadButton(Action action);
    static KeyCode DefaultKey(Action action);
    static std::optional<PadButton> DefaultPadButton(Action action);
    static std::string KeyStoreKey(Action action);  // "Binding.Key.Throttle"
    static std::string PadStoreKey(Action action);  // "Binding.Pad.Nitro"

    // The pad button's name ("LeftShoulder"), and the button of a name.
    static std::string_view PadButtonName(PadButton button);
    static std::optional<PadButton> PadButtonFromName(std::string_view name);
    // Keys a driving action may take: the keyboard's (not mouse or pad buttons).
    static bool IsBindableKey(KeyCode key);

    static InputBindings Defaults();
    // The stored bindings over the defaults. A stored value that names no key (or no pad button) is
    // ignored with one warning naming it.
    static InputBindings Load();

    KeyCode key(Action action) const { return keys_[Index(action)]; }
    // Nothing for an action without a pad button.
    std::optional<PadButton> padButton(Action action) const;

    // Moves `action` to `key`, swapping with the action that held it; stores the change and applies it
    // to the running game. False, and nothing changes, for a key no action may take.
    bool BindKey(Action action, KeyCode key);
    // The same for pad buttons; false for an action without one.
    bool BindPadButton(Action action, PadButton button);
    // Every action back to its default: the store forgets the bindings and the running game takes them.
    void ResetToDefaults();

    // Into the running game: the input manager (when there is one) and the current engine's input.
    void Apply() const;
    void ApplyTo(InputManager* manager, InputService& input) const;
    // What the input manager does when it is created: the stored bindings into it and into the input.
    static void ApplyStored(InputManager& manager);

  private:
    static size_t Index(Action action) { return static_cast<size_t>(action); }
    // The swaps alone, without storing or applying; the other action that moved, if any.
    std::optional<Action> SwapKey(Action action, KeyCode key);
    std::optional<Action> SwapPadButton(Action action, PadButton button);
    void Save(Action action) const;

    std::array<KeyCode, kActionCount> keys_{};
    std::array<PadButton, kActionCount> pads_{};  // meaningful for actions with a pad button only
};

}  // namespace nl
