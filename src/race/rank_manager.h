// Orders the racers still in the race every frame and writes each one's position twice a second; in a
// drift race the position is a medal grade from the drift points.
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class ProgressTracker;

class RankManager : public Behaviour {
    NL_COMPONENT(RankManager, Behaviour)

  public:
    // One entry of the ranking list, and the comparer that sorts it.
    struct Ranker {
        Ref<GameObject> racer;
        float raceCompletion = 0;  // completion minus rank / 10000
        float speedRecord = 0;

        int Compare(const Ranker& x, const Ranker& y) const;
        static void Reflect(RecordBuilder<Ranker>& r);
    };

    static RankManager* instance;

    std::vector<Ranker> racerRanks = std::vector<Ranker>(100);
    std::vector<Ref<ProgressTracker>> racerStats;
    int totalRacers = 0;
    int currentRacers = 0;

    static void Reflect(TypeBuilder<RankManager>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void RefreshRacerCount();
    void SetCarRank();
};

}  // namespace nl
