// The Store facade: game code reaches whichever store the engine installed, or the memory fallback.
#include <gtest/gtest.h>

#include <memory>

#include "platform/storage/key_value_store.h"
#include "platform/storage/sqlite_store.h"
#include "platform/storage/storage_test_util.h"

namespace nl {
namespace {

// Checks that the static Store calls reach whatever SetCurrent installed, and a separate fallback
// store when that is null. The current pointer and the fallback are shared by the whole process,
// so the fixture clears the pointer before and after a test. Store does not own what is installed:
// the tests keep the object alive themselves, or destroy it on purpose to see the pointer cleared.
class StoreFacadeTest : public ::testing::Test {
  protected:
    void SetUp() override { Store::SetCurrent(nullptr); }
    void TearDown() override {
        // Has to come before DeleteAll, which would otherwise empty the installed store and leave
        // the fallback's keys for the next test.
        Store::SetCurrent(nullptr);
        Store::DeleteAll();  // the fallback lives for the whole process
    }
};

TEST_F(StoreFacadeTest, ForwardsEveryCallToTheInstalledStore) {
    MemoryStore installed;
    Store::SetCurrent(&installed);
    EXPECT_EQ(&Store::Current(), &installed);

    Store::SetInt("Currency", 1200);
    Store::SetFloat("Volume", 0.25f);
    Store::SetString("PlayerName", "Ace");
    EXPECT_EQ(installed.GetInt("Currency"), 1200);
    EXPECT_EQ(installed.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(installed.GetString("PlayerName"), "Ace");

    // The other direction: a value written straight to the store must be visible through the
    // facade.
    installed.SetInt("Unlocked_CAR_2", 1);
    EXPECT_TRUE(Store::HasKey("Unlocked_CAR_2"));
    EXPECT_EQ(Store::GetInt("Unlocked_CAR_2"), 1);
    EXPECT_EQ(Store::GetInt("Missing", 7), 7);
    EXPECT_EQ(Store::GetFloat("Missing", 1.5f), 1.5f);
    EXPECT_EQ(Store::GetString("Missing", "none"), "none");

    Store::DeleteKey("Currency");
    EXPECT_FALSE(installed.HasKey("Currency"));
    Store::DeleteAll();
    EXPECT_TRUE(installed.Keys().empty());
}

TEST_F(StoreFacadeTest, WithoutAnInstalledStoreTheFallbackIsSeparate) {
    MemoryStore installed;
    installed.SetInt("Currency", 500);
    Store::SetInt("Currency", 3);  // nothing installed yet: goes to the fallback
    EXPECT_NE(&Store::Current(), &installed);
    EXPECT_EQ(Store::GetInt("Currency"), 3);

    Store::SetCurrent(&installed);
    EXPECT_EQ(Store::GetInt("Currency"), 500);
    Store::SetCurrent(nullptr);
    // Installing another store hid the fallback's 3 but did not change it.
    EXPECT_EQ(Store::GetInt("Currency"), 3);
    EXPECT_EQ(installed.GetInt("Currency"), 500);
}

TEST_F(StoreFacadeTest, SaveThroughTheFacadeReachesTheFile) {
    storetest::TempFolder folder;
    const auto file = StoreFileIn(folder.path());
    {
        auto store = SqliteStore::Open(file);
        Store::SetCurrent(store.get());
        Store::SetInt("Currency", 777);
        Store::Save();
        // Uninstalled before the scope destroys the store, so this test does not depend on the
        // store doing it itself.
        Store::SetCurrent(nullptr);
    }
    EXPECT_EQ(SqliteStore::Open(file)->GetInt("Currency"), 777);
}

TEST_F(StoreFacadeTest, AStoreDestroyedWhileInstalledUninstallsItself) {
    for (bool sqlite : {false, true}) {
        storetest::TempFolder folder;
        std::unique_ptr<KeyValueStore> store;
        if (sqlite) {
            store = SqliteStore::Open(StoreFileIn(folder.path()));
        } else {
            store = std::make_unique<MemoryStore>();
        }
        Store::SetCurrent(store.get());
        // Destroyed while still installed; the calls below must land in the fallback.
        store.reset();
        // Under the sanitizer a dangling pointer here would be a use-after-free.
        Store::SetInt("Currency", 1);
        EXPECT_EQ(Store::GetInt("Currency"), 1);
    }
}

}  // namespace
}  // namespace nl
