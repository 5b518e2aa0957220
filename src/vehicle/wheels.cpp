#include "vehicle/wheels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

namespace {

// A fraction 0..1 that differs between the wheels of a car, from the wheel's name.
float LoopPhase(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<float>(h % 1024u) / 1024.0f;
}

// The name the engine gives a copy of a template, which is how a wheel finds its emitter again.
std::string CloneName(const GameObject& original) {
    return original.name + "(Clone)";
}

// Above this body speed an off-road surface makes the wheel skid visibly and audibly.
constexpr float kOffRoadSkidSpeed = 5;  ///< m/s
// Volume of the off-road skid, and the base of the skid volume while slipping.
constexpr float kBaseSkidVolume = 0.5f;
// Opacity of every skidmark section this wheel lays.
constexpr float kSkidmarkIntensity = 0.5f;

}  // namespace

void Wheels::Reflect(TypeBuilder<Wheels>& t) {
    t.Field("wheelCollider", &Wheels::wheelCollider)
        .Field("shouldEmit", &Wheels::shouldEmit)
        .Field("wheelOnPenaltySurface", &Wheels::wheelOnPenaltySurface);
}

void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    WheelCollider* wc = wheelCollider.get();
    if (!wc) return;
    JointSpring suspension = wc->suspensionSpring;
    suspension.spring = spring;
    suspension.damper = damper;
    wc->suspensionSpring = suspension;
    wc->mass = mass;
    wc->wheelDampingRate = 1;
}

void Wheels::Start() {
    surfaceManager = FindObjectOfType<SurfaceManager>();
    if (!surfaceManager) return;  // idle for the rest of the scene

    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    if (Skidmark* manager = FindObjectOfType<Skidmark>()) skidmarks = manager;
    if (AudioSource* source = GetComponent<AudioSource>()) {
        skidAudioSource = source;
        source->spatialBlend = 1;
        source->loop = true;
    }
    SetUpEmitters();

    if (Terrain* active = Terrain::activeTerrain()) {
        terrain = active;
        terrainData.owner = active;
        splatPrototypes = active->terrainData.terrainLayers;
    }
}

// One emitter per distinct particle template, however many surfaces share it.
void Wheels::SetUpEmitters() {
    auto addEmitter = [this](const TemplateRef& particle) {
        const GameObject* original = particle.get();
        if (!original) return;
        std::string name = CloneName(*original);
        if (std::find(wheelParticleChildren.begin(), wheelParticleChildren.end(), name) !=
            wheelParticleChildren.end())
            return;
        GameObject* copy = Instantiate(original, transform()->position(), Quaternion::identity, transform());
        if (!copy) return;
        // The wheel emits by hand while it skids; automatic emission would smoke all the time.
        if (auto* ps = copy->GetComponent<ParticleSystem>()) ps->emissionEnabled = false;
        wheelParticleChildren.push_back(copy->name);
    };
    for (const auto& entry : surfaceManager->terrainSurfaceTypes) addEmitter(entry.skidParticle);
    for (const auto& entry : surfaceManager->physicMaterialSurface) addEmitter(entry.skidParticle);
}

void Wheels::Update() {
    if (!surfaceManager) return;

    // The loop runs all the time; its volume decides whether it is heard. A source without a clip has
    // nothing to play (and would only complain about it every frame).
    if (AudioSource* source = skidAudioSource.get(); source && source->clip && !source->isPlaying()) {
        source->Play();
        // Four wheels squealing one clip in step sound like one loud wheel: each runs its loop from a
        // point of its own (only what is heard depends on it).
        source->SetTime(source->clip->length() * LoopPhase(gameObject()->name));
    }

    wheelHit = WheelHit{};
    if (WheelCollider* wc = wheelCollider.get()) wc->GetGroundHit(wheelHit);

    DetectPhysicMaterial();
    DetectTerrainTexture();
    Emit();
}

void Wheels::DetectPhysicMaterial() {
    Collider* ground = wheelHit.collider;
    if (!ground) return;
    PhysicMaterial* material = ground->material();
    if (!material) return;
    currentPhysicMaterial = material;

    const std::string name = WithoutInstanceSuffix(material->name);
    // Every matching entry applies, in order, so the later one wins.
    for (const auto& entry : surfaceManager->physicMaterialSurface) {
        const PhysicMaterial* named = entry.physicMaterial.get();
        if (named && named->name == name) ApplySurface(entry);
    }
}

void Wheels::DetectTerrainTexture() {
    if (!terrain) return;
    if (Collider* ground = wheelHit.collider) {
        if (dynamic_cast<TerrainCollider*>(ground))
            currentTexture = DominantTexture(transform()->position());
        else
            currentTexture = nullptr;
    }
    // In the air the texture keeps its value, so the last surface's entry keeps applying.
    Texture2D* texture = currentTexture.get();
    for (const auto& entry : surfaceManager->terrainSurfaceTypes)
        if (entry.texture.get() == texture) ApplySurface(entry);
}

Texture2D* Wheels::DominantTexture(const Vector3& position) {
    Terrain* active = Terrain::activeTerrain();
    terrain = active;
    terrainData.owner = active;
    if (!active) return nullptr;
    const TerrainData& data = active->terrainData;
    int x = 0;
    int z = 0;
    AlphamapCell(position, active->GetPosition(), data.size, data.alphamapWidth, data.alphamapHeight, x, z);
    const size_t layer = static_cast<size_t>(DominantLayer(data.GetAlphamap(x, z)));
    return layer < splatPrototypes.size() ? splatPrototypes[layer].diffuseTexture.get() : nullptr;
}

template <class Entry>
void Wheels::ApplySurface(const Entry& entry) {
    AudioSource* source = skidAudioSource.get();
    // Only a different clip is handed over, so a surface that keeps matching does not restart the loop.
    if (AudioClip* sound = entry.skidSound.get(); source && sound && source->clip.get() != sound)
        source->SetClip(sound);

    if (const GameObject* original = entry.skidParticle.get()) {
        const std::string name = CloneName(*original);
        for (Transform* child : transform()->children()) {
            if (child->gameObject()->name == name) {
                particleToEmit = child->gameObject()->GetComponent<ParticleSystem>();
                break;
            }
        }
    }

    if (entry.surfaceType == SurfaceManager::SurfaceType::OffRoad && source &&
        BodySpeed() > kOffRoadSkidSpeed) {
        shouldEmit = true;
        source->SetVolume(kBaseSkidVolume);
    }

    useSkidmarks = entry.allowSkidmark;
    wheelOnPenaltySurface = entry.isPenaltySurface;
}

void Wheels::Emit() {
    WheelCollider* wc = wheelCollider.get();
    AudioSource* source = skidAudioSource.get();
    if (shouldEmit && wc && wc->isGrounded()) {
        if (ParticleSystem* ps = particleToEmit.get()) ps->Emit(1);

        // Where the contact will be one physics step later, so the mark does not trail behind the wheel.
        Vector3 velocity = Vector3::zero;
        if (Rigidbody* body = Body()) velocity = body->velocity();
        const Vector3 skidPoint = wheelHit.point + velocity * Time::fixedDeltaTime();

        if (Skidmark* manager = skidmarks.get())
            lastSkid = useSkidmarks
                           ? manager->AddSkidMark(skidPoint, wheelHit.normal, kSkidmarkIntensity, lastSkid)
                           : -1;

        if (source)
            source->SetVolume(std::abs(wheelHit.sidewaysSlip) + std::abs(wheelHit.forwardSlip) +
                              kBaseSkidVolume);
    } else {
        lastSkid = -1;  // the next mark starts a new strip
        // From full to silent in one second of game time.
        if (source) source->SetVolume(std::max(0.0f, source->volume() - Time::deltaTime()));
    }
}

Rigidbody* Wheels::Body() const {
    if (WheelCollider* wc = wheelCollider.get())
        if (Rigidbody* body = wc->attachedRigidbody()) return body;
    return GetComponentInParent<Rigidbody>();
}

float Wheels::BodySpeed() const {
    Rigidbody* body = Body();
    return body ? body->velocity().magnitude() : 0;
}

std::string Wheels::WithoutInstanceSuffix(std::string_view materialName) {
    static constexpr std::string_view kSuffix = " (Instance)";
    std::string out;
    out.reserve(materialName.size());
    size_t at = 0;
    while (at < materialName.size()) {
        if (materialName.substr(at, kSuffix.size()) == kSuffix) {
            at += kSuffix.size();
        } else {
            out.push_back(materialName[at]);
            ++at;
        }
    }
    return out;
}

void Wheels::AlphamapCell(const Vector3& position, const Vector3& terrainOrigin, const Vector3& terrainSize,
                          int alphamapWidth, int alphamapHeight, int& x, int& z) {
    // Truncated like the map's own indexing; clamped so an overhanging wheel centre, a position exactly
    // on the far edge or a degenerate terrain size never reads outside the map.
    auto cell = [](float offset, float size, int resolution) {
        if (resolution <= 0) return 0;
        float f = offset / size * static_cast<float>(resolution);
        if (!std::isfinite(f) || f < 0) return 0;
        if (f >= static_cast<float>(resolution)) return resolution - 1;
        return static_cast<int>(f);
    };
    x = cell(position.x - terrainOrigin.x, terrainSize.x, alphamapWidth);
    z = cell(position.z - terrainOrigin.z, terrainSize.z, alphamapHeight);
}

int Wheels::DominantLayer(const std::vector<float>& weights) {
    int best = 0;
    for (size_t i = 1; i < weights.size(); ++i)
        if (weights[i] > weights[static_cast<size_t>(best)]) best = static_cast<int>(i);
    return best;
}

NL_REGISTER_COMPONENT(Wheels, 0)

}  // namespace nl
