// Shows the currency the last race paid on the results screen: the race rewards set `rewardText_`, and
// the label follows it every frame.
#pragma once

#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Text;

class reward : public Behaviour {
    NL_COMPONENT(reward, Behaviour)

  public:
    Ref<Text> rewardText;     // optional: without a label there is nothing to show
    std::string rewardText_;  // "Reward: $" and the amount, once a race paid one

    static void Reflect(TypeBuilder<reward>& t);

    void Update() override;
};

}  // namespace nl
