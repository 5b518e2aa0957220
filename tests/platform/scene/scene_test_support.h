// What scene tests share. SceneTest is a GoogleTest fixture that owns a fresh headless Engine per test,
// running on its own temporary assets folder (resources/, scenes/ and the project's
// project_settings.json), so nothing a test writes can leak into another test or into the real assets.
//
//   class MyTest : public nl::scenetest::SceneTest {};
//   TEST_F(MyTest, Something) {
//       WriteAsset("resources/Cars/Red.json", R"({"object": {"name": "Red"}})");
//       GameObject* go = GameObject::Create("Player");
//       Simulate(1.0f);             // 50 frames of 0.02 s
//       Simulate(0.5f, 0.05f);      // 10 frames of 0.05 s
//   }
//
// Events() is a process-wide list that probe components append to; it is cleared for each test.
// The engine is destroyed in TearDown, so anything a routine or callback points at must be a fixture member
// (or outlive the test body some other way), never a local of the test body that is still in use at the end.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/engine.h"

namespace nl::scenetest {

inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

inline void Record(std::string event) { Events().push_back(std::move(event)); }

// The events that start with `prefix`, in order: lets a test look at one object or one hook.
inline std::vector<std::string> EventsWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : Events())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// A private assets folder: removed with everything in it when the owner goes.
class TempAssets {
public:
    TempAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nitrolap-scene-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        std::error_code ec;
        std::filesystem::create_directories(path_ / "resources", ec);
        std::filesystem::create_directories(path_ / "scenes", ec);
        // The real tags and layers, so scene files may name them as the game's do.
        std::filesystem::copy_file(std::filesystem::path(NITROLAP_SOURCE_ASSETS) / "project_settings.json",
                                   path_ / "project_settings.json", ec);
        if (ec) {
            Write("project_settings.json",
                  R"({"tags": ["Untagged", "Player", "Respawn"], "layers": {"0": "Default", "8": "Ground"}})");
        }
    }
    ~TempAssets() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `text` to `relative` (folders made as needed).
    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::path file = path_ / relative;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixture file from tests/fixtures/scene/.
inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(NITROLAP_TEST_FIXTURES) / "scene" / name;
}

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        Events().clear();
        ResetEngine();
    }
    ~SceneTest() override {
        engine_.reset();
        Events().clear();
    }
    // The engine goes before anything of the test does: routines and callbacks still running at the end may
    // touch the fixture's members, and OnDestroy calls may record. Fixtures that override TearDown call this.
    void TearDown() override { engine_.reset(); }

    // Throws the current engine away (every object gets its OnDestroy) and starts a fresh one on the same
    // assets folder.
    void ResetEngine() {
        engine_.reset();
        EngineConfig config;
        config.assetsFolder = assets_.path();
        engine_ = std::make_unique<Engine>(config);
    }

    Engine& engine() { return *engine_; }
    const std::filesystem::path& assets() const { return assets_.path(); }
    void WriteAsset(const std::filesystem::path& relative, const std::string& text) { assets_.Write(relative, text); }

    // One frame of `frameTime` seconds.
    void Frame(float frameTime = 0.02f) { engine_->RunFrame(frameTime); }
    // As many frames of `frameTime` as make `seconds` (rounded to the nearest whole frame).
    void Simulate(float seconds, float frameTime = 0.02f) {
        const long frames = std::lround(static_cast<double>(seconds) / frameTime);
        for (long i = 0; i < frames; ++i) engine_->RunFrame(frameTime);
    }

private:
    TempAssets assets_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace nl::scenetest
