// Results that cannot be written are a failure: the command says so on standard error and exits 1
// instead of reporting success with nothing delivered.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "demo/headless_race.h"

namespace nl {
namespace {

// A stream buffer that takes nothing, as a full disk or a closed pipe does.
class RefusingBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(BadOutput, HeadlessRaceResultsThatCannotBeWrittenFailTheRun) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "table");
        HeadlessRaceOptions options;
        options.laps = 1;
        options.opponents = 1;
        options.json = json;
        options.progress = false;
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(RunHeadlessRace(options, out, err), 1);
        EXPECT_NE(err.str().find("results could not be written"), std::string::npos) << err.str();

        // The same race to a stream that takes it succeeds.
        std::ostringstream fine, fineErr;
        EXPECT_EQ(RunHeadlessRace(options, fine, fineErr), 0) << fineErr.str();
        EXPECT_FALSE(fine.str().empty());
    }
}

struct FullOutputRun {
    int exitCode = -1;
    std::string err;
};

// The program with its standard output sent to `target`, standard error captured.
FullOutputRun RunWithStdoutTo(const std::string& args, const std::string& target) {
    const std::string command = std::string(NITROLAP_BINARY) + " " + args + " 2>&1 >" + target;
    FullOutputRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.err.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(BadOutput, EveryCommandThatPrintsFailsWhenStandardOutputIsFull) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    for (const char* args : {"race --headless --json --laps 1 --opponents 1 --quiet",
                             "race --headless --laps 1 --opponents 1 --quiet", "race --list", "--help",
                             "--version", "demo --laps 1 --cars 1 --quiet"}) {
        SCOPED_TRACE(args);
        const FullOutputRun full = RunWithStdoutTo(args, "/dev/full");
        EXPECT_EQ(full.exitCode, 1) << full.err;
        EXPECT_TRUE(full.err.find("could not be written") != std::string::npos ||
                    full.err.find("cannot write to standard output") != std::string::npos)
            << full.err;
        const FullOutputRun fine = RunWithStdoutTo(args, "/dev/null");
        EXPECT_EQ(fine.exitCode, 0) << fine.err;
    }
}

}  // namespace
}  // namespace nl
