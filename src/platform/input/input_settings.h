// The named axes and buttons the game reads ("Horizontal", "Jump", "RT"), loaded from the input settings
// file assets/input_settings.json:
//
//   {"axes": [
//     {"name": "Horizontal", "type": "keys", "negative": "LeftArrow", "positive": "RightArrow",
//      "altNegative": "A", "altPositive": "D", "gravity": 3, "sensitivity": 3, "dead": 0.001, "snap": true},
//     {"name": "Mouse X", "type": "mouse", "axis": "X", "sensitivity": 0.1},
//     {"name": "LeftAnalogHorizontal", "type": "pad", "axis": "LeftX", "dead": 0.19}
//   ]}
//
// Several entries may share a name (keys and a stick for the same axis); the axis reads the entry with the
// largest magnitude. A named button is a "keys" entry: it is held while its positive or alternative positive
// key is (pad buttons are the joystick key codes, "Joystick1Button0" or "JoystickButton0" for any pad).
//
// Keys entries move towards the pressed direction by `sensitivity` units per second and back to 0 by
// `gravity`; with `snap` pressing the opposite direction starts from 0. Values below `dead` read 0. Pad
// entries rescale the range outside the dead zone to 0..1, then multiply by `sensitivity`; mouse entries
// are the movement of the frame in pixels times `sensitivity`. `invert` flips the sign.
//
// Every key is checked: an unknown key, a wrong type or a bad name is an error naming the file and the
// JSON path, and the whole file is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_backend.h"
#include "platform/input/key_code.h"

namespace nl {

enum class MouseAxis : int32_t { X = 0, Y = 1, Wheel = 2 };

struct InputAxisSettings {
    enum class Type : int32_t { Keys = 0, Mouse = 1, Pad = 2 };

    std::string name;
    Type type = Type::Keys;
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    float gravity = 3;      ///< units/s back towards 0 (keys)
    float sensitivity = 3;  ///< units/s towards the pressed side (keys); a scale (pad, mouse)
    float dead = 0.001f;    ///< magnitudes below read 0
    bool snap = false;      ///< keys: the opposite direction starts from 0
    bool invert = false;
    MouseAxis mouseAxis = MouseAxis::X;
    PadAxis padAxis = PadAxis::LeftX;
    int joystick = 0;  ///< pad 1..8, or 0 for the strongest reading of any pad
};

// The four keys of a keys entry (KeyCode::None for an unused one).
struct AxisKeys {
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
};

class InputSettings {
  public:
    // Parses a settings document; on failure returns false with a message "<label>: <json path>: <what>".
    static bool Parse(const nlohmann::json& doc, std::string_view label, InputSettings& out,
                      std::string& error);
    // Reads and parses a file; the message names the file.
    static bool Load(const std::filesystem::path& file, InputSettings& out, std::string& error);

    const std::vector<InputAxisSettings>& axes() const { return axes_; }
    // Indices into axes() of the entries with this name, or null for a name that is not defined.
    const std::vector<size_t>* Find(std::string_view name) const;
    void Add(InputAxisSettings axis);
    // Moves entry `index` (a keys entry) to other keys; its name, type and smoothing stay. Other entries are
    // left alone.
    void SetKeys(size_t index, const AxisKeys& keys);

  private:
    std::vector<InputAxisSettings> axes_;
    std::map<std::string, std::vector<size_t>, std::less<>> byName_;
};

}  // namespace nl
