// A floating tag over an opponent: its standing, its name and how far it is from the player. It shows
// only while racing, for a racer within reach that the player has not yet passed, and (by default)
// only for the racer directly ahead of the player in the standings.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class Statistics;
class TextMesh;
class Transform;

class RacerName : public Behaviour {
    NL_COMPONENT(RacerName, Behaviour)

  public:
    enum class DisplayMode : int32_t { OnlyRankAhead = 0, AlwaysDisplay = 1 };

    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    Ref<Transform> target;  // the racer that carries the tag
    Ref<Statistics> target_stats;
    Ref<TextMesh> racerPosition;
    Ref<TextMesh> racerName;
    Ref<TextMesh> racerDistance;
    Vector3 positionOffset{0, 1.5f, 0.5f};  ///< m from the racer's origin, world axes, at set-up
    float visibleDistance = 30;             ///< m, farthest the tag shows from the player
    Ref<GameObject> player;

    static void Reflect(TypeBuilder<RacerName>& t);

    // Puts the tag on its racer (after racer spawning set `target`) and finds the player.
    void Initialize();
    void Update() override;

    // Metres between the tag and the player's racer.
    float GetDistanceFromPlayer() const;
    // True when the racer lies behind the player (the player has passed it).
    bool IsPlayerAhead() const;
    // Writes the standing, the name and the distance into the texts that are set.
    void Display();

  private:
    void ShowChildren(bool show);
};

NL_ENUM(RacerName::DisplayMode, OnlyRankAhead, AlwaysDisplay)

}  // namespace nl
