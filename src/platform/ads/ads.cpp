/*
 * The service is kept in the engine's own store and looked up again on each call, so a reference
 * from Current() should not be held across Install, which replaces it.
 */
#include "platform/ads/ads.h"

namespace nl {

AdMediation& Ads::Current() {
    Engine& engine = Engine::Current();
    if (AdMediation* ads = engine.FindOwnedService<AdMediation>()) return *ads;
    return engine.SetOwnedService<AdMediation>(std::make_unique<RecordingAdMediation>());
}

void Ads::Install(std::unique_ptr<AdMediation> mediation) {
    if (!mediation) mediation = std::make_unique<RecordingAdMediation>();
    Engine::Current().SetOwnedService<AdMediation>(std::move(mediation));
}

// Asking creates the recording service when the engine has none, so nullptr means another kind was
// installed.
RecordingAdMediation* Ads::Recording() { return dynamic_cast<RecordingAdMediation*>(&Current()); }

}  // namespace nl
