// The advertising service the game talks to: interstitials between screens, rewarded videos, and the
// cross-promotion popup. Every answer comes back through a callback, possibly frames later; the game
// never waits for one. Implementations: RecordingAdMediation (tests, headless) and the local one of
// the windowed game.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/engine.h"

namespace nl {

// An engine service (owned by the engine, see Ads) with no per-frame work of its own.
class AdMediation : public EngineService {
public:
    using InterstitialClosed = std::function<void(const std::string& advertiser)>;
    using RewardedDone = std::function<void(bool completed, const std::string& advertiser)>;
    using PopupInitialized = std::function<void(bool success, const std::string& error)>;
    using PopupClosed = std::function<void(bool imageClicked, const std::string& imageName)>;

    virtual ~AdMediation() = default;

    virtual void Initialize() = 0;
    virtual bool isInitialized() const = 0;
    // The player's advertising consent; granted or refused, it is kept until changed.
    virtual void SetConsent(bool granted) = 0;

    virtual bool isInterstitialReady() const = 0;
    virtual bool isRewardedVideoReady() const = 0;
    // Shows an interstitial; `closed` is called once with the advertiser's name when it closes. When
    // none is ready nothing is shown and `closed` is never called.
    virtual void ShowInterstitial(InterstitialClosed closed) = 0;
    // Shows a rewarded video; `done` is called once: completed or not (skipped, failed, none ready).
    virtual void ShowRewardedVideo(RewardedDone done) = 0;

    // The cross-promotion popup: set up once (`done` reports success or the error), then shown when its
    // own display conditions allow (ShowPopup) or regardless (ForceShowPopup). `closed` is called once
    // when a shown popup closes; a popup that does not show calls nothing.
    virtual void InitializePopup(PopupInitialized done) = 0;
    virtual void ShowPopup(PopupClosed closed) = 0;
    virtual void ForceShowPopup(PopupClosed closed) = 0;
};

}  // namespace nl
