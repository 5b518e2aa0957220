// The race in a window on the offscreen driver: it simulates exactly what the headless race does, the
// screenshot command draws a moment of a race as the player sees it, bad screenshot options write
// nothing, and leaving a race with no menu to go back to quits the game.
#include "demo/windowed_race.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/windowed_runner.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/race_ui.h"

namespace nl {
namespace {

// A driver already named in the environment is kept, so the test can still be run on another one
// by hand. SDL reads the variable when its video part starts, so this has to run before a window
// is made.
void UseOffscreenDriver() {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// Both sides of the comparison start from these same options. The fixed seed makes two runs
// comparable, and one lap with two opponents keeps them short; the screenshot test raises the laps
// and opponents on its own copy.
HeadlessRaceOptions ShortRace() {
    HeadlessRaceOptions o;
    o.track = "Twin Loop";
    o.laps = 1;
    o.opponents = 2;
    o.seed = 5;
    o.progress = false;
    return o;
}

// The process id keeps test processes that run side by side out of each other's folders. A folder
// that already exists is accepted as it is, and the caller removes it at the end.
std::filesystem::path TempFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("nitrolap_" + name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The headless run comes first and serves as the reference. The windowed run then gets the same
// race options, and every figure of the result is compared with it.
TEST(WindowedRaceTest, TheWindowChangesOnlyThePicturesNeverTheRace) {
    UseOffscreenDriver();
    HeadlessRaceResult headless;
    std::ostringstream err;
    // A failure here stops the test, because all later checks compare against this result.
    ASSERT_EQ(RunHeadlessRace(ShortRace(), headless, err), 0) << err.str();
    ASSERT_TRUE(headless.ended);

    // 100 ms of "real time" per picture (5 game frames), the first 30 pictures drawn at a small size:
    // the interpolation, the pre-render step and the interface all run, and the race still takes as
    // long as llvmpipe needs for a few pictures, not for a whole race.
    WindowedRaceOptions options;
    options.race = ShortRace();
    options.hidden = true;
    options.closeWhenEnded = true;
    options.width = 320;
    options.height = 180;
    options.maxPictures = 30;
    double now = 0;
    // Time moves only when the clock is read, by 0.1 s a call, so the number of game frames per
    // picture does not depend on how fast the machine is. The lambda holds a reference to now,
    // which must outlive the run.
    options.clock = [&now] { return now += 0.1; };
    HeadlessRaceResult windowed;
    WindowedRun run;
    ASSERT_EQ(RunWindowedRace(options, windowed, err, &run), 0) << err.str();
    EXPECT_EQ(run.pictures, 30);
    EXPECT_TRUE(run.stopped);
    // The race time is a sum of 0.02 s steps and may sit a hair beside the exact multiple.
    // Rounding absorbs that: 60 s gives 3000 frames, where cutting off the fraction could give
    // 2999.
    EXPECT_EQ(run.frames, std::llround(windowed.raceSeconds / 0.02));

    EXPECT_EQ(windowed.track, headless.track);
    EXPECT_EQ(windowed.laps, headless.laps);
    EXPECT_EQ(windowed.ended, headless.ended);
    EXPECT_EQ(windowed.raceSeconds, headless.raceSeconds);
    // The loop reads both lists with one index, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(windowed.racers.size(), headless.racers.size());
    for (size_t i = 0; i < headless.racers.size(); ++i) {
        const HeadlessRacerResult& a = headless.racers[i];
        const HeadlessRacerResult& b = windowed.racers[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(b.position, a.position);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.vehicle, a.vehicle);
        EXPECT_EQ(b.player, a.player);
        EXPECT_EQ(b.finished, a.finished);
        EXPECT_EQ(b.knockedOut, a.knockedOut);
        EXPECT_EQ(b.laps, a.laps);
        EXPECT_EQ(b.respawns, a.respawns);
        // Bit for bit: the same steps, the same numbers.
        EXPECT_EQ(b.bestLap, a.bestLap);
        EXPECT_EQ(b.totalTime, a.totalTime);
        EXPECT_EQ(b.speedRecord, a.speedRecord);
        EXPECT_EQ(b.driftPoints, a.driftPoints);
    }
}

// ---- screenshots ----

struct Picture {
    // A picture that could not be read has a null texture and a size of 0 by 0, and At must not be
    // called on it. At hands the row on unflipped, in the same top-down count that PixelRect uses.
    int width = 0, height = 0;
    std::unique_ptr<Texture2D> texture;
    Color32 At(int x, int yFromTop) const { return texture->GetPixel(x, yFromTop); }
};

Picture ReadPicture(const std::filesystem::path& file) {
    Picture p;
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from taking this line for
    // a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    p.texture = Texture2D::FromPng(bytes.data(), bytes.size(), error);
    if (p.texture) {
        p.width = p.texture->width;
        p.height = p.texture->height;
    }
    return p;
}

// The colour a material shows before light: its colour times its texture's mean.
Color SurfaceColour(const Material& m) {
    Color c = m.color;
    // A material without a texture, or with an empty one, keeps its plain colour; an empty texture
    // would otherwise lead to a division by zero pixels.
    if (const Texture2D* t = m.mainTexture.get(); t && t->width > 0) {
        // The sums are doubles because a large texture outgrows what a float counts exactly: 2048
        // x 2048 pixels of 255 add up to over a billion, while a float is exact only up to about
        // 16.7 million.
        double r = 0, g = 0, b = 0;
        const int n = t->width * t->height;
        for (int i = 0; i < n; ++i) {
            r += t->rgba[static_cast<size_t>(i) * 4];
            g += t->rgba[static_cast<size_t>(i) * 4 + 1];
            b += t->rgba[static_cast<size_t>(i) * 4 + 2];
        }
        // The mean byte is brought to the range 0 to 1 before it tints the colour: a mean of 51 is
        // 0.2, so a red of 0.5 becomes 0.1. Alpha is left out.
        c.r *= static_cast<float>(r / n / 255);
        c.g *= static_cast<float>(g / n / 255);
        c.b *= static_cast<float>(b / n / 255);
    }
    return c;
}

// Lit, shaded or fogged, a surface keeps its hue: the direction of the colour matters, and a brightness
// within reason.
bool LooksLike(Color32 pixel, Color surface) {
    const float pr = pixel.r / 255.0f, pg = pixel.g / 255.0f, pb = pixel.b / 255.0f;
    const float pl = std::sqrt(pr * pr + pg * pg + pb * pb);
    const float sl = std::sqrt(surface.r * surface.r + surface.g * surface.g + surface.b * surface.b);
    // A colour close to black has no usable direction, and its length would be the divisor below.
    // Such a pair matches only when both are dark.
    if (pl < 1e-3f || sl < 1e-3f) return pl < 0.05f && sl < 0.05f;
    const float cosine = (pr * surface.r + pg * surface.g + pb * surface.b) / (pl * sl);
    // A cosine of 0.985 allows about 10 degrees between the two colours. For a surface of (0.2,
    // 0.2, 0.2), a pixel of (0.1, 0.1, 0.1) passes at half the brightness, (0.4, 0.4, 0.4) fails
    // at twice the brightness, and (0.2, 0.2, 0.1) fails on hue with a cosine of 0.96.
    return cosine > 0.985f && pl > sl * 0.3f && pl < sl * 1.8f;
}

// The default is an empty area, which doubles as "not found": the pixel loops run zero times over
// it and the HUD check reports its zero width.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // from the top-left, end exclusive
};

// An interface element's area on a screen of the given size.
PixelRect ScreenRect(const Text& text, int width, int height) {
    const auto* rt = text.GetComponent<RectTransform>();
    Canvas* canvas = text.GetComponentInParent<Canvas>();
    if (!rt || !canvas) return {};
    Canvas* root = canvas->rootCanvas();
    // The size is set before the scale and the rectangle are read, so that both are taken for the
    // picture's size. This changes the live canvas, not a copy.
    root->SetScreenSize(width, height);
    const float s = root->effectiveScaleFactor();
    const Rect r = rt->canvasRect();
    PixelRect p;
    p.x0 = std::clamp(static_cast<int>(std::floor(r.x * s)), 0, width);
    p.x1 = std::clamp(static_cast<int>(std::ceil((r.x + r.width) * s)), 0, width);
    // Canvas y runs upwards and picture rows run downwards, so the top edge gives y0. With a
    // height of 360 and a scale of 0.5, a text from y 600 to 640 covers 300 to 320 from the
    // bottom, which is rows 40 to 60. Rounding goes outwards, and clamping keeps the area inside
    // the picture.
    p.y0 = std::clamp(height - static_cast<int>(std::ceil((r.y + r.height) * s)), 0, height);
    p.y1 = std::clamp(height - static_cast<int>(std::floor(r.y * s)), 0, height);
    return p;
}

// ReadSceneFacts fills this from the beforePicture callback, and the checks use it after the
// screenshot call has returned, so it holds copies and no pointers into the scene. The found flags
// tell a missing asset from a black one.
struct SceneFacts {
    Color road{0, 0, 0, 0};
    bool roadFound = false;
    Color body{0, 0, 0, 0};
    bool bodyFound = false;
    PixelRect position, lap;
    std::string positionText, lapText;
};

// What the picture should show, read from the assets and the scene at the moment of the picture.
void ReadSceneFacts(Engine& engine, int width, int height, SceneFacts& facts) {
    if (Material* road = engine.resources().Load<Material>("Materials/Track/RoadAsphalt")) {
        facts.road = SurfaceColour(*road);
        facts.roadFound = true;
    }
    if (GameObject* car = engine.resources().LoadTemplate("PlayerVehicles/CAR_1")) {
        // A depth-first walk with its own stack looks for the first object named CarBody, at
        // whatever depth it sits in the template.
        std::vector<Transform*> open = {car->transform()};
        Transform* body = nullptr;
        while (!open.empty() && !body) {
            Transform* t = open.back();
            open.pop_back();
            if (t->gameObject()->name == "CarBody") body = t;
            for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
        }
        // The paint is on the body's own renderer (the parts under it have their own materials).
        MeshRenderer* paint = body ? body->GetComponent<MeshRenderer>() : nullptr;
        if (paint) {
            const Material* m = paint->material();
            // A renderer without a material of its own falls back to the first one its mesh brings
            // along. If there is none either, bodyFound stays false.
            if (!m)
                if (auto* f = paint->GetComponent<MeshFilter>();
                    f && f->sharedMesh() && !f->sharedMesh()->materials.empty())
                    m = f->sharedMesh()->materials.front().get();
            if (m) {
                facts.body = SurfaceColour(*m);
                facts.bodyFound = true;
            }
        }
    }
    if (RaceUI* ui = RaceUI::instance) {
        if (Text* t = ui->racingUI.rank.get()) {
            facts.position = ScreenRect(*t, width, height);
            facts.positionText = t->text;
        }
        if (Text* t = ui->racingUI.lap.get()) {
            facts.lap = ScreenRect(*t, width, height);
            facts.lapText = t->text;
        }
    }
}

// An empty area gives 0 instead of dividing by zero, so a check for "more than" fails on it. The
// area must lie inside the picture.
double Share(const Picture& p, PixelRect r, const std::function<bool(Color32)>& test) {
    int hits = 0, all = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            ++all;
            hits += test(p.At(x, y)) ? 1 : 0;
        }
    return all ? static_cast<double>(hits) / all : 0;
}

int Differing(const Picture& a, const Picture& b, PixelRect r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const Color32 p = a.At(x, y), q = b.At(x, y);
            // The three channel differences are added up, and small changes do not count: 20 in
            // each channel makes exactly 60 and is ignored, while white text over a grey of 100
            // makes 465.
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
        }
    return n;
}

TEST(RaceScreenshotTest, TwinLoopAtFiveSecondsBehindThePlayersCar) {
    const auto dir = TempFolder("shot");
    const int w = 640, h = 360;
    ScreenshotOptions options;
    options.race = ShortRace();
    options.race.opponents = 3;
    options.race.laps = 3;
    options.width = w;
    options.height = h;
    options.at = 5;
    SceneFacts facts;
    // The facts are read while the race is still alive, at the moment the picture shows. The
    // callback writes through a reference, so facts has to outlive the call.
    options.beforePicture = [&](Engine& engine) { ReadSceneFacts(engine, w, h, facts); };
    options.file = (dir / "race.png").string();
    std::ostringstream out, err;
    ASSERT_EQ(TakeRaceScreenshot(options, out, err), 0) << err.str();
    // The same moment without the interface: the scene behind the HUD.
    ScreenshotOptions bare = options;
    bare.drawInterface = false;
    // The copied callback is dropped so that the second run does not overwrite the facts of the
    // first.
    bare.beforePicture = nullptr;
    bare.file = (dir / "bare.png").string();
    ASSERT_EQ(TakeRaceScreenshot(bare, out, err), 0) << err.str();

    const Picture shot = ReadPicture(options.file);
    const Picture scene = ReadPicture(bare.file);
    ASSERT_TRUE(shot.texture && scene.texture);
    EXPECT_EQ(shot.width, w);
    EXPECT_EQ(shot.height, h);

    // The road ahead fills the lower middle of the picture.
    ASSERT_TRUE(facts.roadFound) << "no road material in the assets";
    // At 640 x 360 this is columns 240 to 399 and rows 270 to 336. Multiplying before dividing
    // keeps the integer fractions from falling to zero.
    const PixelRect lowerMiddle{w * 3 / 8, h * 3 / 4, w * 5 / 8, h * 15 / 16};
    EXPECT_GT(Share(scene, lowerMiddle, [&](Color32 c) { return LooksLike(c, facts.road); }), 0.5)
        << "the lower middle is not the road's colour";

    // The player's car sits in the bottom centre, its paint in view.
    EXPECT_TRUE(facts.bodyFound) << "CAR_1's body has no drawn material in the assets (the car models)";
    // A missing car model has already been reported as a failure above; skipping only this part
    // lets the HUD checks still run.
    if (facts.bodyFound) {
        const PixelRect carArea{w / 3, h / 2, w * 2 / 3, h};
        EXPECT_GT(Share(scene, carArea, [&](Color32 c) { return LooksLike(c, facts.body); }), 0.03)
            << "the player's car is not in view at the bottom centre";
    }

    // The HUD's position and lap read-outs are drawn over the scene.
    for (const auto& [rect, text, what] : {std::tuple{facts.position, facts.positionText, "position"},
                                           std::tuple{facts.lap, facts.lapText, "lap"}}) {
        SCOPED_TRACE(what);
        ASSERT_GT(rect.x1 - rect.x0, 0) << "no " << what << " text on the race interface";
        ASSERT_GT(rect.y1 - rect.y0, 0);
        EXPECT_FALSE(text.empty());
        EXPECT_GT(Differing(shot, scene, rect), 10)
            << "the " << what << " text '" << text << "' is not drawn";
    }
    std::filesystem::remove_all(dir);
}

// The arguments go through the shell, so spaces in them need quotes. Error output is merged into
// the normal output, and -1 stands for a command that could not be started or did not exit by
// itself, which no real exit code can equal.
int RunCommand(const std::string& args, std::string& output) {
    const std::string cmd = std::string(NITROLAP_BINARY) + " " + args + " 2>&1";
    output.clear();
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) output += buf;
    // pclose waits for the command and returns a wait status, not the exit code; the code can be
    // taken from it only after a normal exit.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RaceScreenshotTest, BadOptionsAreClearMessagesAndWriteNothing) {
    const auto dir = TempFolder("badshot");
    const std::string file = (dir / "shot.png").string();
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--screenshot " + (dir / "missing" / "shot.png").string(), "does not exist"},
        {"--screenshot " + file + " --size 0x0", "out of range"},
        {"--screenshot " + file + " --size 100000x10", "out of range"},
        {"--screenshot " + file + " --size wide", "WIDTHxHEIGHT"},
        {"--screenshot " + file + " --camera drone", "unknown camera 'drone'"},
        {"--screenshot " + file + " --at -1", "--at"},
        {"--screenshot " + file + " --at soon", "--at"},
        {"--screenshot " + (dir / "shot.jpg").string(), ".png"},
        {"--screenshot " + file + " --headless", "--headless"},
        {"--at 5", "--screenshot"},
        {"--screenshot " + file + " --track Nowhere", "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        // Exit code 2 is expected for each bad option, so a crash, which comes back as -1 or
        // another code, does not pass as a refusal.
        EXPECT_EQ(RunCommand("race " + c.args, output), 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // The whole folder is checked, not just the named file, so a newly made "missing"
        // subfolder or a stray .jpg would be noticed too.
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "something was written";
    }
    std::filesystem::remove_all(dir);
}

TEST(RaceScreenshotTest, TheOrbitCameraCirclesThePlayersCar) {
    // The race session carries an orbit view, off until a screenshot (or the replay) asks for it.
    const auto dir = TempFolder("orbit");
    const std::string file = (dir / "orbit.png").string();
    std::string output;
    EXPECT_EQ(
        RunCommand("race --track \"Twin Loop\" --at 0.5 --size 160x90 --camera orbit --screenshot " + file,
                   output),
        0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(file)) << output;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nl

namespace nl {
namespace {

TEST(RaceExitTest, LeavingARaceWithNoMenuSceneQuitsTheGame) {
    Engine engine;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    RaceUI* ui = canvas->AddComponent<RaceUI>();
    // With both fades off, the single frame after Exit is enough to see the outcome.
    ui->fadeOnStart = false;
    ui->fadeOnExit = false;
    ui->menuScene = "NoMenuHere";
    engine.RunFrame(0.02f);
    const std::string scene = engine.activeScene().name;
    // The quit request is read without an object, so it is not tied to this engine. Checking it
    // first proves that Exit is what raises it below.
    ASSERT_FALSE(Application::quitRequested());
    ui->Exit();
    engine.RunFrame(0.02f);
    EXPECT_TRUE(Application::quitRequested());
    // The failed way back to the menu must leave the current scene and its race interface
    // standing.
    EXPECT_EQ(engine.activeScene().name, scene);
    EXPECT_NE(RaceUI::instance, nullptr);
}

}  // namespace
}  // namespace nl
