// Who drives the player's car in the race window, and with what: on a desktop the keyboard (or a game
// pad, as soon as one is used); with the phone's on-screen controls shown, those, pressed with the mouse.
#pragma once

#include <ostream>

namespace nl {

class Engine;

struct PlayerSeat {
    // The phone's on-screen pedals and steering buttons instead of the keyboard.
    bool touch = false;

    // Sets the player's car up for these controls. Call once the track scene is built, before its first
    // frame: the car's control source reads its input type when the racer is spawned. A scene whose
    // player car cannot be driven (no car, no PlayerControl on it) is reported on `err`; the race still
    // runs, and the player watches.
    void Take(Engine& engine, std::ostream& err) const;
};

}  // namespace nl
