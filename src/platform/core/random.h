// Seeded random numbers that give the same sequence on every platform and standard library
// (PCG32 with a fully specified mapping to floats and ranges), so a seed replays a race bit for bit.
#pragma once

#include <cstdint>

#include "platform/core/quaternion.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"

namespace nl {

class RandomGenerator {
  public:
    explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }

    // Restarts the sequence: the same seed always gives the same numbers.
    void Seed(uint64_t seed);
    // Next raw 32-bit output of PCG32 (XSH RR), uniform over every value.
    uint32_t NextUInt();
    // Uniform in [0, 1], both ends included.
    float value() { return ToUnitFloat(NextUInt()); }
    // Uniform between min and max, both included; min when they are equal, and the order of the
    // bounds does not matter.
    float Range(float min, float max);
    // Uniform integer in [min, max) without modulo bias; min when max <= min.
    int Range(int min, int max);
    // Uniform inside (or on) the unit circle / ball, and on the unit sphere. Rejection sampling
    // rather than trigonometry, so the results do not depend on the platform's sin and cos.
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    // A uniformly distributed rotation.
    Quaternion rotation();

    // The 32-bit to float mapping behind value(): the top 24 bits over 2^24 - 1, so every result
    // is one of 2^24 evenly spaced, equally likely floats, the lowest outputs give exactly 0 and
    // the highest exactly 1.
    static float ToUnitFloat(uint32_t bits) { return static_cast<float>(bits >> 8) / 16777215.0f; }

  private:
    uint64_t state_ = 0;
};

// Facade over the current generator: the engine installs the one it owns (seeded per race);
// without one, a process default generator answers.
struct Random {
    static float Range(float min, float max) { return Current().Range(min, max); }
    static int Range(int min, int max) { return Current().Range(min, max); }
    static float value() { return Current().value(); }
    static Vector3 insideUnitSphere() { return Current().insideUnitSphere(); }
    static Vector2 insideUnitCircle() { return Current().insideUnitCircle(); }
    static Vector3 onUnitSphere() { return Current().onUnitSphere(); }
    static Quaternion rotation() { return Current().rotation(); }
    static void InitState(uint64_t seed) { Current().Seed(seed); }
    static RandomGenerator& Current();
    // nullptr goes back to the process default generator.
    static void SetCurrent(RandomGenerator* generator);
};

}  // namespace nl
