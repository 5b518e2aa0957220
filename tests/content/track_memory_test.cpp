// Reading hostile track files in bounded memory: a file far over the limits is refused from its cheap
// figures (its size, depth, point count, the length of its control polygon) before anything that grows
// with them is allocated, and one just under the limits builds without a blow-up. Each file is read in a
// child process so its peak resident memory can be measured on its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "content/track_definition.h"
#include "content/track_line.h"

#if defined(__SANITIZE_ADDRESS__)
#define NL_TRACK_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NL_TRACK_MEMORY_ASAN 1
#endif
#endif

namespace nl {
namespace track_memory {

constexpr long kPeakBudgetKb = 200 * 1024;

std::string Point(double x, double z) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "{\"x\": %.3f, \"z\": %.3f, \"elevation\": 0, \"width\": 12}", x, z);
    return buffer;
}

std::string Track(int count, const std::function<std::string(int)>& point, const std::string& extra = "") {
    std::string text = "{\"name\": \"Hostile\", " + extra + "\"points\": [";
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + point(i);
    return text + "]}";
}

// Across the whole ground and back between every pair of points: 10 km a segment.
std::string Zigzag(int count) {
    return Track(count, [count](int i) { return Point(i % 2 ? 5000 : -5000, -4999 + 9998.0 * i / count); });
}

// A round track whose control polygon is `perimeter` m long.
std::string Ring(int count, double perimeter, const std::string& extra = "") {
    const double r = perimeter / (2 * count * std::sin(M_PI / count));
    return Track(
        count,
        [=](int i) {
            const double a = 2 * M_PI * i / count;
            return Point(r * std::cos(a), r * std::sin(a));
        },
        extra);
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct ReadOutcome {
    bool childExited = false;  // false: the child died (out of memory, a crash)
    bool ok = false;
    std::string error;
    long peakGrowthKb = 0;
};

// Resident memory of this process now, in KiB.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

ReadOutcome ReadInChild(const std::filesystem::path& file) {
    ReadOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) return outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
#ifndef NL_TRACK_MEMORY_ASAN
        // Should the reader regress, fail the child at a few hundred megabytes rather than exhaust the
        // machine. (The sanitizer reserves terabytes of address space, so there the peak alone must tell.)
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        const rlim_t cap =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1ull << 30);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
#endif
        const long before = ResidentKb();
        TrackDefinition def;
        std::string error;
        const bool ok = ReadTrackFile(file, def, error);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const std::string report =
            std::string(ok ? "1" : "0") + " " + std::to_string(usage.ru_maxrss - before) + " " + error;
        size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return outcome;
    outcome.childExited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.size() >= 3;
    if (!outcome.childExited) return outcome;
    outcome.ok = report[0] == '1';
    const size_t space = report.find(' ', 2);
    outcome.peakGrowthKb = std::stol(report.substr(2, space - 2));
    outcome.error = space == std::string::npos ? "" : report.substr(space + 1);
    return outcome;
}

struct HostileFile {
    const char* name;
    std::function<std::string()> text;
    const char* says;  // a piece of the message; empty: the file is accepted
};

class HostileTrackFileTest : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileTrackFileTest, IsReadInBoundedMemory) {
    const HostileFile& c = GetParam();
    const auto file = std::filesystem::temp_directory_path() /
                      ("nitrolap_track_memory_" + std::to_string(getpid()) + "_" + c.name + ".json");
    {
        std::ofstream out(file, std::ios::binary);
        out << c.text();
    }
    const ReadOutcome outcome = ReadInChild(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(outcome.childExited) << "reading died (out of memory?)";
    RecordProperty("peakGrowthKiB", std::to_string(outcome.peakGrowthKb));
    if (*c.says) {
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error.rfind(file.string() + ": ", 0), 0u) << outcome.error;
        EXPECT_NE(outcome.error.find(c.says), std::string::npos) << outcome.error;
    } else {
        EXPECT_TRUE(outcome.ok) << outcome.error;
    }
    EXPECT_LT(outcome.peakGrowthKb, kPeakBudgetKb) << "peak grew by " << outcome.peakGrowthKb << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    TrackMemory, HostileTrackFileTest,
    ::testing::Values(
        HostileFile{"Zigzag", [] { return Zigzag(4000); },
                    "/points: the track is at least 40004.1 km long; a track may be at most 12.0 km"},
        HostileFile{"RingJustUnderTheLength", [] { return Ring(4000, 11900); }, ""},
        HostileFile{"RingJustOverTheLength", [] { return Ring(4000, 12100); },
                    "a track may be at most 12.0 km"},
        HostileFile{"TooManyPoints", [] { return Ring(4001, 11000); }, "4001 points is more than the 4000"},
        HostileFile{"DeepLists", [] { return "{\"name\": \"Deep\", \"x\": " + Repeat("[", 500000) + "}"; },
                    "nested more than 16 levels deep"},
        HostileFile{"BracketsInTheDescription",
                    [] { return Ring(16, 1000, "\"description\": \"\\\"" + Repeat("[{", 100) + "\", "); },
                    ""},
        HostileFile{"ManyEmptyObjects",
                    [] { return "{\"name\": \"Wide\", \"junk\": [" + Repeat("{},", 330000) + "{}]}"; },
                    "/junk: unknown key \"junk\""},
        HostileFile{"Oversized",
                    [] { return Ring(16, 1000, "\"description\": \"" + Repeat("x", 5u << 20) + "\", "); },
                    "larger than the 4 MB a track file may be"}),
    [](const ::testing::TestParamInfo<HostileFile>& info) { return std::string(info.param.name); });

// What the line samples stays within a few points per control point and per metre of the length limit,
// however the points are spread.
TEST(TrackMemory, LineSamplesAreBoundedByThePointsAndTheLengthLimit) {
    const size_t bound =
        17u * TrackLine::kMaxPoints + static_cast<size_t>(TrackLine::kMaxLength * 1.0001 / 0.25) + 1;
    // The rings are the longest lines a file may hold; the zigzags are far too long and must be refused
    // before anything is sampled.
    const std::pair<std::string, bool> cases[] = {
        {Ring(4000, 11900), true}, {Ring(40, 11900), true}, {Zigzag(4000), false}, {Zigzag(40), false}};
    for (const auto& [text, accepted] : cases) {
        TrackDefinition def;
        std::string error;
        ASSERT_TRUE(ParseTrackJson(Json::parse(text), "hostile.json", def, error)) << error;
        TrackLine line;
        EXPECT_EQ(line.Build(def, &error), accepted) << error;
        EXPECT_LE(static_cast<size_t>(line.samples()), bound) << error;
        if (accepted) {
            EXPECT_GT(line.samples(), 0) << "an accepted line is sampled";
        }
    }
}

// A line made in code, without the reader, is held to the same point limit before it samples anything.
TEST(TrackMemory, LineRefusesTooManyPointsBeforeSampling) {
    TrackDefinition def;
    std::string error;
    ASSERT_TRUE(ParseTrackJson(Json::parse(Ring(4000, 11000)), "many.json", def, error)) << error;
    TrackLine line;
    ASSERT_TRUE(line.Build(def, &error)) << error;
    EXPECT_GT(line.samples(), 0);
    def.points.insert(def.points.begin() + 1, def.points[0]);
    def.points[1].x += 0.5;
    EXPECT_FALSE(line.Build(def, &error));
    EXPECT_NE(error.find("many.json: /points: 4001 points is more than the 4000"), std::string::npos)
        << error;
    EXPECT_EQ(line.samples(), 0);
    EXPECT_EQ(line.count(), 0);
}

}  // namespace track_memory
}  // namespace nl
