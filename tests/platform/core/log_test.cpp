/*
 * Checks the process-wide log sink and LogCapture, which swaps itself in as the sink while it
 * lives. SetSink hands back the sink it replaces, and an empty one selects the default that writes
 * to standard error. Since the sink is shared by all tests, each test puts back what it found,
 * either by hand or through the capture's destructor.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nl {
namespace {

TEST(LogTest, DefaultSinkWritesPrefixedLinesToStandardError) {
    Log::Sink previous = Log::SetSink({});  // Make sure the default is in place.
    testing::internal::CaptureStderr();
    Log::Info("engine started");
    Log::Warning("track has no checkpoints");
    Log::Error("could not open save file");
    std::string err = testing::internal::GetCapturedStderr();
    // The old sink goes back before the comparison, so a mismatch cannot leave the default
    // installed for later tests.
    Log::SetSink(std::move(previous));
    EXPECT_EQ(err,
              "info: engine started\nwarning: track has no checkpoints\nerror: could not open save file\n");
}

TEST(LogTest, SetSinkReturnsThePreviousSink) {
    LogCapture before;
    std::vector<std::string> seen;
    // The lambda holds a reference to seen, so seen must outlive every use of this sink, including
    // the direct call below.
    Log::Sink original = Log::SetSink([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
    ASSERT_TRUE(original);  // The capture's sink.
    Log::Warning("one");
    Log::Sink mine = Log::SetSink(std::move(original));
    ASSERT_TRUE(mine);  // What came back is the sink we installed.
    // Called directly, not through Log, so "two" reaches seen although this sink is no longer
    // installed.
    mine(LogLevel::Info, "two");
    Log::Info("three");  // Restored: goes to the capture again.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(before.Contains("one"));
    EXPECT_TRUE(before.Contains("three"));
}

TEST(LogCaptureTest, RecordsLevelsAndText) {
    LogCapture capture;
    Log::Info("loading scene Menu");
    Log::Warning("missing sound 'horn'");
    Log::Warning("missing sound 'skid'");
    Log::Write(LogLevel::Error, "template not found: PlayerVehicles/CAR_9");
    auto entries = capture.entries();
    // An assertion that stops the test, because entries[3] is read next.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].level, LogLevel::Error);
    EXPECT_EQ(entries[3].text, "template not found: PlayerVehicles/CAR_9");
    EXPECT_TRUE(capture.Contains("CAR_9"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "skid"));
    // Level and text must match in the same entry: "skid" was logged as a warning, and the one
    // error has other text.
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "skid"));
    EXPECT_FALSE(capture.Contains("engine"));
    EXPECT_EQ(capture.Count(LogLevel::Info), 1u);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    capture.Clear();
    EXPECT_EQ(capture.size(), 0u);
    EXPECT_FALSE(capture.Contains("CAR_9"));
}

TEST(LogCaptureTest, NestsForwardsAndRestoresThePreviousSink) {
    LogCapture outer;
    {
        // Without forwarding, this capture swallows what it records, including what the inner
        // capture passes on. That is why outer sees neither message.
        LogCapture silent;
        Log::Info("inner only");
        EXPECT_TRUE(silent.Contains("inner only"));
        {
            LogCapture forwarding(/*forward=*/true);
            Log::Warning("both");
            EXPECT_TRUE(forwarding.Contains("both"));
        }
        EXPECT_TRUE(silent.Contains("both"));  // Forwarded to the sink it replaced.
    }
    EXPECT_FALSE(outer.Contains("inner only"));
    EXPECT_FALSE(outer.Contains("both"));
    Log::Error("after");  // The inner captures are gone; the outer one is back in place.
    EXPECT_TRUE(outer.Contains(LogLevel::Error, "after"));
}

TEST(LogCaptureTest, ForwardingToTheDefaultSinkStillPrints) {
    // The default must be in place before the capture is built, since the capture forwards to the
    // sink it replaced.
    Log::Sink previous = Log::SetSink({});
    testing::internal::CaptureStderr();
    {
        LogCapture capture(/*forward=*/true);
        Log::Warning("seen twice");
        EXPECT_EQ(capture.size(), 1u);
    }
    // The capture has gone out of scope, so this line goes straight to the default sink and is
    // printed once.
    Log::Info("after capture");
    std::string err = testing::internal::GetCapturedStderr();
    Log::SetSink(std::move(previous));
    EXPECT_EQ(err, "warning: seen twice\ninfo: after capture\n");
}

}  // namespace
}  // namespace nl
