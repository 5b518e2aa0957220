/*
 * Turns resource paths into files under one folder and keeps what was loaded from them in memory.
 * A path first goes through Resolve, which checks its text and then its real place on disk. A
 * template's file then goes through ReadJsonFile and SceneFileReader, while a text file is read
 * whole and passed through ValidUtf8. Failures are not cached, so a later call tries the disk
 * again. Template objects live in the engine and are only pointed to here, so the engine must
 * outlive this object.
 */
#include "platform/scene/resources.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_file.h"

namespace nl {

Resources::Resources(Engine& engine, std::filesystem::path folder) : engine_(engine), folder_(std::move(folder)) {}

// Templates are raw pointers whose objects the engine destroys, unlike the assets in assets_,
// which are owned there and released with the map.
Resources::~Resources() {
    for (auto& [path, t] : templates_)
        if (t && !t->destroyed()) engine_.DestroyImmediate(t);
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path, std::string_view extension,
                                                        std::string* error) const {
    auto refuse = [&](const std::string& why) -> std::optional<std::filesystem::path> {
        if (error) *error = "resource \"" + std::string(path) + "\": " + why;
        return std::nullopt;
    };
    if (path.empty()) return refuse("empty path");
    // Joining an absolute path to folder_ would replace the folder altogether; a backslash or a
    // drive colon can do the same on Windows, and a NUL would cut the name short in system calls.
    if (path.front() == '/' || path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return refuse("refused: resource paths are relative, with '/' between folders");
    // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // equal to the size, and finds an empty part. "a//b" fails the same way.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return refuse("refused: the path must stay inside the resources folder");
        start = end + 1;
    }
    std::error_code ec;
    // The extension is appended as text, so a dot in the name survives: "CAR.1" becomes
    // "CAR.1.json".
    std::filesystem::path file = folder_ / (std::string(path) + std::string(extension));
    if (!std::filesystem::exists(file, ec)) return refuse("no such resource in \"" + folder_.string() + "\"");
    // Links are fine as long as what they point at is inside the folder too.
    auto real = std::filesystem::canonical(file, ec);
    if (ec) return refuse("cannot be resolved (" + ec.message() + ")");
    auto root = std::filesystem::canonical(folder_, ec);
    if (ec) return refuse("the resources folder \"" + folder_.string() + "\" cannot be resolved (" + ec.message() + ")");
    // Compares whole path components, as a text prefix would let "/data/res2/x" pass for something
    // inside "/data/res".
    auto r = real.begin();
    for (auto it = root.begin(); it != root.end(); ++it, ++r)
        if (r == real.end() || *r != *it) return refuse("refused: it leads outside the resources folder");
    // A folder whose name ends in the extension gets this far, because exists() accepts it.
    if (!std::filesystem::is_regular_file(real, ec)) return refuse("is not a file");
    return real;
}

GameObject* Resources::LoadTemplate(std::string_view path, std::string* error) {
    if (auto it = templates_.find(path); it != templates_.end()) {
        if (it->second) return it->second;
    }
    std::string why;
    auto file = Resolve(path, ".json", &why);
    GameObject* result = nullptr;
    if (file) {
        Json doc;
        if (ReadJsonFile(*file, doc, why)) {
            SceneFileReader reader(engine_, file->string());
            std::string key(path);
            // The callback caches the root before its fields are read, so a field that leads back
            // to this path finds the entry instead of loading the file again.
            result = reader.ReadTemplate(doc, [&](GameObject* root) { templates_[key] = root; });
            if (!result) {
                // ReadTemplate has destroyed what it built, so an entry left here would dangle.
                templates_.erase(key);
                why = reader.error();
            }
        }
    }
    if (!result) {
        if (error) *error = why;
        else Log::Error(why);
    }
    return result;
}

void Resources::Report(const std::string& why, std::string* error) {
    if (error) *error = why;
    else Log::Error(why);
}

// "PlayerVehicles/CAR_1" gives "CAR_1"; a path without a slash comes back whole. Load uses it to
// name assets that have no name of their own.
std::string Resources::LastSegment(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Copies well-formed sequences and replaces the rest. The bytes E9 74 show how: E9 asks for three
// bytes, 74 is no continuation byte, so one U+FFFD is written and 74 is then read afresh as "t".
// The result can be longer than the input, since one bad byte becomes three.
std::string ValidUtf8(std::string_view text, size_t* firstBadLine, size_t* badLines) {
    std::string out;
    out.reserve(text.size());
    size_t line = 1, first = 0, lines = 0, lastBadLine = 0;
    const size_t n = text.size();
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < n;) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            if (c == '\n') ++line;
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must fall in: that range is what
        // keeps out overlong forms, surrogates and code points past U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c == 0xE0)
            length = 3, low = 0xA0;
        else if (c == 0xED)
            length = 3, high = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            length = 3;
        else if (c == 0xF0)
            length = 4, low = 0x90;
        else if (c == 0xF4)
            length = 4, high = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            length = 4;
        // Zero marks a byte that cannot start a sequence: 80 to C1, or F5 and above.
        size_t good = length ? 1 : 0;  // bytes of a well-formed prefix
        while (good > 0 && good < length && i + good < n) {
            const unsigned char next = byte(i + good);
            const unsigned char lo = good == 1 ? low : 0x80, hi = good == 1 ? high : 0xBF;
            if (next < lo || next > hi) break;
            ++good;
        }
        if (length && good == length) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // Each line counts once, however many replacements it needs. Lines start at 1, so the
        // initial 0 matches none.
        if (lastBadLine != line) {
            if (!first) first = line;
            ++lines;
            lastBadLine = line;
        }
        // Skips only the well-formed prefix, so the byte that broke the sequence is examined
        // again: E2 82 41 gives one U+FFFD and then "A". A byte with no prefix still moves on by
        // one, or the loop would not end.
        i += good ? good : 1;
    }
    if (firstBadLine) *firstBadLine = first;
    if (badLines) *badLines = lines;
    return out;
}

std::unique_ptr<TextAsset> AssetLoader<TextAsset>::Load(const std::filesystem::path& file,
                                                        std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // An empty file sets the fail state of buffer, not the bad state of in, so it loads as empty
    // text.
    if (in.bad()) {
        error = "cannot be read";
        return nullptr;
    }
    auto asset = std::make_unique<TextAsset>();
    size_t firstBad = 0, badLines = 0;
    asset->text = ValidUtf8(buffer.str(), &firstBad, &badLines);
    if (firstBad) {
        std::string where = "line " + std::to_string(firstBad);
        if (badLines > 1)
            where +=
                " (and " + std::to_string(badLines - 1) + (badLines == 2 ? " more line)" : " more lines)");
        Log::Warning(file.string() + ": not UTF-8 text at " + where +
                     "; its invalid bytes read as U+FFFD (save the file as UTF-8)");
    }
    return asset;
}

GameObject* Resources::Template(std::string_view path) { return Engine::Current().resources().LoadTemplate(path); }
TextAsset* Resources::Text(std::string_view path) { return Engine::Current().resources().LoadText(path); }

}  // namespace nl
