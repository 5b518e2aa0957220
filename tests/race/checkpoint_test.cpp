// Checkpoints as track scenes write them: the type by name and the time to add, with the defaults.
#include "race/checkpoint.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"

namespace nl {
namespace {

// Loads small track scenes from JSON text through the scene manager and checks what reaches the
// Checkpoint components. One scene must load and leave its written or default values in the
// fields; the other must be refused with an error naming the bad field.
class CheckpointTest : public scenetest::SceneTest {};

TEST_F(CheckpointTest, TrackScenesSetTheTypeByNameAndTheTimeToAdd) {
    const Json doc = Json::parse(R"({"objects": [
        {"name": "Checkpoints", "children": [
            {"name": "Gate", "tag": "CheckPoint", "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true}},
                {"type": "Checkpoint", "fields": {"checkpointType": "TimeCheckpoint", "timeToAdd": 4.5}}]},
            {"name": "Trap", "tag": "SpeedTrap", "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true}},
                {"type": "Checkpoint"}]}]}]})");
    std::string error;
    // A failed load ends the test here, because the lookups below need the objects it creates.
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    Frame();

    const Checkpoint* gate = GameObject::Find("Gate")->GetComponent<Checkpoint>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->checkpointType, Checkpoint::CheckpointType::TimeCheckpoint);
    EXPECT_FLOAT_EQ(gate->timeToAdd, 4.5f);

    // Trap's component has no "fields" entry, so the values expected here, Speedtrap and 10, are
    // those left when the scene sets neither.
    const Checkpoint* trap = GameObject::Find("Trap")->GetComponent<Checkpoint>();
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->checkpointType, Checkpoint::CheckpointType::Speedtrap);
    EXPECT_FLOAT_EQ(trap->timeToAdd, 10);
}

TEST_F(CheckpointTest, AnUnknownTypeIsRefusedWithItsPlace) {
    // "Timecheckpoint" differs from the accepted "TimeCheckpoint" only in the case of one letter,
    // so a match that ignored case would fail this test.
    const Json doc = Json::parse(R"({"objects": [
        {"name": "Gate", "components": [{"type": "Checkpoint", "fields": {"checkpointType": "Timecheckpoint"}}]}]})");
    std::string error;
    EXPECT_FALSE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error));
    EXPECT_NE(error.find("checkpointType"), std::string::npos) << error;
}

}  // namespace
}  // namespace nl
