/*
 * Spawns, moves and retires particles on the CPU. Update ages the existing ones first and emits
 * afterwards, so a new particle spends its first frame at the emitter with age 0. Timed emission
 * and Emit both go through Spawn, which enforces the cap.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(ParticleSystem, 0)

void ParticleSystem::Play() {
    // Calling Play while already playing does not restart the cycle.
    if (!playing_) cycleTime_ = 0;
    playing_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
    pending_ = 0;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    if (count > 0) Spawn(count);
}

void ParticleSystem::Spawn(int count) {
    // The cap can be lowered below the live count, hence the clamp at zero.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0) return;
    Transform* t = transform();
    const Vector3 origin = t ? t->position() : Vector3();
    const float speed = std::isfinite(startSpeed) ? startSpeed : 0;
    const Vector3 velocity = (t ? t->forward() : Vector3(0, 0, 1)) * speed;
    // Position and velocity are fixed at birth in world space; moving the emitter later does not
    // drag particles along.
    for (int i = 0; i < count; ++i) particles_.push_back({origin, velocity, 0});
    emitted_ += static_cast<uint64_t>(count);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // Like a switched-off emitter: nothing stays on screen.
    Stop();
    Clear();
}

void ParticleSystem::Update() {
    const float dt = Time::deltaTime();
    // Written this way so that NaN is turned away along with zero.
    if (!(dt > 0)) return;

    const float lifetime = std::isfinite(startLifetime) ? startLifetime : 0;
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [lifetime](const Particle& p) { return p.age >= lifetime; });

    if (!playing_) return;
    float active = dt;
    if (!looping) {
        // The cycle's end cuts the last frame's emission short, then the system stops by itself.
        active = std::min(dt, std::max(0.0f, duration - cycleTime_));
        cycleTime_ += dt;
    }
    if (emissionEnabled && rateOverTime > 0 && std::isfinite(rateOverTime)) {
        // At 50 per second and 0.016 s frames, 0.8 waits after the first frame; the second reaches
        // 1.6, emits one and keeps 0.6.
        pending_ += rateOverTime * active;
        // Whole particles now, the fraction waits; a huge rate cannot emit more than the cap anyway.
        const float whole = std::floor(pending_);
        pending_ -= whole;
        // Capped while still a float, because converting an oversized float to int is undefined.
        Spawn(static_cast<int>(std::min(whole, static_cast<float>(std::max(maxParticles, 0)))));
    }
    if (!looping && cycleTime_ >= duration) Stop();
}

}  // namespace nl
