// A game pad for tests: a virtual device of the system's standard controller layout, plugged in when
// made and unplugged when destroyed (or by Unplug). Its buttons and axes are set as a real pad's would
// be; they reach listeners when the system's events are next pumped.
//
//   SdlDeviceWindow window;                  // the window starts the pad and sensor subsystems
//   VirtualPad pad;
//   pad.SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
//   window.Pump();
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/window.h"

namespace nl::inputtest {

// A hidden window on the offscreen driver, as the game opens it (video, pads and sensors started).
// Pads are heard without the keyboard focus, which a hidden window never has.
class SdlDeviceWindow {
  public:
    SdlDeviceWindow(int width = 320, int height = 200) {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        WindowConfig config;
        config.width = width;
        config.height = height;
        config.hidden = true;
        std::string error;
        window = CreateSdlWindow(config, error);
        EXPECT_TRUE(window) << error;
    }
    // What the game's window does once a picture.
    void Pump() {
        WindowEvents events;
        if (window) window->PumpEvents(events);
    }
    // The window's id for events sent to it.
    static Uint32 Id() {
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        return w ? SDL_GetWindowID(w) : 0;
    }

    std::unique_ptr<Window> window;
};

class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return;
        id = SDL_JoystickGetDeviceInstanceID(index);
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_TRUE(joystick_) << SDL_GetError();
        SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void SetButton(SDL_GameControllerButton button, bool down) {
        if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    // A stick: -32768..32767.
    void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
        if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    }
    // A trigger, 0 (released) to 1. The device's trigger axes span the whole range, as a real pad's do:
    // released is the bottom of it, not the middle.
    void SetTrigger(SDL_GameControllerAxis axis, float amount) {
        SetAxis(axis, static_cast<Sint16>(-32768 + static_cast<int>(amount * 65535)));
    }
    void Unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

    SDL_JoystickID id = -1;

  private:
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace nl::inputtest
