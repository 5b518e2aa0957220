#include "platform/ui/sprite.h"

#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/resources.h"

namespace nl {

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, const Rect& area, Vector2 pivot, float pixelsPerUnit,
                                       std::string& error) {
    if (!texture) {
        error = "a sprite needs a texture";
        return nullptr;
    }
    const std::string label = "sprite of texture \"" + texture->name + "\": ";
    if (!(area.width > 0) || !(area.height > 0) || area.x < 0 || area.y < 0 || area.xMax() > texture->width ||
        area.yMax() > texture->height) {
        error = label + "area is empty or outside the " + std::to_string(texture->width) + "x" +
                std::to_string(texture->height) + " texture";
        return nullptr;
    }
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) {
        error = label + "pixels per unit must be positive";
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->name = texture->name;
    s->texture.Set(texture);
    s->rect = area;
    s->pivot = pivot;
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, std::string& error) {
    if (!texture) {
        error = "a sprite needs a texture";
        return nullptr;
    }
    return Create(texture, Rect(0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)),
                  Vector2(0.5f, 0.5f), 100, error);
}

std::unique_ptr<Sprite> AssetLoader<Sprite>::Load(const std::filesystem::path& file, std::string& error) {
    // The texture goes through the resources cache under the same path, so a sprite and a material that
    // name one picture share one texture.
    Resources& resources = Engine::Current().resources();
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(resources.folder(), ec);
    std::filesystem::path relative = file.lexically_relative(ec ? resources.folder() : root);
    std::string path = relative.generic_string();
    if (path.size() > kExtension.size()) path.resize(path.size() - kExtension.size());
    Texture2D* texture = resources.Load<Texture2D>(path, &error);
    if (!texture) return nullptr;
    auto sprite = Sprite::Create(texture, error);
    if (sprite) sprite->texture.path = path;
    return sprite;
}

}  // namespace nl
