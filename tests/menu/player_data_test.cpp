// The currency keeper: first-launch reset, loading, adding and deducting against the stored balance,
// and unlock keys.
#include "menu/player_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/storage/key_value_store.h"

namespace nl {
namespace {

class PlayerDataTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayerData::ResetForTests(); }
    void TearDown() override { PlayerData::ResetForTests(); }

    Engine engine{EngineConfig{}};  // a fresh in-memory store per test
};

TEST_F(PlayerDataTest, FirstLaunchWipesTheStoreAndSeedsTheStartingBalance) {
    Store::SetInt("IABUSPrivacy_consent", 1);  // written by an ad package before the menu ever started
    LogCapture log;

    PlayerData::LoadCurrency();

    EXPECT_EQ(PlayerData::currency, 7000);
    EXPECT_EQ(Store::GetInt("Currency"), 7000);
    EXPECT_EQ(Store::GetInt("moneyForDownload"), -1);
    EXPECT_EQ(Store::Current().Keys(), (std::vector<std::string>{"Currency", "moneyForDownload"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Info);
    EXPECT_EQ(log.entries()[0].text, "Player data has been reset.");
}

TEST_F(PlayerDataTest, LaterLaunchesOnlyLoadTheBalance) {
    // A stored zero is still a balance: only a missing key means a first launch.
    for (int32_t stored : {12345, 0}) {
        Store::SetInt("Currency", stored);
        Store::SetInt("IABUSPrivacy_consent", 1);
        PlayerData::currency = -1;
        LogCapture log;

        PlayerData::LoadCurrency();

        EXPECT_EQ(PlayerData::currency, stored);
        EXPECT_EQ(Store::GetInt("Currency"), stored);
        EXPECT_TRUE(Store::HasKey("IABUSPrivacy_consent")) << stored;
        EXPECT_FALSE(Store::HasKey("moneyForDownload")) << stored;
        EXPECT_EQ(log.size(), 0u) << stored;
    }
}

TEST_F(PlayerDataTest, ClearDataSeedsWhateverTheStartingBalanceIs) {
    PlayerData::startingCurrency = 250;
    Store::SetString("PlayerName", "Ace");
    PlayerData::ClearData();
    EXPECT_EQ(PlayerData::currency, 250);
    EXPECT_EQ(Store::GetInt("Currency"), 250);
    EXPECT_FALSE(Store::HasKey("PlayerName"));

    PlayerData::ResetForTests();
    EXPECT_EQ(PlayerData::startingCurrency, 7000);
    EXPECT_EQ(PlayerData::currency, 0);
}

TEST_F(PlayerDataTest, DeductCurrencyWorksOnTheInMemoryBalanceAndAlwaysStores) {
    struct Case {
        int32_t inMemory, amount, expected;
    };
    const Case cases[] = {
        {0, 100, 0},     // an empty purse is left alone
        {-40, 10, -40},  // so is a debt
        {7000, 500, 6500},
        {1, 1, 0},
        {300, 500, -200},  // covering the price is the caller's check
        {std::numeric_limits<int32_t>::min() + 5, 1, std::numeric_limits<int32_t>::min() + 5},
        {5, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},  // saturates
    };
    for (const Case& c : cases) {
        Store::SetInt("Currency", 999);  // deliberately out of date: not re-read
        PlayerData::currency = c.inMemory;
        PlayerData::DeductCurrency(c.amount);
        EXPECT_EQ(PlayerData::currency, c.expected) << c.inMemory << " - " << c.amount;
        EXPECT_EQ(Store::GetInt("Currency"), c.expected) << c.inMemory << " - " << c.amount;
    }
}

TEST_F(PlayerDataTest, AddCurrencyRereadsTheStoredBalanceFirst) {
    struct Case {
        const char* what;
        std::optional<int32_t> stored;  // nullopt: no key, the in-memory value is used
        int32_t inMemory, amount, expected;
    };
    const Case cases[] = {
        {"another component raised the balance", 9000, 7000, 500, 9500},
        {"nothing stored yet", std::nullopt, 300, 200, 500},
        {"a negative reward", 1000, 1000, -1500, -500},
        {"near the top of the range", std::numeric_limits<int32_t>::max() - 10, 0, 100,
         std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        Store::DeleteAll();
        if (c.stored) Store::SetInt("Currency", *c.stored);
        PlayerData::currency = c.inMemory;
        PlayerData::AddCurrency(c.amount);
        EXPECT_EQ(PlayerData::currency, c.expected) << c.what;
        EXPECT_EQ(Store::GetInt("Currency"), c.expected) << c.what;
    }
}

TEST_F(PlayerDataTest, ARewardGrantedInTheStoreSurvivesALaterPurchase) {
    PlayerData::LoadCurrency();  // first launch: 7000
    // A rewarded video pays straight into the store while the menu is open.
    Store::SetInt("Currency", Store::GetInt("Currency") + 2000);

    // The purchase button refreshes the balance from the store and checks the price; the confirmation
    // deducts and unlocks.
    const int32_t price = 8500;
    PlayerData::currency = Store::GetInt("Currency");
    ASSERT_GE(PlayerData::currency, price) << "without the reward the vehicle would be out of reach";
    PlayerData::DeductCurrency(price);
    PlayerData::Unlock("Rally");

    EXPECT_EQ(Store::GetInt("Currency"), 500);
    EXPECT_EQ(PlayerData::currency, 500);
    EXPECT_EQ(Store::GetInt("Rally"), 1);
}

TEST_F(PlayerDataTest, SaveCurrencyStoresTheInMemoryBalance) {
    Store::SetInt("Currency", 10);
    PlayerData::currency = 4321;
    PlayerData::SaveCurrency();
    EXPECT_EQ(Store::GetInt("Currency"), 4321);
}

TEST_F(PlayerDataTest, UnlockStoresOneUnderTheDisplayNameSharedByVehiclesAndTracks) {
    EXPECT_EQ(Store::GetInt("Desert"), 0) << "locked until unlocked";
    PlayerData::Unlock("Desert");  // bought as a vehicle
    EXPECT_EQ(Store::GetInt("Desert"), 1) << "a track named Desert reads the same key";
    PlayerData::Unlock("Desert");
    EXPECT_EQ(Store::GetInt("Desert"), 1);
    EXPECT_EQ(Store::GetInt("Desert Track"), 0);
}

}  // namespace
}  // namespace nl
