// Puts the garage choices on the player's car in a race: the wheel, spoiler, exhaust, hood-scoop and
// roof-scoop variants, the suspension stance and the licence-plate text. It lives on the race scene's
// "ModifiedManager" object; the race manager tells it which vehicle the player drives.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/coroutine.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class TextMesh;

class ModifiedRace : public Behaviour {
    NL_COMPONENT(ModifiedRace, Behaviour)

  public:
    static constexpr int kWheelVariants = 10;  // per wheel, besides the stock wheel
    static constexpr int kWheelCount = 4;
    static constexpr int kSpoilers = 10;
    static constexpr int kExhausts = 10;
    static constexpr int kHoodScopes = 10;
    static constexpr int kRoofScopes = 7;

    std::string racerName;  // the player vehicle's template name ("CAR_1" .. "CAR_4" are modifiable)
    // For each wheel w = 1..4: "orjin"+w (the stock wheel), then "1."+w .. "10."+w; entry (w-1)*11 + k is
    // variant k of wheel w.
    std::vector<Ref<GameObject>> wheel;
    std::vector<Ref<GameObject>> spoiler;    // "s1".."s10"; entry v is variant v
    std::vector<Ref<GameObject>> exhaust;    // "egzoz1".."egzoz10"
    std::vector<Ref<GameObject>> hoodScope;  // "k1".."k10"
    std::vector<Ref<GameObject>> roofScope;  // "t1".."t7"
    Ref<GameObject> CarBody;                 // tagged "CarBody"
    std::vector<Ref<GameObject>> plaka;      // tagged "Plaka"
    std::vector<Ref<TextMesh>> plakaA;       // the plate labels that show the stored plate text

    static void Reflect(TypeBuilder<ModifiedRace>& t);

    void Start() override;

    // Show one variant of a kind and hide the others; nothing is stored. For wheels, wS = -1 is the stock
    // wheel and wS = v shows variant v + 1 on all four wheels.
    void wheelSelect(int wS);
    void spoilerSelect(int sSS);
    void exhaustSelect(int eS);
    void hoodScopeSelect(int hSS);
    void roofScopeSelect(int rSS);
    // Stores the stance for the player's car and puts the body in it; other vehicles are left alone.
    void suspansionSelect(int susSelect);

    void findWheel();
    void findSpoiler();
    void findExhaust();
    void findHoodScope();
    void findRoofScope();
    void findBody();
    // The stored plate text on the first label and, when there is one, the second.
    void plakaKontrol();

    // 1 to 4 for "CAR_1" .. "CAR_4", 0 for any other vehicle.
    int CarNumber() const;

  private:
    // The set-up runs in small steps after the racers exist: find the parts, the body and the plates,
    // then apply what the garage stored for this car.
    Coroutine ApplyGarageChoices();
    void ApplyPlateLabels();
    void ApplyStoredChoices();
};

}  // namespace nl
