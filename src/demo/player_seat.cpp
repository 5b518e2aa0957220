#include "demo/player_seat.h"

#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"

namespace nl {

void PlayerSeat::Take(Engine& engine, std::ostream& err) const {
    RaceManager* race = RaceManager::instance;
    // No car to seat anyone in: the race manager reports that itself and spawns nobody.
    GameObject* car = race ? race->playerCar.get() : nullptr;
    if (!car) return;
    auto* control = car->GetComponent<PlayerControl>();
    if (!control) {
        err << "nitrolap: the player's car " << car->name
            << " has no PlayerControl, so no key or button drives it\n";
        return;
    }
    // The template, not a spawned racer: every racer made from it (a restart spawns again) gets the
    // same controls, and the control's own start shows and binds the phone's layout.
    if (touch) {
        engine.store().SetString(MobileControlManager::kControlTypeKey, "Touch");
        control->inputType = PlayerControl::InputTypes::Mobile;
    } else {
        // A desktop has no tilt and no touch screen: a car reading the phone's controls there would
        // never move.
        control->inputType = PlayerControl::InputTypes::Desktop;
    }
}

}  // namespace nl
