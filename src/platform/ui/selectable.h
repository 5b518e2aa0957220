// The base of every control the player can press: the interactable switch and the pointer-down and
// pointer-up events an on-screen control raises. Pressing is also possible from code, which is how
// the input layer and tests drive the interface headless.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_handler.h"

namespace nl {

// How a control tints its target graphic in each state; the graphic's own colour is multiplied by it.
struct ColorBlock {
    Color normalColor = Color::white;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;  ///< 1..5, brightens every state

    static void Reflect(RecordBuilder<ColorBlock>& r) {
        r.Field("normalColor", &ColorBlock::normalColor)
            .Field("highlightedColor", &ColorBlock::highlightedColor)
            .Field("pressedColor", &ColorBlock::pressedColor)
            .Field("disabledColor", &ColorBlock::disabledColor)
            .Field("colorMultiplier", &ColorBlock::colorMultiplier);
    }
};

class Selectable : public Behaviour {
    NL_COMPONENT(Selectable, Behaviour)

public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // the element that looks pressed; optional
    ColorBlock colors;
    Event<> onPointerDown;
    Event<> onPointerUp;

    static void Reflect(TypeBuilder<Selectable>& t) {
        t.Field("interactable", &Selectable::interactable)
            .Field("targetGraphic", &Selectable::targetGraphic)
            .Field("colors", &Selectable::colors)
            .Field("onPointerDown", &Selectable::onPointerDown)
            .Field("onPointerUp", &Selectable::onPointerUp)
            .Method("SetInteractable", &Selectable::SetInteractable);
    }

    void SetInteractable(bool value) { interactable = value; }
    // Interactable, enabled and on an active object: only then do presses count.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // Held between a pointer down and the matching up.
    bool isPressed() const { return pressed_; }
    // The pointer is over the control (mouse hover); set by whoever routes pointer movement.
    void SetHighlighted(bool value) { highlighted_ = value; }
    bool isHighlighted() const { return highlighted_; }
    // The tint of the state the control is in now: disabled, pressed, highlighted or normal.
    Color CurrentTint() const;

    // What a finger or mouse does to this control: down, up, and a click (down then up on it).
    // Ignored while the control is not interactable.
    void SimulatePointerDown();
    void SimulatePointerUp();
    void SimulateClick();

    // Called by the pointer routing (PointerEvents) and the Simulate operations above.
    virtual void HandlePointerDown();
    virtual void HandlePointerUp();
    virtual void HandlePointerClick() {}

    void OnDisable() override { pressed_ = false, highlighted_ = false; }

private:
    bool pressed_ = false;
    bool highlighted_ = false;
};

}  // namespace nl
