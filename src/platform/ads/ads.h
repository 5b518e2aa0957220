// Where game code finds the ad service: Ads::Current(). The service belongs to the engine, not to the
// process: it is one of the engine's owned services, so it lives and dies with its engine and a test's
// fresh engine starts with a fresh one. Until the program installs its own service, each engine gets
// a RecordingAdMediation on first use, so headless runs and tests never need to set anything up.
//
//   Ads::Current().ShowInterstitial([](const std::string& who) { ... });
//   Ads::Install(std::make_unique<MyAds>());   // start-up of the windowed game
#pragma once

#include <memory>

#include "platform/ads/ad_mediation.h"
#include "platform/ads/recording_ad_mediation.h"

namespace nl {

class Ads {
public:
    // The current engine's service (created as a recording one on first use).
    static AdMediation& Current();
    // Replaces the current engine's service; nullptr puts a fresh recording one in its place. Callbacks
    // the old service still owed are dropped with it.
    static void Install(std::unique_ptr<AdMediation> mediation);
    // The current service when it is the recording one, else nullptr: tests read requests through it.
    static RecordingAdMediation* Recording();
};

}  // namespace nl
