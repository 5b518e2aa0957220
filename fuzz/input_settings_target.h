// The input settings file: read, then put to use by the engine's input for a few frames with every key
// its axes name held and every pad stick and the mouse pushed hard. Promises checked: a refused file says
// what is wrong where; every name the file defines reads back; no axis of a file that was taken ever reads
// as anything but a finite number.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/input/input.h"
#include "platform/input/input_settings.h"
#include "platform/scene/engine.h"

namespace nl::fuzz {
namespace input_settings_detail {

inline void ExpectFinite(InputService& input, const std::string& name) {
    const float value = input.GetAxis(name), raw = input.GetAxisRaw(name);
    if (!std::isfinite(value) || !std::isfinite(raw))
        Broken("every axis of a file that was taken reads as a finite number",
               name + ": " + std::to_string(value) + ", raw " + std::to_string(raw));
    (void)input.GetButton(name);
    (void)input.GetButtonDown(name);
}

}  // namespace input_settings_detail

// One input; a broken promise goes to Broken().
inline void FuzzInputSettings(Engine& engine, const uint8_t* data, size_t size) {
    using namespace input_settings_detail;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return;
    }
    InputSettings settings;
    std::string error;
    if (!InputSettings::Parse(doc, "fuzz.json", settings, error)) {
        Expect(error.rfind("fuzz.json: ", 0) == 0, "a refused file is named in the message", error);
        return;
    }
    for (const InputAxisSettings& axis : settings.axes()) {
        const auto* entries = settings.Find(axis.name);
        Expect(entries && !entries->empty(), "every name the file defines reads back", axis.name);
    }

    InputService& input = Input::Current();
    input.SetBackend(nullptr);  // a fresh script per input
    input.SetSettings(settings, "fuzz.json");
    ScriptedInput* script = input.scripted();
    const int start = script->nextFrame();
    for (const InputAxisSettings& axis : settings.axes())
        for (KeyCode key : {axis.positive, axis.altPositive}) {
            if (key == KeyCode::None || IsJoystickButton(key)) continue;
            script->PressKey(key, start);
            script->ReleaseKey(key, start + 3);
        }
    for (int a = 0; a < kPadAxisCount; ++a) {
        script->SetPadAxis(static_cast<PadAxis>(a), 1.0f, start);
        script->SetPadAxis(static_cast<PadAxis>(a), -1.0f, start + 2);
    }
    script->MoveMouse({4000.0f, -4000.0f}, start + 1);
    script->ScrollMouse({0.0f, 50.0f}, start + 2);
    for (int frame = 0; frame < 5; ++frame) {
        engine.RunFrame(0.02f);
        for (const InputAxisSettings& axis : settings.axes()) ExpectFinite(input, axis.name);
    }
}

}  // namespace nl::fuzz
