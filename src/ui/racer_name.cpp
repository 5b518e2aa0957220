/*
 * Pins a tag to its racer once, then decides each frame whether the tag's children are visible.
 * Initialize needs target set beforehand; it also looks up the racer's Statistics and the player,
 * and Update does nothing without both player and target. Update folds distance, side and rank
 * into one flag, which gates the texts in Display and, together with the Racing state, the
 * visibility in ShowChildren.
 */
#include "ui/racer_name.h"

#include <cmath>
#include <string>

#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {

NL_REGISTER_COMPONENT(RacerName, 0)

void RacerName::Reflect(TypeBuilder<RacerName>& t) {
    t.Field("displayMode", &RacerName::displayMode)
        .Field("target", &RacerName::target)
        .Field("target_stats", &RacerName::target_stats)
        .Field("racerPosition", &RacerName::racerPosition)
        .Field("racerName", &RacerName::racerName)
        .Field("racerDistance", &RacerName::racerDistance)
        .Field("positionOffset", &RacerName::positionOffset)
        .Field("visibleDistance", &RacerName::visibleDistance)
        .Field("player", &RacerName::player);
}

void RacerName::Initialize() {
    if (!target) return;
    Transform* self = transform();
    self->SetPosition(target->position() + positionOffset);
    // The tag's own tilt stays; it faces the way its racer drives.
    const Vector3 own = self->eulerAngles();
    self->SetEulerAngles(Vector3(own.x, target->eulerAngles().y, own.z));
    // As a child the tag moves with the racer, so Update never has to place it again.
    self->SetParent(target.get(), true);
    target_stats = target->GetComponent<Statistics>();
    player = GameObject::FindWithTag("Player");
}

float RacerName::GetDistanceFromPlayer() const {
    // Without a player this reads as "in reach"; Update returns before that can matter.
    if (!player) return 0;
    return Vector3::Distance(transform()->position(), player->transform()->position());
}

bool RacerName::IsPlayerAhead() const {
    if (!player || !target) return false;
    // In the player's own space forward is +z, so a racer behind has a negative z.
    return player->transform()->InverseTransformPoint(target->position()).z < 0;
}

void RacerName::Display() {
    if (racerPosition && target_stats) racerPosition->text = std::to_string(target_stats->rank);
    if (racerName && target_stats) racerName->text = target_stats->racerDetails.racerName;
    if (racerDistance) {
        // Whole metres, cut towards zero: 12.9 m reads 12M.
        const auto metres = static_cast<long>(std::trunc(GetDistanceFromPlayer()));
        racerDistance->text = std::to_string(metres) + "M";
    }
}

void RacerName::Update() {
    if (!player || !target) return;
    bool show = GetDistanceFromPlayer() <= visibleDistance && !IsPlayerAhead();
    if (displayMode == DisplayMode::OnlyRankAhead) {
        // Only the racer the player is chasing in the standings: the player's rank is one behind it.
        const auto* playerStats = player->GetComponent<Statistics>();
        // A player ranked 3 sees the tag of rank 2 only, as 3 == 2 + 1.
        show = show && target_stats && playerStats && playerStats->rank == target_stats->rank + 1;
    }
    if (show) Display();
    const bool racing =
        RaceManager::instance && RaceManager::instance->_raceState == RaceManager::RaceState::Racing;
    ShowChildren(racing && show);
}

void RacerName::ShowChildren(bool show) {
    // Only children are switched: the tag's own object stays active, so Update keeps running and
    // can show them again.
    for (Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() != show) child->gameObject()->SetActive(show);
}

}  // namespace nl
