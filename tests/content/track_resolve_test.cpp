// What --track names: a file the player points at is that file, even when a shipped track has the same
// name or file name; a shipped name is matched only when no such file exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/track_catalog.h"

namespace nl {
namespace {

// Runs the test from a fresh folder, as a player does from the folder holding their edited tracks.
class TrackResolveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "nitrolap-resolve-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    void Touch(const std::filesystem::path& file) {
        std::filesystem::create_directories(folder_ / file.parent_path());
        std::ofstream(folder_ / file) << "{}";
    }

    const std::filesystem::path assets_ = "/shipped/assets";
    std::filesystem::path folder_, previous_;
};

TEST_F(TrackResolveTest, AnExistingFileWinsOverAShippedTrackOfTheSameName) {
    Touch("seaside_oval.json");
    Touch("Twin Loop");
    Touch("tracks/canyon_circuit.json");
    std::filesystem::create_directory(folder_ / "timberline");  // a folder is not a track file
    struct Case {
        const char* arg;
        std::filesystem::path expected;
    } cases[] = {
        {"seaside_oval.json", "seaside_oval.json"},
        {"./seaside_oval.json", "./seaside_oval.json"},
        {"Twin Loop", "Twin Loop"},
        {"tracks/canyon_circuit.json", "tracks/canyon_circuit.json"},
        // No such file here: the shipped tracks.
        {"seaside_oval", "/shipped/assets/tracks/seaside_oval.json"},
        {"Seaside Oval", "/shipped/assets/tracks/seaside_oval.json"},
        {"canyon_circuit.json", "/shipped/assets/tracks/canyon_circuit.json"},
        {"twin loop", "/shipped/assets/tracks/twin_loop.json"},
        {"timberline", "/shipped/assets/tracks/timberline.json"},
    };
    for (const Case& c : cases) {
        std::filesystem::path file;
        std::string error;
        EXPECT_TRUE(ResolveTrack(c.arg, assets_, file, error)) << c.arg << ": " << error;
        EXPECT_EQ(file, c.expected) << c.arg;
    }
    std::filesystem::path file;
    std::string error;
    EXPECT_FALSE(ResolveTrack("moon_base.json", assets_, file, error));
    EXPECT_NE(error.find("\"Seaside Oval\""), std::string::npos) << error;
}

}  // namespace
}  // namespace nl
