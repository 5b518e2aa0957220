// The windowed game's keyboard, mouse, touch screen, game pads and accelerometer. It listens to the
// system's events as they arrive (the window reads them once a picture) and hands the input service one
// state per game frame: a key or button pressed and released between two frames still reads as held for
// one frame, and a touch that begins and ends between two frames still begins in one and ends in the
// next. Positions are pixels of the drawable from its bottom-left corner, so on a high-DPI screen they
// match what is drawn.
//
// Game pads come through the system's standard controller layout and may be plugged in and out at any
// time: a pad plugged in is opened at the next frame into the first free slot (pads 1..8) and keeps that
// slot while connected; unplugging it releases everything it held. Pads and sensors need the system's
// controller and sensor subsystems running (the window starts them); without them there are no pads and
// the acceleration stays 0. A pad's own motion sensor is not the phone's tilt and is never read.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/input/input_backend.h"

namespace nl {

// Radial, so a stick resting a little off centre reads exactly (0, 0) whichever way it drifts; the
// range outside is stretched back to full deflection.
inline constexpr float kStickDeadZone = 0.1f;  ///< of full deflection
Vector2 StickWithDeadZone(Vector2 raw, float deadZone = kStickDeadZone);

// The display's orientation as the system reports it (SDL_DisplayOrientation's values).
enum class ScreenOrientation : int32_t {
    Unknown = 0,
    Landscape = 1,
    LandscapeFlipped = 2,
    Portrait = 3,
    PortraitFlipped = 4
};
// An accelerometer reading of the system (m/s², in the device's natural upright frame, pointing away from
// the ground at rest) as InputFrame::acceleration: g pointing towards the ground, in the frame of the
// screen as the display is turned. A reading that is not finite reads 0.
Vector3 AccelerationFromSensor(const float reading[3], ScreenOrientation orientation);

class SdlInputBackend final : public InputBackend {
  public:
    // Listens from now on; needs the video system running (a window open).
    SdlInputBackend();
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    void Poll(int frame, InputFrame& out) override;

    // What the system's events come down to (called by the event listener; tests call them directly).
    void KeyChanged(KeyCode key, bool down);
    void MouseMoved(Vector2 position);
    void MouseButtonChanged(int button, bool down, Vector2 position);  // 0 left, 1 right, 2 middle, 3.. extra
    void Wheel(Vector2 steps);                                         // y > 0: away from the player
    void FingerDown(int64_t finger, Vector2 position);
    void FingerMoved(int64_t finger, Vector2 position);
    void FingerUp(int64_t finger, Vector2 position);
    // Pads by the system's id of the device (SDL_JoystickID). Plugged in: opened at the next poll.
    void PadAdded(int32_t device);
    void PadRemoved(int32_t device);
    // An opened pad's button or axis (sticks -1..1 with y downwards, triggers 0..1, before the dead zone).
    void PadButtonChanged(int32_t device, PadButton button, bool down);
    void PadAxisChanged(int32_t device, PadAxis axis, float value);
    // The tilt, as InputFrame::acceleration has it (g, screen frame). The accelerometer's events end here.
    void AccelerationChanged(Vector3 g);
    // The window lost the focus: nothing stays held (the key-up events go to another program).
    void ReleaseAll();

    // The pad slot (1..8) a device has, or 0 when it has none (not opened yet, or gone).
    int PadNumber(int32_t device);
    // Whether the sensor with this id (SDL_SensorID) is an accelerometer this backend opened.
    bool IsOurAccelerometer(int32_t sensor) const;

  private:
    struct Finger {
        int64_t systemId = 0;
        int fingerId = 0;
        Vector2 position;
        Vector2 polledPosition;  // where the last poll saw it
        bool began = true;       // not yet reported
        bool moved = false;
        bool ended = false;
        bool endReported = false;
    };

    struct Pad {
        int32_t device = -1;  // -1: a free slot
        std::bitset<kPadButtonsPerPad> held;
        std::bitset<kPadButtonsPerPad> pressedSincePoll;
        std::array<float, kPadAxisCount> axes{};
    };
    Pad* PadOf(int32_t device);  // with mutex_ held
    void OpenPads(const std::vector<int32_t>& devices);
    static void ClosePad(int32_t device);

    std::mutex mutex_;  // the system may deliver some events from another thread
    std::bitset<kKeyCodeCount> held_;
    std::bitset<kKeyCodeCount> pressedSincePoll_;
    Vector2 mouse_;
    Vector2 polledMouse_;
    Vector2 scroll_;
    std::vector<Finger> fingers_;
    std::array<Pad, kMaxPads> pads_;
    std::vector<int32_t> padsToOpen_;   // plugged in since the last poll
    std::vector<int32_t> padsToClose_;  // unplugged since the last poll, still open
    Vector3 acceleration_;
    std::vector<int32_t> accelerometers_;  // opened at construction, never changed after
};

// The game's code for an SDL key code (SDL_Keycode); KeyCode::None for keys the game has no name for.
KeyCode KeyCodeFromSdl(int32_t sdlKey);

}  // namespace nl
