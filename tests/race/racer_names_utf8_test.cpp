// Racer names from a file saved in another encoding (or plain garbage): every name reads as UTF-8, the
// file is reported once with the line, and the results still print as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "demo/headless_race.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "race/race_fixture.h"

namespace nl::racetest {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Strict: nlohmann's default dump throws on anything that is not UTF-8.
bool DumpsAsStrictJson(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

TEST(ValidUtf8, ReplacesEachMaximalInvalidSubpartAndKeepsValidText) {
    struct Case {
        std::string in, out;
        size_t firstBadLine, badLines;
    } cases[] = {
        {"Ada\nZo\xC3\xAB\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81",
         "Ada\nZo\xC3\xAB\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81", 0, 0},
        {"Jos\xE9", "Jos" + kFffd, 1, 1},  // Latin-1
        {"a\nb\xE7\xE7\nc\n\xFF", "a\nb" + kFffd + kFffd + "\nc\n" + kFffd, 2, 2},
        {"\xC0\xAF", kFffd + kFffd, 1, 1},                          // overlong '/'
        {"\xE0\x80\xAF", kFffd + kFffd + kFffd, 1, 1},              // overlong, three bytes
        {"\xED\xA0\x80", kFffd + kFffd + kFffd, 1, 1},              // a surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, 1, 1},  // past U+10FFFF
        {"x\xE2\x82", "x" + kFffd, 1, 1},                           // cut short at the end
        {"\xE2\x82x", kFffd + "x", 1, 1},                           // cut short before ASCII
        {"\xF0\x9F\x8F", kFffd, 1, 1},
        {std::string("a\0b", 3), std::string("a\0b", 3), 0, 0},
    };
    for (const Case& c : cases) {
        size_t first = 99, lines = 99;
        const std::string out = ValidUtf8(c.in, &first, &lines);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(first, c.firstBadLine) << c.in;
        EXPECT_EQ(lines, c.badLines) << c.in;
        EXPECT_TRUE(DumpsAsStrictJson(out)) << c.in;
    }
}

TEST(ValidUtf8, RandomBytesAlwaysComeOutAsUtf8) {
    std::srand(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(64, '\0');
        for (char& b : bytes) b = static_cast<char>(std::rand() & 0xFF);
        const std::string out = ValidUtf8(bytes);
        EXPECT_TRUE(DumpsAsStrictJson(out));
        EXPECT_EQ(ValidUtf8(out), out);  // what comes out is left alone the second time
    }
}

class RacerNamesUtf8Test : public RaceFixture {};

// The warnings about the text's encoding (a race manager on its own has other things to say).
std::vector<std::string> EncodingWarnings(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries())
        if (e.text.find("UTF-8") != std::string::npos) {
            EXPECT_EQ(e.level, LogLevel::Warning) << e.text;
            out.push_back(e.text);
        }
    return out;
}

TEST_F(RacerNamesUtf8Test, ALatin1NamesFileGivesUtf8NamesAndOneWarningWithTheFileAndLine) {
    WriteAsset("resources/RacerNames.txt", "Ada\nJos\xE9 Mart\xEDn\nBruno\nFran\xE7ois\r\n");
    LogCapture log;
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    manager->LoadRacerNames();
    const std::vector<std::string> expected = {"Ada", "Jos" + kFffd + " Mart" + kFffd + "n", "Bruno",
                                               "Fran" + kFffd + "ois"};
    EXPECT_EQ(manager->opponentNamesList, expected);
    const std::vector<std::string> warnings = EncodingWarnings(log);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& warning = warnings.front();
    EXPECT_NE(warning.find((assets() / "resources" / "RacerNames.txt").string()), std::string::npos)
        << warning;
    EXPECT_NE(warning.find("line 2"), std::string::npos) << warning;
    EXPECT_NE(warning.find("UTF-8"), std::string::npos) << warning;

    // Loaded once: asking again neither warns again nor changes the text.
    manager->opponentNamesList.clear();
    manager->LoadRacerNames();
    EXPECT_EQ(manager->opponentNamesList, expected);
    EXPECT_EQ(EncodingWarnings(log).size(), 1u);
}

TEST_F(RacerNamesUtf8Test, AValidNamesFileIsReadAsItIsWithoutAWarning) {
    WriteAsset("resources/RacerNames.txt", "Zo\xC3\xAB\n\xC3\x81ngel\n");
    LogCapture log;
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    manager->LoadRacerNames();
    EXPECT_EQ(manager->opponentNamesList, (std::vector<std::string>{"Zo\xC3\xAB", "\xC3\x81ngel"}));
    EXPECT_TRUE(EncodingWarnings(log).empty());
}

// The whole command: a copy of the game's assets with a Latin-1 names list still prints its results as
// JSON, with the names readable.
TEST(RacerNamesUtf8Race, JsonResultsPrintWithNamesFromALatin1File) {
    scenetest::TempAssets temp;
    const std::filesystem::path assets = temp.path() / "assets";
    std::error_code ec;
    std::filesystem::copy(NITROLAP_SOURCE_ASSETS, assets, std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    {
        std::ofstream names(assets / "resources" / "RacerNames.txt", std::ios::binary | std::ios::trunc);
        names << "Jos\xE9\nFran\xE7ois\n\xFF\xFE\x80\nMar\xED"
                 "a\n";
    }
    HeadlessRaceOptions options;
    options.assetsFolder = assets.string();
    options.laps = 1;
    options.opponents = 4;
    options.json = true;
    options.progress = false;
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessRace(options, out, err), 0) << err.str();
    const auto results = nlohmann::json::parse(out.str(), nullptr, false);
    ASSERT_FALSE(results.is_discarded()) << out.str();
    std::vector<std::string> names;
    for (const auto& racer : results["racers"])
        if (!racer["player"].get<bool>()) names.push_back(racer["name"].get<std::string>());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fran" + kFffd + "ois", "Jos" + kFffd, "Mar" + kFffd + "a",
                                               kFffd + kFffd + kFffd}));
    EXPECT_NE(err.str().find("RacerNames.txt: not UTF-8 text at line 1"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace nl::racetest
