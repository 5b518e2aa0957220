// The ranking: order by completion with the rank tie-break, by trap speeds in a speed-trap race, medal
// grades in a drift race, the racer counts and what a knockout does to the list.
#include "race/rank_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "race/drift_point_controller.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {
namespace {

using RaceType = RaceManager::RaceType;

// Racers without a circuit: their trackers keep whatever completion the test gives them.
class RankManagerTest : public scenetest::SceneTest {
  protected:
    void MakeScene(RaceType type) {
        ResetEngine();
        racers.clear();
        race = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        race->_raceType = type;
        race->showStartingGrid = true;
        ranks = GameObject::Create("RankManager")->AddComponent<RankManager>();
    }

    Statistics* AddRacer(const std::string& name, float completion, float speedRecord = 0, int rank = 0) {
        GameObject* go = GameObject::Create(name);
        auto* stats = go->AddComponent<Statistics>();
        auto* tracker = go->AddComponent<ProgressTracker>();
        stats->speedRecord = speedRecord;
        stats->rank = rank;
        tracker->raceCompletion = completion;
        racers.push_back(stats);
        return stats;
    }

    // The racers' names in list order, for the first `count` entries.
    std::vector<std::string> Order(size_t count) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < count && i < ranks->racerRanks.size(); ++i) {
            GameObject* r = ranks->racerRanks[i].racer.get();
            out.push_back(r ? r->name : "-");
        }
        return out;
    }

    LogCapture quiet;  // the race manager has nothing to spawn and says so
    RaceManager* race = nullptr;
    RankManager* ranks = nullptr;
    std::vector<Statistics*> racers;
};

TEST_F(RankManagerTest, RacersAreOrderedBestFirstAndRankedInThatOrder) {
    // Racers P, Q, R are added in this order.
    struct Case {
        const char* name;
        RaceType type;
        std::vector<float> completion;
        std::vector<float> speeds;
        std::vector<int> ranksBefore;
        std::vector<std::string> order;
    } cases[] = {
        {"by completion", RaceType::Circuit, {10, 30, 20}, {0, 0, 0}, {0, 0, 0}, {"Q", "R", "P"}},
        // 40.00 each: the one ranked ahead before stays ahead (40 - 0.0001 against 40 - 0.0002).
        {"tie, the first added was second", RaceType::Circuit, {40, 40}, {0, 0}, {2, 1}, {"Q", "P"}},
        {"tie, the first added was first", RaceType::Circuit, {40, 40}, {0, 0}, {1, 2}, {"P", "Q"}},
        {"speed trap: by summed trap speeds, whoever is ahead on the track",
         RaceType::SpeedTrap,
         {90, 10, 50},
         {100, 250, 0},
         {1, 3, 2},
         {"Q", "P", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeScene(c.type);
        for (size_t i = 0; i < c.completion.size(); ++i)
            AddRacer(std::string(1, static_cast<char>('P' + i)), c.completion[i], c.speeds[i],
                     c.ranksBefore[i]);
        Frame();
        ranks->RefreshRacerCount();
        ASSERT_EQ(ranks->totalRacers, static_cast<int>(c.completion.size()));
        ASSERT_EQ(ranks->currentRacers, static_cast<int>(c.completion.size()));
        EXPECT_EQ(ranks->racerRanks.size(), c.completion.size());  // shortened to the racers present

        Frame();
        EXPECT_EQ(Order(c.order.size()), c.order);

        Simulate(0.1f);  // the first write of the ranks
        for (size_t pos = 0; pos < c.order.size(); ++pos) {
            Statistics* racer = GameObject::Find(c.order[pos])->GetComponent<Statistics>();
            EXPECT_EQ(racer->rank, static_cast<int>(pos) + 1) << c.order[pos];
        }
    }
}

TEST_F(RankManagerTest, TheTieBreakKeepsTheRacerThatWasAhead) {
    MakeScene(RaceType::Circuit);
    Statistics* second = AddRacer("Second", 40, 0, 2);
    Statistics* first = AddRacer("First", 40, 0, 1);
    Frame();
    ranks->RefreshRacerCount();
    Frame();
    EXPECT_EQ(Order(2), (std::vector<std::string>{"First", "Second"}));
    Simulate(0.6f);
    EXPECT_EQ(first->rank, 1);
    EXPECT_EQ(second->rank, 2);
}

TEST_F(RankManagerTest, RanksAreZeroUntilTheFirstWriteAndThenFollowEveryHalfSecond) {
    MakeScene(RaceType::Circuit);
    Statistics* a = AddRacer("A", 10);
    Statistics* b = AddRacer("B", 20);
    Frame();  // the scene starts; the first write is 0.1 s away
    ranks->RefreshRacerCount();
    Simulate(0.04f);
    EXPECT_EQ(a->rank, 0);
    Simulate(0.1f);
    EXPECT_EQ(a->rank, 2);
    EXPECT_EQ(b->rank, 1);

    // A overtakes; the ranks follow at the next write, not before.
    a->GetComponent<ProgressTracker>()->raceCompletion = 30;
    Simulate(0.2f);
    EXPECT_EQ(a->rank, 2);
    Simulate(0.4f);
    EXPECT_EQ(a->rank, 1);
    EXPECT_EQ(b->rank, 2);
}

TEST_F(RankManagerTest, ADriftRaceGradesByDriftPoints) {
    struct Case {
        float points;
        bool hasScoring;
        int rank;
    } cases[] = {{10000, true, 1}, {25000, true, 1}, {9999, true, 2}, {5000, true, 2},
                 {1000, true, 3},  {999, true, 4},   {0, true, 4},    {0, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + (c.hasScoring ? "" : ", no drift scoring on the racer"));
        MakeScene(RaceType::Drift);
        race->goldDriftPoints = 10000;
        race->silverDriftPoints = 5000;
        race->bronzeDriftPoints = 1000;
        Statistics* racer = AddRacer("Drifter", 50);
        if (c.hasScoring)
            racer->gameObject()->AddComponent<DriftPointController>()->totalDriftPoints = c.points;
        Frame();
        ranks->RefreshRacerCount();
        Simulate(0.2f);
        EXPECT_EQ(racer->rank, c.rank);
    }
}

TEST_F(RankManagerTest, AKnockedOutRacerLeavesTheRaceButStaysListedBelowTheOthers) {
    MakeScene(RaceType::Checkpoints);
    // The leader runs out of time: its completion freezes above everyone still racing.
    Statistics* leader = AddRacer("Leader", 60);
    Statistics* middle = AddRacer("Middle", 40);
    Statistics* last = AddRacer("Last", 20);
    Frame();
    ranks->RefreshRacerCount();
    Simulate(0.2f);
    ASSERT_EQ(leader->rank, 1);

    leader->knockedOut = true;
    ranks->RefreshRacerCount();
    EXPECT_EQ(ranks->totalRacers, 3);
    EXPECT_EQ(ranks->currentRacers, 2);
    ASSERT_EQ(ranks->racerStats.size(), 2u);

    Simulate(0.6f);
    EXPECT_EQ(Order(3), (std::vector<std::string>{"Middle", "Last", "Leader"}));
    EXPECT_EQ(middle->rank, 1);
    EXPECT_EQ(last->rank, 2);
    EXPECT_EQ(leader->rank, 1);  // kept from before, no new ranks

    // The last place the race manager knocks out next is the last one still racing.
    EXPECT_EQ(race->GetLastPlace(), last);

    // Counting again changes nothing.
    ranks->RefreshRacerCount();
    EXPECT_EQ(ranks->currentRacers, 2);
}

TEST_F(RankManagerTest, CountsLeaveOutInactiveAndDestroyedRacers) {
    MakeScene(RaceType::Circuit);
    AddRacer("A", 10);
    Statistics* b = AddRacer("B", 20);
    Statistics* parked = AddRacer("Parked", 30);
    parked->gameObject()->SetActive(false);
    Frame();
    ranks->RefreshRacerCount();
    EXPECT_EQ(ranks->totalRacers, 2);
    EXPECT_EQ(ranks->currentRacers, 2);

    Destroy(b->gameObject());
    Frame();
    ranks->RefreshRacerCount();
    EXPECT_EQ(ranks->totalRacers, 1);
    EXPECT_EQ(ranks->currentRacers, 1);
    Frame();
    EXPECT_EQ(Order(1), (std::vector<std::string>{"A"}));
}

TEST_F(RankManagerTest, TheInstanceIsTheLiveManager) {
    MakeScene(RaceType::Circuit);
    EXPECT_EQ(RankManager::instance, ranks);
    Destroy(ranks->gameObject());
    Frame();
    EXPECT_EQ(RankManager::instance, nullptr);
}

}  // namespace
}  // namespace nl
