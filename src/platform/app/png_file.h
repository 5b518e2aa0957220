// Pictures written as PNG files (screenshots).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nl {

// `rgba` holds width × height × 4 bytes, rows from the top. False, and the reason naming the file in
// `error`, when it cannot be written; a failed write leaves no partial file behind.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace nl
