/*
 * Loads a scene by name, from a registered builder or a JSON file, and swaps it in only once it is
 * completely built. Both the immediate and the background route fill a staging scene through
 * SceneFileReader and then hand it to the engine to activate, so a failed load leaves the active
 * scene alone. The immediate route does this in one call. The background route keeps its state in
 * pending_, parses on a worker thread and advances a stage at a time from Update, which reports
 * through the shared AsyncOperation. One background load can be pending at a time.
 */
#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_file.h"

namespace nl {

namespace {
// The worker's result, passed to the main thread through the future. An empty error means the
// document is usable.
struct Parsed {
    nlohmann::json doc;
    std::string error;
};

// The name is joined to the scenes folder, so anything that could lead out of it is refused.
// "tracks/oval" passes, while "../oval", "/oval" and "C:oval" do not; "a..b" is refused too.
bool ValidSceneName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') return false;
    for (char c : name)
        if (c == '\\' || c == '\0' || c == ':') return false;
    return true;
}

// Objects built per frame while loading in the background: enough to finish quickly, few enough to keep
// the loading screen moving.
constexpr size_t kObjectsPerFrame = 256;
}  // namespace

struct SceneManager::Pending {
    std::string name;
    std::string label;
    std::shared_ptr<AsyncOperation> op;
    std::future<Parsed> parse;
    // Outlives reader, which is declared later and so destroyed first: the document given to
    // BeginScene stays alive through the Step and Finish calls of later frames.
    Parsed parsed;
    // Null until parsing has succeeded; from then on a failure must also discard this scene.
    Scene* staging = nullptr;
    std::unique_ptr<SceneFileReader> reader;
    bool parsedReady = false;
    bool built = false;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() {
    // The future is no longer valid once Update has taken the result, so this waits only for a
    // worker whose result is still outstanding.
    if (pending_ && pending_->parse.valid()) pending_->parse.wait();
}

std::filesystem::path SceneManager::ScenePath(std::string_view name) const {
    return engine_.assetsFolder() / "scenes" / (std::string(name) + ".json");
}

Scene& SceneManager::GetActiveScene() { return engine_.activeScene(); }

void SceneManager::RegisterSceneBuilder(std::string name, SceneBuilder build) {
    // Registering a name again replaces its earlier builder.
    builders_[std::move(name)] = std::move(build);
}

bool SceneManager::HasScene(std::string_view name) const {
    if (!ValidSceneName(name)) return false;
    return builders_.find(name) != builders_.end() || std::filesystem::exists(ScenePath(name));
}

bool SceneManager::ReadDocument(std::string_view name, nlohmann::json& doc, std::string& label,
                                std::string& error) const {
    if (auto it = builders_.find(name); it != builders_.end()) {
        label = "scene \"" + std::string(name) + "\"";
        if (it->second(doc, error)) return true;
        // Builders report only a reason, so the label is added here; ReadJsonFile already names
        // the file in its own message.
        error = label + ": " + error;
        return false;
    }
    const auto path = ScenePath(name);
    label = path.string();
    return ReadJsonFile(path, doc, error);
}

bool SceneManager::Build(const nlohmann::json& doc, std::string_view name, const std::string& label,
                         std::string* error) {
    Scene* staging = engine_.CreateStagingScene(std::string(name));
    staging->path = label;
    SceneFileReader reader(engine_, label);
    if (!reader.ReadScene(doc, staging)) {
        // The engine holds the staging scene, so it has to be told to drop the half-built one; the
        // reader's message is still available afterwards.
        engine_.DiscardStagingScene(staging);
        if (error) *error = reader.error();
        return false;
    }
    engine_.ActivateScene(staging);
    return true;
}

bool SceneManager::LoadNow(std::string_view name, std::string* error) {
    std::string why;
    if (!ValidSceneName(name)) {
        why = "scene \"" + std::string(name) + "\": not a scene name";
    } else {
        nlohmann::json doc;
        std::string label;
        if (ReadDocument(name, doc, label, why) && Build(doc, name, label, &why)) return true;
    }
    if (error) *error = why;
    return false;
}

bool SceneManager::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("scene \"" + std::string(name) + "\" cannot be loaded: no file " + ScenePath(name).string());
        return false;
    }
    // Here true only means the load was queued. A failure at the end of the frame is logged and
    // does not reach the caller.
    if (engine_.inFrame()) {
        // The deferred call outlives this one, so it needs its own copy of the characters behind
        // the view.
        std::string n(name);
        engine_.AtEndOfFrame([this, n] {
            std::string error;
            if (!LoadNow(n, &error)) Log::Error(error);
        });
        return true;
    }
    std::string error;
    if (!LoadNow(name, &error)) {
        Log::Error(error);
        return false;
    }
    return true;
}

bool SceneManager::LoadSceneFromJson(const nlohmann::json& doc, std::string_view name, std::string* error) {
    std::string why;
    bool ok = Build(doc, name, "scene \"" + std::string(name) + "\"", &why);
    // A caller that passes an error string takes over the reporting; the message is logged only
    // when there is none.
    if (!ok) {
        if (error) *error = why;
        else Log::Error(why);
    }
    return ok;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    // pending_ stays set until activation, so a finished load held back by allowSceneActivation
    // also blocks the next one. The caller still gets an operation, already done and failed, and
    // never a null pointer.
    if (pending_) {
        op->error_ = "scene \"" + std::string(name) + "\": another scene is still loading";
        op->done_ = true;
        Log::Error(op->error_);
        return op;
    }
    if (!ValidSceneName(name)) {
        op->error_ = "scene \"" + std::string(name) + "\": not a scene name";
        op->done_ = true;
        Log::Error(op->error_);
        return op;
    }
    pending_ = std::make_unique<Pending>();
    pending_->name = std::string(name);
    pending_->op = op;
    // Reading, parsing and building a document touch no scene object, so they can leave the main thread
    // (with their own copy of the builder, so registering another scene meanwhile is safe).
    SceneBuilder build;
    if (auto it = builders_.find(name); it != builders_.end()) build = it->second;
    const auto path = ScenePath(name);
    pending_->label = build ? "scene \"" + std::string(name) + "\"" : path.string();
    pending_->parse = std::async(std::launch::async, [build, path, label = pending_->label] {
        Parsed p;
        if (!build) {
            ReadJsonFile(path, p.doc, p.error);
        } else if (!build(p.doc, p.error)) {
            // Update judges success by the error text alone. The label keeps it non-empty even
            // when a builder returns false without giving a reason.
            p.error = label + ": " + p.error;
        }
        return p;
    });
    return op;
}

void SceneManager::Update() {
    if (!pending_) return;
    Pending& p = *pending_;
    auto fail = [&](const std::string& error) {
        Log::Error(error);
        p.op->error_ = error;
        p.op->done_ = true;
        if (p.staging) engine_.DiscardStagingScene(p.staging);
        // Must come last: p, and often the error text passed in, live inside the Pending that this
        // destroys.
        pending_.reset();
    };
    if (!p.parsedReady) {
        // A zero timeout only polls, so the frame never blocks on the worker.
        if (p.parse.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            p.op->progress_ = 0.05f;
            return;
        }
        p.parsed = p.parse.get();
        p.parsedReady = true;
        if (!p.parsed.error.empty()) return fail(p.parsed.error);
        p.staging = engine_.CreateStagingScene(p.name);
        p.staging->path = p.label;
        p.reader = std::make_unique<SceneFileReader>(engine_, p.label);
        if (!p.reader->BeginScene(p.parsed.doc, p.staging)) return fail(p.reader->error());
        p.op->progress_ = 0.1f;
        return;
    }
    if (!p.built) {
        if (!p.reader->Step(kObjectsPerFrame)) return fail(p.reader->error());
        // Object creation fills the range from 0.1 to 0.9; with half the objects built this gives
        // 0.1 + 0.8 * 0.5 = 0.5.
        p.op->progress_ = 0.1f + 0.8f * p.reader->progress();
        if (!p.reader->done()) return;
        // References can point at any object in the file, so fields are filled in only after every
        // object exists.
        if (!p.reader->Finish()) return fail(p.reader->error());
        p.built = true;
        p.op->progress_ = 0.9f;
    }
    if (!p.op->allowSceneActivation) return;
    // Take what is still needed and clear pending_ before activating, so a background load
    // requested during activation is not turned away as a second one. The local op keeps the
    // operation alive even if the caller has dropped it.
    auto op = p.op;
    Scene* staging = p.staging;
    pending_.reset();
    engine_.ActivateScene(staging);
    op->progress_ = 1.0f;
    op->done_ = true;
}

bool SceneManager::Load(std::string_view name) { return Engine::Current().sceneManager().LoadScene(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadAsync(std::string_view name) {
    return Engine::Current().sceneManager().LoadSceneAsync(name);
}
Scene& SceneManager::ActiveScene() { return Engine::Current().activeScene(); }

}  // namespace nl
