// Text assets: the UTF-8 cleaner on any bytes, and the resources folder's loader on the same bytes as a
// "RacerNames" file. Promises checked against a strict decoder of our own: the cleaned text is UTF-8 that
// JSON output takes without throwing, cleaning it again changes nothing, valid text comes back as it was,
// the reported first bad line is where the first bad byte is, and the loader hands out exactly that text.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_support.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"

namespace nl::fuzz {
namespace text_detail {

// The length of the well-formed UTF-8 sequence at `i` (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0.
inline size_t SequenceAt(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    size_t length;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0)
        length = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, cp = c & 0x07;
    else
        return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// The 1-based line of the first byte that does not start a well-formed sequence, or nothing.
inline std::optional<size_t> FirstBadLine(std::string_view s) {
    size_t line = 1;
    for (size_t i = 0; i < s.size();) {
        const size_t n = SequenceAt(s, i);
        if (!n) return line;
        if (s[i] == '\n') ++line;
        i += n;
    }
    return std::nullopt;
}

// A resources folder of its own, holding the one text asset under test; removed when the process ends.
inline const std::filesystem::path& Folder() {
    struct Owned {
        std::filesystem::path path;
        ~Owned() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Owned folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "nitrolap-fuzz-text-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Broken("a temporary folder can be made");
        return Owned{pattern};
    }();
    return folder.path;
}

}  // namespace text_detail

// One input; a broken promise goes to Broken().
inline void FuzzText(Engine& engine, const uint8_t* data, size_t size) {
    using namespace text_detail;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    size_t firstBad = 99, badLines = 99;
    const std::string clean = ValidUtf8(input, &firstBad, &badLines);
    const std::optional<size_t> expected = FirstBadLine(input);
    Expect(!FirstBadLine(clean), "the cleaned text is UTF-8");
    Expect(ValidUtf8(clean) == clean, "cleaning cleaned text changes nothing");
    if (!expected) {
        Expect(clean == input && firstBad == 0 && badLines == 0, "valid text comes back as it was");
    } else {
        Expect(firstBad == *expected, "the first bad line is where the first bad byte is",
               std::to_string(firstBad) + " against " + std::to_string(*expected));
        const size_t newlines = static_cast<size_t>(std::count(input.begin(), input.end(), '\n'));
        Expect(badLines >= 1 && badLines + firstBad <= newlines + 2,
               "the count of bad lines is within the lines from the first bad one on");
    }
    try {
        (void)nlohmann::json(clean).dump();
    } catch (const nlohmann::json::exception& e) {
        Broken("the cleaned text can be written as JSON", e.what());
    }

    {
        std::ofstream out(Folder() / "RacerNames.txt", std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) Broken("the text asset can be written");
    }
    Resources resources(engine, Folder());  // a fresh one: assets are loaded once and kept
    std::string error;
    TextAsset* asset = resources.LoadText("RacerNames", &error);
    if (!asset) Broken("a readable text asset loads", error);
    Expect(asset->text == clean, "the loader hands out the cleaned text");
}

}  // namespace nl::fuzz
