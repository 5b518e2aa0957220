#include "race/race_manager.h"

namespace nl {

RaceManager* RaceManager::instance = nullptr;

void RaceManager::Reflect(TypeBuilder<RaceManager>& t) {
    t.Field("_raceType", &RaceManager::_raceType).Field("_raceState", &RaceManager::_raceState);
}

void RaceManager::Awake() {
    instance = this;
}

// Every test makes its own engine, so a destroyed manager must never be found by the next one.
void RaceManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

NL_REGISTER_COMPONENT(RaceManager, 0)

}  // namespace nl
