// Writes the seed inputs of every fuzz target: the shipped files each reader is given in the game, and
// small WAVE files of each sample format the clip reader takes (the game ships no WAVE file of its own).
//
//   fuzz_seed_builder <assets folder> <seeds folder>
//
// Each target's seeds go to <seeds folder>/<target>/; the folder is emptied first, so a removed asset
// does not linger as a seed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool failed = false;

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_seed_builder: %s\n", what.c_str());
    failed = true;
}

void Copy(const fs::path& from, const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing, ec);
    if (ec) Fail("cannot copy " + from.string() + " to " + folder.string() + ": " + ec.message());
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + file.string());
}

// Every file under `root` ending in `extension`, named after its path below `root` so two files of the
// same name in different folders both stay.
void CopyTree(const fs::path& root, const std::string& extension, const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Only plain "<name><extension>": materials, sprites and the like ("x.mat.json") are other formats.
        if (!it->is_regular_file() || it->path().extension() != extension ||
            it->path().stem().has_extension())
            continue;
        std::string name = fs::relative(it->path(), root).generic_string();
        for (char& c : name)
            if (c == '/') c = '_';
        Copy(it->path(), folder, name);
    }
    if (ec) Fail("cannot list " + root.string() + ": " + ec.message());
}

void Le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    Le(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
    if (body.size() % 2) out += '\0';  // chunks are padded to an even size
    return out;
}

// A short sine (a few hundred frames: enough for every code path, small enough to mutate quickly).
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int frames,
                bool extensible = false, bool extraChunk = false) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    std::string fmt;
    Le(fmt, extensible ? 0xFFFE : format, 2);
    Le(fmt, channels, 2);
    Le(fmt, rate, 4);
    Le(fmt, rate * blockAlign, 4);
    Le(fmt, blockAlign, 2);
    Le(fmt, bits, 2);
    if (extensible) {
        Le(fmt, 22, 2);    // extension size
        Le(fmt, bits, 2);  // valid bits
        Le(fmt, channels == 2 ? 3 : 4, 4);
        Le(fmt, format, 2);  // the sub-format GUID starts with the real format tag
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const double v = 0.8 * std::sin(2 * M_PI * 440.0 * f / rate + c);
            if (format == 3) {
                const float s = static_cast<float>(v);
                uint32_t u;
                static_assert(sizeof u == sizeof s);
                std::memcpy(&u, &s, sizeof u);
                Le(data, u, 4);
            } else if (bits == 8) {
                Le(data, static_cast<uint32_t>(std::lround(128 + 127 * v)), 1);
            } else {
                Le(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(32767 * v))), bits / 8);
            }
        }
    std::string body = "WAVE" + Chunk("fmt ", fmt);
    if (extraChunk) body += Chunk("LIST", std::string("INFOINAM\x05\x00\x00\x00tone\x00", 17));
    body += Chunk("data", data);
    return Chunk("RIFF", body);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seed_builder <assets folder> <seeds folder>\n");
        return 2;
    }
    const fs::path assets = argv[1], seeds = argv[2];
    std::error_code ec;
    for (const char* target : {"track", "scene", "input_settings", "text", "wav"}) {
        fs::remove_all(seeds / target, ec);
        fs::create_directories(seeds / target, ec);
        if (ec) Fail("cannot make " + (seeds / target).string() + ": " + ec.message());
    }

    CopyTree(assets / "tracks", ".json", seeds / "track");
    CopyTree(assets / "resources", ".json", seeds / "scene");
    CopyTree(assets / "scenes", ".json", seeds / "scene");
    Copy(assets / "input_settings.json", seeds / "input_settings", "input_settings.json");
    Copy(assets / "resources" / "RacerNames.txt", seeds / "text", "RacerNames.txt");
    // Names as other editors save them: Latin-1, and Windows line ends.
    Write(seeds / "text" / "latin1.txt", "Jos\xE9\r\nM\xFCller\r\nNo\xEBl\r\n");
    Write(seeds / "text" / "mixed.txt", "\xC3\xA9t\xC3\xA9\n\xF0\x9F\x8F\x81 flag\n\xED\xA0\x80\n\xE2\x82\n");

    Write(seeds / "wav" / "pcm8_mono.wav", Wav(1, 1, 22050, 8, 64));
    Write(seeds / "wav" / "pcm16_stereo.wav", Wav(1, 2, 44100, 16, 64));
    Write(seeds / "wav" / "pcm24_mono.wav", Wav(1, 1, 48000, 24, 32));
    Write(seeds / "wav" / "float_stereo.wav", Wav(3, 2, 44100, 32, 32));
    Write(seeds / "wav" / "extensible16.wav", Wav(1, 2, 44100, 16, 32, true));
    Write(seeds / "wav" / "list_chunk.wav", Wav(1, 1, 11025, 16, 33, false, true));
    return failed ? 1 : 0;
}
