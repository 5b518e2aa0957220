// The race interface: the heads-up display of each race type, the race-info message line and its queue,
// the drift status line, the panels of each race state, the starting grid, results and drift results,
// rewards, fades, pause, restart and exit. It only reads race data and writes it into the scene's texts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

// Names alone are enough for the Ref members below, which keeps these types' headers out of files
// that include this one. Code that reaches into one of them must include its full header.
class DriftPointController;
class GameObject;
class Image;
class RectTransform;
class Statistics;
class Text;
class TextMesh;

class RaceUI : public Behaviour {
    NL_COMPONENT(RaceUI, Behaviour)

  public:
    // One row of a racer list (starting grid, standings, results).
    struct RacerInfoUI {
        // Each column is a Ref of its own and a Ref can be empty, so code that fills a row has to
        // test each text before writing to it.
        Ref<Text> position;
        Ref<Text> name;
        Ref<Text> vehicleName;
        Ref<Text> bestLapTime;
        Ref<Text> totalTime;

        // The nested records describe themselves to a RecordBuilder, the component to a
        // TypeBuilder: they are plain values held inside RaceUI, with no life cycle of their own.
        static void Reflect(RecordBuilder<RacerInfoUI>& r);
    };

    struct RacingUI {
        Ref<Text> rank;
        Ref<Text> lap;
        Ref<Text> currentLapTime;
        Ref<Text> previousLapTime;
        Ref<Text> bestLapTime;
        Ref<Text> totalTime;
        Ref<Text> countdown;
        Ref<Text> raceInfo;
        Ref<Text> finishedText;
        std::vector<RacerInfoUI> inRaceStandings;
        // Opaque green, and below it opaque white: the numbers are red, green, blue and alpha from
        // 0 to 1.
        Color playerColor = Color(0, 1, 0, 1);
        Color normalColor = Color(1, 1, 1, 1);
        Ref<Text> wrongwayText;
        Ref<Image> wrongwayImage;

        static void Reflect(RecordBuilder<RacingUI>& r);
    };

    struct DriftingUI {
        Ref<GameObject> driftPanel;
        Ref<Text> totalDriftPoints;
        Ref<Text> currentDriftPoints;
        Ref<Text> driftMultiplier;
        Ref<Text> driftStatus;
        Ref<Text> goldPoints;
        Ref<Text> silverPoints;
        Ref<Text> bronzePoints;

        static void Reflect(RecordBuilder<DriftingUI>& r);
    };

    struct VehicleUI {
        Ref<Text> currentSpeed;
        Ref<Text> currentGear;
        Ref<Image> nitroBar;
        Ref<TextMesh> speedText3D;
        Ref<TextMesh> gearText3D;
        std::string speedUnit;
        Ref<RectTransform> needle;
        // The defaults give the needle a sweep of 240, from -20 to 220. Turning the whole dial
        // means shifting both ends by the same amount; moving one end changes the sweep.
        float minNeedleAngle = -20;
        float maxNeedleAngle = 220;
        float rotationMultiplier = 0.85f;
        // Starts at 0, which lies inside the default range and not at its low end.
        float needleRotation = 0;

        static void Reflect(RecordBuilder<VehicleUI>& r);
    };

    struct DriftResults {
        Ref<Text> totalPoints;
        Ref<Text> driftRaceTime;
        Ref<Text> bestDrift;
        Ref<Text> longestDrift;
        Ref<Image> gold;
        Ref<Image> silver;
        Ref<Image> bronze;

        static void Reflect(RecordBuilder<DriftResults>& r);
    };

    struct Rewards {
        Ref<Text> rewardCurrency;
        Ref<Text> rewardVehicle;
        Ref<Text> rewardTrack;

        static void Reflect(RecordBuilder<Rewards>& r);
    };

    // Static, so the whole program shares this one pointer. Being raw, it keeps nothing alive and
    // must be tested for null before use, since no RaceUI need exist.
    static RaceUI* instance;

    Ref<Statistics> player;
    Ref<DriftPointController> driftpointcontroller;
    Ref<GameObject> startingGridPanel;
    // Nothing here ties the number of rows to the number of racers, so a loop that fills them has
    // to stop at the shorter of the two.
    std::vector<RacerInfoUI> startingGrid;
    Ref<GameObject> racePanel;
    Ref<GameObject> pausePanel;
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    Ref<GameObject> failRacePanel;
    Ref<Text> failTitle;
    Ref<Text> failReason;
    Ref<GameObject> raceCompletePanel;
    Ref<GameObject> raceResultsPanel;
    Ref<GameObject> driftResultsPanel;
    std::vector<RacerInfoUI> raceResults;
    DriftResults driftResults;
    Rewards rewardTexts;
    Ref<GameObject> replayPanel;
    Ref<Image> progressBar;
    Ref<Image> screenFade;
    float fadeSpeed = 0.5f;
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    std::string menuScene = "Menu";
    std::vector<std::string> raceInfos;

    static void Reflect(TypeBuilder<RaceUI>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Heads-up display.
    void ShowRaceInfo(const std::string& info, float time, Color c);
    // The text is taken by value because a coroutine can go on running after the call has
    // returned, when a reference to the caller's string would dangle.
    Coroutine RaceInfo(std::string info, float time, Color c);
    void CheckRaceInfoList();
    void ShowDriftRaceInfo(const std::string& info, Color c);
    // Copies its text for the same reason as RaceInfo; the ordinary calls beside it can take a
    // reference.
    Coroutine DriftRaceInfo(std::string info, Color c);
    void SetCountDownText(const std::string& value);
    void RefreshInRaceStandings();
    std::string GetPrevLapTime() const;
    std::string GetBestLapTime() const;
    void UpdateUI();
    void VehicleGUI();
    void DefaultUI();
    void TimeTrialUI();
    void CheckpointRaceUI();
    void EliminationRaceUI();
    void DriftRaceUI();
    void ShowInRaceStandings();
    void WrongwayUI();

    // Panels and results.
    void ClearUI();
    void ConfigureUiBasedOnRaceType();
    void UpdateUIPanels();
    void ShowStartingGrid();
    void ShowRaceResults();
    void ShowDriftResults();
    void ShowReplayUI();
    void SetFailRace(const std::string& title, const std::string& reason);
    void SetFinishedText(const std::string& word);
    void DisableRacePanelChildren();
    void SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                       const std::string& trackUnlock);
    Coroutine ScreenFadeOut(float speed);
    // The scene name is a copy too, as it has to outlive the call for the whole length of the
    // fade.
    Coroutine ScreenFadeIn(float speed, bool loadScene, std::string scene);
    void StartCountDown(float time);
    void PauseResume();
    void Restart();
    void Exit();
    void InterstitialClosed(const std::string& advertiser);
};

}  // namespace nl
