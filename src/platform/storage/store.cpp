// Store: the static facade game code calls. It owns nothing but the fallback MemoryStore used while no
// store is installed.
#include "platform/storage/key_value_store.h"

namespace nl {

namespace {

KeyValueStore* installed = nullptr;

KeyValueStore& Fallback() {
    // Never destroyed: game code may still touch the facade from static destructors at exit.
    static MemoryStore* fallback = new MemoryStore();
    return *fallback;
}

}  // namespace

KeyValueStore& Store::Current() {
    return installed ? *installed : Fallback();
}
void Store::SetCurrent(KeyValueStore* store) {
    installed = store;
}

void Store::SetInt(std::string_view key, int32_t value) {
    Current().SetInt(key, value);
}
void Store::SetFloat(std::string_view key, float value) {
    Current().SetFloat(key, value);
}
void Store::SetString(std::string_view key, std::string_view value) {
    Current().SetString(key, value);
}
int32_t Store::GetInt(std::string_view key, int32_t def) {
    return Current().GetInt(key, def);
}
float Store::GetFloat(std::string_view key, float def) {
    return Current().GetFloat(key, def);
}
std::string Store::GetString(std::string_view key, std::string_view def) {
    return Current().GetString(key, def);
}
bool Store::HasKey(std::string_view key) {
    return Current().HasKey(key);
}
void Store::DeleteKey(std::string_view key) {
    Current().DeleteKey(key);
}
void Store::DeleteAll() {
    Current().DeleteAll();
}
void Store::Save() {
    Current().Save();
}

}  // namespace nl
