// Whole headless races on the shipped tracks: every race type at every difficulty runs to its end by the
// rules, and the command's options and output behave as a player at a terminal expects.
#include "demo/headless_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/track_catalog.h"

namespace nl {
namespace {

struct RaceCase {
    std::string track;
    std::string type;
};

std::vector<RaceCase> EveryTrackAndType() {
    std::vector<RaceCase> cases;
    for (const ShippedTrack& t : ShippedTracks())
        for (const std::string& type : RaceTypeNames()) cases.push_back({t.name, type});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RaceCase>& info) {
    std::string name;
    for (char c : info.param.track + "_" + info.param.type)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    return name;
}

HeadlessRaceOptions Options(const std::string& track, const std::string& type, const std::string& difficulty) {
    HeadlessRaceOptions o;
    o.track = track;
    o.type = type;
    o.difficulty = difficulty;
    o.laps = 3;
    o.opponents = 5;
    o.seed = 11;
    o.progress = false;
    return o;
}

// The mean of the laps the computer drivers completed (their best laps), or 0 without any.
float MeanBestLap(const HeadlessRaceResult& r) {
    float sum = 0;
    int n = 0;
    for (const auto& racer : r.racers)
        if (!racer.player && racer.bestLap > 0) {
            sum += racer.bestLap;
            ++n;
        }
    return n ? sum / static_cast<float>(n) : 0;
}

class EveryTrackTypeAndDifficulty : public ::testing::TestWithParam<RaceCase> {};

// The table behind the issue note: 3 laps, 5 opponents, each difficulty. Every racer finishes or is
// knocked out by the rules well within the time bound, nobody needs a respawn more than once a lap on
// average, and harder opponents lap faster.
TEST_P(EveryTrackTypeAndDifficulty, RunsToItsEndByTheRules) {
    const RaceCase& c = GetParam();
    std::map<std::string, float> lap;
    for (const char* difficulty : {"Easy", "Medium", "Hard"}) {
        SCOPED_TRACE(difficulty);
        HeadlessRaceResult result;
        std::ostringstream err;
        ASSERT_EQ(RunHeadlessRace(Options(c.track, c.type, difficulty), result, err), 0) << err.str();
        EXPECT_TRUE(result.ended) << "still running after " << result.raceSeconds << " s";
        const bool solo = c.type == "TimeTrial" || c.type == "Drift";
        ASSERT_EQ(result.racers.size(), solo ? 1u : 6u);
        int respawns = 0;
        for (const auto& r : result.racers) {
            EXPECT_TRUE(r.finished || r.knockedOut || c.type == "TimeTrial") << r.name;
            respawns += r.respawns;
        }
        EXPECT_LE(respawns, static_cast<int>(result.racers.size()) * 3) << "more than one respawn a lap";
        if (c.type == "Elimination" || c.type == "LapKnockout") {
            int out = 0;
            for (const auto& r : result.racers) out += r.knockedOut;
            EXPECT_GE(out, 1) << "nobody was knocked out";
        }
        std::printf("[ table    ] %-15s %-12s %-7s %7.1f s race, mean best lap %6.2f s, respawns %d\n",
                    c.track.c_str(), c.type.c_str(), difficulty, result.raceSeconds, MeanBestLap(result), respawns);
        lap[difficulty] = MeanBestLap(result);
    }
    // Lap times say something about the difficulty only where every opponent drives every lap: in a
    // time trial and a drift race there are none (the player's own car is driven with its template's
    // tuning whatever the difficulty), and knockouts, eliminations and time-outs decide who is left to
    // set the later laps.
    // Hard and Medium drivers both run flat out where the car's top speed sets the pace (the oval, the
    // figure of eight's long arcs), so there they may come within 1 % of each other; on the technical
    // tracks the harder drivers are clearly faster.
    if (c.type == "Circuit" || c.type == "SpeedTrap") {
        EXPECT_LT(lap["Hard"], lap["Medium"] * 1.01f);
        EXPECT_LT(lap["Medium"], lap["Easy"]);
        EXPECT_LT(lap["Hard"], lap["Easy"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryTrackTypeAndDifficulty, ::testing::ValuesIn(EveryTrackAndType()), CaseName);

std::string RunCommand(const HeadlessRaceOptions& o, int* code = nullptr) {
    std::ostringstream out, err;
    const int c = RunHeadlessRace(o, out, err);
    if (code) *code = c;
    return out.str() + "\n--- errors ---\n" + err.str().substr(0, err.str().rfind(" race seconds in"));
}

TEST(HeadlessRaceTest, TheSameSeedGivesTheSameOutputAnotherSeedAnother) {
    HeadlessRaceOptions o = Options("", "Circuit", "Medium");
    o.laps = 1;
    o.opponents = 3;
    const std::string first = RunCommand(o);
    EXPECT_NE(first.find("Pos"), std::string::npos) << first;
    EXPECT_EQ(RunCommand(o), first);
    o.json = true;
    const std::string json = RunCommand(o);
    EXPECT_EQ(RunCommand(o), json);
    o.seed = 12;
    EXPECT_NE(RunCommand(o), json);
}

TEST(HeadlessRaceTest, BadOptionsNameWhatIsWrongAndWhatThereIs) {
    struct Case {
        const char* what;
        HeadlessRaceOptions options;
        const char* message;
    };
    auto with = [](auto change) {
        HeadlessRaceOptions o = Options("", "Circuit", "Medium");
        change(o);
        return o;
    };
    const Case cases[] = {
        {"track", with([](auto& o) { o.track = "Moon Base"; }), "Moon Base"},
        {"type", with([](auto& o) { o.type = "Derby"; }), "race types: Circuit, LapKnockout"},
        {"difficulty", with([](auto& o) { o.difficulty = "Insane"; }), "Easy, Medium, Hard"},
        {"vehicle", with([](auto& o) { o.vehicle = "CAR_9"; }), "vehicles: CAR_1, CAR_2, CAR_3, CAR_4"},
        {"laps", with([](auto& o) { o.laps = 9; }), "--laps"},
        {"opponents", with([](auto& o) { o.opponents = 8; }), "--opponents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int code = 0;
        const std::string text = RunCommand(c.options, &code);
        EXPECT_EQ(code, 2);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    int code = 0;
    const std::string unknown = RunCommand(cases[0].options, &code);
    EXPECT_NE(unknown.find(ShippedTracks().front().name), std::string::npos) << "lists the shipped tracks";
}

TEST(HeadlessRaceTest, ATrackOfTheirOwnRacesAndABrokenOneIsReportedWithItsPath) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "nitrolap-own-track";
    std::filesystem::create_directories(dir);
    const std::filesystem::path broken = dir / "broken.json";
    {
        std::ofstream f(broken);
        f << R"({"name": "Broken", "points": [{"x": 0, "z": 0}, {"x": 10}]})";
    }
    HeadlessRaceOptions o = Options(broken.string(), "Circuit", "Medium");
    int code = 0;
    std::string text = RunCommand(o, &code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(text.find(broken.string()), std::string::npos) << text;
    EXPECT_NE(text.find("/points"), std::string::npos) << text;

    // A shipped track copied under another name is a track of the player's own.
    const std::filesystem::path assets = std::filesystem::path(NITROLAP_SOURCE_ASSETS);
    const std::filesystem::path own = dir / "own.json";
    std::filesystem::copy_file(assets / ShippedTracks().front().file, own,
                               std::filesystem::copy_options::overwrite_existing);
    o.track = own.string();
    o.laps = 1;
    o.opponents = 1;
    HeadlessRaceResult result;
    std::ostringstream err;
    EXPECT_EQ(RunHeadlessRace(o, result, err), 0) << err.str();
    EXPECT_TRUE(result.ended);
    ASSERT_EQ(result.racers.size(), 2u);
    for (const auto& r : result.racers) {
        EXPECT_TRUE(r.finished) << r.name;
        EXPECT_EQ(r.laps, 1);
        EXPECT_FLOAT_EQ(r.bestLap, r.totalTime) << "a one-lap race's best lap is the whole race";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nl
