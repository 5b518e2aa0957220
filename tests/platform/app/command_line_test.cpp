/*
 * Checks command-line handling at two levels. The first tests feed argument lists straight to a
 * small parser and compare the parsed values and the exact error texts. The later ones start the
 * built program through a shell and judge it by its exit code and standard output alone.
 * NITROLAP_BINARY and NITROLAP_VERSION must be defined by the build as string literals.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/app/command_line.h"

namespace nl {
namespace {

CommandLine MakeCli() {
    return CommandLine({{"help", "", "help"}, {"seed", "N", "seed"}, {"data-dir", "DIR", "data"}});
}

TEST(CommandLineTest, ParsesFlagsValuesAndPositionals) {
    auto cli = MakeCli();
    // The list starts at the first real argument, with no program name in front. It covers both
    // ways to give a value, as the next argument and after an equals sign.
    ASSERT_TRUE(cli.Parse({"demo", "--seed", "42", "--data-dir=/tmp/x", "--help"}));
    EXPECT_TRUE(cli.Has("help"));
    EXPECT_EQ(cli.Value("data-dir").value(), "/tmp/x");
    long long seed = 0;
    EXPECT_TRUE(cli.IntValue("seed", 0, 100, seed));
    EXPECT_EQ(seed, 42);
    ASSERT_EQ(cli.positional().size(), 1u);
    EXPECT_EQ(cli.positional()[0], "demo");
}

TEST(CommandLineTest, MisuseIsAnErrorNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--seed"}, "option '--seed' needs a value (N)"},
        {{"--help=yes"}, "option '--help' takes no value"},
    };
    for (const auto& c : cases) {
        // A fresh parser for each case keeps an earlier error from satisfying a later comparison.
        auto cli = MakeCli();
        EXPECT_FALSE(cli.Parse(c.args));
        EXPECT_EQ(cli.error(), c.message);
    }
    struct IntCase {
        const char* value;
        const char* message;
    };
    const IntCase ints[] = {{"abc", "option '--seed' expects a whole number, got 'abc'"},
                            {"12x", "option '--seed' expects a whole number, got '12x'"},
                            {"101", "option '--seed' must be between 0 and 100, got 101"}};
    for (const auto& c : ints) {
        auto cli = MakeCli();
        ASSERT_TRUE(cli.Parse({"--seed", c.value}));
        // The 7 is a marker: a rejected value must leave the caller's variable as it was, even
        // when the text was a number, as with 101.
        long long v = 7;
        EXPECT_FALSE(cli.IntValue("seed", 0, 100, v));
        EXPECT_EQ(cli.error(), c.message);
        EXPECT_EQ(v, 7);
    }
}

// The real program, as a player runs it.
struct ProcessResult {
    int exitCode;
    std::string out;
};

// Runs the program to its end and collects its standard output. The arguments go through the shell
// unquoted, so spaces separate them and shell characters keep their meaning.
ProcessResult RunNitrolap(const std::string& args) {
    std::string command = std::string(NITROLAP_BINARY) + " " + args + " 2>/dev/null";
    ProcessResult run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, so it has to be unpacked. A process that did
    // not exit normally gives -1, as does a pipe that could not be opened.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(NitrolapCommandTest, OptionsAndExitCodes) {
    EXPECT_EQ(RunNitrolap("--frobnicate").exitCode, 2);
    EXPECT_EQ(RunNitrolap("demo --laps 0").exitCode, 2);
    EXPECT_EQ(RunNitrolap("fly").exitCode, 2);
    ProcessResult help = RunNitrolap("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--help", "--version", "--data-dir", "--seed"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    ProcessResult version = RunNitrolap("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("nitrolap ") + NITROLAP_VERSION + "\n");
}

TEST(NitrolapCommandTest, DemoRaceIsDeterministicPerSeed) {
    // The process id keeps test processes running at the same time out of each other's data
    // directory.
    std::string dir = ::testing::TempDir() + "nitrolap-demo-" + std::to_string(::getpid());
    ProcessResult a = RunNitrolap("demo --quiet --laps 1 --cars 3 --seed 5 --data-dir " + dir);
    // The second run finds whatever the first left in the directory, so equal output also shows
    // that leftovers do not change the race.
    ProcessResult b = RunNitrolap("demo --quiet --laps 1 --cars 3 --seed 5 --data-dir " + dir);
    ProcessResult c = RunNitrolap("demo --quiet --laps 1 --cars 3 --seed 6 --data-dir " + dir);
    ASSERT_EQ(a.exitCode, 0) << a.out;
    EXPECT_NE(a.out.find("Car 3"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("Running..."), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("Balance: $7,000"), std::string::npos) << a.out;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nl
