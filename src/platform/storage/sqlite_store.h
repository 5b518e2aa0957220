// The store the game really runs on: one SQLite database in the player's data folder. Every Set and
// Delete is committed before it returns, so a crash or a killed app never costs the player an action.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/storage/key_value_store.h"

namespace nl {

namespace detail {
struct SqliteDatabase;  // the SQLite connection and its prepared statements, kept out of this header
}

class SqliteStore final : public KeyValueStore {
  public:
    // Opens (creating when absent, with its folders) the store file. Never fails hard: a file that is
    // corrupt or not a database is renamed aside (never deleted), one clear error is logged naming both
    // paths, and a fresh store is used; if even that is impossible (unwritable folder), it logs an error
    // and keeps the values in memory for this session.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool inMemoryFallback() const;
    std::optional<std::filesystem::path> movedAsideTo() const {
        return movedAsideTo_;
    }  // where a corrupt file went
    // Reads and writes that failed after Open, logged or not (only the first of each kind is logged).
    int64_t failureCount() const;

    bool SetInt(std::string_view key, int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    // Checkpoints the write-ahead log into the database file and syncs it, so the values survive a
    // power cut too. False when that failed, or when the store only lives in memory.
    bool Save() override;
    std::vector<std::string> Keys() const override;

  private:
    explicit SqliteStore(std::filesystem::path file);

    std::filesystem::path path_;
    std::optional<std::filesystem::path> movedAsideTo_;
    std::unique_ptr<detail::SqliteDatabase> db_;  // null when running on the fallback
    std::unique_ptr<MemoryStore> memory_;         // set only when no file could be used
};

std::filesystem::path DefaultDataFolder();  // $XDG_DATA_HOME/nitrolap, else $HOME/.local/share/nitrolap
std::filesystem::path StoreFileIn(const std::filesystem::path& dataFolder);  // dataFolder / "nitrolap.db"

}  // namespace nl
