// A phone kills the game whenever it likes. Every write the store has acknowledged must survive that,
// and the file must never come back damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/sqlite_store.h"
#include "platform/storage/storage_test_util.h"

namespace nl {
namespace {

std::string Key(int32_t i) {
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

// Child side: writes "k<i>" = i from `first` on, telling the parent about each write once SetInt has
// returned. Never returns; the parent kills it.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int32_t first, int ackFd) {
    auto store = SqliteStore::Open(file);
    if (store->inMemoryFallback() || store->movedAsideTo()) _exit(3);
    for (int32_t i = first; i < first + 1000000; ++i) {
        if (!store->SetInt(Key(i), i)) _exit(2);
        ssize_t written;
        do {
            written = write(ackFd, &i, sizeof i);  // 4 bytes into a pipe: never split
        } while (written < 0 && errno == EINTR);
        if (written != sizeof i) _exit(4);
    }
    _exit(5);
}

TEST(SqliteStoreCrashTest, AcknowledgedWritesSurviveTheProcessBeingKilled) {
    constexpr int kKills = 50;
    storetest::TempFolder folder;
    const std::filesystem::path file = StoreFileIn(folder.path());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMicros(0, 30000);

    std::vector<int32_t> acknowledged;  // every write any child was told had landed
    int roundsWithWrites = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const int32_t first = acknowledged.empty() ? 0 : acknowledged.back() + 1;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriteUntilKilled(file, first, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        const size_t before = acknowledged.size();
        int32_t value;
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            acknowledged.push_back(value);
        close(fds[0]);
        if (acknowledged.size() > before) ++roundsWithWrites;

        LogCapture log;
        auto store = SqliteStore::Open(file);
        ASSERT_FALSE(store->inMemoryFallback());
        ASSERT_FALSE(store->movedAsideTo().has_value()) << "the store came back damaged";
        ASSERT_EQ(log.Count(LogLevel::Error), 0u);
        // This round's writes now; everything from every round once more at the end.
        int missing = 0;
        for (size_t n = before; n < acknowledged.size(); ++n) {
            missing += store->GetInt(Key(acknowledged[n]), -1) == acknowledged[n] ? 0 : 1;
        }
        ASSERT_EQ(missing, 0) << "acknowledged writes lost, out of " << acknowledged.size() - before;
    }
    // Make sure the kills really landed among writes, not only while the child was still opening.
    EXPECT_GT(roundsWithWrites, 0);

    auto store = SqliteStore::Open(file);
    int missing = 0;
    for (int32_t i : acknowledged) missing += store->GetInt(Key(i), -1) == i ? 0 : 1;
    EXPECT_EQ(missing, 0) << "acknowledged writes lost by a later kill, out of " << acknowledged.size();
    // Nothing the children half-wrote may have left a wrong value behind either.
    int wrong = 0;
    for (const std::string& key : store->Keys()) wrong += Key(store->GetInt(key, -1)) == key ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    RecordProperty("acknowledged_writes", static_cast<int>(acknowledged.size()));
    RecordProperty("kills_among_writes", roundsWithWrites);
}

}  // namespace
}  // namespace nl
