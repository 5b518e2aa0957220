// Knockouts, the elimination clock, the end of an elimination race, respawns and the layer and input
// switches the race session puts racers through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "race/race_fixture.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// Takes a race built by RaceFixture past its start and checks what the race manager does to racers
// who are knocked out, eliminated, respawned or stopped. SpawnRace holds the race on the starting
// grid and then forces the Racing state, so no countdown runs and a test calls the manager's
// methods itself. EliminationTest lets the countdown and the elimination clock run and samples the
// racers after each frame. Two tests use a bare manager with hand-filled lists instead. A new
// build replaces the engine, so pointers taken from an earlier race must not be used after it.
class RaceKnockoutTest : public RaceFixture {
  protected:
    // A spawned race with the interface and the rank manager, in the Racing state but not started.
    void SpawnRace(RaceType type, const std::function<void(RaceManager&)>& configure = {}) {
        // The test framework has already called SetUp once, but a test may build several races.
        // The reset drops the old engine, and SetUp then gives the new one its physics world and
        // scene name, so the order matters.
        ResetEngine();
        SetUp();
        BuildTrack();
        MakeRaceUI();
        MakeRankManager();
        MakeRace([&](RaceManager& r) {
            r._raceType = type;
            // The starting grid keeps the manager from launching its countdown, so raceStarted
            // stays false until a test calls StartRace.
            r.showStartingGrid = true;
            r.playerStartRank = 1;
            // Set on the templates, before the racers are copied from them, so the spawned
            // opponents carry names the message checks can expect.
            for (auto& t : r.opponentCars) t->GetComponent<Statistics>()->racerDetails.racerName = t->name;
            // Runs last, so a test can override any of the settings above.
            if (configure) configure(r);
        });
        // This frame spawns the racers and leaves the race in the StartingGrid state; switching to
        // Racing any earlier would be overwritten.
        Frame();
        race->SwitchRaceState(RaceState::Racing);
    }

    // Collects every descendant with an explicit stack and leaves out `top` itself, because the
    // racer's own layer is checked separately. A template racer gives two parts, Body and Light.
    static std::vector<GameObject*> Below(GameObject* top) {
        std::vector<GameObject*> out;
        std::vector<Transform*> stack(top->transform()->children().begin(),
                                      top->transform()->children().end());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            out.push_back(t->gameObject());
            stack.insert(stack.end(), t->children().begin(), t->children().end());
        }
        return out;
    }
    // The top object and its parts are compared with different layers: a layer switch is meant to
    // reach the parts only, so `top` stays "Vehicle" by default.
    static void ExpectLayers(GameObject* racer, const char* below, const char* top = "Vehicle") {
        EXPECT_EQ(racer->layer(), LayerMask::NameToLayer(top)) << racer->name;
        const std::vector<GameObject*> parts = Below(racer);
        // Without a minimum count an empty hierarchy would pass the loop below. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_GE(parts.size(), 2u);  // the body and the light under it
        for (GameObject* part : parts) EXPECT_EQ(part->layer(), LayerMask::NameToLayer(below)) << part->name;
    }
};

TEST_F(RaceKnockoutTest, AKnockoutShowsTheMessagesOfItsRaceType) {
    struct Case {
        RaceType type;
        const char* title;
        const char* reason;
        // Follows the racer's name directly, hence the leading space: "Rival2" gives "Rival2
        // eliminated."
        const char* suffix;
    } cases[] = {
        {RaceType::Elimination, "ELIMINATED", "You were eliminated from the race.", " eliminated."},
        {RaceType::LapKnockout, "KNOCKED OUT", "You were knocked out of the race.", " knocked out."},
        {RaceType::Checkpoints, "TIMED OUT", "You ran out of time.", " timed out."},
    };
    for (const Case& c : cases) {
        for (bool player : {true, false}) {
            SCOPED_TRACE(std::string(c.title) + (player ? ", the player" : ", an opponent"));
            // "Zed" differs from the object name "Player", so the message can match only if it is
            // built from playerName.
            SpawnRace(c.type, [](RaceManager& r) { r.playerName = "Zed"; });
            Statistics* racer = player ? Player() : RacerNamed("Rival2");
            ASSERT_NE(racer, nullptr);

            // Everything below is checked without another frame, so the knockout must take full
            // effect inside this call.
            race->KnockoutRacer(racer);
            EXPECT_TRUE(racer->knockedOut);
            EXPECT_EQ(ui->racingUI.raceInfo->text,
                      (player ? std::string("Zed") : std::string("Rival2")) + c.suffix);
            if (player) {
                EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
                EXPECT_EQ(ui->failTitle->text, c.title);
                EXPECT_EQ(ui->failReason->text, c.reason);
            } else {
                // An opponent's knockout writes the info line but leaves the player's race state
                // and fail panel alone.
                EXPECT_EQ(race->_raceState, RaceState::Racing);
                EXPECT_EQ(ui->failTitle->text, "");
                EXPECT_EQ(ui->failReason->text, "");
            }
            ExpectLayers(racer->gameObject(), "IgnoreCollision");
            EXPECT_EQ(ranks->currentRacers, 3);  // out of the ranking
        }
    }
}

TEST_F(RaceKnockoutTest, WithoutRaceInfoMessagesAKnockoutIsSilent) {
    SpawnRace(RaceType::Checkpoints, [](RaceManager& r) { r.showRaceInfoMessages = false; });
    // A checkpoint race would otherwise write "Rival1 timed out."; the switch silences the text,
    // not the knockout.
    race->KnockoutRacer(RacerNamed("Rival1"));
    EXPECT_EQ(ui->racingUI.raceInfo->text, "");
    EXPECT_TRUE(RacerNamed("Rival1")->knockedOut);
}

// ---- the elimination clock ----------------------------------------------------------------------------

struct Knockout {
    // The object's name rather than racerName, so the player appears as "Player".
    std::string racer;
    float at;  // s after the race started
};

class EliminationTest : public RaceKnockoutTest {
  protected:
    // An elimination race of four standing racers, the player on `playerPlace`; the rest of the grid is
    // filled in order, so the racer furthest back is on the last place. Runs `seconds` after the start
    // and notes each knockout.
    std::vector<Knockout> Run(int playerPlace, float seconds) {
        ResetEngine();
        SetUp();
        BuildTrack();
        MakeRaceUI();
        MakeRankManager();
        MakeRace([&](RaceManager& r) {
            r._raceType = RaceType::Elimination;
            // Three knockouts at 5, 10 and 15 s fit well inside the times the tests run.
            r.eliminationTime = 5;
            r.countdownDelay = 0;
            r.countdownFrom = 0;
            r.playerStartRank = playerPlace;
            for (auto& t : r.opponentCars) t->GetComponent<Statistics>()->racerDetails.racerName = t->name;
        });
        // Even with no delay and no numbers the start comes about a second later. The limit of 200
        // frames turns a race that never starts into a failure instead of an endless loop.
        for (int i = 0; i < 200 && !race->raceStarted; ++i) Frame();
        EXPECT_TRUE(race->raceStarted);
        startedAt = Time::time();
        std::vector<Knockout> out;
        // Gathered once after spawning; `seen` runs parallel to it by index. This relies on
        // knocked-out racers staying in the scene.
        std::vector<Statistics*> racers = Racers();
        std::vector<bool> seen(racers.size(), false);
        for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
            Frame();
            // knockedOut stays set, so `seen` keeps each racer to one entry, stamped with the
            // frame the flag first showed.
            for (size_t k = 0; k < racers.size(); ++k)
                if (racers[k]->knockedOut && !seen[k]) {
                    seen[k] = true;
                    out.push_back({racers[k]->gameObject()->name, Time::time() - startedAt});
                }
            // Keeps the first frame of completion only. A value still at -1 means the race never
            // completed, and Run does not reset it, so call Run once per test.
            if (race->raceCompleted && finishedAt < 0) finishedAt = Time::time() - startedAt;
        }
        return out;
    }
    float startedAt = 0;
    float finishedAt = -1;
};

TEST_F(EliminationTest, TheLastRacerGoesEveryIntervalAndThePlayerLeftAloneFinishes) {
    // The player has the pole and Rival1 to Rival3 stand behind in order. The last knockout comes
    // near 15 s and completion 3 s later, so 22 s covers both.
    const std::vector<Knockout> out = Run(1, 22);
    ASSERT_EQ(out.size(), 3u);
    const char* order[] = {"Rival3", "Rival2", "Rival1"};  // from the back of the grid forwards
    // Every five seconds, give or take the frame the clock runs out in.
    float previous = 0;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k].racer, order[k]);
        // Measured from the previous knockout, so the frame lost in one interval does not add up
        // over three. The tolerance is a little over two 0.02 s frames.
        EXPECT_NEAR(out[k].at - previous, 5.0f, 0.045f) << order[k];
        previous = out[k].at;
    }
    // Both times come from the same pass of Run's loop, so they match exactly when the finish
    // falls in the frame of the last knockout.
    EXPECT_FLOAT_EQ(finishedAt, out[2].at);  // the player was left alone
    EXPECT_TRUE(Player()->finishedRace);
    EXPECT_FALSE(Player()->knockedOut);
    EXPECT_EQ(race->eliminationList.size(), 1u);
    EXPECT_EQ(race->_raceState, RaceState::Complete);  // 3 s after the finish
}

TEST_F(EliminationTest, AnEliminatedPlayerWatchesTheOthersGoUntilOneIsLeft) {
    // On place 4 the player is last and goes first. Running to 25 s leaves ten seconds after the
    // third knockout in which a late finish would show.
    const std::vector<Knockout> out = Run(4, 25);
    ASSERT_EQ(out.size(), 3u);
    const char* order[] = {"Player", "Rival3", "Rival2"};
    float previous = 0;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k].racer, order[k]);
        EXPECT_NEAR(out[k].at - previous, 5.0f, 0.045f) << order[k];
        previous = out[k].at;
    }
    EXPECT_EQ(ui->failTitle->text, "ELIMINATED");
    EXPECT_EQ(ui->failReason->text, "You were eliminated from the race.");
    EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
    EXPECT_FALSE(race->raceCompleted);
    EXPECT_LT(finishedAt, 0);
}

TEST_F(RaceKnockoutTest, TheEliminationWalkLooksAtTheRacerMovedIntoARemovedPlaceOnlyNextTime) {
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    manager->_raceType = RaceType::Elimination;
    auto racer = [](const std::string& name, bool player, bool out) {
        GameObject* go = GameObject::Create(name);
        if (player) go->tag = "Player";
        auto* s = go->AddComponent<Statistics>();
        s->SetEnabled(false);
        s->knockedOut = out;
        return s;
    };
    Statistics* a = racer("A", false, true);
    Statistics* b = racer("B", false, true);
    Statistics* p = racer("P", true, false);
    // Two knocked-out racers in a row are the case that matters. Removing A at index 0 moves B
    // there while the walk goes on to index 1, now P, leaving B and P.
    manager->eliminationList = {a, b, p};

    manager->AllOpponentsEliminated();
    ASSERT_EQ(manager->eliminationList.size(), 2u);  // B slid into A's place and was skipped
    EXPECT_EQ(manager->eliminationList[0].get(), b);
    EXPECT_FALSE(p->finishedRace);

    manager->AllOpponentsEliminated();
    ASSERT_EQ(manager->eliminationList.size(), 1u);
    // The player finishes only once a single entry is left; after the first call there were still
    // two.
    EXPECT_TRUE(p->finishedRace);

    // A racer whose object is gone leaves the list like a knocked-out one.
    Statistics* c = racer("C", false, false);
    manager->eliminationList = {p, c};
    // Destruction is immediate, so the list's entry for C is already dead when the next walk
    // reaches it.
    DestroyImmediate(c->gameObject());
    manager->AllOpponentsEliminated();
    EXPECT_EQ(manager->eliminationList.size(), 1u);
}

TEST_F(RaceKnockoutTest, TheLastPlaceIsTheLastRacerStillInTheRanking) {
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    EXPECT_EQ(manager->GetLastPlace(), nullptr);  // no rank manager
    auto* rankManager = GameObject::Create("RankManager")->AddComponent<RankManager>();
    rankManager->SetEnabled(false);
    std::vector<Statistics*> racers;
    for (const char* name : {"First", "Second", "Third", "Out"}) {
        GameObject* go = GameObject::Create(name);
        racers.push_back(go->AddComponent<Statistics>());
        racers.back()->SetEnabled(false);
    }
    for (size_t k = 0; k < racers.size(); ++k) rankManager->racerRanks[k].racer = racers[k]->gameObject();
    // currentRacers counts the racers still ranked, so the last one sits at index currentRacers -
    // 1: with 3 that is Third, although Out still fills the next slot. Counts outside the list
    // must give null.
    struct Case {
        int currentRacers;
        Statistics* expected;
    } cases[] = {{3, racers[2]}, {1, racers[0]}, {0, nullptr}, {-2, nullptr}, {1000, nullptr}};
    for (const Case& c : cases) {
        rankManager->currentRacers = c.currentRacers;
        EXPECT_EQ(manager->GetLastPlace(), c.expected) << c.currentRacers;
    }
}

// ---- respawns -----------------------------------------------------------------------------------------

TEST_F(RaceKnockoutTest, ARespawnPutsTheRacerAboveTheNodeFacingAlongAndPassesThroughForAWhile) {
    SpawnRace(RaceType::Circuit);
    Statistics* racer = RacerNamed("Rival2");
    ASSERT_NE(racer, nullptr);
    GameObject* go = racer->gameObject();
    // Node 2 has a plain successor, node 3, so the expected heading needs no wrap to the first
    // node.
    Transform* node = nodes[2];

    // Before the start a respawn request is ignored.
    const Vector3 before = go->transform()->position();
    race->RespawnRacer(go, node, 3);
    EXPECT_LT(Vector3::Distance(go->transform()->position(), before), 0.01f);
    ExpectLayers(go, "Vehicle");

    // The state was Racing already; it is raceStarted, set here, that lets a respawn through.
    race->StartRace();
    go->transform()->SetRotation(Quaternion::Euler(0, 40, 180));  // on its roof
    auto* body = go->GetComponent<Rigidbody>();
    // Non-zero speed and spin give the respawn something to clear.
    body->SetVelocity(Vector3(3, 1, 0));
    body->SetAngularVelocity(Vector3(0, 2, 0));
    race->RespawnRacer(go, node, 3);

    EXPECT_LT(Vector3::Distance(go->transform()->position(), node->position() + Vector3(0, 0.3f, 0)), 1e-4f);
    // Node 2 lies at (60, 0, 60) and node 3 near (102.4, 0, 42.4), so the racer should face about
    // (0.92, 0, -0.38).
    const Vector3 along = (nodes[3]->position() - node->position()).normalized();
    EXPECT_GT(Vector3::Dot(go->transform()->forward(), along), 0.9999f);
    EXPECT_GT(Vector3::Dot(go->transform()->up(), Vector3::up), 0.999f);
    EXPECT_LT(body->velocity().magnitude(), 1e-4f);
    EXPECT_LT(body->angularVelocity().magnitude(), 1e-4f);
    ExpectLayers(go, "IgnoreCollision");

    // Checks either side of the 3 s passed to RespawnRacer: still passing through at 2.9 s, back
    // to normal at 3.1 s.
    Simulate(2.9f);
    ExpectLayers(go, "IgnoreCollision");
    Simulate(0.2f);
    // Back to the racer's own layer, the one its top object never left.
    ExpectLayers(go, "Vehicle");
}

TEST_F(RaceKnockoutTest, ChangeLayerMovesEveryPartBelowTheRacerButNotTheRacer) {
    SpawnRace(RaceType::Circuit);
    GameObject* go = Player()->gameObject();
    RaceManager::ChangeLayer(go, "Water");
    ExpectLayers(go, "Water");

    LogCapture log;
    // An unknown layer name is reported and leaves every part on the layer it had.
    RaceManager::ChangeLayer(go, "NoSuchLayer");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchLayer"));
    ExpectLayers(go, "Water");
    RaceManager::ChangeLayer(nullptr, "Default");  // nothing to change, nothing to break
}

TEST_F(RaceKnockoutTest, DisableRacerInputSwitchesTheDriverOffAndStopsTheClocks) {
    SpawnRace(RaceType::Circuit);
    // The template gives each racer one kind of control, so one of the two branches below applies
    // to each.
    for (Statistics* racer : {Player(), RacerNamed("Rival1")}) {
        race->DisableRacerInput(racer->gameObject());
        if (auto* p = racer->GetComponent<PlayerControl>()) {
            EXPECT_FALSE(p->enabled());
        }
        if (auto* o = racer->GetComponent<OpponentControl>()) {
            EXPECT_FALSE(o->enabled());
        }
        // The clocks are checked through finishedRace, which the call sets although nobody crossed
        // the line.
        EXPECT_TRUE(racer->finishedRace);
    }
}

}  // namespace
}  // namespace nl::racetest
