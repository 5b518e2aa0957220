// The recording ad service and the per-engine access point.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/ads/ads.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

namespace nl {
namespace {

using AdKind = RecordingAdMediation::Kind;

// In this mode callbacks run inside the call itself, so the log order is the call order. The
// outcome fields are read at each call, which is why they are changed between calls.
TEST(RecordingAdMediationTest, ImmediateModeAnswersAtOnceWithTheConfiguredOutcome) {
    RecordingAdMediation ads;
    ads.advertiser = "Net";
    std::vector<std::string> log;
    ads.ShowInterstitial([&](const std::string& who) { log.push_back("closed " + who); });
    ads.ShowRewardedVideo([&](bool done, const std::string& who) { log.push_back(std::string(done ? "paid " : "unpaid ") + who); });
    ads.rewardedCompletes = false;
    ads.ShowRewardedVideo([&](bool done, const std::string&) { log.push_back(done ? "paid" : "skipped"); });
    // The two kinds differ when nothing is loaded: the interstitial callback is not run at all,
    // while the rewarded one is told false.
    ads.interstitialReady = false;
    ads.rewardedReady = false;
    ads.ShowInterstitial([&](const std::string&) { log.push_back("never"); });
    // Set back to true so that the unpaid answer can only come from the video not being ready.
    ads.rewardedCompletes = true;
    ads.ShowRewardedVideo([&](bool done, const std::string&) { log.push_back(done ? "paid" : "not loaded"); });
    // ShowPopup respects this condition and stays silent; ForceShowPopup below goes ahead in spite
    // of it.
    ads.popupConditionsAllow = false;
    ads.ShowPopup([&](bool, const std::string&) { log.push_back("never"); });
    ads.popupImageClicked = true;
    ads.popupImageName = "Drift";
    ads.ForceShowPopup([&](bool clicked, const std::string& name) { log.push_back(clicked ? "clicked " + name : "closed"); });
    ads.popupInitSucceeds = false;
    ads.InitializePopup([&](bool ok, const std::string& error) { log.push_back(ok ? "ok" : error); });
    EXPECT_EQ(log, (std::vector<std::string>{"closed Net", "paid Net", "skipped", "not loaded", "clicked Drift",
                                             "popup unavailable"}));
    // Requests that showed nothing are recorded too: 2 interstitials, 3 rewarded videos, 2 popups
    // and 1 popup set-up make 8.
    EXPECT_EQ(ads.requests().size(), 8u);
    EXPECT_EQ(ads.CountOf(AdKind::Interstitial), 2u);
    // Index 3 is the second interstitial, asked for while none was ready.
    EXPECT_FALSE(ads.requests()[3].shown);
    EXPECT_EQ(ads.pendingCount(), 0u);

    // Consent is empty until SetConsent is called, which keeps "not asked" apart from "refused".
    EXPECT_FALSE(ads.consent().has_value());
    ads.Initialize();
    ads.SetConsent(true);
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_EQ(ads.consent(), true);
}

// Here requests queue up and callbacks run only when the test answers them, oldest first.
TEST(RecordingAdMediationTest, ManualModeWaitsForTheTestInRequestOrder) {
    RecordingAdMediation ads;
    ads.mode = RecordingAdMediation::Mode::Manual;
    std::vector<std::string> log;
    ads.ShowInterstitial([&](const std::string&) {
        log.push_back("interstitial");
        ads.ShowPopup([&](bool, const std::string&) { log.push_back("popup"); });  // asked from a callback
    });
    ads.ShowRewardedVideo([&](bool done, const std::string&) { log.push_back(done ? "rewarded" : "unpaid"); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ads.pendingCount(), 2u);
    ads.rewardedCompletes = false;  // outcomes are read when answered
    EXPECT_TRUE(ads.CompleteNext());
    EXPECT_EQ(log, (std::vector<std::string>{"interstitial"}));
    // Two are answered: the waiting video and the popup that the interstitial's callback added
    // behind it.
    EXPECT_EQ(ads.CompleteAll(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"interstitial", "unpaid", "popup"}));
    EXPECT_FALSE(ads.CompleteNext());
}

TEST(AdsTest, EachEngineHasItsOwnServiceThatSurvivesSceneLoads) {
    // Held by pointer so that the test can end this engine before it creates the next one.
    auto engine = std::make_unique<Engine>();
    RecordingAdMediation* first = Ads::Recording();
    ASSERT_NE(first, nullptr);
    // A null callback is accepted, and the request is still recorded.
    first->ShowInterstitial(nullptr);
    EXPECT_EQ(&Ads::Current(), first);
    std::string error;
    ASSERT_TRUE(engine->sceneManager().LoadSceneFromJson(nlohmann::json::parse(R"({"objects": [{"name": "A"}]})"), "A", &error))
        << error;
    engine->RunFrame(0.02f);
    EXPECT_EQ(Ads::Recording(), first);
    EXPECT_EQ(first->requests().size(), 1u);

    // A service of another type, for which Recording() has to return null while Current() still
    // works.
    class Quiet final : public AdMediation {
    public:
        void Initialize() override {}
        bool isInitialized() const override { return false; }
        void SetConsent(bool) override {}
        bool isInterstitialReady() const override { return false; }
        bool isRewardedVideoReady() const override { return false; }
        void ShowInterstitial(InterstitialClosed) override {}
        // Answers at once with "not paid", so a caller waiting for the result is not left hanging.
        void ShowRewardedVideo(RewardedDone done) override { done(false, ""); }
        void InitializePopup(PopupInitialized) override {}
        void ShowPopup(PopupClosed) override {}
        void ForceShowPopup(PopupClosed) override {}
    };
    Ads::Install(std::make_unique<Quiet>());
    EXPECT_EQ(Ads::Recording(), nullptr);
    EXPECT_FALSE(Ads::Current().isInterstitialReady());

    // The first engine must be gone before the next is built. The new one starts with its own
    // recording service and an empty list, with nothing left of Quiet.
    engine.reset();
    Engine fresh;
    ASSERT_NE(Ads::Recording(), nullptr);
    EXPECT_TRUE(Ads::Recording()->requests().empty());
}

}  // namespace
}  // namespace nl
