/*
 * Each request is logged first, then packed with its callback into a Pending, which Queue either
 * answers on the spot or appends to a queue that CompleteNext empties from the front. Answer is
 * the one place where callbacks run. A refused interstitial or popup is logged but its callback
 * never runs, while a video that is not ready is still answered, with false.
 */
#include "platform/ads/recording_ad_mediation.h"

#include <algorithm>
#include <utility>

namespace nl {

void RecordingAdMediation::Initialize() {
    initialized_ = true;
    ++initializeCount_;
}

size_t RecordingAdMediation::CountOf(Kind kind) const {
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), [kind](const Request& r) { return r.kind == kind; }));
}

// The mode is read for each request, so after a switch to Immediate the earlier answers keep
// waiting and new ones overtake them.
void RecordingAdMediation::Queue(Pending p) {
    if (mode == Mode::Immediate) Answer(std::move(p));
    else pending_.push_back(std::move(p));
}

void RecordingAdMediation::ShowInterstitial(InterstitialClosed closed) {
    requests_.push_back({Kind::Interstitial, interstitialReady});
    if (!interstitialReady) return;
    Pending p{Kind::Interstitial, std::move(closed), {}, {}, {}};
    Queue(std::move(p));
}

void RecordingAdMediation::ShowRewardedVideo(RewardedDone done) {
    requests_.push_back({Kind::RewardedVideo, rewardedReady});
    Pending p{Kind::RewardedVideo, {}, std::move(done), {}, {}, rewardedReady};
    Queue(std::move(p));
}

void RecordingAdMediation::InitializePopup(PopupInitialized done) {
    requests_.push_back({Kind::InitializePopup, true});
    Pending p{Kind::InitializePopup, {}, {}, std::move(done), {}};
    Queue(std::move(p));
}

void RecordingAdMediation::ShowPopup(PopupClosed closed) {
    requests_.push_back({Kind::ShowPopup, popupConditionsAllow});
    if (!popupConditionsAllow) return;
    Pending p{Kind::ShowPopup, {}, {}, {}, std::move(closed)};
    Queue(std::move(p));
}

void RecordingAdMediation::ForceShowPopup(PopupClosed closed) {
    requests_.push_back({Kind::ForceShowPopup, true});
    Pending p{Kind::ForceShowPopup, {}, {}, {}, std::move(closed)};
    Queue(std::move(p));
}

void RecordingAdMediation::Answer(Pending p) {
    // Outcomes are read when the answer is given, so a test may change them between request and answer.
    switch (p.kind) {
        case Kind::Interstitial:
            if (p.interstitial) p.interstitial(advertiser);
            break;
        case Kind::RewardedVideo:
            // Both must hold: a video asked for while not ready reports false even if
            // rewardedReady has been set since.
            if (p.rewarded) p.rewarded(p.ready && rewardedCompletes, advertiser);
            break;
        case Kind::InitializePopup:
            if (p.popupInit) p.popupInit(popupInitSucceeds, popupInitSucceeds ? std::string() : popupInitError);
            break;
        case Kind::ShowPopup:
        case Kind::ForceShowPopup:
            if (p.popup) p.popup(popupImageClicked, popupImageClicked ? popupImageName : std::string());
            break;
    }
}

bool RecordingAdMediation::CompleteNext() {
    if (pending_.empty()) return false;
    // Taken off the queue before its callback runs, because the callback may queue further
    // requests or call CompleteNext itself.
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    Answer(std::move(p));
    return true;
}

size_t RecordingAdMediation::CompleteAll() {
    // Counts answers queued by callbacks during the loop too, so it ends only once the callbacks
    // stop asking.
    size_t n = 0;
    while (CompleteNext()) ++n;
    return n;
}

}  // namespace nl
