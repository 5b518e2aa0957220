/*
 * Turns a track name or path into a loaded race scene. A name is first resolved to a file; loading
 * then parses that file into a definition, builds a scene document from it and hands the document
 * to the scene manager. Alongside, a builder is registered under the scene's name that repeats the
 * parse and build on demand, so the track file, not a cached document, stays the source of each
 * later load by name. Failures come back as false with a message.
 */
#include "content/track_catalog.h"

#include <cctype>
#include <functional>
#include <system_error>

#include "platform/scene/engine.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"

namespace nl {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<ShippedTrack>& ShippedTracks() {
    static const std::vector<ShippedTrack> tracks = {
        {"Seaside Oval", "tracks/seaside_oval.json"},
        {"Canyon Circuit", "tracks/canyon_circuit.json"},
        {"Twin Loop", "tracks/twin_loop.json"},
        {"Timberline", "tracks/timberline.json"},
    };
    return tracks;
}

bool ResolveTrack(std::string_view nameOrPath, const std::filesystem::path& assetsFolder,
                  std::filesystem::path& file, std::string& error) {
    // A file the player points at wins over a shipped name: an edited copy of a shipped track keeps its
    // file name, and racing the original instead would silently ignore the edits.
    std::error_code ec;
    const std::filesystem::path path{std::string(nameOrPath)};
    // The error_code overload reports an unreadable path as false instead of throwing, so the
    // search falls through to the shipped names.
    if (!nameOrPath.empty() && std::filesystem::is_regular_file(path, ec)) {
        file = path;
        return true;
    }
    const std::string wanted = Lower(nameOrPath);
    for (const ShippedTrack& t : ShippedTracks()) {
        const std::filesystem::path shipped(t.file);
        // "TWIN LOOP", "twin_loop" and "Twin_Loop.json" all match the third entry: by name, stem
        // and file name in turn. The file's existence is not checked here; a missing one shows up
        // when it is read.
        if (wanted == Lower(t.name) || wanted == Lower(shipped.stem().string()) ||
            wanted == Lower(shipped.filename().string())) {
            file = assetsFolder / shipped;
            return true;
        }
    }
    std::string names;
    for (const ShippedTrack& t : ShippedTracks()) names += (names.empty() ? "\"" : ", \"") + t.name + "\"";
    error =
        "no track named \"" + std::string(nameOrPath) + "\" and no such file (the tracks are " + names + ")";
    return false;
}

std::string FindCinematicCamera(Engine& engine) {
    GameObject* session = engine.resources().LoadTemplate("Race/RaceSession");
    if (!session) return {};
    // Depth-first, parents before children, returning the first match as a path like "A/B". It is
    // a std::function so that it can call itself. The template's root is neither tested nor named
    // in the path.
    std::function<std::string(Transform*, const std::string&)> search = [&](Transform* t,
                                                                            const std::string& path) {
        for (Transform* child : t->children()) {
            const std::string here =
                path.empty() ? child->gameObject()->name : path + "/" + child->gameObject()->name;
            for (const auto& c : child->gameObject()->components())
                if (c->GetType().name == "CinematicCamera") return here;
            std::string below = search(child, here);
            if (!below.empty()) return below;
        }
        return std::string();
    };
    return search(session->transform(), "");
}

void RegisterTrackScene(Engine& engine, const std::filesystem::path& file, const std::string& sceneName,
                        TrackBuildOptions options) {
    if (options.cinematicCamera.empty()) options.cinematicCamera = FindCinematicCamera(engine);
    // The builder runs after this call has returned, so it captures copies of the path and
    // options.
    engine.sceneManager().RegisterSceneBuilder(sceneName, [file, options](Json& doc, std::string& error) {
        TrackDefinition def;
        return ReadTrackFile(file, def, error) && BuildTrackScene(def, doc, &error, options, nullptr);
    });
}

void RegisterShippedTrackScenes(Engine& engine, const TrackBuildOptions& options) {
    for (const ShippedTrack& t : ShippedTracks())
        RegisterTrackScene(engine, engine.assetsFolder() / t.file, t.name, options);
}

bool LoadTrackScene(Engine& engine, const std::filesystem::path& file, std::string* error,
                    TrackBuildOptions options, TrackBuildInfo* info) {
    std::string why;
    TrackDefinition def;
    if (!ReadTrackFile(file, def, why)) {
        if (error) *error = why;
        return false;
    }
    // Filled in before both the build and the registration, so a restart uses the same camera path
    // as this first load.
    if (options.cinematicCamera.empty()) options.cinematicCamera = FindCinematicCamera(engine);
    Json doc;
    if (!BuildTrackScene(def, doc, &why, options, info)) {
        if (error) *error = why;
        return false;
    }
    // Restarting the race loads the scene again by its name: it is built again from the same file.
    RegisterTrackScene(engine, file, def.name, options);
    // A failure here leaves the builder registered.
    if (!engine.sceneManager().LoadSceneFromJson(doc, def.name, &why)) {
        if (error) *error = file.string() + ": the track's scene does not load: " + why;
        return false;
    }
    return true;
}

}  // namespace nl
