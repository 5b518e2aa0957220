/*
 * Makes textures from a fill colour or from PNG bytes and gives pixel access to them. Loading a
 * file reads it whole, then goes through the in-memory decoder, which checks signature, length and
 * dimensions before any pixels are decoded. Failures come back as nullptr, with the reason in the
 * log or in the caller's error string.
 */
#include "platform/render/texture2d.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <stb/stb_image.h>

#include "platform/core/log.h"

namespace nl {

namespace {
// At this limit an image takes 16384 * 16384 * 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 16384;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}  // namespace

std::unique_ptr<Texture2D> Texture2D::Create(std::string name, int width, int height, Color32 fill) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        Log::Error("Texture2D::Create(\"" + name + "\"): size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is outside 1.." + std::to_string(kMaxSide));
        return nullptr;
    }
    auto t = std::make_unique<Texture2D>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < t->rgba.size(); i += 4) {
        t->rgba[i] = fill.r;
        t->rgba[i + 1] = fill.g;
        t->rgba[i + 2] = fill.b;
        t->rgba[i + 3] = fill.a;
    }
    return t;
}

std::unique_ptr<Texture2D> Texture2D::FromPng(const uint8_t* bytes, size_t size, std::string& error) {
    // The length is tested first, so memcmp never reads past a buffer shorter than the signature.
    if (size < sizeof kPngSignature || std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0) {
        error = "not a PNG file (bad signature)";
        return nullptr;
    }
    // stb takes the length as an int, so a larger size would not survive the casts below.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "file too large";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so an oversized image is refused before memory for its pixels is
    // allocated.
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        error = std::string("cannot decode the PNG: ") + (why ? why : "unknown reason");
        return nullptr;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        error = "image size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1.." + std::to_string(kMaxSide);
        return nullptr;
    }
    // The final 4 makes stb deliver RGBA whatever the file stores; channels still reports the
    // file's own count, so the copy below must use 4.
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        error = std::string("cannot decode the PNG: ") + (why ? why : "unknown reason");
        return nullptr;
    }
    auto t = std::make_unique<Texture2D>();
    t->width = w;
    t->height = h;
    t->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return t;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    // Size and pixels are public fields that can disagree, so the buffer is checked before it is
    // indexed.
    if (width < 1 || height < 1 || rgba.size() < static_cast<size_t>(width) * height * 4) return Color32(0, 0, 0, 0);
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    // With width 4, pixel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Color32(p[0], p[1], p[2], p[3]);
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    // Reached only after a real write, so ignored coordinates cause no new upload.
    ++revision;
}

std::unique_ptr<Texture2D> AssetLoader<Texture2D>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = Texture2D::FromPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
    if (!t) error = "broken PNG file: " + error;
    return t;
}

}  // namespace nl
