// What a wheel stands on and what that does to its skid effects. Sits next to each WheelCollider of a
// car or motorbike: finds the surface under the wheel every frame (a physics material on an ordinary
// collider, or the dominant painted layer of the terrain), takes the skid sound, skid particles, skidmark
// and penalty flags of the matching surface entry, and while the controller says the wheel skids, emits
// particles, lays skidmarks and makes the skid loop audible.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/physics/physic_material.h"
#include "platform/physics/terrain.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture2d.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"

namespace nl {

// The terrain's data lives inside its component, so we reach it through the component and it reads as
// empty once the terrain is gone.
struct TerrainDataHandle {
    Ref<Terrain> owner;
    const TerrainData* get() const { return owner ? &owner->terrainData : nullptr; }
    const TerrainData* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

class Wheels : public Behaviour {
    NL_COMPONENT(Wheels, Behaviour)

  public:
    // Found and refreshed by the component itself.
    Ref<SurfaceManager> surfaceManager;
    Ref<Texture2D> currentTexture;              // terrain layer texture last found under the wheel
    Ref<PhysicMaterial> currentPhysicMaterial;  // physics material last found under the wheel
    Ref<WheelCollider> wheelCollider;           // the one on this object, unless the template names it
    WheelHit wheelHit;                          // this frame's contact; read fresh every frame
    Ref<Skidmark> skidmarks;                    // the scene's skidmark manager; optional
    int lastSkid = -1;                          // last skidmark section this wheel laid, -1 for none
    Ref<Terrain> terrain;                       // the scene's active terrain; optional
    TerrainDataHandle terrainData;
    std::vector<TerrainLayer> splatPrototypes;  // the terrain's layers as they were at start
    Ref<AudioSource> skidAudioSource;           // the skid loop player on this object; optional

    // Written by the vehicle controller every frame, and raised here by the off-road rule.
    bool shouldEmit = false;
    // The last matched surface is a penalty surface; the car controller reads its rear-right wheel's.
    bool wheelOnPenaltySurface = false;

    Ref<ParticleSystem> particleToEmit;              // skid emitter of the last matched surface
    bool useSkidmarks = false;                       // the last matched surface allows skidmarks
    std::vector<std::string> wheelParticleChildren;  // names of the emitters made under this wheel

    static void Reflect(TypeBuilder<Wheels>& t);

    // Called by the vehicle controller at its set-up: suspension spring and damper (the target position
    // stays), wheel mass, and a spin damping rate of 1.
    void SetupWheelCollider(float mass, float spring, float damper);
    // The skid step of the per-frame work: particles, skidmarks and skid volume while skidding on the
    // ground, otherwise the strip ends and the skid sound fades out.
    void Emit();

    void Start() override;
    void Update() override;

    // The pure rules of the surface look-ups, kept apart so they can be checked on their own.

    // The material's name with every " (Instance)" removed: the collider's own copy of a material
    // carries that suffix, the surface table names the shared original.
    static std::string WithoutInstanceSuffix(std::string_view materialName);
    // Alpha-map column (x) and row (z) under a world position: the fraction across the terrain times
    // the alpha-map resolution, truncated. A position just past an edge (a wheel centre overhanging
    // the terrain it touches) reads the edge cell.
    static void AlphamapCell(const Vector3& position, const Vector3& terrainOrigin,
                             const Vector3& terrainSize, int alphamapWidth, int alphamapHeight, int& x,
                             int& z);
    // The layer with the largest weight; a tie goes to the lower index, all zero (or none) to layer 0.
    static int DominantLayer(const std::vector<float>& weights);

  private:
    void SetUpEmitters();
    void DetectPhysicMaterial();
    void DetectTerrainTexture();
    Texture2D* DominantTexture(const Vector3& position);
    template <class Entry>
    void ApplySurface(const Entry& entry);
    float BodySpeed() const;
    Rigidbody* Body() const;
};

}  // namespace nl
