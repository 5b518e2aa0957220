#include "garage/modified_race.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "garage/suspension_stance.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"

namespace nl {

NL_REGISTER_COMPONENT(ModifiedRace, 0)

namespace {

// Joins a key or object name from its parts ("wheel" + "SelectCar" + 2); spelt out so GCC 12's -Wrestrict
// false alarm on string + to_string stays away.
std::string Join(std::string stem, std::string_view middle, int number) {
    stem += middle;
    stem += std::to_string(number);
    return stem;
}

// Depth first in hierarchy order, `root` first, inactive objects included.
GameObject* FindInHierarchy(Transform* root, const std::function<bool(GameObject*)>& match) {
    if (match(root->gameObject())) return root->gameObject();
    for (Transform* child : root->children())
        if (GameObject* found = FindInHierarchy(child, match)) return found;
    return nullptr;
}

void CollectInHierarchy(Transform* root, const std::function<bool(GameObject*)>& match,
                        std::vector<GameObject*>& out) {
    if (match(root->gameObject())) out.push_back(root->gameObject());
    for (Transform* child : root->children()) CollectInHierarchy(child, match, out);
}

// The player's racer. Opponents may be built from the same car templates, with the same part names and
// tags, and may have been spawned before the player: looking on the player's car first keeps the garage
// choices off them.
Transform* PlayerRacer() {
    GameObject* player = GameObject::FindWithTag("Player");
    return player ? player->transform() : nullptr;
}

// The first object with this name: on the player's car, else anywhere in the scene. Variants the template
// keeps hidden are found too, so they can be switched on.
GameObject* FindPart(const std::string& name) {
    auto named = [&](GameObject* go) { return go->name == name; };
    if (Transform* player = PlayerRacer())
        if (GameObject* found = FindInHierarchy(player, named)) return found;
    GameObject* found = nullptr;
    Engine::Current().ForEachObject(
        [&](GameObject* go) {
            if (named(go)) found = go;
            return found == nullptr;
        },
        true);
    return found;
}

// The active objects with this tag: those on the player's car when it has any, else all in the scene.
std::vector<GameObject*> FindTagged(const std::string& tag) {
    std::vector<GameObject*> out;
    if (Transform* player = PlayerRacer())
        CollectInHierarchy(
            player, [&](GameObject* go) { return go->CompareTag(tag) && go->activeInHierarchy(); }, out);
    if (out.empty()) out = GameObject::FindGameObjectsWithTag(tag);
    return out;
}

// A list the scene made too short for the parts it has to hold grows to size.
void EnsureSize(std::vector<Ref<GameObject>>& list, size_t size) {
    if (list.size() < size) list.resize(size);
}

void FindNumbered(std::vector<Ref<GameObject>>& list, const char* stem, int count) {
    EnsureSize(list, static_cast<size_t>(count));
    for (int v = 0; v < count; ++v) list[static_cast<size_t>(v)] = FindPart(Join(stem, "", v + 1));
}

// Hides every part of a kind and shows the given entries that exist.
void ShowOnly(std::vector<Ref<GameObject>>& list, std::initializer_list<int> shown) {
    for (const Ref<GameObject>& part : list)
        if (part) part->SetActive(false);
    for (int k : shown)
        if (k >= 0 && static_cast<size_t>(k) < list.size() && list[static_cast<size_t>(k)])
            list[static_cast<size_t>(k)]->SetActive(true);
}

}  // namespace

void ModifiedRace::Reflect(TypeBuilder<ModifiedRace>& t) {
    t.Field("racerName", &ModifiedRace::racerName)
        .Field("wheel", &ModifiedRace::wheel)
        .Field("spoiler", &ModifiedRace::spoiler)
        .Field("exhaust", &ModifiedRace::exhaust)
        .Field("hoodScope", &ModifiedRace::hoodScope)
        .Field("roofScope", &ModifiedRace::roofScope)
        .Field("CarBody", &ModifiedRace::CarBody)
        .Field("plaka", &ModifiedRace::plaka)
        .Field("plakaA", &ModifiedRace::plakaA)
        .Method("wheelSelect", &ModifiedRace::wheelSelect)
        .Method("spoilerSelect", &ModifiedRace::spoilerSelect)
        .Method("exhaustSelect", &ModifiedRace::exhaustSelect)
        .Method("hoodScopeSelect", &ModifiedRace::hoodScopeSelect)
        .Method("roofScopeSelect", &ModifiedRace::roofScopeSelect)
        .Method("suspansionSelect", &ModifiedRace::suspansionSelect)
        .Method("plakaKontrol", &ModifiedRace::plakaKontrol);
}

void ModifiedRace::Start() {
    StartCoroutine(ApplyGarageChoices());
}

Coroutine ModifiedRace::ApplyGarageChoices() {
    for (int step = 0; step <= 8; ++step) {
        co_await WaitForSeconds(0.01f);
        switch (step) {
            case 1:
                findRoofScope();
                break;
            case 2:
                findSpoiler();
                break;
            case 3:
                findExhaust();
                break;
            case 4:
                findHoodScope();
                break;
            case 5:
                findWheel();
                break;
            case 6:
                findBody();
                break;
            case 7:
                ApplyPlateLabels();
                break;
            case 8:
                ApplyStoredChoices();
                break;
            default:
                break;
        }
    }
}

int ModifiedRace::CarNumber() const {
    for (int n = 1; n <= 4; ++n)
        if (racerName == Join("CAR_", "", n)) return n;
    return 0;
}

void ModifiedRace::findWheel() {
    constexpr int perWheel = kWheelVariants + 1;
    EnsureSize(wheel, static_cast<size_t>(kWheelCount * perWheel));
    for (int w = 1; w <= kWheelCount; ++w) {
        const size_t first = static_cast<size_t>((w - 1) * perWheel);
        wheel[first] = FindPart(Join("orjin", "", w));
        for (int k = 1; k <= kWheelVariants; ++k)
            wheel[first + static_cast<size_t>(k)] = FindPart(Join(std::to_string(k), ".", w));
    }
}

void ModifiedRace::findSpoiler() {
    FindNumbered(spoiler, "s", kSpoilers);
}
void ModifiedRace::findExhaust() {
    FindNumbered(exhaust, "egzoz", kExhausts);
}
void ModifiedRace::findHoodScope() {
    FindNumbered(hoodScope, "k", kHoodScopes);
}
void ModifiedRace::findRoofScope() {
    FindNumbered(roofScope, "t", kRoofScopes);
}

void ModifiedRace::findBody() {
    std::vector<GameObject*> bodies = FindTagged("CarBody");
    CarBody = bodies.empty() ? nullptr : bodies.front();
}

void ModifiedRace::wheelSelect(int wS) {
    constexpr int perWheel = kWheelVariants + 1;
    ShowOnly(wheel, {wS + 1, wS + 1 + perWheel, wS + 1 + 2 * perWheel, wS + 1 + 3 * perWheel});
}

void ModifiedRace::spoilerSelect(int sSS) {
    ShowOnly(spoiler, {sSS});
}
void ModifiedRace::exhaustSelect(int eS) {
    ShowOnly(exhaust, {eS});
}
void ModifiedRace::hoodScopeSelect(int hSS) {
    ShowOnly(hoodScope, {hSS});
}
void ModifiedRace::roofScopeSelect(int rSS) {
    ShowOnly(roofScope, {rSS});
}

void ModifiedRace::suspansionSelect(int susSelect) {
    const int car = CarNumber();
    if (car == 0) return;
    const std::string key = Join("SuspansionCar", "", car);
    Store::SetInt(key, susSelect);
    ApplySuspensionStance(CarBody ? CarBody->transform() : nullptr, car, Store::GetInt(key, 0));
}

void ModifiedRace::plakaKontrol() {
    const std::string text = Store::GetString("Plaka");
    if (!plakaA.empty() && plakaA[0]) plakaA[0]->text = text;
    if (plakaA.size() > 1 && plakaA[1]) plakaA[1]->text = text;
}

void ModifiedRace::ApplyPlateLabels() {
    plaka.clear();
    for (GameObject* plate : FindTagged("Plaka")) plaka.emplace_back(plate);

    // Cars 1 and 2 carry a plate at each end, cars 3 and 4 only one.
    const int car = CarNumber();
    const size_t labels = car == 1 || car == 2 ? 2 : car == 3 || car == 4 ? 1 : 0;
    if (labels == 0) return;
    if (plakaA.size() < labels) plakaA.resize(labels);
    for (size_t k = 0; k < labels; ++k) {
        GameObject* plate = k < plaka.size() ? plaka[k].get() : nullptr;
        plakaA[k] = plate ? plate->GetComponentInChildren<TextMesh>(true) : nullptr;
    }
    plakaKontrol();
}

void ModifiedRace::ApplyStoredChoices() {
    const int car = CarNumber();
    if (car == 0) return;
    wheelSelect(Store::GetInt(Join("wheel", "SelectCar", car), 0));
    spoilerSelect(Store::GetInt(Join("spoiler", "SelectCar", car), 0));
    exhaustSelect(Store::GetInt(Join("exhaust", "SelectCar", car), 0));
    hoodScopeSelect(Store::GetInt(Join("hoodScope", "SelectCar", car), 0));
    roofScopeSelect(Store::GetInt(Join("roofScope", "SelectCar", car), 0));
    suspansionSelect(Store::GetInt(Join("SuspansionCar", "", car), 0));
}

}  // namespace nl
