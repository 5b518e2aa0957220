// Makes the toggles that name it exclusive: at most one is on, and exactly one unless allowSwitchOff.
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Toggle;

class ToggleGroup : public Behaviour {
    NL_COMPONENT(ToggleGroup, Behaviour)

public:
    bool allowSwitchOff = false;

    static void Reflect(TypeBuilder<ToggleGroup>& t) {
        t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
            .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff)
            .AllowMultiple(false);
    }

    // The enabled toggles of the group, in the order they joined.
    std::vector<Toggle*> toggles() const;
    std::vector<Toggle*> ActiveToggles() const;  // those that are on
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    // Switches every toggle off (with their events), also when allowSwitchOff is not set.
    void SetAllTogglesOff();

    // Puts the group right once its toggles are in: several on keeps the first, none on (when that
    // is not allowed) switches the first on. Runs at Start; code that rearranges toggles may call it.
    void EnsureValidState();
    void Start() override { EnsureValidState(); }

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyToggleOn(Toggle* on, bool notify);

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace nl
