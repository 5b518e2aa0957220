// The race HUD: texts per race type, drift counters, standings, wrong way, gauges, the race-info line
// with its queue and the drift status line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/mathf.h"
#include "platform/render/text_mesh.h"
#include "platform/storage/key_value_store.h"
#include "race/drift_point_controller.h"
#include "ui/race_ui_test_support.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// Gives the interface the six main HUD texts and the race-info line, and puts the race in the
// Racing state. Tests change the race, the racers or the store, run a frame and read the texts
// back; the fixtures below add standings, gauges or message helpers on top.
class RaceHudTest : public RaceUiTest {
  protected:
    void SetUp() override {
        // The base fixture goes first because the lines below use its ui and race.
        RaceUiTest::SetUp();
        auto& hud = ui->racingUI;
        hud.rank = MakeText("Rank");
        hud.lap = MakeText("Lap");
        hud.currentLapTime = MakeText("Current");
        hud.previousLapTime = MakeText("Previous");
        hud.bestLapTime = MakeText("Best");
        hud.totalTime = MakeText("Total");
        hud.raceInfo = MakeText("RaceInfo");
        race->_raceState = RaceState::Racing;
    }

    // The player's racer, found by the interface on its first frame and drawn from the second.
    Statistics* AddPlayerAndStart() {
        Statistics* p = AddRacer("You", true);
        Frame();
        Frame();
        return p;
    }

    // The order has to match the hud lists in the test cases, since whole vectors are compared.
    std::vector<std::string> Hud() const {
        const auto& h = ui->racingUI;
        return {h.rank->text,
                h.lap->text,
                h.currentLapTime->text,
                h.totalTime->text,
                h.previousLapTime->text,
                h.bestLapTime->text};
    }
};

// Draws one unchanged racer under seven race types in turn, so each difference between the
// expected lists comes from the type alone.
TEST_F(RaceHudTest, TextsFollowTheRaceType) {
    struct Case {
        RaceType type;
        std::vector<std::string> hud;  // rank, lap, current, total, previous, best
    } cases[] = {
        {RaceType::Circuit,
         {"Pos 2/6", "Lap 1/3", "Current 00:12:34", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
        {RaceType::LapKnockout,
         {"Pos 2/6", "Lap 1/3", "Current 00:12:34", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
        {RaceType::SpeedTrap,
         {"Pos 2/6", "Lap 1/3", "Current 00:12:34", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
        {RaceType::TimeTrial,
         {"Pos 2/6", "Lap 1", "Current 00:12:34", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
        {RaceType::Checkpoints, {"Pos 2/6", "CP 4/15", "Time : 00:12:34", "", "", "Best 00:55:00"}},
        {RaceType::Elimination,
         {"Pos 2/6", "Lap 1/3", "Time : 01:15:50", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
        {RaceType::Drift,
         {"", "Lap 1/3", "Time 00:12:34", "Total 01:02:03", "Last 00:58:10", "Best 00:55:00"}},
    };
    // The best time is stored per track under "BestTime" plus the scene's name; the second key
    // proves that another track's time is not picked up.
    Store::SetString("BestTimeHarbour", "00:55:00");
    Store::SetString("BestTimeOtherTrack", "00:11:11");
    race->totalLaps = 3;
    // In seconds: Elimination shows this counter instead of the lap time, and 75.5 s reads
    // 01:15:50, as minutes, seconds and hundredths.
    race->eliminationCounter = 75.5f;
    Statistics* p = AddPlayerAndStart();
    Statistics* other = AddRacer("Alex");
    // The player stands second among six, hence "Pos 2/6".
    Rank({other, p, AddRacer("B"), AddRacer("C"), AddRacer("D"), AddRacer("E")});
    p->lap = 1;
    // Checkpoints are counted over the whole race: 5 on a lap times 3 laps makes 15, and the
    // fourth one on lap 1 gives "CP 4/15".
    p->checkpoint = 4;
    p->checkpoints.resize(5);
    p->currentLapTime = "00:12:34";
    p->totalRaceTime = "01:02:03";
    p->prevLapTime = "00:58:10";

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // These three texts are expected empty in some case. Filling them first proves that the
        // interface clears them, instead of leaving them as they were.
        for (Text* t :
             {ui->racingUI.rank.get(), ui->racingUI.totalTime.get(), ui->racingUI.previousLapTime.get()})
            t->text = "stale";
        race->_raceType = c.type;
        Frame();
        EXPECT_EQ(Hud(), c.hud);
    }
}

// An empty previous lap and a missing stored best time show as dashes. Both are looked up again
// while the race runs, so values set later appear on the next frame.
TEST_F(RaceHudTest, MissingTimesShowDashes) {
    race->_raceType = RaceType::Circuit;
    Statistics* p = AddPlayerAndStart();
    Rank({p});
    EXPECT_EQ(ui->racingUI.previousLapTime->text, "Last --:--:--");
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best --:--:--");

    p->prevLapTime = "01:00:00";
    Store::SetString("BestTimeHarbour", "00:59:99");
    Frame();
    EXPECT_EQ(ui->racingUI.previousLapTime->text, "Last 01:00:00");
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best 00:59:99");
}

// The racer is still on lap 0 here. Counting (lap - 1) * 5 for the laps behind it would give -5,
// so the count must stop at 0.
TEST_F(RaceHudTest, CheckpointCountCoversEveryLapFromTheStart) {
    race->_raceType = RaceType::Checkpoints;
    race->totalLaps = 3;
    Statistics* p = AddRacer("You", true);
    p->checkpoints.resize(5);
    Rank({p});
    Frame();
    Frame();
    EXPECT_EQ(ui->racingUI.lap->text, "CP 0/15");
}

TEST_F(RaceHudTest, NothingIsDrawnUntilThePlayerRacerExists) {
    race->_raceType = RaceType::Circuit;
    // Several frames without a racer must pass without drawing or failing.
    Simulate(0.2f);
    EXPECT_EQ(ui->player.get(), nullptr);
    EXPECT_EQ(ui->racingUI.lap->text, "");

    Statistics* p = AddRacer("You", true);
    auto* drift = Off(p->gameObject()->AddComponent<DriftPointController>());
    Frame();  // found, not drawn yet
    EXPECT_EQ(ui->player.get(), p);
    EXPECT_EQ(ui->driftpointcontroller.get(), drift);
    EXPECT_EQ(ui->racingUI.lap->text, "");
    Frame();
    // The new racer is on lap 0, and 10 is the lap total the race has unless a test sets it.
    EXPECT_EQ(ui->racingUI.lap->text, "Lap 0/10");
}

// Without a race there is nothing to write in the lap text, but speed comes from the car alone and
// is still drawn.
TEST_F(RaceHudTest, NoRaceManagerLeavesTheHudButDrivesTheGauges) {
    ui->vehicleUI.currentSpeed = MakeText("Speed");
    Statistics* p = AddRacer("You", true);
    auto* car = Off(p->gameObject()->AddComponent<Car_Controller>());
    car->currentSpeed = 42;
    // Destroyed at once, so that the instance is already null for the next frame. The race pointer
    // must not be used after this.
    engine().DestroyImmediate(race->gameObject());
    ASSERT_EQ(RaceManager::instance, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(ui->racingUI.lap->text, "");
    EXPECT_EQ(ui->vehicleUI.currentSpeed->text, "42MPH");
}

// Points are rounded to whole numbers with thousands separators: 250.4 gives 250 and 999.5 gives
// 1,000. The current drift is blank at zero or below, the multiplier blank at 1, while the total
// is shown even at 0.
TEST_F(RaceHudTest, DriftCountersShowOnlyWhatCounts) {
    struct Case {
        float total, current;
        int multiplier;
        std::string totalText, currentText, multiplierText;
    } cases[] = {
        {6000, 250.4f, 3, "6,000 Pts", "+ 250 Pts", "x 3"},
        {999.5f, 1234567, 2, "1,000 Pts", "+ 1,234,567 Pts", "x 2"},
        {0, 0, 1, "0 Pts", "", ""},
        {15, -3, 1, "15 Pts", "", ""},
    };
    auto& d = ui->driftUI;
    d.totalDriftPoints = MakeText("DriftTotal");
    d.currentDriftPoints = MakeText("DriftCurrent");
    d.driftMultiplier = MakeText("DriftMultiplier");
    race->_raceType = RaceType::Drift;
    Statistics* p = AddRacer("You", true);
    // Added before the first frame, because the interface picks up the drift scorer when it finds
    // the player.
    auto* drift = Off(p->gameObject()->AddComponent<DriftPointController>());
    Rank({p});
    // This frame finds the player; the one inside the loop draws each case.
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalText);
        drift->totalDriftPoints = c.total;
        drift->currentDriftPoints = c.current;
        drift->driftMultiplier = c.multiplier;
        Frame();
        EXPECT_EQ(d.totalDriftPoints->text, c.totalText);
        EXPECT_EQ(d.currentDriftPoints->text, c.currentText);
        EXPECT_EQ(d.driftMultiplier->text, c.multiplierText);
    }
    EXPECT_EQ(ui->racingUI.rank->text, "");
}

// Adds four standings rows and two distinct colours, so that tests can tell the player's row from
// the others.
class StandingsTest : public RaceHudTest {
  protected:
    void SetUp() override {
        RaceHudTest::SetUp();
        // The rows must be there before the first frame, which numbers and hides them.
        ui->racingUI.inRaceStandings = MakeRows("Standing", 4);
        ui->racingUI.playerColor = Color::green;
        ui->racingUI.normalColor = Color::white;
    }
    // Takes a pointer to member, so one helper reads the names or the positions of all rows,
    // hidden ones included.
    std::vector<std::string> Column(Ref<Text> RaceUI::RacerInfoUI::*text) const {
        std::vector<std::string> out;
        for (const auto& row : ui->racingUI.inRaceStandings) out.push_back((row.*text)->text);
        return out;
    }
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (const auto& row : ui->racingUI.inRaceStandings) out.push_back(RowObject(row)->activeSelf());
        return out;
    }
};

// Three racers on four rows: the spare row stays hidden with an empty name, though it keeps its
// number 4. Speed trap races add each racer's speed to the name, with a decimal where there is
// one.
TEST_F(StandingsTest, RowsShowTheRankingWithThePlayerHighlighted) {
    struct Case {
        RaceType type;
        std::vector<std::string> names;
    } cases[] = {
        {RaceType::Circuit, {"Alex", "You", "Kim", ""}},
        {RaceType::SpeedTrap, {"Alex [150 mph]", "You [142 mph]", "Kim [97.5 mph]", ""}},
    };
    Statistics* p = AddRacer("You", true);
    Statistics* alex = AddRacer("Alex");
    Statistics* kim = AddRacer("Kim");
    Frame();  // the start hides every row and numbers them
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    Rank({alex, p, kim}, {150, 142, 97.5f});
    // Ranking alone does not reveal the rows here; this call shows one for each ranked racer.
    ui->RefreshInRaceStandings();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false}));

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        race->_raceType = c.type;
        Frame();
        EXPECT_EQ(Column(&RaceUI::RacerInfoUI::name), c.names);
        EXPECT_EQ(Column(&RaceUI::RacerInfoUI::position), (std::vector<std::string>{"1", "2", "3", "4"}));
    }
    const auto& rows = ui->racingUI.inRaceStandings;
    // Rows 0 and 2 belong to opponents; the player is second, in row 1.
    for (int k : {0, 2}) {
        EXPECT_EQ(rows[k].name->color, Color::white);
        EXPECT_EQ(rows[k].position->color, Color::white);
    }
    EXPECT_EQ(rows[1].name->color, Color::green);
    EXPECT_EQ(rows[1].position->color, Color::green);

    // Overtaken: the colours move with the player.
    Rank({p, alex, kim}, {150, 142, 97.5f});
    race->_raceType = RaceType::Circuit;
    Frame();
    EXPECT_EQ(Column(&RaceUI::RacerInfoUI::name), (std::vector<std::string>{"You", "Alex", "Kim", ""}));
    EXPECT_EQ(rows[0].name->color, Color::green);
    EXPECT_EQ(rows[1].name->color, Color::white);
}

TEST_F(StandingsTest, ListStopsAtTheFirstEntryWithoutARacer) {
    Statistics* p = AddRacer("You", true);
    Statistics* kim = AddRacer("Kim");
    Frame();
    Rank({p, kim, AddRacer("Lee")});
    // An object without Statistics takes second place. Lee, in third, is a valid racer but is not
    // listed either, because the list ends at the gap instead of skipping it.
    ranks->racerRanks[1].racer = GameObject::Create("NotARacer");
    Frame();
    EXPECT_EQ(Column(&RaceUI::RacerInfoUI::name), (std::vector<std::string>{"You", "", "", ""}));
}

// A lone racer has nobody to be compared with, so even the explicit refresh leaves the rows hidden
// and unnamed.
TEST_F(StandingsTest, OneRacerShowsNoStandings) {
    race->_raceType = RaceType::TimeTrial;
    Statistics* p = AddRacer("You", true);
    Frame();
    Rank({p});
    ui->RefreshInRaceStandings();
    Simulate(0.1f);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Column(&RaceUI::RacerInfoUI::name), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(RaceHudTest, WrongWayWarning) {
    ui->racingUI.wrongwayText = MakeText("WrongWay");
    ui->racingUI.wrongwayImage = MakeImage("WrongWayArrow");
    Statistics* p = AddPlayerAndStart();
    // On, off and on again checks both changes, and ends with the warning showing for the paused
    // check below.
    for (bool wrongway : {true, false, true}) {
        p->goingWrongway = wrongway;
        Frame();
        EXPECT_EQ(ui->racingUI.wrongwayText->text, wrongway ? "Wrong Way!" : "");
        EXPECT_EQ(ui->racingUI.wrongwayImage->enabled(), wrongway);
    }
    // Only while racing.
    race->_raceState = RaceState::Paused;
    // The flag is cleared while paused, yet the old warning stays: the HUD does not follow the
    // racer in that state.
    p->goingWrongway = false;
    Frame();
    EXPECT_EQ(ui->racingUI.wrongwayText->text, "Wrong Way!");
}

class GaugesTest : public RaceHudTest {
  protected:
    void SetUp() override {
        RaceHudTest::SetUp();
        auto& v = ui->vehicleUI;
        v.currentSpeed = MakeText("Speed");
        v.currentGear = MakeText("Gear");
        v.nitroBar = MakeImage("Nitro");
        v.needle = Element("Needle")->GetComponent<RectTransform>();
        // A tilt about y that the needle must keep, since the gauge may turn it about z alone.
        v.needle->transform()->SetEulerAngles(Vector3(0, 30, 0));
    }
};

// The needle starts at -20 degrees and sweeps 240: 87 gives 87 / 220 * 0.85 = 0.336 of the sweep,
// about 60.7 degrees. At 400 the fraction would be 1.55, so it is held at 1, which is 220. The
// unit changes the suffix but neither the number nor the angle.
TEST_F(GaugesTest, SpeedGearNeedleAndNitroOfTheCar) {
    struct Case {
        Car_Controller::SpeedUnit unit;
        float speed;
        int gear;
        float nitro;
        std::string speedText;
        float needle;  // degrees
    } cases[] = {
        {Car_Controller::SpeedUnit::MPH, 87, 3, 0.4f, "87MPH", -20 + 240 * (87.0f / 220 * 0.85f)},
        {Car_Controller::SpeedUnit::KPH, 140, 4, 1, "140KPH", -20 + 240 * (140.0f / 220 * 0.85f)},
        {Car_Controller::SpeedUnit::MPH, 0, 1, 0, "0MPH", -20},
        {Car_Controller::SpeedUnit::KPH, 400, 6, 0.25f, "400KPH", 220},  // the needle stops at its end
    };
    Statistics* p = AddRacer("You", true);
    auto* car = Off(p->gameObject()->AddComponent<Car_Controller>());
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedText);
        car->_speedUnit = c.unit;
        car->currentSpeed = c.speed;
        car->currentGear = c.gear;
        car->nitroCapacity = c.nitro;
        Frame();
        const auto& v = ui->vehicleUI;
        EXPECT_EQ(v.currentSpeed->text, c.speedText);
        EXPECT_EQ(v.currentGear->text, std::to_string(c.gear));
        EXPECT_FLOAT_EQ(v.nitroBar->fillAmount(), c.nitro);
        EXPECT_NEAR(v.needleRotation, c.needle, 1e-3);
        const Vector3 e = v.needle->transform()->eulerAngles();
        // The transform turns the opposite way to needleRotation. DeltaAngle compares across the
        // wrap, as -60.7 may read back as 299.3.
        EXPECT_NEAR(Mathf::DeltaAngle(e.z, -c.needle), 0, 1e-2);
        EXPECT_NEAR(e.y, 30, 1e-2);
    }
}

// With no car to read, the speed and gear texts are left alone, but a needle standing at 100 goes
// back to its rest angle of -20.
TEST_F(GaugesTest, WithoutAControllerOnlyTheNeedleRests) {
    Statistics* p = AddPlayerAndStart();
    (void)p;
    ui->vehicleUI.currentSpeed->text = "old";
    ui->vehicleUI.needleRotation = 100;
    Frame();
    EXPECT_EQ(ui->vehicleUI.currentSpeed->text, "old");
    EXPECT_EQ(ui->vehicleUI.currentGear->text, "");
    EXPECT_FLOAT_EQ(ui->vehicleUI.needleRotation, -20);
}

// The dashboard texts are looked for again while the race runs, so they may be added to the car
// after the interface has found the player. They are matched by object name, and one frame both
// finds and fills them.
TEST_F(GaugesTest, DashboardTextsArePickedUpWhenTheyAppear) {
    Statistics* p = AddRacer("You", true);
    auto* car = Off(p->gameObject()->AddComponent<Car_Controller>());
    car->currentSpeed = 63;
    car->currentGear = 2;
    Simulate(0.1f);
    EXPECT_FALSE(ui->vehicleUI.speedText3D);

    GameObject* speed = GameObject::Create("3DSpeedText");
    speed->transform()->SetParent(p->transform());
    speed->AddComponent<TextMesh>();
    GameObject* gear = GameObject::Create("3DGearText");
    gear->transform()->SetParent(p->transform());
    gear->AddComponent<TextMesh>();
    Frame();
    EXPECT_EQ(speed->GetComponent<TextMesh>()->text, "63MPH");
    EXPECT_EQ(gear->GetComponent<TextMesh>()->text, "2");
}

// ---- race-info line ----

class RaceInfoTest : public RaceHudTest {
  protected:
    Text* Line() const { return ui->racingUI.raceInfo.get(); }
};

// The first message shows at once; later ones wait and are taken from the back of the list, so
// "Checkpoint" comes before the older "New best time!". Waiting messages lose the duration and
// colour they were given: each shows white for 2 s, then fades for half a second.
TEST_F(RaceInfoTest, QueuedMessagesFollowNewestFirstInWhite) {
    Frame();
    const Color red(1, 0, 0, 0.3f);
    ui->ShowRaceInfo("Lap 2/3", 3, red);
    ui->ShowRaceInfo("New best time!", 5, Color::yellow);
    ui->ShowRaceInfo("Checkpoint", 1, Color::blue);
    EXPECT_EQ(ui->raceInfos, (std::vector<std::string>{"New best time!", "Checkpoint"}));
    EXPECT_EQ(Line()->text, "Lap 2/3");
    EXPECT_EQ(Line()->color, Color(1, 0, 0, 1));  // shown opaque whatever alpha was asked for

    // The changes fall at about 3.5, 6 and 8.5 s: 3 + 0.5 for the first message, then 2 + 0.5 for
    // each waiting one. The samples keep clear of those moments, so a frame more or less does not
    // matter.
    struct Step {
        float until;  // s since the first message
        std::string text;
        bool fading;
    } steps[] = {
        {2.9f, "Lap 2/3", false},
        {3.3f, "Lap 2/3", true},  // 3 s, then half a second of fade
        {3.7f, "Checkpoint", false},
        {5.4f, "Checkpoint", false},
        {5.8f, "Checkpoint", true},
        {6.2f, "New best time!", false},
        {7.9f, "New best time!", false},
        {8.2f, "New best time!", true},
        {8.8f, "", false},
    };
    float now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.until);
        // Steps hold absolute times, so only the difference from the last one is run.
        Simulate(s.until - now);
        now = s.until;
        EXPECT_EQ(Line()->text, s.text);
        if (s.text.empty()) continue;
        // The message shown directly keeps its red; the ones from the queue are white.
        const Color expected = s.text == "Lap 2/3" ? Color(1, 0, 0) : Color::white;
        EXPECT_EQ(Line()->color.r, expected.r);
        EXPECT_EQ(Line()->color.g, expected.g);
        EXPECT_EQ(Line()->color.b, expected.b);
        if (s.fading) {
            EXPECT_LT(Line()->color.a, 1);
            EXPECT_GT(Line()->color.a, 0);
        } else {
            EXPECT_EQ(Line()->color.a, 1);
        }
    }
    EXPECT_TRUE(ui->raceInfos.empty());
}

// With no text to show them on, messages are dropped and not stored; otherwise the second would
// wait in the list for a first that never ends.
TEST_F(RaceInfoTest, WithoutALineNothingIsShownOrQueued) {
    Frame();
    ui->racingUI.raceInfo = nullptr;
    ui->ShowRaceInfo("Lap 2/3", 2, Color::white);
    ui->ShowRaceInfo("Lap 3/3", 2, Color::white);
    EXPECT_TRUE(ui->raceInfos.empty());
}

TEST_F(RaceInfoTest, CountdownText) {
    ui->racingUI.countdown = MakeText("Countdown");
    // Written directly by the call, with no frame needed.
    ui->SetCountDownText("3");
    EXPECT_EQ(ui->racingUI.countdown->text, "3");
    ui->racingUI.countdown = nullptr;
    ui->SetCountDownText("GO!");  // skipped without a text
}

// Each message starts its own 2 s timer, and a newer message does not cancel the older timers. The
// first, from 0 s, clears the second at 2 s; the second, from 1 s, clears the third at 3 s, though
// that one was shown at about 2.1 s.
TEST_F(RaceInfoTest, DriftStatusIsReplacedAndClearedByTheFirstTimer) {
    ui->driftUI.driftStatus = MakeText("DriftStatus");
    Text* status = ui->driftUI.driftStatus.get();
    Frame();
    ui->ShowDriftRaceInfo("Great Drift!", Color::green);
    EXPECT_EQ(status->text, "Great Drift!");
    EXPECT_EQ(status->color, Color::green);
    Simulate(1);
    ui->ShowDriftRaceInfo("Drift Failed!", Color(1, 0, 0, 0.5f));
    EXPECT_EQ(status->text, "Drift Failed!");
    EXPECT_EQ(status->color, Color(1, 0, 0, 0.5f));  // the alpha passed in is kept
    Simulate(0.9f);
    EXPECT_EQ(status->text, "Drift Failed!");
    Simulate(0.2f);  // the first message's two seconds are up
    EXPECT_EQ(status->text, "");
    ui->ShowDriftRaceInfo("Great Drift!", Color::green);
    Simulate(0.7f);
    EXPECT_EQ(status->text, "Great Drift!");
    Simulate(0.4f);  // the second message's timer clears the newest one too
    EXPECT_EQ(status->text, "");
}

}  // namespace
}  // namespace nl::racetest
