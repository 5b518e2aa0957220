// The persistent key-value store the game keeps its progress and settings in (currency, unlocks,
// best times, settings). Game code reads and writes single keys through the Store facade at the
// moment of each action; there is no save file to forget to write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nl {

// The interface every store implements; the engine owns one and installs it into the Store facade.
// A key holds exactly one value of one type: setting it with another type replaces it, and reading it
// with another type gives the reader's default, so a settings slider can never read a currency string.
class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;
    // Setters return false (and log one error) when the write failed.
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    virtual bool Save() = 0;                            // flush to durable storage
    virtual std::vector<std::string> Keys() const = 0;  // for tools and debugging, sorted by bytes
};

// Same semantics as the file-backed store, without a file: tests, and the fallback when no file can
// be used. Keys sort by their bytes, exactly as the SQLite store orders them.
class MemoryStore final : public KeyValueStore {
  public:
    MemoryStore() = default;
    ~MemoryStore() override;
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    bool SetInt(std::string_view key, int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override { return true; }  // nothing to flush
    std::vector<std::string> Keys() const override;

  private:
    using Value = std::variant<int32_t, float, std::string>;
    std::map<std::string, Value, std::less<>> values_;
};

// Static facade the game code calls (Store::GetInt("Currency")); forwards to the installed store, or to
// a process-wide MemoryStore when none is installed, so code that runs before the engine has opened the
// file (or in a tool without one) still behaves, it just does not persist.
struct Store {
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static int32_t GetInt(std::string_view key, int32_t def = 0);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();
    static KeyValueStore& Current();
    // The caller keeps ownership and must keep the store alive while it is installed; nullptr goes
    // back to the fallback. A store that is destroyed while installed uninstalls itself.
    static void SetCurrent(KeyValueStore* store);
};

}  // namespace nl
