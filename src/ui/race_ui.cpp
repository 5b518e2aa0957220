/*
 * Keeps the race interface in step with the race. Update first looks for the player's racer; once
 * it is found, every frame reads the race manager, the rank manager and the racer's statistics and
 * rewrites the texts, chosen first by race type and then by race state. Panels are not part of
 * that loop: UpdateUIPanels switches them and has to be called again when the state changes. Timed
 * messages and screen fades run as coroutines that look their elements up again after waiting.
 * Leaving or restarting goes through a fade to black when one is set up, and loads the scene
 * directly otherwise.
 */
#include "ui/race_ui.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/ads/ads.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(RaceUI, -50)

RaceUI* RaceUI::instance = nullptr;

namespace {

constexpr const char* kNoTime = "--:--:--";

// Every element is optional in the scene: a text that is not there is simply not written.
void SetText(const Ref<Text>& element, std::string value) {
    if (Text* t = element.get()) t->text = std::move(value);
}

void SetColor(const Ref<Text>& element, const Color& c) {
    if (Text* t = element.get()) t->color = c;
}

void SetShown(const Ref<GameObject>& panel, bool shown) {
    if (GameObject* go = panel.get()) go->SetActive(shown);
}

// The object a list row hangs from: its position text's parent, shown and hidden as a whole.
GameObject* RowObject(const RaceUI::RacerInfoUI& row) {
    // The position text doubles as the handle of the row: a row without one, or whose text has no
    // parent, gives null and is then neither shown nor hidden by the callers.
    Text* position = row.position.get();
    if (!position) return nullptr;
    Transform* parent = position->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

// Speeds and trap records as plain decimals, as short as they can be written: 87, 142.5.
std::string PlainDecimal(float value) {
    // Fixed notation keeps exponents out, and without a precision to_chars writes just the digits
    // needed to read the same float back, so 142.5 stays 142.5 and 87 gets no decimal point. The
    // largest float has 39 digits, well within the buffer.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

std::string TwoDecimals(float value) {
    char buf[64];
    // Rounds to a fixed width, unlike PlainDecimal: 3.456 becomes 3.46 and 3 becomes 3.00.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    return buf;
}

// How many rows of a list the ranking can fill: no more than there are racers or rows.
size_t RankedRows(const RankManager& ranks, size_t rows) {
    // The sign is tested before the cast because a negative int would turn into a huge size_t. The
    // result is the smallest of three counts: 6 racers, 5 rank entries and 8 rows give 5.
    size_t racers = ranks.totalRacers > 0 ? static_cast<size_t>(ranks.totalRacers) : 0;
    if (racers > ranks.racerRanks.size()) racers = ranks.racerRanks.size();
    return racers < rows ? racers : rows;
}

// The statistics of the racer at rank entry k, or none (which ends a list).
Statistics* RankedRacer(const RankManager& ranks, size_t k) {
    // Indexes without a check, so k must be below racerRanks.size(); callers get that bound from
    // RankedRows.
    GameObject* racer = ranks.racerRanks[k].racer.get();
    return racer ? racer->GetComponent<Statistics>() : nullptr;
}

// A racer's name as the lists show it; a speed-trap race adds the summed trap speeds (always in mph,
// which is what the traps record).
std::string ListedName(const Statistics& racer, const RankManager::Ranker& entry, bool speedTrap) {
    std::string name = racer.racerDetails.racerName;
    // A recorded sum of 412.5 is listed as the name followed by [412.5 mph].
    if (speedTrap) name += " [" + PlainDecimal(entry.speedRecord) + " mph]";
    return name;
}

bool IsSpeedTrap() {
    return RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::SpeedTrap;
}

// Interface elements are what the canvas lays out: objects with a rectangle or something drawn.
bool IsUiElement(const GameObject& go) {
    return go.GetComponent<RectTransform>() != nullptr || go.GetComponent<Graphic>() != nullptr;
}

bool IsAncestorOf(const Transform* candidate, const Transform* t) {
    // The walk starts at the parent, so an object does not count as its own ancestor, and a null t
    // gives false.
    for (const Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
        if (p == candidate) return true;
    return false;
}

// Hides every active element below `node` except `keep`. Objects on the way down to `keep` stay shown
// (hiding them would hide it too), and so do plain containers without an element of their own; the
// search goes on below both.
void HideElementsExcept(Transform* node, Transform* keep) {
    for (Transform* child : node->children()) {
        // Skipping without descending leaves everything below the kept element as it is, too.
        if (child == keep) continue;
        GameObject* go = child->gameObject();
        if (IsAncestorOf(child, keep) || !IsUiElement(*go)) {
            HideElementsExcept(child, keep);
            continue;
        }
        // There is no need to go further down here: whatever hangs below a hidden element
        // disappears with it.
        if (go->activeSelf()) go->SetActive(false);
    }
}

void ApplyAlpha(Image* image, Color c, float alpha) {
    // The fades step past their end values, so the clamp belongs here: an alpha of 0.01 less a
    // step of 0.03 is drawn as 0, not -0.02.
    c.a = Mathf::Clamp01(alpha);
    image->color = c;
}

}  // namespace

// ---- reflection ---------------------------------------------------------------------------------------

void RaceUI::RacerInfoUI::Reflect(RecordBuilder<RacerInfoUI>& r) {
    r.Field("position", &RacerInfoUI::position)
        .Field("name", &RacerInfoUI::name)
        .Field("vehicleName", &RacerInfoUI::vehicleName)
        .Field("bestLapTime", &RacerInfoUI::bestLapTime)
        .Field("totalTime", &RacerInfoUI::totalTime);
}

void RaceUI::RacingUI::Reflect(RecordBuilder<RacingUI>& r) {
    r.Field("rank", &RacingUI::rank)
        .Field("lap", &RacingUI::lap)
        .Field("currentLapTime", &RacingUI::currentLapTime)
        .Field("previousLapTime", &RacingUI::previousLapTime)
        .Field("bestLapTime", &RacingUI::bestLapTime)
        .Field("totalTime", &RacingUI::totalTime)
        .Field("countdown", &RacingUI::countdown)
        .Field("raceInfo", &RacingUI::raceInfo)
        .Field("finishedText", &RacingUI::finishedText)
        .Field("inRaceStandings", &RacingUI::inRaceStandings)
        .Field("playerColor", &RacingUI::playerColor)
        .Field("normalColor", &RacingUI::normalColor)
        .Field("wrongwayText", &RacingUI::wrongwayText)
        .Field("wrongwayImage", &RacingUI::wrongwayImage);
}

void RaceUI::DriftingUI::Reflect(RecordBuilder<DriftingUI>& r) {
    r.Field("driftPanel", &DriftingUI::driftPanel)
        .Field("totalDriftPoints", &DriftingUI::totalDriftPoints)
        .Field("currentDriftPoints", &DriftingUI::currentDriftPoints)
        .Field("driftMultiplier", &DriftingUI::driftMultiplier)
        .Field("driftStatus", &DriftingUI::driftStatus)
        .Field("goldPoints", &DriftingUI::goldPoints)
        .Field("silverPoints", &DriftingUI::silverPoints)
        .Field("bronzePoints", &DriftingUI::bronzePoints);
}

void RaceUI::VehicleUI::Reflect(RecordBuilder<VehicleUI>& r) {
    r.Field("currentSpeed", &VehicleUI::currentSpeed)
        .Field("currentGear", &VehicleUI::currentGear)
        .Field("nitroBar", &VehicleUI::nitroBar)
        .Field("speedText3D", &VehicleUI::speedText3D)
        .Field("gearText3D", &VehicleUI::gearText3D)
        .Field("speedUnit", &VehicleUI::speedUnit)
        .Field("needle", &VehicleUI::needle)
        .Field("minNeedleAngle", &VehicleUI::minNeedleAngle)
        .Field("maxNeedleAngle", &VehicleUI::maxNeedleAngle)
        .Field("rotationMultiplier", &VehicleUI::rotationMultiplier)
        .Field("needleRotation", &VehicleUI::needleRotation);
}

void RaceUI::DriftResults::Reflect(RecordBuilder<DriftResults>& r) {
    r.Field("totalPoints", &DriftResults::totalPoints)
        .Field("driftRaceTime", &DriftResults::driftRaceTime)
        .Field("bestDrift", &DriftResults::bestDrift)
        .Field("longestDrift", &DriftResults::longestDrift)
        .Field("gold", &DriftResults::gold)
        .Field("silver", &DriftResults::silver)
        .Field("bronze", &DriftResults::bronze);
}

void RaceUI::Rewards::Reflect(RecordBuilder<Rewards>& r) {
    r.Field("rewardCurrency", &Rewards::rewardCurrency)
        .Field("rewardVehicle", &Rewards::rewardVehicle)
        .Field("rewardTrack", &Rewards::rewardTrack);
}

void RaceUI::Reflect(TypeBuilder<RaceUI>& t) {
    t.Field("player", &RaceUI::player)
        .Field("driftpointcontroller", &RaceUI::driftpointcontroller)
        .Field("startingGridPanel", &RaceUI::startingGridPanel)
        .Field("startingGrid", &RaceUI::startingGrid)
        .Field("racePanel", &RaceUI::racePanel)
        .Field("pausePanel", &RaceUI::pausePanel)
        .Field("racingUI", &RaceUI::racingUI)
        .Field("driftUI", &RaceUI::driftUI)
        .Field("vehicleUI", &RaceUI::vehicleUI)
        .Field("failRacePanel", &RaceUI::failRacePanel)
        .Field("failTitle", &RaceUI::failTitle)
        .Field("failReason", &RaceUI::failReason)
        .Field("raceCompletePanel", &RaceUI::raceCompletePanel)
        .Field("raceResultsPanel", &RaceUI::raceResultsPanel)
        .Field("driftResultsPanel", &RaceUI::driftResultsPanel)
        .Field("raceResults", &RaceUI::raceResults)
        .Field("driftResults", &RaceUI::driftResults)
        .Field("rewardTexts", &RaceUI::rewardTexts)
        .Field("replayPanel", &RaceUI::replayPanel)
        .Field("progressBar", &RaceUI::progressBar)
        .Field("screenFade", &RaceUI::screenFade)
        .Field("fadeSpeed", &RaceUI::fadeSpeed)
        .Field("fadeOnStart", &RaceUI::fadeOnStart)
        .Field("fadeOnExit", &RaceUI::fadeOnExit)
        .Field("menuScene", &RaceUI::menuScene)
        .Field("raceInfos", &RaceUI::raceInfos)
        .Method("StartCountDown", &RaceUI::StartCountDown)
        .Method("PauseResume", &RaceUI::PauseResume)
        .Method("Restart", &RaceUI::Restart)
        .Method("Exit", &RaceUI::Exit);
}

// ---- lifecycle ------------------------------------------------------------------------------------------

void RaceUI::Awake() {
    instance = this;
}

// Runs before the race manager's Start (execution order): spawning shows the standings rows that
// ClearUI hides here.
void RaceUI::Start() {
    if (fadeOnStart && screenFade) StartCoroutine(ScreenFadeOut(fadeSpeed));
    ClearUI();
    ConfigureUiBasedOnRaceType();
    // Sets the panels for the state the race is in now. Update does not repeat this call, so a
    // later state change shows only after another one.
    UpdateUIPanels();
}

void RaceUI::Update() {
    if (!player) {
        // The player's racer is spawned after the interface starts; look for it until it is there.
        GameObject* racer = GameObject::FindWithTag("Player");
        // If the tagged object has no Statistics, player stays empty and the search runs again
        // next frame. A successful search also ends the frame, so the first texts are written one
        // frame later.
        if (!racer) return;
        player = racer->GetComponent<Statistics>();
        if (player) {
            if (auto* drift = racer->GetComponent<DriftPointController>()) driftpointcontroller = drift;
        }
        return;
    }
    UpdateUI();
    // Runs even without a race manager, where UpdateUI returns at once; it needs nothing but the
    // player's vehicle.
    VehicleGUI();
}

void RaceUI::OnDestroy() {
    // If another interface has taken over the instance in its Awake, the old one must not wipe out
    // that pointer when it goes.
    if (instance == this) instance = nullptr;
}

// ---- heads-up display -----------------------------------------------------------------------------------

void RaceUI::ShowRaceInfo(const std::string& info, float time, Color c) {
    StartCoroutine(RaceInfo(info, time, c));
}

// Shows a message for the given seconds, fades it out and then hands over to the next waiting one.
// The text is taken by value because the coroutine outlives the call that passed it.
Coroutine RaceUI::RaceInfo(std::string info, float time, Color c) {
    Text* line = racingUI.raceInfo.get();
    if (!line) co_return;
    // The line's own text is the busy flag: empty means free. Only the words of a waiting message
    // are stored, so its time and colour are dropped and CheckRaceInfoList supplies two seconds
    // and white.
    if (!line->text.empty()) {
        // One message at a time; this one waits for the line to clear.
        raceInfos.push_back(std::move(info));
        co_return;
    }
    line->text = info;
    c.a = 1;
    line->color = c;
    co_await WaitForSeconds(time);

    while (c.a > 0.01f) {
        // Fetched again after every wait, since the element may have been destroyed while the
        // coroutine was suspended.
        line = racingUI.raceInfo.get();
        if (!line) co_return;
        // Alpha falls by 2 per second, so the fade lasts about half a second: with frames of 0.02
        // s each step is 0.04, and 25 steps take it from 1 to 0.
        c.a -= 2 * Time::deltaTime();
        line->color = c;
        co_await NextFrame{};
    }
    line = racingUI.raceInfo.get();
    if (!line) co_return;
    // The text must be emptied before the queue is checked; otherwise the next message would find
    // the line busy and go straight back into the queue.
    line->text.clear();
    CheckRaceInfoList();
}

void RaceUI::CheckRaceInfoList() {
    if (raceInfos.empty()) return;
    // The newest waiting message goes next.
    std::string next = std::move(raceInfos.back());
    // Taken off the list before the coroutine starts, because RaceInfo may push onto this same
    // vector if it finds the line in use.
    raceInfos.pop_back();
    StartCoroutine(RaceInfo(std::move(next), 2, Color::white));
}

void RaceUI::ShowDriftRaceInfo(const std::string& info, Color c) {
    StartCoroutine(DriftRaceInfo(info, c));
}

// No queue on purpose: the drift line always shows the latest verdict, and each routine clears the line
// after its own two seconds.
Coroutine RaceUI::DriftRaceInfo(std::string info, Color c) {
    Text* line = driftUI.driftStatus.get();
    if (!line) co_return;
    line->text = std::move(info);
    line->color = c;
    co_await WaitForSeconds(2);
    // Goes through SetText rather than the pointer from before the wait, so an element that has
    // vanished in the meantime is simply skipped.
    SetText(driftUI.driftStatus, "");
}

void RaceUI::SetCountDownText(const std::string& value) {
    SetText(racingUI.countdown, value);
}

void RaceUI::RefreshInRaceStandings() {
    RankManager* ranks = RankManager::instance;
    // A lone racer has no standings to show. The test also keeps a negative count away from the
    // cast in the loop below.
    if (!ranks || ranks->totalRacers < 2) return;
    // Undoes the hiding done by ClearUI, one row per racer: with 8 rows and 6 racers the last two
    // stay hidden.
    const auto& rows = racingUI.inRaceStandings;
    for (size_t k = 0; k < rows.size() && k < static_cast<size_t>(ranks->totalRacers); ++k)
        if (GameObject* row = RowObject(rows[k])) row->SetActive(true);
}

std::string RaceUI::GetPrevLapTime() const {
    if (player && !player->prevLapTime.empty()) return "Last " + player->prevLapTime;
    return std::string("Last ") + kNoTime;
}

std::string RaceUI::GetBestLapTime() const {
    // The scene name is part of the key, so each track has its own record: a scene called Oval
    // reads BestTimeOval. A renamed scene no longer finds its old time.
    const std::string key = "BestTime" + SceneManager::ActiveScene().name;
    if (Store::HasKey(key)) return "Best " + Store::GetString(key);
    return std::string("Best ") + kNoTime;
}

void RaceUI::UpdateUI() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;

    // This switch fills the heads-up texts whatever the race state is; the second one adds what
    // belongs to the current state only. Neither has a default, so a new race type or state needs
    // its own case.
    switch (race->_raceType) {
        case RaceManager::RaceType::TimeTrial:
            TimeTrialUI();
            break;
        case RaceManager::RaceType::Checkpoints:
            CheckpointRaceUI();
            break;
        case RaceManager::RaceType::Elimination:
            EliminationRaceUI();
            break;
        case RaceManager::RaceType::Drift:
            DriftRaceUI();
            break;
        case RaceManager::RaceType::Circuit:
        case RaceManager::RaceType::LapKnockout:
        case RaceManager::RaceType::SpeedTrap:
            DefaultUI();
            break;
    }

    switch (race->_raceState) {
        case RaceManager::RaceState::StartingGrid:
            ShowStartingGrid();
            break;
        case RaceManager::RaceState::Racing:
            ShowInRaceStandings();
            WrongwayUI();
            break;
        case RaceManager::RaceState::Complete:
            // Must agree with ConfigureUiBasedOnRaceType, which made visible just the results
            // panel that fits this race type.
            if (race->_raceType == RaceManager::RaceType::Drift)
                ShowDriftResults();
            else
                ShowRaceResults();
            break;
        case RaceManager::RaceState::Replay:
            ShowReplayUI();
            break;
        // Nothing is redrawn in these two states: UpdateUIPanels has already switched their
        // panels, and the texts for a knocked-out player come from SetFailRace.
        case RaceManager::RaceState::Paused:
        case RaceManager::RaceState::KnockedOut:
            break;
    }
}

namespace {

// "Pos 2/6": the player's place among the racers still in the race. Without a rank manager there is no
// count to show, so the text is left alone.
void WritePosition(const Ref<Text>& rank, const Statistics& p) {
    if (RankManager* ranks = RankManager::instance)
        SetText(rank, "Pos " + std::to_string(p.rank) + "/" + std::to_string(ranks->currentRacers));
}

std::string LapOf(const Statistics& p, const RaceManager& race) {
    return "Lap " + std::to_string(p.lap) + "/" + std::to_string(race.totalLaps);
}

}  // namespace

// Serves circuit, lap knockout and speed trap alike. The speeds of a speed trap appear in the
// standings instead, where ListedName adds them to the names.
void RaceUI::DefaultUI() {
    RaceManager* race = RaceManager::instance;
    Statistics* p = player.get();
    if (!race || !p) return;
    WritePosition(racingUI.rank, *p);
    SetText(racingUI.lap, LapOf(*p, *race));
    SetText(racingUI.currentLapTime, "Current " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::TimeTrialUI() {
    Statistics* p = player.get();
    if (!RaceManager::instance || !p) return;
    WritePosition(racingUI.rank, *p);
    SetText(racingUI.lap, "Lap " + std::to_string(p->lap));  // a time trial has no lap limit to show
    SetText(racingUI.currentLapTime, "Current " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::CheckpointRaceUI() {
    RaceManager* race = RaceManager::instance;
    Statistics* p = player.get();
    if (!race || !p) return;
    // Checkpoints count over the whole race: every checkpoint on every lap.
    const long long total = static_cast<long long>(p->checkpoints.size()) * race->totalLaps;
    WritePosition(racingUI.rank, *p);
    // With 12 checkpoints on the track and 3 laps the total is 36, so a checkpoint value of 5
    // reads CP 5/36.
    SetText(racingUI.lap, "CP " + std::to_string(p->checkpoint) + "/" + std::to_string(total));
    SetText(racingUI.currentLapTime, "Time : " + p->currentLapTime);
    // Written as empty rather than left out: ClearUI does not touch this text or the previous lap
    // time, so words placed there in the scene would stay on screen.
    SetText(racingUI.totalTime, "");
    SetText(racingUI.previousLapTime, "");
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::EliminationRaceUI() {
    RaceManager* race = RaceManager::instance;
    Statistics* p = player.get();
    if (!race || !p) return;
    WritePosition(racingUI.rank, *p);
    SetText(racingUI.lap, LapOf(*p, *race));
    // The slot that shows the lap time in other race types carries the elimination counter here,
    // formatted as a time.
    SetText(racingUI.currentLapTime, "Time : " + RaceManager::FormatTime(race->eliminationCounter));
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::DriftRaceUI() {
    RaceManager* race = RaceManager::instance;
    Statistics* p = player.get();
    if (!race || !p) return;
    // Without a drift controller the point texts are left as they are, while lap and times below
    // are still written.
    if (DriftPointController* drift = driftpointcontroller.get()) {
        SetText(driftUI.totalDriftPoints, FormatN0(drift->totalDriftPoints) + " Pts");
        SetText(driftUI.currentDriftPoints,
                drift->currentDriftPoints > 0 ? "+ " + FormatN0(drift->currentDriftPoints) + " Pts" : "");
        // A multiplier below 2 changes nothing worth showing, so the text is blank at 1 and reads
        // x 3 at 3.
        SetText(driftUI.driftMultiplier,
                drift->driftMultiplier >= 2 ? "x " + std::to_string(drift->driftMultiplier) : "");
    }
    // A drift race is graded by points, not by places.
    SetText(racingUI.rank, "");
    SetText(racingUI.lap, LapOf(*p, *race));
    SetText(racingUI.currentLapTime, "Time " + p->currentLapTime);
    SetText(racingUI.totalTime, "Total " + p->totalRaceTime);
    SetText(racingUI.previousLapTime, GetPrevLapTime());
    SetText(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::ShowInRaceStandings() {
    RankManager* ranks = RankManager::instance;
    auto& rows = racingUI.inRaceStandings;
    // Fewer than two racers means no standings, the same condition under which
    // RefreshInRaceStandings leaves the rows hidden.
    if (rows.empty() || !ranks || ranks->totalRacers < 2) return;
    const bool speedTrap = IsSpeedTrap();
    const size_t count = RankedRows(*ranks, rows.size());
    for (size_t k = 0; k < count; ++k) {
        Statistics* racer = RankedRacer(*ranks, k);
        // Stops at the first entry without a racer or statistics; the rows from there on keep what
        // was last written in them.
        if (!racer) break;
        // The position texts keep the 1, 2, 3 ... written at the start; only names and colours move.
        SetText(rows[k].name, ListedName(*racer, ranks->racerRanks[k], speedTrap));
        // Both colours are applied on every pass, so when the player moves from third to second
        // the third row goes back to the normal colour by itself.
        const Color& c = racer == player.get() ? racingUI.playerColor : racingUI.normalColor;
        SetColor(rows[k].position, c);
        SetColor(rows[k].name, c);
    }
}

void RaceUI::WrongwayUI() {
    // Text and image are both set on every pass, in either direction, so the warning goes away as
    // soon as the flag is down and needs no separate call to clear it.
    const bool wrongway = player && player->goingWrongway;
    SetText(racingUI.wrongwayText, wrongway ? "Wrong Way!" : "");
    if (Image* image = racingUI.wrongwayImage.get()) image->SetEnabled(wrongway);
}

void RaceUI::VehicleGUI() {
    Statistics* p = player.get();
    // The controller is looked up on the topmost object of the hierarchy, so the statistics may
    // sit on a child of the vehicle.
    GameObject* vehicle = p ? p->transform()->root()->gameObject() : nullptr;
    // The motorbike controller joins here when bikes race: its values are read after the car's.
    Car_Controller* car = vehicle ? vehicle->GetComponent<Car_Controller>() : nullptr;

    std::string speedText;
    std::string gearText;
    float speed = 0;
    if (car) {
        speed = car->currentSpeed;
        speedText = PlainDecimal(car->currentSpeed) +
                    (car->_speedUnit == Car_Controller::SpeedUnit::KPH ? "KPH" : "MPH");
        gearText = std::to_string(car->currentGear);
        SetText(vehicleUI.currentSpeed, speedText);
        SetText(vehicleUI.currentGear, gearText);
    }

    if (RectTransform* needle = vehicleUI.needle.get()) {
        // The maximum angle serves both as the speed divisor and as the end of the swing, hence
        // the zero test. With angles 20 to 220, a multiplier of 1 and a speed of 110, the fraction
        // is 0.5 and the rotation 120, written to the needle as -120. Without a car the fraction
        // is 0 and the needle rests at its minimum angle.
        const float fraction = car && vehicleUI.maxNeedleAngle != 0 ? speed / vehicleUI.maxNeedleAngle : 0.0f;
        vehicleUI.needleRotation = Mathf::Lerp(vehicleUI.minNeedleAngle, vehicleUI.maxNeedleAngle,
                                               fraction * vehicleUI.rotationMultiplier);
        Transform* t = needle->transform();
        // Only the z angle belongs to the gauge; x and y are read back so that a tilted dial keeps
        // its tilt.
        const Vector3 e = t->eulerAngles();
        t->SetEulerAngles(Vector3(e.x, e.y, -vehicleUI.needleRotation));
    }

    if (car) {
        if (Image* bar = vehicleUI.nitroBar.get()) bar->SetFillAmount(car->nitroCapacity);
    }

    // Dashboard read-outs come with the vehicle, so they are looked up until one appears.
    if (!vehicleUI.speedText3D) {
        if (GameObject* go = GameObject::Find("3DSpeedText"))
            vehicleUI.speedText3D = go->GetComponent<TextMesh>();
    }
    if (!vehicleUI.gearText3D) {
        if (GameObject* go = GameObject::Find("3DGearText"))
            vehicleUI.gearText3D = go->GetComponent<TextMesh>();
    }
    // With no car the read-outs keep their last text, because speedText and gearText are still
    // empty then.
    if (car) {
        if (TextMesh* t = vehicleUI.speedText3D.get()) t->text = speedText;
        if (TextMesh* t = vehicleUI.gearText3D.get()) t->text = gearText;
    }
}

// ---- panels and results ---------------------------------------------------------------------------------

void RaceUI::ClearUI() {
    for (const RacerInfoUI& row : startingGrid) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.vehicleName, "");
    }
    for (size_t k = 0; k < racingUI.inRaceStandings.size(); ++k) {
        const RacerInfoUI& row = racingUI.inRaceStandings[k];
        // Written once and relied on later: ShowInRaceStandings updates names and colours but not
        // these numbers.
        SetText(row.position, std::to_string(k + 1));
        // Hidden until RefreshInRaceStandings shows as many rows as there are racers. Running this
        // after that call would hide them again.
        if (GameObject* go = RowObject(row)) go->SetActive(false);
    }
    for (const RacerInfoUI& row : raceResults) {
        SetText(row.position, "");
        SetText(row.name, "");
        SetText(row.totalTime, "");
        SetText(row.vehicleName, "");
        SetText(row.bestLapTime, "");
    }
    // RaceInfo treats any text in this line as a message still showing, so leftover words from the
    // scene would send each new message to the queue instead of the screen.
    SetText(racingUI.raceInfo, "");
    SetText(racingUI.countdown, "");
    SetText(racingUI.finishedText, "");
    SetText(rewardTexts.rewardCurrency, "");
    SetText(rewardTexts.rewardVehicle, "");
    SetText(rewardTexts.rewardTrack, "");
}

void RaceUI::ConfigureUiBasedOnRaceType() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const bool drift = race->_raceType == RaceManager::RaceType::Drift;
    SetShown(driftUI.driftPanel, drift);
    // Exactly one of the two results panels is switched on. UpdateUIPanels changes only
    // raceCompletePanel and leaves these alone, so the choice made here holds when the race ends.
    SetShown(raceResultsPanel, !drift);
    SetShown(driftResultsPanel, drift);
    if (drift) {
        // The three point targets are written just once, so later changes to the race manager's
        // values do not reach the screen without another call.
        SetText(driftUI.goldPoints, FormatN0(race->goldDriftPoints));
        SetText(driftUI.silverPoints, FormatN0(race->silverDriftPoints));
        SetText(driftUI.bronzePoints, FormatN0(race->bronzeDriftPoints));
    }
}

void RaceUI::UpdateUIPanels() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    using State = RaceManager::RaceState;
    // All six panels are judged by this one reading of the state, and each tests for a different
    // value, so no two of them are switched on together.
    const State s = race->_raceState;
    SetShown(startingGridPanel, s == State::StartingGrid);
    SetShown(racePanel, s == State::Racing);
    SetShown(pausePanel, s == State::Paused);
    SetShown(failRacePanel, s == State::KnockedOut);
    SetShown(raceCompletePanel, s == State::Complete);
    SetShown(replayPanel, s == State::Replay);
    // There is no memory of an earlier call: each call made while the race is paused asks for
    // another advertisement, so call it once per pause.
    if (s == State::Paused) {
        Log::Info("oyun durduruldu.");
        // The advertisement may close after this interface is gone (the player left the race).
        Ads::Current().ShowInterstitial([self = Ref<RaceUI>(this)](const std::string& advertiser) {
            if (RaceUI* ui = self.get()) ui->InterstitialClosed(advertiser);
        });
    }
}

// Repeated every frame while the grid is up, so a racer that joins the ranking late still gets its
// row. It starts only after Update has found the player.
void RaceUI::ShowStartingGrid() {
    RankManager* ranks = RankManager::instance;
    if (startingGrid.empty() || !ranks) return;
    const size_t count = RankedRows(*ranks, startingGrid.size());
    for (size_t k = 0; k < count; ++k) {
        Statistics* racer = RankedRacer(*ranks, k);
        if (!racer) break;
        const RacerInfoUI& row = startingGrid[k];
        // Uses the racer's own rank rather than the row index, unlike the in-race rows, whose
        // numbers are fixed beforehand.
        SetText(row.position, std::to_string(racer->rank));
        SetText(row.name, racer->racerDetails.racerName);
        SetText(row.vehicleName, racer->racerDetails.vehicleName);
    }
}

// Fills the final table in ranking order. Being knocked out is tested ahead of having finished, so
// a racer with both flags set is listed as Knocked Out.
void RaceUI::ShowRaceResults() {
    RankManager* ranks = RankManager::instance;
    if (raceResults.empty() || !ranks) return;
    const bool speedTrap = IsSpeedTrap();
    const size_t count = RankedRows(*ranks, raceResults.size());
    for (size_t k = 0; k < count; ++k) {
        Statistics* racer = RankedRacer(*ranks, k);
        if (!racer) break;
        const RacerInfoUI& row = raceResults[k];
        SetText(row.position, std::to_string(racer->rank));
        SetText(row.name, ListedName(*racer, ranks->racerRanks[k], speedTrap));
        // Redrawn every frame, so an opponent still driving gets its time as soon as it finishes.
        if (racer->knockedOut)
            SetText(row.totalTime, "Knocked Out");
        else if (racer->finishedRace)
            SetText(row.totalTime, racer->totalRaceTime);
        else
            SetText(row.totalTime, "Running...");
        // A racer that has no best lap yet gets the dashes instead of an empty cell.
        SetText(row.bestLapTime, racer->bestLapTime.empty() ? std::string(kNoTime) : racer->bestLapTime);
        SetText(row.vehicleName, racer->racerDetails.vehicleName);
    }
}

void RaceUI::ShowDriftResults() {
    DriftPointController* drift = driftpointcontroller.get();
    if (!drift) return;
    // The time and rank should come from the racer whose points are shown, so its own statistics
    // are tried first and the player's are the fallback.
    Statistics* racer = drift->GetComponent<Statistics>();
    if (!racer) racer = player.get();

    SetText(driftResults.totalPoints, "Total Points : " + FormatN0(drift->totalDriftPoints));
    if (racer) SetText(driftResults.driftRaceTime, "Time : " + racer->totalRaceTime);
    SetText(driftResults.bestDrift, "Best Drift : " + FormatN0(drift->bestDrift) + " pts");
    SetText(driftResults.longestDrift, "Longest Drift : " + TwoDecimals(drift->longestDrift) + " s");

    // Rank 0 stands for no racer and lights no medal. Rank 1 shows gold, 2 silver and everything
    // beyond, such as 5, bronze; the other images are switched off each time.
    const int rank = racer ? racer->rank : 0;
    if (Image* gold = driftResults.gold.get()) gold->gameObject()->SetActive(rank == 1);
    if (Image* silver = driftResults.silver.get()) silver->gameObject()->SetActive(rank == 2);
    if (Image* bronze = driftResults.bronze.get()) bronze->gameObject()->SetActive(rank > 2);
}

void RaceUI::ShowReplayUI() {
    // The progress bar follows the replay manager's ReplayPercent once replays exist; without a replay
    // manager in the scene there is nothing to show.
}

// Writes the words only. The panel around them appears when UpdateUIPanels runs with the race in
// the knocked-out state.
void RaceUI::SetFailRace(const std::string& title, const std::string& reason) {
    SetText(failTitle, title);
    SetText(failReason, reason);
}

// Writes the one text that DisableRacePanelChildren leaves standing, so the two calls together
// reduce the race panel to this word.
void RaceUI::SetFinishedText(const std::string& word) {
    SetText(racingUI.finishedText, word);
}

void RaceUI::DisableRacePanelChildren() {
    Text* finished = racingUI.finishedText.get();
    GameObject* panel = racePanel.get();
    // Without a finished text there is nothing to keep, and the panel is left whole instead of
    // being emptied.
    if (!finished || !panel) return;
    // The elements are switched off one by one, not through the panel, so showing the panel again
    // in UpdateUIPanels does not bring them back.
    HideElementsExcept(panel->transform(), finished->transform());
}

void RaceUI::SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                           const std::string& trackUnlock) {
    // An empty string means no such reward and leaves the text untouched, so currency and unlocks
    // can be reported in separate calls without erasing each other. A currency of 1500 reads You
    // won : 1500 Cr.
    if (!currency.empty()) SetText(rewardTexts.rewardCurrency, "You won : " + currency + " Cr");
    if (!vehicleUnlock.empty()) SetText(rewardTexts.rewardVehicle, "You Unlocked : " + vehicleUnlock);
    if (!trackUnlock.empty()) SetText(rewardTexts.rewardTrack, "You Unlocked : " + trackUnlock);
}

// From black to clear. An overlay that is already showing belongs to another fade, which is left alone.
Coroutine RaceUI::ScreenFadeOut(float speed) {
    Image* overlay = screenFade.get();
    if (!overlay) co_return;
    // Red, green and blue are taken once and kept for the whole fade; only the alpha changes. The
    // opaque overlay is applied before the first wait.
    const Color c = overlay->color;
    if (c.a > 0) co_return;
    float alpha = 1;
    ApplyAlpha(overlay, c, alpha);
    while (alpha > 0) {
        // The speed is alpha per second: 0.5 takes two seconds from opaque to clear.
        alpha -= Time::deltaTime() * speed;
        overlay = screenFade.get();
        if (!overlay) co_return;
        ApplyAlpha(overlay, c, alpha);
        co_await NextFrame{};
    }
}

// To black, then the scene. The flag is kept for the buttons' sake; leaving always loads the scene.
Coroutine RaceUI::ScreenFadeIn(float speed, bool /*loadScene*/, std::string scene) {
    // Progress is counted in this local variable and not read back from the overlay, whose alpha
    // is clamped.
    float alpha = 0;
    if (Image* overlay = screenFade.get()) ApplyAlpha(overlay, overlay->color, alpha);
    while (alpha < 1) {
        Image* overlay = screenFade.get();
        if (!overlay) break;  // nothing left to fade: leave at once
        alpha += Time::deltaTime() * speed;
        ApplyAlpha(overlay, overlay->color, alpha);
        // The wait also follows the last step, so the fully opaque overlay gets its frame before
        // the scene is loaded.
        co_await NextFrame{};
    }
    SceneManager::Load(scene);
}

void RaceUI::StartCountDown(float time) {
    // The countdown is the race manager's coroutine and is started on that object, not on the
    // interface.
    if (RaceManager* race = RaceManager::instance) race->StartCoroutine(race->Countdown(time));
}

void RaceUI::PauseResume() {
    if (RaceManager* race = RaceManager::instance) race->PauseRace();
}

namespace {

bool IsPaused() {
    return RaceManager::instance && RaceManager::instance->_raceState == RaceManager::RaceState::Paused;
}

}  // namespace

void RaceUI::Restart() {
    // Called only for a paused race, so restarting a running one does not touch its pause state on
    // the way out.
    if (IsPaused()) PauseResume();
    const std::string scene = SceneManager::ActiveScene().name;
    // The order of the tests matters: the coroutine is started only if a fade is wanted and there
    // is an overlay. If any of them fails, the scene is loaded directly below. The doubled speed
    // makes leaving half as long as the opening fade.
    if (fadeOnExit && screenFade && StartCoroutine(ScreenFadeIn(fadeSpeed * 2, false, scene))) return;
    SceneManager::Load(scene);
}

void RaceUI::Exit() {
    // Asked for before the pause is lifted. The result is not awaited: leaving goes on at once,
    // and the weak handling of self lets the callback arrive after this interface is gone.
    Ads::Current().ShowInterstitial([self = Ref<RaceUI>(this)](const std::string& advertiser) {
        if (RaceUI* ui = self.get()) ui->InterstitialClosed(advertiser);
    });
    if (IsPaused()) PauseResume();
    // A copy: loading at once (outside a frame) destroys this component and the name with it.
    const std::string scene = menuScene;
    // Until there is a menu to go back to, leaving the race leaves the game.
    if (!Engine::Current().sceneManager().HasScene(scene)) return Application::Quit();
    // As in Restart, a fade that cannot be started falls through to loading the scene directly.
    if (fadeOnExit && screenFade && StartCoroutine(ScreenFadeIn(fadeSpeed * 2, false, scene))) return;
    SceneManager::Load(scene);
}

// Receives the end of both advertisements, the one on pausing and the one on leaving. It changes
// no race state; a paused race goes on through PauseResume.
void RaceUI::InterstitialClosed(const std::string& advertiser) {
    Log::Info("Interstitial closed from: " + advertiser + " -> Resume Game ");
}

}  // namespace nl
