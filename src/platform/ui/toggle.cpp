#include "platform/ui/toggle.h"

#include "platform/ui/toggle_group.h"

namespace nl {

NL_REGISTER_COMPONENT(Toggle, 0)

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = registeredWith_.get()) old->Unregister(this);
    registeredWith_ = nullptr;
    group_ = group;
    if (group && isActiveAndEnabled()) {
        group->Register(this);
        registeredWith_ = group;
        if (isOn_) group->NotifyToggleOn(this, true);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) {
        g->Register(this);
        registeredWith_ = g;
    }
    UpdateGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = registeredWith_.get()) g->Unregister(this);
    registeredWith_ = nullptr;
}

void Toggle::HandlePointerClick() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Set(bool value, bool notify) {
    ToggleGroup* g = registeredWith_.get();
    if (g && !value && isOn_ && !g->allowSwitchOff) {
        // The one that is on cannot be switched off by itself: another must be switched on instead.
        bool another = false;
        for (Toggle* t : g->ActiveToggles())
            if (t != this) another = true;
        if (!another) return;
    }
    if (isOn_ == value) return;
    isOn_ = value;
    UpdateGraphic();
    // The others go off before this one reports on, so a listener never sees two toggles on.
    if (g && value) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::Apply(bool value, bool notify) {
    if (isOn_ == value) return;
    isOn_ = value;
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

}  // namespace nl
