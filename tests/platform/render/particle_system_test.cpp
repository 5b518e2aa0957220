// Particle emitters: automatic emission by rate, bursts, lifetimes, the cap, stopping and cycles.
#include <gtest/gtest.h>

#include "platform/render/particle_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

// Runs particle emitters through simulated time and compares two counts: everything ever emitted,
// which does not fall, and the particles alive now, which drops as lifetimes end. Make wakes an
// emitter with its playOnAwake flag already in place; the tests then set rate, lifetime and cap on
// it, call Emit, Play or Stop, and let Simulate move time on in frames. The last test takes its
// fields from scene JSON and checks that Instantiate carries them over.
class ParticleSystemTest : public scenetest::SceneTest {
protected:
    // Fields that matter only once time runs, such as the rate and the lifetime, can still be set
    // on the returned emitter before the first Simulate.
    ParticleSystem* Make(bool playOnAwake = true) {
        GameObject* go = GameObject::Create("Smoke");
        go->SetActive(false);  // set the fields before the emitter wakes, as a scene file would
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        go->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateWhilePlayingAndEnabled) {
    struct Case {
        const char* what;
        bool playOnAwake, emissionEnabled;
        float rate;
        uint64_t emitted;
    };
    // At 2.5 per second a quarter-second frame is worth 0.625 particles. The sums are 0.625, 1.25,
    // 1.875 and 2.5, so two come out; rounding down in each frame by itself would give none.
    const Case cases[] = {
        {"plays on awake at 10 per second", true, true, 10, 10},
        {"rate carries fractions across frames", true, true, 2.5f, 2},
        {"emission switched off", true, false, 10, 0},
        {"not playing", false, true, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that no earlier emitter is still running.
        ResetEngine();
        ParticleSystem* ps = Make(c.playOnAwake);
        ps->emissionEnabled = c.emissionEnabled;
        ps->rateOverTime = c.rate;
        // Far longer than the second simulated, so nothing dies and the live count must equal the
        // total.
        ps->startLifetime = 100;
        Simulate(1.0f, 0.25f);  // quarter-second frames keep the sums exact
        EXPECT_EQ(ps->emittedCount(), c.emitted);
        EXPECT_EQ(ps->particleCount(), static_cast<int>(c.emitted));
    }
}

TEST_F(ParticleSystemTest, BurstsCountEvenWhenStoppedAndParticlesDieAfterTheirLifetime) {
    ParticleSystem* ps = Make(false);
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2;
    ps->gameObject()->transform()->SetPosition(Vector3(1, 0, 0));
    ps->Emit(5);
    // A negative burst changes neither count.
    ps->Emit(-3);
    EXPECT_EQ(ps->emittedCount(), 5u);
    EXPECT_EQ(ps->particleCount(), 5);
    Simulate(0.2f);
    ASSERT_EQ(ps->particleCount(), 5);
    // 0.2 s at speed 2 is 0.4 along z, the forward axis of an emitter that was moved but not
    // turned.
    EXPECT_NEAR(ps->particles()[0].position.z, 0.4f, 1e-3f) << "moves along the emitter's forward axis";
    // The age is now 0.2 + 0.4 = 0.6 s, past the lifetime of 0.5.
    Simulate(0.4f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(ps->emittedCount(), 5u) << "the count is of everything ever emitted";

    ps->maxParticles = 3;
    ps->Emit(10);
    // No particle is alive at this point, so the cap leaves room for three of the ten, and the
    // total goes from 5 to 8.
    EXPECT_EQ(ps->particleCount(), 3);
    EXPECT_EQ(ps->emittedCount(), 8u) << "particles over the cap are not emitted";
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutAndNonLoopingSystemsEndTheirCycle) {
    ParticleSystem* ps = Make();
    ps->startLifetime = 1;
    Simulate(0.5f);
    const uint64_t emitted = ps->emittedCount();
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    Simulate(0.5f);
    EXPECT_EQ(ps->emittedCount(), emitted);
    EXPECT_GT(ps->particleCount(), 0);
    // The youngest particle was born no later than 0.5 s and lives for 1 s, so by 1.6 s all are
    // gone.
    Simulate(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);

    ps->looping = false;
    ps->duration = 1;
    ps->rateOverTime = 20;
    ps->Play();
    // Three times the duration: one cycle at 20 per second gives 20, where a looping emitter would
    // have given about 60.
    Simulate(3, 0.25f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->emittedCount() - emitted, 20u);

    // The particles of the last cycle have died by now, so these four give the switch-off
    // something to clear.
    ps->Emit(4);
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0) << "a switched-off emitter shows nothing";
}

TEST_F(ParticleSystemTest, FieldsLoadFromASceneAndCopyWithInstantiate) {
    Json doc = Json::parse(R"({"objects": [{"name": "Nitro", "components": [{"type": "ParticleSystem", "fields": {
        "emissionEnabled": false, "rateOverTime": 30, "playOnAwake": false, "startLifetime": 0.4,
        "maxParticles": 50}}]}]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    auto* ps = FindObjectOfType<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->isPlaying());
    // Given a component, Instantiate copies its whole object and returns the matching component of
    // the copy.
    ParticleSystem* copy = Instantiate(ps, Vector3(), Quaternion::identity);
    EXPECT_FALSE(copy->emissionEnabled);
    EXPECT_FLOAT_EQ(copy->rateOverTime, 30);
    EXPECT_FLOAT_EQ(copy->startLifetime, 0.4f);
    EXPECT_EQ(copy->maxParticles, 50);
}

}  // namespace
}  // namespace nl
