// Where game code finds the ad service: Ads::Current(). The service belongs to the engine, not to the
// process: it is held by an AdMediationHost component on a hidden object kept across scene loads, so
// it lives and dies with its engine, a test's fresh engine starts with a fresh one, and no static is
// involved. Until the program installs its own service, each engine gets a RecordingAdMediation, so
// headless runs and tests never need to set anything up.
//
//   Ads::Current().ShowInterstitial([](const std::string& who) { ... });
//   Ads::Install(std::make_unique<MyAds>());   // start-up of the windowed game
#pragma once

#include <memory>

#include "platform/ads/ad_mediation.h"
#include "platform/ads/recording_ad_mediation.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Engine;

class AdMediationHost : public Component {
    NL_COMPONENT(AdMediationHost, Component)

public:
    std::unique_ptr<AdMediation> mediation;
};

class Ads {
public:
    // The current engine's service (created as a recording one on first use).
    static AdMediation& Current();
    // Replaces the current engine's service; nullptr puts a fresh recording one in its place.
    static void Install(std::unique_ptr<AdMediation> mediation);
    // The current service when it is the recording one, else nullptr: tests read requests through it.
    static RecordingAdMediation* Recording();

    static constexpr const char* kHostName = "[AdMediation]";

private:
    static AdMediationHost& Host(Engine& engine);
};

}  // namespace nl
