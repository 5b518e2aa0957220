// Reading track files: broken and odd files are reported with the file and the JSON pointer of what is
// wrong, never a crash, and good files read back what they say.
#include "content/track_definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/track_line.h"
#include "platform/scene/scene_file.h"

namespace nl {
namespace {

std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / name;
}

struct BrokenFile {
    const char* file;
    const char* pointer;  // how the message goes on after "<file>: ": the JSON pointer of what is wrong
    const char* says;     // a piece of the message
};

class BrokenTrackFileTest : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenTrackFileTest, IsReportedWithTheFileAndTheWrongField) {
    const BrokenFile& c = GetParam();
    TrackDefinition def;
    std::string error;
    EXPECT_FALSE(ReadTrackFile(Fixture(c.file), def, error));
    EXPECT_EQ(error.rfind(Fixture(c.file).string() + ": " + c.pointer, 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenTrackFileTest,
    ::testing::Values(
        BrokenFile{"no_such_file.json", "cannot be read", ""},
        BrokenFile{"not_json.json", "not valid JSON", ""},
        BrokenFile{"huge_number.json", "not valid JSON", "overflow"},  // 1e400 does not fit a double
        BrokenFile{"not_an_object.json", "/: ", "expected a track"},
        BrokenFile{"missing_name.json", "/name: ", "missing"},
        BrokenFile{"three_points.json", "/points: ", "at least 4 points, got 3"},
        BrokenFile{"x_is_text.json", "/points/5/x: ", "expected a number, got the string \"12\""},
        BrokenFile{"too_wide.json", "/points/2/width: ", "out of range"},
        BrokenFile{"missing_elevation.json", "/points/9/elevation: ", "missing"},
        BrokenFile{"unknown_surface.json", "/points/7/surface: ", "unknown surface \"Ice\""},
        BrokenFile{"unknown_key.json", "/points/4/witdh: ", "unknown key"},
        BrokenFile{"repeated_point.json", "/points/4: ", "less than 1 m from point 3"},
        BrokenFile{"more_racers_than_grid.json", "/race/racers: ", "out of range (1 to 4)"},
        BrokenFile{"too_tight.json", "/points/", "too tight"},
        BrokenFile{"crosses_itself.json", "/points/", "runs into itself"},
        BrokenFile{"low_bridge.json",
                   "/points/12/elevation: ", "3.5 m of headroom; a bridge needs at least 6.0 m"}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) {
        std::string name = std::filesystem::path(info.param.file).stem().string();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(TrackFileTest, GoodFilesReadBack) {
    TrackDefinition def;
    std::string error;
    ASSERT_TRUE(ReadTrackFile(Fixture("good_oval.json"), def, error)) << error;
    EXPECT_EQ(def.name, "Fixture Oval");
    EXPECT_EQ(def.points.size(), 16u);
    EXPECT_EQ(def.points[0].surface, "Asphalt") << "the road's surface where no point names one";
    EXPECT_EQ(def.race.laps, 3);
    EXPECT_EQ(def.race.gridSize, 8);
    // A figure of eight whose second pass is 9 m over the first is a bridge, not a collision.
    ASSERT_TRUE(ReadTrackFile(Fixture("good_bridge.json"), def, error)) << error;
}

// Small mistakes in an otherwise good document, one per row.
struct BadValue {
    const char* what;
    std::function<void(Json&)> edit;
    const char* pointer;
    const char* says;
};

TEST(TrackFileTest, BadValuesNameTheirPointer) {
    Json base;
    {
        TrackDefinition def;
        std::string error;
        ASSERT_TRUE(ReadTrackFile(Fixture("good_oval.json"), def, error)) << error;
        base = {{"name", "Edited"}, {"points", Json::array()}};
        for (const TrackPoint& p : def.points)
            base["points"].push_back(
                {{"x", p.x}, {"z", p.z}, {"elevation", p.elevation}, {"width", p.width}});
    }
    const std::vector<BadValue> rows = {
        {"bank beyond 30 degrees", [](Json& d) { d["points"][1]["bank"] = 31; }, "/points/1/bank",
         "out of range"},
        {"a hairpin flag that is not a flag", [](Json& d) { d["points"][1]["hairpin"] = "yes"; },
         "/points/1/hairpin", "expected true or false"},
        {"a name with a slash", [](Json& d) { d["name"] = "a/b"; }, "/name", "slashes"},
        {"an empty name", [](Json& d) { d["name"] = ""; }, "/name", "must not be empty"},
        {"nine laps",
         [](Json& d) {
             d["race"] = {{"laps", 9}};
         },
         "/race/laps", "out of range (1 to 8)"},
        {"laps as a fraction",
         [](Json& d) {
             d["race"] = {{"laps", 2.5}};
         },
         "/race/laps", "expected a whole number"},
        {"an opponent that is not a path",
         [](Json& d) {
             d["race"] = {{"opponentCars", {"Opponents/Rival_1", 3}}};
         },
         "/race/opponentCars/1", "expected a template path"},
        {"a reward with an unknown key",
         [](Json& d) {
             d["race"] = {{"rewards", {{{"money", 5}}}}};
         },
         "/race/rewards/0/money", "unknown key"},
        {"an unknown verge surface", [](Json& d) { d["vergeSurface"] = "Sand"; }, "/vergeSurface",
         "unknown surface"},
        {"points that are not a list",
         [](Json& d) {
             d["points"] = {{"x", 1}};
         },
         "/points", "expected a list"},
        {"a point that is a number", [](Json& d) { d["points"][2] = 7; }, "/points/2", "expected a point"},
        {"the first point repeated at the end", [](Json& d) { d["points"].push_back(d["points"][0]); },
         "/points/16", "do not repeat the first point"},
        {"a barrier lower than half a metre", [](Json& d) { d["barrierHeight"] = 0.2; }, "/barrierHeight",
         "out of range"},
        // Read as it is written, not as some clamped stand-in.
        {"laps past what any integer type holds",
         [](Json& d) {
             d["race"] = {{"laps", 18446744073709551615ULL}};
         },
         "/race/laps", "18446744073709551615 is out of range (1 to 8)"},
        // Slopes no car can drive, said as slopes: a spike bends the smoothed line into knots that would
        // otherwise read as a tight bend or a low bridge.
        {"a climb of 15 m a point",
         [](Json& d) {
             for (size_t i = 0; i < d["points"].size(); ++i)
                 d["points"][i]["elevation"] = 15.0 * static_cast<double>(std::min(i, 16 - i));
         },
         "/points/1/elevation", "the road climbs 15.0 m over the 46.2 m from point 0, a grade of 32.4 %"},
        {"an elevation spike", [](Json& d) { d["points"][5]["elevation"] = 30; }, "/points/5/elevation",
         "the road climbs 30.0 m over the 28.3 m from point 4"},
    };
    for (const BadValue& row : rows) {
        Json doc = base;
        row.edit(doc);
        TrackDefinition def;
        std::string error;
        // The document, then the line it makes, as ReadTrackFile reads a file.
        TrackLine line;
        EXPECT_FALSE(ParseTrackJson(doc, "edited.json", def, error) && line.Build(def, &error)) << row.what;
        EXPECT_EQ(error.rfind(std::string("edited.json: ") + row.pointer + ": ", 0), 0u)
            << row.what << ": " << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << row.what << ": " << error;
    }
}

}  // namespace
}  // namespace nl
