// The store is hit at the moment of each player action, so single committed writes and single reads
// are what to watch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/storage/sqlite_store.h"

namespace nl {
namespace {

// A store file in its own temporary folder, removed afterwards.
class BenchStore {
  public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nitrolap-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        store_ = SqliteStore::Open(StoreFileIn(folder_));
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    SqliteStore& operator*() { return *store_; }
    SqliteStore* operator->() { return store_.get(); }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<SqliteStore> store_;
};

void BM_StoreSetInt(benchmark::State& state) {
    BenchStore store;
    if (store->inMemoryFallback()) state.SkipWithError("no store file could be opened");
    int32_t currency = 0;
    for (auto _ : state) {
        if (!store->SetInt("Currency", ++currency)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_StoreSetInt);

void BM_StoreGetInt(benchmark::State& state) {
    BenchStore store;
    store->SetInt("Currency", 1250);
    for (int i = 0; i < 200; ++i) store->SetInt("Filler" + std::to_string(i), i);  // a realistic table
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Currency"));
}
BENCHMARK(BM_StoreGetInt);

void BM_StoreGetString(benchmark::State& state) {
    BenchStore store;
    store->SetString("PlayerName", "Ace of the Night Circuit");
    for (int i = 0; i < 200; ++i) store->SetInt("Filler" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("PlayerName"));
}
BENCHMARK(BM_StoreGetString);

}  // namespace
}  // namespace nl
