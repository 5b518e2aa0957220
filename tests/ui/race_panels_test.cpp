// The race panels: the start sequence, panels per race state, the interstitial on pausing and leaving,
// starting grid, results, drift results, rewards, the end-of-race HUD, fades, restart and exit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "race/drift_point_controller.h"
#include "ui/race_ui_test_support.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;
using AdKind = RecordingAdMediation::Kind;

// Gives the interface all its panels as bare elements, so that a test can read from activeSelf
// which ones are showing. It also writes two tiny scene files whose root objects have distinct
// names, by which the exit and restart tests recognise what was loaded.
class RacePanelsTest : public RaceUiTest {
  protected:
    void SetUp() override {
        RaceUiTest::SetUp();
        ui->startingGridPanel = Element("StartingGridPanel");
        ui->racePanel = Element("RacePanel");
        ui->pausePanel = Element("PausePanel");
        ui->failRacePanel = Element("FailRacePanel");
        ui->raceCompletePanel = Element("RaceCompletePanel");
        ui->replayPanel = Element("ReplayPanel");
        ui->raceResultsPanel = Element("RaceResultsPanel");
        ui->driftResultsPanel = Element("DriftResultsPanel");
        ui->driftUI.driftPanel = Element("DriftPanel");
        WriteAsset("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
        WriteAsset("scenes/Harbour.json", R"({"objects": [{"name": "HarbourRoot"}]})");
    }

    // The order has to match the panels lists in the test cases. The two results panels are left
    // out, as they follow the race type and not the state.
    std::vector<bool> Panels() const {
        return {ui->startingGridPanel->activeSelf(), ui->racePanel->activeSelf(),
                ui->pausePanel->activeSelf(),        ui->failRacePanel->activeSelf(),
                ui->raceCompletePanel->activeSelf(), ui->replayPanel->activeSelf()};
    }
    // A running total, so tests that make several requests compare it with an earlier value or
    // with a growing count.
    static size_t Interstitials() { return Ads::Recording()->CountOf(AdKind::Interstitial); }
};

// Sets each state directly and refreshes the panels without a frame. Exactly one of the six panels
// shows in each state, and pausing is the one change that asks for an advertisement and logs.
TEST_F(RacePanelsTest, PanelsFollowTheRaceState) {
    struct Case {
        RaceState state;
        std::vector<bool> panels;  // grid, race, pause, fail, complete, replay
    } cases[] = {
        {RaceState::StartingGrid, {true, false, false, false, false, false}},
        {RaceState::Racing, {false, true, false, false, false, false}},
        {RaceState::Paused, {false, false, true, false, false, false}},
        {RaceState::Complete, {false, false, false, false, true, false}},
        {RaceState::KnockedOut, {false, false, false, true, false, false}},
        {RaceState::Replay, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Made anew for each case, so the messages of the paused case cannot satisfy a later one.
        LogCapture log;
        const size_t before = Interstitials();
        race->_raceState = c.state;
        ui->UpdateUIPanels();
        EXPECT_EQ(Panels(), c.panels);
        const bool paused = c.state == RaceState::Paused;
        EXPECT_EQ(Interstitials() - before, paused ? 1u : 0u);
        // The text is compared as it is logged, so changing the message means changing it here
        // too.
        EXPECT_EQ(log.Contains(LogLevel::Info, "oyun durduruldu."), paused);
        // The recording service closes the advertisement at once.
        EXPECT_EQ(log.Contains(LogLevel::Info, "Interstitial closed from: Recording -> Resume Game "),
                  paused);
    }
}

// PauseResume switches between the two states. The count grows on each pause and stands still on
// each resume, which gives 1, 1, 2, 2.
TEST_F(RacePanelsTest, EveryPauseRequestsAnInterstitialAndResumingNone) {
    race->_raceState = RaceState::Racing;
    Frame();
    ASSERT_EQ(Interstitials(), 0u);
    const size_t expected[] = {1, 1, 2, 2};  // pause, resume, pause, resume
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        ui->PauseResume();
        // Even steps pause and odd ones resume, since the race starts out running.
        const bool paused = i % 2 == 0;
        EXPECT_EQ(race->_raceState, paused ? RaceState::Paused : RaceState::Racing);
        EXPECT_EQ(ui->pausePanel->activeSelf(), paused);
        EXPECT_EQ(ui->racePanel->activeSelf(), !paused);
        EXPECT_EQ(Interstitials(), expected[i]);
    }
}

TEST_F(RacePanelsTest, AnInterstitialClosingAfterTheRaceIsGoneIsIgnored) {
    // Manual mode keeps the advertisement open until CompleteAll, which leaves time to destroy the
    // interface in between.
    Ads::Recording()->mode = RecordingAdMediation::Mode::Manual;
    race->_raceState = RaceState::Paused;
    ui->UpdateUIPanels();
    ASSERT_EQ(Ads::Recording()->pendingCount(), 1u);
    // From here on ui is gone, while the advertisement still holds its closing callback. That
    // callback has to notice this and do nothing, which shows as a missing log line.
    engine().DestroyImmediate(canvas);
    LogCapture log;
    Ads::Recording()->CompleteAll();
    EXPECT_FALSE(log.Contains("Interstitial closed"));
}

// The first frame has to wipe texts left over in the scene, number and hide the standings rows,
// and open the panel of the current state. No racer is added, so nothing fills the texts again
// before they are checked.
TEST_F(RacePanelsTest, StartClearsTheListsAndShowsTheFirstPanel) {
    ui->startingGrid = MakeRows("Grid", 2);
    ui->raceResults = MakeRows("Result", 2);
    ui->racingUI.inRaceStandings = MakeRows("Standing", 3);
    ui->racingUI.raceInfo = MakeText("RaceInfo");
    ui->racingUI.countdown = MakeText("Countdown");
    ui->racingUI.finishedText = MakeText("Finished");
    ui->rewardTexts.rewardCurrency = MakeText("RewardCurrency");
    ui->rewardTexts.rewardVehicle = MakeText("RewardVehicle");
    ui->rewardTexts.rewardTrack = MakeText("RewardTrack");
    std::vector<Text*> cleared = {ui->racingUI.raceInfo,         ui->racingUI.countdown,
                                  ui->racingUI.finishedText,     ui->rewardTexts.rewardCurrency,
                                  ui->rewardTexts.rewardVehicle, ui->rewardTexts.rewardTrack};
    // Three columns are checked for the starting grid, and five for the results, which also clear
    // their times.
    for (const auto& row : ui->startingGrid)
        for (Text* t : {row.position.get(), row.name.get(), row.vehicleName.get()}) cleared.push_back(t);
    for (const auto& row : ui->raceResults)
        for (Text* t : {row.position.get(), row.name.get(), row.vehicleName.get(), row.bestLapTime.get(),
                        row.totalTime.get()})
            cleared.push_back(t);
    for (Text* t : cleared) t->text = "left over";
    race->_raceState = RaceState::StartingGrid;

    Frame();
    for (Text* t : cleared) EXPECT_EQ(t->text, "") << t->gameObject()->name;
    std::vector<std::string> numbers;
    // The standings are treated differently: their position texts are numbered from 1, not
    // emptied, and the rows themselves are hidden.
    for (const auto& row : ui->racingUI.inRaceStandings) {
        numbers.push_back(row.position->text);
        EXPECT_FALSE(RowObject(row)->activeSelf());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false, false, false, false}));
}

// A drift race shows the drift panel and the drift results in place of the normal results. Drift
// comes last in the cases, because the other two expect the point targets to be still empty.
TEST_F(RacePanelsTest, DriftRacesSwapTheResultsPanels) {
    struct Case {
        RaceType type;
        bool drift;
    } cases[] = {{RaceType::Circuit, false}, {RaceType::Elimination, false}, {RaceType::Drift, true}};
    auto& d = ui->driftUI;
    d.goldPoints = MakeText("Gold");
    d.silverPoints = MakeText("Silver");
    d.bronzePoints = MakeText("Bronze");
    // Ends in exactly one half to pin down the rounding: it goes up to 12,501, where rounding to
    // the nearest even number would give 12,500. Silver and bronze keep the race's own default
    // values.
    race->goldDriftPoints = 12500.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        race->_raceType = c.type;
        ui->ConfigureUiBasedOnRaceType();
        EXPECT_EQ(d.driftPanel->activeSelf(), c.drift);
        EXPECT_EQ(ui->driftResultsPanel->activeSelf(), c.drift);
        EXPECT_EQ(ui->raceResultsPanel->activeSelf(), !c.drift);
        EXPECT_EQ(d.goldPoints->text, c.drift ? "12,501" : "");
        EXPECT_EQ(d.silverPoints->text, c.drift ? "5,000" : "");
        EXPECT_EQ(d.bronzePoints->text, c.drift ? "1,000" : "");
    }
}

// Reads all five columns of a row. A grid row has the two time texts as well, and the tests expect
// them to stay empty.
std::vector<std::string> Row(const RaceUI::RacerInfoUI& r) {
    return {r.position->text, r.name->text, r.vehicleName->text, r.bestLapTime->text, r.totalTime->text};
}

TEST_F(RacePanelsTest, StartingGridListsTheRacersInRankOrder) {
    ui->startingGrid = MakeRows("Grid", 4);
    race->_raceState = RaceState::StartingGrid;
    Statistics* p = AddRacer("You", true, "Bolt");
    Statistics* alex = AddRacer("Alex", false, "Comet");
    Statistics* kim = AddRacer("Kim", false, "Dart");
    // The player was added first but is ranked third, so the test can tell rank order from the
    // order of creation.
    Rank({alex, kim, p});
    // The first frame finds the player and the second draws the list.
    Frame();
    Frame();
    EXPECT_EQ(Row(ui->startingGrid[0]), (std::vector<std::string>{"1", "Alex", "Comet", "", ""}));
    EXPECT_EQ(Row(ui->startingGrid[1]), (std::vector<std::string>{"2", "Kim", "Dart", "", ""}));
    EXPECT_EQ(Row(ui->startingGrid[2]), (std::vector<std::string>{"3", "You", "Bolt", "", ""}));
    EXPECT_EQ(Row(ui->startingGrid[3]), (std::vector<std::string>{"", "", "", "", ""}));

    // More racers than rows: the list is full and nothing breaks.
    ui->startingGrid.resize(2);
    Frame();
    // With two rows left for three racers, the last row still holds the second one and the third
    // is not listed.
    EXPECT_EQ(ui->startingGrid[1].name->text, "Kim");
}

// Covers what the total time column can hold: a time once the racer has finished, "Running..."
// before that, and "Knocked Out", which wins over a set finishedRace. A best lap that was never
// set shows as dashes.
TEST_F(RacePanelsTest, ResultsShowTimesRunningAndKnockedOutRacers) {
    ui->raceResults = MakeRows("Result", 5);
    race->_raceState = RaceState::Complete;
    Statistics* alex = AddRacer("Alex", false, "Comet");
    alex->finishedRace = true;
    alex->totalRaceTime = "03:10:00";
    alex->bestLapTime = "01:01:00";
    Statistics* p = AddRacer("You", true, "Bolt");
    p->finishedRace = true;
    p->totalRaceTime = "03:12:50";
    p->bestLapTime = "01:02:00";
    Statistics* kim = AddRacer("Kim", false, "Dart");
    kim->bestLapTime = "01:05:00";
    kim->totalRaceTime = "02:59:00";  // still counting: not shown until she finishes
    Statistics* lee = AddRacer("Lee", false, "Vane");
    lee->knockedOut = true;
    lee->finishedRace = true;  // knocked out counts, whatever else is set
    // The speeds stay out of sight until the race becomes a speed trap further down.
    Rank({alex, p, kim, lee}, {150, 142, 97.5f, 0});
    Frame();
    Frame();
    const auto& rows = ui->raceResults;
    EXPECT_EQ(Row(rows[0]), (std::vector<std::string>{"1", "Alex", "Comet", "01:01:00", "03:10:00"}));
    EXPECT_EQ(Row(rows[1]), (std::vector<std::string>{"2", "You", "Bolt", "01:02:00", "03:12:50"}));
    EXPECT_EQ(Row(rows[2]), (std::vector<std::string>{"3", "Kim", "Dart", "01:05:00", "Running..."}));
    EXPECT_EQ(Row(rows[3]), (std::vector<std::string>{"4", "Lee", "Vane", "--:--:--", "Knocked Out"}));
    EXPECT_EQ(Row(rows[4]), (std::vector<std::string>{"", "", "", "", ""}));

    // The same row changes from "Running..." to the time on the next frame, so results keep
    // updating after the player is done.
    kim->finishedRace = true;
    kim->totalRaceTime = "03:30:10";
    Frame();
    EXPECT_EQ(rows[2].totalTime->text, "03:30:10");

    // Changing the type adds the speeds to the names, and Lee's 0 is written out too.
    race->_raceType = RaceType::SpeedTrap;
    Frame();
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name->text);
    EXPECT_EQ(names, (std::vector<std::string>{"Alex [150 mph]", "You [142 mph]", "Kim [97.5 mph]",
                                               "Lee [0 mph]", ""}));
}

// First place gets gold, second silver and every rank after that bronze, as rank 5 shows. The
// longest drift is rounded to two decimals: 4.256 reads 4.26 and 12.004 reads 12.00.
TEST_F(RacePanelsTest, DriftResultsAndMedals) {
    struct Case {
        int rank;
        float longest;
        std::string longestText;
        std::vector<bool> medals;  // gold, silver, bronze
    } cases[] = {
        {1, 7.5f, "Longest Drift : 7.50 s", {true, false, false}},
        {2, 4.256f, "Longest Drift : 4.26 s", {false, true, false}},
        {3, 0, "Longest Drift : 0.00 s", {false, false, true}},
        {5, 12.004f, "Longest Drift : 12.00 s", {false, false, true}},
    };
    auto& r = ui->driftResults;
    r.totalPoints = MakeText("TotalPoints");
    r.driftRaceTime = MakeText("DriftTime");
    r.bestDrift = MakeText("BestDrift");
    r.longestDrift = MakeText("LongestDrift");
    r.gold = MakeImage("Gold");
    r.silver = MakeImage("Silver");
    r.bronze = MakeImage("Bronze");
    race->_raceType = RaceType::Drift;
    race->_raceState = RaceState::Complete;

    // Nothing until the player's drift scorer is known.
    Statistics* p = AddRacer("You", true);
    Frame();
    Frame();
    EXPECT_EQ(r.totalPoints->text, "");

    // The scorer is looked up together with the player, so one added later is missed until the
    // player is searched for again. Clearing the reference forces that search on the next frame.
    ui->player = nullptr;  // found again, with its drift scorer this time
    auto* drift = Off(p->gameObject()->AddComponent<DriftPointController>());
    // Rounded to whole points: 12345.6 shows as 12,346 and the best drift of 3456.4 as 3,456.
    drift->totalDriftPoints = 12345.6f;
    drift->bestDrift = 3456.4f;
    p->totalRaceTime = "02:00:00";
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        p->rank = c.rank;
        drift->longestDrift = c.longest;
        Frame();
        EXPECT_EQ(r.totalPoints->text, "Total Points : 12,346");
        EXPECT_EQ(r.driftRaceTime->text, "Time : 02:00:00");
        EXPECT_EQ(r.bestDrift->text, "Best Drift : 3,456 pts");
        EXPECT_EQ(r.longestDrift->text, c.longestText);
        EXPECT_EQ((std::vector<bool>{r.gold->gameObject()->activeSelf(), r.silver->gameObject()->activeSelf(),
                                     r.bronze->gameObject()->activeSelf()}),
                  c.medals);
    }
}

// Each reward has its own line, and an empty string means nothing was won, so that line stays
// blank. The amount arrives as text and is shown as given, separators included.
TEST_F(RacePanelsTest, RewardTexts) {
    struct Case {
        std::string currency, vehicle, track;
        std::vector<std::string> texts;
    } cases[] = {
        {"500", "CAR_2", "Track_3", {"You won : 500 Cr", "You Unlocked : CAR_2", "You Unlocked : Track_3"}},
        {"1,000", "", "", {"You won : 1,000 Cr", "", ""}},
        {"", "CAR_4", "", {"", "You Unlocked : CAR_4", ""}},
        {"", "", "", {"", "", ""}},
    };
    auto& rw = ui->rewardTexts;
    rw.rewardCurrency = MakeText("RewardCurrency");
    rw.rewardVehicle = MakeText("RewardVehicle");
    rw.rewardTrack = MakeText("RewardTrack");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[0] + c.texts[1]);
        // Clearing first means that each text found afterwards comes from this case's own call.
        ui->ClearUI();
        ui->SetRewardText(c.currency, c.vehicle, c.track);
        EXPECT_EQ(
            (std::vector<std::string>{rw.rewardCurrency->text, rw.rewardVehicle->text, rw.rewardTrack->text}),
            c.texts);
    }
    rw.rewardTrack = nullptr;
    ui->SetRewardText("10", "", "Track_9");  // a missing text is skipped
    EXPECT_EQ(rw.rewardCurrency->text, "You won : 10 Cr");
}

TEST_F(RacePanelsTest, FailTexts) {
    ui->failTitle = MakeText("FailTitle");
    ui->failReason = MakeText("FailReason");
    ui->SetFailRace("KNOCKED OUT", "You were last at the end of the lap.");
    EXPECT_EQ(ui->failTitle->text, "KNOCKED OUT");
    EXPECT_EQ(ui->failReason->text, "You were last at the end of the lap.");
}

// Hides everything in the race panel except the way down to the finished text: the speedometer
// goes as a whole, while the centre group stays because the text is inside it, and just its
// countdown is hidden.
TEST_F(RacePanelsTest, EndOfRaceLeavesOnlyTheFinishedText) {
    GameObject* panel = ui->racePanel;
    GameObject* speedo = Element("Speedo", panel);
    Text* speed = MakeText("SpeedText", speedo);
    GameObject* center = Element("Center", panel);
    Text* finished = MakeText("Finished", center);
    Text* countdown = MakeText("Countdown", center);
    // Without a RectTransform the holder itself is left active, but the text element below it must
    // still be hidden.
    GameObject* loose = GameObject::Create("Loose");  // a plain holder, not an element itself
    loose->transform()->SetParent(panel->transform());
    Text* looseText = MakeText("LooseText", loose);

    // finishedText is not set yet, so the call has nothing to spare and leaves the panel as it is.
    ui->DisableRacePanelChildren();  // nothing to keep: nothing is hidden
    EXPECT_TRUE(speedo->activeSelf());

    ui->racingUI.finishedText = finished;
    ui->DisableRacePanelChildren();
    ui->SetFinishedText("RACE COMPLETED");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(speedo->activeSelf());
    // Hidden through its parent, so activeInHierarchy is read here and not the text's own flag.
    EXPECT_FALSE(speed->gameObject()->activeInHierarchy());
    EXPECT_TRUE(center->activeSelf());
    EXPECT_FALSE(countdown->gameObject()->activeSelf());
    EXPECT_TRUE(loose->activeSelf());
    EXPECT_FALSE(looseText->gameObject()->activeSelf());
    EXPECT_TRUE(finished->gameObject()->activeInHierarchy());
    EXPECT_EQ(finished->text, "RACE COMPLETED");
}

// ---- fades, restart, exit ----

class FadeTest : public RacePanelsTest {
  protected:
    // Adds a fully transparent black overlay and a running race, the state from which the fades
    // start.
    void SetUp() override {
        RacePanelsTest::SetUp();
        ui->screenFade = MakeImage("ScreenFade");
        ui->screenFade->color = Color(0, 0, 0, 0);
        race->_raceState = RaceState::Racing;
    }
    float Alpha() const { return ui->screenFade->color.a; }
};

// The first frame turns the overlay almost black. After 1.88 s more less than a tenth of that is
// left, and 0.2 s later, past the 2 s mark, it must be exactly 0.
TEST_F(FadeTest, StartFadesFromBlackInTwoSeconds) {
    ui->fadeOnStart = true;
    Frame();
    EXPECT_GT(Alpha(), 0.98f);
    Simulate(1.88f);
    EXPECT_GT(Alpha(), 0);
    EXPECT_LT(Alpha(), 0.1f);
    Simulate(0.2f);
    EXPECT_EQ(Alpha(), 0);
}

// An overlay that is already partly visible, at 0.6 here, must keep its alpha even with the start
// fade on. With the fade off, a transparent one stays transparent.
TEST_F(FadeTest, StartFadeLeavesAShowingOverlayAloneAndCanBeOff) {
    struct Case {
        bool fadeOnStart;
        float alpha;
    } cases[] = {{true, 0.6f}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeOnStart);
        // The start fade belongs to the first frame of an interface, so each case needs a new one.
        // The panel fixture's SetUp is called, not this fixture's, because each case makes its
        // overlay with its own alpha.
        ResetEngine();
        RacePanelsTest::SetUp();
        ui->screenFade = MakeImage("ScreenFade");
        ui->screenFade->color = Color(0, 0, 0, c.alpha);
        ui->fadeOnStart = c.fadeOnStart;
        Simulate(0.5f);
        EXPECT_EQ(Alpha(), c.alpha);
    }
}

// The advertisement is requested at once, but the scene stays until the overlay is nearly opaque:
// at 0.9 s the track is still active, and at 1.1 s the menu has replaced it.
TEST_F(FadeTest, ExitShowsAnAdvertisementAndFadesToTheMenuInOneSecond) {
    Frame();
    ui->Exit();
    EXPECT_EQ(Interstitials(), 1u);
    Simulate(0.9f);
    EXPECT_GT(Alpha(), 0.85f);
    EXPECT_EQ(SceneManager::ActiveScene().name, "Harbour");
    Simulate(0.2f);
    EXPECT_EQ(SceneManager::ActiveScene().name, "Menu");
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    // The interface went with its scene, so ui must not be used after this.
    EXPECT_EQ(RaceUI::instance, nullptr);
}

// The fade needs both the option and an overlay. With either one missing, leaving takes a single
// frame and does not wait out the second.
TEST_F(FadeTest, WithoutAFadeExitAndRestartLeaveAtOnce) {
    struct Case {
        bool fadeOnExit;
        bool overlay;
        bool restart;
        const char* scene;
        const char* root;
    } cases[] = {
        {false, true, false, "Menu", "MenuRoot"},
        {true, false, false, "Menu", "MenuRoot"},
        {false, true, true, "Harbour", "HarbourRoot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.restart ? " restart" : " exit"));
        ResetEngine();
        FadeTest::SetUp();
        ui->fadeOnExit = c.fadeOnExit;
        if (!c.overlay) ui->screenFade = nullptr;
        ui->menuScene = "Menu";
        Frame();
        if (c.restart)
            ui->Restart();
        else
            ui->Exit();
        Frame();
        // After a restart the scene's name is the same as before, so it is the root object from
        // the file that proves the track was loaded again.
        EXPECT_NE(GameObject::Find(c.root), nullptr);
        EXPECT_EQ(SceneManager::ActiveScene().name, c.scene);
    }
}

// The pause stops time, so a restart has to resume the race first; otherwise the reloaded track
// could start with a time scale of 0.
TEST_F(FadeTest, RestartFromThePauseReloadsTheTrackWithTimeRunning) {
    Frame();
    ui->PauseResume();
    ASSERT_EQ(race->_raceState, RaceState::Paused);
    ASSERT_EQ(Time::timeScale(), 0);
    ui->Restart();
    // Checked before any frame runs: resuming is part of the call itself and does not wait for the
    // fade.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale(), 1);
    Simulate(0.9f);
    // The fixture builds its track in code, so HarbourRoot is missing until the scene file has
    // been loaded.
    EXPECT_EQ(GameObject::Find("HarbourRoot"), nullptr);
    Simulate(0.2f);
    EXPECT_NE(GameObject::Find("HarbourRoot"), nullptr);
    EXPECT_EQ(SceneManager::ActiveScene().name, "Harbour");
}

TEST_F(FadeTest, ExitFromThePauseResumesFirst) {
    Frame();
    ui->PauseResume();
    ui->Exit();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    // Pausing asks for one and leaving for another; the resume in between adds none.
    EXPECT_EQ(Interstitials(), 2u);  // the pause's and the exit's
    Simulate(1.1f);
    EXPECT_EQ(SceneManager::ActiveScene().name, "Menu");
}

// ---- the interface as a scene file builds it ----

TEST_F(RaceUiTest, SceneFileFieldsAndButtons) {
    WriteAsset("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    // A small scene that links its parts by id: the interface's fields point at objects further
    // down in the file, and the exit button names its target component and method as text. Both
    // fades are off, so that leaving does not have to wait.
    const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
      {"id": "rm", "name": "RaceManager", "components": [{"type": "RaceManager", "enabled": false, "fields": {"_raceState": "Racing"}}]},
      {"id": "ui", "name": "Canvas", "components": [
        {"type": "RectTransform"},
        {"type": "RaceUI", "fields": {
          "fadeOnStart": false, "fadeOnExit": false, "menuScene": "Menu",
          "racePanel": {"ref": "panel"},
          "racingUI": {"lap": {"ref": "lap"}, "inRaceStandings": [{"position": {"ref": "pos0"}}, {"position": {"ref": "pos1"}}]}
        }}],
        "children": [
          {"id": "panel", "name": "RacePanel", "components": [{"type": "RectTransform"}], "children": [
            {"id": "lap", "name": "Lap", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"id": "row0", "name": "Row0", "components": [{"type": "RectTransform"}], "children": [
              {"id": "pos0", "name": "Position", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
            {"id": "row1", "name": "Row1", "components": [{"type": "RectTransform"}], "children": [
              {"id": "pos1", "name": "Position", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}
          ]},
          {"id": "exit", "name": "ExitButton", "components": [{"type": "RectTransform"}, {"type": "Button",
            "fields": {"onClick": [{"target": {"ref": "ui"}, "type": "RaceUI", "method": "Exit"}]}}]}
        ]}
    ]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Harbour", &error)) << error;
    // Fetched after the load, because the interface to test is the one built from the file and not
    // the fixture's ui.
    RaceUI* loaded = RaceUI::instance;
    ASSERT_NE(loaded, nullptr);
    Frame();
    ASSERT_EQ(loaded->racingUI.inRaceStandings.size(), 2u);
    EXPECT_EQ(loaded->racingUI.inRaceStandings[1].position->text, "2");
    // Row1 is in the file, so not finding it means that it is inactive; finding RacePanel next
    // shows that the lookup itself works.
    EXPECT_FALSE(GameObject::Find("Row1"));  // hidden until racers are spawned
    EXPECT_TRUE(GameObject::Find("RacePanel"));

    // Buttons in scene files call these by name, so renaming one or leaving it unregistered would
    // break their links.
    for (const char* op : {"StartCountDown", "PauseResume", "Restart", "Exit"})
        EXPECT_NE(RaceUI::StaticType().FindMethod(op), nullptr) << op;
    // Goes through the link made by the file, not a direct call to Exit, and the menu is expected
    // without running another frame.
    GameObject::Find("ExitButton")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(SceneManager::ActiveScene().name, "Menu");
}

}  // namespace
}  // namespace nl::racetest
