// What only the file-backed store does: where the file lives, what happens to a damaged or unusable
// file, durability on Save, failing writes, and two processes on one file.
#include "platform/storage/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/storage_test_util.h"

namespace nl {
namespace {

namespace fs = std::filesystem;
using storetest::RandomBytes;
using storetest::ReadBytes;
using storetest::TempFolder;
using storetest::WriteBytes;

// Prepares files, folders or environment variables, opens a SqliteStore on them, and judges the
// outcome from the store's own flags, the captured log and the raw bytes on disk. Stores are
// closed by a scope or a reset before their file is reopened to see what lasted. Two tests fork:
// the child works on the same file, sends a plain struct back through a pipe and leaves with
// _exit, while the parent does the asserting. DataFolderTest changes the process environment, so
// it saves and restores the variables it touches.
fs::path WithSuffix(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

// Whole-file comparison that reports sizes rather than dumping kilobytes of binary on a mismatch.
::testing::AssertionResult HoldsBytes(const fs::path& file, const std::string& expected) {
    const std::string actual = ReadBytes(file);
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file << " holds " << actual.size()
                                         << " bytes that differ from the " << expected.size() << " expected";
}

// The one error logged, or "" when there was not exactly one.
std::string OnlyError(const LogCapture& log) {
    std::string text;
    int errors = 0;
    for (const auto& entry : log.entries()) {
        if (entry.level == LogLevel::Error) {
            ++errors;
            text = entry.text;
        }
    }
    // With no error, or with two or more, the caller gets "" and its search for an expected phrase
    // fails, so one check covers both the count and the text.
    return errors == 1 ? text : "";
}

// A real store of a few hundred kilobytes, everything checkpointed into the one file.
std::string RealStoreBytes() {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    {
        // The inner scope closes the store before the file is read back.
        auto store = SqliteStore::Open(file);
        for (int i = 0; i < 2000; ++i) {
            // 2000 values of 100 bytes make 200,000 bytes before keys and overhead. The letter
            // cycles with i, so Key0 holds a's and Key27 holds b's.
            store->SetString("Key" + std::to_string(i), std::string(100, 'a' + i % 26));
        }
        // Without the checkpoint, recent writes could still sit in the "-wal" file, which
        // ReadBytes below does not look at.
        store->Save();
    }
    return ReadBytes(file);
}

// Cut in half, as a failing disk or an interrupted copy would.
std::string TruncatedStoreBytes() {
    const std::string bytes = RealStoreBytes();
    // The first half keeps the database header, so the file still starts like a real store.
    return bytes.substr(0, bytes.size() / 2);
}

// One page in the middle of the table overwritten: the header and the schema are fine, so only a check
// of the whole file notices.
std::string StoreWithADamagedPage() {
    std::string bytes = RealStoreBytes();
    constexpr size_t kPage = 4096;
    // Integer division gives a whole page number near the middle: 409,600 bytes are 100 pages, so
    // page 50 is chosen, at offset 204,800. Page 0, with the header, is left alone.
    const size_t page = bytes.size() / kPage / 2;
    // Replaces as many bytes as it removes, so the file size stays right and gives no hint of the
    // damage. The fixed seed makes the damage the same on each run.
    bytes.replace(page * kPage, kPage, RandomBytes(kPage, 5));
    return bytes;
}

struct DamagedCase {
    const char* name;
    std::string store;
    std::optional<std::string> wal;  // a journal sidecar left next to it
};

TEST(SqliteStoreTest, ADamagedFileIsMovedAsideIntactAndAFreshStoreTakesOver) {
    // The header case passes the length 16 so that the NUL ending the magic string is included;
    // with 8176 random bytes that makes 8192. The seeds differ so that no two cases share content.
    const DamagedCase cases[] = {
        {"random bytes", RandomBytes(8192, 1), std::nullopt},
        {"random bytes with a journal", RandomBytes(5000, 2), RandomBytes(4128, 3)},
        {"a text file", "Currency=1000\nUnlocked=CAR_1,CAR_2\n", std::nullopt},
        {"a database header over garbage", std::string("SQLite format 3\0", 16) + RandomBytes(8176, 4),
         std::nullopt},
        {"a truncated store", TruncatedStoreBytes(), std::nullopt},
        {"a store with a damaged page", StoreWithADamagedPage(), std::nullopt},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = StoreFileIn(folder.path());
        WriteBytes(file, c.store);
        // The sidecar has to be in place before Open, under the name SQLite looks for next to the
        // database.
        if (c.wal) WriteBytes(WithSuffix(file, "-wal"), *c.wal);

        // Declared outside the scope because the file set aside is inspected after the store that
        // reported it is gone.
        fs::path aside;
        {
            LogCapture log;
            auto store = SqliteStore::Open(file);
            ASSERT_FALSE(store->inMemoryFallback());
            ASSERT_TRUE(store->movedAsideTo().has_value());
            aside = *store->movedAsideTo();
            EXPECT_EQ(aside.parent_path(), folder.path());
            // rfind with position 0 can match only at the start, so this tests for a prefix. What
            // follows the prefix is left open.
            EXPECT_EQ(aside.filename().string().rfind("nitrolap.db.corrupt-", 0), 0u) << aside;

            const std::string error = OnlyError(log);
            // The one message has to name both paths, so that whoever reads the log can find the
            // file that was set aside.
            EXPECT_NE(error.find("\"" + file.string() + "\""), std::string::npos) << error;
            EXPECT_NE(error.find("\"" + aside.string() + "\""), std::string::npos) << error;
            EXPECT_NE(error.find("not a valid store"), std::string::npos) << error;

            EXPECT_TRUE(store->Keys().empty());
            EXPECT_TRUE(store->SetInt("Currency", 42));
        }
        // A new capture, so the error from the first open is not counted against this one.
        LogCapture log;
        auto reopened = SqliteStore::Open(file);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        // The replacement is itself a valid store: opening it again must not move anything aside.
        EXPECT_FALSE(reopened->movedAsideTo().has_value());
        EXPECT_EQ(reopened->GetInt("Currency"), 42);

        EXPECT_TRUE(HoldsBytes(aside, c.store)) << "the damaged file must be kept byte for byte";
        if (c.wal) {
            // The journal follows its database under the new name, with "-wal" appended to the
            // complete file name.
            EXPECT_TRUE(HoldsBytes(WithSuffix(aside, "-wal"), *c.wal));
        }
    }
}

TEST(SqliteStoreTest, SecondDamagedFileDoesNotOverwriteTheFirstOneSetAside) {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    LogCapture log;
    WriteBytes(file, RandomBytes(4096, 10));
    // The store is a temporary, closed at the end of this statement, so the next WriteBytes
    // replaces a file nobody holds open. The path is copied out before that.
    const fs::path first = *SqliteStore::Open(file)->movedAsideTo();
    WriteBytes(file, RandomBytes(4096, 11));
    const fs::path second = *SqliteStore::Open(file)->movedAsideTo();
    EXPECT_NE(first, second);
    // The same seed produces the same bytes again, so the originals need not be kept.
    EXPECT_TRUE(HoldsBytes(first, RandomBytes(4096, 10)));
    EXPECT_TRUE(HoldsBytes(second, RandomBytes(4096, 11)));
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST(SqliteStoreTest, AnEmptyFileIsANewStoreNotADamagedOne) {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    // Writing nothing still creates the file, with a length of zero.
    WriteBytes(file, "");
    LogCapture log;
    auto store = SqliteStore::Open(file);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_FALSE(store->movedAsideTo().has_value());
    EXPECT_FALSE(store->inMemoryFallback());
    EXPECT_TRUE(store->SetInt("Currency", 1));
}

TEST(SqliteStoreTest, AnUnusableLocationFallsBackToMemoryAndTheGameGoesOn) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        fs::path (*prepare)(const fs::path& folder);  // returns the store path to open
    };
    const Case cases[] = {
        // Root can write into any folder, but nobody can create a folder inside a regular file.
        {"a parent that is a regular file",
         [](const fs::path& folder) {
             WriteBytes(folder / "blocker", "not a folder");
             return StoreFileIn(folder / "blocker" / "data");
         }},
        {"a store path that is a folder",
         [](const fs::path& folder) {
             fs::create_directories(StoreFileIn(folder));
             WriteBytes(StoreFileIn(folder) / "keep.txt", "mine");
             return StoreFileIn(folder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Runs before the log capture starts, and leaves in place whatever blocks the store.
        const fs::path file = c.prepare(folder.path());
        LogCapture log;
        auto store = SqliteStore::Open(file);
        ASSERT_TRUE(store->inMemoryFallback());
        EXPECT_FALSE(store->movedAsideTo().has_value());
        const std::string error = OnlyError(log);
        EXPECT_NE(error.find("in memory"), std::string::npos) << error;
        // Either the file or its parent folder may be named, since the two cases are blocked at
        // different points of the path.
        EXPECT_TRUE(error.find(file.string()) != std::string::npos ||
                    error.find(file.parent_path().string()) != std::string::npos)
            << error;

        EXPECT_TRUE(store->SetInt("Currency", 90));
        EXPECT_TRUE(store->SetString("Name", "Ace"));
        EXPECT_EQ(store->GetInt("Currency"), 90);
        EXPECT_EQ(store->GetString("Name"), "Ace");
        EXPECT_EQ(store->Keys().size(), 2u);
        EXPECT_FALSE(store->Save());  // nothing durable behind it
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "only the one error at open";

        // Nothing that was there is touched.
        if (fs::is_regular_file(folder.path() / "blocker")) {
            // Only the first case creates "blocker", so its presence tells which case is running.
            EXPECT_EQ(ReadBytes(folder.path() / "blocker"), "not a folder");
        } else {
            ASSERT_TRUE(fs::is_directory(file));
            EXPECT_EQ(ReadBytes(file / "keep.txt"), "mine");
        }
    }
}

TEST(SqliteStoreTest, OpenCreatesTheDataFolderWithItsParents) {
    TempFolder folder;
    // None of the three nested folders exists yet.
    const fs::path file = StoreFileIn(folder.path() / "a" / "b" / "nitrolap");
    auto store = SqliteStore::Open(file);
    EXPECT_FALSE(store->inMemoryFallback());
    EXPECT_EQ(store->path(), file);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(SqliteStoreTest, SaveCheckpointsTheWriteAheadLogIntoTheDatabase) {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    const fs::path wal = WithSuffix(file, "-wal");
    auto store = SqliteStore::Open(file);
    for (int i = 0; i < 50; ++i) store->SetInt("Best" + std::to_string(i), i);
    // An ASSERT, because file_size throws when the file is missing.
    ASSERT_TRUE(fs::exists(wal));
    EXPECT_GT(fs::file_size(wal), 0u) << "committed writes go to the log first";
    EXPECT_TRUE(store->Save());
    // The log is expected to remain with length zero rather than be removed; file_size would throw
    // if it were gone.
    EXPECT_EQ(fs::file_size(wal), 0u) << "after Save everything is in the database file";
    store.reset();
    EXPECT_EQ(SqliteStore::Open(file)->GetInt("Best49"), 49);
}

// Runs `child` in a forked process and returns what it wrote to the pipe. The child never returns into
// the test framework.
template <typename Result, typename Child>
std::optional<Result> InChild(Child&& child) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The result travels as raw bytes, so Result must be a plain struct with no pointers or
        // strings in it.
        const Result result = child();
        const bool written = write(fds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        // _exit skips the destructors of everything copied by fork. Returning instead would let
        // the child's copy of TempFolder delete the folder the parent is still using.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end must be closed, or the read below would wait forever if
    // the child died without writing.
    close(fds[1]);
    Result result{};
    // Written as ::read because the variable being declared already hides the function's name
    // here.
    const bool read = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A short read, death by a signal and a non-zero exit code all count as failure, even if some
    // bytes arrived.
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

TEST(SqliteStoreTest, AWriteThatHitsAFullDiskFailsLoggedOnceAndLosesNothing) {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    {
        auto store = SqliteStore::Open(file);
        store->SetInt("Currency", 500);
        store->Save();
    }
    // Holds only numbers and flags, because InChild copies it through the pipe byte by byte.
    struct Outcome {
        int bigWritesAccepted;
        int errorsLogged;
        bool errorNamesOperationAndKey;
        int32_t currencyAfterFailures;
        bool bigKeyVisible;
        bool smallWriteAccepted;
        int64_t failureCount;
        bool summaryLogged;
    };
    // The child may not write past 64 KiB in any file: a one-megabyte value cannot be committed, as on a
    // full disk; small writes still fit.
    auto outcome = InChild<Outcome>([&] {
        Outcome o{};
        // The default action of this signal ends the process. Ignored, it lets the oversized write
        // return an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        LogCapture log;
        auto store = SqliteStore::Open(file);
        rlimit limit{64 * 1024, 64 * 1024};
        // Set after Open, so creating or checking the store is not affected. The limit dies with
        // the child, and the parent's later open is unrestricted.
        setrlimit(RLIMIT_FSIZE, &limit);
        // 1 << 20 is 1,048,576 bytes, sixteen times the limit of 65,536.
        const std::string big(1 << 20, 'x');
        for (int i = 0; i < 3; ++i) o.bigWritesAccepted += store->SetString("Replay", big) ? 1 : 0;
        o.errorsLogged = static_cast<int>(log.Count(LogLevel::Error));
        const std::string error = OnlyError(log);
        o.errorNamesOperationAndKey = error.find("SetString(\"Replay\")") != std::string::npos;
        o.currencyAfterFailures = store->GetInt("Currency");
        o.bigKeyVisible = store->HasKey("Replay");
        o.smallWriteAccepted = store->SetInt("Currency", 600);
        // Read before the reset below, while the store still exists.
        o.failureCount = store->failureCount();
        // Closing the store is what writes the summary. Three failures minus the one logged in
        // full leave "2 more times".
        store.reset();
        o.summaryLogged = log.Contains("2 more times");
        return o;
    });
    ASSERT_TRUE(outcome.has_value()) << "the child process failed";
    EXPECT_EQ(outcome->bigWritesAccepted, 0);
    EXPECT_EQ(outcome->errorsLogged, 1) << "one error for three identical failures";
    EXPECT_TRUE(outcome->errorNamesOperationAndKey);
    EXPECT_EQ(outcome->failureCount, 3);
    EXPECT_TRUE(outcome->summaryLogged) << "the failures not logged are reported as a count";
    EXPECT_EQ(outcome->currencyAfterFailures, 500);
    EXPECT_FALSE(outcome->bigKeyVisible);
    EXPECT_TRUE(outcome->smallWriteAccepted) << "the store recovers once writes fit again";

    LogCapture log;
    auto store = SqliteStore::Open(file);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // 600 is the small write made after the three failures, so it reached the file and not just
    // the child's memory.
    EXPECT_EQ(store->GetInt("Currency"), 600);
    EXPECT_FALSE(store->HasKey("Replay"));
}

TEST(SqliteStoreTest, TwoProcessesWritingTheSameStoreBothLand) {
    TempFolder folder;
    const fs::path file = StoreFileIn(folder.path());
    constexpr int kWrites = 1000;
    // A starting gate: the child waits for one byte, so that the two write loops overlap.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    struct Outcome {
        int accepted;
        int errors;
    };
    int resultPipe[2];
    ASSERT_EQ(pipe(resultPipe), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // If the child kept its own copy of the write end, a parent that gave up early would not
        // show as end of file and the child would block for good.
        close(go[1]);
        close(resultPipe[0]);
        Outcome o{};
        {
            LogCapture log;
            auto store = SqliteStore::Open(file);
            char byte;
            // When the parent closes the pipe without sending the byte, read returns 0, the loop
            // is skipped and accepted stays 0.
            if (read(go[0], &byte, 1) == 1) {
                for (int i = 0; i < kWrites; ++i)
                    o.accepted += store->SetInt("Child" + std::to_string(i), i) ? 1 : 0;
            }
            o.errors = static_cast<int>(log.Count(LogLevel::Error));
        }
        const bool written = write(resultPipe[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        _exit(written ? 0 : 1);
    }
    close(go[0]);
    close(resultPipe[1]);
    LogCapture log;
    auto store = SqliteStore::Open(file);
    // Sent once the parent's store is open, so its own loop can begin right away.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int accepted = 0;
    // The parent stores negated numbers under its own key prefix, so a value from the other
    // process would show up as wrong.
    for (int i = 0; i < kWrites; ++i) accepted += store->SetInt("Parent" + std::to_string(i), -i) ? 1 : 0;
    Outcome child{};
    // Blocks until the child has finished its loop and reported.
    const bool gotChild = read(resultPipe[0], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
    close(resultPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    ASSERT_TRUE(gotChild);
    EXPECT_EQ(child.accepted, kWrites);
    EXPECT_EQ(child.errors, 0);
    EXPECT_EQ(accepted, kWrites);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    store.reset();
    auto reopened = SqliteStore::Open(file);
    // 1000 keys from each side, with no overlap between the prefixes, make 2000.
    EXPECT_EQ(reopened->Keys().size(), 2u * kWrites);
    EXPECT_EQ(reopened->GetInt("Child999", -1), 999);
    // The default 1 cannot be mistaken for a stored value, as the parent wrote 0 down to -999.
    EXPECT_EQ(reopened->GetInt("Parent999", 1), -999);
}

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (auto& [name, saved] : saved_) {
            // Copied into a string, because the pointer from getenv may stop being valid once the
            // variable is changed.
            if (const char* value = getenv(name)) saved = value;
        }
    }
    void TearDown() override {
        for (const auto& [name, saved] : saved_) {
            if (saved) {
                setenv(name, saved->c_str(), 1);
            } else {
                // A variable that was unset goes back to unset, which is not the same as set to an
                // empty string.
                unsetenv(name);
            }
        }
    }
    // A null value removes the variable, so a case can tell "not set" from "set but empty".
    static void Put(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
};

TEST_F(DataFolderTest, FollowsTheXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/ace", "/data/xdg/nitrolap"},
        {nullptr, "/home/ace", "/home/ace/.local/share/nitrolap"},
        {"", "/home/ace", "/home/ace/.local/share/nitrolap"},
        {"relative/dir", "/home/ace",
         "/home/ace/.local/share/nitrolap"},  // relative paths are not valid there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Put("XDG_DATA_HOME", c.xdg);
        Put("HOME", c.home);
        // The variables change between cases within one process, so the folder must be worked out
        // anew on each call. An answer remembered from the first case would fail the second.
        EXPECT_EQ(DefaultDataFolder(), fs::path(c.expected));
    }
    EXPECT_EQ(StoreFileIn("/data/xdg/nitrolap"), fs::path("/data/xdg/nitrolap/nitrolap.db"));
}

}  // namespace
}  // namespace nl
