/*
 * Makes sprites that describe an area of a texture, either directly from a Texture2D or from a
 * picture file of the resources folder. AssetLoader<Sprite>::Load turns the file's path into a
 * resource path, fetches the shared texture, lets Create lay a sprite over all of it and then
 * passes an optional settings file to ApplySettings. Failures come back as nullptr or false with
 * the reason in error, and each step runs only when the one before it succeeded.
 */
#include "platform/ui/sprite.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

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
    // The sizes are tested as !(width > 0) so that NaN is refused together with zero and negative
    // values. Touching the far edge is allowed: in a texture 64 wide, x 32 with width 32 ends at
    // 64 and passes.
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
    // Checked here as well as in the other overload, because the texture's size is read to form
    // the area before that overload runs.
    if (!texture) {
        error = "a sprite needs a texture";
        return nullptr;
    }
    return Create(texture, Rect(0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)),
                  Vector2(0.5f, 0.5f), 100, error);
}

// New values are gathered in locals that start from the sprite's present ones, checked, and
// assigned together at the end. A refused file therefore leaves the sprite unchanged, and a key
// that is absent keeps its value.
bool Sprite::ApplySettings(std::string_view json, std::string& error) {
    // With exceptions turned off the parser reports malformed text as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Unknown keys are refused, so a misspelt "pivots" is reported instead of being silently
    // ignored.
    for (const auto& [key, value] : doc.items()) {
        if (key != "border" && key != "pivot" && key != "pixelsPerUnit") {
            error = "unknown field \"" + key + "\"";
            return false;
        }
    }
    // Reads one fixed-length array into out. An absent key succeeds and leaves out as it was; a
    // failure may leave out partly written, which does no harm because it points at locals.
    auto numbers = [&](const char* key, size_t count, float* out) {
        if (!doc.contains(key)) return true;
        const auto& v = doc[key];
        if (!v.is_array() || v.size() != count) {
            error = std::string("\"") + key + "\" must be an array of " + std::to_string(count) + " numbers";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
                error = std::string("\"") + key + "\"[" + std::to_string(i) + "] is not a finite number";
                return false;
            }
            out[i] = v[i].get<float>();
        }
        return true;
    };
    float b[4] = {border.x, border.y, border.z, border.w}, p[2] = {pivot.x, pivot.y}, ppu = pixelsPerUnit;
    if (!numbers("border", 4, b) || !numbers("pivot", 2, p)) return false;
    if (doc.contains("pixelsPerUnit")) {
        const auto& v = doc["pixelsPerUnit"];
        if (!v.is_number() || !(v.get<double>() > 0) || !std::isfinite(v.get<double>())) {
            error = "\"pixelsPerUnit\" must be a positive number";
            return false;
        }
        ppu = v.get<float>();
    }
    // Opposite borders are summed against the side they share: on a sprite 64 wide, left 40 and
    // right 30 make 70 and fail, while 32 and 32 just fit.
    if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > rect.width || b[1] + b[3] > rect.height) {
        error = "border does not fit inside the " + std::to_string(static_cast<int>(rect.width)) + "x" +
                std::to_string(static_cast<int>(rect.height)) + " sprite";
        return false;
    }
    border = Vector4(b[0], b[1], b[2], b[3]);
    pivot = Vector2(p[0], p[1]);
    pixelsPerUnit = ppu;
    return true;
}

std::unique_ptr<Sprite> AssetLoader<Sprite>::Load(const std::filesystem::path& file, std::string& error) {
    // The texture goes through the resources cache under the same path, so a sprite and a material that
    // name one picture share one texture.
    Resources& resources = Engine::Current().resources();
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(resources.folder(), ec);
    // The relative path is worked out from the spelling alone, so root and file must be written in
    // the same form. If the folder cannot be resolved, its unresolved spelling is used.
    std::filesystem::path relative = file.lexically_relative(ec ? resources.folder() : root);
    std::string path = relative.generic_string();
    // Resource paths carry no extension: "Tracks/Preview1.png" is cut from 19 characters to the 15
    // of "Tracks/Preview1".
    if (path.size() > kExtension.size()) path.resize(path.size() - kExtension.size());
    Texture2D* texture = resources.Load<Texture2D>(path, &error);
    if (!texture) return nullptr;
    auto sprite = Sprite::Create(texture, error);
    if (!sprite) return nullptr;
    sprite->texture.path = path;
    std::filesystem::path settings = file;
    settings.replace_extension(".sprite.json");
    // The settings are optional, so a missing file leaves the defaults from Create in place.
    if (std::filesystem::exists(settings, ec)) {
        std::ifstream in(settings, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that exists but could not be opened leaves the stream failed without being at its
        // end; that is an error, not a case for the defaults.
        if (!in.good() && !in.eof()) {
            error = settings.string() + ": cannot read the file";
            return nullptr;
        }
        if (!sprite->ApplySettings(text, error)) {
            error = settings.string() + ": " + error;
            return nullptr;
        }
    }
    return sprite;
}

}  // namespace nl
