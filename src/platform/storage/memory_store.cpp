// MemoryStore: the store semantics on a sorted map, for tests and as the fallback when no file works.
#include <utility>

#include "platform/storage/key_value_store.h"

namespace nl {

MemoryStore::~MemoryStore() {
    // A store the engine forgot to uninstall must not leave the facade pointing at freed memory.
    if (&Store::Current() == this) Store::SetCurrent(nullptr);
}

namespace {

// Looks the key up and copies the value out only if the variant currently holds exactly T; nothing
// is converted. With int 7 stored under a key, a float read with default 1.5 returns 1.5, not 7.0.
template <typename T, typename Map, typename Default>
T Read(const Map& values, std::string_view key, Default&& defaultValue) {
    // The map's transparent std::less<> lets a string_view be searched directly, without building
    // a std::string.
    auto it = values.find(key);
    if (it == values.end()) return T(std::forward<Default>(defaultValue));
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return T(std::forward<Default>(defaultValue));  // stored with another type: the reader's default
}

// Inserts or overwrites. The key is copied into an owned string only when it is new, and assigning
// a whole Value also replaces the stored type.
template <typename Map, typename V>
void Write(Map& values, std::string_view key, V&& value) {
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), std::forward<V>(value));
    } else {
        it->second = std::forward<V>(value);
    }
}

}  // namespace

bool MemoryStore::SetInt(std::string_view key, int32_t value) {
    Write(values_, key, Value(std::in_place_type<int32_t>, value));
    return true;
}

bool MemoryStore::SetFloat(std::string_view key, float value) {
    Write(values_, key, Value(std::in_place_type<float>, value));
    return true;
}

bool MemoryStore::SetString(std::string_view key, std::string_view value) {
    // Naming the alternative makes the variant build its own std::string from the view, so the
    // caller's buffer need not outlive the call.
    Write(values_, key, Value(std::in_place_type<std::string>, value));
    return true;
}

int32_t MemoryStore::GetInt(std::string_view key, int32_t defaultValue) const {
    return Read<int32_t>(values_, key, defaultValue);
}

float MemoryStore::GetFloat(std::string_view key, float defaultValue) const {
    return Read<float>(values_, key, defaultValue);
}

std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return Read<std::string>(values_, key, defaultValue);
}

// Ignores the stored type, so this can be true while a getter of another type still returns its
// default.
bool MemoryStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Deleting an absent key does nothing.
void MemoryStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryStore::DeleteAll() {
    values_.clear();
}

// Returns copies in the map's byte order, so "B" comes before "a"; later writes don't affect the
// list.
std::vector<std::string> MemoryStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

}  // namespace nl
