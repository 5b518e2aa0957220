// Keeper of the player's currency. The stored "Currency" value is the authority (rewards and the garage
// write it directly); PlayerData keeps an in-memory copy and seeds the store on the very first launch.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class PlayerData : public Behaviour {
    NL_COMPONENT(PlayerData, Behaviour)

  public:
    // Process-wide on purpose: the balance outlives every scene.
    static int32_t startingCurrency;  // balance of a first launch
    static int32_t currency;          // copy of the stored "Currency"

    // First launch (no "Currency" yet) resets the store; otherwise reads the balance.
    static void LoadCurrency();
    // Wipes every stored key and seeds the first-launch balance.
    static void ClearData();
    static void SaveCurrency();
    // Re-reads the stored balance first, so amounts other components stored are kept.
    static void AddCurrency(int32_t amount);
    // Works on the in-memory balance; the caller has already checked that it covers `amount`.
    static void DeductCurrency(int32_t amount);
    static void Unlock(std::string_view name);

    // Back to the state of a fresh process, for tests that each start a new engine.
    static void ResetForTests();
};

}  // namespace nl
