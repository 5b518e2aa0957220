// The windowed game's keyboard, mouse and touch screen. It listens to the system's events as they arrive
// (the window reads them once a picture) and hands the input service one state per game frame: a key or
// button pressed and released between two frames still reads as held for one frame, and a touch that
// begins and ends between two frames still begins in one and ends in the next. Positions are pixels
// of the drawable from its bottom-left corner, so on a high-DPI screen they match what is drawn.
#pragma once

#include <bitset>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/input/input_backend.h"

namespace nl {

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
    // The window lost the focus: nothing stays held (the key-up events go to another program).
    void ReleaseAll();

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

    std::mutex mutex_;  // the system may deliver some events from another thread
    std::bitset<kKeyCodeCount> held_;
    std::bitset<kKeyCodeCount> pressedSincePoll_;
    Vector2 mouse_;
    Vector2 polledMouse_;
    Vector2 scroll_;
    std::vector<Finger> fingers_;
};

// The game's code for an SDL key code (SDL_Keycode); KeyCode::None for keys the game has no name for.
KeyCode KeyCodeFromSdl(int32_t sdlKey);

}  // namespace nl
