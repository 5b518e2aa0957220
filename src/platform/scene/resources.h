// The resources folder (assets/resources/): object templates (.json) and text assets (.txt) loaded by path,
// such as "PlayerVehicles/CAR_1" or "RacerNames". Paths never leave the folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/asset_ref.h"

namespace nl {

class Engine;
class GameObject;

class Resources {
public:
    Resources(Engine& engine, std::filesystem::path folder);
    ~Resources();

    const std::filesystem::path& folder() const { return folder_; }

    // The file for a resource path with the given extension, or nothing (with the reason) when the path
    // is malformed, leaves the folder (.., absolute, a link pointing out) or names no file.
    std::optional<std::filesystem::path> Resolve(std::string_view path, std::string_view extension,
                                                 std::string* error = nullptr) const;

    // Loaded once and kept; the template is an original that Instantiate copies. Errors are logged
    // unless the caller takes the message.
    GameObject* LoadTemplate(std::string_view path, std::string* error = nullptr);
    TextAsset* LoadText(std::string_view path, std::string* error = nullptr);

    // The same through the current engine.
    static GameObject* Template(std::string_view path);
    static TextAsset* Text(std::string_view path);

private:
    Engine& engine_;
    std::filesystem::path folder_;
    std::map<std::string, GameObject*, std::less<>> templates_;
    std::map<std::string, std::unique_ptr<TextAsset>, std::less<>> texts_;
};

}  // namespace nl
