// An ad service that shows nothing and writes down every request, for tests and headless runs. In
// Immediate mode each request is answered at once with the configured outcome; in Manual mode the
// answers wait until the test completes them, in request order, so tests can check what the game
// does before and after an advertisement closes.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_mediation.h"

namespace nl {

class RecordingAdMediation final : public AdMediation {
public:
    enum class Mode { Immediate, Manual };
    enum class Kind { Interstitial, RewardedVideo, InitializePopup, ShowPopup, ForceShowPopup };

    struct Request {
        Kind kind;
        bool shown;  // false: refused because nothing was ready (or the popup's conditions said no)
    };

    // What the next answers are.
    Mode mode = Mode::Immediate;
    std::string advertiser = "Recording";
    bool interstitialReady = true;
    bool rewardedReady = true;
    bool rewardedCompletes = true;  // a video watched to the end; false: skipped
    bool popupInitSucceeds = true;
    std::string popupInitError = "popup unavailable";
    bool popupConditionsAllow = true;  // ShowPopup shows only when set; ForceShowPopup always shows
    bool popupImageClicked = false;
    std::string popupImageName;

    void Initialize() override;
    bool isInitialized() const override { return initialized_; }
    void SetConsent(bool granted) override { consent_ = granted; }
    std::optional<bool> consent() const { return consent_; }
    int initializeCount() const { return initializeCount_; }

    bool isInterstitialReady() const override { return interstitialReady; }
    bool isRewardedVideoReady() const override { return rewardedReady; }
    void ShowInterstitial(InterstitialClosed closed) override;
    void ShowRewardedVideo(RewardedDone done) override;
    void InitializePopup(PopupInitialized done) override;
    void ShowPopup(PopupClosed closed) override;
    void ForceShowPopup(PopupClosed closed) override;

    const std::vector<Request>& requests() const { return requests_; }
    size_t CountOf(Kind kind) const;
    void ClearRequests() { requests_.clear(); }

    // Manual mode: answers waiting for the test.
    size_t pendingCount() const { return pending_.size(); }
    // Answers the oldest waiting request with the configured outcome; false when none waits.
    bool CompleteNext();
    // Answers every waiting request, also those that answering raises.
    size_t CompleteAll();

private:
    struct Pending {
        Kind kind;
        InterstitialClosed interstitial;
        RewardedDone rewarded;
        PopupInitialized popupInit;
        PopupClosed popup;
        bool ready = true;  // readiness when asked: a video that was not ready never completes
    };
    void Answer(Pending p);
    void Queue(Pending p);

    std::vector<Request> requests_;
    std::deque<Pending> pending_;
    std::optional<bool> consent_;
    bool initialized_ = false;
    int initializeCount_ = 0;
};

}  // namespace nl
