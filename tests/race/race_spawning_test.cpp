// Spawning and naming of the racers: the clamps on the configuration, the player's grid place, which
// opponent templates go where, the time trial and drift additions, names from the names list, markers
// and name tags, and the opponents' difficulty.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "race/drift_point_controller.h"
#include "race/race_fixture.h"
#include "race/time_trial_config.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;
using SpawnPosition = RaceManager::PlayerSpawnPosition;
using AISpawnType = RaceManager::AISpawnType;

// Most tests here describe a scene in a lambda, let Spawn build it and run one frame, then compare
// who stands where through PlaceOccupants, Racers and Player. The race is held on its starting
// grid, so what they see is the result of spawning alone. Tests that must change the track before
// the manager exists, or must let the race run on, do the steps of Spawn themselves in the same
// order: reset, SetUp, track, race, frame.
class RaceSpawningTest : public RaceFixture {
  protected:
    // A fresh scene with `places` grid places and a race manager configured by `configure`, spawned.
    void Spawn(int places, const std::function<void(RaceManager&)>& configure, uint64_t seed = 0) {
        // Lets one test call Spawn many times, each on a clean scene. Asset files survive it,
        // which is why tests can write RacerNames.txt beforehand, but objects do not: templates
        // have to be made inside `configure`.
        ResetEngine();
        SetUp();
        BuildTrack(places);
        MakeRace([&](RaceManager& r) {
            r.showStartingGrid = true;  // spawning only: no countdown
            // Runs after the default above, so a test could still override it. An empty function
            // is allowed and leaves the fixture's setup as it is.
            if (configure) configure(r);
        });
        // Seeded just before the frame that spawns, so building the scene cannot use up random
        // numbers and a given seed repeats the same draw.
        Random::InitState(seed);
        Frame();
    }

    // Object name of the racer on each grid place (1-based), "" for an empty place.
    std::map<int, std::string> PlaceOccupants() {
        std::map<int, std::string> out;
        // Each place is entered first, inactive ones included, so that an empty place compares as
        // "" instead of being missing from the map.
        for (int k = 1; k <= grid->transform()->childCount(); ++k) out[k] = "";
        for (Statistics* s : Racers())
            if (int k = GridPlaceOf(s)) out[k] = s->gameObject()->name;
        // Racers that stand on no grid place, for which GridPlaceOf gives 0, are left out of the
        // result.
        return out;
    }
};

TEST_F(RaceSpawningTest, TheConfigurationIsClampedToTheGridAndTheLapLimit) {
    // The limits work in sequence. In the first row 4 racers are cut to 3 places, then the random
    // place is drawn from 1 to racers - 1, giving 1 or 2. A single racer always gets place 1. A
    // selected place is held between 1 and the racer count, so 6 becomes 4 and 0 becomes 1. Laps
    // are held between 1 and 8.
    struct Case {
        const char* name;
        int places, racers, startRank;
        SpawnPosition spawn;
        int laps;
        // expected
        int totalRacers, totalLaps;
        std::set<int> playerPlaces;  // over many seeds, exactly these are drawn
    } cases[] = {
        {"4 asked on 3 places, random place", 3, 4, 4, SpawnPosition::Randomized, 3, 3, 3, {1, 2}},
        {"random place is never the last", 4, 4, 4, SpawnPosition::Randomized, 3, 4, 3, {1, 2, 3}},
        {"a single racer", 4, 1, 4, SpawnPosition::Randomized, 3, 1, 3, {1}},
        {"no racers asked for", 4, 0, 1, SpawnPosition::Selected, 3, 1, 3, {1}},
        {"place 6 of 4", 4, 4, 6, SpawnPosition::Selected, 3, 4, 3, {4}},
        {"place 0", 4, 4, 0, SpawnPosition::Selected, 3, 4, 3, {1}},
        {"place 2", 4, 4, 2, SpawnPosition::Selected, 3, 4, 3, {2}},
        {"no laps", 4, 4, 1, SpawnPosition::Selected, 0, 4, 1, {1}},
        {"12 laps", 4, 4, 1, SpawnPosition::Selected, 12, 4, 8, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> seen;
        // A random place needs many draws for each allowed value to turn up; a selected one gives
        // the same answer every time. The seeds are fixed, so a run cannot fail by chance.
        const int runs = c.spawn == SpawnPosition::Randomized ? 24 : 1;
        for (int seed = 1; seed <= runs; ++seed) {
            Spawn(
                c.places,
                [&](RaceManager& r) {
                    r.totalRacers = c.racers;
                    // The random rows set 4 here on purpose: it is the very place the draw must
                    // not give, so a rank left unchanged would be noticed.
                    r.playerStartRank = c.startRank;
                    r._playerSpawnPosition = c.spawn;
                    r.totalLaps = c.laps;
                },
                static_cast<uint64_t>(seed));
            EXPECT_EQ(race->totalRacers, c.totalRacers);
            EXPECT_EQ(race->totalLaps, c.totalLaps);
            EXPECT_EQ(static_cast<int>(Racers().size()), c.totalRacers);
            ASSERT_NE(Player(), nullptr);
            // The manager writes the place it settled on back into playerStartRank, and the player
            // must really stand there.
            EXPECT_EQ(GridPlaceOf(Player()), race->playerStartRank);
            seen.insert(race->playerStartRank);
            // Every other place up to the racer count holds an opponent.
            for (const auto& [place, who] : PlaceOccupants())
                if (place <= c.totalRacers) {
                    EXPECT_FALSE(who.empty()) << "place " << place;
                }
        }
        // Comparing whole sets fails both when a forbidden place was drawn and when an allowed one
        // never came up.
        EXPECT_EQ(seen, c.playerPlaces);
    }
}

// Templates are taken in list order and the player's place is skipped without using one up. With
// the player on 2, Rival1 takes place 1, Rival2 moves on to place 3 and Rival3 to 4.
TEST_F(RaceSpawningTest, OrderPutsTheTemplatesOnThePlacesInTurn) {
    struct Case {
        int playerPlace;
        std::map<int, std::string> expected;
    } cases[] = {
        {4, {{1, "Rival1"}, {2, "Rival2"}, {3, "Rival3"}, {4, "Player"}}},
        {2, {{1, "Rival1"}, {2, "Player"}, {3, "Rival2"}, {4, "Rival3"}}},
    };
    for (const Case& c : cases) {
        Spawn(4, [&](RaceManager& r) { r.playerStartRank = c.playerPlace; });
        EXPECT_EQ(PlaceOccupants(), c.expected) << "player on " << c.playerPlace;
        EXPECT_TRUE(race->opponentCars.empty());  // used up
    }
}

TEST_F(RaceSpawningTest, RandomizedWithoutRepeatsUsesEveryTemplateOnce) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Spawn(
            4, [](RaceManager& r) { r._aiSpawnType = AISpawnType::Randomized; }, seed);
        // A multiset keeps doubles, so a template used twice cannot hide. The order on the grid is
        // left open, since it depends on the seed.
        std::multiset<std::string> names;
        for (Statistics* s : Racers())
            if (!s->CompareTag("Player")) names.insert(s->gameObject()->name);
        EXPECT_EQ(names, (std::multiset<std::string>{"Rival1", "Rival2", "Rival3"})) << "seed " << seed;
    }
}

// Five opponents are wanted but two templates are left. Taking each one once would leave three
// places empty, so the manager changes its own settings to random choice with repeats.
TEST_F(RaceSpawningTest, TooFewTemplatesSwitchToRandomRepeatsSoEveryPlaceIsFilled) {
    Spawn(6, [](RaceManager& r) {
        r.totalRacers = 6;
        r.playerStartRank = 6;
        r.opponentCars.resize(2);  // Rival1 and Rival2 only
    });
    // Order is overridden too, not just the ban on repeats, and both changes can be read from the
    // manager's fields afterwards.
    EXPECT_EQ(race->_aiSpawnType, AISpawnType::Randomized);
    EXPECT_TRUE(race->allowDuplicateRacers);
    EXPECT_EQ(Racers().size(), 6u);
    for (const auto& [place, who] : PlaceOccupants()) {
        if (place == 6) {
            EXPECT_EQ(who, "Player");
        } else {
            EXPECT_TRUE(who == "Rival1" || who == "Rival2") << place << ": " << who;
        }
    }
    EXPECT_EQ(race->opponentCars.size(), 2u);  // repeats leave the list as it was
}

// An empty slot still counts as a template and uses up its turn: Rival3 stays on place 3 and does
// not move up to 2. With three slots for three opponents, the switch to random repeats does not
// set in either.
TEST_F(RaceSpawningTest, AMissingOpponentTemplateLeavesItsPlaceEmpty) {
    LogCapture log;
    Spawn(4, [](RaceManager& r) {
        r.playerStartRank = 4;
        r.opponentCars[1] = {};
    });
    EXPECT_EQ(PlaceOccupants(),
              (std::map<int, std::string>{{1, "Rival1"}, {2, ""}, {3, "Rival3"}, {4, "Player"}}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "grid place 2 stays empty"));
}

// Spawn is not used, because its showStartingGrid would by itself hold the race in the
// StartingGrid state. Here the race is free to begin and is given time to do so, so only the
// absent vehicle keeps it back.
TEST_F(RaceSpawningTest, WithoutAPlayerVehicleNothingIsSpawnedAndTheRaceNeverStarts) {
    LogCapture log;
    ResetEngine();
    SetUp();
    BuildTrack();
    MakeRace([](RaceManager& r) { r.playerCar = {}; });
    Simulate(10);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Please add a player vehicle!"));
    EXPECT_TRUE(Racers().empty());
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(race->raceStarted);
}

TEST_F(RaceSpawningTest, WithoutGridPlacesNothingIsSpawned) {
    LogCapture log;
    // A track with zero places and no further configuration; the player vehicle is there, so the
    // grid alone is the reason nothing spawns.
    Spawn(0, {});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No grid places"));
    EXPECT_TRUE(Racers().empty());
}

TEST_F(RaceSpawningTest, InactiveGridPlacesAreNotUsed) {
    ResetEngine();
    SetUp();
    BuildTrack(4);
    // Child indices start at 0, so this is place 2. It is switched off before the manager is made,
    // so that the manager counts 3 usable places and cuts the 4 racers to match.
    grid->transform()->GetChild(1)->gameObject()->SetActive(false);
    MakeRace([](RaceManager& r) { r.showStartingGrid = true; });
    Frame();
    EXPECT_EQ(race->spawnpoints.size(), 3u);
    EXPECT_EQ(race->totalRacers, 3);
    EXPECT_EQ(PlaceOccupants()[2], "");
}

// Each part spawns a fresh scene for one race type. A time trial is driven alone, so one racer
// appears although the grid has four places.
TEST_F(RaceSpawningTest, TheRaceTypeAddsItsComponentsToThePlayerOnly) {
    Spawn(4, [](RaceManager& r) { r._raceType = RaceType::TimeTrial; });
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Racers().size(), 1u);
    EXPECT_NE(Player()->GetComponent<TimeTrialConfig>(), nullptr);
    EXPECT_EQ(GridPlaceOf(Player()), 0);  // at the time trial start point, not on the grid

    Spawn(4, [](RaceManager& r) { r._raceType = RaceType::Drift; });
    ASSERT_NE(Player(), nullptr);
    // Counts the components instead of asking for one, because a second drift controller would go
    // unnoticed otherwise.
    EXPECT_EQ(Player()->GetComponents<DriftPointController>().size(), 1u);
    EXPECT_EQ(Player()->GetComponent<TimeTrialConfig>(), nullptr);

    // A vehicle that brings its own drift scoring keeps just that one.
    Spawn(4, [](RaceManager& r) {
        r._raceType = RaceType::Drift;
        // Added to the template, so the spawned copy brings it along. The 7 marks it: if spawning
        // replaced the controller by a new one, the value would be lost even though the count
        // stayed at 1.
        r.playerCar->AddComponent<DriftPointController>()->maxMultiply = 7;
    });
    ASSERT_NE(Player(), nullptr);
    ASSERT_EQ(Player()->GetComponents<DriftPointController>().size(), 1u);
    EXPECT_EQ(Player()->GetComponent<DriftPointController>()->maxMultiply, 7);

    // The counter-check: in a circuit race no racer, player or opponent, may have either
    // component.
    Spawn(4, [](RaceManager& r) { r._raceType = RaceType::Circuit; });
    for (Statistics* s : Racers()) {
        EXPECT_EQ(s->GetComponent<DriftPointController>(), nullptr);
        EXPECT_EQ(s->GetComponent<TimeTrialConfig>(), nullptr);
    }
}

// ---- names --------------------------------------------------------------------------------------------

TEST_F(RaceSpawningTest, RacersAreNamedAndLoseTheCloneSuffix) {
    // Three opponents draw from the list, and a name that is given out is removed: 4 names leave 4
    // - 3 = 1, and 3 leave 0. The player never takes one from it. The list is loaded even when
    // opponents keep their own names, so all 3 are then left. The first row mixes line endings; a
    // carriage return kept in "Bruno" would fail the lookup.
    struct Case {
        const char* name;
        bool assignPlayer, assignAi;
        const char* playerName;
        const char* names;  // the RacerNames text
        // expected
        const char* player;
        bool opponentsFromList;
        size_t namesLeft;
    } cases[] = {
        {"both named", true, true, "You", "Ada\nBruno\r\nCarmen\nDario\n", "You", true, 1},
        {"own player name", true, true, "Zed", "Ada\nBruno\nCarmen\n", "Zed", true, 0},
        {"player keeps its own", false, true, "Zed", "Ada\nBruno\nCarmen\n", "Template", true, 0},
        {"opponents keep theirs", true, false, "You", "Ada\nBruno\nCarmen\n", "You", false, 3},
    };
    const std::set<std::string> list = {"Ada", "Bruno", "Carmen", "Dario"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        WriteAsset("resources/RacerNames.txt", c.names);
        BuildTrack();
        MakeRace([&](RaceManager& r) {
            r.showStartingGrid = true;
            r.assignPlayerName = c.assignPlayer;
            r.assignAiRacerNames = c.assignAi;
            r.playerName = c.playerName;
            r.aiDifficulty = OpponentControl::AiDifficulty::Hard;
            // Known names on the templates show whether spawning overwrote them. Opponents get
            // their object's name, so an untouched copy can be checked against its own object.
            r.playerCar->GetComponent<Statistics>()->racerDetails.racerName = "Template";
            for (auto& t : r.opponentCars) t->GetComponent<Statistics>()->racerDetails.racerName = t->name;
        });
        Frame();
        ASSERT_EQ(Racers().size(), 4u);
        std::set<std::string> opponentNames;
        for (Statistics* s : Racers()) {
            const std::string& object = s->gameObject()->name;
            EXPECT_EQ(object.find("(Clone)"), std::string::npos) << object;
            if (s->CompareTag("Player")) {
                EXPECT_EQ(object, "Player");
                EXPECT_EQ(s->racerDetails.racerName, c.player);
                continue;
            }
            // rfind with position 0 tests the start only, so any of the rival templates will do.
            EXPECT_EQ(object.rfind("Rival", 0), 0u) << object;
            EXPECT_EQ(s->GetComponent<OpponentControl>()->difficulty, OpponentControl::AiDifficulty::Hard);
            opponentNames.insert(s->racerDetails.racerName);
            if (c.opponentsFromList) {
                EXPECT_TRUE(list.count(s->racerDetails.racerName)) << s->racerDetails.racerName;
            } else {
                EXPECT_EQ(s->racerDetails.racerName, object);
            }
        }
        // Holds in the last row as well, where the names are the templates' own and differ from
        // the start.
        EXPECT_EQ(opponentNames.size(), 3u);  // a name is never given twice
        EXPECT_EQ(race->opponentNamesList.size(), c.namesLeft);
    }
}

// One name for three opponents: whoever draws "Ada" has it, and the other two keep the name of
// their template.
TEST_F(RaceSpawningTest, RunningOutOfNamesLeavesTheRestWithTheirOwn) {
    WriteAsset("resources/RacerNames.txt", "Ada\n");
    LogCapture log;
    Spawn(4, [](RaceManager& r) {
        for (auto& t : r.opponentCars) t->GetComponent<Statistics>()->racerDetails.racerName = t->name;
    });
    std::multiset<std::string> names;
    for (Statistics* s : Racers())
        if (!s->CompareTag("Player")) names.insert(s->racerDetails.racerName);
    EXPECT_EQ(names.count("Ada"), 1u);
    EXPECT_EQ(names.size(), 3u);
    size_t warnings = 0;
    // Counts the lines instead of just looking for one: two opponents go without a name, yet the
    // warning must come once, not once for each of them.
    for (const auto& e : log.entries())
        warnings += e.text.find("Not enough racer names") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

// The lines already covered by the list are skipped by count, not by content. With X and Y held,
// the first two lines, "a" and the empty one, are passed over and "b" and "c" are added. A line
// break at the end of the text adds no empty name, and carriage returns are dropped.
TEST_F(RaceSpawningTest, LoadRacerNamesAppendsEachLineBeyondWhatTheListHolds) {
    struct Case {
        std::vector<std::string> before;
        const char* text;
        std::vector<std::string> after;
    } cases[] = {
        {{}, "a\n\nb\nc", {"a", "", "b", "c"}},  // empty lines count as names
        {{"X", "Y"}, "a\n\nb\nc\n", {"X", "Y", "b", "c"}},
        {{"X"}, "a\r\nb\r\n", {"X", "b"}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        ResetEngine();
        WriteAsset("resources/RacerNames.txt", c.text);
        // A bare manager without track or race is enough, since the method is called directly.
        auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        manager->opponentNamesList = c.before;
        manager->LoadRacerNames();
        EXPECT_EQ(manager->opponentNamesList, c.after) << c.text;
        // Also holds for the empty text: a file without names is still found, which is not the
        // same as a missing one.
        EXPECT_NE(manager->opponentNames.get(), nullptr);
    }
}

// No names file is written in this test. The racers must still spawn, so the error is a report and
// does not stop the race from being set up.
TEST_F(RaceSpawningTest, AMissingNamesListIsReportedAndTheOpponentsKeepTheirNames) {
    LogCapture log;
    Spawn(4, [](RaceManager& r) {
        for (auto& t : r.opponentCars) t->GetComponent<Statistics>()->racerDetails.racerName = t->name;
    });
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "Names not found! Please add a .txt file named 'RacerNames' with a list of names to "
                     "/Resources folder."));
    EXPECT_TRUE(race->opponentNamesList.empty());
    EXPECT_EQ(RacerNamed("Rival2")->racerDetails.racerName, "Rival2");
}

TEST_F(RaceSpawningTest, MarkersAndNameTagsAreMadeOnlyWhenSwitchedOnAndSet) {
    // Four racers give 1 player marker and 3 opponent markers. Name tags go to the opponents
    // alone, hence 3 and not 4. A switch that is on without a template to copy makes nothing.
    struct Case {
        const char* name;
        bool pointers, names, templates;
        size_t playerMarkers, opponentMarkers, nameTags;
    } cases[] = {
        {"all on", true, true, true, 1, 3, 3},
        {"pointers off", false, true, true, 0, 0, 3},
        {"names off", true, false, true, 1, 3, 0},
        {"no templates", true, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAsset("resources/RacerNames.txt", "Ada\nBruno\nCarmen\n");
        Spawn(4, [&](RaceManager& r) {
            r.showRacerPointers = c.pointers;
            r.showRacerNames = c.names;
            if (c.templates) {
                // Made inside the lambda because Spawn resets the engine first. The templates
                // themselves lack the "(Clone)" ending, so the count below sees only the copies.
                r.playerPointer.Set(engine().NewObject("PlayerMarker", nullptr));
                r.opponentPointer.Set(engine().NewObject("OpponentMarker", nullptr));
                r.racerName.Set(engine().NewObject("NameTag", nullptr));
            }
        });
        size_t player = 0, opponent = 0, tags = 0;
        engine().ForEachObject(
            [&](GameObject* go) {
                player += go->name == "PlayerMarker(Clone)";
                opponent += go->name == "OpponentMarker(Clone)";
                tags += go->name == "NameTag(Clone)";
                return true;
            },
            false);
        EXPECT_EQ(player, c.playerMarkers);
        EXPECT_EQ(opponent, c.opponentMarkers);
        EXPECT_EQ(tags, c.nameTags);
    }
}

TEST_F(RaceSpawningTest, SpawningRefreshesTheRankManager) {
    ResetEngine();
    SetUp();
    BuildTrack();
    // The rank manager has to exist before the frame that spawns. The test never tells it about
    // the racers, so both counts can only be right if spawning passes them on.
    MakeRankManager();
    MakeRace([](RaceManager& r) { r.showStartingGrid = true; });
    Frame();
    EXPECT_EQ(ranks->totalRacers, 4);
    EXPECT_EQ(ranks->currentRacers, 4);
}

}  // namespace
}  // namespace nl::racetest
