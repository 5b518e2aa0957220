// The engine's input: named axes and buttons (from assets/input_settings.json), keys by code, game-pad
// buttons as joystick key codes, the mouse, the accelerometer and touches.
//
// Each engine owns one InputService (an owned service, made on first use) that polls its backend at the
// start of every frame, before any game code, so "went down this frame" means exactly this frame. The
// backend is a ScriptedInput (no input at all until a test or the headless runner scripts some) unless the
// windowed game installs the real devices with Input::SetBackend.
//
//   if (Input::GetKeyDown(KeyCode::Escape)) ...;
//   float steer = Input::GetAxis("Horizontal");
//   Input::Scripted()->TapKey(KeyCode::Return, Input::Scripted()->nextFrame());
//
// Down and up inside a physics step: FixedUpdate may run several times in one frame or not at all, so
// there a press is reported by the first physics step after the frame it happened in, and only by that
// step. Update and LateUpdate see it in its own frame.
//
// The service is never replaced (the engine's frame holds on to it); the windowed game swaps its backend.
//
// Touches and the left mouse button also press the interface: a touch that begins on a control sends it
// pointer down, its end sends pointer up, and a click when it ends over the same control.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_backend.h"
#include "platform/input/input_settings.h"
#include "platform/input/key_code.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace nl {

class InputService final : public EngineService {
  public:
    // Reads `<assets>/input_settings.json`; a missing or broken file is reported and leaves no axes.
    explicit InputService(Engine& engine);

    void BeginFrame() override;

    // Replaces the backend (nullptr: a fresh, empty script). The new backend is first polled at the next
    // frame.
    void SetBackend(std::unique_ptr<InputBackend> backend);
    InputBackend& backend() { return *backend_; }
    // The backend when it is the scripted one, else nullptr.
    ScriptedInput* scripted() { return dynamic_cast<ScriptedInput*>(backend_.get()); }

    // Loads the axes from a file; on failure logs an error naming the file and what is wrong, and the game
    // goes on without axes. Returns whether the file was taken.
    bool LoadSettings(const std::filesystem::path& file);
    void SetSettings(InputSettings settings, std::string label = "input settings");
    const InputSettings& settings() const { return settings_; }
    // The settings as loaded or set, before any rebinding: rebinding always starts from these, so a key
    // moved away and back gets what the file said again.
    const InputSettings& loadedSettings() const { return loaded_; }

    // Rebinding. The keys of the first keys entry named `name`; false (nothing changes) when there is none.
    bool SetAxisKeys(std::string_view name, const AxisKeys& keys);
    // The name of a button held exactly while `key` is: a plain keys entry for that key alone, or else a
    // new one named `newName`, added now.
    std::string ButtonFor(KeyCode key, std::string_view newName);
    // Every rebinding undone: the settings as loaded.
    void RestoreLoadedSettings();

    // Whether touches and the left mouse button press the interface (on by default).
    bool routePointers = true;

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // Any key, mouse button or pad button held / gone down.
    bool anyKey() const { return held_.any(); }
    bool anyKeyDown() const { return WentNow(anyDown_); }

    // An axis by name: the smoothed value, or the unsmoothed one (-1, 0 or 1 for keys). An unknown name
    // reads 0 and is reported once.
    float GetAxis(std::string_view name);
    float GetAxisRaw(std::string_view name);
    // A button by name: held, gone down, gone up. An unknown name reads false and is reported once.
    bool GetButton(std::string_view name);
    bool GetButtonDown(std::string_view name);
    bool GetButtonUp(std::string_view name);

    Vector3 acceleration() const { return frame_.acceleration; }
    const std::vector<Touch>& touches() const { return frame_.touches; }
    Vector2 mousePosition() const { return frame_.mousePosition; }
    Vector2 mouseScrollDelta() const { return frame_.mouseScroll; }
    // Pad 1..8 as last polled (a default, unconnected pad for other numbers).
    const PadState& pad(int number) const;

    // The frame whose input is current.
    int sampledFrame() const { return sampledFrame_; }

  private:
    struct Edge {
        int frame = -1;       // frame of the last change, -1 for never
        float fixedBase = 0;  // the physics clock when that frame began
    };

    void Sample();
    void UpdateKeyAxes(float dt);
    bool WentNow(const Edge& edge) const;
    float KeysTarget(const InputAxisSettings& a) const;
    float PadValue(const InputAxisSettings& a) const;
    float MouseValue(const InputAxisSettings& a) const;
    float AxisValue(size_t index, bool raw) const;
    const std::vector<size_t>* Lookup(std::string_view name);
    void RoutePointers();
    void PointerPressed(int pointerId, Vector2 position);
    void PointerReleased(int pointerId, Vector2 position, bool click);

    Engine& engine_;
    std::unique_ptr<InputBackend> backend_;
    InputSettings settings_;
    InputSettings loaded_;
    std::string settingsLabel_;
    bool settingsBroken_ = false;  // the file's own error was reported; names are not reported again
    std::set<std::string, std::less<>> reported_;
    std::vector<float> keyAxisValues_;  // smoothed value of each "keys" entry, by settings index

    InputFrame frame_;
    std::bitset<kKeyCodeCount> held_;
    std::array<Edge, kKeyCodeCount> down_{};
    std::array<Edge, kKeyCodeCount> up_{};
    Edge anyDown_;
    int sampledFrame_ = -1;

    struct Pressed {
        int pointerId;
        Ref<GameObject> target;
    };
    std::vector<Pressed> pressed_;
};

// The current engine's input, for game code.
struct Input {
    static bool GetKey(KeyCode key) { return Current().GetKey(key); }
    static bool GetKeyDown(KeyCode key) { return Current().GetKeyDown(key); }
    static bool GetKeyUp(KeyCode key) { return Current().GetKeyUp(key); }
    static bool anyKey() { return Current().anyKey(); }
    static bool anyKeyDown() { return Current().anyKeyDown(); }
    static float GetAxis(std::string_view name) { return Current().GetAxis(name); }
    static float GetAxisRaw(std::string_view name) { return Current().GetAxisRaw(name); }
    static bool GetButton(std::string_view name) { return Current().GetButton(name); }
    static bool GetButtonDown(std::string_view name) { return Current().GetButtonDown(name); }
    static bool GetButtonUp(std::string_view name) { return Current().GetButtonUp(name); }
    static Vector3 acceleration() { return Current().acceleration(); }
    static int touchCount() { return static_cast<int>(Current().touches().size()); }
    // Touch `index` of this frame (0 .. touchCount() - 1); a default touch for other indices.
    static Touch GetTouch(int index);
    static Vector2 mousePosition() { return Current().mousePosition(); }
    static Vector2 mouseScrollDelta() { return Current().mouseScrollDelta(); }

    // The current engine's service, made on first use.
    static InputService& Current();
    static InputService& Of(Engine& engine);
    // Installs the windowed game's devices on the current engine (nullptr: back to an empty script).
    static void SetBackend(std::unique_ptr<InputBackend> backend) {
        Current().SetBackend(std::move(backend));
    }
    // The current engine's scripted backend, or nullptr when real devices are installed.
    static ScriptedInput* Scripted() { return Current().scripted(); }
};

}  // namespace nl
