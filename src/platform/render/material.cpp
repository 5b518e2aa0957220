/*
 * Turns a JSON material document into a Material and gives keyed access to its numbers and texture
 * slots. The loader reads a whole file into a string and hands it to FromJson, which fills a fresh
 * Material key by key; a colour goes through ParseColor and, if it is a string, on to
 * ParseHexColor. The first bad value drops the half-filled object and returns null with a message,
 * so a caller gets a complete material or none. A main texture is loaded in the middle of parsing,
 * so one material load can start a texture load.
 */
#include "platform/render/material.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"

namespace nl {

namespace {

// Reads two hex digits per channel after the '#', in either case. "#FF8000" gives 255, 128 and 0,
// so red 1, green about 0.502 and blue 0. `out` is written only after every digit has passed, so a
// bad string leaves the caller's colour as it was.
bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1 because the seven-character form never reaches the fourth channel.
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int v = 0;
        for (size_t d = i; d < i + 2; ++d) {
            char c = s[d];
            int n = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (n < 0) return false;
            v = v * 16 + n;
        }
        ch[k] = v / 255.0f;
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

// Array channels are taken as they stand, without scaling or clamping, so 1 is full strength and
// larger or negative values pass. Three entries leave alpha at 1. As with the hex form, `out`
// changes only on success.
bool ParseColor(const nlohmann::json& j, Color& out, std::string& error) {
    if (j.is_string()) {
        if (ParseHexColor(j.get<std::string>(), out)) return true;
        error = "\"color\": \"" + j.get<std::string>() + "\" is not #RRGGBB or #RRGGBBAA";
        return false;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        error = "\"color\": expected [r, g, b], [r, g, b, a] or \"#RRGGBB\"";
        return false;
    }
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number() || !std::isfinite(j[i].get<double>())) {
            error = "\"color\": channel " + std::to_string(i) + " is not a number";
            return false;
        }
        ch[i] = j[i].get<float>();
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

}  // namespace

// The maps are copied, so SetFloat or SetTexture on the clone leaves this material alone, while
// filled slots still refer to the same render textures. Cloning a clone appends the suffix again.
std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    m->name = name + " (Instance)";
    m->shader = shader;
    m->color = color;
    m->mainTexture = mainTexture;
    m->floats = floats;
    m->renderTextures = renderTextures;
    return m;
}

// Null means either an undeclared slot or an empty one; HasProperty tells the two apart.
RenderTexture* Material::GetTexture(std::string_view key) const {
    auto it = renderTextures.find(key);
    return it == renderTextures.end() ? nullptr : it->second.get();
}

// A null texture empties the slot but keeps its entry, so HasProperty still answers true. The maps
// compare with std::less<>, which lets the lookup use the view directly; a std::string is built
// only for a new key.
void Material::SetTexture(std::string_view key, RenderTexture* texture) {
    auto it = renderTextures.find(key);
    if (it == renderTextures.end()) renderTextures.emplace(std::string(key), Ref<RenderTexture>(texture));
    else it->second = texture;
}

// The fallback covers a missing key only; a stored 0 comes back as 0.
float Material::GetFloat(std::string_view key, float fallback) const {
    auto it = floats.find(key);
    return it == floats.end() ? fallback : it->second;
}

void Material::SetFloat(std::string_view key, float value) {
    auto it = floats.find(key);
    if (it == floats.end()) floats.emplace(std::string(key), value);
    else it->second = value;
}

// An empty object is valid and yields the defaults. Object keys are visited in sorted order, so
// with several mistakes the message concerns the first in that order, not the first in the text.
std::unique_ptr<Material> Material::FromJson(std::string_view text, Resources& resources, std::string& error) {
    // The false turns off exceptions: malformed text comes back as a discarded value, which must
    // be tested before anything else is asked of `doc`.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return nullptr;
    }
    if (!doc.is_object()) {
        error = "expected a JSON object";
        return nullptr;
    }
    auto m = std::make_unique<Material>();
    for (const auto& [key, value] : doc.items()) {
        if (key == "shader") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = "\"shader\": expected a shader name";
                return nullptr;
            }
            m->shader = value.get<std::string>();
        } else if (key == "color") {
            if (!ParseColor(value, m->color, error)) return nullptr;
        } else if (key == "mainTexture") {
            // Null leaves the reference empty, the same as omitting the key.
            if (value.is_null()) continue;
            if (!value.is_string()) {
                error = "\"mainTexture\": expected a texture path or null";
                return nullptr;
            }
            std::string why;
            Texture2D* t = resources.Load<Texture2D>(value.get<std::string>(), &why);
            if (!t) {
                error = "\"mainTexture\": " + why;
                return nullptr;
            }
            // The reference gets the path along with the pointer, so it still knows which resource
            // it names.
            m->mainTexture.Set(t, value.get<std::string>());
        } else if (key == "floats") {
            if (!value.is_object()) {
                error = "\"floats\": expected an object of names and numbers";
                return nullptr;
            }
            for (const auto& [name, f] : value.items()) {
                if (!f.is_number() || !std::isfinite(f.get<double>())) {
                    error = "\"floats\": \"" + name + "\" is not a number";
                    return nullptr;
                }
                m->floats[name] = f.get<float>();
            }
        } else if (key == "textures") {
            if (!value.is_object()) {
                error = "\"textures\": expected an object of slot names, each null";
                return nullptr;
            }
            for (const auto& [name, slot] : value.items()) {
                if (!slot.is_null()) {
                    error = "\"textures\": \"" + name + "\" must be null (the game fills it while it runs)";
                    return nullptr;
                }
                // The null entry is what declares the slot: HasProperty finds it at once, while
                // GetTexture returns null until SetTexture fills it.
                m->renderTextures[name] = nullptr;
            }
        } else {
            // Refusing unknown keys makes a misspelling such as "colour" an error instead of a
            // silently ignored setting.
            error = "unknown key \"" + key + "\" (known: shader, color, mainTexture, floats, textures)";
            return nullptr;
        }
    }
    return m;
}

// Needs a current Engine, whose resources serve the main texture. The message for a file that
// won't open leaves out the path.
std::unique_ptr<Material> AssetLoader<Material>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Material::FromJson(text, Engine::Current().resources(), error);
}

}  // namespace nl
