// The window's loop on a scripted window and clock: the game's frames keep their cadence whatever the
// pictures cost, a stall drops time instead of bursting, pictures interpolate between the last two
// frames, and the loop ends on close, on the game's quit and when told to.
#include "platform/app/windowed_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/window.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace nl {
namespace {

class ScriptedWindow final : public Window {
  public:
    int width = 800, height = 450;
    int pumps = 0;
    int swaps = 0;
    int quitAtPump = -1;       // the close button at this pump
    int focusLostAtPump = -1;  // the focus goes at this pump
    int drawableWidth() const override { return width; }
    int drawableHeight() const override { return height; }
    void PumpEvents(WindowEvents& out) override {
        out.quit = pumps == quitAtPump;
        out.focusLost = pumps == focusLostAtPump;
        ++pumps;
    }
    void SwapBuffers() override { ++swaps; }
    bool MakeCurrent() override { return true; }
    void SetFullscreen(bool) override {}
    bool fullscreen() const override { return false; }
    int refreshRate() const override { return 60; }
};

class AlphaRecorder final : public Renderer {
  public:
    std::vector<float> alphas;
    int recorded = 0;

  protected:
    void RecordPoses() override { ++recorded; }
    void DrawFrame(const std::vector<Camera*>&, const std::vector<Canvas*>&, float alpha) override {
        alphas.push_back(alpha);
    }
};

// A clock that moves by the given steps, one per reading (the last step repeats).
struct SteppedClock {
    std::vector<double> steps;
    double now = 100;
    size_t next = 0;
    double operator()() {
        const double t = now;
        now += steps[std::min(next, steps.size() - 1)];
        ++next;
        return t;
    }
};

struct RunnerTest : ::testing::Test {
    Engine engine;
    ScriptedWindow window;
    AlphaRecorder renderer;
    RunnerTest() { engine.AddService(&renderer); }
    ~RunnerTest() override { engine.RemoveService(&renderer); }
};

TEST_F(RunnerTest, FramesKeepTheirCadenceAndPicturesInterpolateBetweenThem) {
    // A 60 Hz display over 50 Hz game frames: 1 s of real time is 50 frames, whatever the pictures do.
    SteppedClock clock{{1.0 / 60}};
    window.quitAtPump = 61;  // 61 pictures: a little over a second
    WindowedRunner runner;
    runner.clock = std::ref(clock);
    const WindowedRun run = runner.Run(engine, window, renderer);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.pictures, 61);
    EXPECT_EQ(window.swaps, 61);
    EXPECT_EQ(run.frames, 50);
    EXPECT_NEAR(engine.time().time, 1.0, 1e-4);  // 50 frames of 20 ms
    EXPECT_EQ(run.droppedSeconds, 0);
    EXPECT_TRUE(renderer.deferred());
    EXPECT_EQ(renderer.recorded, 50);  // one record per game frame, none per picture
    EXPECT_EQ(renderer.screenWidth(), 800);
    EXPECT_EQ(renderer.screenHeight(), 450);
    // What is left of the accumulator, as a share of a frame: never a whole frame, and it moves on
    // by 20 ms / (1/60 s) = 5/6 of a frame per picture.
    ASSERT_EQ(renderer.alphas.size(), 61u);
    for (float a : renderer.alphas) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 1.0f);
    }
    EXPECT_NEAR(renderer.alphas[0], 1.0f / 60 / 0.02f, 1e-3);      // 0.833: no frame due yet
    EXPECT_NEAR(renderer.alphas[1], 2.0f / 60 / 0.02f - 1, 1e-3);  // 0.667 after the first frame
}

TEST_F(RunnerTest, AStallDropsTimeInsteadOfBursting) {
    // Half a second lost (a dragged window), then a normal picture.
    SteppedClock clock{{0.51, 0.02}};
    window.quitAtPump = 2;
    WindowedRunner runner;
    runner.clock = std::ref(clock);
    runner.maxFramesPerPicture = 4;
    const WindowedRun run = runner.Run(engine, window, renderer);
    EXPECT_EQ(run.frames, 4 + 1);
    EXPECT_NEAR(run.droppedSeconds, 0.42, 1e-6);  // 0.51 less 4 frames, less the 10 ms kept
    EXPECT_EQ(run.pictures, 2);
}

TEST_F(RunnerTest, TheGamesQuitAndAfterFrameEndTheLoopAndFocusLossIsReported) {
    struct Case {
        const char* what;
        bool quitFromGame;
        bool stopFromAfterFrame;
    } cases[] = {{"quit", true, false}, {"stop", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine local;
        ScriptedWindow w;
        w.focusLostAtPump = 1;
        AlphaRecorder r;
        local.AddService(&r);
        SteppedClock clock{{0.02}};
        int frames = 0, focusLosses = 0;
        WindowedRunner runner;
        runner.clock = std::ref(clock);
        runner.onFocusLost = [&] { ++focusLosses; };
        runner.afterFrame = [&] {
            ++frames;
            if (frames == 7 && c.quitFromGame) Application::Quit(local);
            return !(frames == 7 && c.stopFromAfterFrame);
        };
        const WindowedRun run = runner.Run(local, w, r);
        EXPECT_EQ(run.frames, 7);
        EXPECT_EQ(run.quitRequested, c.quitFromGame);
        EXPECT_EQ(run.stopped, c.stopFromAfterFrame);
        EXPECT_FALSE(run.closed);
        EXPECT_EQ(focusLosses, 1);
        local.RemoveService(&r);
    }
}

TEST_F(RunnerTest, PastThePictureLimitTheFramesGoOnWithoutDrawing) {
    SteppedClock clock{{0.1}};
    window.quitAtPump = 20;
    WindowedRunner runner;
    runner.clock = std::ref(clock);
    runner.maxFramesPerPicture = 5;
    runner.maxPictures = 3;
    const WindowedRun run = runner.Run(engine, window, renderer);
    EXPECT_EQ(run.pictures, 3);
    EXPECT_EQ(window.swaps, 3);
    EXPECT_EQ(run.frames, 20 * 5);
}

TEST(ApplicationTest, AQuitBelongsToItsEngine) {
    Engine first;
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested(first));
    {
        Engine second;  // current now; a new session starts clean
        EXPECT_FALSE(Application::quitRequested());
    }
    EXPECT_TRUE(Application::quitRequested());
    Application::ClearQuit();
    EXPECT_FALSE(Application::quitRequested(first));
}

}  // namespace
}  // namespace nl
