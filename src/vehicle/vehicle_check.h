// Whether a vehicle template can race, asked before a race starts: the components a racer needs, and the
// car's and wheels' numbers within what the physics can drive. A template edited by hand can load cleanly
// and still be a car with no wheels, a wheel 100 m across or a body of no mass; raced as it is, such a
// car sits on the grid (or flies off the world) and the race never ends.
#pragma once

#include <string>
#include <string_view>

namespace nl {

class GameObject;

// `vehicle` is the template's original, `templatePath` its resource path for the message ("PlayerVehicles/
// CAR_1"). The player's car needs a PlayerControl; an opponent an OpponentControl. False with one message
// in `error` naming the template, the object and the field.
bool CheckVehicleTemplate(const GameObject& vehicle, std::string_view templatePath, bool player,
                          std::string& error);

}  // namespace nl
