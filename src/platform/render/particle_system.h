// A particle emitter. Today it simulates what a renderer would draw: each particle's age and position
// (emitted at the emitter, moving at startSpeed along the emitter's forward axis) until its lifetime
// runs out, and it counts every particle it emits. Automatic emission runs at rateOverTime particles
// per second of scaled time while the system plays and emission is enabled; Emit adds bursts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class ParticleSystem : public Behaviour {
    NL_COMPONENT(ParticleSystem, Behaviour)

  public:
    bool emissionEnabled = true;      // the automatic emission at rateOverTime ("emission.enabled")
    float rateOverTime = 10;          ///< particles/s
    bool playOnAwake = true;          // starts playing when the emitter becomes enabled and active
    bool looping = true;              // false: emits for `duration` seconds, then stops by itself
    float duration = 5;               ///< s, one cycle of a non-looping system
    float startLifetime = 1;          ///< s
    float startSpeed = 5;             ///< m/s along the emitter's forward axis
    int maxParticles = 1000;          // alive at once; further emissions are dropped and not counted
    Color startColor = Color::white;  // each particle's tint (alpha too) when it is drawn
    float startSize = 1;              ///< m, edge of each particle's quad

    static void Reflect(TypeBuilder<ParticleSystem>& t) {
        t.Field("emissionEnabled", &ParticleSystem::emissionEnabled)
            .Field("rateOverTime", &ParticleSystem::rateOverTime)
            .Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("looping", &ParticleSystem::looping)
            .Field("duration", &ParticleSystem::duration)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field("maxParticles", &ParticleSystem::maxParticles)
            .Field("startColor", &ParticleSystem::startColor)
            .Field("startSize", &ParticleSystem::startSize)
            .AllowMultiple(true);
    }

    void Play();
    // Stops emitting; particles already out live on until their lifetime ends.
    void Stop();
    // Removes every live particle at once.
    void Clear();
    bool isPlaying() const { return playing_; }
    // Emits `count` particles now, playing or not (a negative count emits nothing).
    void Emit(int count);

    uint64_t emittedCount() const { return emitted_; }  // every particle emitted since creation
    int particleCount() const { return static_cast<int>(particles_.size()); }  // alive now

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0;  ///< s
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Spawn(int count);

    std::vector<Particle> particles_;
    uint64_t emitted_ = 0;
    float pending_ = 0;    // fractional particles carried to the next frame
    float cycleTime_ = 0;  ///< s into the current cycle
    bool playing_ = false;
};

}  // namespace nl
