#include "platform/ads/ads.h"

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(AdMediationHost, 0)

AdMediationHost& Ads::Host(Engine& engine) {
    for (GameObject* root : engine.persistentScene().rootObjects())
        if (root && !root->destroyed() && root->name == kHostName)
            if (auto* host = root->GetComponent<AdMediationHost>()) return *host;
    // Inactive, so the find functions and the frame never see it; kept on load, so a scene switch
    // does not lose the service or its pending callbacks.
    GameObject* go = engine.CreateGameObject(kHostName);
    go->SetActive(false);
    auto* host = go->AddComponent<AdMediationHost>();
    engine.DontDestroyOnLoad(go);
    return *host;
}

AdMediation& Ads::Current() {
    AdMediationHost& host = Host(Engine::Current());
    if (!host.mediation) host.mediation = std::make_unique<RecordingAdMediation>();
    return *host.mediation;
}

void Ads::Install(std::unique_ptr<AdMediation> mediation) {
    AdMediationHost& host = Host(Engine::Current());
    host.mediation = mediation ? std::move(mediation) : std::make_unique<RecordingAdMediation>();
}

RecordingAdMediation* Ads::Recording() { return dynamic_cast<RecordingAdMediation*>(&Current()); }

}  // namespace nl
