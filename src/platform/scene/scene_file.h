// The JSON format of scenes and templates.
//
//   scene:    {"objects": [ <object>, ... ]}
//   template: {"object": <object>}
//   object:   {"id": "start", "name": "Start", "tag": "Player", "layer": "Ground" or 8, "active": true,
//              "position": [x, y, z], "rotation": [ex, ey, ez] or [x, y, z, w], "scale": [x, y, z],
//              "components": [{"type": "WaypointCircuit", "enabled": true, "fields": {...}}],
//              "children": [ <object>, ... ]}
//   or an instance of a template: {"template": "PlayerVehicles/CAR_1", "id": ..., "name": ..., "active": ...,
//              "position": ..., "rotation": ..., "scale": ...,
//              "overrides": [{"object": "<child path>", "type": "RaceManager", "fields": {...}}]}
//   (an override sets fields of a component inside the instance; its references name this file's ids)
// References between objects of one file are {"ref": "<id>"}. Every mistake is an error naming the file
// and the JSON path; nothing is silently defaulted.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nl {

class Engine;
class GameObject;
class Scene;
class Component;

using Json = nlohmann::json;

// Reads and parses a JSON file; false with a message naming the file (and line for syntax errors).
bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error);

// Builds objects from a parsed document. The objects stay dormant (no lifecycle calls) until the scene is
// activated or the caller wakes them. On failure everything built so far is destroyed.
class SceneFileReader {
public:
    SceneFileReader(Engine& engine, std::string fileLabel);
    ~SceneFileReader();

    // Scenes build in steps so a loading screen can move: Begin, Step until done, then Finish.
    bool BeginScene(const Json& doc, Scene* scene);
    bool Step(size_t maxObjects);  // false on error; done() tells when every object exists
    bool done() const;
    bool Finish();                 // fields and references; false on error
    float progress() const;        // 0..1 over object creation
    bool ReadScene(const Json& doc, Scene* scene) { return BeginScene(doc, scene) && Step(SIZE_MAX) && Finish(); }

    // A template: one root object, no scene. `onRoot` sees the root as soon as it exists, so templates
    // that refer to each other (or to themselves) resolve.
    GameObject* ReadTemplate(const Json& doc, const std::function<void(GameObject*)>& onRoot);

    const std::string& error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

// The object, its components' fields and its children as JSON, for debugging and saving.
Json WriteObjectJson(const GameObject* object);
std::string DumpObject(const GameObject* object);

}  // namespace nl
