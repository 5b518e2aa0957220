// Resumable routines and timed invocations on behaviours.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;

// Checks routines and timed invocations by counting and recording from inside them. The coroutines
// at the top write to counters, flags and the event list, and the tests step the engine frame by
// frame and compare the results. The routines hold raw pointers to locals of the running test, so
// one that is still alive must not be resumed once that test body has returned. SetUp makes the
// host that runs them, and its onUpdate hook lets a test act from inside a frame. Timed cases step
// in frames of 1/8 s; calls without a frame length step 0.02 s, so Simulate(0.1f) is five frames.
class TestRoutineHost : public Behaviour {
    NL_COMPONENT(TestRoutineHost, Behaviour)
public:
    std::function<void(TestRoutineHost&)> onUpdate;
    void Update() override {
        // Calling an empty std::function throws, and tests that need no hook leave it empty.
        if (onUpdate) onUpdate(*this);
    }
};
NL_REGISTER_COMPONENT(TestRoutineHost, 0)

// Counts live instances: a routine's locals must be destroyed when the routine ends, however it ends.
struct LiveProbe {
    // Points at a counter owned by the test, which must outlive the routine holding the probe.
    int* alive;
    explicit LiveProbe(int* a) : alive(a) { ++*alive; }
    ~LiveProbe() { --*alive; }
    // A copy would not count up when made but would count down when destroyed, so the total would
    // drift below the true number.
    LiveProbe(const LiveProbe&) = delete;
    LiveProbe& operator=(const LiveProbe&) = delete;
};

Coroutine WaitScaled(float seconds, bool* done) {
    // Counts scaled time: at time scale 0.5 a wait of 1 s takes 2 s of real frames, and at 0 it
    // never ends.
    co_await WaitForSeconds(seconds);
    *done = true;
}

Coroutine WaitReal(float seconds, bool* done) {
    // Counts unscaled time, so neither a pause nor a faster time scale changes its length.
    co_await WaitForSecondsRealtime(seconds);
    *done = true;
}

Coroutine CountFrames(int* frames, int* alive) {
    // The probe lives in the coroutine's frame. The loop below has no exit, so its destructor runs
    // only when the suspended frame itself is destroyed.
    LiveProbe probe(alive);
    for (;;) {
        // Waiting before counting keeps the counter at 0 after the start; each later resumption
        // adds exactly one.
        co_await NextFrame();
        ++*frames;
    }
}

// The name is taken by value, so the coroutine's frame owns a copy that is still valid for the
// record after the wait.
Coroutine Child(std::string name, float seconds, int* alive) {
    LiveProbe probe(alive);
    Record(name + " begins");
    co_await WaitForSeconds(seconds);
    Record(name + " ends");
}

Coroutine Parent(int* alive) {
    LiveProbe probe(alive);
    Record("parent begins");
    // The parent stays suspended here while the child waits, so two probes are alive: its own and
    // the child's.
    co_await Child("child", 0.5f, alive);
    Record("parent resumes");
    co_await Child("second child", 0.25f, alive);
    Record("parent ends");
}

Coroutine Grandparent(int* alive, int* frames) {
    LiveProbe probe(alive);
    co_await CountFrames(frames, alive);  // never ends by itself
}

class RoutineTest : public SceneTest {
protected:
    TestRoutineHost* host = nullptr;
    // The engine owns the host. The raw pointer dangles once a test has destroyed the object, so
    // it must not be used after that.
    void SetUp() override { host = GameObject::Create("Host")->AddComponent<TestRoutineHost>(); }
};

// Each wait is for 1 s on its clock. The two times bracket its end from both sides with one frame
// of 1/8 s to spare, so ending on the exact frame or one later both pass.
struct WaitCase {
    const char* name;
    bool realtime;
    float timeScale;
    float notYetAt;  // s of unscaled time at which the wait must still be running
    float doneBy;    // s of unscaled time by which it must have ended; < 0: never within 10 s
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

// At half speed, 1.875 s of frames give 0.9375 s of scaled time, still short of 1 s, and 2.125 s
// give 1.0625 s, which is enough. At double speed the realtime wait must still run at 0.875 s,
// although the scaled clock already reads 1.75 s.
TEST_P(RoutineWaitTest, WaitsForTheRightClock) {
    const WaitCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    bool done = false;
    host->StartCoroutine(c.realtime ? WaitReal(1, &done) : WaitScaled(1, &done));
    // Frames of 1/8 s add up exactly, so the boundaries below are not at the mercy of rounding.
    const float frame = 0.125f;
    Simulate(c.notYetAt, frame);
    EXPECT_FALSE(done) << "ended too early";
    if (c.doneBy < 0) {
        // Tops the run up to 10 s in total, counting the time already simulated above.
        Simulate(10.0f - c.notYetAt, frame);
        EXPECT_FALSE(done) << "must never end at this time scale";
    } else {
        Simulate(c.doneBy - c.notYetAt, frame);
        EXPECT_TRUE(done) << "still waiting";
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, RoutineWaitTest,
                         ::testing::Values(WaitCase{"Scaled", false, 1, 0.875f, 1.125f},
                                           WaitCase{"ScaledAtHalfSpeed", false, 0.5f, 1.875f, 2.125f},
                                           WaitCase{"ScaledWhilePaused", false, 0, 0.875f, -1},
                                           WaitCase{"RealtimeWhilePaused", true, 0, 0.875f, 1.125f},
                                           WaitCase{"RealtimeAtDoubleSpeed", true, 2, 0.875f, 1.125f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, NextFrameResumesOnTheFollowingFrame) {
    int frames = 0, alive = 0;
    bool started = false;
    host->onUpdate = [&](TestRoutineHost& h) {
        // Starting it in a later Update as well would add a second routine on the same counter and
        // spoil the count.
        if (!started) h.StartCoroutine(CountFrames(&frames, &alive));
        started = true;
    };
    Frame();  // started from Update: runs to its first wait, not resumed again this frame
    EXPECT_EQ(frames, 0);
    Frame();
    EXPECT_EQ(frames, 1);
    // Five frames of 0.02 s on top of the one already counted make 6.
    Simulate(0.1f);
    EXPECT_EQ(frames, 6);
    host->StopAllCoroutines();  // the counters are locals of this test
    Frame();
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineRunsItToItsEndFirst) {
    int alive = 0;
    host->StartCoroutine(Parent(&alive));
    // Starting runs the parent at once, through the await and into the child, up to the first real
    // wait; no frame has passed yet.
    EXPECT_THAT(Events(), ElementsAre("parent begins", "child begins"));
    Simulate(0.375f, 0.125f);
    EXPECT_THAT(Events(), ElementsAre("parent begins", "child begins"));
    Simulate(0.25f, 0.125f);  // t = 0.625
    EXPECT_THAT(Events(), ElementsAre("parent begins", "child begins", "child ends", "parent resumes",
                                      "second child begins"));
    // The two left are the parent and the second child.
    EXPECT_EQ(alive, 2);  // the first child's locals are gone already
    // Now at t = 1.125. The second child began by 0.625 and waits 0.25 s, so it and the parent are
    // done well before this.
    Simulate(0.5f, 0.125f);
    EXPECT_THAT(Events(), ElementsAre("parent begins", "child begins", "child ends", "parent resumes",
                                      "second child begins", "second child ends", "parent ends"));
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, StopCoroutineStopsOneAndStopAllStopsTheRest) {
    int a = 0, b = 0, alive = 0;
    CoroutineHandle ha = host->StartCoroutine(CountFrames(&a, &alive));
    CoroutineHandle hb = host->StartCoroutine(CountFrames(&b, &alive));
    ASSERT_TRUE(ha);
    ASSERT_TRUE(hb);
    // Two routines made from the same function still need distinct handles, or stopping one could
    // stop the other.
    EXPECT_NE(ha, hb);
    Simulate(0.06f);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);

    host->StopCoroutine(ha);
    Simulate(0.06f);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 6);
    // Stopping destroys the stopped routine's locals too, which leaves the probe of the second
    // routine.
    EXPECT_EQ(alive, 1);

    host->StopAllCoroutines();
    Simulate(0.06f);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(alive, 0);
}

// However the object goes away, the routine stops for good and its locals (nested ones too) are destroyed.
struct EndCase {
    const char* name;
    std::function<void(GameObject*)> end;
    // Set where the test may still touch the object afterwards and switch it back on. For the
    // destroyed cases the host pointer is dangling by then, so this must stay false.
    bool reactivate;
};

class RoutineEndTest : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEndTest, RoutineEndsWithItsObject) {
    int frames = 0, nestedFrames = 0, alive = 0;
    host->StartCoroutine(CountFrames(&frames, &alive));
    host->StartCoroutine(Grandparent(&alive, &nestedFrames));
    // Two routines were started, but the second awaits a nested one that holds its own probe,
    // which makes three.
    EXPECT_EQ(alive, 3);
    Simulate(0.04f);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(nestedFrames, 2);

    GetParam().end(host->gameObject());
    Frame();  // a deferred Destroy leaves the object (and its routines) this one last frame
    EXPECT_EQ(alive, 0);
    const int framesAtEnd = frames, nestedAtEnd = nestedFrames;
    // Two frames were counted before the end, and a deferred Destroy may allow one more, so the
    // limit is 3.
    EXPECT_LE(framesAtEnd, 3);
    if (GetParam().reactivate) host->gameObject()->SetActive(true);
    Simulate(0.1f);
    EXPECT_EQ(frames, framesAtEnd);
    EXPECT_EQ(nestedFrames, nestedAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RoutineEndTest,
    ::testing::Values(EndCase{"Deactivated", [](GameObject* go) { go->SetActive(false); }, true},
                      EndCase{"ParentDeactivated",
                              [](GameObject* go) {
                                  // The object's own active flag is never touched here; the
                                  // routines must end because it became inactive through its
                                  // parent.
                                  GameObject* parent = GameObject::Create("Parent");
                                  go->transform()->SetParent(parent->transform());
                                  parent->SetActive(false);
                              },
                              false},
                      EndCase{"Destroyed", [](GameObject* go) { Destroy(go); }, false},
                      EndCase{"DestroyedImmediately", [](GameObject* go) { DestroyImmediate(go); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    host->gameObject()->SetActive(false);
    int frames = 0, alive = 0;
    LogCapture log;
    // The coroutine object is made before StartCoroutine can refuse it. The probe count of 0 below
    // shows that a refused routine leaves no locals behind.
    CoroutineHandle h = host->StartCoroutine(CountFrames(&frames, &alive));
    EXPECT_FALSE(h);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Host"));
    // Reactivating must not bring the refused routine to life later.
    host->gameObject()->SetActive(true);
    Simulate(0.1f);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, RoutineMayStopItselfAndDeactivateItsOwnObject) {
    int alive = 0;
    // A static function receives what it needs as parameters, which are copied into the
    // coroutine's frame. Captures of a lambda coroutine would live in the lambda object instead
    // and could be gone after the first wait.
    struct Local {
        static Coroutine SelfStop(TestRoutineHost* h, int* alive) {
            LiveProbe probe(alive);
            co_await NextFrame();
            Record("before");
            // The routine is running while its object goes inactive. C++ allows a coroutine to be
            // destroyed only while suspended, so its end has to wait until it reaches the next
            // co_await.
            h->gameObject()->SetActive(false);
            co_await NextFrame();
            Record("never");
        }
    };
    host->StartCoroutine(Local::SelfStop(host, &alive));
    Simulate(0.1f);
    EXPECT_THAT(Events(), ElementsAre("before"));
    EXPECT_EQ(alive, 0);
}

// ---- invocations ----

class InvokeTest : public RoutineTest {};

TEST_F(InvokeTest, InvokeRepeatingCallsFirstAtFirstThenEveryPeriod) {
    int once = 0, repeating = 0;
    host->Invoke("Once", [&] { ++once; }, 1.0f);
    host->InvokeRepeating("Repeat", [&] { ++repeating; }, 1.0f, 0.5f);
    EXPECT_TRUE(host->IsInvoking("Once"));
    EXPECT_TRUE(host->IsInvoking("Repeat"));
    EXPECT_FALSE(host->IsInvoking("Other"));

    const float frame = 0.125f;
    Simulate(0.875f, frame);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(repeating, 0);
    Simulate(0.125f, frame);  // t = 1
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeating, 1);
    // A single invocation leaves the list after its call, while the repeating one stays.
    EXPECT_FALSE(host->IsInvoking("Once"));
    Simulate(0.375f, frame);  // t = 1.375
    EXPECT_EQ(repeating, 1);
    Simulate(0.125f, frame);  // t = 1.5
    EXPECT_EQ(repeating, 2);
    Simulate(1.375f, frame);  // t = 2.875: calls at 2 and 2.5
    EXPECT_EQ(repeating, 4);
    EXPECT_EQ(once, 1);
}

TEST_F(InvokeTest, CancelByNameAndAll) {
    int a = 0, b = 0;
    host->InvokeRepeating("A", [&] { ++a; }, 0.1f, 0.1f);
    host->InvokeRepeating("B", [&] { ++b; }, 0.1f, 0.1f);
    // The calls fall due at 0.1 and 0.2 s and are made in the frames that reach 0.125 and 0.25 s,
    // so both counters read 2.
    Simulate(0.25f, 0.125f);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    host->CancelInvoke("A");
    EXPECT_FALSE(host->IsInvoking("A"));
    EXPECT_TRUE(host->IsInvoking());
    Simulate(0.25f, 0.125f);
    EXPECT_EQ(a, 2);
    // Calls are due at 0.3, 0.4 and 0.5 s. The last lies on the edge of the final frame, where
    // rounding decides, so the test asks only for growth.
    EXPECT_GT(b, 2);
    host->CancelInvoke();
    EXPECT_FALSE(host->IsInvoking());
    const int bNow = b;
    Simulate(0.5f, 0.125f);
    EXPECT_EQ(b, bNow);
}

TEST_F(InvokeTest, AnInvocationMayCancelItself) {
    int calls = 0;
    host->InvokeRepeating("Tick", [&] {
        // Cancels from inside the running call, so the engine must cope with the entry going away
        // during its own invocation. Eight frames would otherwise give more than three calls.
        if (++calls == 3) host->CancelInvoke("Tick");
    }, 0, 0.125f);
    Simulate(1.0f, 0.125f);
    EXPECT_EQ(calls, 3);
}

TEST_F(InvokeTest, InvocationsStopWhenTheBehaviourIsDestroyed) {
    int calls = 0;
    host->InvokeRepeating("Tick", [&] { ++calls; }, 0.125f, 0.125f);
    Simulate(0.25f, 0.125f);
    EXPECT_EQ(calls, 2);
    Destroy(host->gameObject());
    Frame(0.125f);  // still there during this frame
    // Taken after the last frame because that frame may still make one call; from here on the
    // count must not move.
    const int atDestroy = calls;
    Simulate(0.5f, 0.125f);
    EXPECT_EQ(calls, atDestroy);
}

TEST_F(InvokeTest, NoCallsWhilePaused) {
    int calls = 0;
    host->InvokeRepeating("Tick", [&] { ++calls; }, 0.25f, 0.25f);
    Simulate(0.25f, 0.125f);
    EXPECT_EQ(calls, 1);
    Time::SetTimeScale(0);
    // Two seconds of paused frames add no scaled time, so the next call stays due at 0.5 s and no
    // missed calls are made up after the pause.
    Simulate(2.0f, 0.125f);
    EXPECT_EQ(calls, 1);
    Time::SetTimeScale(1);
    Simulate(0.25f, 0.125f);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace nl::scenetest
