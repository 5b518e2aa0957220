/*
 * Checks the pixel buffer against the picture's size, then encodes it to a temporary file that
 * takes the target's name only once complete.
 */
#include "platform/app/png_file.h"

#include <stb/stb_image_write.h>

#include <system_error>

namespace nl {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    // The factors are widened before multiplying, so a large picture cannot overflow int. A 2x2
    // picture needs exactly 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = file.string() + ": the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                " with " + std::to_string(rgba.size()) + " bytes of pixels, which do not match";
        return false;
    }
    // Into a neighbour first, then renamed: a reader never sees half a picture, and a failed write
    // leaves whatever was there before.
    std::filesystem::path partial = file;
    // Appended to the whole name, shot.png becoming shot.png.partial, so both names share a folder
    // and the rename stays within it.
    partial += ".partial";
    // The last argument is the row stride in bytes: rows follow each other without padding.
    if (!stbi_write_png(partial.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        // A failed removal is ignored, since the write error is the one worth reporting.
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        error = file.string() + ": cannot write the picture (is the folder writable?)";
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        error = file.string() + ": cannot write the picture: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace nl
