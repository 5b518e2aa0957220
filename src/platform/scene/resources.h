// The resources folder (assets/resources/): object templates (.json) and text assets (.txt) loaded by path,
// such as "PlayerVehicles/CAR_1" or "RacerNames". Paths never leave the folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/scene/asset_ref.h"

namespace nl {

class Engine;
class GameObject;

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, one per maximal invalid
// subpart, so a file saved in another encoding still reads as names rather than as bytes that break
// whatever prints them. `firstBadLine` gets the 1-based line of the first replacement, 0 when the text
// was valid; `badLines` how many lines needed one.
std::string ValidUtf8(std::string_view text, size_t* firstBadLine = nullptr, size_t* badLines = nullptr);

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
    TextAsset* LoadText(std::string_view path, std::string* error = nullptr) { return Load<TextAsset>(path, error); }

    // Any asset type with an AssetLoader; GameObject means a template.
    template <class T>
    T* Load(std::string_view path, std::string* error = nullptr) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return LoadTemplate(path, error);
        } else {
            std::string key = std::string(typeid(T).name()) + "|" + std::string(path);
            if (auto it = assets_.find(key); it != assets_.end()) return static_cast<T*>(it->second.get());
            std::string why;
            std::unique_ptr<T> asset;
            auto file = Resolve(path, AssetLoader<T>::kExtension, &why);
            if constexpr (requires { AssetLoader<T>::kFallbackExtension; }) {
                // A second file type for the same asset (sounds: .wav, else .ogg).
                if (!file) {
                    std::string second;
                    file = Resolve(path, AssetLoader<T>::kFallbackExtension, &second);
                    if (file) why.clear();
                    else if (second == why)
                        why += " (as " + std::string(AssetLoader<T>::kExtension) + " or " +
                               std::string(AssetLoader<T>::kFallbackExtension) + ")";
                    else why = second;
                }
            }
            if (file) {
                asset = AssetLoader<T>::Load(*file, why);
                if (!asset && why.empty()) why = "cannot be read";
                if (!asset) why = "resource \"" + std::string(path) + "\": " + why;
            }
            if (!asset) {
                Report(why, error);
                return nullptr;
            }
            if (asset->name.empty()) asset->name = LastSegment(path);
            T* raw = asset.get();
            assets_.emplace(std::move(key), std::move(asset));
            return raw;
        }
    }

    // The same through the current engine.
    static GameObject* Template(std::string_view path);
    static TextAsset* Text(std::string_view path);

private:
    static void Report(const std::string& why, std::string* error);
    static std::string LastSegment(std::string_view path);

    Engine& engine_;
    std::filesystem::path folder_;
    std::map<std::string, GameObject*, std::less<>> templates_;
    std::map<std::string, std::unique_ptr<Object>, std::less<>> assets_;
};

}  // namespace nl
