// Track files: the reader, from the bytes of a file, then the builder of the race scene for every file the
// reader takes. Promises checked: a refusal says what is wrong with which file; a file that is read also
// builds; the scene it builds holds only finite numbers (a NaN there would reach the physics).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/track_builder.h"
#include "content/track_definition.h"
#include "fuzz_support.h"
#include "platform/scene/engine.h"

namespace nl::fuzz {
namespace track_detail {

// The reader takes a path (it reads in bounded chunks, which is part of what is under test), so each input
// becomes the contents of one in-memory file rather than a file on disk.
inline const std::string& MemoryFile() {
    static const std::string path = [] {
        const int fd = memfd_create("fuzz-track", 0);
        if (fd < 0) Broken("memfd_create works");
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

inline void Fill(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0) Broken("the in-memory file can be emptied");
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) Broken("the in-memory file can be written");
        done += static_cast<size_t>(n);
    }
}

}  // namespace track_detail

// One input; a broken promise goes to Broken().
inline void FuzzTrack([[maybe_unused]] Engine& engine, const uint8_t* data, size_t size) {
    using namespace track_detail;
    const std::string& file = MemoryFile();
    Fill(file, data, size);

    TrackDefinition def;
    std::string error;
    if (!ReadTrackFile(file, def, error)) {
        Expect(error.rfind(file + ": ", 0) == 0, "a refused track file is named in the message", error);
        return;
    }
    Expect(error.empty(), "a track file that is read leaves no error", error);

    nlohmann::json scene;
    TrackBuildInfo info;
    // Everything the race needs, and the scenery; the drawn copies of the colliders and a fine terrain
    // only repeat the same code over more points, and would make each input several times slower.
    TrackBuildOptions options;
    options.renderMeshes = false;
    options.terrainCell = 16;
    if (!BuildTrackScene(def, scene, &error, options, &info))
        Broken("a track file the reader takes also builds", error);
    Expect(std::isfinite(info.length) && info.length > 0 && info.pathNodes > 0,
           "a built track has a length and path nodes");
    if (std::string bad = NonFiniteNumber(scene, ""); !bad.empty())
        Broken("a built track's scene holds only finite numbers", bad);
}

}  // namespace nl::fuzz
