// Tags and the 32 named layers of the project, read from assets/project_settings.json.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

struct ProjectSettings {
    std::vector<std::string> tags;
    std::array<std::string, 32> layers;

    static ProjectSettings Defaults();
    // Falls back to the defaults with a logged error when the file is missing or malformed.
    static ProjectSettings Load(const std::filesystem::path& file);

    int NameToLayer(std::string_view name) const;  // -1 when unknown
    bool HasTag(std::string_view tag) const;
};

}  // namespace nl
