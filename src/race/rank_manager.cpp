/*
 * Keeps a sorted list of racers and turns each place in it into a rank. RefreshRacerCount records
 * who is still racing, Update rebuilds and sorts racerRanks from that set every frame, and
 * SetCarRank, on a repeating timer, writes the result to Statistics. The written rank feeds back
 * into the next sort as a tie-break. Only the first currentRacers entries are given a new rank.
 */
#include "race/rank_manager.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "race/drift_point_controller.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {

NL_REGISTER_COMPONENT(RankManager, -45)

RankManager* RankManager::instance = nullptr;

// Works from the two arguments alone; the object it is called on plays no part, so a blank Ranker
// can serve as comparer.
int RankManager::Ranker::Compare(const Ranker& x, const Ranker& y) const {
    const bool bySpeed =
        RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::SpeedTrap;
    const float a = bySpeed ? x.speedRecord : x.raceCompletion;
    const float b = bySpeed ? y.speedRecord : y.raceCompletion;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void RankManager::Ranker::Reflect(RecordBuilder<Ranker>& r) {
    r.Field("racer", &Ranker::racer)
        .Field("raceCompletion", &Ranker::raceCompletion)
        .Field("speedRecord", &Ranker::speedRecord);
}

void RankManager::Reflect(TypeBuilder<RankManager>& t) {
    t.Field("racerRanks", &RankManager::racerRanks)
        .Field("racerStats", &RankManager::racerStats)
        .Field("totalRacers", &RankManager::totalRacers)
        .Field("currentRacers", &RankManager::currentRacers);
}

void RankManager::Awake() {
    instance = this;
}

void RankManager::Start() {
    InvokeRepeating(
        "SetCarRank", [this] { SetCarRank(); }, 0.1f, 0.5f);
}

void RankManager::OnDestroy() {
    // A newer manager may have taken over instance in its Awake, so only the current holder clears
    // it.
    if (instance == this) instance = nullptr;
}

// Update sees only the racers recorded here, so this has to run again after a racer joins or is
// knocked out. racerStats is edited in place, which keeps its order steady for ties in Update.
void RankManager::RefreshRacerCount() {
    const std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
    totalRacers = static_cast<int>(racers.size());

    // A racer whose object has gone is out of the race as surely as a knocked-out one.
    std::erase_if(racerStats, [](const Ref<ProgressTracker>& tracker) { return !tracker; });
    for (Statistics* racer : racers) {
        ProgressTracker* tracker = racer->GetComponent<ProgressTracker>();
        if (!tracker) continue;
        auto it = std::find_if(racerStats.begin(), racerStats.end(),
                               [tracker](const Ref<ProgressTracker>& r) { return r.get() == tracker; });
        if (racer->knockedOut) {
            if (it != racerStats.end()) racerStats.erase(it);
        } else if (it == racerStats.end()) {
            racerStats.emplace_back(tracker);
        }
    }

    // Knocked-out racers whose objects exist still count in totalRacers: with 6 racers and 2
    // knocked out, the list keeps up to 6 entries while currentRacers becomes 4.
    if (racerRanks.size() > static_cast<size_t>(totalRacers))
        racerRanks.resize(static_cast<size_t>(totalRacers));
    currentRacers = static_cast<int>(racerStats.size());
}

void RankManager::Update() {
    const size_t racing =
        std::min({static_cast<size_t>(std::max(currentRacers, 0)), racerStats.size(), racerRanks.size()});

    // Racers that have left the race keep their last entry (completion frozen) below everyone still in
    // it. Refilling the top slots blindly would overwrite a knocked-out racer that had been ahead (a
    // checkpoints race leader whose clock ran out) and list another racer twice.
    std::vector<Ranker> retired;
    // Copied out before the slots are refilled, since the refill overwrites the entries read here.
    for (const Ranker& entry : racerRanks) {
        GameObject* racer = entry.racer.get();
        if (!racer) continue;
        const bool stillIn =
            std::any_of(racerStats.begin(), racerStats.end(),
                        [racer](const Ref<ProgressTracker>& t) { return t && t->gameObject() == racer; });
        if (!stillIn && std::none_of(retired.begin(), retired.end(),
                                     [racer](const Ranker& r) { return r.racer.get() == racer; }))
            retired.push_back(entry);
    }

    size_t slot = 0;
    for (size_t i = 0; i < racing; ++i) {
        ProgressTracker* tracker = racerStats[i].get();
        // A destroyed racer takes no slot, so the filled part has no gaps and may end up shorter
        // than racing.
        if (!tracker) continue;
        Ranker& entry = racerRanks[slot++];
        const Statistics* stats = tracker->GetComponent<Statistics>();
        entry.racer = tracker->gameObject();
        // The small deduction separates equal completions by the present rank: at 50 each, ranks 1
        // and 2 give 49.9999 and 49.9998, so the one ahead stays ahead.
        entry.raceCompletion =
            tracker->raceCompletion - static_cast<float>(stats ? stats->rank : 0) / 10000.0f;
        entry.speedRecord = stats ? stats->speedRecord : 0.0f;
    }
    const size_t filled = slot;
    for (const Ranker& entry : retired) {
        if (slot >= racerRanks.size()) break;
        racerRanks[slot++] = entry;
    }
    for (; slot < racerRanks.size(); ++slot) racerRanks[slot] = Ranker{};

    // Best first; equal keys keep their order.
    const Ranker comparer;
    auto descending = [&comparer](const Ranker& x, const Ranker& y) { return comparer.Compare(x, y) > 0; };
    // Sorting the two parts separately keeps the groups apart: a retired racer with completion 80
    // does not rise above an active one with 40.
    std::stable_sort(racerRanks.begin(), racerRanks.begin() + static_cast<std::ptrdiff_t>(filled),
                     descending);
    std::stable_sort(racerRanks.begin() + static_cast<std::ptrdiff_t>(filled),
                     racerRanks.begin() + static_cast<std::ptrdiff_t>(slot), descending);
}

void RankManager::SetCarRank() {
    RaceManager* race = RaceManager::instance;
    const bool drift = race && race->_raceType == RaceManager::RaceType::Drift;
    // Once the counts are refreshed, knocked-out racers lie past this limit and keep the rank they
    // last had.
    const size_t count = std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size());
    for (size_t i = 0; i < count; ++i) {
        GameObject* racer = racerRanks[i].racer.get();
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats) continue;
        if (drift) {
            const DriftPointController* scoring = racer->GetComponent<DriftPointController>();
            const float p = scoring ? scoring->totalDriftPoints : 0.0f;
            // Grades are tested from the highest down. With limits of 1000, 500 and 200, 600
            // points miss the first and meet the second, giving rank 2; several racers can share a
            // grade.
            if (p >= race->goldDriftPoints)
                stats->rank = 1;
            else if (p >= race->silverDriftPoints)
                stats->rank = 2;
            else if (p >= race->bronzeDriftPoints)
                stats->rank = 3;
            else
                stats->rank = 4;
        } else {
            stats->rank = static_cast<int>(i) + 1;
        }
    }
}

}  // namespace nl
