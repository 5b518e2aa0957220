/*
 * Builds the project's tags, layer names and collision masks from built-in values, then lets a
 * JSON file replace them section by section. Load starts from Defaults, so a section the file
 * leaves out keeps its built-in content. Any malformed section discards everything read so far and
 * returns fresh defaults. Layer names must be in place before collision pairs are read, because
 * the pairs are resolved through NameToLayer.
 */
#include "platform/scene/project_settings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace nl {

ProjectSettings ProjectSettings::Defaults() {
    ProjectSettings s;
    s.collisionMasks.fill(0xFFFFFFFFu);
    s.tags = {"Untagged", "Player", "FinishLine", "Finish", "CheckPoint", "SpeedTrap", "NitroTrigger", "CarBody", "Plaka", "MainCamera", "Respawn", "EditorOnly"};
    s.layers[0] = "Default";
    s.layers[1] = "TransparentFX";
    s.layers[2] = "IgnoreRaycast";
    s.layers[4] = "Water";
    s.layers[5] = "UI";
    s.layers[8] = "Ground";
    s.layers[9] = "IgnoreCollision";
    s.layers[10] = "Vehicle";
    // Racers drive on "Vehicle"; scenery on "IgnoreCollision" is there to be seen and passed through.
    s.IgnoreLayerCollision(9, 10);
    return s;
}

ProjectSettings ProjectSettings::Load(const std::filesystem::path& file) {
    ProjectSettings s = Defaults();
    std::ifstream in(file);
    if (!in) {
        Log::Error("project settings: cannot read \"" + file.string() + "\"; using the built-in tags and layers");
        return s;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the check
    // below turns into a logged fallback.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    auto fail = [&](const std::string& why) {
        Log::Error("project settings: \"" + file.string() + "\": " + why + "; using the built-in tags and layers");
        return Defaults();
    };
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    if (j.contains("tags")) {
        if (!j["tags"].is_array()) return fail("/tags must be a list of names");
        s.tags.clear();
        for (const auto& t : j["tags"]) {
            if (!t.is_string()) return fail("/tags must be a list of names");
            s.tags.push_back(t.get<std::string>());
        }
    }
    if (j.contains("layers")) {
        const auto& l = j["layers"];
        if (!l.is_object()) return fail("/layers must map layer numbers to names");
        // The file's list replaces the built-in names as a whole; a number it does not mention
        // ends up with an empty name.
        s.layers = {};
        for (auto it = l.begin(); it != l.end(); ++it) {
            int index = -1;
            // stoi throws on a key that does not start with a number or does not fit an int; index
            // then stays -1 and the range check rejects it.
            try {
                index = std::stoi(it.key());
            } catch (...) {
            }
            if (index < 0 || index > 31 || !it.value().is_string())
                return fail("/layers/" + it.key() + " must be a layer number 0..31 with a name");
            s.layers[static_cast<size_t>(index)] = it.value().get<std::string>();
        }
    }
    if (j.contains("ignoreCollisions")) {
        const auto& list = j["ignoreCollisions"];
        const char* shape = "/ignoreCollisions must be a list of [layer name, layer name] pairs";
        if (!list.is_array()) return fail(shape);
        // Clears the built-in 9/10 exception too, so the file's pairs are the complete list and an
        // empty list makes every pair collide.
        s.collisionMasks.fill(0xFFFFFFFFu);
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& pair = list[i];
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail(shape);
            int a = s.NameToLayer(pair[0].get<std::string>());
            int b = s.NameToLayer(pair[1].get<std::string>());
            if (a < 0 || b < 0)
                return fail("/ignoreCollisions/" + std::to_string(i) + " names a layer the project does not have (\"" +
                            pair[a < 0 ? 0 : 1].get<std::string>() + "\")");
            s.IgnoreLayerCollision(a, b);
        }
    }
    return s;
}

bool ProjectSettings::LayersCollide(int a, int b) const {
    // The range check also keeps the shift below 32, beyond which it would be undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (collisionMasks[static_cast<size_t>(a)] >> b) & 1u;
}

void ProjectSettings::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Both rows are updated to keep the matrix symmetric. Ignoring 9 and 10 clears bit 10 in row 9
    // (0xFFFFFBFF) and bit 9 in row 10 (0xFFFFFDFF).
    auto set = [&](int row, int bit) {
        uint32_t m = 1u << bit;
        auto& r = collisionMasks[static_cast<size_t>(row)];
        r = ignore ? (r & ~m) : (r | m);
    };
    set(a, b);
    set(b, a);
}

int ProjectSettings::NameToLayer(std::string_view name) const {
    // Unnamed layers are skipped, so an empty name gives -1 instead of the first unused slot. If
    // two layers share a name, the lower number wins.
    for (size_t i = 0; i < layers.size(); ++i)
        if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
    return -1;
}

bool ProjectSettings::HasTag(std::string_view tag) const {
    for (const auto& t : tags)
        if (t == tag) return true;
    return false;
}

}  // namespace nl
