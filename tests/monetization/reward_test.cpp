// The reward label of the results screen follows the text the race rewards set, every frame; and the race
// scene's "ModifiedManager" object carries it next to the in-race modifications.
#include "monetization/reward.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "garage/modified_race.h"
#include "monetization/reward_manager.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/ui/text.h"

namespace nl {
namespace {

// Checks that the reward component copies its text into a UI label on each frame, first with
// objects built in code and then with a scene loaded from JSON. The fixture adds nothing of its
// own; frames, simulation and the engine come from SceneTest.
class RewardTest : public scenetest::SceneTest {};

TEST_F(RewardTest, TheLabelShowsTheRewardTextEveryFrame) {
    auto* label = GameObject::Create("RewardLabel")->AddComponent<Text>();
    label->text = "placeholder";
    auto* shown = GameObject::Create("ModifiedManager")->AddComponent<reward>();
    // The two names differ by one underscore: rewardText refers to the label, rewardText_ is the
    // string shown on it.
    shown->rewardText = label;
    Frame();
    EXPECT_EQ(label->text, "") << "nothing won yet";
    shown->rewardText_ = "Reward: $6,000";
    Frame();
    EXPECT_EQ(label->text, "Reward: $6,000");
    // The string has not changed, yet the label must be put right on the next frame, so the
    // component cannot write only on change.
    label->text = "something else";
    Frame();
    EXPECT_EQ(label->text, "Reward: $6,000");

    // Once the label's object is gone the reference tests as empty, and later frames must run
    // without it.
    Destroy(label->gameObject());
    Frame();
    shown->rewardText_ = "Reward: $1";
    Frame();  // without a label there is nothing to show
    EXPECT_FALSE(shown->rewardText);
}

TEST_F(RewardTest, TheRaceScenesModifiedManagerCarriesBothComponents) {
    // The empty racerName names no car and the scene has none, so the set-up must also cope with
    // finding no parts.
    const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
        {"id": "label", "name": "RewardLabel", "components": [{"type": "Text"}]},
        {"name": "ModifiedManager", "components": [
            {"type": "ModifiedRace", "fields": {"racerName": "", "wheel": [], "spoiler": [], "exhaust": [],
                "hoodScope": [], "roofScope": [], "CarBody": null, "plaka": [], "plakaA": [null, null]}},
            {"type": "reward", "fields": {"rewardText": {"ref": "label"}, "rewardText_": "Reward: $250"}},
            {"type": "RewardManager"}]}
    ]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    Simulate(0.3f);
    GameObject* manager = GameObject::Find("ModifiedManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetComponent<ModifiedRace>(), nullptr);
    EXPECT_NE(manager->GetComponent<RewardManager>(), nullptr);
    // The two null entries from the scene are still counted after the set-up has run.
    EXPECT_EQ(manager->GetComponent<ModifiedRace>()->plakaA.size(), 2u);
    EXPECT_EQ(GameObject::Find("RewardLabel")->GetComponent<Text>()->text, "Reward: $250");
}

}  // namespace
}  // namespace nl
