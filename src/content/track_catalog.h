// The tracks that ship with the game, and loading any track file as the race scene.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "content/track_builder.h"

namespace nl {

class Engine;

struct ShippedTrack {
    std::string name;  // the track's name, as in its file (and the name of its race scene)
    std::string file;  // relative to the assets folder
};

// In the order the menu offers them.
const std::vector<ShippedTrack>& ShippedTracks();

// What the command line's --track names: the track file at that path when there is one, or else a
// shipped track by name or file name (any letter case, with or without ".json"). False with a message
// listing the shipped tracks when it is neither.
bool ResolveTrack(std::string_view nameOrPath, const std::filesystem::path& assetsFolder,
                  std::filesystem::path& file, std::string& error);

// The child path, inside the race session template, of the object that carries a CinematicCamera, or
// empty when the template has none (or cannot be loaded). The builder points that camera at the track's
// viewpoints.
std::string FindCinematicCamera(Engine& engine);

// Makes the scene named `sceneName` load by building `file` again (the scene manager asks for it by
// name: a restart, the menu's background load).
void RegisterTrackScene(Engine& engine, const std::filesystem::path& file, const std::string& sceneName,
                        TrackBuildOptions options = {});
// Every shipped track's scene, by the track's name.
void RegisterShippedTrackScenes(Engine& engine, const TrackBuildOptions& options = {});

// Reads a track file, builds its scene and loads it as the engine's active scene, named after the track;
// the scene stays registered under that name, so loading it again by name (a restart) rebuilds it.
// False with the reason in `error` (a broken file, a missing asset named by the scene).
bool LoadTrackScene(Engine& engine, const std::filesystem::path& file, std::string* error = nullptr,
                    TrackBuildOptions options = {}, TrackBuildInfo* info = nullptr);

}  // namespace nl
