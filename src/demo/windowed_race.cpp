#include "demo/windowed_race.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "camera/camera_manager.h"
#include "camera/orbit_around_camera.h"
#include "camera/player_camera.h"
#include "demo/player_seat.h"
#include "demo/race_run.h"
#include "platform/app/png_file.h"
#include "platform/app/window.h"
#include "platform/app/windowed_runner.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input_backend.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace nl {

namespace {

// The window, the renderer drawing into it and the real input devices, taken down in the right order:
// the devices and the renderer leave the engine before the context they draw with goes.
class RaceDisplay {
  public:
    ~RaceDisplay() { Close(); }

    // The window alone, before the race is built (whether the player can drive depends on it). False
    // when there is none, with the reason in `why`.
    bool OpenWindow(const WindowConfig& config) {
        std::string error;
        if (!DisplayAvailable(error) || !(window = CreateSdlWindow(config, error))) {
            why = error;
            return false;
        }
        return true;
    }

    // The renderer in the window, and the real keyboard, mouse and touch screen when `realInput`. 0, or
    // the exit code with the reason written.
    int Attach(Engine& engine, bool realInput, std::ostream& err) {
        engine_ = &engine;
        std::string error;
        renderer = GlRenderer::Create(engine.assetsFolder() / "shaders", error);
        if (!renderer) {
            err << "nitrolap: the renderer cannot start: " << error << "\n";
            return 1;
        }
        engine.AddService(renderer.get());
        if (realInput) {
            Input::Of(engine).SetBackend(std::make_unique<SdlInputBackend>());
            inputInstalled_ = true;
        }
        return 0;
    }

    void Close() {
        if (inputInstalled_ && engine_) Input::Of(*engine_).SetBackend(nullptr);
        inputInstalled_ = false;
        if (renderer && engine_) engine_->RemoveService(renderer.get());
        renderer.reset();
        window.reset();
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    std::string why;  // why there is no window

  private:
    Engine* engine_ = nullptr;
    bool inputInstalled_ = false;
};

// A line of text across the window, over the race's own interface, on a canvas of its own that outlives
// restarts. `top`: under the top edge, else over the bottom edge.
GameObject* ShowWindowNote(Engine& engine, const char* name, const std::string& words, bool top, Vector2 size,
                           bool backing) {
    GameObject* root = engine.CreateGameObject(name);
    engine.DontDestroyOnLoad(root);
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 100;
    GameObject* box = engine.CreateGameObject("Box");
    auto* rect = box->AddComponent<RectTransform>();
    box->transform()->SetParent(root->transform());
    const float edge = top ? 1.0f : 0.0f;
    rect->anchorMin = {0.5f, edge};
    rect->anchorMax = {0.5f, edge};
    rect->pivot = {0.5f, edge};
    rect->anchoredPosition = {0, top ? -16.0f : 8.0f};
    rect->sizeDelta = size;
    if (backing) {
        auto* panel = box->AddComponent<Image>();
        panel->color = Color(0.05f, 0.06f, 0.1f, 0.6f);
        panel->raycastTarget = false;
    }
    GameObject* line = engine.CreateGameObject("Text");
    auto* lineRect = line->AddComponent<RectTransform>();
    line->transform()->SetParent(box->transform());
    lineRect->anchorMin = {0, 0};
    lineRect->anchorMax = {1, 1};
    lineRect->sizeDelta = {-16, -8};
    auto* text = line->AddComponent<Text>();
    text->text = words;
    text->fontSize = 18;
    text->alignment = top ? TextAlign::MiddleCenter : TextAlign::LowerCenter;
    text->color = Color(1, 1, 1, backing ? 0.95f : 0.8f);
    text->raycastTarget = false;
    return root;
}

// With --watch the player's car is the computer's too, and the window says so.
void ShowComputerDriverNote(Engine& engine) {
    ShowWindowNote(engine, "ComputerDriverNote", "Every car, yours too, is driven by the computer", false,
                   {900, 28}, false);
}

// The keys, or the phone's pedals, told while the countdown runs and for a few seconds of racing; a
// restarted race tells them again.
class ControlsHint {
  public:
    static constexpr int kFramesAfterGo = 200;  // 4 s of racing

    void Show(Engine& engine, bool touch) {
        const char* keys =
            "Arrows or W A S D drive    Shift nitro    Space handbrake\n"
            "Return respawn    V camera    Q E C look    Esc pause";
        const char* pedals = "Press the on-screen pedals and arrows with the mouse";
        root_ = ShowWindowNote(engine, "ControlsHint", touch ? pedals : keys, true,
                               {620, touch ? 36.0f : 60.0f}, true);
        if (touch)
            root_->transform()->GetChild(0)->GetComponent<RectTransform>()->anchoredPosition = {0, -80};
    }

    void AfterFrame() {
        GameObject* root = root_.get();
        RaceManager* race = RaceManager::instance;
        if (!root || !race) return;
        if (race_.get() != race) {  // a new race scene (a restart): from the countdown again
            race_ = race;
            framesAfterGo_ = 0;
        }
        if (race->raceStarted) ++framesAfterGo_;
        const bool shown =
            framesAfterGo_ <= kFramesAfterGo && race->_raceState != RaceManager::RaceState::Paused;
        if (root->activeSelf() != shown) root->SetActive(shown);
    }

  private:
    Ref<GameObject> root_;
    Ref<RaceManager> race_;
    int framesAfterGo_ = 0;
};

// Losing the focus pauses a running race, as the pause button would; coming back leaves it paused
// until the player resumes.
void PauseOnFocusLoss() {
    RaceManager* race = RaceManager::instance;
    if (!race || race->_raceState != RaceManager::RaceState::Racing || !RaceUI::instance) return;
    RaceUI::instance->PauseResume();
}


int RunFramesHeadless(RaceRun& run, std::ostream& err) {
    RaceRun::Step step = RaceRun::Step::Continue;
    while (step == RaceRun::Step::Continue && !run.timeUp()) {
        run.engine().RunFrame(RaceRun::kFrameTime);
        step = run.AfterFrame(err);
    }
    return step == RaceRun::Step::Failed ? run.exitCode() : 0;
}

// The race in the window, `onResults` called once with the results: when the race ends, or as they
// stand when the window closes (or the game quits) first.
int RunRace(const WindowedRaceOptions& options, std::ostream& err, bool fallBackHeadless, WindowedRun* runOut,
            const std::function<void(const HeadlessRaceResult&)>& onResults) {
    WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.vsync = options.vsync;
    config.fullscreen = options.fullscreen;
    config.hidden = options.hidden;
    // The race outlives the display: the renderer and the devices leave its engine before it goes.
    RaceRun run;
    RaceDisplay display;
    const bool windowed = display.OpenWindow(config);
    if (!windowed && !fallBackHeadless) {
        err << "nitrolap: cannot open the race window: " << display.why << "\n";
        return 1;
    }
    HeadlessRaceOptions race = options.race;
    // Without a window there are no keys to drive with: the computer takes the player's car.
    if (!windowed) race.playerDrives = false;
    if (const int code = run.Start(race, err); code != 0) return code;
    Engine& engine = run.engine();
    if (!windowed) {
        err << "nitrolap: " << display.why << ": running the race headless, the computer driving your car\n";
        if (const int failed = RunFramesHeadless(run, err); failed != 0) return failed;
        run.EndProgress(err);
        HeadlessRaceResult result;
        run.Collect(result);
        onResults(result);
        return result.ended ? 0 : run.TimedOut(err);
    }
    if (const int code = display.Attach(engine, true, err); code != 0) return code;
    PlayerSeat{options.touch}.Take(engine, err);
    // The sound card is chosen once, before the race's first frame makes a sound; a machine without one
    // races in silence (one message). Headless races stay on the null device.
    SetAudioDevice(engine, OpenSoundOutput());
    ControlsHint hint;
    if (race.playerDrives)
        hint.Show(engine, options.touch);
    else
        ShowComputerDriverNote(engine);

    bool reported = false;
    bool failed = false;
    bool timedOut = false;
    auto report = [&] {
        if (reported) return;
        reported = true;
        run.EndProgress(err);
        HeadlessRaceResult result;
        run.Collect(result);
        onResults(result);
    };
    WindowedRunner runner;
    runner.frameTime = RaceRun::kFrameTime;
    runner.maxPictures = options.maxPictures;
    runner.clock = options.clock;
    runner.onFocusLost = PauseOnFocusLoss;
    runner.afterFrame = [&] {
        hint.AfterFrame();
        if (options.afterFrame) options.afterFrame(engine);
        if (reported) return true;  // the results are out; the window stays until it is closed
        const RaceRun::Step step = run.AfterFrame(err);
        if (step == RaceRun::Step::Failed) {
            failed = true;
            return false;
        }
        if (step == RaceRun::Step::Ended || run.timeUp()) {
            timedOut = step != RaceRun::Step::Ended;
            report();
            return !options.closeWhenEnded;
        }
        return true;
    };
    const WindowedRun loop = runner.Run(engine, *display.window, *display.renderer);
    if (runOut) *runOut = loop;
    if (failed) return run.exitCode();
    report();
    // Closing the window ends the race as the player chose; only running out of race time is a failure.
    return timedOut ? run.TimedOut(err) : 0;
}

bool KnownCamera(const std::string& name) {
    const auto& names = ScreenshotCameraNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Points the view for the screenshot; the frame after this places it. False with the reason when the
// scene has no such camera.
bool SelectCamera(Engine& engine, const std::string& camera, std::string& error) {
    CameraManager* cameras = CameraManager::instance;
    PlayerCamera* player = nullptr;
    if (cameras && cameras->playerCamera) player = cameras->playerCamera->GetComponent<PlayerCamera>();
    if (!player) player = engine.FindObjectOfType<PlayerCamera>();
    if (camera == "chase" || camera == "first-person") {
        if (!player) {
            error = "the race scene has no player camera";
            return false;
        }
        if (cameras) cameras->ActivatePlayerCamera();
        if (camera == "chase") {
            player->index = -1;
            player->cameraMode = PlayerCamera::CameraMode::Chase;
            return true;
        }
        // The player's car decides where the driver's eyes are: one of its camera mounts.
        for (size_t i = 0; i <= player->fixedCamPosition.size(); ++i) {
            player->SwitchCameras();
            if (player->cameraMode == PlayerCamera::CameraMode::FirstPerson) return true;
        }
        error = "the player's car has no first-person camera mount";
        return false;
    }
    if (camera == "cinematic") {
        if (!cameras || !cameras->cinematicCamera) {
            error = "the race scene has no cinematic camera";
            return false;
        }
        cameras->ActivateCinematicCamera();
        return true;
    }
    // orbit
    OrbitAroundCamera* orbit = engine.FindObjectOfType<OrbitAroundCamera>(true);
    Camera* view = orbit ? orbit->GetComponent<Camera>() : nullptr;
    if (!view) {
        error = "the race scene has no orbit camera (an object with an OrbitAroundCamera and a Camera)";
        return false;
    }
    if (cameras)
        for (const Ref<Camera>& c : cameras->cameraList)
            if (c && c.get() != view) c->SetEnabled(false);
    orbit->gameObject()->SetActive(true);
    orbit->SetEnabled(true);
    view->SetEnabled(true);
    return true;
}

}  // namespace

int RunWindowedRace(const WindowedRaceOptions& options, HeadlessRaceResult& result, std::ostream& err,
                    WindowedRun* run) {
    return RunRace(options, err, false, run, [&result](const HeadlessRaceResult& r) { result = r; });
}

int RunWindowedRace(const WindowedRaceOptions& options, std::ostream& out, std::ostream& err) {
    RaceLogToErrors quiet(err);
    const double wallStart = WallSeconds();
    const std::clock_t cpuStart = std::clock();
    return RunRace(options, err, true, nullptr, [&](const HeadlessRaceResult& result) {
        const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        PrintRaceResults(options.race, result, WallSeconds() - wallStart, cpu, out, err);
        out << std::flush;
    });
}

const std::vector<std::string>& ScreenshotCameraNames() {
    static const std::vector<std::string> names = {"chase", "first-person", "cinematic", "orbit"};
    return names;
}

int TakeRaceScreenshot(const ScreenshotOptions& options, std::ostream& out, std::ostream& err) {
    auto bad = [&err](const std::string& message) {
        err << "nitrolap: " << message << "\n";
        return 2;
    };
    // Everything that can be checked before a track is built.
    const std::filesystem::path file = options.file;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (options.file.empty() || file.filename().empty() || extension != ".png")
        return bad("--screenshot needs the name of a .png file, not '" + options.file + "'");
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        return bad("cannot write the screenshot " + options.file + ": the folder " + folder.string() +
                   " does not exist");
    if (std::filesystem::is_directory(file, ec))
        return bad("cannot write the screenshot: " + options.file + " is a folder");
    constexpr int kMaxSide = 8192;
    if (options.width < 16 || options.height < 16 || options.width > kMaxSide || options.height > kMaxSide)
        return bad("the screenshot size " + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + " is out of range: each side 16.." +
                   std::to_string(kMaxSide) + " pixels");
    if (!KnownCamera(options.camera))
        return bad("unknown camera '" + options.camera +
                   "' (cameras: chase, first-person, cinematic, orbit)");
    if (!std::isfinite(options.at) || options.at < 0 || options.at > 3600)
        return bad("--at must be 0..3600 seconds of race time");

    // A screenshot never needs a display, nor shows a window on one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RaceLogToErrors quiet(err);
    HeadlessRaceOptions race = options.race;
    race.progress = false;
    RaceRun run;
    if (const int code = run.Start(race, err); code != 0) return code;
    Engine& engine = run.engine();
    WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.hidden = true;
    config.resizable = false;
    config.vsync = false;
    RaceDisplay display;
    if (!display.OpenWindow(config)) {
        err << "nitrolap: cannot open the window to draw in: " << display.why << "\n";
        return 1;
    }
    if (const int code = display.Attach(engine, false, err); code != 0) return code;
    PlayerSeat{options.touch}.Take(engine, err);
    // Frames only record where things stand; the one picture is drawn at the end.
    display.renderer->SetDeferred(true);
    // The view is chosen one frame before the picture, so that frame places it (the countdown has
    // switched to the player camera long before).
    const int64_t frames = std::max<int64_t>(2, std::llround(options.at / RaceRun::kFrameTime));
    for (int64_t f = 1; f <= frames; ++f) {
        engine.RunFrame(RaceRun::kFrameTime);
        if (run.AfterFrame(err) == RaceRun::Step::Failed) return run.exitCode();
        if (f == frames - 1) {
            std::string error;
            if (!SelectCamera(engine, options.camera, error)) return bad(error);
        }
    }
    const int w = display.window->drawableWidth(), h = display.window->drawableHeight();
    display.renderer->SetScreenSize(w, h);
    if (!options.drawInterface)
        for (Canvas* canvas : engine.FindObjectsOfType<Canvas>()) canvas->SetEnabled(false);
    if (options.beforePicture) options.beforePicture(engine);
    display.renderer->DrawInterpolated(1);
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!display.renderer->ReadScreen(width, height, rgba)) {
        err << "nitrolap: cannot read the picture back from the renderer\n";
        return 1;
    }
    std::string error;
    if (!WritePng(file, width, height, rgba, error)) {
        err << "nitrolap: " << error << "\n";
        return 1;
    }
    out << "wrote " << options.file << " (" << width << "x" << height << ", " << options.camera
        << " camera at " << run.raceTime() << " s)\n";
    return 0;
}

}  // namespace nl
