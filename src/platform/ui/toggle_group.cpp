/*
 * Holds the toggles that have registered and switches them as a set. Changes go through
 * Toggle::Apply, which skips the group rules and so does not call back into the group.
 */
#include "platform/ui/toggle_group.h"

#include <algorithm>

#include "platform/ui/toggle.h"

namespace nl {

NL_REGISTER_COMPONENT(ToggleGroup, 0)

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : toggles_)
        if (Toggle* t = r.get()) out.push_back(t);
    return out;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::Register(Toggle* t) {
    for (const auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    // Entries whose toggle is gone are dropped in the same pass.
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return r.get() == t || r.get() == nullptr; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
    // Walks a copy, since a listener run by Apply may disable a toggle and so change toggles_.
    for (Toggle* t : toggles())
        if (t != on) t->Apply(false, notify);
}

void ToggleGroup::SetAllTogglesOff() {
    for (Toggle* t : toggles()) t->Apply(false, true);
}

void ToggleGroup::EnsureValidState() {
    std::vector<Toggle*> on = ActiveToggles();
    if (on.size() > 1) {
        // The surplus toggles go off without events.
        for (size_t i = 1; i < on.size(); ++i) on[i]->Apply(false, false);
    } else if (on.empty() && !allowSwitchOff) {
        std::vector<Toggle*> all = toggles();
        if (!all.empty()) all.front()->Apply(true, true);
    }
}

}  // namespace nl
