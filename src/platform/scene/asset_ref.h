// References from fields to assets of the resources folder: object templates and text assets.
#pragma once

#include <string>

#include "platform/scene/object.h"

namespace nl {

class GameObject;

class TextAsset final : public Object {
public:
    std::string name;
    std::string text;
};

// A template by resource path ("PlayerVehicles/CAR_1"); loaded when the scene or template that names it
// loads, so a missing template is reported with the file that refers to it.
struct TemplateRef {
    std::string path;
    Ref<GameObject> asset;
    GameObject* get() const { return asset.get(); }
    explicit operator bool() const { return asset.get() != nullptr; }
};

struct TextAssetRef {
    std::string path;
    Ref<TextAsset> asset;
    TextAsset* get() const { return asset.get(); }
    explicit operator bool() const { return asset.get() != nullptr; }
};

}  // namespace nl
