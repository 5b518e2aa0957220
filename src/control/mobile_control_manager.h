// The on-screen controls of a phone: shows the touch layout (steering arrows) or the tilt layout (steer by
// tilting) by the stored preference, and wires the visible layout's buttons to the input manager and to
// the pause, respawn and camera actions.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Button;
class GameObject;
class PlayerControl;

class MobileControlManager : public Behaviour {
    NL_COMPONENT(MobileControlManager, Behaviour)

  public:
    static constexpr const char* kControlTypeKey = "MobileControlType";  // "Touch" or "Tilt"

    static MobileControlManager* instance;

    Ref<PlayerControl> playerControl;  // the control it serves, set when that control starts
    Ref<GameObject> touchPanel;
    Ref<GameObject> tiltPanel;

    static void Reflect(TypeBuilder<MobileControlManager>& t);

    void Awake() override;
    void OnDestroy() override;
    // Shows the pads only while the race is being raced.
    void Update() override;

    // Shows the stored layout, gives the control its steering type and binds the buttons.
    void UpdateControls(PlayerControl* control);
    // Binds every visible on-screen button by its action.
    void SetMobileUiButtons();

  private:
    struct ClickBinding {
        Ref<Button> button;
        int listener = 0;
    };
    void Bind(GameObject* object, const char* action, std::function<void()> onClick);

    std::vector<ClickBinding>
        clickBindings_;  // the listeners this manager added, removed when it binds again
};

}  // namespace nl
