// Loading scenes by name from assets/scenes/<name>.json, at once or in the background behind a progress value.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace nl {

class Engine;
class SceneFileReader;

// A background load. progress runs from 0 to 1; with allowSceneActivation off it waits at 0.9 until allowed.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Replaces the active scene. Inside a frame the switch happens at the end of the frame, so the caller
    // finishes its work first. False (with a logged error, the current scene kept) when it cannot load.
    bool LoadScene(std::string_view name);
    // Loads a scene document built in code (content builders and tests).
    bool LoadSceneFromJson(const nlohmann::json& doc, std::string_view name, std::string* error = nullptr);
    // Reads and parses the file on a worker thread, then builds the objects a slice per frame.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    Scene& GetActiveScene();

    // A scene that is built in code rather than read from a file (a race track made from its centre line):
    // loading `name`, at once or in the background, asks `build` for the scene document. A built scene
    // wins over a file of the same name. `build` may run on a worker thread (background loads), so it
    // must not touch scene objects; false and the reason in `error` when it cannot build.
    using SceneBuilder = std::function<bool(nlohmann::json& doc, std::string& error)>;
    void RegisterSceneBuilder(std::string name, SceneBuilder build);
    bool HasScene(std::string_view name) const;

    std::filesystem::path ScenePath(std::string_view name) const;
    // Called by the engine every frame, after LateUpdate.
    void Update();

    // Static forms through the current engine.
    static bool Load(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadAsync(std::string_view name);
    static Scene& ActiveScene();

private:
    struct Pending;
    bool LoadNow(std::string_view name, std::string* error);
    bool Build(const nlohmann::json& doc, std::string_view name, const std::string& label, std::string* error);

    // The document and the label its errors are reported under.
    bool ReadDocument(std::string_view name, nlohmann::json& doc, std::string& label, std::string& error) const;

    Engine& engine_;
    std::unique_ptr<Pending> pending_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
};

}  // namespace nl
