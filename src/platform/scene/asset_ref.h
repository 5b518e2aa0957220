// References from fields to assets of the resources folder: object templates, text assets, and the
// asset types of the other services (physics materials, textures, sounds, meshes).
//
// An asset type T is loadable when it has a name and a loader:
//   template <> struct AssetLoader<T> {
//       static constexpr std::string_view kExtension = ".json";
//       static std::unique_ptr<T> Load(const std::filesystem::path& file, std::string& error);
//   };
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/object.h"

namespace nl {

class GameObject;

template <class T>
struct AssetLoader;

class TextAsset final : public Object {
public:
    std::string name;
    std::string text;
};

template <>
struct AssetLoader<TextAsset> {
    static constexpr std::string_view kExtension = ".txt";
    static std::unique_ptr<TextAsset> Load(const std::filesystem::path& file, std::string& error);
};

// An asset by resource path ("PlayerVehicles/CAR_1"). It is loaded when the scene or template that
// names it loads, so a missing asset is reported with the file that refers to it.
template <class T>
struct AssetRef {
    std::string path;
    Ref<T> asset;
    T* get() const { return asset.get(); }
    T* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset.get() != nullptr; }
    void Set(T* a, std::string p = {}) {
        asset = a;
        path = std::move(p);
    }
};

using TemplateRef = AssetRef<GameObject>;
using TextAssetRef = AssetRef<TextAsset>;

}  // namespace nl
