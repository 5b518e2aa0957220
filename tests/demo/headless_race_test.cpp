// Whole headless races on the shipped tracks: every race type at every difficulty runs to its end by the
// rules, and the command's options and output behave as a player at a terminal expects.
#include "demo/headless_race.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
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

HeadlessRaceOptions Options(const std::string& track, const std::string& type,
                            const std::string& difficulty) {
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
                    c.track.c_str(), c.type.c_str(), difficulty, result.raceSeconds, MeanBestLap(result),
                    respawns);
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

INSTANTIATE_TEST_SUITE_P(Shipped, EveryTrackTypeAndDifficulty, ::testing::ValuesIn(EveryTrackAndType()),
                         CaseName);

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

// A copy of the shipped assets to break for one test; removed with the object.
struct AssetsCopy {
    std::filesystem::path folder;
    explicit AssetsCopy(const std::string& name)
        : folder(std::filesystem::temp_directory_path() /
                 ("nitrolap-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::copy(NITROLAP_SOURCE_ASSETS, folder, std::filesystem::copy_options::recursive);
    }
    ~AssetsCopy() { std::filesystem::remove_all(folder); }
    void Write(const std::string& path, const std::string& text) const {
        std::ofstream(folder / path) << text;
    }
};

size_t TimesSaid(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// A race stopped by its time limit has no winner: the results as they stood, and a failed exit.
TEST(HeadlessRaceTest, ARaceThatRunsOutOfTimeFailsAndSaysSo) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "table");
        HeadlessRaceOptions o = Options("", "Circuit", "Medium");
        o.laps = 1;
        o.opponents = 1;
        o.maxRaceSeconds = 5;
        o.json = json;
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessRace(o, out, err), 1);
        EXPECT_NE(err.str().find("nitrolap: the race did not end within 5 s of race time"), std::string::npos)
            << err.str();
        EXPECT_NE(out.str().find(json ? "\"ended\": false" : "Running..."), std::string::npos) << out.str();
    }
}

// The results read as what happened: a time trial that ran its laps is finished, the speed-trap figure is
// a sum and not a speed, and the table and the JSON tell the same times.
TEST(HeadlessRaceTest, ResultsReadAsWhatHappened) {
    HeadlessRaceOptions o = Options("", "TimeTrial", "Medium");
    o.laps = 1;
    std::string text = RunCommand(o);
    EXPECT_EQ(text.find("Running..."), std::string::npos) << text;
    o.json = true;
    text = RunCommand(o);
    EXPECT_NE(text.find("\"status\": \"finished\""), std::string::npos) << text;

    o = Options("", "SpeedTrap", "Medium");
    o.laps = 1;
    o.opponents = 2;
    text = RunCommand(o);
    EXPECT_NE(text.find("Trap speeds (sum)"), std::string::npos) << text;
    EXPECT_EQ(text.find("mph"), std::string::npos) << text;

    // Every time in the JSON is whole milliseconds, and the table shows its hundredths.
    const std::string table = RunCommand(o);
    o.json = true;
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessRace(o, out, err), 0) << err.str();
    const nlohmann::json results = nlohmann::json::parse(out.str());
    ASSERT_EQ(results["racers"].size(), 3u);
    for (const auto& racer : results["racers"]) {
        const double total = racer["totalTime"].get<double>();
        const double ms = total * 1000;
        EXPECT_NEAR(ms, std::round(ms), 1e-6) << racer.dump();
        EXPECT_LT(racer["totalTime"].dump().size(), 10u) << "no single-precision noise: " << racer.dump();
        const long long hundredths = static_cast<long long>(std::floor(total * 100 + 1e-6));
        char shown[64];
        std::snprintf(shown, sizeof shown, "%02lld:%02lld:%02lld", hundredths / 6000, hundredths / 100 % 60,
                      hundredths % 100);
        EXPECT_NE(table.find(racer["name"].get<std::string>() + " "), std::string::npos) << table;
        EXPECT_NE(table.find(shown), std::string::npos) << shown << " for " << total << " in\n" << table;
    }
}

// Names from a names file of the player's own: columns line up however many bytes a letter takes, and a
// file with no names says so once instead of naming the opponents "".
TEST(HeadlessRaceTest, RacerNamesFromTheFileReadRight) {
    AssetsCopy assets("racer-names");
    assets.Write("resources/RacerNames.txt", "Zoë Ångström\nJosé Núñez\nÉmilie Ødegård\n");
    HeadlessRaceOptions o = Options("", "Circuit", "Medium");
    o.assetsFolder = assets.folder.string();
    o.laps = 1;
    o.opponents = 3;
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessRace(o, out, err), 0) << err.str();
    // The vehicle column starts at the same character on every row.
    std::istringstream lines(out.str());
    std::string line;
    std::vector<size_t> columns;
    while (std::getline(lines, line)) {
        const size_t at = line.find("CAR_");
        if (at == std::string::npos) continue;
        size_t characters = 0;
        for (size_t i = 0; i < at; ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        columns.push_back(characters);
    }
    ASSERT_EQ(columns.size(), 4u) << out.str();
    for (size_t c : columns) EXPECT_EQ(c, columns.front()) << out.str();

    for (const char* names : {"", "\n\n  \n\n\n\n\n"}) {
        SCOPED_TRACE(std::string("names file of ") + std::to_string(std::string(names).size()) + " bytes");
        assets.Write("resources/RacerNames.txt", names);
        o.json = true;
        std::ostringstream jsonOut, jsonErr;
        ASSERT_EQ(RunHeadlessRace(o, jsonOut, jsonErr), 0) << jsonErr.str();
        EXPECT_EQ(TimesSaid(jsonErr.str(), "'RacerNames' holds no names"), 1u) << jsonErr.str();
        EXPECT_EQ(jsonErr.str().find("Not enough racer names"), std::string::npos) << jsonErr.str();
        // The document must outlive the loop: a range-for over a member of a temporary keeps only the member.
        const nlohmann::json results = nlohmann::json::parse(jsonOut.str());
        for (const auto& racer : results["racers"])
            EXPECT_NE(racer["name"].get<std::string>(), "") << racer.dump();
    }
}

// Each of these once misled: now one message that names the real problem.
TEST(HeadlessRaceTest, MessagesNameTheRealProblem) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nitrolap-messages-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder.json");
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "loop_b.json", dir / "loop_a.json");
    std::filesystem::create_symlink(dir / "loop_a.json", dir / "loop_b.json");
    nlohmann::json spike = nlohmann::json::parse(
        std::ifstream(std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / "good_oval.json"));
    spike["points"][5]["elevation"] = 30;
    std::ofstream(dir / "spike.json") << spike.dump();
    nlohmann::json laps = spike;
    laps["points"][5]["elevation"] = 0;
    laps["race"] = {{"laps", 18446744073709551615ULL}};
    std::ofstream(dir / "laps.json") << laps.dump();

    struct Row {
        std::string track;
        const char* says;
    };
    const Row rows[] = {
        {(dir / "folder.json").string(), "folder.json: is a folder, not a track file"},
        {(dir / "pipe.json").string(), "pipe.json: is a named pipe, not a track file"},
        {(dir / "loop_a.json").string(),
         "loop_a.json: cannot be read as a track file (Too many levels of symbolic links)"},
        {(dir / "spike.json").string(), "spike.json: /points/5/elevation: the road climbs 30.0 m"},
        {(dir / "laps.json").string(), "laps.json: /race/laps: 18446744073709551615 is out of range"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.track);
        HeadlessRaceOptions o = Options(row.track, "Circuit", "Medium");
        int code = 0;
        const std::string text = RunCommand(o, &code);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(TimesSaid(text, "nitrolap: "), 1u) << text;
        EXPECT_NE(text.find(row.says), std::string::npos) << text;
        EXPECT_EQ(text.find("no such file"), std::string::npos) << text;
    }
    std::filesystem::remove_all(dir);

    // A broken race session template is said once, before the scene is built.
    AssetsCopy assets("race-session");
    assets.Write("resources/Race/RaceSession.json",
                 "{\"object\": {\"name\": \"RaceSession\", \"components\": 7}}");
    HeadlessRaceOptions o = Options("", "Circuit", "Medium");
    o.assetsFolder = assets.folder.string();
    int code = 0;
    const std::string text = RunCommand(o, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(TimesSaid(text, "RaceSession.json"), 1u) << text;
}

}  // namespace
}  // namespace nl
