// What the race scene takes from the store (the race configuration the menu chose, the race type's
// track objects) and what it gives back (the reward for the player's place).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/key_value_store.h"
#include "race/race_fixture.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using Difficulty = OpponentControl::AiDifficulty;

// Each test writes keys with Store::Set*, creates the objects under test and reads back public
// fields, object states, label texts and log lines. For the configuration tests the order is
// fixed: keys first, then a DataLoader component, then MakeRace with loadRacePreferences on. The
// reward tests skip that path and call CalculateRaceRewards directly. The class adds nothing to
// RaceFixture; it only gives these tests a suite of their own.
class RacePreferencesTest : public RaceFixture {};

TEST_F(RacePreferencesTest, TheStoredConfigurationIsLoadedIntoTheRaceManager) {
    // One row stores at most one key and checks the one setting it feeds. Opponents counts rivals
    // without the player, so a stored 3 gives 3 + 1 = 4 racers, and the largest int must not wrap
    // to a negative count in that addition. Difficulties and race types match by exact spelling:
    // "circuit" is no match, so the scene's Drift stays and no loading line is written.
    struct Case {
        const char* name;
        std::function<void()> store;
        std::function<void(const RaceManager&)> check;
        const char* logged;     // an information line that must be written, or nullptr
        const char* notLogged;  // a line that must not be, or nullptr
    } cases[] = {
        {"vehicle", [] { Store::SetString("PlayerVehicle", "CAR_9"); },
         [](const RaceManager& r) {
             // An ASSERT in a lambda leaves only the lambda. That is enough to protect the
             // dereference below, and the loop still goes on with the next case.
             ASSERT_TRUE(r.playerCar);
             EXPECT_EQ(r.playerCar->name, "CAR_9");
             EXPECT_EQ(r.carName, "CAR_9");
         },
         "Loading Player Vehicle : CAR_9", nullptr},
        {"missing vehicle", [] { Store::SetString("PlayerVehicle", "CAR_404"); },
         [](const RaceManager& r) {
             // A stored name without a vehicle file does not fall back to the scene's own car:
             // playerCar becomes null and carName empty, unlike the "Player" that remains when no
             // key is stored at all.
             EXPECT_FALSE(r.playerCar);
             EXPECT_EQ(r.carName, "");
         },
         "Loading Player Vehicle : CAR_404", nullptr},
        {"vehicle outside the folder", [] { Store::SetString("PlayerVehicle", "../../secret"); },
         [](const RaceManager& r) { EXPECT_FALSE(r.playerCar); }, "Loading Player Vehicle : ../../secret",
         nullptr},
        {"player name", [] { Store::SetString("PlayerName", "Zed"); },
         [](const RaceManager& r) { EXPECT_EQ(r.playerName, "Zed"); }, "Loading Player Name : Zed", nullptr},
        {"empty player name", [] { Store::SetString("PlayerName", ""); },
         [](const RaceManager& r) { EXPECT_EQ(r.playerName, "You"); }, nullptr, "Loading Player Name"},
        {"laps", [] { Store::SetInt("Laps", 5); }, [](const RaceManager& r) { EXPECT_EQ(r.totalLaps, 5); },
         "Loading Laps : 5", nullptr},
        {"opponents", [] { Store::SetInt("Opponents", 3); },
         [](const RaceManager& r) { EXPECT_EQ(r.totalRacers, 4); }, "Loading Racers : 4", nullptr},
        {"the most opponents", [] { Store::SetInt("Opponents", std::numeric_limits<int>::max()); },
         [](const RaceManager& r) { EXPECT_GT(r.totalRacers, 0); }, nullptr, nullptr},
        {"easy", [] { Store::SetString("AiDifficulty", "Easy"); },
         [](const RaceManager& r) { EXPECT_EQ(r.aiDifficulty, Difficulty::Easy); },
         "Loading AI Difficulty : Easy", nullptr},
        {"medium", [] { Store::SetString("AiDifficulty", "Medium"); },
         [](const RaceManager& r) { EXPECT_EQ(r.aiDifficulty, Difficulty::Meduim); },
         "Loading AI Difficulty : Meduim", nullptr},
        {"hard", [] { Store::SetString("AiDifficulty", "Hard"); },
         [](const RaceManager& r) { EXPECT_EQ(r.aiDifficulty, Difficulty::Hard); },
         "Loading AI Difficulty : Hard", nullptr},
        {"custom", [] { Store::SetString("AiDifficulty", "Custom"); },
         [](const RaceManager& r) { EXPECT_EQ(r.aiDifficulty, Difficulty::Easy); }, nullptr,
         "Loading AI Difficulty"},
        {"misspelt difficulty", [] { Store::SetString("AiDifficulty", "Meduim"); },
         [](const RaceManager& r) { EXPECT_EQ(r.aiDifficulty, Difficulty::Easy); }, nullptr,
         "Loading AI Difficulty"},
        {"race type", [] { Store::SetString("RaceType", "Elimination"); },
         [](const RaceManager& r) { EXPECT_EQ(r._raceType, RaceType::Elimination); },
         "Loading Race Type : Elimination", nullptr},
        {"race type in lower case", [] { Store::SetString("RaceType", "circuit"); },
         [](const RaceManager& r) { EXPECT_EQ(r._raceType, RaceType::Drift); }, nullptr, "Loading Race Type"},
        {"empty race type", [] { Store::SetString("RaceType", ""); },
         [](const RaceManager& r) { EXPECT_EQ(r._raceType, RaceType::Drift); }, "Race type was not loaded",
         "Loading Race Type"},
        {"nothing stored", [] {},
         [](const RaceManager& r) {
             // With no keys the scene's values stand. The 7 laps are set in the MakeRace lambda
             // below; the car name and the 4 racers are not set in this test.
             EXPECT_EQ(r.carName, "Player");
             EXPECT_EQ(r.totalLaps, 7);
             EXPECT_EQ(r.totalRacers, 4);
         },
         nullptr, "Loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, not once per row, so the loop resets by hand. Without
        // this, keys stored by one row would leak into the next, and the last row relies on
        // finding none.
        ResetEngine();
        SetUp();
        // CAR_9 is the only vehicle written, so the CAR_404 and "../../secret" rows have nothing
        // to load. It is written again for each row because the reset comes first.
        WriteAsset("resources/PlayerVehicles/CAR_9.json", R"({"object": {"name": "CAR_9"}})");
        // The key has to be in place before the DataLoader and the manager exist, so that it is
        // there whichever of them reads it.
        c.store();
        GameObject::Create("DataLoader")->AddComponent<DataLoader>();
        // Declared inside the loop, so a line logged by an earlier row cannot satisfy this one.
        LogCapture log;
        // These stand for values set in the scene. Laps and race type differ from the stored ones,
        // 7 against 5 and Drift against Elimination, so an ignored key shows up. Easy equals what
        // the "easy" row stores; there only the log line proves that the key was read.
        MakeRace([](RaceManager& r) {
            r.loadRacePreferences = true;
            r.aiDifficulty = Difficulty::Easy;
            r._raceType = RaceType::Drift;
            r.totalLaps = 7;
        });
        c.check(*race);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(LogLevel::Info, c.logged));
        }
        if (c.notLogged) {
            // No level is given here, and a part of a line is enough to match: "Loading" in the
            // last row rules out the loading line of every setting at once.
            EXPECT_FALSE(log.Contains(c.notLogged));
        }
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "DataLoader"));
    }
}

// Loading an unknown vehicle leaves playerCar null, and spawning then refuses to go on. The track
// is built so that the absent vehicle, not an absent grid, is what stops the racers.
TEST_F(RacePreferencesTest, AMissingVehicleIsReportedWhenTheRacersSpawn) {
    Store::SetString("PlayerVehicle", "CAR_404");
    BuildTrack();
    GameObject::Create("DataLoader")->AddComponent<DataLoader>();
    LogCapture log;
    MakeRace([](RaceManager& r) { r.loadRacePreferences = true; });
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Please add a player vehicle!"));
    EXPECT_TRUE(Racers().empty());
}

// Stored values pass through the same limits as values set in the scene. The stored 12 laps are
// replaced, because a knockout drops one racer per lap: 4 racers need 4 - 1 = 3 laps. That count
// is taken before the cut to 3 places, which would have given 2.
TEST_F(RacePreferencesTest, TheLoadedValuesAreAdjustedAndClampedLikeTheScenesOwn) {
    Store::SetInt("Opponents", 3);
    Store::SetInt("Laps", 12);
    Store::SetString("RaceType", "LapKnockout");
    BuildTrack(3);
    GameObject::Create("DataLoader")->AddComponent<DataLoader>();
    MakeRace([](RaceManager& r) {
        r.loadRacePreferences = true;
        r.showStartingGrid = true;
    });
    Frame();
    EXPECT_EQ(race->totalRacers, 3);  // 4 asked, 3 places
    EXPECT_EQ(race->totalLaps, 3);    // a knockout of 4 racers
}

// ---- track objects of the race type -------------------------------------------------------------------

TEST_F(RacePreferencesTest, TheStoredRaceTypeShowsItsCheckpointsOrSpeedTraps) {
    // A recognised race type shows just its own kind of track object, or neither kind if it uses
    // none. An unknown, empty or absent type hides nothing, so both flags are true in those rows.
    struct Case {
        const char* stored;  // nullptr: no key
        bool checkpoints, speedTraps;
    } cases[] = {
        {"Checkpoints", true, false},  {"SpeedTrap", false, true},  {"Circuit", false, false},
        {"LapKnockout", false, false}, {"TimeTrial", false, false}, {"Elimination", false, false},
        {"Drift", false, false},       {"checkpoints", true, true}, {"", true, true},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        ResetEngine();
        // The null row must leave the key absent, which is a different state from the stored empty
        // string in the row before it.
        if (c.stored) Store::SetString("RaceType", c.stored);
        std::vector<GameObject*> cps, traps;
        for (int i = 0; i < 2; ++i) {
            cps.push_back(GameObject::Create("Checkpoint" + std::to_string(i)));
            cps.back()->tag = "CheckPoint";
        }
        traps.push_back(GameObject::Create("Trap"));
        traps.back()->tag = "SpeedTrap";

        // The tagged objects have to exist by now: the manager finds them and switches them on or
        // off while the component is being added, and no frame is run before the checks.
        auto* manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        // The lists hold the objects whether or not they end up hidden, so the sizes are the same
        // in each row.
        EXPECT_EQ(manager->checkPoint.size(), 2u);
        EXPECT_EQ(manager->speedTrap.size(), 1u);
        for (GameObject* go : cps) EXPECT_EQ(go->activeSelf(), c.checkpoints) << go->name;
        for (GameObject* go : traps) EXPECT_EQ(go->activeSelf(), c.speedTraps) << go->name;
    }
}

// ---- rewards --------------------------------------------------------------------------------------------

TEST_F(RacePreferencesTest, ThePlayersPlacePaysItsRewardAndUnlocksOnce) {
    // Each row gives a finishing place, the store before, and what must be in the store, the
    // labels and the log after. Empty texts mean the label shows nothing for that kind of reward.
    struct Case {
        const char* name;
        int place;
        std::function<void()> before;
        int currency;  // the stored balance after, -1: no balance stored
        const char* currencyText;
        const char* vehicleText;
        const char* trackText;
        std::vector<std::pair<const char*, int>> keys;  // stored unlocks after (0: absent)
        std::vector<const char*> logged;
        std::vector<const char*> notLogged;
    } cases[] = {
        {"first place",
         1,
         [] {},
         1500,
         "You won : 1,500 Cr",
         "You Unlocked : CAR_2",
         "",
         {{"CAR_2", 1}},
         {"Reward Currency : 1500", "Reward Vehicle : CAR_2"},
         {"Reward Track"}},
        {"first place, vehicle owned",
         1,
         [] {
             // The balance is added to, not replaced: 200 + 1500 = 1700. Having the CAR_2 key at
             // all counts as owning the car, so its 5 is not overwritten with 1 and no unlock is
             // announced.
             Store::SetInt("Currency", 200);
             Store::SetInt("CAR_2", 5);
         },
         1700,
         "You won : 1,500 Cr",
         "",
         "",
         {{"CAR_2", 5}},
         {"Reward Currency : 1500"},
         {"Reward Vehicle"}},
        {"second place",
         2,
         [] {},
         1000,
         "You won : 1,000 Cr",
         "",
         "You Unlocked : TRACK_2",
         {{"TRACK_2", 1}},
         {"Reward Currency : 1000", "Reward Track : TRACK_2"},
         {"Reward Vehicle"}},
        {"third place, unlocks only",
         3,
         [] {},
         -1,
         "",
         "You Unlocked : CAR_3",
         "You Unlocked : TRACK_3",
         {{"CAR_3", 1}, {"TRACK_3", 1}},
         {"Reward Vehicle : CAR_3", "Reward Track : TRACK_3"},
         {"Reward Currency"}},
        {"beyond the list", 4, [] {}, -1, "", "", "", {{"CAR_2", 0}, {"TRACK_2", 0}}, {}, {"Reward"}},
        {"no place", 0, [] {}, -1, "", "", "", {{"CAR_2", 0}}, {}, {"Reward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        // Runs after the reset, which would wipe it, and before the reward is worked out.
        c.before();
        MakeRaceUI();
        MakeModifiedManager();
        auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        // The entry for a place is at index place - 1, holding currency, vehicle and track. Zero
        // or an empty name means no such reward, and places 0 and 4 fall outside the list and pay
        // nothing.
        manager->raceRewards = {{1500, "CAR_2", ""}, {1000, "", "TRACK_2"}, {0, "CAR_3", "TRACK_3"}};
        LogCapture log;
        manager->CalculateRaceRewards(c.place);

        if (c.currency < 0) {
            // The key itself is tested, because a reward without currency must not even store a
            // balance of zero.
            EXPECT_FALSE(Store::HasKey("Currency"));
        } else {
            EXPECT_EQ(Store::GetInt("Currency"), c.currency);
        }
        EXPECT_EQ(ui->rewardTexts.rewardCurrency->text, c.currencyText);
        EXPECT_EQ(ui->rewardTexts.rewardVehicle->text, c.vehicleText);
        EXPECT_EQ(ui->rewardTexts.rewardTrack->text, c.trackText);
        for (const auto& [key, value] : c.keys) {
            EXPECT_EQ(Store::HasKey(key), value != 0) << key;
            if (value) {
                EXPECT_EQ(Store::GetInt(key), value) << key;
            }
        }
        // This label shows the sum just won, not the balance: the row that ends with 1700 stored
        // still reads 1500. It has no thousands separator, unlike the interface text, and stays
        // empty when no currency was paid.
        EXPECT_EQ(modifiedManager->GetComponent<reward>()->rewardText_,
                  c.currency < 0 ? std::string() : "Reward: $" + std::to_string(c.place == 1 ? 1500 : 1000));
        for (const char* line : c.logged) EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
        for (const char* line : c.notLogged) EXPECT_FALSE(log.Contains(line)) << line;
    }
}

// Neither MakeRaceUI nor MakeModifiedManager is called, so there are no labels to fill. The
// payment must still reach the store, 250 + 250 = 500, with the lack of a reward component only
// warned about.
TEST_F(RacePreferencesTest, RewardsArePaidWithoutAnInterfaceOrARewardLabelToo) {
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    manager->raceRewards = {{250, "", ""}};
    LogCapture log;
    manager->CalculateRaceRewards(1);
    manager->CalculateRaceRewards(1);  // every finish pays, also for a place paid before
    EXPECT_EQ(Store::GetInt("Currency"), 500);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No reward component"));
}

// The name must travel from the stored key through the loaded vehicle to the ModifiedRace
// component. The modified manager is created before the race so that the race can find it.
TEST_F(RacePreferencesTest, TheModificationsLearnWhichVehicleThePlayerDrives) {
    Store::SetString("PlayerVehicle", "CAR_9");
    WriteAsset("resources/PlayerVehicles/CAR_9.json", R"({"object": {"name": "CAR_9"}})");
    MakeModifiedManager();
    GameObject::Create("DataLoader")->AddComponent<DataLoader>();
    MakeRace([](RaceManager& r) { r.loadRacePreferences = true; });
    // Compares addresses, so the race must hold the very component on the modified manager; the
    // name is read through it only after that.
    ASSERT_EQ(race->modifiedRace.get(), modifiedManager->GetComponent<ModifiedRace>());
    EXPECT_EQ(race->modifiedRace->racerName, "CAR_9");
}

}  // namespace
}  // namespace nl::racetest
