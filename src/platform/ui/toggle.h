// An on/off switch (the auto-acceleration setting, the touch and tilt choice). Toggles that share a
// ToggleGroup are exclusive: switching one on switches the others off.
#pragma once

#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace nl {

class ToggleGroup;

class Toggle : public Selectable {
    NL_COMPONENT(Toggle, Selectable)

public:
    Ref<Graphic> graphic;  // the check mark: enabled exactly while the toggle is on; optional
    Event<bool> onValueChanged;

    static void Reflect(TypeBuilder<Toggle>& t) {
        t.Field("isOn", &Toggle::isOn_)
            .Field("group", &Toggle::group_)
            .Field("graphic", &Toggle::graphic)
            .Field("onValueChanged", &Toggle::onValueChanged)
            .Method("SetIsOn", &Toggle::SetIsOn)
            .AllowMultiple(false);
    }

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes. In a group that does not allow all off, the last
    // toggle that is on stays on.
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void HandlePointerClick() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void Apply(bool value, bool notify);  // no group rules: the group's own switching
    void UpdateGraphic();

    bool isOn_ = true;
    Ref<ToggleGroup> group_;
    Ref<ToggleGroup> registeredWith_;
};

}  // namespace nl
