// Implemented by components that want the pointer presses of the interface element they sit on (an
// on-screen pedal that reads "held" between pointer down and up) without being a Selectable:
//   class UIButton : public Behaviour, public PointerHandler { void OnPointerDown() override; ... };
#pragma once

namespace nl {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
};

}  // namespace nl
