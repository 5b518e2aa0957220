/*
 * Copies the reward string into its label on every update, and skips that without a label.
 */
#include "monetization/reward.h"

#include "platform/ui/text.h"

namespace nl {

NL_REGISTER_COMPONENT(reward, 0)

void reward::Reflect(TypeBuilder<reward>& t) {
    t.Field("rewardText", &reward::rewardText).Field("rewardText_", &reward::rewardText_);
}

void reward::Update() {
    if (rewardText) rewardText->text = rewardText_;
}

}  // namespace nl
